/*
 * Checks a month calendar: where the days fall in its table, how dates are stepped and clamped,
 * and how mouse, keys and the current date choose a day. The expected cells follow from the
 * weekday of the month's first day and the chosen start of the week. CellText and CurrentRow count
 * the line of weekday names as row 0, while the widget's own rows start below it, so the same day
 * has two row numbers.
 */
#include "libmain/comp/lwcalendar.h"

#include "libmain/util/dates.h"
#include "tests/support/literals.h"

#include <QHeaderView>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// startOfWeek is 1 for weeks starting on Monday and 0 for Sunday; the column counts from 0.
struct FirstDayCase {
    int startOfWeek;
    int year, month;
    int column; // of day 1 in the first day row
};

class CalendarFirstDay : public ::testing::TestWithParam<FirstDayCase> {};

} // namespace

TEST_P(CalendarFirstDay, puts_day_one_under_its_week_day)
{
    const FirstDayCase& c = GetParam();
    TLwCalendar calendar;
    calendar.SetStartOfWeek(c.startOfWeek);
    calendar.SetCalendarDate(D(c.year, c.month, 1));
    EXPECT_EQ(calendar.CellText(c.column, 1), QStringLiteral("1"));
    EXPECT_EQ(calendar.CurrentColumn(), c.column);
    EXPECT_EQ(calendar.CurrentRow(), 1);
    // The cells before day one are blank. September 2024 starts on a Sunday, so with Monday first
    // there are six of them.
    for (int col = 0; col < c.column; ++col)
        EXPECT_TRUE(calendar.CellText(col, 1).isEmpty()) << col;
    // The table widget does not count its header, so the day in row 1 above is in its row 0.
    EXPECT_EQ(calendar.currentRow(), 0);
    EXPECT_EQ(calendar.currentColumn(), c.column);
}

// April 2024 starts on a Monday: column 0 when weeks start on Monday, column 1 when they start on
// Sunday.
INSTANTIATE_TEST_SUITE_P(Months, CalendarFirstDay,
                         ::testing::Values(FirstDayCase{1, 2024, 4, 0},  // starts on Monday
                                           FirstDayCase{1, 2024, 9, 6},  // on Sunday
                                           FirstDayCase{1, 2024, 10, 1}, // on Tuesday
                                           FirstDayCase{0, 2024, 9, 0},  // Sunday first
                                           FirstDayCase{0, 2024, 4, 1}),
                         [](const auto& info) {
                             // The start of the week belongs in the name because April and
                             // September occur twice, and test names must differ.
                             return "start" + std::to_string(info.param.startOfWeek) + "_"
                                    + std::to_string(info.param.year) + "_" + std::to_string(info.param.month);
                         });

TEST(Calendar, names_the_week_days_from_the_first_day_of_the_week)
{
    TLwCalendar calendar;
    calendar.SetStartOfWeek(1);
    EXPECT_EQ(calendar.CellText(0, 0), QStringLiteral("Пн"));
    EXPECT_EQ(calendar.CellText(6, 0), QStringLiteral("Вс"));
    // The weekday names are the real header's texts as well as row 0 of CellText.
    EXPECT_EQ(calendar.horizontalHeaderItem(0)->text(), QStringLiteral("Пн"));
    calendar.SetStartOfWeek(0);
    EXPECT_EQ(calendar.CellText(0, 0), QStringLiteral("Вс"));
    EXPECT_EQ(calendar.CellText(1, 0), QStringLiteral("Пн"));
}

TEST(Calendar, the_last_day_of_a_long_month_starting_on_sunday_fits_the_sixth_row)
{
    TLwCalendar calendar;
    calendar.SetStartOfWeek(1);
    calendar.SetCalendarDate(D(2024, 3, 31)); // March 2024 starts on Friday
    // With Monday first, day 1 takes column 6 of row 1. Rows 2 to 5 hold days 2 to 29, which
    // leaves the 30th for column 0 of row 6.
    calendar.SetCalendarDate(D(2024, 9, 30));
    EXPECT_EQ(calendar.CellText(0, 6), QStringLiteral("30"));
    EXPECT_EQ(calendar.CurrentRow(), 6);
    EXPECT_TRUE(calendar.CellText(1, 6).isEmpty());
}

TEST(Calendar, setting_an_element_ignores_values_outside_the_date_and_fires_once_per_change)
{
    TLwCalendar calendar;
    calendar.SetCalendarDate(D(2024, 4, 15));
    int changes = 0;
    // Hooked up after the first date is set, so that change is not counted.
    calendar.OnChange = [&changes](TLwCalendar*) { ++changes; };
    calendar.SetDay(0);
    calendar.SetMonth(13);
    calendar.SetDay(31); // April has 30 days
    calendar.SetDay(15); // unchanged
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(calendar.Date(), D(2024, 4, 15));
    calendar.SetDay(30);
    // April 30 becomes February 29 in leap year 2024, and the step to 2023 then cuts it to the
    // 28th. With SetDay(30) that makes three changes, one for each call.
    calendar.SetMonth(2); // the 30th does not exist in February
    calendar.SetYear(2023);
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(calendar.Date(), D(2023, 2, 28));
    // Setting a date by hand ends the following of today's date.
    EXPECT_FALSE(calendar.UseCurrentDate());
}

TEST(Calendar, steps_months_and_years_keeping_the_day_when_the_month_has_it)
{
    TLwCalendar calendar;
    calendar.SetCalendarDate(D(2024, 3, 31));
    // The day is cut to the length of the new month: March 31 goes to February 29 in 2024, and
    // January 30 below to February 28 in 2023.
    calendar.PrevMonth();
    EXPECT_EQ(calendar.Date(), D(2024, 2, 29));
    calendar.SetCalendarDate(D(2023, 1, 30));
    calendar.NextMonth();
    EXPECT_EQ(calendar.Date(), D(2023, 2, 28));
    calendar.SetCalendarDate(D(2023, 12, 15));
    // Stepping past December or before January carries into the year.
    calendar.NextMonth();
    EXPECT_EQ(calendar.Date(), D(2024, 1, 15));
    calendar.PrevMonth();
    EXPECT_EQ(calendar.Date(), D(2023, 12, 15));
    calendar.SetCalendarDate(D(2024, 2, 29));
    calendar.NextYear();
    EXPECT_EQ(calendar.Date(), D(2025, 2, 28));
    calendar.SetCalendarDate(D(2024, 2, 29));
    calendar.PrevYear();
    EXPECT_EQ(calendar.Date(), D(2023, 2, 28));
}

TEST(Calendar, knows_leap_years_and_month_lengths)
{
    TLwCalendar calendar;
    // Century years are leap years only when 400 divides them: 2000 is one, 1900 and 2100 are not.
    EXPECT_TRUE(calendar.IsLeapYear(2000));
    EXPECT_TRUE(calendar.IsLeapYear(2024));
    EXPECT_FALSE(calendar.IsLeapYear(1900));
    EXPECT_FALSE(calendar.IsLeapYear(2023));
    EXPECT_EQ(calendar.DaysPerMonth(2024, 2), 29);
    EXPECT_EQ(calendar.DaysPerMonth(2100, 2), 28);
    EXPECT_EQ(calendar.DaysPerMonth(2024, 11), 30);
}

TEST(Calendar, a_click_on_a_day_chooses_it_and_a_read_only_calendar_cannot_be_moved)
{
    TLwCalendar calendar;
    calendar.SetStartOfWeek(1);
    calendar.resize(280, 210);
    calendar.show();
    // Mouse events and cell rectangles need a window that is really on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&calendar));
    calendar.SetCalendarDate(D(2024, 4, 10));
    // Monday the 1st is in column 0, so the 17th is in column 2 of row 3.
    const QRect cell = calendar.visualRect(calendar.model()->index(2, 2));
    // The same click is sent twice, first read-only and then not, so the first one failing to move
    // the date is due to the flag alone.
    calendar.SetReadOnly(true);
    QTest::mouseClick(calendar.viewport(), Qt::LeftButton, {}, cell.center());
    QTest::keyClick(&calendar, Qt::Key_Right);
    EXPECT_EQ(calendar.Date(), D(2024, 4, 10));
    calendar.SetReadOnly(false);
    QTest::mouseClick(calendar.viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(calendar.Date(), D(2024, 4, 17));
    // A click beside the month chooses nothing.
    QTest::mouseClick(calendar.viewport(), Qt::LeftButton, {},
                      calendar.visualRect(calendar.model()->index(5, 6)).center());
    // Row 5, column 6 of the table would be day 42, beyond April's 30.
    EXPECT_EQ(calendar.Date(), D(2024, 4, 17));
    QTest::keyClick(&calendar, Qt::Key_Down);
    EXPECT_EQ(calendar.Date(), D(2024, 4, 24));
    // A week after the 24th would be April 31, so the key is ignored and does not run on into May.
    QTest::keyClick(&calendar, Qt::Key_Down); // would leave the month
    EXPECT_EQ(calendar.Date(), D(2024, 4, 24));
}

TEST(Calendar, using_the_current_date_shows_today)
{
    // The clock is fixed before the calendar is made, because a new calendar takes today's date at
    // once.
    SetTodayClock([] { return TDateTime::FromDate(2025, 6, 7); });
    TLwCalendar calendar;
    EXPECT_EQ(calendar.Date(), D(2025, 6, 7));
    calendar.SetCalendarDate(D(2020, 1, 1));
    calendar.SetUseCurrentDate(true);
    EXPECT_EQ(calendar.Date(), D(2025, 6, 7));
    // The clock is shared by the process; other tests need the real one back.
    SetTodayClock(nullptr);
}
