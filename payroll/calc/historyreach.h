#pragma once

#include "platform/datetime.h"

namespace ZpVm {
struct Program;
}

// How far back in the closed history the formulas of a run can read, found
// from their calls of the result sums: a count of months back from a task's
// month (the longest any call asks, year sums reaching back to January of
// their year), and the earliest month a call names by a fixed date or year.
// A call whose month count, shift, year or date is not a constant written
// in the formula could reach anywhere: the history is then read whole.
class THistoryReach {
public:
    void AddProgram(const ZpVm::Program& program);
    bool Unbounded() const { return unbounded_; }
    int MonthsBack() const { return monthsBack_; }
    TDateTime EarliestNamed() const { return earliestNamed_; }
    // A formula sums results of the parent or child calculation.
    bool ReadsRelatives() const { return relatives_; }

    // The first month to read for tasks from earliestTaskMonth on; 0 (all
    // of it) when unbounded. The year before the task month is always kept,
    // so a year-to-date sum of the task year and of the year before stays whole.
    TDateTime HistoryFrom(TDateTime earliestTaskMonth) const;

private:
    void Reach(int months);
    void Named(TDateTime month);

    bool unbounded_ = false;
    bool relatives_ = false;
    int monthsBack_ = 0;
    TDateTime earliestNamed_;
};
