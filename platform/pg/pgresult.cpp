/*
 * Wraps a libpq result and turns its text values into typed ones. There are two ways out: ValueAt
 * checks its arguments and builds a QVariant through PgTextToVariant, while the typed readers hand
 * the raw text to PgValueText and check neither row nor column. Both start from the column's type
 * oid, directly or reduced to a Kind. Copies of a PgResult share one Held, which owns the libpq
 * result and a name index built on first use.
 */
#include "platform/pg/pgresult.h"

#include "platform/currency.h"
#include "platform/datetime.h"
#include "platform/exception.h"
#include "platform/pg/pgvaluetext.h"
#include "platform/variant.h"

#include <libpq-fe.h>

#include <mutex>

namespace {

// The server sends bytea as hex or in the older escape form. Hex text such as \x4869 gives the two
// bytes 48 and 69; anything else goes to PQunescapeBytea, whose buffer must be released with
// PQfreemem. The bytes may include NULs, so they are copied by length.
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

// The text of a field: the connection takes every result in text format,
// whose values hold no NUL, so the length the client library kept is the
// text's, and nothing walks the value to find its end. NULL reads as empty.
QByteArrayView FieldText(const PGresult* result, int row, int column)
{
    return QByteArrayView(PQgetvalue(result, row, column), qsizetype(PQgetlength(result, row, column)));
}

} // namespace

// Text that does not convert is returned as a QString instead of failing, so a timestamp of
// "infinity" arrives as text. Callers cannot rely on the type oid alone to know the QVariant's
// type.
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
        // Currency is tried only when no decimals would be lost: 12.5000 has four and qualifies,
        // 0.12345 has five and becomes a double. A value that TryParse refuses also goes on to
        // double.
        if (dot < 0 || text.size() - dot - 1 <= 4) {
            Currency c;
            if (Currency::TryParse(QString::fromLatin1(text), c))
                return QVariant::fromValue(c);
        }
        double v = text.toDouble(&ok);
        return ok ? QVariant(v) : QVariant(QString::fromUtf8(text));
    }
    case PgOid::kDate: {
        TDateTime d = PgValueText::ParseDate(text, ok);
        return ok ? QVariant::fromValue(d) : QVariant(QString::fromUtf8(text));
    }
    case PgOid::kTimestamp:
    case PgOid::kTimestampTz: {
        TDateTime d = PgValueText::ParseTimestamp(text, ok);
        return ok ? QVariant::fromValue(d) : QVariant(QString::fromUtf8(text));
    }
    case PgOid::kTime: {
        double t = PgValueText::ParseTime(text, ok);
        // ParseTime gives a fraction of a day, so 06:00:00 becomes TDateTime(0.25).
        return ok ? QVariant::fromValue(TDateTime(t)) : QVariant(QString::fromUtf8(text));
    }
    case PgOid::kBytea:
        return ParseBytea(text);
    default:
        return QString::fromUtf8(text);
    }
}

// Sole owner of the libpq result: PQclear runs once, when the last PgResult sharing it goes. It is
// not copyable, as a copy would clear the result twice.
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
    // Shares Held's reference count while pointing at the libpq result, so res_ needs no deleter
    // of its own and also keeps Held alive.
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
    // libpq gives an empty string for commands without a count, such as CREATE TABLE; that must
    // stay distinct from a real 0.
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
        // A later insert replaces an earlier one, hence the walk from the last column to the
        // first: with Id at 0 and ID at 2, both stored as "id", index 0 remains.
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
    // The server stores the declared length plus 4, so varchar(20) has modifier 24. Without a
    // declared length the modifier is -1.
    if ((t == PgOid::kVarchar || t == PgOid::kBpchar) && mod >= 4)
        return mod - 4;
    return -1;
}

int PgResult::ColumnPrecision(int column) const
{
    int mod = PQfmod(res_.get(), column);
    if (ColumnTypeOid(column) != PgOid::kNumeric || mod < 4)
        return -1;
    // The modifier holds precision in the high 16 bits and scale in the low ones, plus 4:
    // numeric(12,2) is 786438, and 786434 shifted right by 16 gives 12. ColumnScale takes the low
    // half, 2.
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
    // Must come before the text is read: libpq gives an empty string for NULL too, which would
    // pass for a value.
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

// Time columns fall under Other, so DateTimeAt declines them although ValueAt gives a TDateTime
// for them. A kind added here also needs handling in PgValueText.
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

// libpq ends each text value with a NUL, which the parser relies on to stop. NULL comes as an
// empty string and so reads as 0. Numbers of more than 18 digits are declined, so the largest
// bigint, with 19, answers false and needs ValueAt.
bool PgResult::IntegerAt(int row, int column, Kind kind, qint64& out) const
{
    return PgValueText::IntegerOf(PQgetvalue(res_.get(), row, column), kind, out);
}

// Besides a fifth decimal, a whole part of more than 14 digits is declined, which keeps the scaled
// sum within 64 bits.
bool PgResult::CurrencyAt(int row, int column, Kind kind, Currency& out) const
{
    return PgValueText::CurrencyOf(PQgetvalue(res_.get(), row, column), kind, out);
}

bool PgResult::FloatAt(int row, int column, Kind kind, double& out) const
{
    return PgValueText::FloatOf(PQgetvalue(res_.get(), row, column), kind, out);
}

bool PgResult::DateTimeAt(int row, int column, Kind kind, TDateTime& out) const
{
    return PgValueText::DateTimeOf(PQgetvalue(res_.get(), row, column), kind, out);
}

bool PgResult::RawUnlessNullAt(int row, int column, QByteArrayView& raw) const
{
    raw = FieldText(res_.get(), row, column);
    // Text that is not empty cannot be NULL, so the flag is asked only for an empty one: ''
    // answers true with an empty view, NULL answers false.
    return !raw.isEmpty() || !IsNullAt(row, column);
}
