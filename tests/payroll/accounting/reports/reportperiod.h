#pragma once

#include "payroll/accounting/reports/accreportframe.h"
#include "platform/datetime.h"

#include <QString>

// A report's condition over from..to of the chart "ПЛАН" on the base
// account acc, all RUZ, all budgets: the reports' tests and benchmarks
// build theirs from it.
inline TAccReportCond ChartPeriod(const QString& acc, TDateTime from, TDateTime to)
{
    TAccReportCond cond;
    cond.DateBeg = from;
    cond.DateEnd = to;
    cond.BaseAcc = acc;
    cond.Plan = QStringLiteral("ПЛАН");
    return cond;
}
