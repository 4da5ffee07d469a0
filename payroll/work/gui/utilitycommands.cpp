/*
 * Connects command names and two month-transition hooks to the windows they open. Registration
 * only stores lambdas; a window appears when a command or hook is called.
 */
#include "payroll/work/gui/utilitycommands.h"

#include "libmain/comp/modalrunner.h"
#include "libmain/print/xlreports/gui/xlreportgrid.h"
#include "payroll/core/payrollcommands.h"
#include "payroll/work/gui/formrecalcesn.h"
#include "payroll/work/gui/formstoredsql.h"
#include "payroll/work/gui/formzpdef.h"
#include "payroll/work/monthtransition.h"

#include <QAction>
#include <QWidget>

namespace {

// The form is a local object, so each call starts with a fresh one and destroys it once the modal
// run returns.
template <class Form>
void ShowForm()
{
    Form form;
    RunModal(form);
}

} // namespace

void RegisterUtilityCommands()
{
    RegisterPayrollCommand(QStringLiteral("NRecalcOsnDox"), [](QWidget*) { ShowForm<TFormRecalcOsnDox>(); });
    RegisterPayrollCommand(QStringLiteral("NRecalcEsn"), [](QWidget*) { ShowForm<TFormRecalcEsn>(); });
    RegisterPayrollCommand(QStringLiteral("nChkClc"), [](QWidget*) { ShowForm<TFormChkClc>(); });
    RegisterPayrollCommand(QStringLiteral("NZpDef"), [](QWidget*) { EditZpDefaults(); });
    RegisterPayrollCommand(QStringLiteral("TBItem1"), [](QWidget* main) {
        // The action is looked up by object name below the main window; with no window or no such
        // action, nullptr is passed.
        OpenXLReportList(main ? main->findChild<QAction*>(QStringLiteral("TBItem1")) : nullptr,
                         QStringLiteral("Справочники"));
    });
    MonthTaxRecalcHook() = [](int) { return AskMonthTaxRecalc(); };
    UnclosedReportHook() = [](const QString& title, const QList<TUnclosedCalc>& rows) {
        // Cells follow the order of the headings below: Fio, then CalcName.
        QList<QStringList> lines;
        for (const TUnclosedCalc& row : rows)
            lines << QStringList{row.Fio, row.CalcName};
        ShowRowsReport(title, {QStringLiteral("ФИО"), QStringLiteral("Расчет")}, lines);
    };
}
