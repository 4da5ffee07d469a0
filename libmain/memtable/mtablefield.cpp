/*
 * Converts values between whatever kind a caller supplies and the kind a field stores, and throws
 * EMTableError for those that do not fit. A write runs from SetValue through Coerce to one of the
 * helpers and then to the dataset; the typed readers fetch from the dataset and use the same
 * helpers. The field keeps only its description, while the dataset keeps the value. Between the
 * two an invalid QVariant stands for null, which Value() turns into VarNull().
 */
#include "libmain/memtable/mtablefield.h"

#include "libmain/memtable/mtable.h"
#include "platform/variant.h"

#include <QDate>
#include <QDateTime>
#include <cmath>
#include <limits>

namespace {

template <typename T>
bool HoldsType(const QVariant& v)
{
    return v.metaType() == QMetaType::fromType<T>();
}

[[noreturn]] void Refuse(const QVariant& v, const QString& field)
{
    throw EMTableError(QStringLiteral("'%1' is not a valid value for field '%2'")
                           .arg(VarHolds<Currency>(v) ? v.value<Currency>().ToString() : v.toString(), field));
}

// Bytes are read as UTF-8, the encoding Coerce uses when it stores text in a blob. Booleans become
// "1" and "0", where QVariant itself would give "true" and "false".
QString ToText(const QVariant& v, const QString& field)
{
    if (VarHolds<Currency>(v))
        return v.value<Currency>().ToString();
    if (VarHolds<QByteArray>(v))
        return QString::fromUtf8(v.toByteArray());
    if (VarHolds<bool>(v))
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    // A date has no single text form here; AsString picks one by field type before it would get
    // this far.
    if (VarHolds<TDateTime>(v) || !v.canConvert<QString>())
        Refuse(v, field);
    return v.toString();
}

qint64 ToInteger(const QVariant& v, const QString& field)
{
    // Stays false for a TDateTime, which no branch below converts, so a date is refused as an
    // integer.
    bool ok = false;
    qint64 result = 0;
    if (VarHolds<Currency>(v)) {
        const Currency c = v.value<Currency>();
        // Only whole amounts pass: 12.00 gives 12, while 12.50 leaves a remainder and is refused
        // rather than cut.
        ok = c.Raw() % Currency::kScale == 0;
        result = c.Raw() / Currency::kScale;
    } else if (VarHolds<double>(v) || VarHolds<float>(v)) {
        // Only a whole number within the 64-bit range converts; casting any
        // other double to an integer is undefined.
        const double d = v.toDouble();
        // The upper bound is exclusive: 2^63 is exact as a double but one more than the largest
        // qint64.
        ok = std::isfinite(d) && d >= -9223372036854775808.0 && d < 9223372036854775808.0 && d == std::trunc(d);
        result = ok ? static_cast<qint64>(d) : 0;
    } else if (VarHolds<QString>(v)) {
        result = v.toString().trimmed().toLongLong(&ok);
    } else if (!VarHolds<TDateTime>(v)) {
        result = v.toLongLong(&ok);
    }
    if (!ok)
        Refuse(v, field);
    return result;
}

double ToFloat(const QVariant& v, const QString& field)
{
    bool ok = false;
    double result = 0;
    if (VarHolds<Currency>(v)) {
        result = v.value<Currency>().ToDouble();
        ok = true;
    } else if (VarHolds<TDateTime>(v)) {
        result = v.value<TDateTime>().Value();
        ok = true;
    } else if (VarHolds<QString>(v)) {
        // Russian users write the decimal comma: "1234,5" is 1234.5.
        QString text = v.toString().trimmed();
        // The comma is replaced only when there is no point. "1,234.5" therefore keeps its comma
        // and is refused, while "1,234" reads as 1.234.
        if (!text.contains(u'.'))
            text.replace(u',', u'.');
        result = text.toDouble(&ok);
    } else {
        result = v.toDouble(&ok);
    }
    if (!ok)
        Refuse(v, field);
    return result;
}

Currency ToCurrency(const QVariant& v, const QString& field)
{
    if (VarHolds<Currency>(v))
        return v.value<Currency>();
    if (VarHolds<double>(v) || VarHolds<float>(v))
        return Currency::FromDoubleRounded(v.toDouble());
    if (VarHolds<QString>(v)) {
        Currency c;
        if (!Currency::TryParse(v.toString().trimmed(), c))
            Refuse(v, field);
        return c;
    }
    // Integers and booleans end up here. So does a TDateTime, which ToInteger refuses.
    return Currency::FromInt(ToInteger(v, field));
}

TDateTime ToDateTime(const QVariant& v, const QString& field)
{
    if (VarHolds<TDateTime>(v))
        return v.value<TDateTime>();
    if (VarHolds<QDate>(v))
        return TDateTime::FromQDate(v.toDate());
    if (VarHolds<QDateTime>(v))
        return TDateTime::FromQDateTime(v.toDateTime());
    // Text is stopped before the numeric fallback, where ToFloat would accept "1234,5" as a date
    // value.
    if (VarHolds<QString>(v))
        Refuse(v, field);
    return TDateTime(ToFloat(v, field));
}

// Both bounds are inclusive and must fit in an int, or the final cast would change the number. For
// example, 40000 passes for ftWord but is refused for ftSmallint, whose limit is 32767.
int RangedInt(const QVariant& v, const QString& field, qint64 low, qint64 high)
{
    const qint64 n = ToInteger(v, field);
    if (n < low || n > high)
        Refuse(v, field);
    return static_cast<int>(n);
}

} // namespace

bool IsBlobType(TFieldType type)
{
    switch (type) {
    case ftMemo:
    case ftFmtMemo:
    case ftBlob:
    case ftGraphic:
        return true;
    default:
        return false;
    }
}

bool HasValueArea(TFieldType type)
{
    switch (type) {
    case ftUnknown:
    case ftWideString:
    case ftVariant:
        return false;
    default:
        return true;
    }
}

TMTableField::TMTableField(TMTable& dataSet, const TFieldDef& def, TFieldKind kind, int index)
    : dataSet_(dataSet),
      name_(def.name),
      type_(def.type),
      kind_(kind),
      size_(def.size),
      index_(index),
      required_(def.required)
{}

QVariant TMTableField::Value() const
{
    const QVariant v = dataSet_.GetFieldData(*this);
    return v.isValid() ? v : VarNull();
}

void TMTableField::SetValue(const QVariant& value)
{
    // Checked before the conversion, so a read-only field reports that even when the value is bad
    // as well.
    if (readOnly_)
        throw EMTableError(QStringLiteral("Field '%1' cannot be modified").arg(DisplayName()));
    // Coerce finishes before the dataset is called, so a value that does not convert leaves the
    // stored one untouched.
    dataSet_.SetFieldData(*this, Coerce(value));
}

void TMTableField::Clear()
{
    // Goes through SetValue so that the read-only check applies to clearing too.
    SetValue(QVariant());
}

bool TMTableField::IsNull() const
{
    return !dataSet_.GetFieldData(*this).isValid();
}

QVariant TMTableField::Coerce(const QVariant& value) const
{
    if (VarIsEmptyOrNull(value))
        return QVariant();
    // A number or date cleared in a cell holds no value.
    const bool numberOrDate = type_ == ftSmallint || type_ == ftWord || type_ == ftInteger || type_ == ftLargeint
                              || type_ == ftFloat || type_ == ftCurrency || type_ == ftBCD || type_ == ftDate
                              || type_ == ftTime || type_ == ftDateTime;
    // Text of nothing but spaces clears the field as well; the number and date helpers would
    // refuse it.
    if (numberOrDate && VarHolds<QString>(value) && value.toString().trimmed().isEmpty())
        return QVariant();
    const QString& n = DisplayName();
    switch (type_) {
    case ftString:
    case ftFixedChar: {
        const QString text = ToText(value, n);
        // Text that is too long is cut, not refused: size 5 turns "Moscow" into "Mosco". A size of
        // 0 sets no limit.
        return size_ > 0 ? text.left(size_) : text;
    }
    case ftMemo:
    case ftFmtMemo:
        return ToText(value, n);
    case ftSmallint:
        return RangedInt(value, n, std::numeric_limits<qint16>::min(), std::numeric_limits<qint16>::max());
    case ftWord:
        return RangedInt(value, n, 0, std::numeric_limits<quint16>::max());
    case ftInteger:
    case ftAutoInc:
        return RangedInt(value, n, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max());
    case ftLargeint:
        return QVariant(qlonglong(ToInteger(value, n)));
    case ftBoolean:
        if (VarHolds<bool>(value))
            return value.toBool();
        // Any whole number other than 0 is true, also when written as text: "2" is true, but the
        // word "true" is refused.
        return ToInteger(value, n) != 0;
    case ftFloat:
        return ToFloat(value, n);
    case ftCurrency:
    case ftBCD:
        return QVariant::fromValue(ToCurrency(value, n));
    // The three types share one conversion, which does not cut a date or a time down to its part;
    // AsString chooses the part to show.
    case ftDate:
    case ftTime:
    case ftDateTime:
        return QVariant::fromValue(ToDateTime(value, n));
    case ftBlob:
    case ftGraphic:
        // Only text and bytes can go into a blob; a number is refused, not written out as digits.
        if (VarHolds<QString>(value))
            return value.toString().toUtf8();
        if (!VarHolds<QByteArray>(value))
            Refuse(value, n);
        return value.toByteArray();
    default:
        // Null has already returned above, so clearing a field of such a type does not throw,
        // whereas giving it a value does.
        throw EMTableError(QStringLiteral("Field '%1' cannot hold a value").arg(n));
    }
}

QString TMTableField::AsString() const
{
    const QVariant v = dataSet_.GetFieldData(*this);
    if (!v.isValid())
        return QString();
    if (VarHolds<TDateTime>(v)) {
        const TDateTime d = v.value<TDateTime>();
        const QString date = d.ToQDate().toString(QStringLiteral("dd.MM.yyyy"));
        const QString time = d.ToQTime().toString(QStringLiteral("HH:mm:ss"));
        // The field's type decides the form, not the value: the same moment shows as "05.03.2020",
        // "14:30:00" or both joined by a space.
        if (type_ == ftDate)
            return date;
        if (type_ == ftTime)
            return time;
        return date + u' ' + time;
    }
    return ToText(v, DisplayName());
}

// Null reads as 0, so only IsNull tells it from a stored zero. A float of 2.5 throws here, since
// ToInteger does not round. The other typed readers follow the same pattern, each with its own
// empty value.
qint64 TMTableField::AsInteger() const
{
    const QVariant v = dataSet_.GetFieldData(*this);
    return v.isValid() ? ToInteger(v, DisplayName()) : 0;
}

double TMTableField::AsFloat() const
{
    const QVariant v = dataSet_.GetFieldData(*this);
    return v.isValid() ? ToFloat(v, DisplayName()) : 0;
}

bool TMTableField::AsBoolean() const
{
    const QVariant v = dataSet_.GetFieldData(*this);
    if (!v.isValid())
        return false;
    return VarHolds<bool>(v) ? v.toBool() : ToInteger(v, DisplayName()) != 0;
}

TDateTime TMTableField::AsDateTime() const
{
    const QVariant v = dataSet_.GetFieldData(*this);
    return v.isValid() ? ToDateTime(v, DisplayName()) : TDateTime();
}

Currency TMTableField::AsCurrency() const
{
    const QVariant v = dataSet_.GetFieldData(*this);
    return v.isValid() ? ToCurrency(v, DisplayName()) : Currency();
}

QByteArray TMTableField::AsBytes() const
{
    const QVariant v = dataSet_.GetFieldData(*this);
    if (!v.isValid())
        return {};
    // Memo text comes out as UTF-8, matching the way Coerce turns text into blob bytes.
    return VarHolds<QString>(v) ? v.toString().toUtf8() : v.toByteArray();
}
