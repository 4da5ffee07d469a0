/*
 * Builds the start-up set-up of the full program by taking the workplace's own set-up and adding
 * the registrations of the modules above it. Work happens at two moments: the section and menu
 * commands are registered at once, while the function runs, and the accounting books only when the
 * caller later invokes the returned set-up's RegisterOwnBooks. The immediate registrations take no
 * arguments and hand nothing back, so their effect lies outside the returned value, and calling
 * the function is itself a step of the start.
 */
#include "payroll/exchange/gui/wholewagebook.h"

#include "payroll/absence/gui/absencesettings.h"
#include "payroll/absence/gui/gridabsence.h"
#include "payroll/absence/gui/gridreefss.h"
#include "payroll/accounting/buhsection.h"
#include "payroll/accounting/gui/buhdocwindows.h"
#include "payroll/accounting/gui/buhoperdocwindows.h"
#include "payroll/accounting/gui/cashbookwindows.h"
#include "payroll/accounting/gui/cfgprovwindows.h"
#include "payroll/accounting/gui/formbuhini.h"
#include "payroll/accounting/gui/menubuh.h"
#include "payroll/accounting/gui/optemplatewindows.h"
#include "payroll/accounting/gui/postinglist.h"
#include "payroll/accounting/gui/prvrulewindows.h"
#include "payroll/accounting/reports/gui/accountwindows.h"
#include "payroll/accounting/reports/gui/anispbudwindow.h"
#include "payroll/accounting/reports/gui/bycosguwindow.h"
#include "payroll/accounting/reports/gui/gridprovoper.h"
#include "payroll/accounting/reports/gui/journalopswindow.h"
#include "payroll/accounting/reports/gui/journalwindows.h"
#include "payroll/accounting/reports/gui/mainbook0511811window.h"
#include "payroll/accounting/reports/gui/mainbookwindow.h"
#include "payroll/accounting/reports/gui/pivotwindows.h"
#include "payroll/accounting/reports/gui/trialwindows.h"
#include "payroll/exchange/gui/formzpexchange.h"
#include "payroll/reports/gui/certcommands.h"
#include "payroll/reports/gui/empsummarywindows.h"
#include "payroll/reports/gui/formfltrl.h"
#include "payroll/reports/gui/formhtabset.h"
#include "payroll/reports/gui/gridincbyage.h"
#include "payroll/reports/gui/gridsrspis.h"
#include "payroll/reports/gui/gridstatrep1.h"
#include "payroll/reports/gui/lssvodset.h"
#include "payroll/reports/gui/moneycertwindows.h"
#include "payroll/reports/gui/rasplat/prrasplat.h"
#include "payroll/reports/gui/svrepform.h"
#include "payroll/reports/gui/taxreports/taxreportwindows.h"
#include "payroll/sheets/gui/gridvedomhdr.h"
#include "payroll/sheets/gui/registries/gridbankexporthdr.h"
#include "payroll/sheets/gui/sheetcommands.h"
#include "payroll/work/gui/wagebookprogram.h"

// WagebookProgram runs first, so whatever it registers itself precedes everything added here. Of
// the set-up it returns, only RegisterOwnBooks is replaced; the other fields pass through
// unchanged.
TProgramSetup WholeWagebookProgram()
{
    TProgramSetup setup = WagebookProgram();
    // The folders above the workplace register their own sections and
    // commands: budget accounting's section joins the workstation's
    // sections, payment sheets, bank registries and pay slips their menu items.
    RegisterBuhSection();
    // The accounting books join the registry after the common ones (the
    // workplaces' number is a common one that the accounting class serves).
    setup.RegisterOwnBooks = [own = setup.RegisterOwnBooks] {
        // The capture took the earlier callback before the assignment replaced it, so this calls
        // the workplace's registration and not the lambda itself. It is held by value and stays
        // usable after the local set-up is gone. An empty callback is skipped, and the four
        // registrations below still run.
        if (own)
            own();
        RegisterBuhWindows();
        RegisterCashBookWindows();
        RegisterOpTemplateWindows();
        RegisterPostingListWindows();
    };
    // From here on the calls run immediately, hence before the books above, although those stand
    // earlier in the text. A registration that relies on the books being present belongs in the
    // callback, not in this list.
    RegisterBuhDocCommands();
    RegisterCfgProvCommands();
    RegisterPrvPairCommands();
    RegisterBuhOperDocCommands();
    RegisterAccountReportCommands();
    RegisterTrialBalanceCommands();
    RegisterMainBookCommands();
    RegisterProvOperWindows();
    RegisterPivotReportCommands();
    RegisterJournalReportCommands();
    RegisterJournalOpsCommands();
    RegisterMainBook0511811Commands();
    RegisterByCosguCommands();
    RegisterAnIspBudCommands();
    RegisterAccountingWindowCommands();
    RegisterSheetCommands();
    RegisterBankRegistryCommands();
    RegisterTransferListCommands();
    RegisterAbsenceCommands();
    RegisterFssRegistryCommands();
    RegisterAbsenceSettingsCommands();
    RegisterPaySlipCommands();
    RegisterLSSvodSet();
    RegisterHTabSet();
    RegisterSrSpis();
    RegisterIncByAge();
    RegisterStatRep1();
    RegisterSvodSheets();
    RegisterEmpSummaryCommands();
    RegisterCertificateCommands();
    RegisterDenAttCommands();
    RegisterTaxReportCommands();
    RegisterRasPlatCommand();
    // The period exchange, the settings' save and restore and the branches'
    // imports stand above everything they carry.
    RegisterExchangeCommands();
    // The caller must still invoke RegisterOwnBooks; until then the four accounting book
    // registrations have not been made through this set-up.
    return setup;
}
