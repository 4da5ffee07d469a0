#pragma once

#include <QString>

// A compact notation of integer lists: base 32 with the digits
// "0123456789ABCDEFGHIJKLMNOPQRSTUV", most significant first.

// The digits of |n| (at least one), "-" in front for a negative n.
QString IntToBase32(int n);
// Trimmed text with an optional sign ("" or a sign alone give 0). Accumulates
// in 32-bit arithmetic that wraps, as the notation always did. Throws
// Exception "<text>: неверно задано спец.представление." for any other
// character (lower-case letters included).
int Base32ToInt(const QString& text);
// Converts a ","-separated list item by item: from base 32 to decimal
// (fromBase32) or back. A decimal item that is not an integer throws
// Exception "<item>: неверно задано целое выражение.". Empty text → empty.
QString ConvertBase32List(const QString& text, bool fromBase32);
QString IntListToBase32(const QString& text); // ConvertBase32List(text, false)
