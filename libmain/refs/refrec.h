#pragma once

#include "libmain/records/tablerec.h"

// The record of the shared small-books table "reference": key column code,
// whose next value is taken on insert.
class TRefRec : public TTableRec {
public:
    explicit TRefRec(const QString& databaseName);
};
