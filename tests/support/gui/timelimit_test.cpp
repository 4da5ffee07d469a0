#include "tests/support/main/timelimit.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

// The limit is watched in a child process: the one that runs past it ends.
struct LimitCase {
    const char* name;
    bool endsInTime;  // the test ends before its limit
    int exitCode;     // how the child process ends
    const char* said; // what it says on its error stream
};

class TimeLimitCases : public ::testing::TestWithParam<LimitCase> {};

TEST_P(TimeLimitCases, a_test_past_its_limit_is_named_and_ends_its_process_one_in_time_does_not)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const LimitCase c = GetParam();
    const std::string name = std::string(::testing::UnitTest::GetInstance()->current_test_suite()->name()) + '.'
                             + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    EXPECT_EXIT(
        {
            qputenv("LW_TEST_TIME_LIMIT", "1");
            TestTimeLimit limit;
            limit.OnTestStart(*::testing::UnitTest::GetInstance()->current_test_info());
            if (c.endsInTime) {
                limit.OnTestEnd(*::testing::UnitTest::GetInstance()->current_test_info());
                // Past the limit, with no test running: nothing may end it.
                std::this_thread::sleep_for(std::chrono::seconds(2));
                std::fprintf(stderr, "ended by itself\n");
                std::_Exit(0);
            }
            for (;;) // a hang: only the limit ends it
                std::this_thread::sleep_for(std::chrono::seconds(1));
        },
        ::testing::ExitedWithCode(c.exitCode), c.endsInTime ? std::string(c.said) : name + c.said);
}

INSTANTIATE_TEST_SUITE_P(Hangs, TimeLimitCases,
                         ::testing::Values(LimitCase{"runs_past_its_limit", false, 1,
                                                     " ran longer than 1 s and was stopped"},
                                           LimitCase{"ends_in_time", true, 0, "ended by itself"}),
                         [](const ::testing::TestParamInfo<LimitCase>& info) { return std::string(info.param.name); });

} // namespace
