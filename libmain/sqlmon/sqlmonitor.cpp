#include "libmain/sqlmon/sqlmonitor.h"

#include "libmain/db/queryrec.h"
#include "libmain/db/querywatch.h"
#include "libmain/settings/lwsqlinifile.h"
#include "libmain/sqlmon/sqldata.h"

namespace {

// The store and its list belong to the main thread (the window shows them);
// a statement of another thread is counted but not recorded.
bool Recording()
{
    const TSqlMonState& s = SqlMonState();
    return s.Active && s.Recording && InMainThread();
}

void WatchBefore(const TLwQuery& query, const TQueryRec& context)
{
    if (!Recording())
        return;
    try {
        SqlData().AddStatement(query, context.Kind, context.Name, context.Action);
    } catch (const std::exception&) {
    }
}

void WatchFailed(const TLwQuery& query, const QString& message)
{
    if (!Recording())
        return;
    try {
        SqlData().SetError(&query, message);
    } catch (const std::exception&) {
    }
}

void WatchAfter(const TLwQuery& query)
{
    if (!Recording())
        return;
    try {
        SqlData().SetFinished(&query);
    } catch (const std::exception&) {
    }
}

// The monitor watches the query wrapper from the start of every program that
// links it: the wrapper below knows only the hooks.
[[maybe_unused]] const bool g_watching = [] {
    TQueryWatcher watcher;
    watcher.Starting = &AutoOpenSqlMonitor;
    watcher.Before = &WatchBefore;
    watcher.Failed = &WatchFailed;
    watcher.After = &WatchAfter;
    SetQueryWatcher(watcher);
    return true;
}();

} // namespace

TSqlMonState& SqlMonState()
{
    static TSqlMonState state;
    return state;
}

TSqlData& SqlData()
{
    static TSqlData data;
    return data;
}

TSqlMonWindows& SqlMonWindows()
{
    static TSqlMonWindows windows;
    return windows;
}

void ToggleSqlMonitor()
{
    if (SqlMonWindows().Toggle)
        SqlMonWindows().Toggle();
}

void LoadSqlMonitorOptions()
{
    if (TLwSqlIniFile* ini = ProgramSettings())
        SqlData().LoadOptions(*ini);
}

void AutoOpenSqlMonitor()
{
    if (!InMainThread())
        return;
    TSqlMonState& s = SqlMonState();
    if (s.AutoStartChecked)
        return;
    const auto& exists = SqlMonWindows().MainWindowExists;
    s.AutoStartChecked = exists && exists();
    if (!s.AutoStartChecked)
        return;
    try {
        TLwSqlIniFile* ini = ProgramSettings();
        const bool wanted = !ini || ini->ReadBool(QStringLiteral("boot"), QStringLiteral("Monitor"), false);
        if (s.AutoStarted || s.Active || !wanted)
            return;
        LoadSqlMonitorOptions();
        s.Recording = true;
        s.Active = true;
        s.AutoStarted = true;
    } catch (const std::exception&) {
        // The monitor is a diagnostic aid: a settings read that fails leaves
        // it off rather than failing the statement.
        s.Active = false;
    }
}

bool SqlMonRecording()
{
    return SqlMonState().Active && SqlMonState().Recording;
}

quint64 SqlMonStatementCount()
{
    return QueryStatementCount();
}
