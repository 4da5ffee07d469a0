/*
 * Frames the strings and header of the exchange file and spells single database values as the
 * literals its rows hold. For a value, ExchangeKindOf turns the column's type into a kind, then
 * AppendExchangeLiteral copies the common forms straight as bytes and leaves the rest to
 * ExchangeLiteral, whose QString is converted to code page 1251 afterwards. Both roads have to
 * give the same bytes, so a change to the form of a literal belongs in both. Nothing is remembered
 * between calls outside the caller's device or buffer.
 */
#include "payroll/exchange/exchangefile.h"

#include "libmain/util/periods.h"
#include "libmain/util/sqltext.h"
#include "platform/codepage.h"
#include "platform/pg/pgresult.h"
#include "platform/variant.h"

#include <QDate>
#include <QIODevice>

#include <cstring>

namespace {

constexpr char kBegHeader[] = "BegHeader";
// Nine characters without the terminating zero. They open the file with no count before them,
// unlike the strings that follow in the header.
constexpr int kBegHeaderSize = 9;
const QByteArray kEndHeader = QByteArrayLiteral("EndHeader");
constexpr unsigned kUuidOid = 2950;

// One entry is one string, so its count covers key, sign and value: Ver with the value 1 goes out
// as a count of 5 and "Ver=1".
void PutEntry(QIODevice& out, const QString& key, const QString& value)
{
    WriteLenString(ToCp1251(key + u'=' + value), out);
}

// Text whose characters all fit code page 1251 is one quoted piece; each
// character that does not is spelt out by its code between pieces, so that
// the text arrives whole instead of with question marks.
QString QuotedText(QStringView text)
{
    // Text without a character from 0x80 up needs no look at Cp1251Losses, which spares that call
    // for plain ASCII.
    bool plain = true;
    for (QChar ch : text)
        if (ch.unicode() >= 0x80) {
            plain = false;
            break;
        }
    if (plain || Cp1251Losses(text.toString()).isEmpty())
        return SqlQuoteStr(text.toString());
    const QString losses = Cp1251Losses(text.toString());
    QString result;
    QString piece;
    bool open = false;
    // For a, the character 9731 and b the loop gives 'a'+NCHAR(9731), and the rest after it adds
    // +'b'.
    for (QChar ch : text) {
        if (!losses.contains(ch)) {
            piece += ch;
            continue;
        }
        // Each NCHAR is written with a "+" before it, so a text that begins with such a character
        // first gets an empty quoted piece: ''+NCHAR(9731). Two of them in a row get nothing
        // between them, because piece is empty and open is already true.
        if (!piece.isEmpty() || !open) {
            if (open)
                result += u'+';
            result += SqlQuoteStr(piece);
            piece.clear();
            open = true;
        }
        result += QStringLiteral("+NCHAR(") + QString::number(ch.unicode()) + u')';
    }
    if (!piece.isEmpty())
        result += u'+' + SqlQuoteStr(piece);
    return result;
}

// The number's text as the server gives it, with trailing decimal zeros
// dropped: a part of raw, or "0" for a negative zero with a point. ASCII, so
// the same bytes in code page 1251. The server writes a number in digits,
// sign, point and exponent only: any other letter is NaN or infinity.
QByteArrayView ExactNumber(QByteArrayView raw)
{
    bool point = false;
    bool exponent = false;
    // The last character has to be a digit, which refuses an empty text, NaN and Infinity before
    // the loop looks at the rest.
    bool number = !raw.isEmpty() && raw.back() >= '0' && raw.back() <= '9';
    for (qsizetype i = 0; number && i < raw.size(); ++i) {
        const char ch = raw[i];
        if (ch == '.')
            point = true;
        else if (ch == 'e' || ch == 'E')
            exponent = true;
        else if ((ch < '0' || ch > '9') && ch != '-' && ch != '+')
            number = false;
    }
    if (!number)
        throw Exception(QStringLiteral("Число ") + QString::fromLatin1(raw)
                        + QStringLiteral(" нельзя записать в файл обмена"));
    // The zeros at the end of 100 or 1e+20 carry value, so only a number with a point and no
    // exponent is cut.
    if (!point || exponent)
        return raw;
    // 1.50 becomes 1.5, and 2.00 becomes 2 because the bare point goes too. The point found above
    // stops the loop before it can run past the start.
    qsizetype size = raw.size();
    while (raw[size - 1] == '0')
        --size;
    if (raw[size - 1] == '.')
        --size;
    // -0.00 has been cut to "-0" by now. The view returned here points to a string literal instead
    // of into raw.
    if (raw.first(size) == "-0")
        return QByteArrayView("0", 1);
    return raw.first(size);
}

// Copies into room already taken with Grow and returns the place behind the copy, so that calls
// can follow one another. There is no bounds check: the size given to Grow has to cover everything
// put there.
char* Put(char* to, QByteArrayView bytes)
{
    std::memcpy(to, bytes.data(), size_t(bytes.size()));
    return to + bytes.size();
}

// Reads count characters without looking at the length of text, so the caller tests the size
// first.
bool IsDigits(QByteArrayView text, qsizetype from, qsizetype count)
{
    for (qsizetype i = from; i < from + count; ++i)
        if (text[i] < '0' || text[i] > '9')
            return false;
    return true;
}

// A date or timestamp as the server writes it under DateStyle ISO
// ("2023-03-31" or "2023-03-31 14:05:09.25"), written as ExchangeLiteral
// writes it; false for any other text, which takes ExchangeLiteral's road.
// Years before 1900 are left to it too: they hold the zero date, which is
// NULL, and the days before it, which count their time backwards.
bool AppendIsoDate(TExchangeBuffer& out, QByteArrayView raw)
{
    // Each test that can fail comes before Grow. False therefore leaves out as it was, and the
    // caller can append the other spelling in its place.
    const qsizetype size = raw.size();
    // A year of five digits fails at raw[4]. The last two tests refuse years that begin with 0 or
    // with 10 to 18, which makes 1900 the first one accepted.
    if (size < 10 || raw[4] != '-' || raw[7] != '-' || !IsDigits(raw, 0, 4) || !IsDigits(raw, 5, 2)
        || !IsDigits(raw, 8, 2) || raw[0] < '1' || (raw[0] == '1' && raw[1] < '9'))
        return false;
    qsizetype fraction = 0;
    if (size > 10) {
        if (size < 19 || raw[10] != ' ' || raw[13] != ':' || raw[16] != ':' || !IsDigits(raw, 11, 2)
            || !IsDigits(raw, 14, 2) || !IsDigits(raw, 17, 2))
            return false;
        // Index 19 is the point and the digits follow it: the 22 characters of "2023-03-31
        // 14:05:09.25" give a fraction of 2.
        if (size > 19) {
            // More than milliseconds would be rounded: ExchangeLiteral rounds.
            fraction = size - 20;
            if (raw[19] != '.' || fraction < 1 || fraction > 3 || !IsDigits(raw, 20, fraction))
                return false;
        }
    }
    // Midnight is left out of the literal, also when a fraction of zeros follows it. For ".000"
    // the count of zeros is 3 and equals fraction; for ".25" it is 0 against 2, so the time stays.
    const bool time = size > 10 && (raw.sliced(11, 8) != "00:00:00" || raw.sliced(19).count('0') != fraction);
    // 'MM/DD/YYYY' and " HH:NN:SS.ZZZ" before the closing quote.
    char* to = out.Grow(time ? 25 : 12);
    // The quote and the date make 11 bytes, the time adds 9 and 4, the closing quote 1: 12 without
    // a time and 25 with it. The sizes given to Grow must change together with what is put here.
    const char date[] = {'\'', raw[5], raw[6], '/', raw[8], raw[9], '/', raw[0], raw[1], raw[2], raw[3]};
    to = Put(to, QByteArrayView(date, sizeof date));
    if (time) {
        *to++ = ' ';
        to = Put(to, raw.sliced(11, 8));
        // Missing digits are filled with zeros on the right, so .25 becomes .250.
        const char msec[] = {'.', fraction > 0 ? raw[20] : '0', fraction > 1 ? raw[21] : '0',
                             fraction > 2 ? raw[22] : '0'};
        to = Put(to, QByteArrayView(msec, sizeof msec));
    }
    *to = '\'';
    return true;
}

// The code page 1251 byte of the Russian letter whose UTF-8 bytes are lead
// and next, or 0 for any other character: А-Я and а-я are 0xC0-0xFF in
// order, Ё 0xA8, ё 0xB8.
uchar RussianLetter(uchar lead, uchar next)
{
    if (lead == 0xD0 && next >= 0x90 && next <= 0xBF)
        return uchar(next + 0x30); // U+0410-U+043F
    // The small letters are split between two lead bytes: а-п end at 0xD0 0xBF and р-я start at
    // 0xD1 0x80, hence the second offset. For р, 0x80 + 0x70 gives 0xF0.
    if (lead == 0xD1 && next >= 0x80 && next <= 0x8F)
        return uchar(next + 0x70); // U+0440-U+044F
    if (lead == 0xD0 && next == 0x81)
        return 0xA8;
    if (lead == 0xD1 && next == 0x91)
        return 0xB8;
    return 0;
}

// Text of ASCII and Russian letters (the server's UTF-8), quoted with its
// inner quotes doubled, in code page 1251; false for any other text, which
// takes ExchangeLiteral's road.
bool AppendPlainText(TExchangeBuffer& out, QByteArrayView raw)
{
    // The first pass only counts and refuses, so that the exact room is taken once and nothing is
    // written for a text that goes the other road.
    qsizetype quotes = 0;
    qsizetype letters = 0;
    const auto* bytes = reinterpret_cast<const uchar*>(raw.data());
    const qsizetype size = raw.size();
    for (qsizetype i = 0; i < size; ++i) {
        const uchar ch = bytes[i];
        if (ch >= 0x80) {
            if (i + 1 == size || RussianLetter(ch, bytes[i + 1]) == 0)
                return false;
            ++letters;
            ++i;
        } else if (ch == 0) {
            return false;
        } else {
            quotes += ch == '\'';
        }
    }
    // Each Russian letter shrinks from two bytes to one, and each quote grows to two. For д'Арк,
    // which is 9 bytes with 4 letters and 1 quote, that is 9 - 4 + 1 + 2 = 8.
    char* to = out.Grow(size - letters + quotes + 2);
    *to++ = '\'';
    if (quotes == 0 && letters == 0) {
        to = Put(to, raw);
    } else {
        // This pass has to take the same branches as the counting one, since the room was measured
        // there. The pairs are known to be whole by now, so stepping to the second byte stays
        // inside the text.
        for (qsizetype i = 0; i < size; ++i) {
            const uchar ch = bytes[i];
            if (ch >= 0x80) {
                *to++ = char(RussianLetter(ch, bytes[++i]));
                continue;
            }
            *to++ = char(ch);
            if (ch == '\'')
                *to++ = '\'';
        }
    }
    *to = '\'';
    return true;
}

} // namespace

// The count is taken apart by shifts, low byte first, so the file does not depend on the machine's
// byte order: 9 bytes get the count 09 00 00 00. A write that takes only part of the bytes counts
// as a failure.
void WriteLenString(const QByteArray& bytes, QIODevice& out)
{
    const qint32 size = qint32(bytes.size());
    char count[4];
    for (int i = 0; i < 4; ++i)
        count[i] = char((quint32(size) >> (8 * i)) & 0xff);
    if (out.write(count, 4) != 4 || out.write(bytes) != bytes.size())
        throw EExchangeError(QStringLiteral("Ошибка записи в файл: ") + out.errorString());
}

// An empty string is valid and returns true, so only the return value, not an empty out, tells
// that nothing more could be read.
bool ReadLenString(QIODevice& in, QByteArray& out)
{
    out.clear();
    char count[4];
    if (in.read(count, 4) != 4)
        return false;
    quint32 value = 0;
    // Begins with the highest byte: 09 00 00 00 is taken as 0, 0, 0, 9 and gives 9. A top byte of
    // 0x80 or more makes the signed count below negative.
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | uchar(count[i]);
    const qint32 size = qint32(value);
    if (size < 0)
        return false;
    if (size == 0)
        return true;
    // A damaged count must not make it allocate what the device cannot give.
    if (!in.isSequential() && in.bytesAvailable() < size)
        return false;
    out = in.read(size);
    if (out.size() != size) {
        out.clear();
        return false;
    }
    return true;
}

void WriteExchangeHeader(const TExchangeHeader& header, QIODevice& out)
{
    if (out.write(kBegHeader, kBegHeaderSize) != kBegHeaderSize)
        throw EExchangeError(QStringLiteral("Ошибка записи в файл: ") + out.errorString());
    PutEntry(out, QStringLiteral("Ver"), header.Ver);
    PutEntry(out, QStringLiteral("Date"), DateToStrDMY(header.Date));
    PutEntry(out, QStringLiteral("Prefix"), header.Prefix);
    PutEntry(out, QStringLiteral("Comm"), header.Comm);
    PutEntry(out, QStringLiteral("Type"), header.Type);
    PutEntry(out, QStringLiteral("MinMY"), DateToStrDMY(header.MinMY));
    PutEntry(out, QStringLiteral("MaxMY"), DateToStrDMY(header.MaxMY));
    // A branch of 0 needs no entry, because the reader's field starts at 0.
    if (header.Cou != 0)
        PutEntry(out, QStringLiteral("Cou"), QString::number(header.Cou));
    // The number of entries is not written anywhere; this string is what stops the reader's loop.
    WriteLenString(kEndHeader, out);
}

TExchangeHeader ReadExchangeHeader(QIODevice& in)
{
    // A file of fewer than 9 bytes gives a shorter start, which differs too and ends in the same
    // error.
    const QByteArray start = in.read(kBegHeaderSize);
    if (start.compare(QByteArray(kBegHeader), Qt::CaseInsensitive) != 0)
        throw EExchangeError(QStringLiteral("Чужой файл"));
    TExchangeHeader header;
    // The defaults of these fields serve the writer. They are emptied so that a file without a
    // Type entry fails the test at the end instead of passing as "Date".
    header.Ver.clear();
    header.Type.clear();
    auto readDate = [](const QString& text) {
        const QDate date = QDate::fromString(text.trimmed(), QStringLiteral("dd.MM.yyyy"));
        return date.isValid() ? TDateTime::FromQDate(date) : TDateTime();
    };
    QByteArray entry;
    for (;;) {
        if (!ReadLenString(in, entry))
            throw EExchangeError(QStringLiteral("Неправильный заголовок"));
        // This has to come before the search for "=", which the closing string does not contain.
        if (entry.compare(kEndHeader, Qt::CaseInsensitive) == 0)
            break;
        const QString text = FromCp1251(entry);
        // Only the first "=" splits, so a comment may hold more of them: "Comm=a=b" gives a=b. If
        // a key comes twice, the later entry wins.
        const qsizetype eq = text.indexOf(u'=');
        if (eq < 0)
            throw EExchangeError(QStringLiteral("Неправильные данные"));
        const QString key = text.left(eq);
        const QString value = text.mid(eq + 1);
        auto is = [&](const char* name) { return key.compare(QLatin1String(name), Qt::CaseInsensitive) == 0; };
        if (is("Ver"))
            header.Ver = value;
        else if (is("Date"))
            header.Date = readDate(value);
        else if (is("Prefix"))
            header.Prefix = value;
        else if (is("Comm"))
            header.Comm = value;
        else if (is("Type"))
            header.Type = value;
        else if (is("MinMY"))
            header.MinMY = readDate(value);
        else if (is("MaxMY"))
            header.MaxMY = readDate(value);
        else if (is("Cou")) {
            bool ok = false;
            const int cou = value.trimmed().toInt(&ok);
            header.Cou = ok ? cou : 0;
        }
    }
    if (header.Type.compare(QLatin1String("Date"), Qt::CaseInsensitive) != 0)
        throw EExchangeError(QStringLiteral("Неизвестный тип данных"));
    return header;
}

// Days are ignored; only year and month count. At the outer level the parts are joined by AND
// alone, so more AND conditions can be added without parentheses. A last month before the first
// gives a condition that no row meets.
QString PeriodCondition(const QString& monthColumn, const QString& yearColumn, TDateTime first, TDateTime last)
{
    const QDate from = first.ToQDate();
    const QDate to = last.ToQDate();
    const QString y1 = QString::number(from.year());
    const QString m1 = QString::number(from.month());
    const QString y2 = QString::number(to.year());
    const QString m2 = QString::number(to.month());
    if (from.year() == to.year()) {
        QString text = yearColumn + u'=' + y1 + QStringLiteral(" AND ");
        if (from.month() == to.month())
            return text + monthColumn + u'=' + m1;
        return text + monthColumn + QStringLiteral(" BETWEEN ") + m1 + QStringLiteral(" AND ") + m2;
    }
    // Years in between match by the year tests alone; months matter only in the first and last
    // year. For November 2022 to February 2023, December 2022 passes the first half by 11<=12 and
    // the second by 2023>2022.
    return u'(' + y1 + u'<' + yearColumn + QStringLiteral(" OR ") + u'(' + y1 + u'=' + yearColumn
           + QStringLiteral(" AND ") + m1 + QStringLiteral("<=") + monthColumn + u')' + QStringLiteral(") ")
           + QStringLiteral("AND (") + y2 + u'>' + yearColumn + QStringLiteral(" OR ") + u'(' + y2 + u'=' + yearColumn
           + QStringLiteral(" AND ") + m2 + QStringLiteral(">=") + monthColumn + u')' + u')';
}

// A type that is not listed becomes Other and goes out as quoted text in the server's own
// spelling.
TExchangeKind ExchangeKindOf(unsigned typeOid)
{
    switch (typeOid) {
    case PgOid::kChar:
    case PgOid::kName:
    case PgOid::kText:
    case PgOid::kBpchar:
    case PgOid::kVarchar:
        return TExchangeKind::Text;
    case PgOid::kInt2:
    case PgOid::kInt4:
    case PgOid::kInt8:
    case PgOid::kOid:
        return TExchangeKind::Integer;
    case PgOid::kBool:
        return TExchangeKind::Boolean;
    case PgOid::kFloat4:
    case PgOid::kFloat8:
    case PgOid::kNumeric:
        return TExchangeKind::Number;
    case PgOid::kDate:
    case PgOid::kTimestamp:
        return TExchangeKind::Date;
    case PgOid::kTime:
        return TExchangeKind::Time;
    case kUuidOid:
        return TExchangeKind::Guid;
    case PgOid::kBytea:
        return TExchangeKind::Bytes;
    default:
        return TExchangeKind::Other;
    }
}

QString ExchangeLiteral(const PgResult& result, int row, int column, TExchangeKind kind)
{
    if (result.IsNullAt(row, column))
        return QStringLiteral("NULL");
    const QByteArrayView raw = result.RawAt(row, column);
    switch (kind) {
    case TExchangeKind::Text:
    case TExchangeKind::Other:
        return QuotedText(QString::fromUtf8(raw));
    case TExchangeKind::Integer:
        return QString::fromLatin1(raw);
    case TExchangeKind::Boolean:
        return raw == "t" ? QStringLiteral("1") : QStringLiteral("0");
    case TExchangeKind::Number:
        return QString::fromLatin1(ExactNumber(raw));
    case TExchangeKind::Date: {
        TDateTime value;
        // A value DateTimeAt does not deliver is kept as the server spelt it, quoted like text.
        if (!result.DateTimeAt(row, column, value))
            return QuotedText(QString::fromUtf8(raw));
        return SqlDateTime(value);
    }
    case TExchangeKind::Time:
        return SqlDateTime(VarToDateTime(result.ValueAt(row, column)));
    case TExchangeKind::Guid:
        return QStringLiteral("'{") + QString::fromLatin1(raw).toUpper() + QStringLiteral("}'");
    // \x1aff becomes 0x1aff; qMin keeps the cut inside a text shorter than the prefix.
    case TExchangeKind::Bytes:
        // The server's hex form: "\x" and lower-case digits.
        return QStringLiteral("0x") + QString::fromLatin1(raw.sliced(qMin<qsizetype>(2, raw.size())));
    }
    return QStringLiteral("NULL");
}

// The vector's size is the room and size_ the part in use. Room at least doubles, so many short
// values cause few moves: with 100 bytes, a need of 101 gives 200 and a need of 500 gives 500. A
// move makes pointers from earlier Grow calls invalid.
void TExchangeBuffer::Reserve(qsizetype size)
{
    bytes_.resize(size_t(qMax(size, 2 * qsizetype(bytes_.size()))));
}

void TExchangeBuffer::Append(QByteArrayView bytes)
{
    if (!bytes.isEmpty())
        std::memcpy(Grow(bytes.size()), bytes.data(), size_t(bytes.size()));
}

void AppendExchangeLiteral(QByteArray& out, const PgResult& result, int row, int column, TExchangeKind kind)
{
    // Each call builds a buffer of its own here; for many values, the overload that takes a
    // TExchangeBuffer keeps its room from one to the next.
    TExchangeBuffer literal;
    AppendExchangeLiteral(literal, result, row, column, kind);
    out.append(literal.Data(), literal.Size());
}

void AppendExchangeLiteral(TExchangeBuffer& out, const PgResult& result, int row, int column, TExchangeKind kind)
{
    // The bytes go in by Grow and Put: QByteArray::append of a view costs
    // some hundred instructions a call, as much as framing the value.
    QByteArrayView raw;
    if (!result.RawUnlessNullAt(row, column, raw)) {
        Put(out.Grow(4), "NULL");
        return;
    }
    switch (kind) {
    case TExchangeKind::Integer:
        Put(out.Grow(raw.size()), raw);
        return;
    case TExchangeKind::Boolean:
        *out.Grow(1) = raw == "t" ? '1' : '0';
        return;
    case TExchangeKind::Number: {
        // ExactNumber may throw, so it runs before Grow and a refused number leaves no
        // half-written room in out.
        const QByteArrayView number = ExactNumber(raw);
        Put(out.Grow(number.size()), number);
        return;
    }
    case TExchangeKind::Text:
    case TExchangeKind::Other:
        // On false nothing has been appended yet, and break leads to the general road at the end.
        if (AppendPlainText(out, raw))
            return;
        break;
    case TExchangeKind::Date:
        if (AppendIsoDate(out, raw))
            return;
        break;
    case TExchangeKind::Time:
    case TExchangeKind::Guid:
    case TExchangeKind::Bytes:
        break;
    }
    // Reached by the kinds without a byte form of their own and by the texts and dates refused
    // above.
    out.Append(ToCp1251(ExchangeLiteral(result, row, column, kind)));
}
