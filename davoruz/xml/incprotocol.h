#pragma once

#include <QStringList>

#include <functional>

// The protocol of an operation over many cards or certificates: its lines
// are shown at the end, in the "Протокол" window that the windows layer
// installs; without one they go to an information message through the
// dialog seam. Nothing is shown for no lines.
using TProtocolWindow = std::function<void(const QStringList& lines)>;
TProtocolWindow SetProtocolWindow(TProtocolWindow window);
void ShowProtocol(const QStringList& lines);
