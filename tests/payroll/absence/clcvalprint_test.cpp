/*
 * Fills a test database with one task's stored cells, its employee's post and its department,
 * builds the printable report from them and compares the heading, the titles and the lines with
 * what the paper must show.
 */
#include "payroll/absence/clcvalprint.h"

#include "tests/payroll/absence/absencedata.h"

#include <gtest/gtest.h>

class ClcValPrintTest : public AbsenceDataTest {};

// The printed calculation's data: the heading of the task, the five titles,
// three text columns with amounts as "1234,50", two numeric columns where a
// text prints as 0.
TEST_F(ClcValPrintTest, the_report_holds_the_heading_titles_and_lines_as_meant)
{
    // Fmt goes with the column that holds the value: 3 with StrVal, 0 with NumVal, 6 with IntVal.
    // RowID 1 holds the titles.
    Exec(QStringLiteral(
        "INSERT INTO RefWithC(Code, UsrCode, Name, Shifr, Type) VALUES (5, 5, 'Медсестра', 'МС', 'IncPost');"
        "UPDATE ZpEmp SET PostCode=5 WHERE KeyEmp=1;"
        "INSERT INTO subdivision(keysbd, name) VALUES (11, 'Терапия «О''Нил» ; --');"
        "UPDATE ZpZdn SET Podr=11, RepMY=DATE '2024-02-01' WHERE KeyZdn=201;"
        "INSERT INTO ZpClcVals(ZdCode, RowID, ColID, Fmt, IntVal, NumVal, StrVal) VALUES"
        " (201, 1, 1, 3, NULL, NULL, 'Месяц'), (201, 1, 2, 3, NULL, NULL, 'Заработок'),"
        " (201, 1, 3, 3, NULL, NULL, 'Дни'), (201, 1, 4, 3, NULL, NULL, 'Среднее'),"
        " (201, 2, 1, 3, NULL, NULL, 'Январь'), (201, 2, 2, 0, NULL, 1234.5, NULL),"
        " (201, 2, 3, 6, 21, NULL, NULL), (201, 2, 4, 0, NULL, 58.786, NULL),"
        " (201, 3, 1, 3, NULL, NULL, 'Итого'), (201, 3, 2, 0, NULL, -3.25, NULL),"
        " (201, 3, 4, 3, NULL, NULL, 'текст')"));
    const TClcValReport report = BuildClcValReport(QString(), 201, true, TDateTime::FromDate(2024, 3, 5));
    EXPECT_EQ(report.FIO, QStringLiteral("Иванов Иван Иванович"));
    EXPECT_EQ(report.Podr, QStringLiteral("Медсестра (Терапия «О'Нил» ; --)"));
    // The task has four columns; the list is still filled up to five, the last title empty.
    EXPECT_EQ(report.Cols, (QStringList{"Месяц", "Заработок", "Дни", "Среднее", ""}));

    EXPECT_EQ(report.Nach, QStringLiteral("Начисления больничных"));
    // February agrees with the RepMY set above; the date checked next is the 5 March passed to the
    // call.
    EXPECT_EQ(report.DatePer, QStringLiteral("за февраль 2024 г."));
    EXPECT_EQ(report.Date, QStringLiteral("« 05 » марта 2024 г."));
    // Three stored rows less the title row leave two lines, and the first of them keeps its stored
    // RowID 2.
    ASSERT_EQ(report.Rows.size(), 2);
    const TClcPrintRow& first = report.Rows[0];
    EXPECT_EQ(first.RowID, 2);
    EXPECT_EQ(first.Col1, QStringLiteral("Январь"));
    EXPECT_EQ(first.Col2, QStringLiteral("1234,50"));
    EXPECT_EQ(first.Col3, QStringLiteral("21"));
    // Column 4 is a number, rounded to two decimals: 58.786 becomes 58.79.
    EXPECT_DOUBLE_EQ(first.Col4, 58.79);
    const TClcPrintRow& second = report.Rows[1];
    EXPECT_EQ(second.Col2, QStringLiteral("-3,25"));
    // A text in an amount column prints as 0, which the template shows blank.
    EXPECT_DOUBLE_EQ(second.Col4, 0.0);
}
