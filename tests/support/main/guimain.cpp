#include <QApplication>
#include <gtest/gtest.h>

#include "tests/support/main/eventloopreset.h"
#include "tests/support/main/isolation.h"

int main(int argc, char** argv)
{
    QTemporaryDir home;
    IsolateTestProcess(home);
    // Windows are created and driven without a screen.
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new EventLoopReset);
    return RUN_ALL_TESTS();
}
