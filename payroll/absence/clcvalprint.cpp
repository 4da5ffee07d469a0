#include "payroll/absence/clcvalprint.h"

#include "libmain/util/periods.h"
#include "payroll/work/zdnrules.h"
#include "platform/xlsxbook.h"

TClcValReport BuildClcValReport(const QString& databaseName, int taskKey, bool sickLeave, TDateTime today)
{
    TClcValReport report;
    report.Nach = sickLeave ? QStringLiteral("Начисления больничных") : QStringLiteral("Начисления отпускных");
    const TClcHeading heading = ReadClcHeading(databaseName, taskKey);
    report.FIO = heading.Fio;
    report.Podr = heading.PostLine();
    const TDateTime month = MonthOf(heading.RepMY);
    report.DatePer = PeriodToStr(true, month, month);
    report.Date = DateToDocStr(today);
    const TClcValTable values = ReadClcVals(databaseName, taskKey);
    report.Cols = ClcPrintTitles(values);
    report.Rows = ClcPrintRows(values);
    return report;
}

void WriteClcValWorkbook(const TClcValReport& report, const QString& path)
{
    TXlsxBook book(path);
    TXlsxSheet& sheet = book.AddSheet(QStringLiteral("Расчет"));
    sheet.SetLandscape(false);
    sheet.SetColumnWidth(0, 0, 34);
    sheet.SetColumnWidth(1, 4, 16);
    TXlsxStyle title;
    title.Bold = true;
    title.Horizontal = TXlsxStyle::hCenter;
    sheet.Merge(0, 0, 0, 4, QStringLiteral("Р А С Ч Е Т"), title);
    sheet.Merge(1, 0, 1, 4, report.Nach, title);
    TXlsxStyle centre;
    centre.Horizontal = TXlsxStyle::hCenter;
    sheet.Merge(2, 0, 2, 4, QStringLiteral("За период ") + report.DatePer, centre);
    sheet.WriteText(3, 0, report.FIO);
    sheet.WriteText(4, 0, report.Podr);
    TXlsxStyle head;
    head.Bold = true;
    head.Wrap = true;
    head.Horizontal = TXlsxStyle::hCenter;
    head.Left = head.Top = head.Right = head.Bottom = true;
    for (int c = 0; c < 5; ++c)
        sheet.WriteText(6, c, report.Cols.value(c), head);
    TXlsxStyle text;
    text.Left = text.Top = text.Right = text.Bottom = true;
    TXlsxStyle amount = text;
    // Zero shows blank, as the lists show amounts.
    amount.NumberFormat = QStringLiteral("#,##0.00;-#,##0.00;");
    amount.Horizontal = TXlsxStyle::hRight;
    int row = 7;
    for (const TClcPrintRow& line : report.Rows) {
        sheet.WriteText(row, 0, line.Col1, text);
        sheet.WriteText(row, 1, line.Col2, text);
        sheet.WriteText(row, 2, line.Col3, text);
        sheet.WriteNumber(row, 3, line.Col4, amount);
        sheet.WriteNumber(row, 4, line.Col5, amount);
        ++row;
    }
    sheet.WriteText(row + 1, 0, QStringLiteral("Бухгалтер"));
    sheet.WriteText(row + 1, 3, report.Date);
    book.Close();
}
