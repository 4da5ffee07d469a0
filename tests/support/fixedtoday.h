#pragma once

#include "libmain/util/dates.h"

// Holds the clock of Today() and Now() at one moment for its lifetime and
// gives the system's clock back after: a test that compares with "today"
// then sees one day however long it runs, across midnight too.
class FixedToday {
public:
    explicit FixedToday(TDateTime now)
    {
        SetTodayClock([now] { return now; });
    }
    ~FixedToday() { SetTodayClock({}); }
    FixedToday(const FixedToday&) = delete;
    FixedToday& operator=(const FixedToday&) = delete;
};
