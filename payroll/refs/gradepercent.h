#pragma once

#include "platform/currency.h"

#include <cstdint>

// The money arithmetic of a grade table's bands, shared by the calculator
// and the table's own window.

// percent % of amount, rounded half to even at the currency's four decimals
// with no binary fractions on the way; percentMicro counts millionths of a
// per cent.
Currency PercentOfAmount(Currency amount, std::int64_t percentMicro);
// A stored percentage (at most six decimals) as millionths of a per cent.
std::int64_t PercentMicro(double percent);
