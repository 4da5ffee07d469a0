#include "libmain/sqlmon/sqlmonitor.h"

#include <atomic>

namespace {

// Recording is switched on only by the monitor window, which attaches itself
// later; until then every hook returns at once.
std::atomic<bool> g_recording{false};

} // namespace

void AutoOpenSqlMonitor()
{
}

void SqlMonBeforeQuery(const TLwQuery* query)
{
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
