/*
 * Connects login, database choice and settings storage to the program by filling tables of
 * callbacks that other code calls through. Installing only stores the functions; their bodies run
 * later, when login, settings loading or saving is requested.
 */
#include "libmain/forms/loginservices.h"

#include "libmain/arm/customarm.h"
#include "libmain/comp/gridtoolbarstyle.h"
#include "libmain/comp/lwstyle.h"
#include "libmain/db/lwdatabase.h"
#include "libmain/db/sortorder.h"
#include "libmain/forms/gridalias.h"
#include "libmain/forms/passworddlg.h"
#include "libmain/settings/aliasfile.h"
#include "libmain/settings/inidata.h"
#include "libmain/settings/lwsqlinifile.h"
#include "libmain/settings/programsettings.h"
#include "libmain/update/versioncheck.h"

void InstallLoginServices()
{
    InstallAliasFileResolver();
    InstallIniDataBinder();
    SetFtpUpdateSettingsSource(ReadSelfUpdateSettings);
    // Sort orders of the lists live in the per-user file.
    TSetOrder::UserSettingsAccessor = []() -> IniFile* { return UserSettings(); };

    LoginWindows().ShowLoginDialog = ShowLoginDialog;
    LoginWindows().SelectAlias = [](QString& alias, bool askWhenMissing, bool force) {
        return SelectAlias(alias, askWhenMissing, force);
    };

    TArmServices& services = ArmServices();
    services.ReadSettingsAndLogin = [](TCustomArm& arm) {
        // The result is kept while the look is applied. That step depends on the per-user file
        // alone, so it also happens after a login that failed once the file is there.
        const bool ok = ReadSettingsAndLogin(arm);
        // The user's look of the program lives in the per-user file, which
        // exists from here on.
        if (UserSettings()) {
            CommonStyle().Apply();
            CommonToolBarStyle().LoadFromIni(QString());
        }
        return ok;
    };
    services.LoginAgain = LoginAgain;
    services.ActivateProgramSettings = [](TLwDatabase& db) {
        SaveMainDb(db.AliasName());
        // The settings are given the database name before they are activated.
        if (TLwSqlIniFile* settings = ProgramSettings()) {
            settings->SetDatabaseName(db.DatabaseName());
            settings->SetActive(true);
        }
    };
    services.LoadAwpSettings = [](TLwDatabase& db, const QString& codeName, QString& workGroup) {
        // On failure workGroup keeps the caller's value; it is overwritten only after the settings
        // have opened.
        if (!db.IniData || !db.IniData->Open(codeName))
            return false;
        workGroup = db.IniData->Group;
        return true;
    };
    services.SaveRecentUsers = [](TCustomArm&) { SaveRecentUsers(); };
    services.SaveSessionSettings = [](TCustomArm&) {
        SaveSessionSettings();
        // Counterpart of the loading in ReadSettingsAndLogin: the same two style objects are
        // written back.
        CommonStyle().Save();
        CommonToolBarStyle().SaveToIni(QString());
    };
}
