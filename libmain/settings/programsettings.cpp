/*
 * Takes a program from its start to the point where it can connect: it finds the ini file, offers
 * a self-update, settles the database alias, asks for the login and loads the options.
 * ReadSettingsAndLogin runs these steps, and their order matters because later ones use the
 * objects that earlier ones install. The load and save functions reach the settings through
 * ProgramSettings and UserSettings and do nothing while those are not installed.
 * FreeProgramSettings takes everything down again, after which a new login runs from the
 * beginning.
 */
#include "libmain/settings/programsettings.h"

#include "libmain/arm/customarm.h"
#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/records/fielddecl.h"
#include "libmain/settings/aliasfile.h"
#include "libmain/settings/lwsqlinifile.h"
#include "libmain/update/copyexe.h"
#include "libmain/util/strutils.h"
#include "platform/dialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <memory>

namespace {

const QString kAliases = QStringLiteral("Aliases");
const QString kBoot = QStringLiteral("boot");
const QString kGlbVar = QStringLiteral("GlbVar");
const QString kFind = QStringLiteral("Find");
const QString kWord = QStringLiteral("Параметры работы MS Word");
const QString kShUser = QStringLiteral("shuser");
const QString kMainDb = QStringLiteral("MainDB");
constexpr int kRecentUsersKept = 7;

// The owners of the two settings objects. ProgramSettings and UserSettings only lend them out, so
// those pointers are cleared before these are reset.
std::unique_ptr<TLwSqlIniFile> g_programSettings;
std::unique_ptr<TLwIniFile> g_userSettings;
QString g_fileOverride;
bool g_loggedIn = false;
// The login went through the dialog: a name a person gave, worth proposing
// again. A trusted login without the dialog is the server's own account.
bool g_loginTyped = false;
// While this is empty, SelfUpdate calls UpdateExeFromFile.
TSelfUpdater g_selfUpdater;

bool SameSetting(const QString& a, const QString& b)
{
    return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

QString ExeBaseName()
{
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

// Same folder and name with another extension. completeBaseName cuts at the last dot only, so
// "prog.v2.ini" becomes "prog.v2.usr".
QString UserSettingsPath(const QString& iniPath)
{
    QFileInfo info(iniPath);
    return info.path() + u'/' + info.completeBaseName() + QStringLiteral(".usr");
}

// An integer option: on when not 0, the current value as default.
void ReadOption(const IniFile& ini, const QString& section, const QString& key, bool& option)
{
    option = ini.ReadInteger(section, key, option ? 1 : 0) != 0;
}

void ReadGlbOptions(const IniFile& ini)
{
    TGlbOptions& o = GlbOptions();
    ReadOption(ini, kGlbVar, QStringLiteral("VarFltSynchroDates"), o.VarFltSynchroDates);
    ReadOption(ini, kGlbVar, QStringLiteral("VarFltBooleanAsCombo"), o.VarFltBooleanAsCombo);
    ReadOption(ini, kGlbVar, QStringLiteral("VarFltSelectByNameFromRef"), o.VarFltSelectByNameFromRef);
    ReadOption(ini, kGlbVar, QStringLiteral("VarFltDefaultAutoSave"), o.VarFltDefaultAutoSave);
    ReadOption(ini, kGlbVar, QStringLiteral("GlbControlEnterAsTab"), o.GlbControlEnterAsTab);
    ReadOption(ini, kGlbVar, QStringLiteral("GlbControlRecNotFound"), o.GlbControlRecNotFound);
    ReadOption(ini, kGlbVar, QStringLiteral("GlbControlSelectOnClick"), o.GlbControlSelectOnClick);
    ReadOption(ini, kGlbVar, QStringLiteral("GlbMainAskOnExit"), o.GlbMainAskOnExit);
    ReadOption(ini, kGlbVar, QStringLiteral("GlbCalendarBtnOKDown"), o.GlbCalendarBtnOKDown);
    // Reads from the user settings, not from ini, so these must be installed before this function
    // is called.
    LoadFindOptions();
    LoadWordOptions();
    // A program that clears ReadGridCanExport keeps its own export setting, whatever the file
    // says. The value sits behind a getter and a setter, so it passes through a local variable.
    if (o.ReadGridCanExport) {
        bool canExport = GetGridCanExport();
        ReadOption(ini, kGlbVar, QStringLiteral("GlbGridCanExport"), canExport);
        SetGridCanExport(canExport);
    }
}

// True means that an update took place; ReadSettingsAndLogin then stops before any login. The
// switch NotUpdate or an empty master path skips the update.
bool SelfUpdate(const TCustomArm& arm)
{
    if (arm.HasSwitch(QStringLiteral("NotUpdate")))
        return false;
    const QString master = ReadSelfUpdateSettings().UpdateFromFile.trimmed();
    if (master.isEmpty())
        return false;
    const QString exe = QCoreApplication::applicationFilePath();
    return g_selfUpdater ? g_selfUpdater(master, exe) : UpdateExeFromFile(master, exe);
}

// Steps 7 and 8 of the login: the alias the connection starts from. False
// when the program cannot go on.
bool SettleAlias(TLwSqlIniFile& ini, TLwDatabase& db, bool withAlias, QString& alias)
{
    alias = ini.ReadString(kAliases, kMainDb, QString());
    // A new installation names no database yet: it starts on the alias that
    // the first run wrote (the private local server), with no question asked.
    if (alias.trimmed().isEmpty() && AliasExists(QString::fromLatin1(kFirstRunAlias)))
        alias = QString::fromLatin1(kFirstRunAlias);
    // The login dialog will show the alias here, so an unknown one is only emptied and the start
    // goes on. In the other branch there is no later chance to choose, and a missing alias ends
    // the start.
    if (withAlias) {
        if (!AliasExists(alias))
            alias.clear();
        if (!alias.isEmpty())
            db.SetAliasName(alias);
        return true;
    }
    if (!AliasExists(alias) && LoginWindows().SelectAlias) {
        // The window works on a copy, so a cancelled choice cannot leave a half-edited name in
        // alias.
        QString chosen = alias;
        if (LoginWindows().SelectAlias(chosen, true, false) && !chosen.trimmed().isEmpty()) {
            alias = chosen.trimmed();
        } else {
            alias.clear();
        }
    } else if (!AliasExists(alias)) {
        // With no selection window installed an unknown alias cannot be replaced, and emptying it
        // leads to the error below.
        alias.clear();
    }
    if (alias.isEmpty()) {
        ShowError(QStringLiteral("Не определен Alias MainDB! Работа невозможна."));
        return false;
    }
    db.SetAliasName(alias);
    return true;
}

} // namespace

QString ProgramSettingsPath(const QString& exePath, const QString& configFolder)
{
    const QString folder = configFolder + QStringLiteral("/lwsuite");
    // Asking for the path also creates the folder, so the settings file can be written there.
    // mkpath succeeds as well when the folder already exists.
    QDir().mkpath(folder);
    // For the program /opt/app/prog and the folder /cfg the result is /cfg/lwsuite/prog.ini.
    return folder + u'/' + QFileInfo(exePath).completeBaseName() + QStringLiteral(".ini");
}

QString InstallationSettingsPath(const QString& exePath)
{
    const QFileInfo exe(exePath);
    return exe.absolutePath() + u'/' + exe.completeBaseName() + QStringLiteral(".ini");
}

bool SeedFromInstallation(const QString& userPath, const QString& installationPath)
{
    // An existing user file is never overwritten, so later changes to the installation's file do
    // not reach a user who already has one.
    if (QFileInfo::exists(userPath) || !QFileInfo(installationPath).isFile())
        return false;
    if (QFileInfo(userPath).absoluteFilePath() == QFileInfo(installationPath).absoluteFilePath())
        return false;
    // QFile::copy takes over the permissions of the source, and a read-only installation file
    // would give settings that cannot be saved. The copy is therefore made readable and writable
    // for its owner alone.
    return QFile::copy(installationPath, userPath)
           && QFile::setPermissions(userPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// Takes effect at the next FindIniFile, which then uses this path as it is and copies nothing from
// the installation. An empty name brings back the usual search.
void UseProgramSettingsFile(const QString& fileName)
{
    g_fileOverride = fileName;
}

bool FindIniFile()
{
    QString path = g_fileOverride;
    if (path.isEmpty()) {
        const QString exe = QCoreApplication::applicationFilePath();
        path = ProgramSettingsPath(exe, QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
        const QString installation = InstallationSettingsPath(exe);
        // The result is not needed: without a file to copy the settings simply start out empty.
        SeedFromInstallation(path, installation);
        SeedFromInstallation(UserSettingsPath(path), UserSettingsPath(installation));
    }
    // The assignment below destroys the previous object, so the shared pointer must let go of it
    // first. It is set again only when the new file has passed the test.
    SetProgramSettings(nullptr);
    g_programSettings = std::make_unique<TLwSqlIniFile>(path);
    try {
        // An exception from this change is taken to mean that the file cannot be used, and the
        // start ends here instead of at a later save. The object is not active yet, so only the
        // local file is involved.
        g_programSettings->EraseSection(QStringLiteral("qwaszx"));
    } catch (const std::exception&) {
        g_programSettings.reset();
        ShowError(QStringLiteral("Ошибка открытия файла инициализации."));
        return false;
    }
    SetProgramSettings(g_programSettings.get());
    return true;
}

void FreeProgramSettings()
{
    // Borrowers let go before the objects are destroyed. The records are detached only if they use
    // this very file, as another one may have been set in the meantime.
    if (IniRecs().GetIniFile() == g_programSettings.get())
        IniRecs().SetIniFile(nullptr);
    SetProgramSettings(nullptr);
    SetUserSettings(nullptr);
    g_programSettings.reset();
    g_userSettings.reset();
    // Lets the next ReadSettingsAndLogin run all its steps again.
    g_loggedIn = false;
}

TGlbOptions& GlbOptions()
{
    // Created at the first call, so the options can be used whatever the order in which other
    // globals are initialised.
    static TGlbOptions options;
    return options;
}

TFindOptions& FindOptions()
{
    static TFindOptions options;
    return options;
}

void LoadFindOptions()
{
    TLwIniFile* ini = UserSettings();
    if (!ini)
        return;
    // A fresh object supplies the defaults, not the current options. The writers remove keys that
    // equal the default, so a missing key has to mean exactly that default.
    const TFindOptions def;
    TFindOptions& o = FindOptions();
    o.TypeDir = ini->ReadInteger(kFind, QStringLiteral("TypeDir"), def.TypeDir);
    o.TypeComp = ini->ReadInteger(kFind, QStringLiteral("TypeComp"), def.TypeComp);
    o.CaseSens = ini->ReadBool(kFind, QStringLiteral("CaseSens"), def.CaseSens);
    o.Auto = ini->ReadBool(kFind, QStringLiteral("Auto"), def.Auto);
    o.Centered = ini->ReadBool(kFind, QStringLiteral("Centered"), def.Centered);
}

void SaveFindOptions()
{
    TLwIniFile* ini = UserSettings();
    if (!ini)
        return;
    // Must be the same defaults as in LoadFindOptions; otherwise a removed key would be read back
    // as a different value.
    const TFindOptions def;
    const TFindOptions& o = FindOptions();
    ini->WriteIntegerDef(kFind, QStringLiteral("TypeDir"), def.TypeDir, o.TypeDir);
    ini->WriteIntegerDef(kFind, QStringLiteral("TypeComp"), def.TypeComp, o.TypeComp);
    ini->WriteBoolDef(kFind, QStringLiteral("CaseSens"), def.CaseSens, o.CaseSens);
    ini->WriteBoolDef(kFind, QStringLiteral("Auto"), def.Auto, o.Auto);
    ini->WriteBoolDef(kFind, QStringLiteral("Centered"), def.Centered, o.Centered);
}

void LoadWordOptions()
{
    if (TLwSqlIniFile* ini = ProgramSettings()) {
        // Key names and the default false have to match SaveWordOptions, which removes a key whose
        // value is false.
        GlbOptions().WordHideCommands = ini->ReadBool(kWord, QStringLiteral("СкрыватьВыполнениеКоманд"), false);
        GlbOptions().WordHideInfo = ini->ReadBool(kWord, QStringLiteral("СкрыватьОкноИнформации"), false);
    }
}

void SaveWordOptions()
{
    if (TLwSqlIniFile* ini = ProgramSettings()) {
        ini->WriteBoolDef(kWord, QStringLiteral("СкрыватьВыполнениеКоманд"), false, GlbOptions().WordHideCommands);
        ini->WriteBoolDef(kWord, QStringLiteral("СкрыватьОкноИнформации"), false, GlbOptions().WordHideInfo);
    }
}

void ReadMainFormCaption(QString& caption)
{
    TLwSqlIniFile* ini = ProgramSettings();
    if (!ini)
        return;
    // The caption passed in is the default, and a blank stored one does not replace it.
    const QString read = ini->ReadString(kBoot, QStringLiteral("MainFormCaption"), caption);
    if (!read.trimmed().isEmpty())
        caption = read;
    // The label falls back on the name of the executable, and that name then serves as the default
    // for the stored label.
    if (CurArmLabel().trimmed().isEmpty())
        CurArmLabel() = ExeBaseName();
    CurArmLabel() = ini->ReadString(kBoot, QStringLiteral("CurArmLabel"), CurArmLabel());
}

void SaveMainFormCaption()
{
    if (TLwSqlIniFile* ini = ProgramSettings()) {
        // Written without comparing with a default, so both keys are stored even when nobody
        // changed them.
        ini->WriteString(kBoot, QStringLiteral("MainFormCaption"), MainFormCaption());
        ini->WriteString(kBoot, QStringLiteral("CurArmLabel"), CurArmLabel());
    }
}

void SaveCurPlace()
{
    if (TLwSqlIniFile* ini = ProgramSettings())
        ini->WriteString(kBoot, QStringLiteral("place"), GetCurPlace());
}

QString RecentUsersAfterLogin(const QString& oldList, const QString& login, bool selectUsers)
{
    // Without the selection of users only the last login is remembered and the older names are
    // dropped.
    if (!selectUsers)
        return login;
    if (login.isEmpty())
        return oldList;
    // The new login goes first and its earlier entry is left out without regard to case: the list
    // "a,B,c" and the login "b" give "b,a,c".
    QStringList names{login};
    const QStringList old = oldList.split(u',', Qt::SkipEmptyParts);
    // The limit counts the old names looked at, including one that is skipped as a repeat. With
    // seven other names the result has eight, the new login included.
    for (int i = 0; i < old.size() && i < kRecentUsersKept; ++i) {
        if (!SameSetting(old[i], login))
            names.append(old[i]);
    }
    return names.join(u',');
}

void SaveRecentUsers()
{
    TLwSqlIniFile* ini = ProgramSettings();
    TLwDatabase* db = CurDatabase();
    // A login that did not go through the dialog is not remembered, since the name then comes from
    // the alias and not from a person.
    if (!ini || !db || !g_loginTyped)
        return;
    const bool select = GlbOptions().GlbPasswordSelectUsers;
    // The old list is needed only when it is carried on; in the other mode the login replaces it.
    const QString old = select ? ini->ReadString(kBoot, kShUser, QString()) : QString();
    ini->WriteString(kBoot, kShUser, RecentUsersAfterLogin(old, db->LoginName(), select));
}

void SaveSessionSettings()
{
    SaveFindOptions();
    SaveMainFormCaption();
}

void SaveMainDb(const QString& alias)
{
    // A blank alias is ignored, so the last usable one stays for the next start, where SettleAlias
    // reads it.
    if (TLwSqlIniFile* ini = ProgramSettings(); ini && !alias.trimmed().isEmpty())
        ini->WriteString(kAliases, kMainDb, alias);
}

bool LoginAgain(TCustomArm& arm)
{
    TLwDatabase* db = arm.GetArmDatabase();
    if (!db || !LoginWindows().ShowLoginDialog)
        return false;
    QString alias = db->AliasName();
    QString names = db->LoginName();
    // With no login name yet, the alias's own user is proposed, as in the first login.
    if (names.trimmed().isEmpty())
        names = db->Params().value(QStringLiteral("user"));
    QString password;
    // Nothing in the database object has changed up to here, so cancelling leaves the present
    // connection as it was.
    if (!LoginWindows().ShowLoginDialog(true, alias, QString(), password, names))
        return false;
    arm.Placeholder(password);
    // The old connection is closed before name, password and alias change. Connecting again is
    // left to the caller.
    if (db->Connected())
        db->Close();
    db->SetLoginName(names);
    db->SetPassword(password);
    db->SetAliasName(alias);
    // The name was given in the dialog, so SaveRecentUsers may now store it.
    g_loginTyped = true;
    return true;
}

TFtpUpdateSettings ReadSelfUpdateSettings()
{
    TFtpUpdateSettings s;
    TLwSqlIniFile* settings = ProgramSettings();
    // Without settings all fields stay at their initial values.
    if (!settings)
        return s;
    // A plain reader of the same file: nothing of the settings table can
    // reach these values, whatever sections are shared there.
    const IniFile local(settings->FileName());
    s.UpdateFromFile = local.ReadString(kBoot, QStringLiteral("UpdateFromFile"), QString());
    s.FtpHost = local.ReadString(kBoot, QStringLiteral("FtpHost"), QString());
    s.FtpUsername = local.ReadString(kBoot, QStringLiteral("FtpUsername"), QString());
    s.FtpPassword = local.ReadString(kBoot, QStringLiteral("FtpPassword"), QString());
    s.FtpDir = local.ReadString(kBoot, QStringLiteral("FtpDir"), QString());
    return s;
}

// Hands back the previous updater so that a caller can restore it later. An empty one returns
// SelfUpdate to its built-in way.
TSelfUpdater SetSelfUpdater(TSelfUpdater updater)
{
    TSelfUpdater previous = std::move(g_selfUpdater);
    g_selfUpdater = std::move(updater);
    return previous;
}

TLoginWindows& LoginWindows()
{
    static TLoginWindows windows;
    return windows;
}

bool ReadSettingsAndLogin(TCustomArm& arm)
{
    // After a successful login further calls return at once, without a second dialog.
    if (g_loggedIn)
        return true;
    if (!FindIniFile())
        return false;
    TLwSqlIniFile& ini = *g_programSettings;
    // Comes before the user settings and the login, so nobody types a password into a program that
    // is about to be replaced. The false returned here means "do not go on", not necessarily an
    // error.
    if (SelfUpdate(arm))
        return false;
    // Records that keep their values in the settings read them now.
    IniRecs().SetIniFile(&ini);
    // Derived from the file in use, so a path set by UseProgramSettingsFile moves the user file
    // along with it.
    g_userSettings = std::make_unique<TLwIniFile>(UserSettingsPath(ini.FileName()));
    SetUserSettings(g_userSettings.get());

    TGlbOptions& o = GlbOptions();
    // These two options shape the login itself, so they are read here and not with the others in
    // ReadGlbOptions, which runs after it.
    ReadOption(ini, kAliases, QStringLiteral("GlbPasswordWithAlias"), o.GlbPasswordWithAlias);
    ReadOption(ini, kAliases, QStringLiteral("GlbPasswordSelectUsers"), o.GlbPasswordSelectUsers);
    const bool withAlias = arm.HasSwitch(QStringLiteral("Alias")) || o.GlbPasswordWithAlias;

    TLwDatabase* db = arm.GetArmDatabase();
    if (!db)
        return false;
    // May be a comma-separated list of recent names. It is set on the database for the time being
    // and replaced by the settled login below.
    QString userNames = ini.ReadString(kBoot, kShUser, QString());
    db->SetLoginName(userNames);
    QString alias;
    if (!SettleAlias(ini, *db, withAlias, alias))
        return false;

    QString password;
    // Asked only after SettleAlias has put the alias on the database object. A login that shows
    // the alias goes through the dialog even where the server would trust the user.
    g_loginTyped = withAlias || !db->IsIntegratedSecurity();
    if (g_loginTyped) {
        // Nobody logged in here yet: the alias's own user is the best guess.
        if (userNames.trimmed().isEmpty())
            userNames = db->Params().value(QStringLiteral("user"));
        // A missing dialog counts as a cancelled one. The dialog may change the alias, the
        // password and the names, which are used from here on.
        if (!LoginWindows().ShowLoginDialog
            || !LoginWindows().ShowLoginDialog(withAlias, alias, QString(), password, userNames))
            return false;
    } else {
        // A list of names is no login: the trusted socket logs in as the
        // alias's own user (libpq's default, the system user, when it names none).
        userNames = db->Params().value(QStringLiteral("user"));
    }
    arm.Placeholder(password);
    db->SetLoginName(userNames);
    db->SetPassword(password);
    // The alias was resolved when it was settled (for the private server
    // that means starting it and checking its database): only one the
    // dialog changed is resolved again.
    if (!alias.isEmpty() && alias == db->AliasName())
        db->SetConnectParams(db->Params());
    else
        db->SetAliasName(alias);
    // MainDB changes only once the connection succeeded (SaveMainDb): an
    // alias that cannot be reached must not become every later start's.

    SetCurPlace(ini.ReadString(kBoot, QStringLiteral("place"), QString()));
    QString caption = MainFormCaption();
    ReadMainFormCaption(caption);
    arm.SetMainFormCaption(caption);
    // Needs the user settings installed above, because the find options are read along with the
    // rest.
    ReadGlbOptions(ini);
    // Set last, so a start that ended early can be tried again from the first step.
    g_loggedIn = true;
    return true;
}
