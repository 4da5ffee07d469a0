#pragma once

#include <QString>

#include <functional>

// The wait window of long steps (creating the private database, a download):
// it says what is happening and, when the step knows its size, how far it
// got. The window layer installs the window; without one, nothing is shown.
struct TWaitWindow {
    // Opens the window with the text and a gauge of the maximum (0: no
    // gauge, only the text).
    std::function<void(const QString& text, qint64 maximum)> Show;
    std::function<void(qint64 position)> SetPosition;
    std::function<void()> Hide;
};
// Installs the window; an empty one shows nothing. Returns the previous one.
TWaitWindow SetWaitWindow(TWaitWindow window);

// Opens the wait window (with the hourglass cursor); a second call replaces
// the text and the maximum of the open window.
void ShowWaitMessage(qint64 maximum, const QString& text = QString());
// Moves the gauge.
void SetWaitPosition(qint64 position);
// Closes the window and restores the cursor; nothing when none is open.
void HideWaitMessage();

// The wait window for the lifetime of the object, closed on every path.
class TWaitMessage {
public:
    explicit TWaitMessage(const QString& text, qint64 maximum = 0) { ShowWaitMessage(maximum, text); }
    ~TWaitMessage() { HideWaitMessage(); }
    TWaitMessage(const TWaitMessage&) = delete;
    TWaitMessage& operator=(const TWaitMessage&) = delete;
};
