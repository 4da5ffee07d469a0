#pragma once

#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QVariant>

#include <memory>

struct pg_result;
class Currency;
class TDateTime;

// One result of a statement: typed rows and the columns' metadata. Values come
// as QVariant (platform/variant.h): NULL → VarNull(); smallint and integer →
// int; bigint → qlonglong; numeric → Currency when it has at most four
// decimals and fits, else double; real and double precision → double;
// character kinds → QString; boolean → bool; date, timestamp and time →
// TDateTime; bytea → QByteArray; other kinds → their text. Copies share the
// underlying result.
class PgResult {
public:
    PgResult() = default;
    explicit PgResult(pg_result* result); // takes ownership

    bool IsNull() const { return !res_; }
    int RowCount() const;
    int ColumnCount() const;
    // Rows changed by INSERT, UPDATE, DELETE (and rows of SELECT); -1 when the
    // command reports none.
    qint64 RowsAffected() const;
    QString CommandTag() const;

    QString ColumnName(int column) const;
    // Index of the column, found without regard to case; -1 when absent.
    int ColumnIndex(const QString& name) const;
    unsigned ColumnTypeOid(int column) const;
    // Declared width in characters of varchar(n)/char(n) columns, else -1.
    int ColumnWidth(int column) const;
    // numeric(p,s): precision and scale, else -1.
    int ColumnPrecision(int column) const;
    int ColumnScale(int column) const;
    // The table a column comes from (0 when computed) and its column number.
    unsigned ColumnTableOid(int column) const;
    int ColumnTableColumn(int column) const;

    bool IsNullAt(int row, int column) const;
    QString TextAt(int row, int column) const; // the server's text of the value
    // The same text as the server sent it, without a copy; empty for NULL
    // (and for an empty text). Valid while the result lives.
    QByteArrayView RawAt(int row, int column) const;
    QVariant ValueAt(int row, int column) const;
    QVariant Value(int row, const QString& column) const; // throws Exception for an unknown column

    // Readers of many rows take a value here without building a QVariant:
    // the same value ValueAt gives, for the kinds each names. Each answers
    // false, and leaves out alone, for a column of another kind or a value
    // ValueAt would not give as that kind (a numeric of more than four
    // decimals, a date the text does not hold); NULL reads as 0. The row and
    // column must exist.
    bool IntegerAt(int row, int column, qint64& out) const;     // smallint, integer, bigint, oid
    bool CurrencyAt(int row, int column, Currency& out) const;  // numeric
    bool FloatAt(int row, int column, double& out) const;       // real, double precision
    bool DateTimeAt(int row, int column, TDateTime& out) const; // date, timestamp

    // The value's text as RawAt gives it, and false for NULL: the null flag
    // is asked only of an empty text, so a value costs one call into the
    // client library. The row and column must exist.
    bool RawUnlessNullAt(int row, int column, QByteArrayView& raw) const;

    // The kinds of column the typed readers take. A reader of many rows asks
    // a column's kind once and passes it to the readers below, which then
    // ask the client library nothing but the value's text: the kind passed
    // must be the column's (ColumnKind), it is not checked.
    enum class Kind : unsigned char { Other, Integer, Numeric, Float, Date, Timestamp };
    Kind ColumnKind(int column) const;
    bool IntegerAt(int row, int column, Kind kind, qint64& out) const;
    bool CurrencyAt(int row, int column, Kind kind, Currency& out) const;
    bool FloatAt(int row, int column, Kind kind, double& out) const;
    bool DateTimeAt(int row, int column, Kind kind, TDateTime& out) const;

private:
    // The result with its columns by name, made when a name is first asked:
    // a reader of rows one by one gets a result a row and asks no name.
    struct Held;
    std::shared_ptr<pg_result> res_;
    std::shared_ptr<Held> held_;
};

// Type oids of the kinds the layer converts.
namespace PgOid {
inline constexpr unsigned kBool = 16;
inline constexpr unsigned kBytea = 17;
inline constexpr unsigned kChar = 18;
inline constexpr unsigned kName = 19;
inline constexpr unsigned kInt8 = 20;
inline constexpr unsigned kInt2 = 21;
inline constexpr unsigned kInt4 = 23;
inline constexpr unsigned kText = 25;
inline constexpr unsigned kOid = 26;
inline constexpr unsigned kFloat4 = 700;
inline constexpr unsigned kFloat8 = 701;
inline constexpr unsigned kBpchar = 1042;
inline constexpr unsigned kVarchar = 1043;
inline constexpr unsigned kDate = 1082;
inline constexpr unsigned kTime = 1083;
inline constexpr unsigned kTimestamp = 1114;
inline constexpr unsigned kTimestampTz = 1184;
inline constexpr unsigned kNumeric = 1700;
} // namespace PgOid

// Converts the server's text of a value of the given type (as PgResult does).
QVariant PgTextToVariant(unsigned typeOid, const QByteArray& text);
