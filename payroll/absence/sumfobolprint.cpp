/*
 * Loads one stored certificate of average daily earnings and lays it out as a workbook with a
 * single sheet. BuildSumFoBolReport reads the header row first, then the stored lines and the
 * names of their codes, and splits the lines into an amount part and a day part through
 * PrintLines. WriteSumFoBolWorkbook works from the finished report without touching the database
 * and fills the sheet from top to bottom, moving one row counter along. The averages are printed
 * as stored; nothing is recalculated here.
 */
#include "payroll/absence/sumfobolprint.h"

#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/util/periods.h"
#include "libmain/util/sqltext.h"
#include "payroll/absence/sumfobol.h"
#include "platform/xlsxbook.h"

#include <algorithm>

namespace {

// The stored lines of one part (amounts or days) with their codes' names,
// by code.
QList<TSumFoBolPrintLine> PrintLines(const QList<TSumFoBolLine>& lines, const QHash<int, QString>& names, bool days)
{
    QList<TSumFoBolPrintLine> part;
    for (const TSumFoBolLine& line : lines) {
        // Kind 2 is the unworked days; kinds 0 and 1 both land in the amount part, where
        // deductions show as negative sums. With days=false a line of kind 1 gives false != false
        // and is kept, a line of kind 2 gives true != false and is skipped.
        if ((line.TypeCode == 2) != days)
            continue;
        part << TSumFoBolPrintLine{line.NuCode, names.value(line.NuCode), line.Sum1, line.Sum2, line.NeRab1,
                                   line.NeRab2};
    }
    // The lines arrive ordered by kind, card and code. The sort has to be stable so that lines
    // sharing a code keep that order, earnings before deductions. The card is not printed, so one
    // code may take several rows.
    std::stable_sort(part.begin(), part.end(),
                     [](const TSumFoBolPrintLine& a, const TSumFoBolPrintLine& b) { return a.NuCode < b.NuCode; });
    return part;
}

} // namespace

TSumFoBolReport BuildSumFoBolReport(const QString& databaseName, int id, TDateTime today)
{
    TSumFoBolReport report;
    report.PrintDate = today;
    TLwQuery query(databaseName);
    // Name and number are subqueries, so a certificate whose person has no main card still returns
    // its row. Both use the same condition and the lowest KeyEmp, which makes them come from the
    // same card.
    RunQueryLines(&query, true,
                  {QStringLiteral("SELECT fs.RegDate, fs.cMSum1, fs.cMSum2, fs.cYear1, fs.cYear2, fs.MidSum,"
                                  " fs.MidSumDeti, fs.cOtherSum1, fs.cOtherSum2, fs.Nerab1, fs.NeRab2,"),
                   QStringLiteral("(SELECT Emp.Fio FROM ZpEmp Emp WHERE Emp.MainSpr=fs.MainSpr AND"
                                  " Emp.MainCode=fs.MainCode AND Emp.FlgMain=1 ORDER BY Emp.KeyEmp LIMIT 1) AS Fio,"),
                   QStringLiteral("(SELECT Emp.TabNum FROM ZpEmp Emp WHERE Emp.MainSpr=fs.MainSpr AND"
                                  " Emp.MainCode=fs.MainCode AND Emp.FlgMain=1 ORDER BY Emp.KeyEmp LIMIT 1) AS TabNum"),
                   QStringLiteral("FROM ZpSumFoBol fs WHERE fs.ID=") + SqlInt(id)});
    // An unknown id leaves Found false and every other field but PrintDate at its default.
    if (query.IsEmpty())
        return report;
    const auto money = [&query](const char* name) { return query.FieldByName(QString::fromLatin1(name)).AsCurrency(); };
    const auto number = [&query](const char* name) { return query.FieldByName(QString::fromLatin1(name)).AsInteger(); };
    report.Found = true;
    report.RegDate = query.FieldByName(QStringLiteral("RegDate")).AsDateTime();
    report.Fio = query.FieldByName(QStringLiteral("Fio")).AsString();
    report.TabNum = query.FieldByName(QStringLiteral("TabNum")).AsString();
    report.Year1 = number("cYear1");
    report.Year2 = number("cYear2");
    report.MSum1 = money("cMSum1");
    report.MSum2 = money("cMSum2");
    report.OtherSum1 = money("cOtherSum1");
    report.OtherSum2 = money("cOtherSum2");
    report.Nerab1 = number("Nerab1");
    report.Nerab2 = number("NeRab2");
    report.MidSum = money("MidSum");
    report.MidSumDeti = money("MidSumDeti");
    // The two lambdas read through the open query, so each header value has to be taken before
    // this point.
    query.Close();
    const QList<TSumFoBolLine> lines = SumFoBolReadLines(databaseName, id);
    const QHash<int, QString> names = SumFoBolCodeNames(databaseName, lines);
    report.Sums = PrintLines(lines, names, false);
    report.Days = PrintLines(lines, names, true);
    return report;
}

void WriteSumFoBolWorkbook(const TSumFoBolReport& report, const QString& path)
{
    TXlsxBook book(path);
    TXlsxSheet& sheet = book.AddSheet(QStringLiteral("Справка"));
    sheet.SetLandscape(false);
    sheet.SetColumnWidth(0, 0, 10);
    sheet.SetColumnWidth(1, 1, 36);
    sheet.SetColumnWidth(2, 3, 18);
    TXlsxStyle title;
    title.Bold = true;
    title.Horizontal = TXlsxStyle::hCenter;
    sheet.Merge(0, 0, 0, 3, QStringLiteral("С П Р А В К А"), title);
    sheet.Merge(1, 0, 1, 3, QStringLiteral("о среднедневном заработке"), title);
    sheet.WriteText(2, 0, QStringLiteral("от ") + DateToDocStr(report.RegDate));
    sheet.WriteText(3, 0, (report.TabNum + u' ' + report.Fio).trimmed());
    TXlsxStyle amount;
    // The third section of the format is the one for zero and it is empty, so an amount of 0 shows
    // as a blank cell.
    amount.NumberFormat = QStringLiteral("#,##0.00;-#,##0.00;");
    amount.Horizontal = TXlsxStyle::hRight;
    TXlsxStyle head;
    head.Bold = true;
    head.Wrap = true;
    head.Horizontal = TXlsxStyle::hCenter;
    head.Left = head.Top = head.Right = head.Bottom = true;
    TXlsxStyle cell;
    cell.Left = cell.Top = cell.Right = cell.Bottom = true;
    TXlsxStyle cellAmount = amount;
    cellAmount.Left = cellAmount.Top = cellAmount.Right = cellAmount.Bottom = true;

    int row = 5;
    sheet.WriteText(row, 2, QStringLiteral("Год 1: ") + QString::number(report.Year1), head);
    sheet.WriteText(row, 3, QStringLiteral("Год 2: ") + QString::number(report.Year2), head);
    // Steps to the next row before writing, so row stays the last row written; the blocks further
    // down count on that.
    const auto pair = [&](const QString& caption, Currency first, Currency second) {
        ++row;
        sheet.WriteText(row, 1, caption, cell);
        sheet.WriteNumber(row, 2, first.ToDouble(), cellAmount);
        sheet.WriteNumber(row, 3, second.ToDouble(), cellAmount);
    };
    pair(QStringLiteral("Ограничение"), report.MSum1, report.MSum2);
    pair(QStringLiteral("Суммы з/п с предыдущего места работы"), report.OtherSum1, report.OtherSum2);
    ++row;
    sheet.WriteText(row, 1, QStringLiteral("Неотработано дней с предыдущего места работы"), cell);
    // Day counts use the style without the amount format, so a zero stays visible as 0.
    sheet.WriteNumber(row, 2, report.Nerab1, cell);
    sheet.WriteNumber(row, 3, report.Nerab2, cell);

    // Two rows on leaves one blank row between blocks. The titles fall on row 10 (counted from 0);
    // three amount lines would fill rows 11 to 13 and put the day titles on row 15.
    row += 2;
    const QStringList sumTitles{QStringLiteral("Н/У"), QStringLiteral("Начисление"), QStringLiteral("Сумма 1"),
                                QStringLiteral("Сумма 2")};
    for (int c = 0; c < 4; ++c)
        sheet.WriteText(row, c, sumTitles[c], head);
    for (const TSumFoBolPrintLine& line : report.Sums) {
        ++row;
        sheet.WriteNumber(row, 0, line.NuCode, cell);
        sheet.WriteText(row, 1, line.NuName, cell);
        sheet.WriteNumber(row, 2, line.Sum1.ToDouble(), cellAmount);
        sheet.WriteNumber(row, 3, line.Sum2.ToDouble(), cellAmount);
    }
    row += 2;
    const QStringList dayTitles{QStringLiteral("Н/У"), QStringLiteral("Неотработано"), QStringLiteral("Неотр дн 1"),
                                QStringLiteral("Неотр дн 2")};
    for (int c = 0; c < 4; ++c)
        sheet.WriteText(row, c, dayTitles[c], head);
    for (const TSumFoBolPrintLine& line : report.Days) {
        ++row;
        sheet.WriteNumber(row, 0, line.NuCode, cell);
        sheet.WriteText(row, 1, line.NuName, cell);
        sheet.WriteNumber(row, 2, line.NeRab1, cell);
        sheet.WriteNumber(row, 3, line.NeRab2, cell);
    }
    row += 2;
    TXlsxStyle money4;
    // Four decimals, because the averages are kept to 1/10 000; a zero average shows as 0.0000 and
    // not as a blank.
    money4.NumberFormat = QStringLiteral("#,##0.0000");
    sheet.WriteText(row, 1, QStringLiteral("Среднедневной"));
    sheet.WriteNumber(row, 2, report.MidSum.ToDouble(), money4);
    ++row;
    sheet.WriteText(row, 1, QStringLiteral("Среднедневной для пособий по материнству"));
    sheet.WriteNumber(row, 2, report.MidSumDeti.ToDouble(), money4);
    row += 2;
    sheet.WriteText(row, 1, QStringLiteral("Бухгалтер"));
    sheet.WriteText(row, 3, DateToDocStr(report.PrintDate));
    book.Close();
}
