#pragma once

#include <QString>

#include <cmath>
#include <cstdint>

// Numbers as the formula language reads, rounds and prints them. No
// process-wide locale is consulted.

// X rounded to 15 significant digits, exactly as writing it with 15 digits
// and reading it back would give; infinities and NaN give 0.
double RoundFractionTo15Digits(double x);
inline double RoundTo15Digits(double x)
{
    // Whole numbers of up to 15 digits, the most common values, stay as they are.
    const double a = std::fabs(x);
    if (a < 1e15 && double(int64_t(a)) == a)
        return x;
    return RoundFractionTo15Digits(x);
}
// The value of an evaluated expression: 15 significant digits, and any
// value whose magnitude is below 0.000001 becomes exactly 0.
inline double ExpressionValue(double x)
{
    const double r = RoundTo15Digits(x);
    return std::fabs(r) < 0.000001 ? 0.0 : r;
}
// A number literal of a formula ("12", "-7", "1.", ".5", "2.5E-3"); false
// when it is no decimal number ("", ".", "1e", "+-5", "$1F").
bool ParseNumberLiteral(QStringView text, double& value);
// An integer literal as a code: decimal or `$` hexadecimal, one sign
// allowed; false when it is none or does not fit 32 bits.
bool ParseIntegerLiteral(QStringView text, int& value);
// A value as the print statement shows it: two decimals, decimal comma.
QString FormatPrintValue(double x);
