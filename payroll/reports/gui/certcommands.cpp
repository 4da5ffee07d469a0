#include "payroll/reports/gui/certcommands.h"

#include "payroll/core/payrollcommands.h"
#include "payroll/reports/gui/formcfgzpfobol.h"
#include "payroll/work/gui/gridempcard.h"

void RegisterCertificateCommands()
{
    RegisterPayrollCommand(QStringLiteral("nSrFoBol"), [](QWidget* list) {
        auto* employees = qobject_cast<TGridEmpCard*>(list);
        if (employees && employees->CurrentKey() > 0)
            ShowCfgZpFoBolForEmployee(employees->CurrentKey(), list);
    });
}
