#include "libmain/sqlmon/sqlmonitor.h"

#include "libmain/db/queryrec.h"
#include "libmain/settings/lwsqlinifile.h"
#include "libmain/sqlmon/sqldata.h"

#include <QCoreApplication>
#include <QThread>

#include <atomic>

namespace {

std::atomic<quint64> g_statements{0};

// The store and its list belong to the main thread (the window shows them);
// a statement of another thread is counted but not recorded.
bool InMainThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

bool Recording()
{
    const TSqlMonState& s = SqlMonState();
    return s.Active && s.Recording && InMainThread();
}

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

void SqlMonBeforeQuery(const TLwQuery* query)
{
    if (!query)
        return;
    g_statements.fetch_add(1, std::memory_order_relaxed);
    if (!InMainThread())
        return;
    // The caller's context belongs to this statement, recorded or not.
    const TQueryRec context = QueryRec();
    QueryRec().Clear();
    if (!Recording())
        return;
    try {
        SqlData().AddStatement(*query, context.Kind, context.Name, context.Action);
    } catch (const std::exception&) {
    }
}

void SqlMonQueryError(const TLwQuery* query, const QString& message)
{
    if (!query || message.isEmpty() || !Recording())
        return;
    try {
        SqlData().SetError(query, message);
    } catch (const std::exception&) {
    }
}

void SqlMonAfterQuery(const TLwQuery* query)
{
    if (!query || !Recording())
        return;
    try {
        SqlData().SetFinished(query);
    } catch (const std::exception&) {
    }
}

bool SqlMonRecording()
{
    return SqlMonState().Active && SqlMonState().Recording;
}

quint64 SqlMonStatementCount()
{
    return g_statements.load(std::memory_order_relaxed);
}
