#pragma once

#include "libmain/comp/lwskin.h"
#include "libmain/comp/lwstyle.h"
#include "libmain/forms/gridtools.h"
#include "libmain/start/programstart.h"
#include "libmain/update/versioninfo.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <optional>

// The function whose set-up a program's main hands to RunProgram
// (WholeWagebookProgram, WholeDavoruzProgram): a play or a window test of
// the program installs what that very function returns, so that its lists,
// skins and framework windows are the ones the user meets.
using TProgramOfMain = TProgramSetup (*)();

// What InstallAsMain installed in this process: the function and the set-up
// it returned; empty before.
struct TInstalledProgram {
    TProgramOfMain Program = nullptr;
    TProgramSetup Setup;
};
inline std::optional<TInstalledProgram>& InstalledAsMain()
{
    static std::optional<TInstalledProgram> installed;
    return installed;
}

// Installs the program into the test's process as its main does before the
// workstation starts: InstallProgram over what program() returns. Once per
// process, as the program installs itself once (the books refuse a second
// registration); a process hosts one program, so asking for another one
// fails the test. Called from SetUpTestSuite: the program installs its own
// dialogs, whose place a test's recorded dialogs then take.
inline void InstallAsMain(TProgramOfMain program)
{
    std::optional<TInstalledProgram>& installed = InstalledAsMain();
    if (!installed) {
        installed = TInstalledProgram{program, program()};
        InstallProgram(installed->Setup);
        return;
    }
    EXPECT_EQ(installed->Program, program) << "a test process installs one program";
}

// Fails the test unless the process runs the program as its main installs
// it: installed through InstallAsMain from the function main calls, and no
// program-wide switch set otherwise since.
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
}
