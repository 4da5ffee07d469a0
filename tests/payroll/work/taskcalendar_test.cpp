/*
 * Checks how the calendar of one employee is laid out by year and by month, and how a single day
 * gets its state. The year grid is indexed by day less one, then by month less one. The month grid
 * is made from it and indexed by week row, then by weekday from Monday. Tasks reach both through a
 * callback asked by date, and null stands for no tasks.
 */
#include "payroll/work/taskcalendar.h"

#include "payroll/calc/unworkdays.h"
#include "tests/support/literals.h"

#include <gtest/gtest.h>

namespace {

// A vacation task keeps the employee off work on 10 to 12 March 2024.
std::optional<TEmpUnWorkDay> March10To12(TDateTime date)
{
    // Both ends belong to the vacation: the 10th and the 12th get a day, the 9th and the 13th get
    // nothing.
    if (date.Value() < D(2024, 3, 10).Value() || date.Value() > D(2024, 3, 12).Value())
        return std::nullopt;
    TEmpUnWorkDay day;
    day.Date = date;
    day.State = kCalUnworked;
    day.Kind = 2;
    day.Codes = QStringLiteral("120");
    day.TaskKeys = QStringLiteral("5");
    return day;
}

} // namespace

TEST(TaskCalendar, a_february_of_a_common_year_has_no_days_29_to_31)
{
    const TYearGrid year = BuildYearGrid(2023, D(2000, 1, 1), TDateTime(), nullptr);
    for (int d = 29; d <= 31; ++d)
        EXPECT_EQ(year[size_t(d - 1)][1].State, kCalNoDay) << d;
    // Index 27 is the 28th, the last day that February 2023 has.
    EXPECT_EQ(year[27][1].State, kCalWorkDay);
    EXPECT_EQ(year[27][1].WeekDay, QStringLiteral("Вт"));
    const TYearGrid leap = BuildYearGrid(2024, D(2000, 1, 1), TDateTime(), nullptr);
    EXPECT_EQ(leap[28][1].State, kCalWorkDay);
    EXPECT_EQ(leap[29][1].State, kCalNoDay);
    EXPECT_EQ(leap[30][3].State, kCalNoDay) << "30 April is the last";
}

TEST(TaskCalendar, a_month_takes_as_many_week_rows_as_its_first_weekday_and_length_need)
{
    struct Case {
        int year, month, rows;
    };
    // The rows are the days before the 1st, counted from Monday, plus the month's length, divided
    // by 7 and rounded up: October 2023 gives 6 + 31 = 37, so 6 rows; February 2015 gives 6 + 28 =
    // 34, so 5.
    const Case cases[] = {
        {2023, 10, 6}, // 31 days from a Sunday
        {2024, 9, 6},  // 30 days from a Sunday
        {2021, 2, 4},  // 28 days from a Monday
        {2024, 3, 5},  // 31 days from a Friday
        {2015, 2, 5},  // 28 days from a Sunday
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MonthWeekRows(c.year, c.month), c.rows) << c.year << '-' << c.month;
        const TYearGrid year = BuildYearGrid(c.year, D(2000, 1, 1), TDateTime(), nullptr);
        EXPECT_EQ(int(BuildMonthGrid(year, c.year, c.month, nullptr).size()), c.rows);
    }
}

TEST(TaskCalendar, days_before_hiring_and_from_dismissal_on_are_outside_and_hide_their_tasks)
{
    struct Case {
        int day;
        int state;
    };
    const TDateTime hired = D(2024, 3, 11);
    const TDateTime dismissed = D(2024, 3, 20);
    // The 10th has a task but precedes the hiring on the 11th, so being outside wins. The day of
    // dismissal itself, the 20th, is already outside.
    const Case cases[] = {{9, kCalOutside},  {10, kCalOutside}, {11, kCalUnworked}, {12, kCalUnworked},
                          {13, kCalWorkDay}, {19, kCalWorkDay}, {20, kCalOutside},  {21, kCalOutside}};
    for (const Case& c : cases)
        EXPECT_EQ(CalendarDayState(D(2024, 3, c.day), hired, dismissed, March10To12), c.state) << c.day;
    // An empty dismissal date sets no upper bound, so even a day years later is a working one.
    EXPECT_EQ(CalendarDayState(D(2030, 1, 1), hired, TDateTime(), March10To12), kCalWorkDay);
}

TEST(TaskCalendar, the_month_view_places_days_under_their_weekdays_with_the_year_states_and_task_codes)
{
    const TYearGrid year = BuildYearGrid(2024, D(2024, 3, 2), TDateTime(), March10To12);
    const auto weeks = BuildMonthGrid(year, 2024, 3, March10To12);
    ASSERT_EQ(weeks.size(), 5u);
    // 1 March 2024 is a Friday.
    EXPECT_EQ(weeks[0][3].State, kCalNoDay);
    EXPECT_EQ(weeks[0][3].Day, 0);
    EXPECT_EQ(weeks[0][4].Day, 1);
    EXPECT_EQ(weeks[0][4].State, kCalOutside);
    // 2 March is the day of hiring and a Saturday; the state does not set weekends apart.
    EXPECT_EQ(weeks[0][5].State, kCalWorkDay);
    // Four empty cells precede the 1st, so the 10th is cell 4 + 9 = 13 counted from zero: row 1,
    // column 6, a Sunday.
    const TMonthCell& tenth = weeks[1][6];
    EXPECT_EQ(tenth.Day, 10);
    EXPECT_EQ(tenth.State, kCalUnworked);
    EXPECT_EQ(tenth.Kind, 2);
    EXPECT_EQ(tenth.Codes, QStringLiteral("120"));
    EXPECT_EQ(tenth.Comm, QStringLiteral("Отпуск"));
    EXPECT_EQ(weeks[4][6].Day, 31);
}
