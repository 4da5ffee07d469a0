#include "libmain/util/waitmessage.h"

#include <QMutex>

namespace {

// The message listener's thread never shows the window, but the window may be
// installed while another thread reads it.
QMutex g_waitLock;
TWaitWindow g_window;
bool g_open = false;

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

void ShowWaitMessage(qint64 maximum, const QString& text)
{
    const TWaitWindow window = Current();
    g_open = true;
    if (window.Show)
        window.Show(text, maximum);
}

void SetWaitPosition(qint64 position)
{
    const TWaitWindow window = Current();
    if (g_open && window.SetPosition)
        window.SetPosition(position);
}

void HideWaitMessage()
{
    if (!g_open)
        return;
    g_open = false;
    const TWaitWindow window = Current();
    if (window.Hide)
        window.Hide();
}
