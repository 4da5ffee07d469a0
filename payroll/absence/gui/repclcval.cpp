/*
 * Prints the calculation of a vacation or sick leave from a template. Print takes all its values
 * from BuildClcValReport, loads them into Engine and leaves the output to TXLObjectSimple.
 * DatabaseName, TaskKey and SickLeave must be set before it is called.
 */
#include "payroll/absence/gui/repclcval.h"

#include "libmain/util/dates.h"
#include "payroll/absence/clcvalprint.h"

TRepRClcVal::TRepRClcVal()
{
    Arm = QStringLiteral("Wgbk");
    SetReportName(QStringLiteral("Печать"));
    Comm = QStringLiteral("Расчет отпускных или больничного");
}

bool TRepRClcVal::Print(bool toPrinter, bool showDialog)
{
    const TClcValReport report = BuildClcValReport(DatabaseName, TaskKey, SickLeave, Today());
    Engine.Clear();
    Engine.AddParam(QStringLiteral("Nach"), report.Nach);
    Engine.AddParam(QStringLiteral("FIO"), report.FIO);
    Engine.AddParam(QStringLiteral("Podr"), report.Podr);
    Engine.AddParam(QStringLiteral("DatePer"), report.DatePer);
    Engine.AddParam(QStringLiteral("Date"), report.Date);
    // Parameters count from 1 and Cols from 0, so Cols[0] becomes Col1. A shorter Cols still
    // defines all five, the missing ones with a default value.
    for (int i = 0; i < 5; ++i)
        Engine.AddParam(QStringLiteral("Col") + QString::number(i + 1), report.Cols.value(i));
    QList<QVariantList> rows;
    // The order of values must match the field names passed to AddRows.
    for (const TClcPrintRow& line : report.Rows)
        rows.append({line.RowID, line.Col1, line.Col2, line.Col3, line.Col4, line.Col5});
    Engine.AddRows(QStringLiteral("Lst"), QStringLiteral("Lst_range"),
                   {QStringLiteral("RowId"), QStringLiteral("Col1"), QStringLiteral("Col2"), QStringLiteral("Col3"),
                    QStringLiteral("Col4"), QStringLiteral("Col5")},
                   rows);
    return TXLObjectSimple::Print(toPrinter, showDialog);
}
