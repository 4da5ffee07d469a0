/*
 * Checks TDbfWriter mostly by giving its bytes to TDbfTable and reading the fields back. Fields
 * are added first, then records with their values in the same order, and Bytes makes the finished
 * table. Text that is too long or lacks a character in the code page is still written, but
 * reported in Truncations or Losses, while a number that does not fit is refused with an
 * exception.
 */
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
    // The header keeps the year less 1900: 2012 gives 112.
    EXPECT_EQ(quint8(bytes[1]), 112);
    EXPECT_EQ(quint8(bytes[29]), 0x26);
    EXPECT_EQ(bytes.back(), char(0x1A));

    const TDbfTable table(bytes, QStringLiteral("t.dbf"), TDbfTable::Encoding::Oem866);
    ASSERT_EQ(table.RecordCount(), 2);
    ASSERT_EQ(table.Fields().size(), 3);
    EXPECT_EQ(table.Fields()[1].decimals, 2);
    EXPECT_EQ(table.Text(0, 0), QStringLiteral("Ёжиков  "));
    // Numbers are set to the right of their field and text to the left: "12.50" gets three spaces
    // before it to fill 8.
    EXPECT_EQ(table.Text(0, 1), QStringLiteral("   12.50"));
    EXPECT_EQ(table.Text(0, 2), QStringLiteral("20120305"));
    EXPECT_EQ(table.Text(1, 0), QStringLiteral("Длинная "));
    EXPECT_EQ(table.Text(1, 2), QStringLiteral("        "));
    // Only the 15-letter name is cut, to its first 8 characters with the space at the end. The
    // record is counted from 0, and the report keeps the whole value.
    ASSERT_EQ(writer.Truncations().size(), 1);
    EXPECT_EQ(writer.Truncations()[0].Record, 1);
    EXPECT_EQ(writer.Truncations()[0].Value, QStringLiteral("Длинная фамилия"));
}

TEST(DbfWriter, characters_the_code_page_lacks_are_told_as_a_cut_is)
{
    struct Case {
        TDbfTable::Encoding encoding;
        const char* value;
        const char* lost;
    };
    // Code page 866 has the № sign but neither the angle quotes nor the euro, and 1251 has them
    // all. The last case holds a real question mark, which must not be taken for a lost character.
    const Case cases[] = {
        {TDbfTable::Encoding::Oem866, "ООО «Ромашка»", "«»"},
        {TDbfTable::Encoding::Oem866, "Счёт № 5 €", "€"},
        {TDbfTable::Encoding::Windows1251, "ООО «Ромашка» €", ""},
        {TDbfTable::Encoding::Windows1251, "Иванов 中", "中"},
        {TDbfTable::Encoding::Oem866, "Вопрос?", ""},
    };
    for (const Case& c : cases) {
        TDbfWriter writer(c.encoding);
        writer.AddField(QStringLiteral("NAME"), 'C', 40);
        writer.AddRecord({QString::fromUtf8(c.value)});
        const QString lost = QString::fromUtf8(c.lost);
        if (lost.isEmpty()) {
            EXPECT_TRUE(writer.Losses().isEmpty()) << c.value;
            continue;
        }
        ASSERT_EQ(writer.Losses().size(), 1) << c.value;
        EXPECT_EQ(writer.Losses()[0].Record, 0);
        EXPECT_EQ(writer.Losses()[0].Field, QStringLiteral("NAME"));
        EXPECT_EQ(writer.Losses()[0].Value, QString::fromUtf8(c.value));
        EXPECT_EQ(writer.Losses()[0].Lost, lost) << c.value;
        EXPECT_TRUE(writer.Truncations().isEmpty());
    }
}

TEST(DbfWriter, refuses_a_number_that_does_not_fit_and_a_bad_field_name)
{
    TDbfWriter writer;
    writer.AddField(QStringLiteral("SUM"), 'N', 5, 2);
    // "1234.50" needs 7 places and the field has 5; cutting it as text is cut would give another
    // sum.
    EXPECT_THROW(writer.AddRecord({QStringLiteral("1234.50")}), Exception);
    EXPECT_THROW(writer.AddField(QStringLiteral("ОЧЕНЬ"), 'C', 5), Exception);
    // Eleven letters, one more than a DBF field name can hold.
    EXPECT_THROW(writer.AddField(QStringLiteral("ELEVENCHARS"), 'C', 5), Exception);
}

} // namespace
