#pragma once

#include "platform/datetime.h"
#include "platform/exception.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <vector>

class QIODevice;
class PgResult;

// The period exchange file (.dat) that carries a period's payroll and income
// data between two databases of the system. Its layout, in order: the 9 bytes
// "BegHeader"; length-prefixed "Key=Value" entries; the length-prefixed
// "EndHeader"; the packed body (payroll/exchange/lzhuf.h). The body is a run
// of length-prefixed strings that form table blocks: "#" and the table name,
// the column names joined by ",", then one string per row of the columns'
// literals joined by ",". A block without rows is not written. A
// length-prefixed string is a signed 32-bit little-endian byte count and the
// bytes; every text is in code page 1251. docs/exchange-file.md describes the
// literals.

// Raised for a file that is not an exchange file or whose header is damaged;
// the message is the system's own.
class EExchangeError : public Exception {
public:
    using Exception::Exception;
};

// Writes one length-prefixed string; throws EExchangeError when the device
// refuses the bytes.
void WriteLenString(const QByteArray& bytes, QIODevice& out);
// Reads one; false (out empty) at the end of the device, or when the count is
// negative or more than the device holds.
bool ReadLenString(QIODevice& in, QByteArray& out);

struct TExchangeHeader {
    QString Ver = QStringLiteral("1");
    TDateTime Date; // the day of the export
    QString Prefix; // the sender's prefix
    QString Comm;   // the sender's comment
    QString Type = QStringLiteral("Date");
    TDateTime MinMY; // the first day of the period's first month
    TDateTime MaxMY; // the last day of its last month
    int Cou = 0;     // the branch of the data; written only when not 0
};

// "BegHeader", the entries Ver, Date, Prefix, Comm, Type, MinMY, MaxMY (dates
// as dd.mm.yyyy), Cou when set, and "EndHeader".
void WriteExchangeHeader(const TExchangeHeader& header, QIODevice& out);
// Reads a header from the device's position and leaves it at the packed body.
// Throws EExchangeError "Чужой файл" (the first 9 bytes are not "BegHeader",
// case ignored), "Неправильные данные" (an entry without "="), "Неправильный
// заголовок" (the file ends before "EndHeader"), "Неизвестный тип данных"
// (Type is not "Date", case ignored). Keys are compared without regard to
// case and unknown ones are skipped; a date that does not read as dd.mm.yyyy
// is 0, a Cou that is not a number 0.
TExchangeHeader ReadExchangeHeader(QIODevice& in);

// The SQL condition for the months of first..last on separate month and year
// columns: "Y=2023 AND M=3", "Y=2023 AND M BETWEEN 1 AND 4", or across years
// "(2022<Y OR (2022=Y AND 11<=M)) AND (2023>Y OR (2023=Y AND 2>=M))".
QString PeriodCondition(const QString& monthColumn, const QString& yearColumn, TDateTime first, TDateTime last);

// How a result column's values are written, chosen by the column's type.
enum class TExchangeKind { Text, Integer, Boolean, Number, Date, Time, Guid, Bytes, Other };
TExchangeKind ExchangeKindOf(unsigned typeOid);

// The literal of one value of a result: every NULL is NULL; text in single
// quotes with inner quotes doubled, a character that code page 1251 cannot
// hold written as +NCHAR(code)+ between quoted pieces; integers decimal;
// booleans 1 or 0; numbers exact, "." as separator, trailing zeros dropped;
// dates 'MM/DD/YYYY' with " HH:NN:SS.ZZZ" when the time is not midnight (the
// zero date is NULL); GUIDs '{…}' in upper case; bytes 0x and lower-case
// hexadecimal digits. Throws Exception for a number without a literal (NaN,
// infinity).
QString ExchangeLiteral(const PgResult& result, int row, int column, TExchangeKind kind);

// The same literal in code page 1251, appended to out: the bytes of
// ToCp1251(ExchangeLiteral(…)), written straight from the server's text
// where the value is text of ASCII and Russian letters, a number, a boolean
// or a date of the usual form, so that an export's rows cost no text
// conversion. Throws as ExchangeLiteral does.
void AppendExchangeLiteral(QByteArray& out, const PgResult& result, int row, int column, TExchangeKind kind);

// Bytes framed in place, for an export's rows: room is taken at the end and
// written through the pointer it gives. Taking room costs a comparison while
// the buffer holds it; a byte array's resize, a call into its library, cost
// as much as framing a short value. The room is kept when it is emptied.
class TExchangeBuffer {
public:
    char* Grow(qsizetype size)
    {
        if (size_ + size > qsizetype(bytes_.size()))
            Reserve(size_ + size);
        char* at = bytes_.data() + size_;
        size_ += size;
        return at;
    }
    void Append(QByteArrayView bytes);
    char* Data() { return bytes_.data(); }
    qsizetype Size() const { return size_; }
    void Clear() { size_ = 0; }

private:
    void Reserve(qsizetype size);
    std::vector<char> bytes_;
    qsizetype size_ = 0;
};

// The literal appended to a buffer: the same bytes as the function above.
void AppendExchangeLiteral(TExchangeBuffer& out, const PgResult& result, int row, int column, TExchangeKind kind);
