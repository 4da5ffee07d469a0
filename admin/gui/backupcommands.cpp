#include "admin/gui/backupcommands.h"
#include "libmain/util/dates.h"

#include "admin/admcmdline.h"
#include "admin/admsessions.h"
#include "admin/backupremote.h"
#include "admin/gui/formbackupremote.h"
#include "admin/gui/formbackupsave.h"
#include "admin/gui/formmain.h"
#include "admin/gui/gridbackupdatabases.h"
#include "admin/gui/gridsessions.h"
#include "libmain/comp/listoperations.h"
#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/forms/lwformlist.h"
#include "libmain/messages/messagestore.h"
#include "libmain/messages/messection.h"
#include "libmain/settings/lwsqlinifile.h"
#include "libmain/settings/programsettings.h"
#include "libmain/util/sqltext.h"

#include <QDateTime>
#include <QFileInfo>
#include <QScopeGuard>

#include <cstdio>

namespace {

// The connections list restricted to the database being restored: the
// administrator ends the sessions that keep the restore from running.
class TProcessListGrid_ : public TProcessListGrid {
public:
    explicit TProcessListGrid_(const QString& database) : database_(database)
    {
        setObjectName(QStringLiteral("ProcessListGrid_"));
        setWindowTitle(BaseCaption() + QStringLiteral(": ") + database);
        SetOperations(ActionSetOf({kOpDelete, kOpSort, kOpRefresh}));
    }
    void PrepareQuery() override
    {
        TProcessListGrid::PrepareQuery();
        qSelect()->SetSql(ConnectionsSql(QStringLiteral("WHERE dbname = ") + SqlStr(database_), GetOrderByClause()));
    }

private:
    QString database_;
};

QString CurrentDatabaseName()
{
    const TLwDatabase* db = CurDatabase();
    return db ? db->DbName : QString();
}

// Whether the database has the server function (the message functions are
// the database's, and an older one may lack them).
bool RestoreFunctionExists(TLwDatabase* db, const QString& name)
{
    TLwQuery q(db);
    RunQueryLines(&q, true, {QStringLiteral("SELECT to_regproc(") + SqlStr(name) + QStringLiteral(") IS NOT NULL")});
    return q.Field(0).AsBoolean();
}

// The other programs on the database are told that it is being restored,
// so that their users leave it, and the waits of programs that are gone are
// cleared. Neither may stop the restore: their errors are dropped.
void AnnounceRestore(TLwDatabase* db, const QString& database)
{
    if (!db || !db->Connected())
        return;
    try {
        if (RestoreFunctionExists(db, QStringLiteral("LwBroadcastMessage")))
            BroadcastSystemMessage(QStringLiteral("Восстановление базы данных"),
                                   QStringLiteral("Администратор восстанавливает базу данных %1. "
                                                  "Завершите работу с ней.")
                                       .arg(database),
                                   db);
    } catch (const std::exception&) {
    }
    try {
        if (RestoreFunctionExists(db, QStringLiteral("LwPruneMessageWaits")))
            ClearDeadWaits(db);
    } catch (const std::exception&) {
    }
}

} // namespace

PgParams ProgramServerParams()
{
    TLwDatabase* db = CurDatabase();
    return db ? db->Connection().Params() : PgParams();
}

bool RestoreFromProgram(const QString& database, const QString& file, bool ask, const TToolProgress& progress)
{
    TLwDatabase* db = CurDatabase();
    // The listener keeps a session of its own on the database: it stops for
    // the restore and starts again after it, however the restore ends.
    TMesSection* section = GetMesSection();
    const bool listening = section && section->Listener();
    const auto stop = [section, listening] {
        if (AdmMessageHooks().StopListener)
            AdmMessageHooks().StopListener();
        else if (listening)
            section->StopListener();
    };
    stop();
    // Only a database with the message system has others to tell.
    if (section && section->ListenerAvailable)
        AnnounceRestore(db, database);
    const auto restart = qScopeGuard([listening] {
        if (AdmMessageHooks().StartListener)
            AdmMessageHooks().StartListener();
        else if (TMesSection* again = GetMesSection(); listening && again)
            again->StartListener();
    });
    const bool own = db && database == db->DbName;
    bool released = false;
    TRestoreSteps steps;
    steps.Progress = progress;
    if (own) {
        steps.OwnPids = {db->Connection().BackendPid()};
        // The stopped listener's session may linger a moment on the server.
        if (listening && section->ListenerSpid)
            steps.OwnPids << section->ListenerSpid;
        steps.ReleaseOwn = [db, &released] {
            db->Connection().Close();
            released = true;
        };
    }
    steps.ShowConnections = [](const QString& name) {
        TProcessListGrid_ list(name);
        list.Execute();
    };
    const auto reopen = qScopeGuard([db, &released] {
        if (released)
            db->Reconnect();
    });
    return RestoreDatabase(ProgramServerParams(), database, file, ask, steps);
}

void BindBackupCommands(TFormMain& form)
{
    form.BindCommand(QStringLiteral("NDatabases"), [&form] { form.OpenChild(FormClassOf<TGridDatabases>()); });
    form.BindCommand(QStringLiteral("NBaseSave"), [] { ShowBaseSave(CurrentDatabaseName()); });
    form.BindCommand(QStringLiteral("nbasebackup"), [] { ShowRemoteBackup(CurrentDatabaseName()); });
    form.BindCommand(QStringLiteral("NBaseLoad"), [&form] {
        if (ShowBaseLoad(CurrentDatabaseName()))
            form.UpdateMenus();
    });
}

int RunProgramUnattendedBackup(const TAdmBackupSwitches& switches)
{
    const QString database = CurrentDatabaseName();
    return RunUnattendedBackup(ProgramServerParams(), database, RemoteBackupOf(switches, database, Today().ToQDate()),
                               WriteBackupLogLine);
}

void WriteBackupLogLine(const QString& text)
{
    const QString line = Now().ToQDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss ")) + text + u'\n';
    std::fputs(line.toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
}

void ClearDeadBackupRuns()
{
    try {
        PgConnection maintenance;
        OpenMaintenance(maintenance, ProgramServerParams());
        DropDeadRestores(maintenance);
    } catch (const std::exception&) {
    }
    TLwSqlIniFile* ini = ProgramSettings();
    if (!ini)
        return;
    QStringList folders;
    try {
        if (const QString last = ini->ReadString(QStringLiteral("BackupSave"), QStringLiteral("FileName"), QString());
            !last.trimmed().isEmpty())
            folders << QFileInfo(last).absolutePath();
        folders << ini->ReadString(QStringLiteral("BaseMove"), QStringLiteral("ServerBackup"), QString());
    } catch (const std::exception&) {
    }
    for (const QString& folder : folders)
        if (!folder.trimmed().isEmpty() && QFileInfo(folder).isDir())
            RemoveDeadBackupParts(folder);
}
