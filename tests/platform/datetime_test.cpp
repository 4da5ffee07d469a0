#include "platform/datetime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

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
        EXPECT_EQ(year * 10000 + month * 100 + day, 0) << days;
    }
}

TEST(DateTimeOutOfRange, leaves_the_days_of_the_calendar_as_they_were)
{
    struct Case {
        double days;
        QDateTime moment;
    };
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

} // namespace
