#include "admin/gui/wholegatehouse.h"
#include "tests/support/main/gatehouseseams.h"
#include "tests/support/main/programofmain.h"

namespace {

// The test executable given this runs Gatehouse as its main installs it.
[[maybe_unused]] const bool kAsMain = RunTestsAsMain(&WholeGatehouseProgram, &GatehouseSeams);

} // namespace
