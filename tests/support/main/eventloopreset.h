#pragma once

#include <QCoreApplication>
#include <QEventLoop>
#include <QSignalBlocker>
#include <QTimer>
#include <gtest/gtest.h>

// Runs what a test left pending in the event loop once it ends, and undoes a
// request to quit the application made in it. A program that fails to start
// asks the application to quit, as it should; in the one process of the window
// tests that request would make every event loop of a later test (a modal
// dialog, a wait) return at once.
class EventLoopReset : public ::testing::EmptyTestEventListener {
public:
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        while (!LoopRuns()) {
            // Only the application's own loop takes the request back when it
            // ends. The signal that the application is about to quit was sent
            // with the request; it must not reach its listeners a second time.
            const QSignalBlocker quiet(QCoreApplication::instance());
            bool ended = false;
            QTimer::singleShot(0, QCoreApplication::instance(), [&ended] {
                ended = true;
                QCoreApplication::exit(0);
            });
            while (!ended)
                QCoreApplication::exec();
        }
    }

private:
    // True when a loop runs the pending events and then what comes after
    // them; false when it returned at once because the application quits.
    static bool LoopRuns()
    {
        bool ran = false;
        QEventLoop loop;
        QTimer::singleShot(0, &loop, [&ran, &loop] {
            ran = true;
            loop.quit();
        });
        loop.exec();
        return ran;
    }
};
