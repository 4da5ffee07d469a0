/*
 * Checks the certificate from the stored rows to the finished file. The test stores one header
 * with three lines, has BuildSumFoBolReport gather them, passes that report to
 * WriteSumFoBolWorkbook and reads the saved cells back by address. The report is checked before
 * the file, so a fault in reading the database shows apart from one in the layout. The person,
 * cards and code names come from the SumFoBolDataTest fixture.
 */
#include "payroll/absence/sumfobolprint.h"

#include "tests/payroll/absence/sumfoboldata.h"
#include "tests/support/xlsxread.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

class SumFoBolPrintTest : public SumFoBolDataTest {};

// The printed certificate as the spreadsheet reader sees it: the person of
// the main card, the years with their caps and the previous employer's
// part, the amount lines and the day lines apart, both averages.
TEST_F(SumFoBolPrintTest, the_workbook_holds_the_person_years_lines_and_averages)
{
    // The name holds a quote, a semicolon, dashes and a backslash, which must reach both the
    // report and cell A4 unchanged. Lines of TypeCode 0 and 1 carry sums and no days, the line of
    // TypeCode 2 days and no sums; they come back as two Sums and one Days.
    Exec(QStringLiteral(
        "UPDATE ZpEmp SET Fio='О''Нил Иван ; -- \\' WHERE KeyEmp=1;"
        "INSERT INTO ZpSumFoBol (ID, MainSpr, MainCode, RegDate, cYear1, cYear2, cMSum1, cMSum2, cOtherSum1,"
        " cOtherSum2, Nerab1, Nerab2, MidSum, MidSumDeti) VALUES"
        " (7, 3, 100, DATE '2024-03-01', 2022, 2023, 1032000, 1917000, 1500.5, 0, 3, 0, 347.6716, 358.4749);"
        "INSERT INTO ZpSumFoBolLst (HdrCode, TypeCode, EmpCode, NuCode, cSum1, cSum2, NeRab1, NeRab2) VALUES"
        " (7, 0, 1, 101, 100000, 120000.5, NULL, NULL), (7, 1, 1, 601, -1000, -200.25, NULL, NULL),"
        " (7, 2, 1, 400, NULL, NULL, 12, 10)"));
    // The report date, 5 March, differs from the header's RegDate, 1 March, so that a mix-up
    // shows: A3 must print the first of March and D21 the fifth.
    const TSumFoBolReport report = BuildSumFoBolReport(QString(), 7, TDateTime::FromDate(2024, 3, 5));
    ASSERT_TRUE(report.Found);
    EXPECT_EQ(report.Fio, QStringLiteral("О'Нил Иван ; -- \\"));
    ASSERT_EQ(report.Sums.size(), 2);
    ASSERT_EQ(report.Days.size(), 1);
    // No header 8 is stored: the report comes back with Found unset.
    EXPECT_FALSE(BuildSumFoBolReport(QString(), 8, TDateTime()).Found);

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("sprav.xlsx"));
    WriteSumFoBolWorkbook(report, path);
    const QJsonObject book = ReadXlsx(path);
    ASSERT_FALSE(book.contains(QStringLiteral("error"))) << book.value(QStringLiteral("error")).toString().toStdString();
    const QJsonObject cells = book.value(QStringLiteral("cells")).toObject();
    // A cell that is absent reads as an empty string or 0. No expected value below is either, so a
    // missing cell fails its check.
    const auto v = [&](const char* cell) { return cells.value(QLatin1String(cell)).toObject().value(QStringLiteral("v")); };
    EXPECT_EQ(v("A3").toString(), QStringLiteral("от « 01 » марта 2024 г."));
    EXPECT_EQ(v("A4").toString(), QStringLiteral("11 О'Нил Иван ; -- \\"));
    EXPECT_EQ(v("C6").toString(), QStringLiteral("Год 1: 2022"));
    EXPECT_DOUBLE_EQ(v("C7").toDouble(), 1032000.0);
    EXPECT_DOUBLE_EQ(v("C8").toDouble(), 1500.5);
    EXPECT_DOUBLE_EQ(v("C9").toDouble(), 3.0);
    EXPECT_EQ(v("B11").toString(), QStringLiteral("Начисление"));
    EXPECT_DOUBLE_EQ(v("A12").toDouble(), 101.0);
    EXPECT_EQ(v("B12").toString(), QStringLiteral("Оклад"));
    EXPECT_DOUBLE_EQ(v("D12").toDouble(), 120000.5);
    EXPECT_DOUBLE_EQ(v("C13").toDouble(), -1000.0);
    // The third section of the number format is empty, so a zero amount shows as a blank cell,
    // while -1000 keeps its minus.
    EXPECT_EQ(cells.value(QStringLiteral("C13")).toObject().value(QStringLiteral("f")).toString(),
              QStringLiteral("#,##0.00;-#,##0.00;"));
    EXPECT_EQ(v("B15").toString(), QStringLiteral("Неотработано"));
    EXPECT_EQ(v("B16").toString(), QStringLiteral("Больничный"));
    EXPECT_DOUBLE_EQ(v("C16").toDouble(), 12.0);
    EXPECT_DOUBLE_EQ(v("D16").toDouble(), 10.0);
    EXPECT_DOUBLE_EQ(v("C18").toDouble(), 347.6716);
    EXPECT_DOUBLE_EQ(v("C19").toDouble(), 358.4749);
    EXPECT_EQ(v("B21").toString(), QStringLiteral("Бухгалтер"));
    EXPECT_EQ(v("D21").toString(), QStringLiteral("« 05 » марта 2024 г."));
}
