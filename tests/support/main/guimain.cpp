#include <QApplication>
#include <gtest/gtest.h>

#include "tests/support/main/eventloopreset.h"
#include "tests/support/main/isolation.h"
#include "tests/support/main/leftoverwindows.h"
#include "tests/support/main/timelimit.h"
#include "tests/support/modalwatchdog.h"

int main(int argc, char** argv)
{
    QTemporaryDir home;
    IsolateTestProcess(home);
    // Windows are created and driven without a screen.
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // A modal window the test did not plan for fails it within seconds
    // instead of waiting for the run's time-out.
    ModalWatchdog watchdog(3000);
    // Listeners hear the end of a test in reverse order: the leftovers are
    // looked for once the pending events have run, and the time limit covers
    // both.
    ::testing::UnitTest::GetInstance()->listeners().Append(new TestTimeLimit);
    ::testing::UnitTest::GetInstance()->listeners().Append(new LeftoverWindows);
    ::testing::UnitTest::GetInstance()->listeners().Append(new EventLoopReset);
    return RUN_ALL_TESTS();
}
