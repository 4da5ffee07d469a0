/*
 * Takes the workstation from command line to running program and back. Run guards Start, which
 * goes through help, login, connection, version check, rights, work group and sections in that
 * order, each step relying on the database or the sections the earlier ones prepared. Finish
 * closes the sections and saves the session. What differs between programs comes in through the
 * callbacks of ArmServices, which are tested before use, so a program may leave them unset. Work
 * on a section runs with that section's database as the current one.
 */
#include "libmain/arm/customarm.h"
#include "libmain/arm/helpswitch.h"

#include "libmain/arm/reportsettings.h"
#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/runquery.h"
#include "libmain/db/schema.h"
#include "libmain/rights/usrright.h"
#include "libmain/rights/usrrights.h"
#include "libmain/update/versioncheck.h"
#include "libmain/update/versioninfo.h"
#include "platform/dialogs.h"
#include "platform/exception.h"

#include <QFileInfo>

namespace {

// Makes a database the program's current one for a call and puts the
// previous one back on every path.
class CurrentDatabaseScope {
public:
    // SetCurDatabase hands back the database it replaces; scopes may therefore nest, each
    // restoring what it found.
    explicit CurrentDatabaseScope(TLwDatabase* db) : previous_(SetCurDatabase(db)) {}
    ~CurrentDatabaseScope() { SetCurDatabase(previous_); }
    CurrentDatabaseScope(const CurrentDatabaseScope&) = delete;
    CurrentDatabaseScope& operator=(const CurrentDatabaseScope&) = delete;

private:
    TLwDatabase* previous_;
};

const QList<int> kDefaultReportActions{1, 2, 3, 4, 8, 14, 15};

} // namespace

TArmServices& ArmServices()
{
    static TArmServices services;
    return services;
}

bool& ReportTemplatesEditable()
{
    static bool editable = false;
    return editable;
}

QList<int>& ReportDefinitionActions()
{
    // The list starts as a copy, so clearing it in ReadRights leaves the defaults untouched.
    static QList<int> actions = kDefaultReportActions;
    return actions;
}

TCustomArm* GetCustomArm()
{
    // Null when there is no workstation or when it is not a TCustomArm.
    return dynamic_cast<TCustomArm*>(Arm());
}

TCustomArm::TCustomArm(const QStringList& arguments) : TVirtualArm(arguments)
{
    GetArmDatabase()->SetDatabaseName(QStringLiteral("Database"));
    // Without version information these fields keep their initial values, and CmdInfoLines falls
    // back on the form caption and a fixed version text where they are empty.
    if (LoadVersionInfo()) {
        ProductName = GetProductName();
        VersionText = GetVersionText(true);
        FileVersion = GetFileVersionText();
        LegalCopyright = GetLegalCopyright();
        Comments = GetComments();
    }
}

TCustomArm::~TCustomArm()
{
    // The database may outlive the workstation: take the handler back, when
    // the database is still there.
    TLwDatabaseList& list = DatabaseList();
    // The stored pointer is only compared until the list proves that the database still exists;
    // only then is it followed. Without the removal, a later change of rights would call into a
    // destroyed workstation.
    for (int i = 0; rightsDatabase_ && i < list.Count(); ++i) {
        if (list.Items(i) == rightsDatabase_ && rightsDatabase_->Rights) {
            rightsDatabase_->Rights->RemoveNotify(&TCustomArm::RightsChanged, this);
            break;
        }
    }
}

TLwDatabase* TCustomArm::GetArmDatabase()
{
    return CurDatabase();
}

int TCustomArm::GetUsrCode()
{
    TLwDatabase* db = GetArmDatabase();
    return db ? db->UserCode() : 0;
}

bool TCustomArm::Run()
{
    // A second call on a started workstation succeeds without repeating the start.
    if (Started)
        return true;
    bool ok = false;
    try {
        ok = Start();
    } catch (const EAbort&) {
        ok = false;
    } catch (const std::exception& e) {
        HandleException(e);
        ok = false;
    }
    if (!ok)
        return false;
    Started = true;
    SetMainFormCaption(GetTitle());
    return true;
}

void TCustomArm::HandleException(const std::exception& e)
{
    if (ArmServices().ShowError)
        ArmServices().ShowError(e);
    else
        ShowQueryError(e);
}

bool TCustomArm::Start()
{
    if (ShowCmdHelp())
        return false;
    if (!Login())
        return false;
    if (!Connect())
        return false;
    TLwDatabase* db = GetArmDatabase();
    // The version is checked before the start is logged, so a refused program leaves no entry from
    // here. A program without an id skips both.
    if (!ProgramId().isEmpty() && db) {
        if (VersionCheckOn() && !CheckProgramVersion(db->Query(), ProgramId()))
            return false;
        LogProgramStart(db->Query(), ProgramId());
    }
    if (!RegisterRights() || !SelectWorkGroup())
        return false;
    // The sections are created for the whole registry before the first Init, so an Init can
    // already find the other sections on the workstation.
    CreateSections();
    if (!AfterConnect() || !PrepareSession() || !InitSections())
        return false;
    if (LoadSections())
        return true;
    if (!CanStop())
        return false;
    CloseSections();
    return true;
}

// True means that help was asked for, which makes Start end before the login. This holds even when
// no ShowCmdInfo service is set and nothing is displayed.
bool TCustomArm::ShowCmdHelp()
{
    QStringList lines;
    if (!GetCmdLineHelp(lines))
        return false;
    if (!AsksForHelp(*this))
        return false;
    if (ArmServices().ShowCmdInfo)
        ArmServices().ShowCmdInfo(*this, CmdInfoLines());
    return true;
}

bool TCustomArm::GetCmdLineHelp(QStringList& lines)
{
    lines << QStringLiteral("Debug=Запуск в режиме отладки ошибок")
          << QStringLiteral("DirectToPrinter=Разрешение печати прямо на принтер\r\n"
                            "     Используется при ошибках предосмотра")
          << QStringLiteral("Alias=Выбор алиаса");
    return true;
}

QStringList TCustomArm::CmdInfoLines()
{
    QStringList help;
    GetCmdLineHelp(help);
    QString product = ProductName.isEmpty() ? GetMainFormCaption() : ProductName;
    QString version = VersionText.isEmpty() ? QStringLiteral("Версия 1.0 (1.1)") : GetVersionText(false);
    // The program is named as its user starts it: by its executable, not by
    // the workstation's label its settings are kept under.
    QString program = Arguments().isEmpty() ? QString() : QFileInfo(Arguments().first()).fileName();
    if (program.isEmpty())
        program = GetArmLabel();
    QStringList lines;
    lines << program + QStringLiteral(" - ") + product;
    lines << version + QStringLiteral(" - ") + LegalCopyright;
    lines << QString();
    lines << QStringLiteral("Запуск: ") + program + QStringLiteral(" [Параметры]");
    lines << QStringLiteral("  Разделители / или -");
    lines << QStringLiteral("  Допустимые параметры:");
    lines << QString();
    // Each entry is split at its first "=": "Alias=Выбор алиаса" becomes "  /Alias - Выбор
    // алиаса". Later "=" signs stay in the description, and a new entry must contain at least one.
    for (const QString& entry : help) {
        int eq = entry.indexOf(u'=');
        lines << QStringLiteral("  /") + entry.left(eq) + QStringLiteral(" - ") + entry.mid(eq + 1);
    }
    lines << QStringLiteral("  /? или /h - Это сообщение");
    lines << QString();
    lines << QStringLiteral("  Нажмите любую клавишу ...");
    return lines;
}

bool TCustomArm::Login()
{
    if (ArmServices().ReadSettingsAndLogin)
        return ArmServices().ReadSettingsAndLogin(*this);
    // Without a login routine the program works on the private local database.
    TLwDatabase* db = GetArmDatabase();
    // A database that already has connection parameters keeps them.
    if (db->Params().isEmpty())
        db->SetAliasName(QString());
    return true;
}

bool TCustomArm::Connect()
{
    TLwDatabase* db = GetArmDatabase();
    if (!db->Connected()) {
        QString login = GetLoginName();
        if (!login.isEmpty())
            db->SetLoginName(login);
        // Tries until the database opens. After each failure the user sees the reason, and
        // LoginAgain may change the login before the next attempt; when that service is unset or
        // answers false, the start is given up.
        for (;;) {
            try {
                db->Open();
                break;
            } catch (const std::exception& e) {
                QString text = QString::fromUtf8(e.what());
                if (auto* ex = dynamic_cast<const Exception*>(&e))
                    text = ex->Message();
                // The system's own words first; what the server or the
                // client library said goes under them, for whoever helps.
                ShowErrorDetail(QStringLiteral("Нет связи с базой ") + db->AliasName(), text);
                if (!ArmServices().LoginAgain || !ArmServices().LoginAgain(*this))
                    return false;
            }
        }
    }
    // The upgrade also runs on a database that was already connected, and it comes before the
    // program settings are activated, so these meet the upgraded structure.
    if (!UpgradeDatabase(*db))
        return false;
    if (ArmServices().ActivateProgramSettings)
        ArmServices().ActivateProgramSettings(*db);
    return true;
}

bool TCustomArm::RegisterRights()
{
    TLwDatabase* db = GetArmDatabase();
    if (db->Rights) {
        db->Rights->AddNotify(&TCustomArm::RightsChanged, this);
        // Remembered apart from the current database, which may be another one by the time the
        // destructor takes the handler back.
        rightsDatabase_ = db;
    }
    return true;
}

void TCustomArm::RightsChanged(TUsrRights&)
{
    ReadRights();
}

void TCustomArm::ReadRights()
{
    TLwDatabase* db = GetArmDatabase();
    if (!db->Rights)
        return;
    TUsrRight* right =
        db->Rights->FindRight(QStringLiteral("Справочники"), QStringLiteral("Редакция шаблонов отчетов"));
    // When the right is not in the list, both report settings stay as they were. When it is there
    // without the value "Да", template editing is switched off and the list of report actions is
    // emptied.
    if (!right)
        return;
    ReportTemplatesEditable() = right->IsValue(QStringLiteral("Да"));
    if (!ReportTemplatesEditable())
        ReportDefinitionActions().clear();
}

bool TCustomArm::LoadAwpSettings(const QString& codeName)
{
    if (!ArmServices().LoadAwpSettings)
        return false;
    return ArmServices().LoadAwpSettings(*GetArmDatabase(), codeName, WorkGroup);
}

bool TCustomArm::SelectWorkGroup()
{
    if (UseAwpSettings) {
        // A failed load may have left something else in WorkGroup, so the earlier value is put
        // back. The failure itself does not stop the start.
        QString group = WorkGroup;
        if (!LoadAwpSettings(GetArmLabel()))
            WorkGroup = group;
    }
    return true;
}

void TCustomArm::CreateSections()
{
    TLwDatabase* db = GetArmDatabase();
    for (const TRegSection& entry : ArmSectionRegistry()) {
        // The database is already current while the factory and the section's constructor run,
        // before SetDatabase is called.
        CurrentDatabaseScope scope(db);
        TCustomArmSection* section = AddSection(entry.SectionClass, entry.Name);
        section->SetDatabase(db);
        // An empty caption in the registry leaves the caption the section has given itself.
        if (!entry.Caption.isEmpty())
            section->SetCaption(entry.Caption);
    }
}

bool TCustomArm::InitSections()
{
    for (int i = 0; i < SectionCount(); ++i) {
        TCustomArmSection* s = GetSection(i);
        // The scope restores the previous database on the early return too.
        CurrentDatabaseScope scope(s->Database());
        if (!s->Init())
            return false;
    }
    return true;
}

bool TCustomArm::LoadSections()
{
    // The result is held back until the end, so a failure of the report settings does not keep the
    // sections from loading. A section that neither loads nor is accepted in its dialog ends the
    // loop at once, and the sections after it are not loaded.
    bool reports = LoadReportSettings(ReportSettingsList());
    for (int i = 0; i < SectionCount(); ++i) {
        TCustomArmSection* s = GetSection(i);
        CurrentDatabaseScope scope(s->Database());
        if (!s->LoadOrEdit())
            return false;
    }
    return reports;
}

namespace {
// Runs the step; a failure is kept when it is the first, so that the steps
// after it still run.
void RunKeepingFirstFailure(std::exception_ptr& failure, const std::function<void()>& step)
{
    // Only standard exceptions are kept; anything else passes straight through and ends the
    // sequence of steps.
    try {
        step();
    } catch (const std::exception&) {
        if (!failure)
            failure = std::current_exception();
    }
}
} // namespace

void TCustomArm::CloseSections()
{
    // A section whose settings cannot be written still closes, and so do
    // the sections after it (the messages' listener ends its session);
    // the first failure is shown once everything is closed.
    std::exception_ptr failure;
    for (int i = 0; i < SectionCount(); ++i) {
        TCustomArmSection* s = GetSection(i);
        CurrentDatabaseScope scope(s->Database());
        // Saving and closing are separate steps, so a failed save still lets the same section
        // close. The save comes first, while the section is still open.
        RunKeepingFirstFailure(failure, [s] { s->SaveIfModified(); });
        RunKeepingFirstFailure(failure, [s] { s->Close(); });
    }
    // Passed on to the caller: in Finish this becomes the first failure, and the remaining steps
    // there still run.
    if (failure)
        std::rethrow_exception(failure);
}

void TCustomArm::Finish()
{
    // The settings written at the close are worth keeping, not worth keeping
    // the program from closing: every step runs whatever an earlier one
    // met, and the first failure is shown as any other error of the program.
    std::exception_ptr failure;
    RunKeepingFirstFailure(failure, [this] { CloseSections(); });
    if (ArmServices().SaveRecentUsers)
        RunKeepingFirstFailure(failure, [this] { ArmServices().SaveRecentUsers(*this); });
    if (ArmServices().SaveSessionSettings)
        RunKeepingFirstFailure(failure, [this] { ArmServices().SaveSessionSettings(*this); });
    // Cleared whether or not a step failed, so Run would go through the whole start again.
    Started = false;
    if (!failure)
        return;
    try {
        // Thrown again only to sort it by type, so that an abort is told apart from an error worth
        // showing.
        std::rethrow_exception(failure);
    } catch (const EAbort&) {
        // Broken off by the user: nothing to tell him.
    } catch (const std::exception& e) {
        HandleException(e);
    }
}
