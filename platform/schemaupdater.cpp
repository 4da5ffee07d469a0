#include "platform/schemaupdater.h"

#include "platform/pg/pgerror.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include <algorithm>

namespace {

// The key of the advisory lock under which the version table is made in a
// database that has none yet. That is the only use of it: an advisory key
// is one any login of the database can take first.
constexpr qint64 kUpgradeLockKey = 0x4c77536368656d61; // "LwSchema"

// The sessions of this database, other than db's own, that hold a lock on
// one of its tables inside an open transaction: those an upgrade waits for.
// Each is named as every holder of the programs is, by the users' book and
// the workstation its program registered (LwHolderName), where the database
// has that naming already and the upgrading login may ask it; otherwise by
// its login and its workstation, else its address.
QStringList SessionsInTheWay(PgConnection& db)
{
    const bool registered = !db.Exec(QStringLiteral("SELECT to_regclass('lwprocinfo')")).IsNullAt(0, 0);
    const QString workstation = registered
                                    ? QStringLiteral("(SELECT NULLIF(btrim(p.HostName), '') FROM LwProcInfo p"
                                                     " WHERE p.SpId = a.pid AND p.BackendStart = a.backend_start)")
                                    : QStringLiteral("NULL");
    const bool named = db.Exec(QStringLiteral("SELECT COALESCE((SELECT has_function_privilege(f, 'EXECUTE')"
                                              " FROM to_regprocedure('lwholdername(integer)') f"
                                              " WHERE f IS NOT NULL), false)"))
                           .ValueAt(0, 0)
                           .toBool();
    const QString byLogin =
        QStringLiteral(
            "a.usename::text || ' (' || COALESCE(%1, a.client_hostname, host(a.client_addr), 'local') || ')'")
            .arg(workstation);
    const QString name = named ? QStringLiteral("COALESCE(LwHolderName(a.pid), %1)").arg(byLogin) : byLogin;
    const PgResult r =
        db.Exec(QStringLiteral(
                    "SELECT %1"
                    " FROM pg_stat_activity a"
                    " WHERE a.datname = current_database() AND a.pid <> pg_backend_pid() AND a.xact_start IS NOT NULL"
                    "   AND EXISTS (SELECT 1 FROM pg_locks l WHERE l.pid = a.pid AND l.granted"
                    "               AND l.locktype = 'relation'"
                    "               AND l.database = (SELECT oid FROM pg_database WHERE datname = current_database()))"
                    " ORDER BY a.xact_start, a.pid")
                    .arg(name));
    QStringList sessions;
    for (int i = 0; i < r.RowCount(); ++i)
        sessions << r.TextAt(i, 0);
    return sessions;
}

} // namespace

ESchemaBusy::ESchemaBusy(const QString& file, const QStringList& sessions)
    : Exception(QStringLiteral("Обновление базы данных остановлено на файле %1: его таблицы заняты другими сеансами "
                               "(%2). База данных осталась прежней; повторите обновление, когда они завершат работу.")
                    .arg(file, sessions.isEmpty() ? QStringLiteral("они уже завершились") : sessions.join(u", "))),
      sessions_(sessions)
{}

SchemaUpdater::SchemaUpdater(QString folder) : folder_(std::move(folder))
{}

QStringList SchemaUpdater::Files() const
{
    QDir dir(folder_);
    QStringList files = dir.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
    // Files apply in the order of their leading number, so that 1000_ comes
    // after 999_; names of one number keep their alphabetical order.
    auto number = [](const QString& name) {
        qsizetype digits = 0;
        while (digits < name.size() && name.at(digits).isDigit())
            ++digits;
        return name.left(digits).toLongLong();
    };
    std::stable_sort(files.begin(), files.end(),
                     [&](const QString& a, const QString& b) { return number(a) < number(b); });
    return files;
}

void SchemaUpdater::EnsureVersionTable(PgConnection& db) const
{
    db.Exec(QStringLiteral("CREATE TABLE IF NOT EXISTS LwSchemaVersion ("
                           "FileName varchar(200) PRIMARY KEY, "
                           "Applied timestamp NOT NULL DEFAULT localtimestamp)"));
}

QStringList SchemaUpdater::Pending(PgConnection& db) const
{
    PgResult exists = db.Exec(QStringLiteral("SELECT to_regclass('lwschemaversion') IS NOT NULL"));
    QSet<QString> done;
    if (exists.ValueAt(0, 0).toBool()) {
        PgResult r = db.Exec(QStringLiteral("SELECT FileName FROM LwSchemaVersion"));
        for (int i = 0; i < r.RowCount(); ++i)
            done.insert(r.TextAt(i, 0));
    }
    QStringList pending;
    for (const QString& f : Files())
        if (!done.contains(f))
            pending << f;
    return pending;
}

int SchemaUpdater::Apply(PgConnection& db) const
{
    QStringList pending = Pending(db);
    if (pending.isEmpty())
        return 0;
    int applied = 0;
    for (const QString& name : pending) {
        QFile file(QDir(folder_).filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            throw Exception(QStringLiteral("Не удалось прочитать файл схемы %1").arg(file.fileName()));
        QString sql = QString::fromUtf8(file.readAll());
        bool busy = false;
        {
            PgTransaction tx(db);
            // Upgrades of one database take turns on a lock of the version
            // table in a mode that conflicts with itself and that only a
            // login who may change the table can take (the database's users
            // may only read it), so nobody stops an upgrade by holding it
            // first. Two programs making a new database's first table take
            // turns on the advisory key instead: the table is not there yet.
            if (!db.Exec(QStringLiteral("SELECT to_regclass('lwschemaversion') IS NOT NULL")).ValueAt(0, 0).toBool()) {
                db.Exec(QStringLiteral("SELECT pg_advisory_xact_lock(%1)").arg(kUpgradeLockKey));
                EnsureVersionTable(db);
            }
            db.Exec(QStringLiteral("LOCK TABLE LwSchemaVersion IN SHARE ROW EXCLUSIVE MODE"));
            // Another program may have applied it while we waited for the lock.
            PgResult seen = db.ExecParams(QStringLiteral("SELECT 1 FROM LwSchemaVersion WHERE FileName = $1"), {name});
            if (seen.RowCount() > 0) {
                tx.Commit();
                continue;
            }
            // Only the file's own statements wait a bounded time: another
            // upgrade holding the version table is waited for to its end.
            db.Exec(QStringLiteral("SET LOCAL lock_timeout = %1").arg(lockWaitMs_));
            try {
                db.Exec(sql);
                if (!afterEachFile_.isEmpty())
                    db.Exec(afterEachFile_);
            } catch (EPgError& e) {
                if (e.SqlState() != QLatin1String("55P03")) {
                    e.SetStatement(QStringLiteral("-- %1\n%2").arg(name, e.Statement()));
                    throw;
                }
                busy = true;
            }
            if (!busy) {
                db.ExecParams(QStringLiteral("INSERT INTO LwSchemaVersion (FileName) VALUES ($1)"), {name});
                tx.Commit();
            }
        }
        // Rolled back by now, so that the sessions in the way are asked
        // for outside the failed transaction and hold nothing of ours.
        if (busy)
            throw ESchemaBusy(name, SessionsInTheWay(db));
        ++applied;
    }
    return applied;
}

QString SchemaUpdater::Version(PgConnection& db) const
{
    PgResult exists = db.Exec(QStringLiteral("SELECT to_regclass('lwschemaversion') IS NOT NULL"));
    if (!exists.ValueAt(0, 0).toBool())
        return QString();
    // The last file by the order the files apply in, not by the alphabet.
    PgResult r = db.Exec(QStringLiteral("SELECT FileName FROM LwSchemaVersion "
                                        "ORDER BY coalesce(substring(FileName FROM '^[0-9]+'), '0')::numeric DESC, "
                                        "FileName DESC LIMIT 1"));
    return r.RowCount() == 0 ? QString() : r.TextAt(0, 0);
}
