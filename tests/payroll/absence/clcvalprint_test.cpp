#include "payroll/absence/clcvalprint.h"

#include "tests/payroll/absence/absencedata.h"
#include "tests/support/xlsxread.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

class ClcValPrintTest : public AbsenceDataTest {};

// The printed calculation as the spreadsheet reader sees it: the heading of
// the task, the five titles, three text columns with amounts as "1234,50",
// two numeric columns where a text prints as 0 (blank under the format).
TEST_F(ClcValPrintTest, the_workbook_holds_the_heading_titles_and_lines_as_meant)
{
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
    EXPECT_EQ(report.Cols, (QStringList{"Месяц", "Заработок", "Дни", "Среднее", ""}));

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("calc.xlsx"));
    WriteClcValWorkbook(report, path);
    const QJsonObject book = ReadXlsx(path);
    ASSERT_FALSE(book.contains(QStringLiteral("error"))) << book.value(QStringLiteral("error")).toString().toStdString();
    const QJsonObject cells = book.value(QStringLiteral("cells")).toObject();
    const auto v = [&](const char* cell) { return cells.value(QLatin1String(cell)).toObject().value(QStringLiteral("v")); };
    EXPECT_EQ(v("A2").toString(), QStringLiteral("Начисления больничных"));
    EXPECT_EQ(v("A3").toString(), QStringLiteral("За период за февраль 2024 г."));
    EXPECT_EQ(v("A4").toString(), QStringLiteral("Иванов Иван Иванович"));
    EXPECT_EQ(v("A5").toString(), QStringLiteral("Медсестра (Терапия «О'Нил» ; --)"));
    EXPECT_EQ(v("A7").toString(), QStringLiteral("Месяц"));
    EXPECT_EQ(v("D7").toString(), QStringLiteral("Среднее"));
    EXPECT_EQ(v("A8").toString(), QStringLiteral("Январь"));
    EXPECT_EQ(v("B8").toString(), QStringLiteral("1234,50"));
    EXPECT_EQ(v("C8").toString(), QStringLiteral("21"));
    EXPECT_DOUBLE_EQ(v("D8").toDouble(), 58.79);
    EXPECT_EQ(v("B9").toString(), QStringLiteral("-3,25"));
    EXPECT_DOUBLE_EQ(v("D9").toDouble(), 0.0);
    EXPECT_EQ(cells.value(QStringLiteral("D9")).toObject().value(QStringLiteral("f")).toString(),
              QStringLiteral("#,##0.00;-#,##0.00;"));
    EXPECT_EQ(v("A11").toString(), QStringLiteral("Бухгалтер"));
    EXPECT_EQ(v("D11").toString(), QStringLiteral("« 05 » марта 2024 г."));
}
