/*
 * Checks how stored calculation cells turn into what people see. The first test needs no database
 * and covers the text of an amount; the second reads a task's cells into a table, then derives the
 * printed lines and titles from that table. Cells are addressed by their stored row and column
 * numbers, so gaps in the numbering stay visible.
 */
#include "payroll/absence/clcvals.h"

#include "tests/payroll/paydatabase.h"

#include <gtest/gtest.h>

TEST(ClcValues, the_printed_amount_has_a_comma_and_two_decimals)
{
    // Edge cases: a million gets no group separator, 2.005 rounds up although its double lies
    // slightly below that value, and -0.004 rounds to zero without a minus sign.
    struct Case {
        double value;
        const char* text;
    } const cases[] = {
        {1234.5, "1234,50"}, {-3.25, "-3,25"},    {0.5, "0,50"},    {0, "0,00"},
        {2.005, "2,01"},     {1e6, "1000000,00"}, {-0.004, "0,00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClcAmountText(c.value), QString::fromUtf8(c.text)) << c.value;
}

class ClcValuesTest : public PayrollDatabaseTest {};

// Row 1 gives the titles; the other rows the values, shown by their formats;
// the printed lines take the first three columns as texts and the next two as
// numbers.
TEST_F(ClcValuesTest, rows_and_columns_of_a_task_become_titles_values_and_printed_lines)
{
    // Column 3 is left out on purpose, and the cell of task 8 must not show up in task 7.
    Exec(QStringLiteral(
        "INSERT INTO ZpClcVals(ZdCode, RowID, ColID, Fmt, IntVal, NumVal, StrVal, DateVal) VALUES"
        " (7, 1, 1, 3, NULL, NULL, 'Месяц', NULL), (7, 1, 2, 3, NULL, NULL, 'Сумма', NULL),"
        " (7, 1, 4, 3, NULL, NULL, '', NULL),"
        " (7, 2, 1, 1, NULL, NULL, NULL, TIMESTAMP '2024-02-01'), (7, 2, 2, 0, NULL, 1234.5, NULL, NULL),"
        " (7, 2, 4, 3, NULL, NULL, 'текст', NULL),"
        " (7, 3, 1, 3, NULL, NULL, 'О''Брайен; --', NULL), (7, 3, 2, 6, 12, NULL, NULL, NULL),"
        " (7, 3, 4, 0, NULL, -3.254, NULL, NULL),"
        " (8, 2, 1, 0, NULL, 1, NULL, NULL);"));
    const TClcValTable table = ReadClcVals(QString(), 7);
    EXPECT_EQ(table.Columns, (QList<int>{1, 2, 4}));
    EXPECT_EQ(table.Rows, (QList<int>{2, 3}));
    EXPECT_EQ(table.Title(1), QStringLiteral("Месяц"));
    // The stored title is empty, yet the table gives one space; the printed titles below give an
    // empty text for the same column.
    EXPECT_EQ(table.Title(4), QStringLiteral(" "));
    EXPECT_EQ(table.Text(2, 1), QStringLiteral("01.02.2024"));
    EXPECT_TRUE(table.Text(2, 2) == QStringLiteral("1 234,50") || table.Text(2, 2) == QStringLiteral("1234,50"))
        << table.Text(2, 2).toStdString();
    EXPECT_TRUE(table.RightAligned(2, 2));
    EXPECT_FALSE(table.RightAligned(2, 1));
    EXPECT_EQ(table.Text(3, 1), QStringLiteral("О'Брайен; --"));
    EXPECT_EQ(table.Text(3, 2), QStringLiteral("12"));
    // No cell exists in column 3, so its text is empty.
    EXPECT_EQ(table.Text(3, 3), QString());

    const QList<TClcPrintRow> rows = ClcPrintRows(table);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].Col1, QString()); // a date is no printed text
    EXPECT_EQ(rows[0].Col2, QStringLiteral("1234,50"));
    EXPECT_EQ(rows[0].Col4, 0.0); // a text in column 4 prints as 0
    EXPECT_EQ(rows[1].Col1, QStringLiteral("О'Брайен; --"));
    EXPECT_EQ(rows[1].Col2, QStringLiteral("12"));
    // -3.254 is rounded to two decimals.
    EXPECT_DOUBLE_EQ(rows[1].Col4, -3.25);
    EXPECT_EQ(ClcPrintTitles(table), (QStringList{"Месяц", "Сумма", "", "", ""}));

    // A task without cells gives an empty table, and no printed lines.
    const TClcValTable empty = ReadClcVals(QString(), 99);
    EXPECT_TRUE(empty.Columns.isEmpty());
    EXPECT_TRUE(ClcPrintRows(empty).isEmpty());
}
