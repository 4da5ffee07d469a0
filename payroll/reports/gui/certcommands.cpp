#include "payroll/reports/gui/certcommands.h"

#include "payroll/core/payrollcommands.h"
#include "payroll/reports/gui/cardcertform.h"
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
    // The card certificate: 1 and 2 the current employee, 3 the marked
    // ones, 5 every one of the list, 6 the print settings, 7 the template.
    for (int kind : {1, 2, 3, 5, 6, 7})
        RegisterPayrollCommand(QStringLiteral("nSpravka") + QString::number(kind), [kind](QWidget* list) {
            auto* employees = qobject_cast<TGridEmpCard*>(list);
            if (!employees)
                return;
            QList<int> keys;
            if (kind == 3)
                for (int key : employees->MarkedKeys())
                    keys << key;
            else if (kind == 5)
                for (int key : employees->AllKeys())
                    keys << key;
            else if (employees->CurrentKey() > 0)
                keys << employees->CurrentKey();
            // The list's current row stays where it was.
            RunCardCertificate(kind, keys);
        });
}
