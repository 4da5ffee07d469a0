#include "libmain/db/schema.h"

#include "libmain/db/lwdatabase.h"
#include "libmain/db/serverroles.h"
#include "libmain/util/dates.h"
#include "libmain/util/waitmessage.h"
#include "platform/dialogs.h"
#include "platform/localserver.h"
#include "platform/schemaupdater.h"

#include <QFileInfo>

#include <optional>

#include <pwd.h>
#include <unistd.h>

QString SchemaFolder()
{
    return QStringLiteral(":/schema");
}

namespace {

// What a file of the schema made belongs to the schema's owner, whoever
// applied it (once the schema knows that owner).
SchemaUpdater SuiteSchemaUpdater()
{
    SchemaUpdater updater(SchemaFolder());
    updater.SetAfterEachFile(QStringLiteral("DO $$ BEGIN IF to_regprocedure('lwownschemaobjects()') IS NOT NULL THEN "
                                            "PERFORM LwOwnSchemaObjects(); END IF; END $$"));
    return updater;
}

} // namespace

int PrepareDatabase(PgConnection& db)
{
    const SchemaUpdater updater = SuiteSchemaUpdater();
    // The superuser brings the server's part in step before the files that
    // ask for it, and after them for the roles they made. Anybody else's
    // upgrade of a database that lacks it stops naming what he must run.
    const bool super = IsServerSuperuser(db);
    if (super && (!updater.Pending(db).isEmpty() || !HasRoleMaker(db))) {
        // The suite's template, which the databases an administrator adds
        // or restores are made from, is made once; a session on it would
        // keep them from being made, so it is left alone once there.
        if (db.ExecParams(QStringLiteral("SELECT 1 FROM pg_database WHERE datname = $1"),
                          {QString::fromLatin1(kSuiteTemplate)})
                .RowCount()
            == 0)
            EnsureSuiteTemplate(db);
        InstallSuiteRoles(db);
        InstallRoleMaker(db);
    }
    const int applied = updater.Apply(db);
    if (super && applied > 0)
        InstallSuiteRoles(db);
    return applied;
}

namespace {

// The name of the computer's account the program runs under; empty when
// the system knows none.
QString LocalAccountName()
{
    if (const passwd* account = getpwuid(geteuid()); account && account->pw_name)
        return QString::fromLocal8Bit(account->pw_name);
    return qEnvironmentVariable("USER");
}

} // namespace

PgParams EnsureDefaultDatabase()
{
    LocalServer server;
    // The first start of a user creates his server and database, which takes
    // a while: the user is told what is happening.
    std::optional<TWaitMessage> wait;
    if (!QFileInfo::exists(server.DataDir() + QStringLiteral("/PG_VERSION")))
        wait.emplace(QStringLiteral("Первый запуск: создаётся ваша база данных. Это займёт несколько секунд…"));
    else if (!server.IsRunning())
        wait.emplace(QStringLiteral("Запускается сервер базы данных…"));
    server.Ensure();
    const QString name = QString::fromLatin1(kDefaultDatabaseName);
    server.EnsureDatabase(name, [&server](PgConnection& db) {
        PrepareDatabase(db);
        // Every private server's login is its superuser: the user is shown
        // and known by the name of his own account on the computer.
        RegisterFirstUser(db, server.SuperUser(), LocalAccountName());
    });
    return server.Params(name);
}

bool RegisterFirstUser(PgConnection& db, const QString& login, const QString& shortName)
{
    PgTransaction transaction(db);
    // Two programs starting at once on a fresh database must not add the
    // login twice nor take one code twice.
    db.Exec(QStringLiteral("LOCK TABLE UsrList IN SHARE ROW EXCLUSIVE MODE"));
    const bool firstOfAll = db.Exec(QStringLiteral("SELECT 1 FROM UsrList LIMIT 1")).RowCount() == 0;
    PgResult added =
        db.ExecParams(QStringLiteral("INSERT INTO UsrList (UsrCode, UsrName, ShrName, IsGrp, Del, Comm)"
                                     " SELECT CASE WHEN EXISTS (SELECT 1 FROM UsrList WHERE UsrCode = 1) THEN"
                                     "   (SELECT MAX(UsrCode) + 1 FROM UsrList) ELSE 1 END,"
                                     " $1::varchar, left(COALESCE(NULLIF($2::varchar, ''), $1::varchar), 8), 0, 0,"
                                     " 'Администратор'"
                                     " WHERE NOT EXISTS (SELECT 1 FROM UsrList WHERE UsrName = $1::varchar)"
                                     " RETURNING UsrCode"),
                      {login, shortName.trimmed()});
    // The database is new: what its parts need before any work is made for
    // him, in the same transaction, so that no start sees half of it.
    // Its day is the program's (the payroll's first month is that day's),
    // which may differ from the server's.
    if (firstOfAll && added.RowCount() > 0
        && !db.Exec(QStringLiteral("SELECT to_regprocedure('lwfirststart(integer,date)')")).IsNullAt(0, 0))
        db.ExecParams(QStringLiteral("SELECT LwFirstStart($1::int, $2::date)"),
                      {added.TextAt(0, 0), Today().ToQDate().toString(Qt::ISODate)});
    transaction.Commit();
    return added.RowCount() > 0;
}

bool UpgradeDatabase(TLwDatabase& db)
{
    const SchemaUpdater updater = SuiteSchemaUpdater();
    const QStringList pending = updater.Pending(db.Connection());
    if (pending.isEmpty())
        return true;
    if (!db.IsAdmin) {
        ShowError(QStringLiteral("Структура базы данных %1 старее программы: не применено файлов схемы: %2.\n"
                                 "Обновить базу может администратор.")
                      .arg(db.DbName)
                      .arg(pending.size()));
        return false;
    }
    const bool fresh = updater.Version(db.Connection()).isEmpty();
    PrepareDatabase(db.Connection());
    if (fresh) {
        RegisterFirstUser(db.Connection(), db.GetSqlUserName());
        // The first connect found no user list and stopped looking users up;
        // now there is one.
        db.UsrExist = true;
    }
    db.Close();
    db.Open();
    return true;
}
