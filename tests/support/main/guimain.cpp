#include <QApplication>
#include <gtest/gtest.h>

#include <ctime>

int main(int argc, char** argv)
{
    // Dates and times are pinned to one zone, whatever the machine says.
    qputenv("TZ", "Europe/Moscow");
    tzset();
    // Windows are created and driven without a screen.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                     : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
