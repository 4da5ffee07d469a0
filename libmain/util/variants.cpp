/*
 * Sorts variants into kinds and compares them under two different rules. VarEqual demands the same
 * type, while VarInValues goes through MatchesByKindOf, where numbers of different widths can
 * meet: int 1 and short 1 are unequal to the first and match in the second. The small helpers
 * bring both sides to a common type before a comparison.
 */
#include "libmain/util/variants.h"

#include "platform/currency.h"
#include "platform/datetime.h"
#include "platform/variant.h"

#include <cmath>

namespace {

// An absolute tolerance that absorbs binary rounding: 0.1 + 0.2 differs from 0.3 by about 6e-17
// and still matches.
constexpr double kZeroEps = 1e-10;

int TypeId(const QVariant& v)
{
    return v.metaType().id();
}

bool IsCurrency(const QVariant& v)
{
    return v.metaType() == QMetaType::fromType<Currency>();
}

bool IsFloatOrMoney(const QVariant& v)
{
    return TypeId(v) == QMetaType::Float || TypeId(v) == QMetaType::Double || IsCurrency(v);
}

// Wide enough for both qlonglong and qulonglong, so mixed signedness compares
// by value.
__int128 IntValue(const QVariant& v)
{
    // Read as signed, the largest qulonglong would turn into -1 and match a real -1.
    if (VarIsUnsignedInteger(v))
        return static_cast<__int128>(v.toULongLong());
    return static_cast<__int128>(v.toLongLong());
}

double FloatValue(const QVariant& v)
{
    if (IsCurrency(v))
        return v.value<Currency>().ToDouble();
    return v.toDouble();
}

bool SameValue(const QVariant& a, const QVariant& b)
{
    // Empty is tested before null, so an empty value does not match a null one.
    if (VarIsEmpty(a) || VarIsEmpty(b))
        return VarIsEmpty(a) && VarIsEmpty(b);
    if (VarIsNull(a) || VarIsNull(b))
        return VarIsNull(a) && VarIsNull(b);
    return a == b;
}

// The kind of v picks the rule, so the sides cannot be swapped: a date v matches the number of its
// day, but an integer v does not match a date e.
bool MatchesByKindOf(const QVariant& v, const QVariant& e)
{
    if (VarIsInteger(v))
        return VarIsInteger(e) && IntValue(v) == IntValue(e);
    if (IsFloatOrMoney(v))
        return IsFloatOrMoney(e) && std::fabs(FloatValue(v) - FloatValue(e)) <= kZeroEps;
    if (TypeId(v) == QMetaType::QString)
        return TypeId(e) == QMetaType::QString
               && QString::compare(v.toString(), e.toString(), Qt::CaseInsensitive) == 0;
    if (VarIsDate(v)) {
        if (VarIsDate(e))
            return VarToDateTime(v).Value() == VarToDateTime(e).Value();
        if (VarIsInteger(e) || IsFloatOrMoney(e))
            return VarToDateTime(v).Value() == FloatValue(e);
        return false;
    }
    return SameValue(v, e);
}

} // namespace

int VarKind(const QVariant& v)
{
    if (VarIsNull(v))
        return kVarNull;
    if (IsFloatOrMoney(v))
        return kVarFloat;
    if (VarIsDate(v))
        return kVarDate;
    // This list is narrower than VarIsInteger: an unsigned 0 is blank to VarIsBlank, yet its kind
    // is kVarOther.
    switch (TypeId(v)) {
    case QMetaType::Short:
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
        return kVarInteger;
    case QMetaType::QString:
        return kVarString;
    case QMetaType::Bool:
        return kVarBoolean;
    default:
        return kVarOther;
    }
}

void VarEmptyOfKind(QVariant& v, int kind)
{
    switch (kind) {
    case kVarString:
        v = QString();
        break;
    case kVarBoolean:
        v = false;
        break;
    // Dates and nulls land here too, so VarKind of the result is then kVarInteger and not the kind
    // asked for.
    default:
        v = 0;
        break;
    }
}

bool VarIsBlank(const QVariant& v)
{
    if (VarIsEmptyOrNull(v))
        return true;
    if (VarIsInteger(v))
        return IntValue(v) == 0;
    // Float must be caught before the tolerant branch below: a float of 1e-12 is not blank, a
    // double of 1e-12 is.
    if (TypeId(v) == QMetaType::Float || TypeId(v) == QMetaType::Bool)
        return v.toDouble() == 0;
    if (IsFloatOrMoney(v))
        return std::fabs(FloatValue(v)) <= kZeroEps;
    if (VarIsDate(v))
        return std::fabs(VarToDateTime(v).Value()) <= kZeroEps;
    if (TypeId(v) == QMetaType::QString)
        return v.toString().isEmpty();
    return false;
}

bool VarEqual(const QVariant& a, const QVariant& b)
{
    if (VarIsEmpty(a) || VarIsEmpty(b))
        return VarIsEmpty(a) && VarIsEmpty(b);
    if (a.metaType() != b.metaType())
        return false;
    if (VarIsNull(a))
        return true;
    if (TypeId(a) == QMetaType::QVariantList) {
        const QVariantList la = a.toList();
        const QVariantList lb = b.toList();
        if (la.size() != lb.size())
            return false;
        for (qsizetype i = 0; i < la.size(); ++i) {
            // Elements follow the same strict rule at each depth, so a list holding int 1 differs
            // from one holding short 1.
            if (!VarEqual(la[i], lb[i]))
                return false;
        }
        return true;
    }
    return a == b;
}

bool VarInValues(const QVariant& v, const QVariantList& values)
{
    for (const QVariant& e : values) {
        if (MatchesByKindOf(v, e))
            return true;
    }
    return false;
}
