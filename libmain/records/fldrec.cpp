/*
 * Keeps one column value of a record as a variant with null and assigned flags, and converts it to
 * and from numbers, dates, text, settings entries and SQL literals. Setters bring the input to the
 * form the field stores and end in TFldRec::SetAsVariant, which sends null to SetNull and the rest
 * through BeginSet and SetValue. Getters look at the null flag first and then convert whatever
 * type is stored. Changes reach the owner record and OnChange through Changed. CreateFldRec picks
 * the class for a type code and gives the new field its name and empty value.
 */
#include "libmain/records/fldrec.h"

#include "libmain/records/fldsrec.h"
#include "libmain/util/numbers.h"
#include "libmain/util/periods.h"
#include "libmain/util/sqltext.h"
#include "libmain/util/strutils.h"
#include "libmain/util/typenames.h"
#include "platform/exception.h"
#include "platform/inifile.h"
#include "platform/variant.h"

#include <cmath>
#include <limits>

namespace {

// Bool is not in the list: the conversions below give it a value of their own, -1 for true.
bool IsIntegerMeta(int id)
{
    return id == QMetaType::Int || id == QMetaType::LongLong || id == QMetaType::Short || id == QMetaType::Long
           || id == QMetaType::UInt || id == QMetaType::ULongLong || id == QMetaType::UShort || id == QMetaType::ULong
           || id == QMetaType::Char || id == QMetaType::SChar || id == QMetaType::UChar;
}

double VariantToDouble(const QVariant& v)
{
    if (v.canConvert<Currency>() && v.metaType() == QMetaType::fromType<Currency>())
        return v.value<Currency>().ToDouble();
    if (v.metaType() == QMetaType::fromType<TDateTime>())
        return v.value<TDateTime>().Value();
    if (v.metaType().id() == QMetaType::Bool)
        return v.toBool() ? -1 : 0;
    return v.toDouble();
}

// Integers and text are read directly, without a detour through double that would lose digits
// above 2^53. Text that is no whole number gives 0 here, where ParseInteger throws. Other values
// are rounded with halves away from zero: 2.5 gives 3 and -2.5 gives -3.
qint64 VariantToInt64(const QVariant& v)
{
    const int id = v.metaType().id();
    if (id == QMetaType::Bool)
        return v.toBool() ? -1 : 0;
    if (IsIntegerMeta(id))
        return v.toLongLong();
    if (id == QMetaType::QString) {
        bool ok = false;
        qint64 n = v.toString().trimmed().toLongLong(&ok);
        return ok ? n : 0;
    }
    return static_cast<qint64>(std::llround(VariantToDouble(v)));
}

TDateTime VariantToDate(const QVariant& v)
{
    if (v.metaType() == QMetaType::fromType<TDateTime>())
        return v.value<TDateTime>();
    if (v.metaType().id() == QMetaType::QDate)
        return TDateTime::FromQDate(v.toDate());
    if (v.metaType().id() == QMetaType::QDateTime)
        return TDateTime::FromQDateTime(v.toDateTime());
    if (v.metaType().id() == QMetaType::QString)
        return StrToDateDMY(v.toString());
    // A plain number is taken as TDateTime's own numeric value.
    return TDateTime(VariantToDouble(v));
}

// A zero date gives empty text, and a date without a time part is written without one.
QString DateTimeText(TDateTime d)
{
    if (d.IsZero())
        return QString();
    QString s = DateToStrDMY(d);
    if (d.TimePart().Value() != 0)
        s += u' ' + d.ToQTime().toString(QStringLiteral("hh:mm:ss"));
    return s;
}

// The values an integer field of the type can hold; a wider value is an
// error, never a wrapped number.
void CheckIntegerRange(TFieldType type, qint64 n, const QString& name)
{
    qint64 low = std::numeric_limits<qint64>::min();
    qint64 high = std::numeric_limits<qint64>::max();
    // Types not listed, ftLargeint among them, keep the full 64-bit range.
    switch (type) {
    case ftSmallint:
        low = std::numeric_limits<qint16>::min();
        high = std::numeric_limits<qint16>::max();
        break;
    case ftWord:
        low = 0;
        high = std::numeric_limits<quint16>::max();
        break;
    case ftInteger:
    case ftAutoInc:
        low = std::numeric_limits<qint32>::min();
        high = std::numeric_limits<qint32>::max();
        break;
    default:
        break;
    }
    if (n < low || n > high)
        throw Exception(QStringLiteral("Значение %1 не помещается в поле \"%2\" (от %3 до %4)")
                            .arg(n)
                            .arg(name)
                            .arg(low)
                            .arg(high));
}

// A value given to an integer field as an integer: a fractional number is
// rounded; one beyond the 64-bit range is refused.
qint64 ToFieldInteger(const QVariant& v, const QString& name)
{
    const int id = v.metaType().id();
    if (id == QMetaType::Double || id == QMetaType::Float) {
        const double x = std::round(v.toDouble());
        // The upper bound is 2^63, which a double holds exactly, while the largest qint64, 2^63 -
        // 1, is not representable. Hence ">=" above and "<" below. The test comes before the cast,
        // since casting a double outside the range is undefined.
        if (!std::isfinite(x) || x < -9223372036854775808.0 || x >= 9223372036854775808.0)
            throw Exception(QStringLiteral("Значение %1 не помещается в поле \"%2\"").arg(v.toDouble()).arg(name));
        return static_cast<qint64>(x);
    }
    // Such a value would turn negative when read as a signed number.
    if (id == QMetaType::ULongLong && v.toULongLong() > quint64(std::numeric_limits<qint64>::max()))
        throw Exception(QStringLiteral("Значение %1 не помещается в поле \"%2\"").arg(v.toULongLong()).arg(name));
    return VariantToInt64(v);
}

// Empty text is an error here too, so SetAsString deals with blank input before calling it.
qint64 ParseInteger(const QString& s)
{
    bool ok = false;
    qint64 n = s.trimmed().toLongLong(&ok);
    if (!ok)
        throw Exception(QStringLiteral("\"%1\" не является целым числом").arg(s));
    return n;
}

TDateTime ParseDate(const QString& s)
{
    TDateTime d = StrToDateDMY(s.trimmed());
    // A zero date is the sign that the text could not be read.
    if (d.IsZero())
        throw Exception(QStringLiteral("\"%1\" не является датой").arg(s));
    return d;
}

// Float text with "." (a "," is taken for it too, as typed on a Russian keyboard).
double ParseFloat(const QString& s)
{
    // Blanks go first, so grouped text from GroupThousands can be read back: "1 234 567,5" becomes
    // "1234567.5".
    QString t = s;
    t.remove(u' ');
    t.replace(u',', u'.');
    return StrToFloatSep(t, u'.');
}

// "1 234 567.5": FloatToStrDot with blanks between thousands.
QString GroupThousands(const QString& plain)
{
    qsizetype start = plain.startsWith(u'-') ? 1 : 0;
    qsizetype point = plain.indexOf(u'.');
    if (point < 0)
        point = plain.size();
    QString s = plain;
    // Going from right to left keeps the positions still to come valid. In "-1234567.5" the point
    // is at 8, so blanks go in at 5 and then at 2, giving "-1 234 567.5". Stopping at start leaves
    // no blank after the sign in "-123".
    for (qsizetype i = point - 3; i > start; i -= 3)
        s.insert(i, u' ');
    return s;
}

} // namespace

TFldRec::TFldRec(TFldsRec* owner, TFieldType dataType) : owner_(owner), dataType_(dataType)
{
    // The owner gets the field while only its TFldRec part is built and before it has a name, so
    // AddField must not count on either.
    if (owner_)
        owner_->AddField(this);
    value_ = 0;
}

TFldRec::~TFldRec()
{
    // Takes the field off the owner's list, so that the owner is not left with a pointer to a
    // deleted field.
    if (owner_)
        owner_->RemoveField(this);
}

void TFldRec::SetFieldName(const QString& name)
{
    // The label follows the name until it is given a text of its own: a field named and labelled A
    // and renamed to B is labelled B, but a label "Сумма" stays.
    if (DisplayLabel.isEmpty() || DisplayLabel == fieldName_)
        DisplayLabel = name;
    fieldName_ = name;
}

void TFldRec::SetDataType(TFieldType type)
{
    dataType_ = type;
    // The old value may not suit the new type, so it is dropped. This calls no change handlers and
    // leaves the null flag alone.
    value_ = 0;
}

void TFldRec::SetCalculated(bool on)
{
    calculated_ = on;
    if (owner_)
        owner_->UpdateHasCalculated();
}

bool TFldRec::IsBlobKind() const
{
    return dataType_ == ftBlob || dataType_ == ftMemo || dataType_ == ftGraphic || dataType_ == ftFmtMemo;
}

void TFldRec::BeginSet()
{
    // Both flags are set before SetValue, so handlers called from Changed already see the field as
    // assigned and not null.
    assigned_ = true;
    isNull_ = false;
}

void TFldRec::SetValue(const QVariant& v)
{
    // The types are compared as well, because QVariant finds an int 0 and a double 0.0 equal
    // although the stored value does change.
    const bool differs = v.metaType() != value_.metaType() || !(v == value_);
    value_ = v;
    if (differs)
        Changed();
}

void TFldRec::Changed()
{
    // The owner hears of the change before the field's own handler.
    if (owner_)
        owner_->FieldChanged(this);
    if (OnChange)
        OnChange(this);
}

double TFldRec::GetAsFloat() const
{
    return isNull_ ? 0.0 : VariantToDouble(value_);
}

// A 64-bit field gets a 64-bit zero, so the stored type matches what its setters store. Kinds not
// covered get an invalid variant, which SetEmpty turns into null.
QVariant TFldRec::GetEmptyValue() const
{
    if (IsStringKind())
        return QString();
    if (dataType_ == ftLargeint)
        return QVariant(qlonglong(0));
    if (IsIntegerKind())
        return 0;
    if (IsFloatKind() || IsDateKind())
        return 0.0;
    return QVariant();
}

void TFldRec::SetAsFloat(double x)
{
    SetAsVariant(x);
}

void TFldRec::SetAsString(const QString& s)
{
    if (IsIntegerKind() || IsDateKind() || IsFloatKind()) {
        // Blank text in a number or date field means zero, not null, and must be caught here
        // because the parsers below throw on it.
        if (s.trimmed().isEmpty()) {
            SetAsVariant(dataType_ == ftLargeint ? QVariant(qlonglong(0)) : QVariant(0));
            return;
        }
    }
    if (dataType_ == ftLargeint) {
        SetAsVariant(QVariant(qlonglong(ParseInteger(s))));
    } else if (IsIntegerKind()) {
        const qint64 n = ParseInteger(s);
        // The check must come before the cast to int, which would otherwise cut a larger number.
        CheckIntegerRange(dataType_, n, fieldName_);
        SetAsVariant(static_cast<int>(n));
    } else if (IsDateKind())
        SetAsVariant(QVariant::fromValue(ParseDate(s)));
    else if (dataType_ == ftCurrency)
        SetAsVariant(QVariant::fromValue(Currency::Parse(QString(s).remove(u' ').replace(u',', u'.'))));
    else if (IsFloatKind())
        SetAsVariant(ParseFloat(s));
    else
        SetAsVariant(s);
}

void TFldRec::SetAsVariant(const QVariant& v)
{
    // An empty or null variant does not reach SetValue, so the null flag and the stored value are
    // always set together by SetNull.
    if (VarIsEmptyOrNull(v)) {
        SetNull();
        return;
    }
    BeginSet();
    SetValue(v);
}

QString TFldRec::GetAsText() const
{
    return GetAsString();
}

void TFldRec::SetAsText(const QString& s)
{
    SetAsString(s);
}

QString TFldRec::GetValueAsString() const
{
    return GetAsString();
}

void TFldRec::SetNull()
{
    StoreNull(0);
}

// The type's null value goes into value_ beside the flag, so a null string field still holds a
// string. Setting null again with the same null value calls no handlers.
void TFldRec::StoreNull(const QVariant& nullValue)
{
    assigned_ = true;
    const bool changed = !isNull_ || nullValue.metaType() != value_.metaType() || !(nullValue == value_);
    isNull_ = true;
    value_ = nullValue;
    if (changed)
        Changed();
}

// Empty is not the same as null: a string becomes "" and a number 0, both not null. Classes whose
// empty state is null, such as dates, GUIDs and blobs, replace this method.
void TFldRec::SetEmpty()
{
    SetAsVariant(GetEmptyValue());
}

bool TFldRec::LoadFromIni(const IniFile&, const QString&)
{
    // A field kind without a settings form has nothing to load, which counts as success.
    return true;
}

void TFldRec::SaveToIni(IniFile&, const QString&) const
{}

void TFldRec::ThrowBadType() const
{
    throw Exception(QStringLiteral("Недопустимый тип=%1 Name=%2").arg(int(dataType_)).arg(fieldName_));
}

// The field's type, not the type of the stored value, picks the form of the literal.
QString TFldRec::GetSqlValue() const
{
    if (isNull_)
        return QStringLiteral("NULL");
    if (IsStringKind())
        return SqlQuoteStr(GetAsString());
    if (IsIntegerKind())
        return SqlValue(QVariant(qlonglong(GetAsLargeInt())));
    if (IsFloatKind())
        return SqlFloat(GetAsFloat());
    if (IsDateKind())
        return SqlDateTime(GetAsDateTime());
    // Anything but a byte array in a bytes field is written as an empty binary value.
    if (IsBytesKind())
        return SqlBinary(value_.metaType().id() == QMetaType::QByteArray ? value_ : QVariant(QByteArray()));
    ThrowBadType();
}

void TFldRec::SetAsInteger(int n)
{
    SetAsVariant(n);
}

int TFldRec::GetAsInteger() const
{
    return static_cast<int>(GetAsLargeInt());
}

void TFldRec::SetAsLargeInt(qint64 n)
{
    SetAsVariant(QVariant(qlonglong(n)));
}

qint64 TFldRec::GetAsLargeInt() const
{
    if (isNull_)
        return 0;
    return VariantToInt64(value_);
}

void TFldRec::SetAsBoolean(bool b)
{
    SetAsVariant(b);
}

bool TFldRec::GetAsBoolean() const
{
    if (isNull_)
        return false;
    if (value_.metaType().id() == QMetaType::Bool)
        return value_.toBool();
    return GetAsLargeInt() != 0;
}

void TFldRec::SetAsCurrency(Currency c)
{
    SetAsVariant(QVariant::fromValue(c));
}

Currency TFldRec::GetAsCurrency() const
{
    if (isNull_)
        return Currency();
    // A stored Currency or integer is taken without passing through double, so no digits are lost;
    // only other types are rounded.
    if (value_.metaType() == QMetaType::fromType<Currency>())
        return value_.value<Currency>();
    if (IsIntegerMeta(value_.metaType().id()))
        return Currency::FromInt(value_.toLongLong());
    return Currency::FromDoubleRounded(GetAsFloat());
}

void TFldRec::SetAsDateTime(TDateTime d)
{
    // An equal date is not set again. A null field reads as a zero date, so without the first two
    // tests setting a zero date on it would be skipped and the field would stay null.
    if (isNull_ || !assigned_ || GetAsDateTime() != d)
        DoSetAsDateTime(d);
}

void TFldRec::DoSetAsDateTime(TDateTime d)
{
    SetAsVariant(QVariant::fromValue(d));
}

TDateTime TFldRec::GetAsDateTime() const
{
    return isNull_ ? TDateTime() : VariantToDate(value_);
}

QString TFldRec::GetAsString() const
{
    if (isNull_)
        return QString();
    // The field's type is asked first, so a boolean gives its yes/no text and an integer field its
    // digits whatever variant type is stored. The stored type matters only for the rest.
    if (dataType_ == ftBoolean)
        return YesNoText(GetAsBoolean());
    if (IsIntegerKind())
        return QString::number(GetAsLargeInt());
    if (IsDateKind())
        return DateTimeText(GetAsDateTime());
    if (value_.metaType() == QMetaType::fromType<Currency>())
        return value_.value<Currency>().ToString();
    if (value_.metaType().id() == QMetaType::Double)
        return FloatToStrDot(value_.toDouble(), 15, false);
    return value_.toString();
}

void TFldRec::CopyFrom(const TFldRec& source)
{
    dataType_ = source.dataType_;
    // SetFieldName may overwrite the label, so the label is copied after it.
    SetFieldName(source.fieldName_);
    DisplayLabel = source.DisplayLabel;
    ServerMaintained = source.ServerMaintained;
    SetCalculated(source.calculated_);
    if (source.isNull_)
        SetNull();
    else {
        BeginSet();
        SetValue(source.value_);
    }
    // Comes last, as both SetNull and BeginSet have just set the flag to true.
    assigned_ = source.assigned_;
}

void TFldRec::LoadValueFrom(const TFldRec& source)
{
    // Takes the value alone and through this field's own setter, so it is converted to this
    // field's type; name, label and flags are not copied.
    SetAsVariant(source.GetValue());
}

void TFldRec::LoadFromField(const QString& name, const QVariant& value)
{
    SetAsVariant(value);
    assigned_ = true;
    // The name is set directly, not through SetFieldName, so the label does not follow it.
    fieldName_ = name;
}

int TFldRec::CompareWith(const TFldRec& other) const
{
    if (IsStringKind()) {
        int c = GetAsString().compare(other.GetAsString());
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    return CompareValue(other.GetValue());
}

// Gives -1, 0 or 1. For strings null equals the empty string; for the other ordered kinds null
// comes before any value and two nulls are equal.
int TFldRec::CompareValue(const QVariant& v) const
{
    if (IsStringKind()) {
        int c = GetAsString().compare(VarIsEmptyOrNull(v) ? QString() : v.toString());
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    // Binary values have no order: 0 means the same bytes and the same null state, 1 means any
    // difference.
    if (IsBytesKind() || IsBlobKind())
        return value_.toByteArray() == v.toByteArray() && isNull_ == VarIsNull(v) ? 0 : 1;
    const bool nullA = isNull_;
    const bool nullB = VarIsEmptyOrNull(v);
    if (nullA || nullB)
        return nullA == nullB ? 0 : (nullA ? -1 : 1);
    // Pairs of Currency and pairs of integers are compared in their own types, since as doubles
    // two large values that differ in the last digit could come out equal.
    if (value_.metaType() == QMetaType::fromType<Currency>() && v.metaType() == QMetaType::fromType<Currency>()) {
        Currency a = value_.value<Currency>(), b = v.value<Currency>();
        return a < b ? -1 : (a > b ? 1 : 0);
    }
    if (IsIntegerMeta(value_.metaType().id()) && IsIntegerMeta(v.metaType().id())) {
        qint64 a = value_.toLongLong(), b = v.toLongLong();
        return a < b ? -1 : (a > b ? 1 : 0);
    }
    // When one side is text both are compared as text, by character codes.
    if (value_.metaType().id() == QMetaType::QString || v.metaType().id() == QMetaType::QString) {
        int c = value_.toString().compare(v.toString());
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    double a = VariantToDouble(value_), b = VariantToDouble(v);
    return a < b ? -1 : (a > b ? 1 : 0);
}

TFldString::TFldString(TFldsRec* owner, TFieldType dataType) : TFldRec(owner, dataType)
{
    DefaultValue = QString();
}

void TFldString::SetSize(int size)
{
    // A size of 0 stands for no limit, and a negative one is taken as 0.
    size_ = size < 0 ? 0 : size;
}

void TFldString::SetAsString(const QString& s)
{
    // Text longer than the size is cut without an error: with size 3, "abcd" is stored as "abc".
    SetAsVariant(size_ > 0 ? s.left(size_) : s);
}

void TFldString::SetNull()
{
    StoreNull(QString());
}

bool TFldString::LoadFromIni(const IniFile& ini, const QString& section)
{
    SetAsString(ini.ReadString(section, FieldName(), DefaultValue.toString()));
    return true;
}

void TFldString::SaveToIni(IniFile& ini, const QString& section) const
{
    const QString s = GetAsString();
    // A value that equals the default, letter case aside, is not written. With the key gone
    // LoadFromIni falls back to the default.
    if (s.compare(DefaultValue.toString(), Qt::CaseInsensitive) == 0)
        ini.DeleteKey(section, FieldName());
    else
        ini.WriteString(section, FieldName(), s);
}

QString TFldString::GetSqlValue() const
{
    // The text is fitted to the size once more, because SetAsVariant can store a longer one than
    // SetAsString would.
    return IsNull() ? QStringLiteral("NULL") : SqlQuoteStr(FitText(GetAsString()));
}

QString TFldString::FitText(const QString& text) const
{
    return CutToWidth(text, size_);
}

TFldGUID::TFldGUID(TFldsRec* owner) : TFldString(owner, ftGuid)
{}

void TFldGUID::SetEmpty()
{
    TFldString::SetEmpty();
    // The inherited call leaves a non-null empty string, so null has to be set after it.
    SetNull();
}

QString TFldGUID::GetSqlValue() const
{
    // An empty string is no GUID, so it goes to the database as NULL.
    const QString s = GetAsString();
    return IsNull() || s.isEmpty() ? QStringLiteral("NULL") : SqlQuoteStr(s);
}

TFldInteger::TFldInteger(TFldsRec* owner, TFieldType dataType)
    : TFldNumeric(owner, dataType == ftAutoInc ? ftInteger : dataType)
{
    DefaultValue = GetEmptyValue();
}

void TFldInteger::SetAsVariant(const QVariant& v)
{
    if (VarIsEmptyOrNull(v)) {
        SetNull();
        return;
    }
    // Conversion and range check both come before the store, so a refused value leaves the field
    // as it was: 40000 in an ftSmallint field throws, while 2.5 is stored as 3.
    const qint64 n = ToFieldInteger(v, FieldName());
    CheckIntegerRange(DataType(), n, FieldName());
    // The field keeps one stored type, 64-bit for ftLargeint and int for the rest, so SetValue
    // sees no change where only the incoming type differs.
    if (DataType() == ftLargeint)
        TFldRec::SetAsVariant(QVariant(qlonglong(n)));
    else
        TFldRec::SetAsVariant(static_cast<int>(n));
}

bool TFldInteger::LoadFromIni(const IniFile& ini, const QString& section)
{
    const QString s = ini.ReadString(section, FieldName(), QString());
    // A missing or blank entry gives the default and counts as loaded, while text that is no
    // integer gives false and leaves the field alone.
    if (s.trimmed().isEmpty()) {
        SetAsVariant(DefaultValue);
        return true;
    }
    bool ok = false;
    const qint64 n = s.trimmed().toLongLong(&ok);
    if (!ok)
        return false;
    try {
        SetAsLargeInt(n);
    } catch (const Exception&) {
        // Out of the field's range: the field keeps its value.
        return false;
    }
    return true;
}

void TFldInteger::SaveToIni(IniFile& ini, const QString& section) const
{
    // Null reads as 0 here, so with a default of 0 a null field has its key removed as well.
    if (GetAsLargeInt() == DefaultValue.toLongLong())
        ini.DeleteKey(section, FieldName());
    else
        ini.WriteString(section, FieldName(), QString::number(GetAsLargeInt()));
}

QString TFldInteger::GetSqlValue() const
{
    return IsNull() ? QStringLiteral("NULL") : SqlValue(QVariant(qlonglong(GetAsLargeInt())));
}

TFldFloat::TFldFloat(TFldsRec* owner, TFieldType dataType) : TFldNumeric(owner, dataType)
{
    DefaultValue = 0.0;
}

void TFldFloat::SetDecimals(int n)
{
    decimals_ = n < 0 ? 0 : n;
}

void TFldFloat::SetAsVariant(const QVariant& v)
{
    if (VarIsEmptyOrNull(v)) {
        SetNull();
        return;
    }
    // Text goes through ParseFloat, which accepts a decimal comma and blanks; a double is stored
    // in every case.
    TFldRec::SetAsVariant(v.metaType().id() == QMetaType::QString ? ParseFloat(v.toString()) : VariantToDouble(v));
}

QString TFldFloat::GetAsText() const
{
    // Null shows as zero, since GetAsFloat gives 0 for it.
    return GroupThousands(FloatToStrDot(GetAsFloat(), decimals_, false));
}

void TFldFloat::SetAsText(const QString& s)
{
    if (s.trimmed().isEmpty())
        SetAsFloat(0);
    else
        SetAsFloat(ParseFloat(s));
}

QString TFldFloat::GetDisplayFormat() const
{
    if (!DisplayFormat.isEmpty())
        return DisplayFormat;
    // An explicit format wins; otherwise one "#" is added per decimal, so 2 decimals give "0.##".
    return QStringLiteral("0.") + QString(decimals_, u'#');
}

bool TFldFloat::LoadFromIni(const IniFile& ini, const QString& section)
{
    const QString s = ini.ReadString(section, FieldName(), QString());
    if (s.trimmed().isEmpty()) {
        SetAsVariant(DefaultValue);
        return true;
    }
    try {
        // Settings text is read with a point whatever the user's locale, matching what SaveToIni
        // writes.
        SetAsFloat(StrToFloatSep(s.trimmed(), u'.'));
    } catch (const Exception&) {
        return false;
    }
    return true;
}

void TFldFloat::SaveToIni(IniFile& ini, const QString& section) const
{
    if (GetAsFloat() == VariantToDouble(DefaultValue))
        ini.DeleteKey(section, FieldName());
    else
        ini.WriteString(section, FieldName(), FloatToStrDot(GetAsFloat(), 15, false));
}

QString TFldFloat::GetSqlValue() const
{
    if (IsNull())
        return QStringLiteral("NULL");
    // A double column keeps every digit the value has: Decimals is how the
    // value is shown, and rounding to it would change the row on every write.
    if (DataType() == ftFloat)
        return SqlFloatExact(GetAsFloat());
    // The remaining types are written with the field's number of decimals.
    return SqlFloatDec(GetAsFloat(), decimals_);
}

TFldCurrency::TFldCurrency(TFldsRec* owner) : TFldFloat(owner, ftCurrency)
{
    decimals_ = 2;
    DefaultValue = QVariant::fromValue(Currency());
}

double TFldCurrency::GetAsFloat() const
{
    // GetAsCurrency itself falls back on GetAsFloat for a stored double. SetAsVariant stores
    // nothing but Currency, and that keeps the two from calling each other without end.
    return GetAsCurrency().ToDouble();
}

void TFldCurrency::SetAsFloat(double x)
{
    SetAsCurrency(Currency::FromDoubleRounded(x));
}

void TFldCurrency::SetAsVariant(const QVariant& v)
{
    if (VarIsEmptyOrNull(v)) {
        SetNull();
        return;
    }
    // Whatever comes in is turned into Currency before it is stored. Integers and text avoid
    // double and its rounding: "1 500,50" is parsed as "1500.50".
    Currency c;
    if (v.metaType() == QMetaType::fromType<Currency>())
        c = v.value<Currency>();
    else if (IsIntegerMeta(v.metaType().id()))
        c = Currency::FromInt(v.toLongLong());
    else if (v.metaType().id() == QMetaType::QString)
        c = Currency::Parse(QString(v.toString()).remove(u' ').replace(u',', u'.'));
    else
        c = Currency::FromDoubleRounded(VariantToDouble(v));
    TFldRec::SetAsVariant(QVariant::fromValue(c));
}

QVariant TFldCurrency::GetEmptyValue() const
{
    return QVariant::fromValue(Currency());
}

bool TFldCurrency::LoadFromIni(const IniFile& ini, const QString& section)
{
    const QString s = ini.ReadString(section, FieldName(), QString()).trimmed();
    if (s.isEmpty()) {
        SetAsVariant(DefaultValue);
        return true;
    }
    Currency c;
    // The exact reading is tried first; text it refuses is read as a float and rounded to
    // Currency, and only if that fails too is the result false.
    if (Currency::TryParse(s, c)) {
        SetAsCurrency(c);
        return true;
    }
    try {
        SetAsFloat(StrToFloatSep(s, u'.'));
    } catch (const Exception&) {
        return false;
    }
    return true;
}

void TFldCurrency::SaveToIni(IniFile& ini, const QString& section) const
{
    if (GetAsCurrency() == Currency())
        ini.DeleteKey(section, FieldName());
    else
        ini.WriteString(section, FieldName(), GetAsCurrency().ToString());
}

QString TFldCurrency::GetSqlValue() const
{
    return IsNull() ? QStringLiteral("NULL") : SqlCurr(GetAsCurrency());
}

TFldBoolean::TFldBoolean(TFldsRec* owner) : TFldRec(owner, ftBoolean)
{
    DefaultValue = 0;
}

QString TFldBoolean::GetAsText() const
{
    // This is the "1" or "0" form that SetAsText reads back, unlike the yes/no text of
    // GetAsString. Null gives "0".
    return GetAsBoolean() ? QStringLiteral("1") : QStringLiteral("0");
}

void TFldBoolean::SetAsText(const QString& s)
{
    bool ok = false;
    int n = s.trimmed().toInt(&ok);
    // Any whole number but 0 is true; text that is no number is false, not an error.
    SetAsBoolean(ok && n != 0);
}

bool TFldBoolean::LoadFromIni(const IniFile& ini, const QString& section)
{
    // Only 1 counts as true in the settings, the value SaveToIni writes for it.
    SetAsBoolean(ini.ReadInteger(section, FieldName(), DefaultValue.toInt()) == 1);
    return true;
}

void TFldBoolean::SaveToIni(IniFile& ini, const QString& section) const
{
    const int n = GetAsBoolean() ? 1 : 0;
    // The default may be any number, so it is brought to 0 or 1 before the comparison.
    if (n == (DefaultValue.toInt() != 0 ? 1 : 0))
        ini.DeleteKey(section, FieldName());
    else
        ini.WriteInteger(section, FieldName(), n);
}

QString TFldBoolean::GetSqlValue() const
{
    if (IsNull())
        return QStringLiteral("NULL");
    return GetAsBoolean() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
}

TFldDateTime::TFldDateTime(TFldsRec* owner, TFieldType dataType) : TFldRec(owner, dataType)
{
    DefaultValue = 0.0;
}

QString TFldDateTime::GetAsText() const
{
    // Only the day is shown; GetAsString adds the time when there is one.
    return DateToStrDMY(GetAsDateTime());
}

void TFldDateTime::SetAsText(const QString& s)
{
    SetAsDateTime(StrToDateDMY(s.trimmed()));
}

void TFldDateTime::SetEmpty()
{
    TFldRec::SetEmpty();
    // An empty date is null rather than day zero, so it is written to SQL as NULL.
    SetNull();
}

bool TFldDateTime::LoadFromIni(const IniFile& ini, const QString& section)
{
    const QString s = ini.ReadString(section, FieldName(), QString()).trimmed();
    if (s.isEmpty()) {
        SetEmpty();
        return true;
    }
    TDateTime d = StrToDateDMY(s);
    // Unreadable text comes back as a zero date; the field then keeps its value and the load
    // reports false.
    if (d.IsZero())
        return false;
    SetAsDateTime(d);
    return true;
}

void TFldDateTime::SaveToIni(IniFile& ini, const QString& section) const
{
    // Null also reads as a zero date, so an unset date leaves no entry, and LoadFromIni turns that
    // back into null.
    if (GetAsDateTime().IsZero())
        ini.DeleteKey(section, FieldName());
    else
        ini.WriteString(section, FieldName(), DateToStrDMY(GetAsDateTime()));
}

QString TFldDateTime::GetSqlValue() const
{
    return IsNull() ? QStringLiteral("NULL") : SqlDateTime(GetAsDateTime());
}

void TFldBinaryField::SetEmpty()
{
    SetNull();
}

TFldBlob::TFldBlob(TFldsRec* owner, TFieldType dataType) : TFldRec(owner, dataType)
{
    ServerMaintained = true;
}

void TFldBlob::SetEmpty()
{
    SetNull();
}

// A field made with an owner is already registered there by its constructor when this returns.
TFldRec* CreateFldRec(TFldsRec* owner, TFieldType dataType, const QString& name)
{
    TFldRec* f = nullptr;
    switch (dataType) {
    case ftString:
    case ftFixedChar:
    case ftWideString:
        f = new TFldString(owner, dataType);
        break;
    case ftGuid:
        f = new TFldGUID(owner);
        break;
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint:
        f = new TFldInteger(owner, dataType);
        break;
    case ftFloat:
    case ftBCD:
    case ftFMTBcd:
        f = new TFldFloat(owner, dataType);
        break;
    case ftCurrency:
        f = new TFldCurrency(owner);
        break;
    case ftBoolean:
        f = new TFldBoolean(owner);
        break;
    case ftDate:
    case ftTime:
    case ftDateTime:
        f = new TFldDateTime(owner, dataType);
        break;
    case ftBytes:
        f = new TFldBytesField(owner);
        break;
    case ftVarBytes:
        f = new TFldVarBytesField(owner);
        break;
    case ftBlob:
    case ftFmtMemo:
        f = new TFldBlob(owner, dataType);
        break;
    case ftMemo:
        f = new TFldMemo(owner);
        break;
    case ftGraphic:
        f = new TFldGraphic(owner);
        break;
    default:
        // A type without a class of its own still gets a plain TFldRec, so the result is not null
        // for unknown types.
        f = new TFldRec(owner, dataType);
        break;
    }
    // The name comes before the value, so a change notice from SetEmpty already carries it.
    f->SetFieldName(name);
    f->SetEmpty();
    return f;
}
