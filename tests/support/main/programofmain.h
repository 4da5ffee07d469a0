#pragma once

#include "libmain/start/programstart.h"
#include "tests/support/programinstall.h"

#include <gtest/gtest.h>

// A test executable of one program's windows runs that program as its main
// installs it: installed once, before the first test, through the function
// main hands to RunProgram, so that no fixture tests a hand-picked part of
// the program.
class InstallProgramOfMain : public ::testing::Environment {
public:
    explicit InstallProgramOfMain(TProgramOfMain program) : program_(program) {}
    void SetUp() override { InstallAsMain(program_); }

private:
    TProgramOfMain program_;
};

// Holds every test to that set-up: a test that leaves the process running
// another program, or a program-wide switch set otherwise than main sets
// it, fails; the switches are then set back, so that the fault is reported
// once, on the test that made it.
class ProgramStaysAsMain : public ::testing::EmptyTestEventListener {
public:
    explicit ProgramStaysAsMain(TProgramOfMain program) : program_(program) {}
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        ExpectInstalledAsMain(program_);
        if (const std::optional<TInstalledProgram>& installed = InstalledAsMain())
            ApplyProgramSwitches(installed->Setup);
    }

private:
    TProgramOfMain program_;
};

// Makes the test executable run program as its main installs it. Called
// once, from the initialiser of a variable in the executable's own program
// source (tests/support/main/<program>main.cpp); Google Test deletes what
// it is given.
inline bool RunTestsAsMain(TProgramOfMain program)
{
    ::testing::AddGlobalTestEnvironment(new InstallProgramOfMain(program));
    ::testing::UnitTest::GetInstance()->listeners().Append(new ProgramStaysAsMain(program));
    return true;
}
