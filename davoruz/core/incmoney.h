#pragma once

#include "platform/currency.h"

#include <QString>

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

// PercentInRoubles(NotBelowZero(base), percent) as an SQL expression over a
// numeric base (a NULL base stays NULL), so that a working set on the server
// figures a tax exactly as a card in memory does.
QString PercentInRoublesSql(const QString& base, int percent);
