#pragma once

#include "platform/currency.h"

// The roundings of the tax arithmetic. Amounts stay on the money grid of
// four decimals; a tax is a whole number of roubles.

// A percentage of an amount in whole roubles, computed exactly on the
// money's count of ten-thousandths: halves go away from zero, or, with
// toEven, to the even rouble.
Currency PercentInRoubles(Currency amount, int percent, bool toEven = false);
// The amount rounded to whole roubles, halves away from zero or to the even rouble.
Currency RoundToRoubles(Currency amount, bool toEven = false);
// Zero for a negative amount.
inline Currency NotBelowZero(Currency amount)
{
    return amount < Currency() ? Currency() : amount;
}
