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
    // Whether the user may ask to stop (a cancel button, the window's close);
    // called right after Show.
    std::function<void(bool breakable)> SetBreakable;
    // Whether the user asked to stop since the window was shown.
    std::function<bool()> Cancelled;
};
// Installs the window; an empty one shows nothing. Returns the previous one.
TWaitWindow SetWaitWindow(TWaitWindow window);

// Opens the wait window (with the hourglass cursor); a second call replaces
// the text and the maximum of the open window. The user may ask to stop
// (WaitMessageCancelled); a step that cannot stop opens it with
// ShowWaitMessageNoCancel, whose window offers no cancel and ignores a close.
void ShowWaitMessage(qint64 maximum, const QString& text = QString());
void ShowWaitMessageNoCancel(qint64 maximum, const QString& text = QString());
// Sets the caller's progress counter and moves the gauge: with a maximum the
// gauge shows the counter modulo the maximum (a counter that runs past it
// starts again from the left), without one the counter itself.
void SetWaitPosition(qint64 position);
// The counter moved by delta.
void StepWaitMessage(qint64 delta);
// True once the user asked to stop the step the open window shows.
bool WaitMessageCancelled();
// Closes the window and restores the cursor; nothing when none is open.
void HideWaitMessage();

// The wait window for the lifetime of the object, closed on every path.
class TWaitMessage {
public:
    explicit TWaitMessage(const QString& text, qint64 maximum = 0) { ShowWaitMessageNoCancel(maximum, text); }
    ~TWaitMessage() { HideWaitMessage(); }
    TWaitMessage(const TWaitMessage&) = delete;
    TWaitMessage& operator=(const TWaitMessage&) = delete;
};
