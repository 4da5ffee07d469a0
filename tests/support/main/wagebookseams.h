/*
 * Builds the list by which a test can compare Wagebook's hooks, menu commands and bank export
 * actions with what its start installed. The values are read at the moment of the call, so the
 * program's parts must have filled them by then. Single hooks go through SeamOf; entries kept in a
 * registry under a name are spelled out as a label, a mark and two functions, one that registers
 * the value read here again and one that clears it.
 */
#pragma once

#include "payroll/accounting/gui/menubuh.h"
#include "payroll/core/payrollcommandnames.h"
#include "payroll/core/payrollcommands.h"
#include "payroll/sheets/registries/bankexportactions.h"
#include "payroll/sheets/registries/bankexportnames.h"
#include "payroll/work/currentvalues.h"
#include "payroll/work/gui/formpac.h"
#include "payroll/work/gui/mainform.h"
#include "payroll/work/gui/sheetgenhook.h"
#include "payroll/work/monthtransition.h"
#include "payroll/work/svodsheets.h"
#include "tests/support/programseams.h"

// The seams Wagebook's own parts fill at its start, beside the framework's:
// the windows and hooks one folder offers another, the main menu's
// commands and the bank registry's export actions.
inline TProgramSeams WagebookSeams()
{
    TProgramSeams seams;
    seams.append(SeamOf(QStringLiteral("the batch's formula list (FormulaListOpener)"), FormulaListOpener()));
    seams.append(
        SeamOf(QStringLiteral("the current values' dialog (SelectCurrentValuesHook)"), SelectCurrentValuesHook()));
    seams.append(SeamOf(QStringLiteral("UserPlacesCondHook()"), UserPlacesCondHook()));
    seams.append(SeamOf(QStringLiteral("AccountingMenuAllowed()"), AccountingMenuAllowed()));
    seams.append(SeamOf(QStringLiteral("BuhIniAppliedHook()"), BuhIniAppliedHook()));
    seams.append(SeamOf(QStringLiteral("AskCloseMonthHook()"), AskCloseMonthHook()));
    seams.append(SeamOf(QStringLiteral("SheetGenerationHook().Run"), SheetGenerationHook().Run));
    seams.append(SeamOf(QStringLiteral("SheetGenerationHook().Allowed"), SheetGenerationHook().Allowed));
    seams.append(SeamOf(QStringLiteral("OpenSvodSheetHook()"), OpenSvodSheetHook()));
    seams.append(SeamOf(QStringLiteral("SvodRefWindows().List"), SvodRefWindows().List));
    seams.append(SeamOf(QStringLiteral("SvodRefWindows().Card"), SvodRefWindows().Card));
    seams.append(SeamOf(QStringLiteral("UnclosedReportHook()"), UnclosedReportHook()));
    seams.append(SeamOf(QStringLiteral("MonthTaxRecalcHook()"), MonthTaxRecalcHook()));
    // One seam for each name, so that a failure can tell which command changed.
    for (const QString& item : PayrollCommandNames()) {
        // A copy, not the pointer: the entry must still hold the command after it has been
        // unregistered or replaced. The name has to be registered already, as the result is
        // dereferenced at once.
        const TPayrollCommand command = *FindPayrollCommand(item);
        // The functions run after this loop has ended, so they capture the name and the command by
        // value.
        seams.append({QStringLiteral("menu command %1 (RegisterPayrollCommand)").arg(item), SeamMark(command),
                      [item, command] { RegisterPayrollCommand(item, command); },
                      [item] { UnregisterPayrollCommand(item); }});
    }
    // The same scheme as for the commands, except that an entry is cleared by registering a null
    // action under its name.
    for (const QString& name : BankExportActionNames()) {
        const TBankExportAction action = FindBankExportAction(name);
        seams.append({QStringLiteral("bank export action %1 (RegisterBankExportAction)").arg(name), SeamMark(action),
                      [name, action] { RegisterBankExportAction(name, action); },
                      [name] { RegisterBankExportAction(name, nullptr); }});
    }
    return seams;
}
