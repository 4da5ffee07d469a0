#include <QCoreApplication>
#include <gtest/gtest.h>

#include "tests/support/main/isolation.h"

int main(int argc, char** argv)
{
    QTemporaryDir home;
    IsolateTestProcess(home);
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
