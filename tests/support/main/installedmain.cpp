#include "tests/support/main/programofmain.h"

namespace {

// The test executable given this holds every test, from the install on, to
// the program its fixtures installed as its main installs it (a play whose
// processes each run one of two programs). Google Test deletes the listener.
[[maybe_unused]] const bool kAsInstalled = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new ProgramStaysAsMain);
    return true;
}();

} // namespace
