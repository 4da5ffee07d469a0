#include "payroll/work/gui/utilitycommands.h"

#include "libmain/forms/modalrunner.h"
#include "payroll/core/payrollcommands.h"
#include "payroll/work/gui/formrecalcesn.h"
#include "payroll/work/gui/formstoredsql.h"
#include "payroll/work/gui/formzpdef.h"
#include "payroll/work/monthtransition.h"

namespace {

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
    MonthTaxRecalcHook() = [](int) { return AskMonthTaxRecalc(); };
    UnclosedReportHook() = [](const QString& title, const QList<TUnclosedCalc>& rows) {
        QList<QStringList> lines;
        for (const TUnclosedCalc& row : rows)
            lines << QStringList{row.Fio, row.CalcName};
        ShowRowsReport(title, {QStringLiteral("ФИО"), QStringLiteral("Расчет")}, lines);
    };
}
