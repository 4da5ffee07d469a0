/*
 * Checks the functions that turn display patterns, values and field types into Excel number
 * formats, alignment codes and CSV texts. A number format is built for a notation: kComma writes
 * blank thousands and a decimal comma, ExcelInvariant writes comma thousands and a decimal point.
 * The pattern tests pass plain values, while the field tests read one posted record of an
 * in-memory table by row and column index. There a field with a display handler counts as text,
 * although its stored value is a number.
 */
#include "libmain/print/excelcells.h"

#include "libmain/memtable/mtable.h"
#include "tests/support/casenames.h"

#include <gtest/gtest.h>

namespace {

// The notation of the issue's users: decimal comma, blank thousands.
const TExcelNotation kComma{u',', QStringLiteral(" "), QStringLiteral("р.")};

// One pattern and value with the format expected in both notations. The strings are read as UTF-8
// because some hold Cyrillic letters.
struct FormatCase {
    const char* display;
    QVariant value;
    const char* local;
    const char* invariant;
};

// The value is part of the text because the same pattern occurs with 12.0 and with 12.5.
void PrintTo(const FormatCase& c, std::ostream* os)
{
    *os << CaseNamePart(QString::fromUtf8(c.display) + u'_' + c.value.toString());
}

class ExcelFormat : public ::testing::TestWithParam<FormatCase> {};

TEST_P(ExcelFormat, follows_the_display_pattern_and_the_value)
{
    const FormatCase& c = GetParam();
    const QString display = QString::fromUtf8(c.display);
    EXPECT_EQ(ExcelFormatFromDisplay(display, c.value, kComma), QString::fromUtf8(c.local));
    EXPECT_EQ(ExcelFormatFromDisplay(display, c.value, ExcelInvariant()), QString::fromUtf8(c.invariant));
}

// A format has sections for positive, negative and zero values. When the pattern gives no negative
// section, it is made from the first with a minus: "#,##0.00" becomes "#,##0.00;-#,##0.00;". The
// empty third section makes Excel show nothing for a zero. In the money pattern that section is a
// lone blank, which is dropped, so it ends up empty as well.
INSTANTIATE_TEST_SUITE_P(Cases, ExcelFormat,
                         ::testing::Values(
                             // A whole value shows no decimals when they are all optional.
                             FormatCase{"#,##0.##", 12.0, "# ##0;-# ##0;", "#,##0;-#,##0;"},
                             FormatCase{"#,##0.##", 12.5, "# ##0,##;-# ##0,##;", "#,##0.##;-#,##0.##;"},
                             FormatCase{"#,##0.00", 12.0, "# ##0,00;-# ##0,00;", "#,##0.00;-#,##0.00;"},
                             FormatCase{"#,##0.00", 12.5, "# ##0,00;-# ##0,00;", "#,##0.00;-#,##0.00;"},
                             // The third section is kept, its leading blanks dropped.
                             FormatCase{"#,##0.00;-#,##0.00; 0", 0.0, "# ##0,00;-# ##0,00;0", "#,##0.00;-#,##0.00;0"},
                             // The money pattern: the currency string stays at the end, quoted.
                             FormatCase{"#,##0.00\"р.\";; ", 1500.5, "# ##0,00\"р.\";-# ##0,00\"р.\";",
                                        "#,##0.00\"р.\";-#,##0.00\"р.\";"},
                             // A null counts as a whole value.
                             FormatCase{"0.###", QVariant(), "0;-0;", "0;-0;"}, FormatCase{"", 1.0, "", ""}),
                         PrintedCaseName());

TEST(ExcelTypeFormat, gives_text_three_decimals_money_or_general_by_kind)
{
    // In the notation of kComma the blank parts thousands and the comma starts the decimals, so "#
    // ###,000" and "#,###.000" are the same format. An integer gets an empty format, which leaves
    // the cell general.
    EXPECT_EQ(ExcelTypeFormat(ftString, kComma), QStringLiteral("@"));
    EXPECT_EQ(ExcelTypeFormat(ftFloat, kComma), QStringLiteral("# ###,000;-# ###,000;"));
    EXPECT_EQ(ExcelTypeFormat(ftCurrency, kComma), QStringLiteral("# ###,00\"р.\";-# ###,00\"р.\";"));
    EXPECT_EQ(ExcelTypeFormat(ftFloat), QStringLiteral("#,###.000;-#,###.000;"));
    EXPECT_EQ(ExcelTypeFormat(ftInteger, kComma), QString());
    EXPECT_EQ(ExcelDigitsFormat(QString(), kComma), QStringLiteral("# ###;-# ###;"));
}

TEST(ExcelCodes, map_alignment_and_orientation)
{
    // The results are Excel's own alignment and orientation constants. Horizontally 1 is right and
    // 2 is centre; vertically 1 is centre and 2 is bottom. Other values fall back to left and top,
    // as 0 and 7 do here.
    EXPECT_EQ(ExcelHAlign(1), -4152);
    EXPECT_EQ(ExcelHAlign(2), -4108);
    EXPECT_EQ(ExcelHAlign(0), -4131);
    EXPECT_EQ(ExcelVAlign(1), -4108);
    EXPECT_EQ(ExcelVAlign(2), -4107);
    EXPECT_EQ(ExcelVAlign(7), -4160);
    EXPECT_EQ(ExcelOrientation(true), 2);
    EXPECT_EQ(ExcelOrientation(false), 1);
}

class FieldTexts : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The tests address the fields by number in this order: name 0, code 1, sum 2, kind 3.
        table.AddField(QStringLiteral("name"), ftString, 40);
        table.AddField(QStringLiteral("code"), ftInteger);
        table.AddField(QStringLiteral("sum"), ftFloat);
        table.AddField(QStringLiteral("kind"), ftInteger);
        table.SetDisplayText(QStringLiteral("kind"), [](const QVariant& v) {
            return v.toInt() == 1 ? QStringLiteral("Оклад \"основной\"") : QStringLiteral("Премия");
        });
        table.SetDisplayFormat(QStringLiteral("sum"), QStringLiteral("#,##0.##"));
        table.Open();
        table.Append();
        // Holds the characters that could break a quoted text: both kinds of quotes, a line break,
        // a semicolon and a backslash.
        table.FieldByName(QStringLiteral("name")).SetValue(QStringLiteral("О'Брайен \"младший\"\r\n; -- \\"));
        table.FieldByName(QStringLiteral("code")).SetValue(42);
        table.FieldByName(QStringLiteral("sum")).SetValue(12.5);
        table.FieldByName(QStringLiteral("kind")).SetValue(1);
        table.Post();
    }
    TMTable table;
};

TEST_F(FieldTexts, quote_texts_doubling_quotes_and_numbers_as_they_are)
{
    // The text is wrapped in quotes and the quotes inside it are doubled. The break \r\n becomes a
    // single \n, and the semicolon and backslash stay as they are.
    EXPECT_EQ(FieldCsvText(table, 0, 0, true), QStringLiteral("\"О'Брайен \"\"младший\"\"\n; -- \\\""));
    EXPECT_EQ(FieldCsvText(table, 0, 1, true), QStringLiteral("\"42\""));
    EXPECT_EQ(FieldCsvText(table, 0, 3, true), QStringLiteral("\"Оклад \"\"основной\"\"\""));
    // With the last argument false, the stored value 1 is written instead of the handler's text.
    EXPECT_EQ(FieldCsvText(table, 0, 3, false), QStringLiteral("\"1\""));
}

TEST_F(FieldTexts, a_field_with_its_own_texts_is_text_and_a_pattern_gives_a_number_format)
{
    EXPECT_EQ(ExcelFieldFormat(table, 0, 3, true), QStringLiteral("@"));
    EXPECT_EQ(ExcelFieldFormat(table, 0, 3, false), QString());
    // The value is 12.5, so the optional decimals stay in the format; a whole value would lose
    // them.
    EXPECT_EQ(ExcelFieldFormat(table, 0, 2, true), QStringLiteral("#,##0.##;-#,##0.##;"));
    EXPECT_EQ(ExcelFieldFormat(table, 0, 0, true), QStringLiteral("@"));
    EXPECT_FALSE(table.FieldHasDisplayText(2)) << "a display pattern is no handler of its own";
    EXPECT_EQ(table.RowText(0, 2), QStringLiteral("12,5"));
}

} // namespace
