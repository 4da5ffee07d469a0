#include "platform/pg/pgcopylinereader.h"

#include "platform/pg/pgcopyoutrow.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <string>
#include <vector>

namespace {

using Kind = PgResult::Kind;

// A field read alone by the line's reader and by the split row. Where the
// line's reader declines, the split row reads the line instead, so where it
// reads, it must read the same value as the row: expected is written by
// hand (an integer, money's raw units, a day's number).
struct FieldCase {
    const char* text;
    Kind kind;
    bool read;
    double expected;
};

// Reads the field both ways; answers whether the line's reader read it.
bool ReadBoth(const FieldCase& one, double& byLine, double& byRow)
{
    QByteArray line(one.text);
    PgCopyLineReader reader(line.constData(), int(line.size()));
    bool read = false;
    qint64 i = 0;
    Currency m;
    TDateTime d;
    switch (one.kind) {
    case Kind::Integer:
        read = reader.Integer(i);
        byLine = double(i);
        break;
    case Kind::Numeric:
        read = reader.Money(m);
        byLine = double(m.Raw());
        break;
    default:
        read = reader.Date(d);
        byLine = d.Value();
        break;
    }
    PgCopyOutRow row;
    std::string copy(one.text); // split in place, its NUL included
    row.Split(copy.data(), int(copy.size()));
    i = 0;
    m = Currency();
    d = TDateTime();
    switch (one.kind) {
    case Kind::Integer:
        EXPECT_TRUE(!read || row.IntegerAt(0, one.kind, i));
        byRow = double(i);
        break;
    case Kind::Numeric:
        EXPECT_TRUE(!read || row.CurrencyAt(0, one.kind, m));
        byRow = double(m.Raw());
        break;
    default:
        EXPECT_TRUE(!read || row.DateTimeAt(0, one.kind, d));
        byRow = d.Value();
        break;
    }
    return read;
}

TEST(PgCopyLineReader, reads_the_servers_forms_of_a_field_as_the_split_row_does_and_declines_the_rest)
{
    const double march2024 = TDateTime::FromDate(2024, 3, 1).Value();
    const std::vector<FieldCase> cases{
        {"0", Kind::Integer, true, 0},
        {"-0", Kind::Integer, true, 0},
        {"-42", Kind::Integer, true, -42},
        {"32767", Kind::Integer, true, 32767},
        {"999999999999999999", Kind::Integer, true, 999999999999999999.0},
        {"1000000000000000000", Kind::Integer, false, 0}, // 19 digits
        {"\\N", Kind::Integer, true, 0},                  // NULL, as 0
        {"", Kind::Integer, false, 0},
        {"+5", Kind::Integer, false, 0},
        {"12a", Kind::Integer, false, 0},
        {"1.5", Kind::Integer, false, 0},
        {"-", Kind::Integer, false, 0},
        {"100.0000", Kind::Numeric, true, 1000000},
        {"-1234.5678", Kind::Numeric, true, -12345678},
        {"0.0001", Kind::Numeric, true, 1},
        {"7", Kind::Numeric, true, 70000},
        {"7.", Kind::Numeric, true, 70000},
        {"99999999999999.9999", Kind::Numeric, true, 999999999999999999.0},
        {"100000000000000.0000", Kind::Numeric, false, 0}, // 15 whole digits: beyond money
        {"1.23456", Kind::Numeric, false, 0},              // more decimals than money keeps
        {".5", Kind::Numeric, false, 0},
        {"1e5", Kind::Numeric, false, 0},
        {"NaN", Kind::Numeric, false, 0},
        {"\\N", Kind::Numeric, true, 0},
        {"\\Nx", Kind::Numeric, false, 0},
        {"2024-03-01", Kind::Date, true, march2024},
        {"2024-02-29", Kind::Date, true, march2024 - 1},
        {"1899-12-30", Kind::Date, true, 0},
        {"2023-02-29", Kind::Date, false, 0}, // no such day
        {"2024-13-01", Kind::Date, false, 0},
        {"0044-03-15 BC", Kind::Date, false, 0},
        {"12024-03-01", Kind::Date, false, 0},
        {"2024-3-01", Kind::Date, false, 0},
        {"infinity", Kind::Date, false, 0},
        {"\\N", Kind::Date, true, 0},
    };
    for (const FieldCase& one : cases) {
        SCOPED_TRACE(one.text);
        double byLine = -1, byRow = -2;
        const bool read = ReadBoth(one, byLine, byRow);
        EXPECT_EQ(read, one.read);
        if (read) {
            EXPECT_EQ(byLine, one.expected);
            EXPECT_EQ(byRow, one.expected);
        }
    }
}

TEST(PgCopyLineReader, reads_a_lines_fields_in_turn_up_to_its_end_of_line_and_no_further)
{
    QByteArray line("12\t2024-03-01\t-5.2500\t7\n");
    PgCopyLineReader reader(line.constData(), int(line.size()));
    qint64 i = 0;
    TDateTime d;
    Currency m;
    ASSERT_TRUE(reader.Integer(i));
    EXPECT_EQ(i, 12);
    ASSERT_TRUE(reader.Date(d));
    EXPECT_EQ(d, TDateTime::FromDate(2024, 3, 1));
    ASSERT_TRUE(reader.Money(m));
    EXPECT_EQ(m.Raw(), -52500);
    ASSERT_TRUE(reader.Integer(i));
    EXPECT_EQ(i, 7); // the end of line is no part of the last field
    EXPECT_FALSE(reader.Integer(i)) << "a field past the line's end";

    // A field that ends in anything but a tab or the line's end is declined,
    // as is a missing one.
    QByteArray glued("12\\t3\t4");
    PgCopyLineReader gluedReader(glued.constData(), int(glued.size()));
    EXPECT_FALSE(gluedReader.Integer(i));
    QByteArray shortLine("2024-03-01");
    PgCopyLineReader shortReader(shortLine.constData(), int(shortLine.size()));
    EXPECT_TRUE(shortReader.Date(d));
    EXPECT_FALSE(shortReader.Date(d));
    EXPECT_FALSE(shortReader.Money(m));
}

TEST(PgCopyLineReader, a_reader_used_line_after_line_reads_each_lines_own_day)
{
    // The day read last is kept for the next line: each line must still
    // give its own, and a day of another form is not taken for the kept one.
    struct Line {
        const char* text;
        bool read;
        TDateTime day;
    };
    const TDateTime first = TDateTime::FromDate(2024, 3, 1), second = TDateTime::FromDate(2024, 3, 2);
    const std::vector<Line> lines{
        {"2024-03-01", true, first}, {"2024-03-01", true, first}, {"2024-03-02", true, second},
        {"\\N", true, TDateTime()},  {"2024-03-01", true, first}, {"2024-03-01 BC", false, {}},
        {"2024-03-0x", false, {}},   {"2024-03-01", true, first},
    };
    PgCopyLineReader reader;
    for (const Line& one : lines) {
        SCOPED_TRACE(one.text);
        QByteArray line(one.text);
        reader.Start(line.constData(), int(line.size()));
        TDateTime read(-2);
        ASSERT_EQ(reader.Date(read), one.read);
        if (one.read) {
            EXPECT_EQ(read, one.day);
        }
    }
}

} // namespace
