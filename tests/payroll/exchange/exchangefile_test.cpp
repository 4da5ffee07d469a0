/*
 * Tests the pieces an exchange file is made of: its header, the SQL condition that picks the
 * months of a period, and the literals that carry column values. The header tests work on buffers
 * in memory, the literal tests on results of a real server. ExchangeLiteral gives a literal as
 * text and AppendExchangeLiteral appends it as code page 1251 bytes. A table of fixed cases pins
 * down both; the larger tests then take ExchangeLiteral as the yardstick for the other.
 */
#include "payroll/exchange/exchangefile.h"

#include "platform/codepage.h"
#include "platform/pg/pgconnection.h"
#include "platform/variant.h"
#include "tests/support/testdatabase.h"

#include <QBuffer>

#include <gtest/gtest.h>

namespace {

TDateTime Day(int y, int m, int d)
{
    return TDateTime::FromDate(y, m, d);
}

// A header as bytes: the start mark and the entries as they are given.
QByteArray HeaderBytes(const QByteArray& start, const QList<QByteArray>& entries)
{
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    out.write(start);
    for (const QByteArray& entry : entries)
        WriteLenString(entry, out);
    return bytes;
}

// Gives the message of an EExchangeError, or an empty string when the header was read; header is
// filled only in that second case. Any other exception passes through and fails the test. The
// bytes come by value because QBuffer needs an array it may change.
QString ReadError(QByteArray bytes, TExchangeHeader* header = nullptr)
{
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    try {
        const TExchangeHeader read = ReadExchangeHeader(in);
        if (header)
            *header = read;
    } catch (const EExchangeError& e) {
        return e.Message();
    }
    return QString();
}

} // namespace

TEST(ExchangeHeader, is_written_as_raw_start_mark_and_length_prefixed_entries_in_1251)
{
    TExchangeHeader header;
    header.Date = Day(2023, 4, 5);
    header.Prefix = QStringLiteral("Филиал1");
    // The quote, semicolon and dashes must arrive unescaped, since a header entry is plain text
    // and no SQL literal.
    header.Comm = QStringLiteral("O'Brien; --");
    header.MinMY = Day(2023, 3, 1);
    header.MaxMY = Day(2023, 3, 31);
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    WriteExchangeHeader(header, out);
    // The order of the entries is part of the expectation. Cou is left unset above, and no Cou
    // entry is written for it.
    const QByteArray expected = HeaderBytes(
        "BegHeader", {"Ver=1", "Date=05.04.2023", ToCp1251(QStringLiteral("Prefix=Филиал1")), "Comm=O'Brien; --",
                      "Type=Date", "MinMY=01.03.2023", "MaxMY=31.03.2023", "EndHeader"});
    // Compared as hex so that a failure prints bytes one can read.
    EXPECT_EQ(bytes.toHex(' '), expected.toHex(' '));
    // The start mark fills bytes 0 to 8, so the first entry begins at 9: a length of 5 in four
    // bytes, lowest first, then the five characters of Ver=1. The explicit 9 is needed because the
    // zero bytes would otherwise end the literal early.
    EXPECT_EQ(bytes.mid(9, 9), QByteArray("\x05\0\0\0Ver=1", 9));

    TExchangeHeader read;
    EXPECT_EQ(ReadError(bytes, &read), QString());
    EXPECT_EQ(read.Prefix, header.Prefix);
    EXPECT_EQ(read.Comm, header.Comm);
    EXPECT_EQ(read.MinMY, header.MinMY);
    EXPECT_EQ(read.MaxMY, header.MaxMY);
    EXPECT_EQ(read.Date, header.Date);
}

struct HeaderCase {
    const char* name;
    QByteArray bytes;
    const char16_t* error; // nullptr: read
};

class ExchangeHeaderReading : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(ExchangeHeaderReading, refuses_a_damaged_header_with_the_systems_message)
{
    const HeaderCase& c = GetParam();
    EXPECT_EQ(ReadError(c.bytes), c.error ? QString::fromUtf16(c.error) : QString()) << c.name;
}

// A wrong or shortened start mark is a foreign file. A missing EndHeader, a count that runs past
// the end and a negative count all give the same wrong header message, so a length must be checked
// before that many bytes are taken. With both marks but no Type entry the data type is unknown.
// Case does not matter in the start mark, in the name Type or in its value, and an unknown entry
// such as X=1 is passed over.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExchangeHeaderReading,
    ::testing::Values(
        HeaderCase{"foreign", HeaderBytes("BegHeadeX", {"Type=Date", "EndHeader"}), u"Чужой файл"},
        HeaderCase{"short", QByteArray("BegHe"), u"Чужой файл"},
        HeaderCase{"no_equals", HeaderBytes("BegHeader", {"Ver=1", "Garbage", "EndHeader"}), u"Неправильные данные"},
        HeaderCase{"no_end", HeaderBytes("BegHeader", {"Ver=1", "Type=Date"}), u"Неправильный заголовок"},
        // A count of 65 535 bytes with two left.
        HeaderCase{"count_beyond_end", HeaderBytes("BegHeader", {"Type=Date"}) + QByteArray::fromHex("ffff00006162"),
                   u"Неправильный заголовок"},
        HeaderCase{"negative_count", HeaderBytes("BegHeader", {"Type=Date"}) + QByteArray("\xff\xff\xff\xff", 4),
                   u"Неправильный заголовок"},
        HeaderCase{"only_marks", HeaderBytes("BegHeader", {"EndHeader"}), u"Неизвестный тип данных"},
        HeaderCase{"other_type", HeaderBytes("BegHeader", {"Type=Keys", "EndHeader"}), u"Неизвестный тип данных"},
        HeaderCase{"lower_case_type", HeaderBytes("begheader", {"type=date", "Cou=5", "X=1", "EndHeader"}), nullptr},
        HeaderCase{"empty_values", HeaderBytes("BegHeader", {"Type=Date", "MinMY=", "Cou=x", "", "EndHeader"}),
                   u"Неправильные данные"}),
    [](const ::testing::TestParamInfo<HeaderCase>& info) { return std::string(info.param.name); });

TEST(ExchangeHeader, reads_cou_and_leaves_unreadable_dates_zero)
{
    TExchangeHeader header;
    // 31 February does not exist and MaxMY is empty; neither stops the reading. Comm=a=b is split
    // at its first equals sign, so the second stays in the value.
    ASSERT_EQ(ReadError(HeaderBytes("BegHeader",
                                    {"Type=date", "Cou=5", "MinMY=31.02.2023", "MaxMY=", "Comm=a=b", "EndHeader"}),
                        &header),
              QString());
    EXPECT_EQ(header.Cou, 5);
    EXPECT_TRUE(header.MinMY.IsZero());
    EXPECT_TRUE(header.MaxMY.IsZero());
    EXPECT_EQ(header.Comm, QStringLiteral("a=b"));
}

TEST(PeriodCondition, writes_one_month_a_range_in_a_year_and_a_range_across_years)
{
    EXPECT_EQ(PeriodCondition("M", "Y", Day(2023, 3, 1), Day(2023, 3, 31)), QStringLiteral("Y=2023 AND M=3"));
    EXPECT_EQ(PeriodCondition("M", "Y", Day(2023, 1, 1), Day(2023, 4, 30)),
              QStringLiteral("Y=2023 AND M BETWEEN 1 AND 4"));
    // A range across years cannot compare months alone, as no month lies between 11 and 2. The
    // first half takes later years whole and 2022 from month 11, the second takes earlier years
    // whole and 2023 up to month 2.
    EXPECT_EQ(PeriodCondition("Lst.iMonth", "Hdr.iYear", Day(2022, 11, 1), Day(2023, 2, 28)),
              QStringLiteral("(2022<Hdr.iYear OR (2022=Hdr.iYear AND 11<=Lst.iMonth)) AND "
                             "(2023>Hdr.iYear OR (2023=Hdr.iYear AND 2>=Lst.iMonth))"));
}

TEST(PeriodCondition, selects_exactly_the_months_of_the_period_on_the_server)
{
    TestDatabase db;
    const QString cond = PeriodCondition("m", "y", Day(2022, 11, 1), Day(2023, 2, 28));
    // Tried on all 48 months of 2021 to 2024, so a month just outside, such as 2022.10 or 2023.3,
    // would show up in the list.
    const PgResult r = db.Connection().Exec(
        QStringLiteral("SELECT string_agg(y||'.'||m, ' ' ORDER BY y, m) FROM generate_series(2021, 2024) y,"
                       " generate_series(1, 12) m WHERE ")
        + cond);
    EXPECT_EQ(r.TextAt(0, 0), QStringLiteral("2022.11 2022.12 2023.1 2023.2"));
}

struct LiteralCase {
    const char* type;
    // Written in the server's input syntax: it is sent as text or bytea and cast to type there.
    QVariant value;
    const char16_t* literal;
};

// The value of each column type as the file carries it. NULL stays NULL for
// every type, and numbers keep every digit: the readers take NULL for any
// column, and an amount rounded to three places or a NULL turned into '' or
// 0 arrived as another value.
TEST(ExchangeLiteral, writes_every_column_type_as_its_literal)
{
    // Quotes are doubled, so a text of two quotes becomes six. A character 1251 lacks leaves the
    // quotes and is joined on by its code: Ӑ is U+04D0, 1232. Numeric drops trailing zeros and the
    // sign of zero, while float8 keeps -0. Moments are rounded to milliseconds: 23:59:59.9996
    // becomes midnight of the next day and, with no time left, a date alone. 1899-12-30 is the
    // zero date: with a time only the time is written, at midnight NULL.
    const LiteralCase cases[] = {
        {"varchar(20)", QStringLiteral("O'Brien"), u"'O''Brien'"},
        {"varchar(20)", VarNull(), u"NULL"},
        {"char(3)", QStringLiteral("ab"), u"'ab '"},
        {"text", QStringLiteral("1);DROP TABLE x;--"), u"'1);DROP TABLE x;--'"},
        {"varchar(20)", QStringLiteral("a'\\;--Жё"), u"'a''\\;--Жё'"},
        {"varchar(20)", QStringLiteral("Ӑb"), u"''+NCHAR(1232)+'b'"},
        {"varchar(20)", QStringLiteral("aӐӐ"), u"'a'+NCHAR(1232)+NCHAR(1232)"},
        {"varchar(20)", QStringLiteral("''"), u"''''''"},
        {"varchar(20)", QStringLiteral(""), u"''"},
        {"varchar(20)", QStringLiteral("Иванов 'Жё'"), u"'Иванов ''Жё'''"},
        {"name", QStringLiteral("a'b"), u"'a''b'"},
        {"int", VarNull(), u"NULL"},
        {"int", QStringLiteral("-17"), u"-17"},
        {"smallint", VarNull(), u"NULL"},
        {"bigint", QStringLiteral("9007199254740993"), u"9007199254740993"},
        {"numeric(19,4)", VarNull(), u"NULL"},
        {"numeric(19,4)", QStringLiteral("5.0"), u"5"},
        {"numeric(19,4)", QStringLiteral("-0.5"), u"-0.5"},
        {"numeric(19,4)", QStringLiteral("1234567.89"), u"1234567.89"},
        {"numeric(19,4)", QStringLiteral("-0.0000"), u"0"},
        {"numeric(19,4)", QStringLiteral("100"), u"100"},
        {"numeric", QStringLiteral("100"), u"100"},
        {"numeric", QStringLiteral("-100.0"), u"-100"},
        {"float8", QStringLiteral("1e300"), u"1e+300"},
        {"numeric(12,5)", QStringLiteral("1234.56789"), u"1234.56789"},
        {"float8", QStringLiteral("1234.56789"), u"1234.56789"},
        {"float8", QStringLiteral("0.5"), u"0.5"},
        {"float8", QStringLiteral("5.0"), u"5"},
        {"real", QStringLiteral("0.25"), u"0.25"},
        {"numeric(19,4)", QStringLiteral("0"), u"0"},
        {"numeric(19,4)", QStringLiteral("0.0001"), u"0.0001"},
        {"numeric(19,4)", QStringLiteral("-0.0100"), u"-0.01"},
        {"numeric(19,4)", QStringLiteral("-1000"), u"-1000"},
        {"numeric(19,4)", QStringLiteral("10.1"), u"10.1"},
        {"numeric(19,4)", QStringLiteral("-999999999999999.9999"), u"-999999999999999.9999"},
        {"numeric", QStringLiteral("0.000"), u"0"},
        {"numeric", QStringLiteral("-0.000"), u"0"},
        {"numeric", QStringLiteral("1.5e3"), u"1500"},
        {"numeric(5,0)", QStringLiteral("-20"), u"-20"},
        {"float8", QStringLiteral("-0"), u"-0"},
        {"float8", QStringLiteral("-1.5e-7"), u"-1.5e-07"},
        {"float8", QStringLiteral("100"), u"100"},
        {"bool", QStringLiteral("true"), u"1"},
        {"bool", QStringLiteral("false"), u"0"},
        {"bool", VarNull(), u"NULL"},
        {"date", QStringLiteral("2023-03-31"), u"'03/31/2023'"},
        {"timestamp", QStringLiteral("2023-03-31 00:00"), u"'03/31/2023'"},
        {"timestamp", QStringLiteral("2023-03-31 14:05:09.250"), u"'03/31/2023 14:05:09.250'"},
        {"timestamp", QStringLiteral("2023-03-31 14:05:09.5"), u"'03/31/2023 14:05:09.500'"},
        {"timestamp", QStringLiteral("2023-03-31 00:00:00.001"), u"'03/31/2023 00:00:00.001'"},
        {"timestamp", QStringLiteral("2023-03-31 14:05:09.2506"), u"'03/31/2023 14:05:09.251'"},
        {"timestamp", QStringLiteral("2023-03-31 23:59:59.9996"), u"'04/01/2023'"},
        {"timestamp", QStringLiteral("1900-01-01 00:00:01"), u"'01/01/1900 00:00:01.000'"},
        {"date", QStringLiteral("1899-12-31"), u"'12/31/1899'"},
        {"date", QStringLiteral("0099-01-01"), u"'01/01/0099'"},
        {"timestamp", QStringLiteral("1899-12-29 06:00"), u"'12/29/1899 06:00:00.000'"},
        {"timestamp", QStringLiteral("1899-12-30 12:00"), u"'12:00:00.000'"},
        {"timestamp", QStringLiteral("1899-12-30 00:00"), u"NULL"},
        {"timestamp", VarNull(), u"NULL"},
        {"time", QStringLiteral("14:05:09.25"), u"'14:05:09.250'"},
        {"uuid", QStringLiteral("6f9619ff-8b86-d011-b42d-00c04fc964ff"), u"'{6F9619FF-8B86-D011-B42D-00C04FC964FF}'"},
        {"bytea", QByteArray("\x00\xab\xff'", 4), u"0x00abff27"},
        {"bytea", QByteArray(), u"0x"},
        {"bytea", VarNull(), u"NULL"},
    };
    TestDatabase db;
    for (const LiteralCase& c : cases) {
        const QString type = QString::fromLatin1(c.type);
        // Arbitrary bytes are not valid text for the server, so a byte array has to be sent as
        // bytea.
        const bool bytes = c.value.typeId() == QMetaType::QByteArray;
        const PgResult r = db.Connection().ExecParams(QStringLiteral("SELECT $1::")
                                                          + (bytes ? QStringLiteral("bytea") : QStringLiteral("text"))
                                                          + QStringLiteral("::") + type,
                                                      {c.value});
        // The kind follows from the column type the server reports, not from the type name in the
        // case.
        const TExchangeKind kind = ExchangeKindOf(r.ColumnTypeOid(0));
        EXPECT_EQ(ExchangeLiteral(r, 0, 0, kind), QString::fromUtf16(c.literal))
            << c.type << " " << c.value.toString().toStdString();
        // The export's own road: the same literal, already in code page 1251.
        QByteArray line = QByteArrayLiteral("x,");
        // The line already holds "x,", which shows that the call appends and leaves earlier bytes
        // alone.
        AppendExchangeLiteral(line, r, 0, 0, kind);
        EXPECT_EQ(line, "x," + ToCp1251(QString::fromUtf16(c.literal)))
            << c.type << " " << c.value.toString().toStdString();
    }
}

// The export writes its literals straight from the server's text: the
// literal of every moment of many days, before and after the zero date, at
// every precision, is the one ExchangeLiteral reckons through the date
// value.
TEST(ExchangeLiteral, is_written_in_code_page_1251_as_it_reads_for_any_moment)
{
    TestDatabase db;
    // Each step adds a day, an hour, a minute and 1.0013 seconds, so the time of day keeps moving
    // while the dates run from December 1899 to January 1957. The columns show one moment as a
    // date, in full, cut to seconds, cut to milliseconds, half a millisecond later to reach the
    // rounding, and at midnight. One more row is all NULL.
    const PgResult r = db.Connection().Exec(
        QStringLiteral("SELECT d::date, d, date_trunc('second', d), date_trunc('milliseconds', d),"
                       " d + interval '0.5 ms', date_trunc('day', d)"
                       " FROM (SELECT timestamp '1899-12-25' + i * interval '1 day 1 hour 1 minute 1.0013 seconds'"
                       "       + (i % 7) * interval '0.1 second' + (i % 11) * interval '0.01 second' d"
                       "       FROM generate_series(0, 20000) i) s"
                       " UNION ALL SELECT NULL, NULL, NULL, NULL, NULL, NULL"));
    // There are 20,001 moments and the NULL row; an empty result would let the loop pass without
    // comparing anything.
    ASSERT_GT(r.RowCount(), 20000);
    for (int row = 0; row < r.RowCount(); ++row)
        for (int c = 0; c < r.ColumnCount(); ++c) {
            const TExchangeKind kind = ExchangeKindOf(r.ColumnTypeOid(c));
            ASSERT_EQ(kind, TExchangeKind::Date);
            QByteArray bytes;
            AppendExchangeLiteral(bytes, r, row, c, kind);
            // ASSERT stops at the first difference, where EXPECT could print one for each of some
            // 120,000 values.
            ASSERT_EQ(bytes, ToCp1251(ExchangeLiteral(r, row, c, kind))) << r.TextAt(row, c).toStdString();
        }
}

// Text goes from the server's UTF-8 straight into code page 1251 where it
// holds ASCII and Russian letters: every character up to U+04FF and a few
// beyond, alone, beside a quote and beside Russian letters, reads as
// ExchangeLiteral reckons it through the text, the ones 1251 cannot hold
// spelt out by their codes.
TEST(ExchangeLiteral, is_written_in_code_page_1251_as_it_reads_for_any_character)
{
    TestDatabase db;
    // The series starts at 1 because the server's text cannot hold character 0. The last of the
    // five extra codes, 128512, lies above U+FFFF and takes two UTF-16 units in a QString, yet
    // must come out as ExchangeLiteral spells it.
    const PgResult r = db.Connection().Exec(
        QStringLiteral("SELECT chr(i), chr(i) || '''', 'Ж' || chr(i) || 'ё' || chr(i), ''''::text || chr(i) || 'Ёя'"
                       " FROM (SELECT generate_series(1, 1279) i UNION ALL SELECT unnest(ARRAY[8364, 8470, 8482,"
                       " 65279, 128512])) s"));
    // The 1,279 characters of the series and the five of the array.
    ASSERT_EQ(r.RowCount(), 1284);
    for (int row = 0; row < r.RowCount(); ++row)
        for (int c = 0; c < r.ColumnCount(); ++c) {
            const TExchangeKind kind = ExchangeKindOf(r.ColumnTypeOid(c));
            ASSERT_EQ(kind, TExchangeKind::Text);
            QByteArray bytes;
            AppendExchangeLiteral(bytes, r, row, c, kind);
            ASSERT_EQ(bytes, ToCp1251(ExchangeLiteral(r, row, c, kind))) << r.TextAt(row, c).toStdString();
        }
    // Russian text takes the straight road: each letter one byte.
    QByteArray bytes;
    const PgResult names = db.Connection().Exec(QStringLiteral("SELECT 'Ёлкин О''Нил ё'::varchar(20)"));
    AppendExchangeLiteral(bytes, names, 0, 0, TExchangeKind::Text);
    // Spelt out in bytes so that ToCp1251 has no part in this check: Ё is a8, ё is b8, and the
    // quote inside the name is doubled.
    EXPECT_EQ(bytes, QByteArray("'\xa8\xeb\xea\xe8\xed \xce''\xcd\xe8\xeb \xb8'"));
}

// An export frames all of a block's literals into one buffer that grows
// many times over and is emptied between batches: what it holds is every
// literal in turn, whichever road each took (straight from the text, or
// through ExchangeLiteral for a time of day), as ExchangeLiteral reckons them.
TEST(ExchangeBuffer, holds_every_literal_in_turn_as_it_grows_and_after_it_is_emptied)
{
    TestDatabase db;
    // The seven columns are a whole number, a text ending in none to two quotes, a fraction, a
    // boolean, a date, a number that is NULL in every fifth row, and a time of day.
    const PgResult r =
        db.Connection().Exec(QStringLiteral("SELECT i, 'Имя ' || i || repeat('''', i % 3), i / 7.0 + 0.25, i % 2 = 0,"
                                            " date '2023-01-01' + i, CASE WHEN i % 5 = 0 THEN NULL ELSE i END,"
                                            " time '00:00' + i * interval '1 second'"
                                            " FROM generate_series(1, 3000) i"));
    ASSERT_EQ(r.RowCount(), 3000);
    TExchangeBuffer buffer;
    // The second round fills the same buffer again; bytes left over from the first would make it
    // longer than expected.
    for (int round = 0; round < 2; ++round) {
        buffer.Clear();
        QByteArray expected;
        for (int row = 0; row < r.RowCount(); ++row)
            for (int c = 0; c < r.ColumnCount(); ++c) {
                const TExchangeKind kind = ExchangeKindOf(r.ColumnTypeOid(c));
                *buffer.Grow(1) = ',';
                AppendExchangeLiteral(buffer, r, row, c, kind);
                expected += ',' + ToCp1251(ExchangeLiteral(r, row, c, kind));
            }
        const QByteArray held(buffer.Data(), buffer.Size());
        // The lengths are compared first and end the test if they differ. The contents are
        // compared as a bool, so a failure does not print the whole buffer.
        ASSERT_EQ(held.size(), expected.size()) << "round " << round;
        EXPECT_TRUE(held == expected) << "round " << round;
    }
}

TEST(ExchangeLiteral, refuses_a_number_that_has_no_literal)
{
    TestDatabase db;
    // A float8 can hold these values, but they have no digits to write, so both ways must throw
    // instead of putting a word into the file.
    const PgResult r = db.Connection().Exec(QStringLiteral("SELECT 'NaN'::float8, '-Infinity'::float8"));
    QByteArray bytes;
    for (int c = 0; c < 2; ++c) {
        EXPECT_THROW(ExchangeLiteral(r, 0, c, TExchangeKind::Number), Exception);
        EXPECT_THROW(AppendExchangeLiteral(bytes, r, 0, c, TExchangeKind::Number), Exception);
    }
}
