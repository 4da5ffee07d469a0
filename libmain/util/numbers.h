#pragma once

#include "platform/currency.h"

#include <QChar>
#include <QString>

// Rounding, comparison, and numbers as text.
//
// Decimal-correct rounding of doubles: a double rarely holds the decimal the
// user wrote (2.675 is stored as 2.67499999999999982...). The rounding
// routines below first take the value's decimal form with 15 significant
// digits (the most a double reproduces faithfully), which gives back the
// written 2.675, and round that decimal form exactly. On top of it a value
// whose scaled fraction lies within 1e-10 of one half counts as the half, so
// the noise of a preceding computation (0.1 * 3 and the like) does not decide
// the rounding direction. Halves go away from zero. Values of 1e15 and beyond
// keep 15 significant digits.

// The number conventions of the user's system: the Russian ones, fixed for
// the program's life (decimal ",", thousands separator U+00A0, currency "р.",
// two currency decimals). Nothing ever switches them.
struct NumberFormat {
    QChar decimalSeparator;
    QChar thousandSeparator;
    QString currencyString;
    int currencyDecimals;
};
const NumberFormat& SystemNumberFormat();

// The nearest integer as a double, ties to the even neighbour (2.5 → 2).
double RoundToInt(double x);

// The nearest integer, halves away from zero (2.5 → 3, -2.5 → -3).
// Throws Exception when the result is outside the 64-bit range or x is not finite.
qint64 RoundHalfUp(double x);

// x rounded to digits decimals (digits < 0 rounds to tens, hundreds, ...),
// halves away from zero; with truncate, the surplus digits are cut toward
// zero after adding 0.0001 of the last kept unit to the magnitude, so 1.29999999
// truncated to 2 decimals stays 1.30. Non-finite x comes back unchanged.
double RoundDigits(double x, int digits, bool truncate);

// The same on money, exactly (no double in between): digits ≥ 4 leaves c
// unchanged; truncate cuts toward zero with the same slack of 0.0001 of the
// last kept unit. Throws Exception when the result overflows.
Currency RoundDigits(Currency c, int digits, bool truncate);

// |a - b| <= eps.
bool SameFloat(double a, double b, double eps = 1e-10);

// RoundDigits(a, digits, false) == RoundDigits(b, digits, false).
bool SameRounded(int digits, double a, double b);

// True when text is not empty, holds only digits, "-" and the system decimal
// separator, and its first 63 characters read as a number.
bool IsFloatText(const QString& text);

// Strict conversion: optional blanks around, an optional sign, digits with at
// most one sep (a null QChar means the system decimal separator), an optional
// exponent. Throws Exception naming the text when it does not convert.
double StrToFloatSep(const QString& text, QChar sep = QChar());

// Conversion with "." as decimal separator; 0 when the text does not convert.
double StrToFloatDot(const QString& text);

// An amount as the user typed it: blanks, thousands separators, non-breaking
// spaces and the currency string are removed; an empty rest is 0, anything
// else converts strictly with the system decimal separator (throws Exception).
double ParseAmount(const QString& text);

// x with at most n decimals (exactly n with zeroPad), "." as decimal
// separator, no thousands separators, rounded decimal-correctly with halves
// away from zero; a result of zero has no sign. Empty for a non-finite x.
QString FloatToStrDot(double x, int n, bool zeroPad);
QString FloatToStrDot3(double x);

// Display patterns of grid columns (group separators, decimals, then ";; " so
// that zero shows empty). The money pattern ends with the system currency
// string, quoted so that its "." is not taken for a decimal point.
QString FormatMoneyDisplay();
QString FormatFloatDisplay();

// x laid out by a display pattern of that kind: up to three sections
// "positive;negative;zero" (an empty or missing negative section takes the
// positive one with a leading "-"; the zero section, when there is one, is
// used when x rounds to zero); in a section "0" is a digit always shown, "#"
// a digit shown when significant, "," asks for thousands separators, "." marks
// the decimals, text in double or single quotes and other characters are
// copied. Rounded decimal-correctly, halves away from zero; the system
// decimal and thousands separators. Empty for a non-finite x.
QString FormatDisplayNumber(const QString& pattern, double x);

// A display pattern read once for many numbers (a column of a list):
// Format(x) is FormatDisplayNumber(pattern, x) without reading the pattern
// again for each x.
class TDisplayNumberPattern {
public:
    explicit TDisplayNumberPattern(const QString& pattern);
    QString Format(double x) const;

    // One section of the pattern: its literals around the number and the
    // number's digits.
    struct Section {
        QString prefix;
        QString suffix;
        bool hasNumber = false;
        bool grouping = false;
        int minInt = 0;
        int minDecimals = 0;
        int maxDecimals = 0;
    };

private:
    Section positive_;
    // The negative section, where the pattern has a non-empty one.
    bool hasNegative_ = false;
    Section negative_;
    // The zero section's text, where the pattern has one.
    bool hasZero_ = false;
    QString zero_;
};

// "12 руб. 34 коп. " (with the trailing blank): sum rounded to kopecks,
// halves away from zero; a negative sum starts with "-".
QString SumRubKop(Currency sum);

// sum rounded to kopecks as "12<sep>34"; when the kopecks are 00, "12" + suffix.
QString SumToStrShort(QChar sep, const QString& suffix, Currency sum);
