#include "davoruz/certs/gui/wholedavoruz.h"
#include "tests/support/main/davoruzseams.h"
#include "tests/support/main/programofmain.h"

namespace {

// The test executable given this runs Davoruz as its main installs it.
[[maybe_unused]] const bool kAsMain = RunTestsAsMain(&WholeDavoruzProgram, &DavoruzSeams);

} // namespace
