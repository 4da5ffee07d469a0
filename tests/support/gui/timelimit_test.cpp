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
    double jobsACore; // the machine's load over its cores, as the limit reads it
    int runs;         // seconds the test runs before it ends; -1: it hangs
    int exitCode;     // how the child process ends
    const char* said; // what it says on its error stream
};

double gJobsACore = 1;

double CaseJobsACore()
{
    return gJobsACore;
}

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
            gJobsACore = c.jobsACore;
            TestTimeLimit limit(CaseJobsACore);
            limit.OnTestStart(*::testing::UnitTest::GetInstance()->current_test_info());
            if (c.runs >= 0) {
                std::this_thread::sleep_for(std::chrono::seconds(c.runs));
                limit.OnTestEnd(*::testing::UnitTest::GetInstance()->current_test_info());
                // Past the limit, with no test running: nothing may end it.
                std::this_thread::sleep_for(std::chrono::seconds(2));
                std::fprintf(stderr, "ended by itself\n");
                std::_Exit(0);
            }
            for (;;) // a hang: only the limit ends it
                std::this_thread::sleep_for(std::chrono::seconds(1));
        },
        ::testing::ExitedWithCode(c.exitCode), c.runs >= 0 ? std::string(c.said) : name + c.said);
}

// A machine of eight jobs a core gives the test of a 1 s limit eight seconds
// by the clock: one of two seconds ends by itself. One of two jobs a core
// that hangs is stopped all the same, and says how busy the machine was.
INSTANTIATE_TEST_SUITE_P(
    Hangs, TimeLimitCases,
    ::testing::Values(LimitCase{"runs_past_its_limit", 1, -1, 1, " ran longer than 1 s and was stopped"},
                      LimitCase{"ends_in_time", 1, 0, 0, "ended by itself"},
                      LimitCase{"runs_past_its_limit_on_a_busy_machine", 2, -1, 1,
                                " ran longer than 1 s and was stopped \\([0-9]+ s by the clock, the machine at "
                                "2\\.0 jobs a core\\)"},
                      LimitCase{"runs_twice_its_limit_on_a_machine_of_eight_jobs_a_core", 8, 2, 0, "ended by itself"}),
    [](const ::testing::TestParamInfo<LimitCase>& info) { return std::string(info.param.name); });

} // namespace
