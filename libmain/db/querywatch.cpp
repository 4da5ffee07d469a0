#include "libmain/db/querywatch.h"

#include "libmain/db/queryrec.h"

#include <QCoreApplication>
#include <QThread>

#include <atomic>

namespace {

// Constant-initialised, so a watcher that installs itself while the
// program's statics are made finds it ready.
TQueryWatcher g_queryWatcher;
std::atomic<quint64> g_queryStatements{0};

} // namespace

TQueryWatcher SetQueryWatcher(const TQueryWatcher& watcher)
{
    const TQueryWatcher previous = g_queryWatcher;
    g_queryWatcher = watcher;
    return previous;
}

void QueryStarting(const TLwQuery* query)
{
    if (g_queryWatcher.Starting)
        g_queryWatcher.Starting();
    if (!query)
        return;
    g_queryStatements.fetch_add(1, std::memory_order_relaxed);
    // The caller's context belongs to the main thread: another thread's
    // statement is counted only.
    if (!InMainThread())
        return;
    // The context applies to this one statement, watched or not.
    const TQueryRec context = QueryRec();
    QueryRec().Clear();
    if (g_queryWatcher.Before)
        g_queryWatcher.Before(*query, context);
}

void QueryFailed(const TLwQuery* query, const QString& message)
{
    if (query && !message.isEmpty() && g_queryWatcher.Failed)
        g_queryWatcher.Failed(*query, message);
}

void QueryFinished(const TLwQuery* query)
{
    if (query && g_queryWatcher.After)
        g_queryWatcher.After(*query);
}

bool InMainThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

quint64 QueryStatementCount()
{
    return g_queryStatements.load(std::memory_order_relaxed);
}
