#pragma once

#include "tests/libmain/refs/gui/reflistwindows.h"

// The reference-book windows of a process that installs no program: the
// framework's list window is installed for the test's time, and the choice
// of a row goes back to no window after it, as the process began (a later
// test would otherwise meet a real modal list).
class RefWindows : public RefListWindows {
protected:
    void SetUp() override
    {
        RefListWindows::SetUp();
        InstallRefWindows();
    }
    void TearDown() override
    {
        SetRefSelectWindow(nullptr);
        RefListWindows::TearDown();
    }
};
