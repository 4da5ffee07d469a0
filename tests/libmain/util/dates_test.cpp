/*
 * Pins down the date helpers with fixed calendar dates, many of them around the end of February,
 * where month arithmetic most easily slips. The first test puts in a clock of its own and then
 * hands time back to the system. The longer rule sets run from tables, and a failing row prints
 * its dates as numbers.
 */
#include "libmain/util/dates.h"

#include "platform/exception.h"
#include "tests/support/literals.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace {

TEST(Today, answers_the_clock_set_for_tests_and_returns_to_the_system)
{
    SetTodayClock([] { return D(2024, 5, 15) + 0.75; });
    EXPECT_EQ(Today(), D(2024, 5, 15));
    EXPECT_EQ(Now(), D(2024, 5, 15) + 0.75);
    // An empty function brings the system clock back; left out, later tests in the same process
    // would still see 15 May 2024.
    SetTodayClock({});
    const QDateTime before = QDateTime::currentDateTime();
    const TDateTime now = Now();
    const QDateTime after = QDateTime::currentDateTime();
    // The millisecond of slack on either side allows for rounding, since the value keeps the time
    // as a fraction of a day.
    EXPECT_GE(now.ToQDateTime(), before.addMSecs(-1));
    EXPECT_LE(now.ToQDateTime(), after.addMSecs(1));
    EXPECT_EQ(Today(), TDateTime::FromQDate(QDate::currentDate()));
}

TEST(MonthBounds, give_first_and_last_days_without_time)
{
    const TDateTime d = D(2024, 2, 14) + 0.5;
    EXPECT_EQ(FirstDayOfMonth(d), D(2024, 2, 1));
    EXPECT_EQ(LastDayOfMonth(d), D(2024, 2, 29));
    EXPECT_EQ(LastDayOfMonth(D(2023, 2, 3)), D(2023, 2, 28));
    EXPECT_EQ(LastDayOfMonth(TDateTime()), TDateTime());
    EXPECT_EQ(FirstDayOfYear(d), D(2024, 1, 1));
    EXPECT_EQ(LastDayOfYear(d), D(2024, 12, 31));
    EXPECT_EQ(FirstDayOfPrevMonth(D(2024, 1, 20)), D(2023, 12, 1));
    EXPECT_EQ(LastDayOfPrevMonth(D(2024, 3, 31)), D(2024, 2, 29));
    EXPECT_EQ(DaysInMonthOf(2024, 2), 29);
    EXPECT_EQ(DaysInMonthOf(1900, 2), 28);
    EXPECT_EQ(DaysInMonthOf(2024, 13), 0);
}

// Month 14 of 2023 becomes February 2024, and zero or negative parts count back, so day 0 of March
// is the last of February. A result past the year 9999 throws, as 32 December 9999 does.
TEST(MakeDate, carries_surplus_months_and_days_forward)
{
    EXPECT_EQ(MakeDate(2023, 14, 1), D(2024, 2, 1));
    EXPECT_EQ(MakeDate(2024, 1, 32), D(2024, 2, 1));
    EXPECT_EQ(MakeDate(2024, 2, 30), D(2024, 3, 1));
    EXPECT_EQ(MakeDate(2024, 0, 1), D(2023, 12, 1));
    EXPECT_EQ(MakeDate(2024, -11, 1), D(2023, 1, 1));
    EXPECT_EQ(MakeDate(2024, 3, 0), D(2024, 2, 29));
    EXPECT_THROW(MakeDate(10000, 1, 1), Exception);
    EXPECT_THROW(MakeDate(9999, 12, 32), Exception);
    EXPECT_THROW(MakeDate(0, 12, 1), Exception);
}

struct IncCase {
    int months;
    TDateTime from;
    TDateTime to;
};

// A month end stays a month end, so 29 February plus one month gives 31 March; other days are cut
// to fit. A shift by zero returns the value with its time, while the shifted noon loses it.
TEST(IncMonthEx, keeps_month_ends_and_cuts_days_that_do_not_fit)
{
    const IncCase cases[] = {
        {1, D(2024, 1, 31), D(2024, 2, 29)},       {1, D(2023, 1, 30), D(2023, 2, 28)},
        {1, D(2024, 1, 15), D(2024, 2, 15)},       {-1, D(2024, 3, 31), D(2024, 2, 29)},
        {1, D(2024, 2, 29), D(2024, 3, 31)},       {1, D(2024, 4, 30), D(2024, 5, 31)},
        {12, D(2024, 2, 28), D(2025, 2, 28)},      {-14, D(2024, 3, 15), D(2023, 1, 15)},
        {1, D(2024, 1, 15) + 0.5, D(2024, 2, 15)},
    };
    for (const IncCase& c : cases)
        EXPECT_EQ(IncMonthEx(c.months, c.from), c.to) << c.months << " from " << c.from.Value();
    EXPECT_EQ(IncMonthEx(0, D(2024, 1, 15) + 0.5), D(2024, 1, 15) + 0.5);
}

TEST(DatePart, reads_year_month_day_and_quarter_in_any_case)
{
    const TDateTime d = D(2024, 8, 15);
    EXPECT_EQ(DatePart(QStringLiteral("yy"), d), 2024);
    EXPECT_EQ(DatePart(QStringLiteral("MM"), d), 8);
    EXPECT_EQ(DatePart(QStringLiteral("Dd"), d), 15);
    EXPECT_EQ(DatePart(QStringLiteral("qq"), d), 3);
    EXPECT_EQ(DatePart(QStringLiteral("qq"), D(2024, 12, 31)), 4);
    EXPECT_EQ(DatePart(QStringLiteral("ww"), d), 0);
}

// MonthDiff subtracts calendar months and ignores the days. MonthsBetween gives a count only when
// the days match or both dates are month ends, and otherwise 0, even for 15 January to 14 March.
TEST(MonthsBetween, counts_only_whole_months)
{
    EXPECT_EQ(MonthDiff(D(2023, 11, 30), D(2024, 2, 1)), 3);
    EXPECT_EQ(MonthDiff(D(2024, 2, 1), D(2023, 11, 30)), -3);
    EXPECT_EQ(MonthsBetween(D(2024, 1, 31), D(2024, 2, 29)), 1);
    EXPECT_EQ(MonthsBetween(D(2024, 1, 15), D(2024, 3, 15)), 2);
    EXPECT_EQ(MonthsBetween(D(2024, 1, 15), D(2024, 3, 14)), 0);
    EXPECT_EQ(MonthsBetween(D(2024, 1, 30), D(2024, 2, 29)), 0);
}

struct DiffCase {
    TDateTime a;
    TDateTime b;
    int years;
    int months;
    int days;
};

// From 20 March 2023 to 5 March 2024 is 11 months and 31 - 20 + 5 = 16 days: the borrowed days are
// the length of the earlier date's month.
TEST(DateDiffYMD, measures_spans_in_either_order)
{
    const DiffCase cases[] = {
        {D(2024, 1, 31), D(2024, 3, 1), 0, 1, 1},   {D(2024, 3, 1), D(2024, 1, 31), 0, 1, 1},
        {D(2020, 5, 10), D(2024, 5, 10), 4, 0, 0},  {D(2020, 5, 10), D(2024, 3, 20), 3, 10, 10},
        {D(2023, 12, 20), D(2024, 1, 5), 0, 0, 16}, {D(2023, 3, 20), D(2024, 3, 5), 0, 11, 16},
        {D(2024, 6, 1), D(2024, 6, 1), 0, 0, 0},
    };
    for (const DiffCase& c : cases) {
        // No result is negative, so -1 left in an output shows that it was not written.
        int y = -1;
        int m = -1;
        int d = -1;
        DateDiffYMD(c.a, c.b, y, m, d);
        EXPECT_EQ(y, c.years) << c.a.Value() << ".." << c.b.Value();
        EXPECT_EQ(m, c.months) << c.a.Value() << ".." << c.b.Value();
        EXPECT_EQ(d, c.days) << c.a.Value() << ".." << c.b.Value();
    }
}

} // namespace
