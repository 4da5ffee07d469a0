#include "libmain/sqlmon/sqlmonitor.h"

#include <atomic>

namespace {

// Recording is switched on only by the monitor window, which attaches itself
// later; until then every hook returns at once.
std::atomic<bool> g_recording{false};
std::atomic<quint64> g_statements{0};

} // namespace

void AutoOpenSqlMonitor()
{}

void SqlMonBeforeQuery(const TLwQuery* query)
{
    if (query)
        g_statements.fetch_add(1, std::memory_order_relaxed);
    if (!g_recording || !query)
        return;
}

void SqlMonQueryError(const TLwQuery* query, const QString& message)
{
    if (!g_recording || !query || message.isEmpty())
        return;
}

void SqlMonAfterQuery(const TLwQuery* query)
{
    if (!g_recording || !query)
        return;
}

bool SqlMonRecording()
{
    return g_recording;
}

quint64 SqlMonStatementCount()
{
    return g_statements.load(std::memory_order_relaxed);
}
