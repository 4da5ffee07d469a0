/*
 * Runs small selects through COPY on a live server and checks how PgCopyBinaryReader decodes the
 * messages. One test fetches single values twice, in binary and in text: the typed reads are
 * compared with numbers written by hand, and the line TextLine builds from the binary message with
 * the text copy. The other walks several rows with one reader, then damages a row to see where
 * reading stops. In both, Start takes a message before its fields are read, and the fields then
 * come in column order.
 */
#include "platform/pg/pgcopybinaryreader.h"

#include "platform/pg/pgconnection.h"
#include "tests/support/testdatabase.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <vector>

namespace {

using Kind = PgResult::Kind;
using TMessage = PgCopyBinaryReader::TMessage;

// googletest builds a new fixture for each test, so no two tests share a TestDatabase object.
class PgCopyBinaryReaderTest : public ::testing::Test {
protected:
    // The messages of a copy of the select, in the format given.
    std::vector<QByteArray> Copy(const QString& select, bool binary)
    {
        std::vector<QByteArray> messages;
        // The callback gets a pointer and a size, and the QByteArray built from them copies the
        // bytes, so the messages outlast the call. The size matters: binary messages hold zero
        // bytes, at which a string built from the pointer alone would stop.
        c.ExecCopyOutLines(QStringLiteral("COPY (") + select + QStringLiteral(") TO STDOUT")
                               + (binary ? QStringLiteral(" (FORMAT binary)") : QString()),
                           [&](int, char* line, int size) { messages.emplace_back(line, size); });
        return messages;
    }

    TestDatabase db;
    // Members are initialised in the order of their declaration, so db must stay above the
    // reference taken from it.
    PgConnection& c = db.Connection();
};

// A value as the server sends it in the binary format. The reader reads
// the forms the text reader reads and declines the rest (expected by hand:
// an integer, money's raw units, a day's number); whatever it reads or
// declines, the row's text it makes is the server's own text of the value.
struct BinaryFieldCase {
    // The cast settles the field's width in the binary format: two bytes for smallint, four for
    // int, eight for bigint.
    const char* value; // an expression of the select
    Kind kind;
    bool read;
    // Compared only where read is true; declined cases just hold 0. Both sides are doubles, so the
    // values of eighteen nines round alike to 1e18.
    double expected;
};

TEST_F(PgCopyBinaryReaderTest, reads_the_servers_values_as_the_text_reader_does_and_makes_the_servers_text_of_any)
{
    // Day numbers count from 1899-12-30 as 0, while the server's binary date counts from
    // 2000-01-01, which is day 36526 here. 1900-03-01 is 61: 2 days to January 1st, then 31 and
    // 28.
    const double march2024 = TDateTime::FromDate(2024, 3, 1).Value();
    // Money's raw units are ten-thousandths, so -1234.5678 is -12345678. The server sends a
    // numeric as base-10000 digits with a weight and drops trailing zero digits: 10000 is the one
    // digit 1 at weight 1, 0.0001 the same digit at weight -1, and 20000000.0002 has a zero digit
    // in its middle.
    const std::vector<BinaryFieldCase> cases{
        {"0::int", Kind::Integer, true, 0},
        {"-1::int", Kind::Integer, true, -1},
        {"2147483647::int", Kind::Integer, true, 2147483647.0},
        {"(-2147483648)::int", Kind::Integer, true, -2147483648.0},
        {"32767::smallint", Kind::Integer, true, 32767},
        {"(-32768)::smallint", Kind::Integer, true, -32768},
        {"-300::smallint", Kind::Integer, true, -300},
        {"999999999999999999::bigint", Kind::Integer, true, 999999999999999999.0},
        {"(-999999999999999999)::bigint", Kind::Integer, true, -999999999999999999.0},
        {"1000000000000000000::bigint", Kind::Integer, false, 0}, // 19 digits: the text reader's too
        {"NULL::int", Kind::Integer, true, 0},
        {"100::numeric(19,4)", Kind::Numeric, true, 1000000},
        {"-1234.5678::numeric(19,4)", Kind::Numeric, true, -12345678},
        {"0.0001::numeric(19,4)", Kind::Numeric, true, 1},
        {"-0.0001::numeric(19,4)", Kind::Numeric, true, -1},
        {"0::numeric(19,4)", Kind::Numeric, true, 0},
        {"10000::numeric(19,4)", Kind::Numeric, true, 100000000},
        {"12345678.9::numeric(19,4)", Kind::Numeric, true, 123456789000},
        {"-20000000.0002::numeric(19,4)", Kind::Numeric, true, -200000000002},
        {"99999999999999.9999::numeric(19,4)", Kind::Numeric, true, 999999999999999999.0},
        {"-99999999999999.9999::numeric(19,4)", Kind::Numeric, true, -999999999999999999.0},
        {"100000000000000::numeric(19,4)", Kind::Numeric, false, 0}, // 15 whole digits: beyond money
        {"123456789012345.5::numeric(19,4)", Kind::Numeric, false, 0},
        {"1.23456789::numeric", Kind::Numeric, false, 0}, // more decimals than money keeps
        {"1.5::numeric", Kind::Numeric, true, 15000},     // fewer decimals than four
        {"7::numeric", Kind::Numeric, true, 70000},
        {"1e20::numeric", Kind::Numeric, false, 0},
        {"'NaN'::numeric", Kind::Numeric, false, 0},
        {"'Infinity'::numeric", Kind::Numeric, false, 0},
        {"'-Infinity'::numeric", Kind::Numeric, false, 0},
        {"NULL::numeric(19,4)", Kind::Numeric, true, 0},
        {"'2024-03-01'::date", Kind::Date, true, march2024},
        {"'2024-02-29'::date", Kind::Date, true, march2024 - 1},
        {"'2000-01-01'::date", Kind::Date, true, 36526},
        {"'1999-12-31'::date", Kind::Date, true, 36525},
        {"'1899-12-30'::date", Kind::Date, true, 0},
        {"'1899-12-29'::date", Kind::Date, true, -1},
        {"'1900-03-01'::date", Kind::Date, true, 61},
        {"'0999-01-01'::date", Kind::Date, true, TDateTime::FromDate(999, 1, 1).Value()},
        {"'0001-01-01'::date", Kind::Date, true, TDateTime::FromDate(1, 1, 1).Value()},
        {"'9999-12-31'::date", Kind::Date, true, TDateTime::FromDate(9999, 12, 31).Value()},
        {"'10000-01-01'::date", Kind::Date, false, 0},
        {"'0044-03-15 BC'::date", Kind::Date, false, 0},
        {"'0001-12-31 BC'::date", Kind::Date, false, 0},
        {"'infinity'::date", Kind::Date, false, 0},
        {"'-infinity'::date", Kind::Date, false, 0},
        {"NULL::date", Kind::Date, true, 0},
    };
    for (const BinaryFieldCase& one : cases) {
        SCOPED_TRACE(one.value);
        const QString select = QStringLiteral("SELECT ") + QLatin1String(one.value);
        const std::vector<QByteArray> binary = Copy(select, true), text = Copy(select, false);
        ASSERT_EQ(binary.size(), 2u) << "the row, then the copy's end";
        // The text format has neither header nor trailer, so one row makes one message.
        ASSERT_EQ(text.size(), 1u);
        PgCopyBinaryReader reader;
        // The first message holds the copy's header as well as the row, and Start has to pass it
        // before the first field.
        ASSERT_EQ(reader.Start(binary[0].constData(), int(binary[0].size())), TMessage::Row);
        bool read = false;
        // None of the starting values is 0, so the NULL cases pass only if the reader writes the 0
        // itself. The date starts at -2 because -1 is a real day of the table, 1899-12-29.
        double value = -1;
        qint64 i = -1;
        Currency m = Currency::FromRaw(-1);
        TDateTime d(-2);
        switch (one.kind) {
        case Kind::Integer:
            read = reader.Integer(i);
            value = double(i);
            break;
        case Kind::Numeric:
            read = reader.Money(m);
            value = double(m.Raw());
            break;
        default:
            read = reader.Date(d);
            value = d.Value();
            break;
        }
        EXPECT_EQ(read, one.read);
        if (read) {
            EXPECT_EQ(value, one.expected);
        }
        QByteArray line;
        // TextLine is static and parses the message from its start, header included, so it owes
        // nothing to the reader above. It must succeed for declined values too, such as NaN or a
        // date BC.
        ASSERT_TRUE(PgCopyBinaryReader::TextLine(binary[0].constData(), int(binary[0].size()), {one.kind}, line));
        EXPECT_EQ(line, text[0]);
    }
}

TEST_F(PgCopyBinaryReaderTest, reads_a_rows_fields_in_turn_past_the_copys_header_and_knows_the_copys_end)
{
    // The header comes before the first row only; a copy of no rows sends
    // it with the end.
    const std::vector<QByteArray> rows =
        Copy(QStringLiteral("SELECT g, NULL::int, (g * 1.5)::numeric(19,4), DATE '2023-12-30' + g, -g::smallint "
                            "FROM generate_series(1, 3) g"),
             true);
    ASSERT_EQ(rows.size(), 4u);
    // One reader serves all the messages; Start moves it to the next row.
    PgCopyBinaryReader reader;
    for (int g = 1; g <= 3; ++g) {
        SCOPED_TRACE(g);
        const QByteArray& row = rows[size_t(g - 1)];
        ASSERT_EQ(reader.Start(row.constData(), int(row.size())), TMessage::Row);
        qint64 i = -1;
        Currency m;
        TDateTime d;
        ASSERT_TRUE(reader.Integer(i));
        EXPECT_EQ(i, g);
        // The variable still holds g from the field before, so a 0 shows that NULL is written and
        // not merely skipped.
        ASSERT_TRUE(reader.Integer(i));
        EXPECT_EQ(i, 0); // NULL
        ASSERT_TRUE(reader.Money(m));
        EXPECT_EQ(m.Raw(), g * 15000);
        ASSERT_TRUE(reader.Date(d));
        // For g = 2 the day passes the year's end: 2023-12-30 + 2 is 2024-01-01.
        EXPECT_EQ(d, TDateTime::FromDate(2023, 12, 30) + g);
        // This field is a smallint and the first was an int: Integer takes the width from the
        // field itself.
        ASSERT_TRUE(reader.Integer(i));
        EXPECT_EQ(i, -g);
        EXPECT_FALSE(reader.Integer(i)) << "a field past the row's last";
    }
    EXPECT_EQ(reader.Start(rows[3].constData(), int(rows[3].size())), TMessage::NoRow);

    const std::vector<QByteArray> none = Copy(QStringLiteral("SELECT 1 WHERE false"), true);
    ASSERT_EQ(none.size(), 1u);
    // The reader has already met one copy's end, and still takes the header of a new copy.
    EXPECT_EQ(reader.Start(none[0].constData(), int(none[0].size())), TMessage::NoRow);

    // A row cut short is declined at the field cut, and a row with bytes
    // past its last field does not end there; neither has a text.
    const std::vector<Kind> kinds{Kind::Integer, Kind::Integer, Kind::Numeric, Kind::Date, Kind::Integer};
    // The second row has no header before it, so its last byte belongs to the last field, the
    // smallint, which is left with one byte of its two.
    QByteArray cut = rows[1];
    cut.chop(1);
    const QByteArray longer = rows[1] + rows[2];
    QByteArray line;
    qint64 i = 0;
    Currency m;
    TDateTime d;
    for (const QByteArray& bad : {cut, longer}) {
        ASSERT_EQ(reader.Start(bad.constData(), int(bad.size())), TMessage::Row);
        EXPECT_TRUE(reader.Integer(i) && reader.Integer(i) && reader.Money(m) && reader.Date(d));
        // The two bad rows fail at different halves: the cut one at the read, the longer one at
        // AtEnd, since its fifth field reads well but the third row's bytes follow.
        EXPECT_FALSE(reader.Integer(i) && reader.AtEnd());
        EXPECT_FALSE(PgCopyBinaryReader::TextLine(bad.constData(), int(bad.size()), kinds, line));
    }
    // The same row undamaged reads to its end, so the failures above come from the damage alone.
    ASSERT_EQ(reader.Start(rows[1].constData(), int(rows[1].size())), TMessage::Row);
    EXPECT_TRUE(reader.Integer(i) && reader.Integer(i) && reader.Money(m) && reader.Date(d) && reader.Integer(i));
    EXPECT_TRUE(reader.AtEnd());
    // A field of another width than its kind's is declined.
    ASSERT_EQ(reader.Start(rows[1].constData(), int(rows[1].size())), TMessage::Row);
    // Two reads bring the reader to the third field, the numeric.
    ASSERT_TRUE(reader.Integer(i));
    ASSERT_TRUE(reader.Integer(i));
    EXPECT_FALSE(reader.Integer(i)) << "a numeric is no integer";
    EXPECT_FALSE(
        PgCopyBinaryReader::TextLine(rows[1].constData(), int(rows[1].size()), {Kind::Integer, Kind::Integer}, line))
        << "fewer kinds than fields";
}

} // namespace
