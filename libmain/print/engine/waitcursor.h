#pragma once

#include <QCursor>
#include <QGuiApplication>

// The hourglass for the duration of a scope, put back however the scope
// ends; nothing without an application of windows.
class TWaitCursor {
public:
    TWaitCursor() : shown_(qGuiApp != nullptr)
    {
        if (shown_)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~TWaitCursor()
    {
        if (shown_)
            QGuiApplication::restoreOverrideCursor();
    }
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;

private:
    bool shown_;
};
