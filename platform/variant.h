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
