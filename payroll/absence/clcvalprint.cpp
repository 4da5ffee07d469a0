/*
 * Assembles the data of the printed absence calculation, taking the employee, post and month from
 * the task's heading and the titles and rows from its stored values.
 */
#include "payroll/absence/clcvalprint.h"

#include "libmain/util/periods.h"
#include "payroll/work/zdnrules.h"

TClcValReport BuildClcValReport(const QString& databaseName, int taskKey, bool sickLeave, TDateTime today)
{
    TClcValReport report;
    report.Nach = sickLeave ? QStringLiteral("Начисления больничных") : QStringLiteral("Начисления отпускных");
    const TClcHeading heading = ReadClcHeading(databaseName, taskKey);
    report.FIO = heading.Fio;
    report.Podr = heading.PostLine();
    const TDateTime month = MonthOf(heading.RepMY);
    // The heading's single month serves as both ends of the period.
    report.DatePer = PeriodToStr(true, month, month);
    report.Date = DateToDocStr(today);
    const TClcValTable values = ReadClcVals(databaseName, taskKey);
    report.Cols = ClcPrintTitles(values);
    report.Rows = ClcPrintRows(values);
    return report;
}
