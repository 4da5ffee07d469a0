#pragma once

#include "platform/datetime.h"

#include <QString>

#include <array>
#include <functional>
#include <optional>
#include <vector>

struct TEmpUnWorkDay;

// The states of a calendar cell.
inline constexpr int kCalNoDay = -1;   // no such day in the month
inline constexpr int kCalWorkDay = 0;  // a day of the employment
inline constexpr int kCalUnworked = 1; // tasks keep the employee off work
inline constexpr int kCalOutside = 2;  // before hiring, or from dismissal on

// The unworked day of a date, if any.
using TUnworkedLookup = std::function<std::optional<TEmpUnWorkDay>(TDateTime date)>;

// The state of an employee's day: outside before the hiring date and from a
// non-zero dismissal date on (the dismissal day itself is outside), else the
// unworked day's state, else a day of work.
int CalendarDayState(TDateTime date, TDateTime begDate, TDateTime endDate, const TUnworkedLookup& unworked);

// One cell of the year view: day d of month m.
struct TYearCell {
    TDateTime Date;  // 0 for no such day
    QString WeekDay; // "Пн" .. "Вс"
    int State = kCalNoDay;
};
// Days 1..31 by months 1..12.
using TYearGrid = std::array<std::array<TYearCell, 12>, 31>;
TYearGrid BuildYearGrid(int year, TDateTime begDate, TDateTime endDate, const TUnworkedLookup& unworked);

// One cell of the month view.
struct TMonthCell {
    int Day = 0; // 0 outside the month
    TDateTime Date;
    int State = kCalNoDay;
    int Kind = 0; // of the unworked day: 1 sick leave, 2 vacation, 3 both
    QString Codes;
    QString Comm;
    QString TaskKeys;
};
// Weeks (Monday first) of the month; states from the year grid of the same
// year, the rest from the unworked days.
std::vector<std::array<TMonthCell, 7>> BuildMonthGrid(const TYearGrid& year, int yearNumber, int month,
                                                      const TUnworkedLookup& unworked);
// The number of week rows the month takes.
int MonthWeekRows(int year, int month);
