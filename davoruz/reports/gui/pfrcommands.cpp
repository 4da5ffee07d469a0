/*
 * Ties the nPfrRptByMonth menu command to ShowRptMonthList for TGridPfrRptMonth, with the calling
 * main form as parent.
 */
#include "davoruz/reports/gui/pfrcommands.h"

#include "davoruz/core/gui/incmainform.h"
#include "davoruz/reports/gui/pfrrptmonth.h"

void RegisterPfrReportCommands()
{
    davoruz::RegisterIncCommand(QStringLiteral("nPfrRptByMonth"),
                                [](davoruz::TMainForm& form) { ShowRptMonthList<TGridPfrRptMonth>(form); });
}
