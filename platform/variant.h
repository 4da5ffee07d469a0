#pragma once

#include <QMetaType>
#include <QVariant>

// The system's variant is QVariant, with these conventions:
// - empty (unassigned) is an invalid QVariant: QVariant();
// - null (a database NULL) holds std::nullptr_t: VarNull();
// - a date holds TDateTime (platform/datetime.h); QDate and QDateTime are read as dates too;
// - money holds Currency (platform/currency.h);
// - an array of bytes holds QByteArray; text holds QString.

inline QVariant VarNull()
{
    return QVariant::fromValue(nullptr);
}

inline bool VarIsEmpty(const QVariant& v)
{
    return !v.isValid();
}

inline bool VarIsNull(const QVariant& v)
{
    return v.metaType() == QMetaType::fromType<std::nullptr_t>();
}

inline bool VarIsEmptyOrNull(const QVariant& v)
{
    return VarIsEmpty(v) || VarIsNull(v);
}

// The integer of a variant; 0 for an empty or null one.
inline int VarToIntOrZero(const QVariant& v)
{
    return VarIsEmptyOrNull(v) ? 0 : v.toInt();
}

template <typename T>
bool VarHolds(const QVariant& v)
{
    return v.metaType() == QMetaType::fromType<T>();
}

// 8, 16, 32 and 64-bit signed integers (char counts as signed).
bool VarIsSignedInteger(const QVariant& v);
// 8, 16, 32 and 64-bit unsigned integers.
bool VarIsUnsignedInteger(const QVariant& v);
bool VarIsInteger(const QVariant& v);
// TDateTime, QDate or QDateTime.
bool VarIsDate(const QVariant& v);
// The date of a date variant, or the number of any other taken as a day count.
class TDateTime;
TDateTime VarToDateTime(const QVariant& v);
// The number of a variant: money and dates as their double values.
double VarToNumber(const QVariant& v);
