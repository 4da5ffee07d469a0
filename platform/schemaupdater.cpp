#include "platform/schemaupdater.h"

#include "platform/exception.h"
#include "platform/pg/pgerror.h"

#include <QDir>
#include <QFile>
#include <QSet>

namespace {

// The key of the advisory lock under which the version table is made in a
// database that has none yet. That is the only use of it: an advisory key
// is one any login of the database can take first.
constexpr qint64 kUpgradeLockKey = 0x4c77536368656d61; // "LwSchema"

} // namespace

SchemaUpdater::SchemaUpdater(QString folder) : folder_(std::move(folder))
{}

QStringList SchemaUpdater::Files() const
{
    QDir dir(folder_);
    QStringList files = dir.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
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
        try {
            db.Exec(sql);
        } catch (EPgError& e) {
            e.SetStatement(QStringLiteral("-- %1\n%2").arg(name, e.Statement()));
            throw;
        }
        db.ExecParams(QStringLiteral("INSERT INTO LwSchemaVersion (FileName) VALUES ($1)"), {name});
        tx.Commit();
        ++applied;
    }
    return applied;
}

QString SchemaUpdater::Version(PgConnection& db) const
{
    PgResult exists = db.Exec(QStringLiteral("SELECT to_regclass('lwschemaversion') IS NOT NULL"));
    if (!exists.ValueAt(0, 0).toBool())
        return QString();
    PgResult r = db.Exec(QStringLiteral("SELECT max(FileName) FROM LwSchemaVersion"));
    return r.IsNullAt(0, 0) ? QString() : r.TextAt(0, 0);
}
