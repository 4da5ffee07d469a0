/*
 * Keeps the progress of a long step and passes it on to the installed window. Each operation
 * copies the window through Current and runs its callbacks after the lock is released, so a
 * callback may call these functions again without a deadlock. The lock guards the window alone,
 * not the open flag or the counter.
 */
#include "libmain/util/waitmessage.h"

#include <QMutex>

namespace {

// The message listener's thread never shows the window, but the window may be
// installed while another thread reads it.
QMutex g_waitLock;
TWaitWindow g_window;
bool g_open = false;
qint64 g_position = 0;

TWaitWindow Current()
{
    QMutexLocker lock(&g_waitLock);
    return g_window;
}

} // namespace

TWaitWindow SetWaitWindow(TWaitWindow window)
{
    QMutexLocker lock(&g_waitLock);
    TWaitWindow previous = std::move(g_window);
    g_window = std::move(window);
    return previous;
}

namespace {

void Show(qint64 maximum, const QString& text, bool breakable)
{
    const TWaitWindow window = Current();
    g_open = true;
    g_position = 0;
    if (window.Show)
        window.Show(text, maximum);
    if (window.SetBreakable)
        window.SetBreakable(breakable);
}

} // namespace

void ShowWaitMessage(qint64 maximum, const QString& text)
{
    Show(maximum, text, true);
}

void ShowWaitMessageNoCancel(qint64 maximum, const QString& text)
{
    Show(maximum, text, false);
}

void SetWaitPosition(qint64 position)
{
    // The counter moves even while no window is open, but Show sets it back to 0.
    g_position = position;
    const TWaitWindow window = Current();
    if (g_open && window.SetPosition)
        window.SetPosition(position);
}

void StepWaitMessage(qint64 delta)
{
    SetWaitPosition(g_position + delta);
}

bool WaitMessageCancelled()
{
    const TWaitWindow window = Current();
    return g_open && window.Cancelled && window.Cancelled();
}

void HideWaitMessage()
{
    if (!g_open)
        return;
    // Cleared before the callback, so a nested hide returns at once.
    g_open = false;
    const TWaitWindow window = Current();
    if (window.Hide)
        window.Hide();
}
