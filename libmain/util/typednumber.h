#pragma once

#include <QString>

// A number as the users type it into a list or a dialog: blanks and
// non-breaking spaces between the thousands are dropped; the decimal
// separator is the comma, or the point in a text without a comma; an empty
// text is 0. False (x untouched) when the rest does not read as a number.
bool ReadTypedNumber(const QString& text, double& x);
