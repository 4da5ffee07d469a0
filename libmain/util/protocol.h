#pragma once

#include <QStringList>

#include <functional>

// The protocol of an operation over many items (errors and notes collected
// line by line): its lines are shown at the end, in the "Протокол" window
// that the windows layer installs at start; without one (a program without
// windows, a test) they go to an information message through the dialog
// seam. Nothing is shown for no lines.
using TProtocolWindow = std::function<void(const QStringList& lines)>;
// Installs the window; answers the one installed before.
TProtocolWindow SetProtocolWindow(TProtocolWindow window);
void ShowProtocol(const QStringList& lines);
