#include "payroll/exchange/gui/wholewagebook.h"
#include "tests/support/main/programofmain.h"
#include "tests/support/main/wagebookseams.h"

namespace {

// The test executable given this runs Wagebook as its main installs it.
[[maybe_unused]] const bool kAsMain = RunTestsAsMain(&WholeWagebookProgram, &WagebookSeams);

} // namespace
