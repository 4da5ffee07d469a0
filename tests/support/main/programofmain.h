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
    InstallProgramOfMain(TProgramOfMain program, TOwnSeams ownSeams) : program_(program), ownSeams_(ownSeams) {}
    void SetUp() override { InstallAsMain(program_, ownSeams_); }

private:
    TProgramOfMain program_;
    TOwnSeams ownSeams_;
};

// Holds every test to that set-up: a test that leaves the process running
// another program, or a program-wide switch or seam (a window, hook,
// service or registry entry the install filled) set otherwise than main
// set it, fails naming it; they are then set back, so that the fault is
// reported once, on the test that made it. A seam a test replaces for its
// duration (the printer, an export action) is its to put back.
class ProgramStaysAsMain : public ::testing::EmptyTestEventListener {
public:
    explicit ProgramStaysAsMain(TProgramOfMain program) : program_(program) {}
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        ExpectInstalledAsMain(program_);
        PutBackProgramAsMain();
    }

private:
    TProgramOfMain program_;
};

// Makes the test executable run program as its main installs it; ownSeams
// reads the seams of the program's own parts. Called
// once, from the initialiser of a variable in the executable's own program
// source (tests/support/main/<program>main.cpp); Google Test deletes what
// it is given.
inline bool RunTestsAsMain(TProgramOfMain program, TOwnSeams ownSeams)
{
    ::testing::AddGlobalTestEnvironment(new InstallProgramOfMain(program, ownSeams));
    ::testing::UnitTest::GetInstance()->listeners().Append(new ProgramStaysAsMain(program));
    return true;
}
