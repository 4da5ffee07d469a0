#pragma once

#include "tests/support/modalwatchdog.h"

#include <QApplication>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <deque>
#include <functional>

// What the user does with the modal windows that come up one after
// another: each step waits for a modal window of its object name and is
// run on it once the event loop is free.
class ModalSteps {
public:
    using Action = std::function<void(QWidget*)>;

    ModalSteps& Then(const QString& objectName, Action action)
    {
        steps_.push_back({objectName, std::move(action)});
        return *this;
    }
    // What to do with a modal window no step names, each time one comes up
    // (nullptr: such a window is none of the steps' business).
    ModalSteps& Otherwise(Action action)
    {
        otherwise_ = std::move(action);
        return *this;
    }
    void Start()
    {
        poll_.setInterval(10);
        QObject::connect(&poll_, &QTimer::timeout, [this] {
            QWidget* w = QApplication::activeModalWidget();
            if (!w || w == last_)
                return;
            if (steps_.empty() || w->objectName() != steps_.front().name) {
                if (!otherwise_)
                    return;
                last_ = w;
                QMetaObject::invokeMethod(
                    w, [w, action = otherwise_] { action(w); }, Qt::QueuedConnection);
                return;
            }
            last_ = w;
            Action action = std::move(steps_.front().action);
            steps_.pop_front();
            ++done_;
            QMetaObject::invokeMethod(
                w, [w, action] { action(w); }, Qt::QueuedConnection);
        });
        poll_.start();
    }
    int Done() const { return done_; }
    bool Finished() const { return steps_.empty(); }

private:
    struct Step {
        QString name;
        Action action;
    };
    std::deque<Step> steps_;
    Action otherwise_;
    QTimer poll_;
    QPointer<QWidget> last_;
    int done_ = 0;
    // The window of the next step is the steps' to answer.
    ModalWatchdog::Plan plan_{[this](QWidget* w) {
        return w != last_ && (otherwise_ || (!steps_.empty() && w->objectName() == steps_.front().name));
    }};
};
