#pragma once

#include <QString>

// Numbers as the formula language reads, rounds and prints them. No
// process-wide locale is consulted.

// X rounded to 15 significant digits, exactly as writing it with 15 digits
// and reading it back would give.
double RoundTo15Digits(double x);
// The value of an evaluated expression: 15 significant digits, and any
// value whose magnitude is below 0.000001 becomes exactly 0.
double ExpressionValue(double x);
// A number literal of a formula ("12", "-7", "1.", ".5", "2.5E-3"); false
// when it is no decimal number ("", ".", "1e", "+-5", "$1F").
bool ParseNumberLiteral(QStringView text, double& value);
// An integer literal as a code: decimal or `$` hexadecimal, one sign
// allowed; false when it is none or does not fit 32 bits.
bool ParseIntegerLiteral(QStringView text, int& value);
// A value as the print statement shows it: two decimals, decimal comma.
QString FormatPrintValue(double x);
