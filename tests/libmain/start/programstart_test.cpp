/*
 * Starts the workstation with each spelling of the help switch and checks that the help text is
 * shown, no main window is built and the exit code is 0. The arm and main form come from factories
 * in the setup structure, and the help arrives through a replaceable program-wide service. A
 * separate test checks that applying the program switches turns on the grids' marking and cell
 * tips.
 */
#include "libmain/start/programstart.h"

#include "libmain/arm/customarm.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/forms/custommainform.h"
#include "libmain/forms/gridtools.h"

#include <gtest/gtest.h>

namespace {

class HelpSwitchTest : public ::testing::TestWithParam<const char*> {
protected:
    void TearDown() override
    {
        // The service installed by the test refers to that test's local variables, so it must be
        // replaced before anything else can call it.
        ArmServices() = TArmServices();
        FreeCurDatabase();
    }
};

TEST_P(HelpSwitchTest, shows_the_help_alone_and_ends_without_error)
{
    QStringList helpShown;
    ArmServices().ShowCmdInfo = [&](TCustomArm&, const QStringList& lines) { helpShown = lines; };
    int windows = 0;
    TProgramSetup setup;
    setup.ApplicationName = QStringLiteral("wagebook");
    setup.Caption = QStringLiteral("Wagebook");
    setup.CreateArm = [](const QStringList& arguments) { return std::make_unique<TCustomArm>(arguments); };
    setup.CreateMainForm = [&] {
        // Counts each form built; the count must stay 0 because the help ends the run before a
        // main window is needed.
        ++windows;
        return std::make_unique<TCustomMainForm>();
    };
    EXPECT_EQ(RunWorkstation(setup, {QStringLiteral("wagebook"), QString::fromLatin1(GetParam())}), 0);
    EXPECT_EQ(windows, 0);
    ASSERT_FALSE(helpShown.isEmpty());
    EXPECT_TRUE(helpShown.contains(QStringLiteral("  /? или /h - Это сообщение")));
}

INSTANTIATE_TEST_SUITE_P(Switches, HelpSwitchTest, ::testing::Values("/?", "-h", "/H", "--help"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             // Test names may hold only letters, digits and underscores, so the
                             // switches cannot name themselves. The names follow the order of the
                             // Values list; a fifth switch would fall into the last branch and
                             // repeat its name, which GoogleTest refuses.
                             return std::string(info.index == 0   ? "question_mark"
                                                : info.index == 1 ? "dash_h"
                                                : info.index == 2 ? "slash_H"
                                                                  : "double_dash_help");
                         });

TEST(ProgramSwitches, the_programs_switch_the_grids_own_marking_on)
{
    const bool marking = GridOwnMarking();
    const bool tips = GridCellTips();
    // Turned off first, so the true value seen below can only come from ApplyProgramSwitches. Both
    // settings are program-wide and are put back at the end for the tests that follow.
    SetGridOwnMarking(false);
    ApplyProgramSwitches(TProgramSetup());
    EXPECT_TRUE(GridOwnMarking());
    EXPECT_TRUE(GridCellTips());
    SetGridOwnMarking(marking);
    SetGridCellTips(tips);
}

} // namespace
