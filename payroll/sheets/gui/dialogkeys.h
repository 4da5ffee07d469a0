#pragma once

#include <functional>

class QDialog;
class QKeyEvent;

// The keys of the sheets' dialogs: F2 closes with OK once ok() agrees
// (none: at once), F10 cancels. True when the key was one of them.
bool HandleDialogKeys(QDialog& dialog, const QKeyEvent& event, const std::function<bool()>& ok = nullptr);
