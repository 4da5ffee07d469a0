/*
 * Binds three command names to the windows that show the reports. Two commands open lists of
 * months as record lists; the quarterly one asks for a period, fills a form and runs it modally.
 * Each callback receives the main form when it is invoked and passes it on as the parent.
 */
#include "davoruz/reports/gui/esncommands.h"

#include "davoruz/cards/gui/formperiod.h"
#include "davoruz/core/gui/incmainform.h"
#include "davoruz/core/incarm.h"
#include "davoruz/records/gui/gridindsved.h"
#include "davoruz/reports/gui/esnrptwindows.h"
#include "davoruz/reports/gui/strahrptwindows.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/records/operationcodes.h"
#include "libmain/util/dates.h"
#include "payroll/refs/coubranches.h"

#include <QDate>

namespace {

// The report of the period that ends with the quarter of the chosen month,
// for the user's branch, to look at and print.
void ShowEsnRptQuarter(QWidget* mainForm)
{
    int year = IncMainParams().Year > 0 ? IncMainParams().Year : Today().ToQDate().year();
    int month = IncMainParams().Month > 0 ? IncMainParams().Month : 1;
    if (!SelectPeriod(year, month, false, mainForm))
        return;
    davoruz::TFormEsnRptQuarter form(mainForm);
    // Integer division turns a month into its quarter: 5 gives (5 + 2) / 3 = 2, and 12 gives 4.
    form.Period = (month + 2) / 3;
    form.Year = year;
    form.Reg = CurCou();
    // Period, Year and Reg must be set before this call, because the caption and pages are built
    // from them.
    form.OpenWith(kOpView, nullptr);
    RunModal(form);
}

} // namespace

void RegisterEsnCommands()
{
    davoruz::RegisterIncCommand(QStringLiteral("nEsnRptByMonth"), [](davoruz::TMainForm& form) {
        davoruz::ShowRecordList<davoruz::TGridEsnRptMonth>(&form);
    });
    davoruz::RegisterIncCommand(QStringLiteral("nEsnRptByQuarter"),
                                [](davoruz::TMainForm& form) { ShowEsnRptQuarter(&form); });
    davoruz::RegisterIncCommand(QStringLiteral("nStrahRptByMonth"), [](davoruz::TMainForm& form) {
        davoruz::ShowRecordList<davoruz::TGridStrahRptMonth>(&form);
    });
}
