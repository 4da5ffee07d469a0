/*
 * Appends a double and returns its index, and sums through the checked accessor.
 */
#include "libmain/containers/doublearray.h"

int TDoubleArray::Add(double Value)
{
    Append(Value);
    return count_ - 1;
}

double DoubleArraySum(const TDoubleArray& Array)
{
    double sum = 0;
    for (int i = 0; i < Array.Count(); ++i)
        sum += Array.GetItem(i);
    return sum;
}
