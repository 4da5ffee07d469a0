/*
 * Connects the tax card screens and the payroll import to the main window. Registration first
 * fills the shared set of dialog callbacks, through which the import asks its questions, and then
 * ties command names to the functions that carry them out.
 */
#include "davoruz/cards/gui/cardcommands.h"

#include "davoruz/cards/gui/formklimp.h"
#include "davoruz/cards/gui/formperiod.h"
#include "davoruz/cards/gui/gridcards.h"
#include "davoruz/cards/gui/gridcardsesn.h"
#include "davoruz/cards/gui/gridcheckimport.h"
#include "davoruz/cards/gui/gridempwithoutcards.h"
#include "davoruz/cards/payrollimport.h"
#include "davoruz/core/gui/incmainform.h"
#include "davoruz/core/incarm.h"

#include <QApplication>

namespace {

void InstallImportDialogs()
{
    TPayrollImportDialogs& dialogs = PayrollImportDialogs();
    // The active window is looked up when the question is asked, not when the callback is
    // installed, so the dialog belongs to the window in front at that moment.
    dialogs.AskImportParams = [](TImportParams& params, bool headCou) {
        return AskImportParams(params.Year, params.Month, params.AllPlaces, params.AllCou, headCou,
                               QApplication::activeWindow());
    };
    dialogs.SelectPeriod = [](int& year, int& month, bool fixYear) {
        return SelectPeriod(year, month, fixYear, QApplication::activeWindow());
    };
    dialogs.ResolveCardless = [](const QList<TCardlessPerson>& persons, int) {
        return ShowEmployeesWithoutCards(persons, QApplication::activeWindow());
    };
}

} // namespace

void RegisterCardCommands()
{
    InstallImportDialogs();
    davoruz::RegisterIncCommand(QStringLiteral("nCards"), [](davoruz::TMainForm& form) { ShowCardsList(&form); });
    davoruz::RegisterIncCommand(QStringLiteral("nCardsESN"), [](davoruz::TMainForm& form) { ShowCardsEsnList(&form); });
    davoruz::RegisterIncCommand(QStringLiteral("nKlImp"), [](davoruz::TMainForm& form) { RunKladrImport(&form); });
    // The place is read when the command runs, so a later change of the main parameters is
    // respected.
    davoruz::RegisterIncCommand(QStringLiteral("nWgbkImport"),
                                [](davoruz::TMainForm&) { ImportPayrollResults(IncMainParams().Place); });
    davoruz::RegisterIncCommand(QStringLiteral("nChkImp"), [](davoruz::TMainForm& form) { ShowImportCheck(&form); });
}
