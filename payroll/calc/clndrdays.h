#pragma once

#include "payroll/calc/unworkdays.h"

class TZpClndr;

// A work calendar as the day counts of the unworked days see it. The
// calendar is not owned; years it lacks are generated from its template.
class TClndrDays : public TDayCalendar {
public:
    explicit TClndrDays(TZpClndr& calendar) : calendar_(calendar) {}
    bool IsHoliday(TDateTime day) const override;
    bool HasNorm(TDateTime day) const override;
    int CountDays(bool withHolidays, TDateTime beg, TDateTime end) const override;
    int CountWorkDays(TDateTime beg, TDateTime end) const override;

private:
    TZpClndr& calendar_;
};
