/*
 * Checks TDateTime's count of days, a double with 0 at 30 December 1899, against QDate in both
 * directions. Dates are turned into day numbers by FromDate and TryFromDate, and day numbers are
 * split again by Decode and the ToQDate family. The cases cover values far outside the calendar,
 * fractions on both sides of zero, and whole days across years 1 to 9999 with a margin at either
 * end. One value is built during static initialisation and looked at only once the tests run.
 */
#include "platform/datetime.h"

#include "platform/exception.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <tuple>

namespace {

// Made while the program starts, before main: the calendar's epoch must
// already be there (it once was made at start too, in an order nobody chose).
const TDateTime kMadeAtStart = TDateTime::FromDate(2024, 3, 1);

TEST(DateTimeConstants, a_date_made_while_the_program_starts_is_that_date)
{
    EXPECT_EQ(kMadeAtStart.ToQDate(), QDate(2024, 3, 1));
}

// Values a damaged file brings: each once undefined behaviour (a signed
// overflow, a double cast to an integer it does not fit) and a garbage day.
TEST(DateTimeOutOfRange, has_no_day_and_gives_invalid_dates_instead_of_garbage)
{
    const double values[] = {1e12,
                             -1e12,
                             1e300,
                             -1e300,
                             std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::max()};
    for (double days : values) {
        const TDateTime value(days);
        EXPECT_FALSE(value.IsValid()) << days;
        EXPECT_FALSE(value.ToQDate().isValid()) << days;
        EXPECT_FALSE(value.ToQTime().isValid()) << days;
        EXPECT_FALSE(value.ToQDateTime().isValid()) << days;
        int year = -1, month = -1, day = -1;
        value.Decode(year, month, day);
        // The three parts start at -1, which would sum to -10101, so a Decode that left them alone
        // fails here just as one that gave a garbage day would.
        EXPECT_EQ(year * 10000 + month * 100 + day, 0) << days;
    }
}

TEST(DateTimeOutOfRange, leaves_the_days_of_the_calendar_as_they_were)
{
    struct Case {
        double days;
        QDateTime moment;
    };
    // The fraction is the time of day and counts forward even below zero: -1.25 is day -1, 29
    // December, at a quarter of a day, 06:00, and not 18:00 on the 28th.
    const Case cases[] = {
        {0, QDateTime(QDate(1899, 12, 30), QTime(0, 0))},     {46096.75, QDateTime(QDate(2026, 3, 15), QTime(18, 0))},
        {-1.25, QDateTime(QDate(1899, 12, 29), QTime(6, 0))}, {2958465, QDateTime(QDate(9999, 12, 31), QTime(0, 0))},
        {-693593, QDateTime(QDate(1, 1, 1), QTime(0, 0))},
    };
    for (const Case& c : cases) {
        const TDateTime value(c.days);
        EXPECT_TRUE(value.IsValid()) << c.days;
        EXPECT_EQ(value.ToQDateTime(), c.moment) << c.days;
    }
}

// The calendar is reckoned by day numbers for years 1 to 9999: every day of
// them, and the days around, must be the day QDate makes of it.
TEST(DateTimeCalendar, decodes_and_makes_every_day_as_qdate_does)
{
    const QDate epoch(1899, 12, 30);
    int checked = 0;
    // Day -693593 is 1 January of year 1 and day 2958465 is 31 December 9999. The 400 days more on
    // each side cross into year -1, as QDate has no year 0, and into year 10000.
    for (qint64 n = -693593 - 400; n <= 2958465 + 400; ++n) {
        const QDate expected = epoch.addDays(n);
        int year = 0, month = 0, day = 0;
        TDateTime(double(n)).Decode(year, month, day);
        ASSERT_EQ(QDate(year, month, day), expected) << n;
        TDateTime made;
        ASSERT_TRUE(TDateTime::TryFromDate(expected.year(), expected.month(), expected.day(), made)) << n;
        ASSERT_EQ(made.Value(), double(n)) << n;
        ++checked;
    }
    // From -693593 to 2958465 with both ends counted there are 3652059 days, and the two margins
    // add 800.
    EXPECT_EQ(checked, 3652059 + 800);
}

TEST(DateTimeCalendar, decodes_a_moment_into_its_day_either_side_of_the_epoch)
{
    // Day 45352 is 1 March 2024. The first value lies 86 seconds before midnight and keeps its
    // day, the second about a hundredth of a millisecond, so it rounds up to the next. Below zero
    // the day is cut towards zero: -1.75 is day -1.
    const struct {
        double days;
        int year, month, day;
    } cases[] = {
        {45352.999, 2024, 3, 1}, {45352.9999999999, 2024, 3, 2}, // within a millisecond of midnight
        {-0.5, 1899, 12, 30},    {-1.75, 1899, 12, 29},          {60.25, 1900, 2, 28}, {61.5, 1900, 3, 1},
        {36585, 2000, 2, 29},    {2958465.5, 9999, 12, 31},      {-693593.5, 1, 1, 1}, {-693594, -1, 12, 31},
    };
    for (const auto& c : cases) {
        int year = 0, month = 0, day = 0;
        TDateTime(c.days).Decode(year, month, day);
        EXPECT_EQ(std::make_tuple(year, month, day), std::make_tuple(c.year, c.month, c.day)) << c.days;
    }
}

TEST(DateTimeCalendar, refuses_dates_that_do_not_exist)
{
    const struct {
        int year, month, day;
        bool exists;
    } cases[] = {
        {2024, 2, 29, true},  {2023, 2, 29, false}, {1900, 2, 29, false}, {2000, 2, 29, true},
        {2024, 4, 31, false}, {2024, 0, 1, false},  {2024, 13, 1, false}, {2024, 1, 0, false},
        {0, 1, 1, false},     {-1, 1, 1, true},     {10000, 1, 1, true},  {1, 1, 1, true},
    };
    for (const auto& c : cases) {
        // 77 is a marker: a refused date must leave the caller's value as it was.
        TDateTime made(77);
        EXPECT_EQ(TDateTime::TryFromDate(c.year, c.month, c.day, made), c.exists)
            << c.year << "-" << c.month << "-" << c.day;
        const QDate expected(c.year, c.month, c.day);
        EXPECT_EQ(made.Value(), c.exists ? double(QDate(1899, 12, 30).daysTo(expected)) : 77.0);
        if (c.exists)
            EXPECT_EQ(TDateTime::FromDate(c.year, c.month, c.day).Value(), made.Value());
        else
            EXPECT_THROW(TDateTime::FromDate(c.year, c.month, c.day), Exception);
    }
}

} // namespace
