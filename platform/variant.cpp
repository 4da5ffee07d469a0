/*
 * Tells variants apart by the exact type they hold and reads them as dates or numbers. The tests
 * look at the stored metatype, not at what QVariant could convert, so a text "12" is neither an
 * integer nor a date.
 */
#include "platform/variant.h"

#include "platform/currency.h"
#include "platform/datetime.h"

bool VarIsSignedInteger(const QVariant& v)
{
    switch (v.metaType().id()) {
    case QMetaType::Short:
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::SChar:
    case QMetaType::Char:
        return true;
    default:
        return false;
    }
}

bool VarIsUnsignedInteger(const QVariant& v)
{
    switch (v.metaType().id()) {
    case QMetaType::UChar:
    case QMetaType::UShort:
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

bool VarIsInteger(const QVariant& v)
{
    return VarIsSignedInteger(v) || VarIsUnsignedInteger(v);
}

bool VarIsDate(const QVariant& v)
{
    return VarHolds<TDateTime>(v) || VarHolds<QDate>(v) || VarHolds<QDateTime>(v);
}

TDateTime VarToDateTime(const QVariant& v)
{
    if (VarHolds<TDateTime>(v))
        return v.value<TDateTime>();
    if (VarHolds<QDate>(v))
        return TDateTime::FromQDate(v.toDate());
    if (VarHolds<QDateTime>(v))
        return TDateTime::FromQDateTime(v.toDateTime());
    // Anything else is a day count: an integer 2 or a Currency of 2 gives day 2, and what QVariant
    // cannot turn into a number, an empty variant included, gives day 0.
    return TDateTime(VarToNumber(v));
}

double VarToNumber(const QVariant& v)
{
    if (VarHolds<Currency>(v))
        return v.value<Currency>().ToDouble();
    if (VarHolds<TDateTime>(v))
        return v.value<TDateTime>().Value();
    return v.toDouble();
}
