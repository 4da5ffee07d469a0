#pragma once

#include "libmain/comp/lwskin.h"
#include "libmain/comp/lwstyle.h"
#include "libmain/forms/gridtools.h"
#include "libmain/start/programstart.h"
#include "libmain/update/versioninfo.h"
#include "platform/dialogs.h"
#include "tests/support/frameworkseams.h"
#include "tests/support/recordingdialogs.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <optional>

// The function whose set-up a program's main hands to RunProgram
// (WholeWagebookProgram, WholeDavoruzProgram): a play or a window test of
// the program installs what that very function returns, so that its lists,
// skins and framework windows are the ones the user meets.
using TProgramOfMain = TProgramSetup (*)();
// The reader of the seams a program's own parts fill beside the
// framework's (tests/support/main/<program>seams.h).
using TOwnSeams = TProgramSeams (*)();

// What InstallAsMain installed in this process: the function and the set-up
// it returned, and every program-wide seam and the dialog seam as the
// install left them; empty before.
struct TInstalledProgram {
    TProgramOfMain Program = nullptr;
    TProgramSetup Setup;
    TOwnSeams OwnSeams = nullptr;
    TProgramSeams Seams;
    IDialogs* Dialogs = nullptr;
};
inline std::optional<TInstalledProgram>& InstalledAsMain()
{
    static std::optional<TInstalledProgram> installed;
    return installed;
}

// The program-wide seams of the installed program as they stand now.
inline TProgramSeams SeamsNow(const TInstalledProgram& installed)
{
    TProgramSeams seams = FrameworkSeams();
    seams.append(installed.OwnSeams());
    return seams;
}

// Installs the program into the test's process as its main does before the
// workstation starts: InstallProgram over what program() returns; ownSeams
// reads the seams of the program's own parts. Once per
// process, as the program installs itself once (the books refuse a second
// registration); a process hosts one program, so asking for another one
// fails the test. Called from SetUpTestSuite: the program installs its own
// dialogs, whose place a test's recorded dialogs then take.
inline void InstallAsMain(TProgramOfMain program, TOwnSeams ownSeams)
{
    std::optional<TInstalledProgram>& installed = InstalledAsMain();
    if (!installed) {
        installed = TInstalledProgram{program, program(), ownSeams, {}, nullptr};
        InstallProgram(installed->Setup);
        installed->Seams = SeamsNow(*installed);
        installed->Dialogs = &Dialogs();
        return;
    }
    EXPECT_EQ(installed->Program, program) << "a test process installs one program";
}

// Fails the test unless the process runs the program as its main installs
// it: installed through InstallAsMain from the function main calls, and no
// program-wide switch or seam set otherwise since (each seam that differs
// is named). The dialog seam is main's, or a record of the test support's
// that a fixture holds for its tests.
inline void ExpectInstalledAsMain(TProgramOfMain program)
{
    const std::optional<TInstalledProgram>& installed = InstalledAsMain();
    ASSERT_TRUE(installed.has_value()) << "the program was not installed as its main installs it";
    EXPECT_EQ(installed->Program, program) << "another set-up than main's was installed";
    const TProgramSetup& main = installed->Setup;
    EXPECT_EQ(QCoreApplication::applicationName(), main.ApplicationName);
    EXPECT_EQ(GetProductName(), main.Caption);
    EXPECT_EQ(GridOwnMarking(), main.GridOwnMarking) << "the lists mark rows otherwise than the program's";
    EXPECT_EQ(GridCellTips(), main.GridCellTips);
    EXPECT_EQ(SkinsEnabled(), main.SkinsEnabled);
    EXPECT_EQ(ScaleEnabled(), main.ScaleEnabled);
    const QStringList changed = SeamsLeftOtherwise(installed->Seams, SeamsNow(*installed));
    EXPECT_TRUE(changed.isEmpty()) << "program-wide seams left otherwise than main installed them: "
                                   << changed.join(QStringLiteral("; ")).toStdString();
    EXPECT_TRUE(&Dialogs() == installed->Dialogs || dynamic_cast<RecordingDialogs*>(&Dialogs()))
        << "the dialog seam is neither the program's nor a record of the test support's";
}

// Sets back every switch and seam of the installed program that a test
// left otherwise, so that a fault is reported once, on the test that made
// it. The dialog seam is the window tests' listener's to hold.
inline void PutBackProgramAsMain()
{
    const std::optional<TInstalledProgram>& installed = InstalledAsMain();
    if (!installed)
        return;
    ApplyProgramSwitches(installed->Setup);
    PutBackSeams(installed->Seams, SeamsNow(*installed));
}
