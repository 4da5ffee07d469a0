#pragma once

#include <QString>

// Whether an insurance number "ddd-ddd-ddd dd" (14 characters: three groups
// of three digits joined by "-", a blank and two check digits) has the
// right check number: the nine digits weighted 9 down to 1, the sum taken
// modulo 101, 100 counting as 0. An empty (or blank) number answers
// whenEmpty; any other shape, or a non-digit, answers false.
bool CheckSnils(const QString& number, bool whenEmpty);

// Whether the house number falls into the classifier's list of house
// numbers: items separated by ",", each a single number, a range "a-b", or
// an odd ("Н(a-b)", Latin "H" too) or even ("Ч(a-b)") range. A bound that
// is not a number makes its item match nothing.
bool CheckWorkCodeList(const QString& list, const QString& number);
