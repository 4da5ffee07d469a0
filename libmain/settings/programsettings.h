#pragma once

#include "libmain/update/ftpupdate.h"

#include <QString>
#include <QStringList>

#include <functional>

class TCustomArm;
class TLwDatabase;

// The program settings file and the per-user file, the program-wide options
// read from them, and the login step of the start chain.
//
// Where the files are: "lwsuite/<program>.ini" in the user's XDG
// configuration folder ($XDG_CONFIG_HOME, usually ~/.config), created with its
// parents, so that every user of one installation keeps his own settings and
// his own last login. A "<program>.ini" beside the executable holds the
// installation's defaults: it is only read, never written, and a user's file
// that does not exist yet starts as a copy of it. The per-user file is the
// same path with the extension ".usr", with the same rule.

// The user's settings file of an executable in a configuration folder.
QString ProgramSettingsPath(const QString& exePath, const QString& configFolder);
// The installation's defaults beside the executable (it need not exist).
QString InstallationSettingsPath(const QString& exePath);
// Gives a user's file that does not exist yet the installation's defaults:
// copies the installation's file byte for byte when there is one. Answers
// whether it copied.
bool SeedFromInstallation(const QString& userPath, const QString& installationPath);
// Makes fileName the settings file of the run (tests); an empty name lets
// FindIniFile decide again.
void UseProgramSettingsFile(const QString& fileName);

// Creates ProgramSettings over the file of the run (section "qwaszx" is
// erased as a write test). False, after the message "Ошибка открытия файла
// инициализации.", when the file cannot be written.
bool FindIniFile();
// Frees ProgramSettings and UserSettings and lets ReadSettingsAndLogin run
// again (the end of the program, and tests).
void FreeProgramSettings();

// The program-wide options of the section GlbVar and the two Aliases
// options. Programs change the defaults before the login; the login reads
// each as an integer with the current value as default (on when not 0).
struct TGlbOptions {
    bool GlbPasswordWithAlias = false;
    bool GlbPasswordSelectUsers = false;
    bool VarFltSynchroDates = true;
    bool VarFltBooleanAsCombo = true;
    bool VarFltSelectByNameFromRef = false;
    bool VarFltDefaultAutoSave = false;
    bool GlbControlEnterAsTab = false;
    bool GlbControlRecNotFound = false;
    bool GlbControlSelectOnClick = false;
    bool GlbMainAskOnExit = false;
    bool GlbCalendarBtnOKDown = false;
    // Off: a program set GlbGridCanExport (GetGridCanExport) itself and the
    // settings do not change it.
    bool ReadGridCanExport = true;
    // Words of the section "Параметры работы MS Word".
    bool WordHideCommands = false;
    bool WordHideInfo = false;
};
TGlbOptions& GlbOptions();

// The options of the find window, kept in the per-user file (section Find).
struct TFindOptions {
    int TypeDir = 1;
    int TypeComp = 0;
    bool CaseSens = false;
    bool Auto = true;
    bool Centered = false;
};
TFindOptions& FindOptions();
void LoadFindOptions();
void SaveFindOptions();
void LoadWordOptions();
void SaveWordOptions();

// caption: MainFormCaption of boot (default and empty: caption as given);
// CurArmLabel first gets the executable's name when blank, then boot's value.
void ReadMainFormCaption(QString& caption);
void SaveMainFormCaption();
void SaveCurPlace();

// The recent users after a login: with selectUsers the login first, then the
// first seven of the old comma list that differ from it (without case); an
// empty login keeps the old list. Without selectUsers just the login.
QString RecentUsersAfterLogin(const QString& oldList, const QString& login, bool selectUsers);
// Writes the recent users of the current database's login to boot/shuser;
// only a login given in the login dialog counts (a trusted login without the
// dialog names the server's own account, not a person).
void SaveRecentUsers();
// Keeps alias as the main database (Aliases/MainDB); the start calls it once
// the connection has succeeded.
void SaveMainDb(const QString& alias);
// After a failed connection: the login dialog again, with the alias field,
// proposing the alias and the name that failed. False when the user gives
// up; otherwise the database has the new alias, name and password.
bool LoginAgain(TCustomArm& arm);
// Find options, caption and workstation label.
void SaveSessionSettings();

// The self-update settings, read from the local program settings file only
// (never through the settings table, which any database user can write).
// Empty without a settings file.
TFtpUpdateSettings ReadSelfUpdateSettings();

// What the login needs of the window layer; the window layer installs it.
struct TLoginWindows {
    // The login dialog: answers the chosen name, password and alias; false
    // when cancelled. userNames: the recent users' comma list in, the name
    // out.
    std::function<bool(bool withAlias, QString& alias, const QString& caption, QString& password, QString& userNames)>
        ShowLoginDialog;
    // The alias list (SelectAlias of the alias windows).
    std::function<bool(QString& alias, bool askWhenMissing, bool force)> SelectAlias;
};
TLoginWindows& LoginWindows();

// The login step: settings file, self-update, alias, login dialog, options.
// Runs once per run (a later call answers true). False ends the program.
//
// The dialog is skipped when the alias connects with integrated security: a
// connection over the local socket without a password, which includes the
// private local server (its superuser, the login of the user's own server,
// is trusted through the socket only the user can reach). The connection
// then logs in with the alias's own user (the private server's superuser),
// not with the recent-users list.
bool ReadSettingsAndLogin(TCustomArm& arm);

// The self-update of the login (UpdateExeFromFile unless replaced; tests
// record the call instead of replacing their own executable). nullptr
// restores it; the previous one is returned.
using TSelfUpdater = std::function<bool(const QString& master, const QString& exe)>;
TSelfUpdater SetSelfUpdater(TSelfUpdater updater);
