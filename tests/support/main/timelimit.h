#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

// A test process runs many tests one after another; a test that hangs would
// hold the whole process until CTest's time-out and leave unsaid which test
// it was. Each test gets its own limit: a test that runs past it is named on
// the error stream and the process ends with a failure at once.
//
// The limit, in seconds, comes from LW_TEST_TIME_LIMIT (the test
// registration sets it); none or 0 means no limit.
//
// The limit is a quiet machine's: on a machine with more runnable jobs than
// cores (the suite beside other builds) every test takes longer for no fault
// of its own, so a second by the clock counts as one second divided by the
// jobs each core has (the load average over the cores, at least one, at most
// kMostJobsACore). A hang is still stopped, later on a busy machine.
class TestTimeLimit : public ::testing::EmptyTestEventListener {
public:
    // Jobs a core: the machine's, or another (the limit's own test).
    using JobsACore = double (*)();

    static constexpr double kMostJobsACore = 8;

    explicit TestTimeLimit(JobsACore jobs = MachineJobsACore) : seconds_(Seconds()), jobs_(jobs)
    {
        if (seconds_ > 0)
            watcher_ = std::thread([this] { Watch(); });
    }
    ~TestTimeLimit() override
    {
        if (!watcher_.joinable())
            return;
        {
            const std::lock_guard lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        watcher_.join();
    }
    TestTimeLimit(const TestTimeLimit&) = delete;
    TestTimeLimit& operator=(const TestTimeLimit&) = delete;

    void OnTestStart(const ::testing::TestInfo& test) override
    {
        {
            const std::lock_guard lock(mutex_);
            running_ = std::string(test.test_suite_name()) + '.' + test.name();
            started_ = Clock::now();
            counted_ = 0;
        }
        changed_.notify_all();
    }

    // Heard after the other listeners' ends (listeners hear the end in
    // reverse order), so that a hang in their clean-up counts as the test's.
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        {
            const std::lock_guard lock(mutex_);
            running_.clear();
        }
        changed_.notify_all();
    }

private:
    using Clock = std::chrono::steady_clock;

    static int Seconds()
    {
        const char* value = std::getenv("LW_TEST_TIME_LIMIT");
        return value ? std::atoi(value) : 0;
    }

    // The load average of the last minute over the cores.
    static double MachineJobsACore()
    {
        double load = 0;
        if (std::FILE* file = std::fopen("/proc/loadavg", "r")) {
            if (std::fscanf(file, "%lf", &load) != 1)
                load = 0;
            std::fclose(file);
        }
        const unsigned cores = std::thread::hardware_concurrency();
        return cores > 0 ? load / cores : 1;
    }

    // Once a second (sooner when the test ends) the time since the last look
    // is counted, divided by the jobs a core has at that moment.
    void Watch()
    {
        std::unique_lock lock(mutex_);
        auto looked = Clock::now();
        while (!stop_) {
            if (running_.empty()) {
                changed_.wait(lock);
                looked = Clock::now();
                continue;
            }
            if (changed_.wait_for(lock, std::chrono::seconds(1)) == std::cv_status::no_timeout)
                continue; // a test started or ended: counted from its start
            const auto now = Clock::now();
            const double jobs = std::clamp(jobs_(), 1.0, kMostJobsACore);
            counted_ += std::chrono::duration<double>(now - std::max(looked, started_)).count() / jobs;
            looked = now;
            if (!running_.empty() && counted_ >= seconds_) {
                const double byClock = std::chrono::duration<double>(now - started_).count();
                std::fprintf(stderr,
                             "\n[  TIMEOUT ] %s ran longer than %d s and was stopped (%.0f s by the clock, the "
                             "machine at %.1f jobs a core)\n",
                             running_.c_str(), seconds_, byClock, jobs);
                std::fflush(stdout);
                std::fflush(stderr);
                std::_Exit(1);
            }
        }
    }

    const int seconds_;
    const JobsACore jobs_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::string running_;
    Clock::time_point started_;
    double counted_ = 0; // seconds of the running test, counted as a quiet machine's
    bool stop_ = false;
    std::thread watcher_;
};
