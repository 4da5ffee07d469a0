#pragma once

#include <QList>

#include <functional>

// One entry of the program's report settings: loads its settings at start.
struct TReportSettingsEntry {
    std::function<bool()> Load;
};

// The program's report settings list, loaded by the workstation at start.
QList<TReportSettingsEntry>& ReportSettingsList();

// Loads every entry in order; false at the first that fails; true for an
// empty list.
bool LoadReportSettings(const QList<TReportSettingsEntry>& list);
