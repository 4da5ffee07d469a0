#pragma once

#include "payroll/work/wgbkarm.h"

#include <QStringList>

// The program's own workstation, made current. The program makes it before
// it connects, and the workstation takes the current database for its own
// as it is made: held as a member of a fixture, it is made before the test
// makes its database current, so that the test's database keeps its name
// and is the workstation's database through the test, as the program's
// connected database is.
struct WagebookWorkstation {
    WagebookWorkstation() { arm.SetCurrent(); }
    TWgbkArm arm{QStringList{QStringLiteral("wagebook")}};
};
