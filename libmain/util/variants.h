#pragma once

#include <QVariant>
#include <QVariantList>

// Value kinds of variants: the codes that filters, lookups and SQL generation
// share.
enum VarKindCode : int {
    kVarOther = 0,   // empty, 8-bit and unsigned integers, bytes, lists, anything unlisted
    kVarInteger = 1, // short, int, qlonglong (and long)
    kVarFloat = 2,   // float, double, Currency
    kVarDate = 3,    // TDateTime, QDate, QDateTime
    kVarString = 4,  // QString
    kVarNull = 5,    // VarNull()
    kVarBoolean = 6, // bool
};

// The value kind of v (one of VarKindCode).
int VarKind(const QVariant& v);

// v := the empty value of the kind: the empty string for kVarString, false
// for kVarBoolean, the int 0 for every other kind.
void VarEmptyOfKind(QVariant& v, int kind);

// True for empty and null; for integers, float and bool when v is 0; for
// double, Currency and dates when v lies within 1e-10 of 0 (an invalid QDate
// counts as the zero date); for QString when it is empty. False for every
// other type (a string of blanks is not blank).
bool VarIsBlank(const QVariant& v);

// Equality of two variants of the same type: different types are never equal
// (int 1 differs from short 1); two empties or two nulls are equal; lists are
// equal when they have the same length and pairwise equal elements; other
// values compare by QVariant equality (numbers by value, strings exactly).
bool VarEqual(const QVariant& a, const QVariant& b);

// True when some element of values matches v by the rule of v's type:
// - integers (signed or unsigned, any width) match integers of any width by
//   numeric value;
// - float, double and Currency match any of those within 1e-10;
// - strings match strings without regard to case;
// - dates match dates (or numbers read as day counts) exactly;
// - anything else matches by QVariant equality (empty matches empty, null null).
// False for an empty list.
bool VarInValues(const QVariant& v, const QVariantList& values);
