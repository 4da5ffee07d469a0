/*
 * Builds the data behind a year view and a month view of an employee's days. CalendarDayState
 * decides the state of one date, BuildYearGrid applies it to each day of the year, and
 * BuildMonthGrid takes those states over and adds the details of the unworked days. The year grid
 * must therefore be built first, for the same year.
 */
#include "payroll/work/taskcalendar.h"

#include "payroll/calc/unworkdays.h"

#include <QDate>

namespace {

const char16_t* const kWeekDays[7] = {u"Пн", u"Вт", u"Ср", u"Чт", u"Пт", u"Сб", u"Вс"};

} // namespace

int CalendarDayState(TDateTime date, TDateTime begDate, TDateTime endDate, const TUnworkedLookup& unworked)
{
    const double day = date.DatePart().Value();
    // Times of day are cut off before comparing. Hired on the 10th and dismissed on the 20th, the
    // employee has the 10th to the 19th inside; a zero end date leaves the period open.
    if (day < begDate.DatePart().Value() || (!endDate.IsZero() && day >= endDate.DatePart().Value()))
        return kCalOutside;
    if (unworked)
        if (const auto found = unworked(date))
            return found->State;
    return kCalWorkDay;
}

TYearGrid BuildYearGrid(int year, TDateTime begDate, TDateTime endDate, const TUnworkedLookup& unworked)
{
    TYearGrid grid;
    for (int m = 1; m <= 12; ++m) {
        const int days = QDate(year, m, 1).daysInMonth();
        for (int d = 1; d <= days; ++d) {
            // Rows are days and columns are months. Cells past the end of a month, such as 30
            // February, are not visited and keep kCalNoDay.
            TYearCell& cell = grid[size_t(d - 1)][size_t(m - 1)];
            cell.Date = TDateTime::FromDate(year, m, d);
            cell.WeekDay = QString::fromUtf16(kWeekDays[QDate(year, m, d).dayOfWeek() - 1]);
            cell.State = CalendarDayState(cell.Date, begDate, endDate, unworked);
        }
    }
    return grid;
}

int MonthWeekRows(int year, int month)
{
    const QDate first(year, month, 1);
    const int offset = first.dayOfWeek() - 1;
    // Adding 6 rounds the division up: 31 days starting on a Sunday give (6+31+6)/7 = 6 rows, and
    // 28 days starting on a Monday give 4.
    return (offset + first.daysInMonth() + 6) / 7;
}

std::vector<std::array<TMonthCell, 7>> BuildMonthGrid(const TYearGrid& year, int yearNumber, int month,
                                                      const TUnworkedLookup& unworked)
{
    const QDate first(yearNumber, month, 1);
    const int offset = first.dayOfWeek() - 1;
    const int days = first.daysInMonth();
    std::vector<std::array<TMonthCell, 7>> rows(size_t(MonthWeekRows(yearNumber, month)));
    // Here i counts cells from the Monday of the first week. If the 1st is a Wednesday, offset is
    // 2: day 1 lands in row 0, column 2, and day 6 in row 1, column 0.
    for (int i = offset; i < offset + days; ++i) {
        TMonthCell& cell = rows[size_t(i / 7)][size_t(i % 7)];
        cell.Day = i - offset + 1;
        cell.Date = TDateTime::FromDate(yearNumber, month, cell.Day);
        cell.State = year[size_t(cell.Day - 1)][size_t(month - 1)].State;
        // Details are looked up for days outside the employment too, but State stays as the year
        // grid has it.
        if (unworked)
            if (const auto found = unworked(cell.Date)) {
                cell.Codes = found->Codes;
                cell.Kind = found->Kind;
                cell.Comm = found->KindCaption();
                cell.TaskKeys = found->TaskKeys;
            }
    }
    return rows;
}
