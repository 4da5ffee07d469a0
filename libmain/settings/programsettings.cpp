#include "libmain/settings/programsettings.h"

#include "libmain/arm/customarm.h"
#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/settings/aliasfile.h"
#include "libmain/settings/lwsqlinifile.h"
#include "libmain/update/copyexe.h"
#include "libmain/util/strutils.h"
#include "platform/dialogs.h"

#include <QCoreApplication>
#include <QDir>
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

std::unique_ptr<TLwSqlIniFile> g_programSettings;
std::unique_ptr<TLwIniFile> g_userSettings;
QString g_fileOverride;
bool g_loggedIn = false;
TSelfUpdater g_selfUpdater;

bool SameText(const QString& a, const QString& b)
{
    return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

bool FolderWritable(const QString& folder)
{
    QFileInfo info(folder);
    return info.isDir() && info.isWritable();
}

QString ExeBaseName()
{
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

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
    LoadFindOptions();
    LoadWordOptions();
    if (o.ReadGridCanExport) {
        bool canExport = GetGridCanExport();
        ReadOption(ini, kGlbVar, QStringLiteral("GlbGridCanExport"), canExport);
        SetGridCanExport(canExport);
    }
}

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
    if (alias.trimmed().isEmpty() && AliasExists(QString::fromLatin1(kFirstRunAlias))) {
        alias = QString::fromLatin1(kFirstRunAlias);
        ini.WriteString(kAliases, kMainDb, alias);
    }
    if (withAlias) {
        if (!AliasExists(alias))
            alias.clear();
        if (!alias.isEmpty())
            db.SetAliasName(alias);
        return true;
    }
    if (!AliasExists(alias) && LoginWindows().SelectAlias) {
        QString chosen = alias;
        if (LoginWindows().SelectAlias(chosen, true, false) && !chosen.trimmed().isEmpty()) {
            alias = chosen.trimmed();
            ini.WriteString(kAliases, kMainDb, alias);
        } else {
            alias.clear();
        }
    } else if (!AliasExists(alias)) {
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
    QFileInfo exe(exePath);
    const QString name = exe.completeBaseName() + QStringLiteral(".ini");
    const QString local = exe.absolutePath() + u'/' + name;
    QFileInfo localInfo(local);
    if (localInfo.exists() ? localInfo.isWritable() : FolderWritable(exe.absolutePath()))
        return local;
    const QString folder = configFolder + QStringLiteral("/lwsuite");
    QDir().mkpath(folder);
    return folder + u'/' + name;
}

void UseProgramSettingsFile(const QString& fileName)
{
    g_fileOverride = fileName;
}

bool FindIniFile()
{
    QString path = g_fileOverride;
    if (path.isEmpty())
        path = ProgramSettingsPath(QCoreApplication::applicationFilePath(),
                                   QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    SetProgramSettings(nullptr);
    g_programSettings = std::make_unique<TLwSqlIniFile>(path);
    try {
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
    SetProgramSettings(nullptr);
    SetUserSettings(nullptr);
    g_programSettings.reset();
    g_userSettings.reset();
    g_loggedIn = false;
}

TGlbOptions& GlbOptions()
{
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
    const QString read = ini->ReadString(kBoot, QStringLiteral("MainFormCaption"), caption);
    if (!read.trimmed().isEmpty())
        caption = read;
    if (CurArmLabel().trimmed().isEmpty())
        CurArmLabel() = ExeBaseName();
    CurArmLabel() = ini->ReadString(kBoot, QStringLiteral("CurArmLabel"), CurArmLabel());
}

void SaveMainFormCaption()
{
    if (TLwSqlIniFile* ini = ProgramSettings()) {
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
    if (!selectUsers)
        return login;
    if (login.isEmpty())
        return oldList;
    QStringList names{login};
    const QStringList old = oldList.split(u',', Qt::SkipEmptyParts);
    for (int i = 0; i < old.size() && i < kRecentUsersKept; ++i) {
        if (!SameText(old[i], login))
            names.append(old[i]);
    }
    return names.join(u',');
}

void SaveRecentUsers()
{
    TLwSqlIniFile* ini = ProgramSettings();
    TLwDatabase* db = CurDatabase();
    if (!ini || !db)
        return;
    const bool select = GlbOptions().GlbPasswordSelectUsers;
    const QString old = select ? ini->ReadString(kBoot, kShUser, QString()) : QString();
    ini->WriteString(kBoot, kShUser, RecentUsersAfterLogin(old, db->LoginName(), select));
}

void SaveSessionSettings()
{
    SaveFindOptions();
    SaveMainFormCaption();
}

TFtpUpdateSettings ReadSelfUpdateSettings()
{
    TFtpUpdateSettings s;
    TLwSqlIniFile* settings = ProgramSettings();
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
    if (g_loggedIn)
        return true;
    if (!FindIniFile())
        return false;
    TLwSqlIniFile& ini = *g_programSettings;
    if (SelfUpdate(arm))
        return false;
    g_userSettings = std::make_unique<TLwIniFile>(UserSettingsPath(ini.FileName()));
    SetUserSettings(g_userSettings.get());

    TGlbOptions& o = GlbOptions();
    ReadOption(ini, kAliases, QStringLiteral("GlbPasswordWithAlias"), o.GlbPasswordWithAlias);
    ReadOption(ini, kAliases, QStringLiteral("GlbPasswordSelectUsers"), o.GlbPasswordSelectUsers);
    const bool withAlias = arm.HasSwitch(QStringLiteral("Alias")) || o.GlbPasswordWithAlias;

    TLwDatabase* db = arm.GetArmDatabase();
    if (!db)
        return false;
    QString userNames = ini.ReadString(kBoot, kShUser, QString());
    db->SetLoginName(userNames);
    QString alias;
    if (!SettleAlias(ini, *db, withAlias, alias))
        return false;

    QString password;
    if (withAlias || !db->IsIntegratedSecurity()) {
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
    db->SetAliasName(alias);
    ini.WriteString(kAliases, kMainDb, alias);

    SetCurPlace(ini.ReadString(kBoot, QStringLiteral("place"), QString()));
    QString caption = MainFormCaption();
    ReadMainFormCaption(caption);
    arm.SetMainFormCaption(caption);
    ReadGlbOptions(ini);
    g_loggedIn = true;
    return true;
}
