/*
 * Runs the clerk's operations on a payment sheet and connects the sheet windows to the program's
 * commands. The three "Asked" functions hand a lambda to RunOnSheet, which supplies the
 * connection, shows a refusal or an error and reduces the outcome to true or false.
 * RegisterSheetCommands fills the registries and hooks with callbacks; those that need the
 * section's rights or settings fetch the section when they run, not at registration.
 */
#include "payroll/sheets/gui/sheetcommands.h"

#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/runquery.h"
#include "libmain/forms/formdate.h"
#include "libmain/util/dates.h"
#include "payroll/core/payrollcommands.h"
#include "payroll/sheets/gui/corrwindows.h"
#include "payroll/sheets/gui/formlsmake.h"
#include "payroll/sheets/gui/gridlshved.h"
#include "payroll/sheets/gui/gridlslved.h"
#include "payroll/sheets/gui/lssetform.h"
#include "payroll/sheets/gui/registryfiles/registryexports.h"
#include "payroll/sheets/gui/repdeponent.h"
#include "payroll/sheets/lssection.h"
#include "payroll/sheets/sheetclosing.h"
#include "payroll/sheets/zpcorr.h"
#include "payroll/work/gui/sheetgenhook.h"
#include "platform/dialogs.h"
#include "platform/exception.h"
#include "platform/pg/pgerror.h"

namespace {

// Runs an operation on the current database; the refusal or the error is
// shown, and false comes back. A connection lost on the way is told in the
// clerk's words: whether the server kept the work (the loss may come with
// the commit) only the refreshed list can say.
bool RunOnSheet(const QString& what, const std::function<TSheetResult(PgConnection&)>& operation,
                const QString& doneMessage = QString())
{
    // There are three ways to fail: no current database and EAbort end silently, a refusal shows
    // its message if it has one, and any other standard exception is shown as an error. True means
    // that the operation itself reported Done.
    try {
        TLwDatabase* db = CurDatabase();
        if (!db)
            return false;
        const TSheetResult result = operation(db->Connection());
        if (!result.Done) {
            if (!result.Message.isEmpty())
                ShowMessage(result.Message);
            return false;
        }
        if (!doneMessage.isEmpty())
            ShowMessage(doneMessage);
        return true;
    } catch (const EAbort&) {
        return false;
    } catch (const std::exception& e) {
        // The pointer form of the cast gives null for errors of other types, so the SQLSTATE is
        // read just from a server error. The transaction-failed state gets the same wording as a
        // lost connection.
        const auto* pg = dynamic_cast<const EPgError*>(&e);
        if (IsConnectionLost(e) || (pg && pg->SqlState() == QLatin1String(kSqlStateTransactionFailed)))
            ShowError(QStringLiteral("Связь с сервером базы данных прервалась, ") + what
                      + QStringLiteral(" могло не сохраниться. Обновите список ведомостей и проверьте ведомость."));
        else
            ShowError(QString::fromUtf8(e.what()));
        return false;
    }
}

} // namespace

bool CloseSheetAsked(int sheetKey)
{
    // Today is the value offered, and the dialog writes the clerk's date back into the same
    // variable. Cancelling returns before the database is touched. A successful closing shows no
    // message of its own.
    TDateTime date = Today();
    if (!InputRequiredDateDialog(QStringLiteral("Дата закрытия"), date))
        return false;
    return RunOnSheet(QStringLiteral("закрытие ведомости"),
                      [&](PgConnection& c) { return CloseSheet(c, sheetKey, date); });
}

bool OpenSheetAsked(int sheetKey)
{
    return RunOnSheet(
        QStringLiteral("открытие ведомости"),
        [&](PgConnection& c) { return ReopenSheet(c, sheetKey, false, CurrentSheetContext()); },
        QStringLiteral("Платежная ведомость открыта"));
}

bool ToggleDeponentAsked(int sheetKey)
{
    // The direction is not given here: one call serves both menu texts, and success is silent.
    return RunOnSheet(QStringLiteral("изменение депонента"),
                      [&](PgConnection& c) { return ToggleSheetDeponent(c, sheetKey); });
}

void RegisterSheetCommands()
{
    RegisterLsSection();
    RegisterZpCorrRef();
    RegisterCorrWindows();
    RegisterLsHVedWindows();
    // "Создать ведомость" of the employee list and of an employee's results.
    SheetGenerationHook().Run = [](TGridTools* list, int& key, int clcId) {
        return RunSheetGeneration(list, key, clcId);
    };
    // Answers a plain yes or no and lets no standard exception out. A missing section, or one that
    // cannot be read, counts as not allowed; otherwise bit 1 of the section's rights decides,
    // looked up anew at each call.
    SheetGenerationHook().Allowed = [] {
        try {
            const TLSSection* section = GetLsSection();
            return section && section->Rights.test(1);
        } catch (const std::exception&) {
            return false;
        }
    };
    RegisterPayrollCommand(QStringLiteral("nLSLst"), [](QWidget* mainForm) { ShowSheetLines(mainForm); });
    // Both items open the same window class. The flag picks the mode and also which open window
    // may be reused.
    RegisterPayrollCommand(QStringLiteral("nDepByDoc"), [](QWidget* mainForm) { ShowDeponentReport(mainForm, true); });
    RegisterPayrollCommand(QStringLiteral("nDepByEmp"), [](QWidget* mainForm) { ShowDeponentReport(mainForm, false); });
    RegisterRegistryFileExports();
    SetLsSettingsEditor([](TLSSection& section) { return EditLsSettings(section); });
    // This command does not go through RunOnSheet, so it needs its own handler to show an error
    // from loading or editing the settings.
    RegisterPayrollCommand(QStringLiteral("nPlatSet"), [](QWidget*) {
        try {
            GetLsSection()->EditSettings();
        } catch (const std::exception& e) {
            ShowError(QString::fromUtf8(e.what()));
        }
    });
}
