#pragma once

#include <gtest/gtest.h>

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
class TestTimeLimit : public ::testing::EmptyTestEventListener {
public:
    TestTimeLimit() : seconds_(Seconds())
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
            deadline_ = Clock::now() + std::chrono::seconds(seconds_);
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

    void Watch()
    {
        std::unique_lock lock(mutex_);
        while (!stop_) {
            if (running_.empty()) {
                changed_.wait(lock);
                continue;
            }
            if (changed_.wait_until(lock, deadline_) == std::cv_status::timeout && !running_.empty()
                && Clock::now() >= deadline_) {
                std::fprintf(stderr, "\n[  TIMEOUT ] %s ran longer than %d s and was stopped\n", running_.c_str(),
                             seconds_);
                std::fflush(stdout);
                std::fflush(stderr);
                std::_Exit(1);
            }
        }
    }

    const int seconds_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::string running_;
    Clock::time_point deadline_;
    bool stop_ = false;
    std::thread watcher_;
};
