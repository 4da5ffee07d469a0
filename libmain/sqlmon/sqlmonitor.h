#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>

class TSqlData;

// The SQL monitor's program-wide state. The monitor watches the query
// wrapper through its hooks (libmain/db/querywatch.h), which it installs as
// the program starts: it records only while active and recording, and only
// statements run in the program's main thread; it never throws.

// Decides once, as soon as the program's main window exists, whether the
// monitor starts with the program: the database setting boot/Monitor (yes
// when the program has no settings). Starting records in the background,
// without showing the window.
void AutoOpenSqlMonitor();

// True while statements are being recorded.
bool SqlMonRecording();

// Statements started since the process began, on every connection and
// thread, recorded or not (QueryStatementCount of the query wrapper).
quint64 SqlMonStatementCount();

// The monitor's flags. Active: the hooks may record (set by the automatic
// start and by showing the window; closing the window clears it when the
// window's "stop on exit" option is on). Recording: the window's start/stop
// switch.
struct TSqlMonState {
    bool Active = false;
    bool Recording = false;
    bool AutoStartChecked = false;
    bool AutoStarted = false;
};
TSqlMonState& SqlMonState();

// The store of the program, created on first use.
TSqlData& SqlData();

// What the monitor needs of the window layer, installed by it.
struct TSqlMonWindows {
    // Whether the program's main window exists.
    std::function<bool()> MainWindowExists;
    // Shows the monitor window, brings it forward or hides it.
    std::function<void()> Toggle;
};
TSqlMonWindows& SqlMonWindows();

// The toggle of the window layer; nothing without one.
void ToggleSqlMonitor();

// Reads the store's options (section SqlMonitor of the program settings).
void LoadSqlMonitorOptions();
