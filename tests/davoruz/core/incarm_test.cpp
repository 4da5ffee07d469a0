/*
 * Checks which command-line switches bring up the program's help and what the help says, by
 * putting a handler in place of the service that would display the lines.
 */
#include "davoruz/core/incarm.h"

#include "libmain/db/lwdatabaselist.h"

#include <gtest/gtest.h>

namespace {

class IncArmHelp : public ::testing::Test {
protected:
    void TearDown() override
    {
        // The handlers capture local variables of a test by reference, so they must be dropped
        // before another test could call them.
        ArmServices() = TArmServices();
        FreeCurDatabase();
    }
};

// "--help" is asked as "/?" and "-h" are, and the help names the program
// as its user starts it, not by the workstation's label.
TEST_F(IncArmHelp, each_help_switch_shows_the_switches_under_the_programs_own_name)
{
    for (const char* sw : {"/?", "-h", "--help"}) {
        QStringList shown;
        ArmServices().ShowCmdInfo = [&](TCustomArm&, const QStringList& lines) { shown = lines; };
        // The program is given with its full path, while the help must show only the file name,
        // davoruz.
        TIncArm arm({QStringLiteral("/usr/local/bin/davoruz"), QString::fromLatin1(sw)});
        arm.SetCurrent();
        EXPECT_TRUE(arm.ShowCmdHelp()) << sw;
        ASSERT_FALSE(shown.isEmpty()) << sw;
        EXPECT_TRUE(shown.first().startsWith(QStringLiteral("davoruz - "))) << shown.first().toStdString();
        EXPECT_TRUE(shown.contains(QStringLiteral("Запуск: davoruz [Параметры]"))) << sw;
        EXPECT_TRUE(shown.contains(QStringLiteral("  /Alias - Выбор алиаса"))) << sw;
    }
    bool shown = false;
    ArmServices().ShowCmdInfo = [&](TCustomArm&, const QStringList&) { shown = true; };
    // A switch that merely begins with "help" is not a request for help: the call returns false
    // and the handler is not reached.
    TIncArm arm({QStringLiteral("davoruz"), QStringLiteral("/help-me")});
    arm.SetCurrent();
    EXPECT_FALSE(arm.ShowCmdHelp());
    EXPECT_FALSE(shown);
}

} // namespace
