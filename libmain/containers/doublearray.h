#pragma once

#include "libmain/containers/growarray.h"
#include "platform/exception.h"

class EDoubleArrError : public Exception {
public:
    EDoubleArrError() : Exception(QStringLiteral("Ошибка индекса в DoubleArray")) {}
};

// A growable array of doubles with checked indexes (EDoubleArrError).
class TDoubleArray : public TGrowArray<double, EDoubleArrError> {
public:
    // Appends Value; returns its index.
    int Add(double Value);
};

// The sum of the items; 0 for an empty array.
double DoubleArraySum(const TDoubleArray& Array);
