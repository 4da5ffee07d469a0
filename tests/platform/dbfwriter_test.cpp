#include "platform/dbfwriter.h"
#include "platform/exception.h"

#include <gtest/gtest.h>

namespace {

TEST(DbfWriter, writes_a_table_the_reader_gives_back_field_by_field)
{
    TDbfWriter writer;
    writer.AddField(QStringLiteral("NAME"), 'C', 8);
    writer.AddField(QStringLiteral("SUM"), 'N', 8, 2);
    writer.AddField(QStringLiteral("DAY"), 'D', 8);
    writer.AddRecord({QStringLiteral("Ёжиков"), QStringLiteral("12.50"), QStringLiteral("20120305")});
    writer.AddRecord({QStringLiteral("Длинная фамилия"), QStringLiteral("0.00"), QString()});
    const QByteArray bytes = writer.Bytes(QDate(2012, 3, 5));
    EXPECT_EQ(quint8(bytes[0]), 0x03);
    EXPECT_EQ(quint8(bytes[1]), 112);
    EXPECT_EQ(quint8(bytes[29]), 0x26);
    EXPECT_EQ(bytes.back(), char(0x1A));

    const TDbfTable table(bytes, QStringLiteral("t.dbf"), TDbfTable::Encoding::Oem866);
    ASSERT_EQ(table.RecordCount(), 2);
    ASSERT_EQ(table.Fields().size(), 3);
    EXPECT_EQ(table.Fields()[1].decimals, 2);
    EXPECT_EQ(table.Text(0, 0), QStringLiteral("Ёжиков  "));
    EXPECT_EQ(table.Text(0, 1), QStringLiteral("   12.50"));
    EXPECT_EQ(table.Text(0, 2), QStringLiteral("20120305"));
    EXPECT_EQ(table.Text(1, 0), QStringLiteral("Длинная "));
    EXPECT_EQ(table.Text(1, 2), QStringLiteral("        "));
    ASSERT_EQ(writer.Truncations().size(), 1);
    EXPECT_EQ(writer.Truncations()[0].Record, 1);
    EXPECT_EQ(writer.Truncations()[0].Value, QStringLiteral("Длинная фамилия"));
}

TEST(DbfWriter, refuses_a_number_that_does_not_fit_and_a_bad_field_name)
{
    TDbfWriter writer;
    writer.AddField(QStringLiteral("SUM"), 'N', 5, 2);
    EXPECT_THROW(writer.AddRecord({QStringLiteral("1234.50")}), Exception);
    EXPECT_THROW(writer.AddField(QStringLiteral("ОЧЕНЬ"), 'C', 5), Exception);
    EXPECT_THROW(writer.AddField(QStringLiteral("ELEVENCHARS"), 'C', 5), Exception);
}

} // namespace
