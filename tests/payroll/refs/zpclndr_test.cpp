/*
 * Checks the calendar arithmetic in memory, without a database. A calendar repeats its template of
 * day norms over the years it holds; neighbouring years must join without a break in the cycle,
 * and changed or stored days replace the norms of the template. Counts of days and steps to a date
 * are built on these norms, and holidays come from the registry the calendar is bound to, if it
 * has one. Years that were not added beforehand are supplied on request.
 */
#include "payroll/refs/zpallclndr.h"
#include "payroll/refs/zpclndr.h"
#include "tests/support/literals.h"

#include <QDate>

#include <gtest/gtest.h>

namespace {

QString Norm(TZpClndr& calendar, TDateTime date)
{
    TZpDay day;
    calendar.GetDayNorm(date, day);
    return QStringLiteral("%1:%2").arg(day.Hours).arg(day.Mins, 2, 10, QLatin1Char('0'));
}

// The position of a day in the template cycle, told from the day's norm in a
// template whose items are all different (hours 1..n).
int Position(TZpClndr& calendar, TDateTime date)
{
    TZpDay day;
    calendar.GetDayNorm(date, day);
    return day.Hours;
}

} // namespace

TEST(ZpClndrTemplate, template_texts_parse_or_are_refused_as_a_whole)
{
    struct Case {
        const char* text;
        bool ok;
        int items;
        const char* first;
    };
    // An empty text stands for the default week, and one semicolon at the end is allowed. An empty
    // item elsewhere, a letter, missing minutes after a colon or 300 hours refuse the whole text.
    const Case cases[] = {
        {"", true, 7, "8:12"},       {"8;0;", true, 2, "8:0"}, {"8:30;0", true, 2, "8:30"},
        {"12;0;0", true, 3, "12:0"}, {"8;a;0", false, 0, ""},  {"8::0", false, 0, ""},
        {";8", false, 0, ""},        {"300;0", false, 0, ""},  {"8:", false, 0, ""},
    };
    for (const Case& c : cases) {
        TZpClndr calendar;
        // A template set beforehand shows that a refused text leaves the old one whole.
        ASSERT_TRUE(calendar.SetTemplate(QStringLiteral("1;2")));
        EXPECT_EQ(calendar.SetTemplate(QString::fromUtf8(c.text)), c.ok) << c.text;
        if (!c.ok) {
            EXPECT_EQ(calendar.TemplateText(), QStringLiteral("1;2")) << c.text;
            continue;
        }
        ASSERT_EQ(calendar.TemplateLength(), c.items) << c.text;
        const TZpDayNorm first = calendar.Template().front();
        EXPECT_EQ(QStringLiteral("%1:%2").arg(first.Hours).arg(first.Mins), QString::fromUtf8(c.first)) << c.text;
    }
    TZpClndr calendar;
    EXPECT_TRUE(calendar.SetTemplate(QString()));
    EXPECT_EQ(calendar.TemplateText(), TZpClndr::kDefaultTemplate);
}

TEST(ZpClndr, days_follow_the_template_from_the_weekday_of_new_year)
{
    TZpClndr calendar;
    EXPECT_EQ(Norm(calendar, D(2007, 1, 1)), QStringLiteral("8:12")); // a Monday
    EXPECT_EQ(Norm(calendar, D(2007, 1, 5)), QStringLiteral("8:12"));
    EXPECT_EQ(Norm(calendar, D(2007, 1, 6)), QStringLiteral("0:00"));
    EXPECT_EQ(Norm(calendar, D(2007, 1, 7)), QStringLiteral("0:00"));
    TZpDay day;
    calendar.GetDayNorm(D(2007, 1, 6), day);
    EXPECT_EQ(day.WeekDay, 6);
    EXPECT_TRUE(day.DayOff);
}

TEST(ZpClndr, a_three_day_cycle_ignores_weekdays)
{
    TZpClndr calendar;
    ASSERT_TRUE(calendar.SetTemplate(QStringLiteral("12;0;0")));
    TZpYear& year = calendar.AddYear(2024);
    // Stops three days before the year's end, as day d + 3 must still exist.
    for (int d = 1; d <= year.DayCount() - 3; ++d)
        EXPECT_EQ(year.Norm(d), year.Norm(d + 3)) << d;
    int working = 0;
    for (int d = 1; d <= 9; ++d)
        working += year.Norm(d).IsWorkDay();
    EXPECT_EQ(working, 3);
    TZpClndr idle;
    ASSERT_TRUE(idle.SetTemplate(QStringLiteral("0")));
    EXPECT_EQ(idle.CountWorkDays(D(2024, 1, 1), D(2024, 12, 31)), 0);
}

TEST(ZpClndr, a_leap_year_has_366_days_and_february_29)
{
    TZpClndr calendar;
    ASSERT_TRUE(calendar.SetTemplate(QStringLiteral("1;2;3;4;5")));
    TZpYear& leap = calendar.AddYear(2024);
    EXPECT_EQ(leap.DayCount(), 366);
    EXPECT_EQ(leap.Month(2).DaysInMonth(), 29);
    // MaskOf(3) is the template position of the day before 1 March, here 29 February.
    EXPECT_EQ(leap.MaskOf(3), Position(calendar, D(2024, 2, 29)));
    EXPECT_EQ(calendar.AddYear(2023).DayCount(), 365);
    // 1900 is divisible by 100 but not by 400, so it is no leap year; 2000 is.
    EXPECT_EQ(calendar.AddYear(1900).DayCount(), 365);
    EXPECT_EQ(calendar.AddYear(2000).DayCount(), 366);
}

TEST(ZpClndr, the_template_continues_across_new_year_in_both_directions)
{
    // Items numbered 1..5 so that a day's hours are its template position.
    TZpClndr calendar;
    ASSERT_TRUE(calendar.SetTemplate(QStringLiteral("1;2;3;4;5")));
    calendar.AddYear(2023);
    calendar.AddYear(2024);
    EXPECT_EQ(Position(calendar, D(2024, 1, 1)), Position(calendar, D(2023, 12, 31)) % 5 + 1);

    TZpClndr backwards;
    ASSERT_TRUE(backwards.SetTemplate(QStringLiteral("1;2;3;4;5")));
    // The later year comes first here, so 2024 must be laid out to end where 2025 begins. Its 366
    // days are 73 cycles and one day, so it begins and ends at the same position, one before that
    // of 1 January 2025.
    backwards.AddYear(2025);
    backwards.AddYear(2024);
    EXPECT_EQ(Position(backwards, D(2025, 1, 1)), Position(backwards, D(2024, 12, 31)) % 5 + 1);
    const TZpYear& y2024 = *backwards.FindYear(2024);
    // For January MaskOf is the position of 1 January itself, not of the day before as in the
    // later months tested here.
    EXPECT_EQ(y2024.MaskOf(1), Position(backwards, D(2024, 1, 1)));
}

TEST(ZpClndr, a_start_position_sets_the_position_of_new_year)
{
    TZpClndr calendar;
    ASSERT_TRUE(calendar.SetTemplate(QStringLiteral("1;2;3")));
    TZpYear& year = calendar.AddYear(2024);
    // From position 2 the days run 2, 3, 1, and 31 January, 30 days on, is at 2 again.
    year.FillFromTemplate(2);
    EXPECT_EQ(Position(calendar, D(2024, 1, 1)), 2);
    EXPECT_EQ(Position(calendar, D(2024, 1, 3)), 1);
    EXPECT_EQ(year.MaskOf(2), Position(calendar, D(2024, 1, 31)));
}

TEST(ZpClndr, counts_days_and_working_days_over_year_ends)
{
    TZpAllClndr registry;
    TZpClndr calendar(&registry);
    registry.EnsureYear(2024).Holidays.SetCommaText(QStringLiteral("65537,65538"));
    struct Case {
        const char* what;
        int got;
        int expected;
    };
    // Both ends are counted: 31 + 31 days make 62, less the two holidays 60. CountWorkDays goes by
    // the template alone, so 1 January 2024 counts although it is a holiday here. Of the three
    // years, 2024 has 52 weeks and two more days, a Monday and a Tuesday, hence 262.
    const Case cases[] = {
        {"1 Dec - 31 Jan with holidays", calendar.CountDays(true, D(2023, 12, 1), D(2024, 1, 31)), 62},
        {"1 Dec - 31 Jan without holidays", calendar.CountDays(false, D(2023, 12, 1), D(2024, 1, 31)), 60},
        {"a single working day", calendar.CountDays(false, D(2024, 3, 5), D(2024, 3, 5)), 1},
        {"a single holiday", calendar.CountDays(false, D(2024, 1, 1), D(2024, 1, 1)), 0},
        {"reversed dates", calendar.CountDays(true, D(2024, 3, 5), D(2024, 3, 1)), 0},
        {"an empty date", calendar.CountDays(true, TDateTime(), D(2024, 3, 1)), 0},
        // Sat 30, Sun 31 Dec 2023 off; Mon 1, Tue 2 Jan 2024 working.
        {"working days 30 Dec - 2 Jan", calendar.CountWorkDays(D(2023, 12, 30), D(2024, 1, 2)), 2},
        {"working days reversed", calendar.CountWorkDays(D(2024, 1, 2), D(2023, 12, 30)), 0},
        {"working days over three years", calendar.CountWorkDays(D(2022, 1, 1), D(2024, 12, 31)), 260 + 260 + 262},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.expected) << c.what;
}

TEST(ZpClndr, date_after_days_skips_holidays_when_asked)
{
    TZpAllClndr registry;
    TZpClndr calendar(&registry);
    registry.EnsureYear(2024).Holidays.SetCommaText(
        QStringLiteral("%1,%2").arg(HolidayCode(5, 1)).arg(HolidayCode(5, 9)));
    calendar.AddYear(2024);
    // The start date is the first day counted: 14 days from 1 May end on the 14th. With the
    // holidays left out, 2 to 8 and 10 to 16 May make the 14, so the end is the 16th.
    EXPECT_EQ(calendar.DateAfterDays(14, false, false, D(2024, 5, 1)), D(2024, 5, 16));
    EXPECT_EQ(calendar.DateAfterDays(14, false, true, D(2024, 5, 1)), D(2024, 5, 14));
    EXPECT_EQ(calendar.DateAfterDays(0, false, false, D(2024, 5, 1)), D(2024, 5, 1));
    // Fri 3 May, then Mon 6 May: the walk passes into the next week.
    EXPECT_EQ(calendar.DateAfterDays(2, true, false, D(2024, 5, 3)), D(2024, 5, 6));
    EXPECT_EQ(calendar.DateAfterDays(3, false, true, D(2024, 12, 30)), D(2025, 1, 1));

    TZpClndr idle;
    ASSERT_TRUE(idle.SetTemplate(QStringLiteral("0")));
    // Without a working day the walk would find no end, so it has to be refused.
    EXPECT_THROW(idle.DateAfterDays(1, true, false, D(2024, 1, 1)), EZpClndrExcept);
}

TEST(ZpClndr, month_norms_count_working_days_and_hours)
{
    TZpClndr calendar;
    double hours = -1;
    // January 2007 has four full weeks from a Monday and three more weekdays, which makes 23 days
    // of 8 hours 12 minutes.
    EXPECT_EQ(calendar.GetMonthNorm(2007, 1, hours), 23);
    EXPECT_DOUBLE_EQ(hours, 23 * 8 + 23 * 12 / 60.0);
    EXPECT_EQ(calendar.GetDateMonthNorm(1, hours, D(2007, 1, 20)), 23);

    TZpYear& year = calendar.YearOf(2007);
    for (int d = 1; d <= 28; ++d)
        year.Month(2).SetDay(d, TZpDay());
    EXPECT_EQ(calendar.GetMonthNorm(2007, 2, hours), 0);
    EXPECT_EQ(hours, 0);
    // The cache is dropped when a day changes.
    TZpDay day;
    // 10 February 2007 is a Saturday; it counts as a working day because it has hours.
    day.Hours = 7;
    day.Mins = 30;
    year.Month(2).SetDay(10, day);
    EXPECT_EQ(calendar.GetMonthNorm(2007, 2, hours), 1);
    EXPECT_DOUBLE_EQ(hours, 7.5);
}

TEST(ZpClndr, stored_months_replace_the_template_and_short_rows_give_zero)
{
    TZpClndr calendar;
    TZpYear& year = calendar.AddYear(2024);
    TZpMonthRow row;
    row.Month = 3;
    row.Hours = {8, 8, 8, 8, 8};
    row.Mins = {};
    // Bit 9 is day 10, as the bits count from 0 and the days from 1. The short Hours and empty
    // Mins give zeros for the missing days, not the template's norm.
    row.Hol = 1 << 9;
    row.MaskOf = 4;
    year.ReadMonths({row});
    for (int d = 1; d <= 31; ++d) {
        TZpDay day;
        year.Month(3).GetDay(d, day);
        EXPECT_EQ(day.Hours, d <= 5 ? 8 : 0) << d;
        EXPECT_EQ(day.Holiday, d == 10) << d;
    }
    EXPECT_EQ(year.MaskOf(3), 4);
    // Reading stored months does not count as a change of the year.
    EXPECT_FALSE(year.Modified());
}

TEST(ZpAllClndr, minimum_wage_of_a_year_without_entry_is_zero_until_set)
{
    TZpAllClndr registry;
    EXPECT_EQ(registry.GetMinZp(2030, 5), Currency());
    EXPECT_EQ(registry.GetYearMinZpSum(2030), Currency());
    // Asking for a wage does not create the year; setting one does, and the year then takes the
    // default holidays.
    EXPECT_EQ(registry.FindYear(2030), nullptr);
    registry.SetMinZp(2030, 5, Currency::Parse(QStringLiteral("19242.5")));
    registry.SetMinZp(2030, 6, Currency::Parse(QStringLiteral("100")));
    ASSERT_NE(registry.FindYear(2030), nullptr);
    EXPECT_EQ(registry.GetHolidays(2030).GetCommaText(), registry.DefaultHolidays().GetCommaText());
    EXPECT_EQ(registry.GetYearMinZpSum(2030), Currency::Parse(QStringLiteral("19342.5")));
    TZpClndr calendar(&registry);
    // The year gives the wage in ten-thousandths: 19242.5 * 10000 = 192425000. A month outside the
    // year, 13, gives 0.
    EXPECT_EQ(calendar.YearOf(2030).GetMinZp(5), 192425000);
    EXPECT_EQ(calendar.YearOf(2030).GetMinZp(13), 0);
}
