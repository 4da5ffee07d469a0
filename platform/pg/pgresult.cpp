#include "platform/pg/pgresult.h"

#include "platform/currency.h"
#include "platform/datetime.h"
#include "platform/exception.h"
#include "platform/variant.h"

#include <libpq-fe.h>

#include <cstring>
#include <mutex>

namespace {

// A number field of a date or time text: the server writes digits, read
// here at once; anything else is read as toInt reads it.
int NumberField(QByteArrayView s, bool& ok)
{
    int v = 0;
    for (const char c : s) {
        if (c < '0' || c > '9')
            return s.toInt(&ok);
        v = v * 10 + (c - '0');
    }
    ok = true;
    return v;
}

// The text of a day as DateStyle 'ISO, MDY' writes it: YYYY-MM-DD, with
// more digits after the year 9999; end is where it ends. A day before
// Christ carries " BC" at the end of the whole text (after a time and its
// zone), which the caller strips and passes as beforeChrist: the server's
// year Y before Christ is QDate's year -Y, as neither counts a year 0.
TDateTime ParseDay(QByteArrayView s, bool beforeChrist, qsizetype& end, bool& ok)
{
    ok = false;
    const qsizetype dash = s.indexOf('-');
    if (dash < 4 || s.size() < dash + 6 || s[dash + 3] != '-')
        return TDateTime();
    for (qsizetype i = 0; i < dash; ++i)
        if (s[i] < '0' || s[i] > '9')
            return TDateTime();
    int y = NumberField(s.first(dash), ok);
    if (!ok)
        return TDateTime();
    int m = NumberField(s.sliced(dash + 1, 2), ok);
    if (!ok)
        return TDateTime();
    int d = NumberField(s.sliced(dash + 4, 2), ok);
    if (!ok)
        return TDateTime();
    end = dash + 6;
    TDateTime date;
    ok = TDateTime::TryFromDate(beforeChrist ? -y : y, m, d, date);
    return date;
}

// Strips the mark of a day before Christ from the end of the text.
bool StripBeforeChrist(QByteArrayView& s)
{
    if (!s.endsWith(" BC"))
        return false;
    s = s.chopped(3);
    return true;
}

TDateTime ParseDate(QByteArrayView s, bool& ok)
{
    const bool beforeChrist = StripBeforeChrist(s);
    qsizetype end = 0;
    const TDateTime date = ParseDay(s, beforeChrist, end, ok);
    ok = ok && end == s.size();
    return date;
}

// "HH:MM:SS[.ffffff]" → fraction of a day.
double ParseTime(QByteArrayView s, bool& ok)
{
    ok = false;
    if (s.size() < 8 || s[2] != ':' || s[5] != ':')
        return 0;
    int h = NumberField(s.sliced(0, 2), ok);
    if (!ok)
        return 0;
    int mi = NumberField(s.sliced(3, 2), ok);
    if (!ok)
        return 0;
    int sec = NumberField(s.sliced(6, 2), ok);
    if (!ok)
        return 0;
    double frac = 0;
    if (s.size() > 9 && s[8] == '.') {
        qsizetype end = 9;
        while (end < s.size() && s[end] >= '0' && s[end] <= '9')
            ++end;
        frac = QByteArray("0.").append(s.sliced(9, end - 9)).toDouble();
    }
    // Milliseconds are the precision the system keeps.
    double ms = std::round((h * 3600.0 + mi * 60.0 + sec + frac) * 1000.0);
    return ms / 86400000.0;
}

// A date with its time of day when the text has one.
TDateTime ParseTimestamp(QByteArrayView s, bool& ok)
{
    const bool beforeChrist = StripBeforeChrist(s);
    qsizetype end = 0;
    TDateTime date = ParseDay(s, beforeChrist, end, ok);
    if (!ok || s.size() <= end + 1)
        return date;
    if (s[end] != ' ') {
        ok = false;
        return date;
    }
    double t = ParseTime(s.sliced(end + 1), ok);
    return date.Value() < 0 ? date - t : date + t;
}

// The server's text of an integer, read up to the NUL that ends it:
// optional minus, digits.
bool ParseInteger(const char* s, qint64& out)
{
    const bool negative = *s == '-';
    if (negative)
        ++s;
    qint64 v = 0;
    int digits = 0;
    for (; s[digits] >= '0' && s[digits] <= '9'; ++digits) {
        if (digits == 18)
            return false; // more than certainly fit
        v = v * 10 + (s[digits] - '0');
    }
    if (digits == 0 || s[digits] != '\0')
        return false;
    out = negative ? -v : v;
    return true;
}

// The server's text of a numeric of at most four decimals, as exact money:
// what Currency::TryParse makes of it, for the texts the server writes.
// A whole part of more than fourteen digits is declined.
bool ParseMoney(const char* s, Currency& out)
{
    const bool negative = *s == '-';
    if (negative)
        ++s;
    qint64 units = 0;
    int digits = 0;
    for (; s[digits] >= '0' && s[digits] <= '9'; ++digits) {
        if (digits == 14)
            return false;
        units = units * 10 + (s[digits] - '0');
    }
    if (digits == 0)
        return false;
    s += digits;
    qint64 fraction = 0;
    int decimals = 0;
    if (*s == '.')
        for (++s; *s >= '0' && *s <= '9'; ++s, ++decimals) {
            if (decimals == 4)
                return false;
            fraction = fraction * 10 + (*s - '0');
        }
    if (*s != '\0')
        return false;
    for (; decimals < 4; ++decimals)
        fraction *= 10;
    const qint64 raw = units * Currency::kScale + fraction;
    out = Currency::FromRaw(negative ? -raw : raw);
    return true;
}

// The server's text of a real or double precision value, as ValueAt reads it.
bool ParseFloat(const char* s, double& out)
{
    bool ok = false;
    const double v = QByteArrayView(s).toDouble(&ok);
    if (ok)
        out = v;
    return ok;
}

QByteArray ParseBytea(const QByteArray& text)
{
    if (text.startsWith("\\x"))
        return QByteArray::fromHex(text.mid(2));
    size_t len = 0;
    unsigned char* raw = PQunescapeBytea(reinterpret_cast<const unsigned char*>(text.constData()), &len);
    QByteArray out(reinterpret_cast<const char*>(raw), static_cast<qsizetype>(len));
    PQfreemem(raw);
    return out;
}

// The text of a field in one call into the client library instead of two
// (its length is not asked): the connection takes every result in text
// format, whose values end in a NUL and hold none. NULL reads as empty.
QByteArrayView FieldText(const PGresult* result, int row, int column)
{
    const char* text = PQgetvalue(result, row, column);
    return QByteArrayView(text, qsizetype(std::strlen(text)));
}

// Reads a value of a number or a date with parse, which leaves out alone
// when it declines the text. The server never writes such a value as an
// empty text, so an empty one is NULL, read as zero, and the null flag is
// not asked.
template <typename T, typename Parse>
bool ReadValue(const PGresult* result, int row, int column, T& out, Parse parse)
{
    const char* text = PQgetvalue(result, row, column);
    if (*text == '\0') {
        out = T();
        return true;
    }
    return parse(text, out);
}

} // namespace

QVariant PgTextToVariant(unsigned typeOid, const QByteArray& text)
{
    bool ok = false;
    switch (typeOid) {
    case PgOid::kBool:
        return text == "t";
    case PgOid::kInt2:
    case PgOid::kInt4: {
        int v = text.toInt(&ok);
        return ok ? QVariant(v) : QVariant(QString::fromUtf8(text));
    }
    case PgOid::kInt8:
    case PgOid::kOid: {
        qlonglong v = text.toLongLong(&ok);
        return ok ? QVariant(v) : QVariant(QString::fromUtf8(text));
    }
    case PgOid::kFloat4:
    case PgOid::kFloat8: {
        double v = text.toDouble(&ok);
        return ok ? QVariant(v) : QVariant(QString::fromUtf8(text));
    }
    case PgOid::kNumeric: {
        int dot = text.indexOf('.');
        if (dot < 0 || text.size() - dot - 1 <= 4) {
            Currency c;
            if (Currency::TryParse(QString::fromLatin1(text), c))
                return QVariant::fromValue(c);
        }
        double v = text.toDouble(&ok);
        return ok ? QVariant(v) : QVariant(QString::fromUtf8(text));
    }
    case PgOid::kDate: {
        TDateTime d = ParseDate(text, ok);
        return ok ? QVariant::fromValue(d) : QVariant(QString::fromUtf8(text));
    }
    case PgOid::kTimestamp:
    case PgOid::kTimestampTz: {
        TDateTime d = ParseTimestamp(text, ok);
        return ok ? QVariant::fromValue(d) : QVariant(QString::fromUtf8(text));
    }
    case PgOid::kTime: {
        double t = ParseTime(text, ok);
        return ok ? QVariant::fromValue(TDateTime(t)) : QVariant(QString::fromUtf8(text));
    }
    case PgOid::kBytea:
        return ParseBytea(text);
    default:
        return QString::fromUtf8(text);
    }
}

struct PgResult::Held {
    explicit Held(pg_result* r) : result(r) {}
    ~Held() { PQclear(result); }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

    pg_result* result;
    std::once_flag indexed;
    QHash<QString, int> index;
};

PgResult::PgResult(pg_result* result)
{
    // A binary value may hold NULs: its text would have to be read by length.
    Q_ASSERT(PQbinaryTuples(result) == 0);
    held_ = std::make_shared<Held>(result);
    res_ = std::shared_ptr<pg_result>(held_, result);
}

int PgResult::RowCount() const
{
    return res_ ? PQntuples(res_.get()) : 0;
}

int PgResult::ColumnCount() const
{
    return res_ ? PQnfields(res_.get()) : 0;
}

qint64 PgResult::RowsAffected() const
{
    if (!res_)
        return -1;
    const char* n = PQcmdTuples(res_.get());
    if (!n || !*n)
        return -1;
    return QByteArray(n).toLongLong();
}

QString PgResult::CommandTag() const
{
    return res_ ? QString::fromUtf8(PQcmdStatus(res_.get())) : QString();
}

QString PgResult::ColumnName(int column) const
{
    return QString::fromUtf8(PQfname(res_.get(), column));
}

int PgResult::ColumnIndex(const QString& name) const
{
    if (!held_)
        return -1;
    // Copies on other threads share the index: it is made once.
    std::call_once(held_->indexed, [this] {
        const int n = PQnfields(res_.get());
        // The first of several columns with one name wins, as a lookup by
        // name found the first one before.
        for (int i = n - 1; i >= 0; --i)
            held_->index.insert(QString::fromUtf8(PQfname(res_.get(), i)).toLower(), i);
    });
    return held_->index.value(name.toLower(), -1);
}

unsigned PgResult::ColumnTypeOid(int column) const
{
    return PQftype(res_.get(), column);
}

int PgResult::ColumnWidth(int column) const
{
    unsigned t = ColumnTypeOid(column);
    int mod = PQfmod(res_.get(), column);
    if ((t == PgOid::kVarchar || t == PgOid::kBpchar) && mod >= 4)
        return mod - 4;
    return -1;
}

int PgResult::ColumnPrecision(int column) const
{
    int mod = PQfmod(res_.get(), column);
    if (ColumnTypeOid(column) != PgOid::kNumeric || mod < 4)
        return -1;
    return ((mod - 4) >> 16) & 0xffff;
}

int PgResult::ColumnScale(int column) const
{
    int mod = PQfmod(res_.get(), column);
    if (ColumnTypeOid(column) != PgOid::kNumeric || mod < 4)
        return -1;
    return (mod - 4) & 0xffff;
}

unsigned PgResult::ColumnTableOid(int column) const
{
    return PQftable(res_.get(), column);
}

int PgResult::ColumnTableColumn(int column) const
{
    return PQftablecol(res_.get(), column);
}

bool PgResult::IsNullAt(int row, int column) const
{
    return PQgetisnull(res_.get(), row, column) != 0;
}

QByteArrayView PgResult::RawAt(int row, int column) const
{
    return FieldText(res_.get(), row, column);
}

QString PgResult::TextAt(int row, int column) const
{
    return QString::fromUtf8(PQgetvalue(res_.get(), row, column), PQgetlength(res_.get(), row, column));
}

QVariant PgResult::ValueAt(int row, int column) const
{
    if (!res_ || row < 0 || row >= RowCount() || column < 0 || column >= ColumnCount())
        throw Exception(QStringLiteral("Нет значения в строке %1, столбце %2").arg(row).arg(column));
    if (IsNullAt(row, column))
        return VarNull();
    QByteArray text(PQgetvalue(res_.get(), row, column), PQgetlength(res_.get(), row, column));
    return PgTextToVariant(ColumnTypeOid(column), text);
}

QVariant PgResult::Value(int row, const QString& column) const
{
    int c = ColumnIndex(column);
    if (c < 0)
        throw Exception(QStringLiteral("Поле '%1' не найдено").arg(column));
    return ValueAt(row, c);
}

PgResult::Kind PgResult::ColumnKind(int column) const
{
    switch (ColumnTypeOid(column)) {
    case PgOid::kInt2:
    case PgOid::kInt4:
    case PgOid::kInt8:
    case PgOid::kOid:
        return Kind::Integer;
    case PgOid::kNumeric:
        return Kind::Numeric;
    case PgOid::kFloat4:
    case PgOid::kFloat8:
        return Kind::Float;
    case PgOid::kDate:
        return Kind::Date;
    case PgOid::kTimestamp:
    case PgOid::kTimestampTz:
        return Kind::Timestamp;
    default:
        return Kind::Other;
    }
}

bool PgResult::IntegerAt(int row, int column, qint64& out) const
{
    return IntegerAt(row, column, ColumnKind(column), out);
}

bool PgResult::CurrencyAt(int row, int column, Currency& out) const
{
    return CurrencyAt(row, column, ColumnKind(column), out);
}

bool PgResult::FloatAt(int row, int column, double& out) const
{
    return FloatAt(row, column, ColumnKind(column), out);
}

bool PgResult::DateTimeAt(int row, int column, TDateTime& out) const
{
    return DateTimeAt(row, column, ColumnKind(column), out);
}

bool PgResult::IntegerAt(int row, int column, Kind kind, qint64& out) const
{
    return kind == Kind::Integer && ReadValue(res_.get(), row, column, out, ParseInteger);
}

bool PgResult::CurrencyAt(int row, int column, Kind kind, Currency& out) const
{
    return kind == Kind::Numeric && ReadValue(res_.get(), row, column, out, ParseMoney);
}

bool PgResult::FloatAt(int row, int column, Kind kind, double& out) const
{
    return kind == Kind::Float && ReadValue(res_.get(), row, column, out, ParseFloat);
}

bool PgResult::DateTimeAt(int row, int column, Kind kind, TDateTime& out) const
{
    if (kind != Kind::Date && kind != Kind::Timestamp)
        return false;
    return ReadValue(res_.get(), row, column, out, [kind](const char* text, TDateTime& value) {
        bool ok = false;
        const QByteArrayView s(text);
        const TDateTime d = kind == Kind::Date ? ParseDate(s, ok) : ParseTimestamp(s, ok);
        if (ok)
            value = d;
        return ok;
    });
}

bool PgResult::RawUnlessNullAt(int row, int column, QByteArrayView& raw) const
{
    raw = FieldText(res_.get(), row, column);
    return !raw.isEmpty() || !IsNullAt(row, column);
}
