#pragma once

// The program's view of a benchmark's test database: a session under name,
// opened over the database's connection parameters and made current.

#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"
#include "tests/support/testdatabase.h"

#include <QDeadlineTimer>
#include <QString>
#include <QThread>

#include <memory>

// The test server a benchmark runs on neither waits for the disk nor
// flushes it (fsync = off, synchronous_commit = off): a benchmark that
// commits often would measure less than a real server costs. Such a
// benchmark says so in its label, and with LW_BENCH_DURABLE=1 it runs on
// the settings of the program's own server (fsync, full pages and a
// synchronous commit) instead. Returns the label.
inline QString BenchServerDurability(PgConnection& c)
{
    if (qEnvironmentVariableIntValue("LW_BENCH_DURABLE") == 1) {
        for (const char* setting : {"fsync = on", "full_page_writes = on", "synchronous_commit = on"})
            c.Exec(QStringLiteral("ALTER SYSTEM SET %1").arg(QLatin1String(setting)));
        c.Exec(QStringLiteral("SELECT pg_reload_conf()"));
        // A reload reaches each session when the server has passed it on,
        // a little later: the label must say what the runs will meet.
        const QDeadlineTimer deadline(10000);
        while (c.Exec(QStringLiteral("SELECT current_setting('fsync')")).TextAt(0, 0) != QStringLiteral("on")
               && !deadline.hasExpired())
            QThread::msleep(10);
        c.Exec(QStringLiteral("SET synchronous_commit = on"));
    }
    const PgResult r = c.Exec(QStringLiteral("SELECT current_setting('fsync'), current_setting('synchronous_commit')"));
    return QStringLiteral("fsync=%1 synchronous_commit=%2").arg(r.TextAt(0, 0), r.TextAt(0, 1));
}

inline std::unique_ptr<TLwDatabase> OpenBenchDatabase(TestDatabase& db, const QString& name)
{
    auto database = std::make_unique<TLwDatabase>();
    database->SetDatabaseName(name);
    database->ErrOnNoUsr = false;
    database->SetConnectParams(db.Params());
    database->Open();
    SetCurDatabase(database.get());
    return database;
}
