/*
 * Answers the day questions of the unworked-day counts by passing them to the wrapped calendar,
 * one lookup per call with nothing cached here.
 */
#include "payroll/calc/clndrdays.h"

#include "payroll/refs/zpclndr.h"

bool TClndrDays::IsHoliday(TDateTime day) const
{
    TZpDay d;
    calendar_.GetDayNorm(day, d);
    return d.Holiday;
}

// Only the day-off mark decides; a holiday without it still has a norm.
bool TClndrDays::HasNorm(TDateTime day) const
{
    TZpDay d;
    calendar_.GetDayNorm(day, d);
    return !d.DayOff;
}

int TClndrDays::CountDays(bool withHolidays, TDateTime beg, TDateTime end) const
{
    return calendar_.CountDays(withHolidays, beg, end);
}

int TClndrDays::CountWorkDays(TDateTime beg, TDateTime end) const
{
    return calendar_.CountWorkDays(beg, end);
}
