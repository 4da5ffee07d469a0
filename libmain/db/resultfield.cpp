#include "libmain/db/resultfield.h"

#include "platform/pg/pgresult.h"
#include "platform/variant.h"

namespace {

QString WithoutTrailingBlanks(const QString& s)
{
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1) == u' ')
        --n;
    return n == s.size() ? s : s.left(n);
}

bool IsCharacterColumn(unsigned type)
{
    return type == PgOid::kBpchar || type == PgOid::kVarchar;
}

} // namespace

QVariant TResultField::Value() const
{
    QVariant v = rows_.ValueAt(row_, column_);
    // Character fields are delivered without trailing blanks, as the
    // programs always read them; long text (memo) keeps them.
    if (v.metaType().id() == QMetaType::QString && IsCharacterColumn(rows_.ColumnTypeOid(column_)))
        return WithoutTrailingBlanks(v.toString());
    return v;
}

bool TResultField::IsNull() const
{
    return rows_.IsNullAt(row_, column_);
}

QString TResultField::AsString() const
{
    // Text straight from the result, as Value() would give it, without a
    // variant: a file of thousands of records reads every text column so.
    const unsigned type = rows_.ColumnTypeOid(column_);
    if (type == PgOid::kText || IsCharacterColumn(type)) {
        if (rows_.IsNullAt(row_, column_))
            return QString();
        const QString text = rows_.TextAt(row_, column_);
        return type == PgOid::kText ? text : WithoutTrailingBlanks(text);
    }
    const QVariant v = Value();
    if (VarIsEmptyOrNull(v))
        return QString();
    if (v.metaType() == QMetaType::fromType<Currency>())
        return v.value<Currency>().ToString();
    if (v.metaType() == QMetaType::fromType<TDateTime>())
        return rows_.TextAt(row_, column_);
    return v.toString();
}

// The fast readers below take the value straight from the result for the
// kinds a calculation reads by the hundred thousand; every other kind goes
// through Value(), with the same outcome.
qint64 TResultField::AsLargeInt() const
{
    qint64 i = 0;
    if (rows_.IntegerAt(row_, column_, i))
        return i;
    Currency c;
    if (rows_.CurrencyAt(row_, column_, c))
        return c.Raw() / Currency::kScale;
    const QVariant v = Value();
    if (VarIsEmptyOrNull(v))
        return 0;
    if (v.metaType() == QMetaType::fromType<Currency>())
        return v.value<Currency>().Raw() / Currency::kScale;
    return v.toLongLong();
}

double TResultField::AsFloat() const
{
    qint64 i = 0;
    Currency c;
    TDateTime d;
    if (rows_.IntegerAt(row_, column_, i))
        return double(i);
    if (rows_.CurrencyAt(row_, column_, c))
        return c.ToDouble();
    if (rows_.DateTimeAt(row_, column_, d))
        return d.Value();
    const QVariant v = Value();
    if (VarIsEmptyOrNull(v))
        return 0;
    if (v.metaType() == QMetaType::fromType<Currency>())
        return v.value<Currency>().ToDouble();
    if (v.metaType() == QMetaType::fromType<TDateTime>())
        return v.value<TDateTime>().Value();
    return v.toDouble();
}

Currency TResultField::AsCurrency() const
{
    Currency c;
    if (rows_.CurrencyAt(row_, column_, c))
        return c;
    const QVariant v = Value();
    if (VarIsEmptyOrNull(v))
        return Currency();
    if (v.metaType() == QMetaType::fromType<Currency>())
        return v.value<Currency>();
    if (Currency::TryParse(rows_.TextAt(row_, column_), c))
        return c;
    return Currency::FromDoubleRounded(v.toDouble());
}

TDateTime TResultField::AsDateTime() const
{
    TDateTime d;
    if (rows_.DateTimeAt(row_, column_, d))
        return d;
    const QVariant v = Value();
    if (v.metaType() == QMetaType::fromType<TDateTime>())
        return v.value<TDateTime>();
    return TDateTime();
}

bool TResultField::AsBoolean() const
{
    const QVariant v = Value();
    return !VarIsEmptyOrNull(v) && v.toBool();
}

bool TResultField::IsBlank() const
{
    for (const char c : rows_.RawAt(row_, column_)) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes past ASCII may be a blank of Unicode's: those are told by
        // the text itself.
        if (byte >= 0x80)
            break;
        if (byte > u' ')
            return false;
    }
    return AsString().trimmed().isEmpty();
}
