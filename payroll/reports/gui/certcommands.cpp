#include "payroll/reports/gui/certcommands.h"

#include "payroll/core/payrollcommands.h"
#include "payroll/reports/gui/formcfgzpfobol.h"
#include "payroll/reports/gui/wagecertforms.h"
#include "payroll/work/gui/gridempcard.h"

namespace {

// The current employee of the employee list; 0 without one.
int CurrentEmployee(QWidget* list)
{
    auto* employees = qobject_cast<TGridEmpCard*>(list);
    return employees ? employees->CurrentKey() : 0;
}

} // namespace

void RegisterCertificateCommands()
{
    RegisterPayrollCommand(QStringLiteral("nSrFoBol"), [](QWidget* list) {
        if (const int key = CurrentEmployee(list); key > 0)
            ShowCfgZpFoBolForEmployee(key, list);
    });
    // Kind 1 prints at once, kind 2 previews.
    for (int kind : {1, 2}) {
        RegisterPayrollCommand(QStringLiteral("nMidWgbk") + QString::number(kind), [kind](QWidget* list) {
            if (const int key = CurrentEmployee(list); key > 0)
                PrintWageCertificate(true, key, kind);
        });
        RegisterPayrollCommand(QStringLiteral("nMonWgbk") + QString::number(kind), [kind](QWidget* list) {
            if (const int key = CurrentEmployee(list); key > 0)
                PrintWageCertificate(false, key, kind);
        });
    }
}
