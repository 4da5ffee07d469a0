#include "libmain/db/slowquerylog.h"

#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/lwquery.h"

#include <QCoreApplication>
#include <QHash>
#include <QMutex>
#include <QSysInfo>

namespace {

QMutex g_logLock;
bool g_switch = false;
bool g_busy = false;              // the log runs its own statements: those are not timed
QHash<QString, int> g_thresholds; // database name (lower case) → seconds
TSlowQueryThreshold g_source;

struct BusyScope {
    BusyScope() { g_busy = true; }
    ~BusyScope() { g_busy = false; }
};

int Threshold(const TLwQuery* query)
{
    const QString key = query->DatabaseName().toLower();
    if (auto it = g_thresholds.constFind(key); it != g_thresholds.constEnd())
        return it.value();
    TLwVirtualDatabase* db = FindDatabase(query->DatabaseName());
    if (!db || db->Lost || !db->Connection().IsOpen())
        return 0;
    g_thresholds.insert(key, 0);
    if (!db->IsSqlOleDb())
        return 0;
    BusyScope busy;
    TLwQuery probe(db);
    probe.SetSql({QStringLiteral("SELECT to_regclass('lwlogsql') IS NOT NULL AS present")});
    probe.Open();
    if (probe.FieldByName(QStringLiteral("present")).AsBoolean() && g_source) {
        int seconds = g_source(*db);
        g_thresholds.insert(key, seconds);
        return seconds;
    }
    return 0;
}

} // namespace

void SetSlowQueryLogSwitch(bool on)
{
    QMutexLocker lock(&g_logLock);
    g_switch = on;
}

bool SlowQueryLogSwitch()
{
    QMutexLocker lock(&g_logLock);
    return g_switch;
}

void SetSlowQueryThresholdSource(TSlowQueryThreshold source)
{
    QMutexLocker lock(&g_logLock);
    g_source = std::move(source);
}

void ResetSlowQueryCache()
{
    QMutexLocker lock(&g_logLock);
    g_thresholds.clear();
}

bool IsSlowQueryLogOn(const TLwQuery* query)
{
    if (!query)
        return false;
    try {
        return Threshold(query) > 0;
    } catch (...) {
        return false;
    }
}

void LogSlowQuery(const TLwQuery* query, const QDateTime& begin, qint64 elapsedMs) noexcept
{
    try {
        if (!query || !SlowQueryLogSwitch() || g_busy || !IsSlowQueryLogOn(query))
            return;
        // Whole seconds, half a second rounding up; a monotonic clock keeps
        // whole days (and clock changes) out of the run time.
        const qint64 seconds = (elapsedMs + 500) / 1000;
        if (seconds < Threshold(query))
            return;
        TLwVirtualDatabase* db = FindDatabase(query->DatabaseName());
        if (!db || db->Lost || !db->Connection().IsOpen())
            return;
        TLwDatabase* workstation = dynamic_cast<TLwDatabase*>(FindDatabase(QString()));
        BusyScope busy;
        TLwQuery log(db);
        log.SetSql({QStringLiteral("INSERT INTO LwLogSql("),
                    QStringLiteral("  Login, UsrCode, ARM, Computer, BegDate, EndDate, SQL)"),
                    QStringLiteral("VALUES("), QStringLiteral("  :Login, :UsrCode,"),
                    QStringLiteral("  :ARM, :Computer, :BegDate, :EndDate,"), QStringLiteral("  :SQL)")});
        log.SetParam(QStringLiteral("Login"), db->LoginName());
        log.SetParam(QStringLiteral("UsrCode"), workstation ? workstation->UserCode() : 0);
        log.SetParam(QStringLiteral("ARM"), QCoreApplication::applicationName());
        log.SetParam(QStringLiteral("Computer"), QSysInfo::machineHostName().left(15));
        log.SetParam(QStringLiteral("BegDate"), begin);
        log.SetParam(QStringLiteral("EndDate"), begin.addMSecs(elapsedMs));
        log.SetParam(QStringLiteral("SQL"), query->SqlText().left(4095));
        // Straight to the server, not through the wrapper: a log that fails
        // must not ask the user anything either. Inside the caller's
        // transaction the row is written under a savepoint, so that a failing
        // log cannot abort the caller's work.
        PgConnection& c = db->Connection();
        if (!c.InTransaction()) {
            log.ExecSQL();
            return;
        }
        c.Exec(QStringLiteral("SAVEPOINT lw_slow_query_log"));
        try {
            log.ExecSQL();
            c.Exec(QStringLiteral("RELEASE SAVEPOINT lw_slow_query_log"));
        } catch (...) {
            c.Exec(QStringLiteral("ROLLBACK TO SAVEPOINT lw_slow_query_log"));
        }
    } catch (...) {
        // The log is a diagnostic: its failure must not hide the statement's result.
    }
}
