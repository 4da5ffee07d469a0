/*
 * Runs Google Test under a QCoreApplication, with the process's own folders set before the
 * application or a test starts.
 */
#include <QCoreApplication>
#include <gtest/gtest.h>

#include "tests/support/main/isolation.h"
#include "tests/support/main/timelimit.h"

int main(int argc, char** argv)
{
    QTemporaryDir home;
    IsolateTestProcess(home);
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new TestTimeLimit);
    return RUN_ALL_TESTS();
}
