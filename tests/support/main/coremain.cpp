#include <QCoreApplication>
#include <gtest/gtest.h>

#include <ctime>

int main(int argc, char** argv)
{
    // Dates and times are pinned to one zone, whatever the machine says.
    qputenv("TZ", "Europe/Moscow");
    tzset();
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
