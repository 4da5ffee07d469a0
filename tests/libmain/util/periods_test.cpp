/*
 * Checks the Russian texts for months, weekdays, dates and report periods, and the two parsers
 * that read dates back from text. A default TDateTime means "no date" throughout: the formatters
 * turn it into an empty text or a form to fill in, and the parsers return it for text they refuse.
 * Where the current year can matter, the tests run on a fixture that replaces the clock; the
 * others use fixed dates alone.
 */
#include "libmain/util/periods.h"

#include "libmain/util/dates.h"
#include "tests/support/literals.h"

#include <gtest/gtest.h>

namespace {

// Pins Today() for the texts that read the current year.
class PinnedToday : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetTodayClock([] { return TDateTime::FromDate(2024, 6, 10); });
    }
    // The clock is set through a free function and outlives the fixture object, so a pinned date
    // left behind would reach later tests in the same process.
    void TearDown() override { SetTodayClock({}); }
};

TEST(MonthNames, cover_every_case_and_nothing_outside_the_range)
{
    EXPECT_EQ(MonthName(1), QStringLiteral("Январь"));
    EXPECT_EQ(MonthName(12), QStringLiteral("Декабрь"));
    EXPECT_EQ(MonthNameGen(3), QStringLiteral("марта"));
    EXPECT_EQ(MonthNameGen(5), QStringLiteral("мая"));
    EXPECT_EQ(MonthShortName(3), QStringLiteral("Март"));
    // Short names are not cut to one length: March stays whole, while September and November take
    // four letters and a full stop.
    EXPECT_EQ(MonthShortName(9), QStringLiteral("Сент."));
    EXPECT_EQ(MonthShortName(11), QStringLiteral("Нояб."));
    // Weekdays count from Monday as 1 to Sunday as 7.
    EXPECT_EQ(WeekDayName(1), QStringLiteral("Понедельник"));
    EXPECT_EQ(WeekDayName(7), QStringLiteral("Воскресенье"));
    EXPECT_EQ(WeekDayShortName(3), QStringLiteral("Ср"));
    for (int bad : {0, 13, -1}) {
        EXPECT_EQ(MonthName(bad), QString());
        EXPECT_EQ(MonthNameGen(bad), QString());
        EXPECT_EQ(MonthShortName(bad), QString());
    }
    EXPECT_EQ(WeekDayName(8), QString());
    EXPECT_EQ(WeekDayShortName(0), QString());
    EXPECT_EQ(DayTwoDigits(5), QStringLiteral("05"));
    EXPECT_EQ(DayTwoDigits(31), QStringLiteral("31"));
    // The range is 1 to 31 whatever the month, and outside it the text is empty.
    EXPECT_EQ(DayTwoDigits(32), QString());
    EXPECT_EQ(DayTwoDigits(0), QString());
}

TEST(DateTexts, write_a_date_in_each_fixed_form)
{
    // The added quarter of a day makes it six in the morning; none of the texts may show the time
    // or shift the day.
    const TDateTime d = D(2024, 3, 5) + 0.25;
    EXPECT_EQ(DateToStrDMY(d), QStringLiteral("05.03.2024"));
    EXPECT_EQ(MonthYearStr(d), QStringLiteral("Март 2024"));
    EXPECT_EQ(DateToLongStr(d), QStringLiteral("05 марта 2024г."));
    EXPECT_EQ(DateToQuotedStr(d), QStringLiteral("\"05\" марта 2024г."));
    // The first argument is ignored when there is a date; it fills the year place when there is
    // none, as "20__" does in the next test.
    EXPECT_EQ(DateToQuotedStrOr(QStringLiteral("2024"), d), QStringLiteral("\"05\" марта 2024г."));
    EXPECT_EQ(DateToDocStr(d), QStringLiteral("« 05 » марта 2024 г."));
}

TEST_F(PinnedToday, date_texts_of_no_date_are_empty_or_a_form_to_fill_in)
{
    const TDateTime none;
    EXPECT_EQ(DateToStrDMY(none), QString());
    EXPECT_EQ(MonthYearStr(none), QString());
    EXPECT_EQ(DateToLongStr(none), QString());
    EXPECT_EQ(DateToQuotedStr(none), QString());
    EXPECT_EQ(DateToQuotedStrOr(QStringLiteral("20__"), none), QStringLiteral("\"    \"                  20__г."));
    EXPECT_EQ(DateToDocStr(none), QStringLiteral("«    »            20    г."));
}

TEST_F(PinnedToday, str_to_date_dmy_reads_day_first_and_gives_zero_for_bad_text)
{
    EXPECT_EQ(StrToDateDMY(QStringLiteral("05.03.2024")), D(2024, 3, 5));
    EXPECT_EQ(StrToDateDMY(QStringLiteral(" 5.3.2024 ")), D(2024, 3, 5));
    // Two-digit years can fall in either century: 24 reads as 2024 and 98 as 1998.
    EXPECT_EQ(StrToDateDMY(QStringLiteral("05.03.24")), D(2024, 3, 5));
    EXPECT_EQ(StrToDateDMY(QStringLiteral("05.03.98")), D(1998, 3, 5));
    // The missing year comes from the pinned clock, so this line would fail in another year
    // without the fixture.
    EXPECT_EQ(StrToDateDMY(QStringLiteral("05.03")), D(2024, 3, 5));
    EXPECT_EQ(StrToDateDMY(QString()), TDateTime());
    EXPECT_EQ(StrToDateDMY(QStringLiteral("30.02.2024")), TDateTime());
    EXPECT_EQ(StrToDateDMY(QStringLiteral("03/05/2024")), TDateTime());
    // A time after the date makes this parser refuse the text, whereas StrToDateMDY accepts one
    // and drops it.
    EXPECT_EQ(StrToDateDMY(QStringLiteral("5.3.2024 10:00")), TDateTime());
    EXPECT_EQ(StrToDateDMY(QStringLiteral("aa.bb.cccc")), TDateTime());
}

TEST(StrToDateMDY, reads_the_month_first_literal_form)
{
    EXPECT_EQ(StrToDateMDY(QStringLiteral("03/05/2024")), D(2024, 3, 5));
    EXPECT_EQ(StrToDateMDY(QStringLiteral("12/31/2023 23:59:59.000")), D(2023, 12, 31));
    EXPECT_EQ(StrToDateMDY(QStringLiteral("02-29-2024")), D(2024, 2, 29));
    EXPECT_EQ(StrToDateMDY(QStringLiteral("02/30/2024")), TDateTime());
    // Month, day and year are each tried as zero, since none of them has a valid zero value.
    EXPECT_EQ(StrToDateMDY(QStringLiteral("00/10/2024")), TDateTime());
    EXPECT_EQ(StrToDateMDY(QStringLiteral("10/00/2024")), TDateTime());
    EXPECT_EQ(StrToDateMDY(QStringLiteral("10/10/0000")), TDateTime());
    EXPECT_EQ(StrToDateMDY(QStringLiteral("1x/10/2024")), TDateTime());
    EXPECT_EQ(StrToDateMDY(QString()), TDateTime());
}

TEST(StrToDateMDY, puts_two_digit_years_into_one_century_window)
{
    // The window runs from 1950 to 2049: 50 is the first year of the old century and 49 the last
    // of the new one.
    EXPECT_EQ(StrToDateMDY(QStringLiteral("12/31/99")), D(1999, 12, 31));
    EXPECT_EQ(StrToDateMDY(QStringLiteral("12/31/50")), D(1950, 12, 31));
    EXPECT_EQ(StrToDateMDY(QStringLiteral("12/31/49")), D(2049, 12, 31));
    EXPECT_EQ(StrToDateMDY(QStringLiteral("01/15/00")), D(2000, 1, 15));
    EXPECT_EQ(StrToDateMDY(QStringLiteral("01/15/05")), D(2005, 1, 15));
    // The number of digits written decides, not the value: "0099" is the year 99, while "99" is
    // 1999.
    EXPECT_EQ(StrToDateMDY(QStringLiteral("01/15/0099")), D(99, 1, 15));
}

// A default date in from or to leaves that end of the period open.
struct PeriodCase {
    bool monthsOnly;
    TDateTime from;
    TDateTime to;
    const char* text;
};

TEST(PeriodToStr, writes_report_headings)
{
    const TDateTime none;
    // Months are named only if the period covers them fully: 1 to 31 March gives "за март", but 1
    // to 30 March falls back to day dates. With monthsOnly both ends widen to their months first,
    // so 15 January to 2 December becomes the whole year. A year shared by both ends is written
    // once, at the end. An open start gives "на", an open end gives "с".
    const PeriodCase cases[] = {
        {false, none, none, ""},
        {false, D(2024, 3, 1), D(2024, 3, 31), "за март 2024 г."},
        {false, D(2024, 1, 1), D(2024, 12, 31), "за 2024 г."},
        {false, D(2024, 2, 1), D(2024, 4, 30), "с февраля по апрель 2024 г."},
        {false, D(2023, 11, 1), D(2024, 2, 29), "с ноября 2023 г. по февраль 2024 г."},
        {false, D(2023, 1, 1), D(2024, 12, 31), "с 2023 г. по 2024 г."},
        {false, D(2024, 3, 5), D(2024, 3, 20), "с 05.03.2024 по 20.03.2024"},
        {false, D(2024, 3, 1), D(2024, 3, 30), "с 01.03.2024 по 30.03.2024"},
        {false, D(2024, 3, 5), D(2024, 3, 5), "за 05.03.2024"},
        {false, none, D(2024, 5, 15), "на 15.05.2024"},
        {false, D(2024, 5, 15), none, "с 15.05.2024"},
        {true, none, D(2024, 5, 15), "на май 2024 г."},
        {true, D(2024, 5, 15), none, "с мая 2024 г."},
        {true, D(2024, 3, 5), D(2024, 3, 20), "за март 2024 г."},
        {true, D(2024, 3, 5), D(2024, 3, 5), "за март 2024 г."},
        {true, D(2024, 1, 15), D(2024, 12, 2), "за 2024 г."},
        {true, D(2023, 11, 15), D(2024, 2, 2), "с ноября 2023 г. по февраль 2024 г."},
        {true, D(2024, 2, 10) + 0.5, D(2024, 4, 3), "с февраля по апрель 2024 г."},
    };
    for (const PeriodCase& c : cases)
        EXPECT_EQ(PeriodToStr(c.monthsOnly, c.from, c.to), QString::fromUtf8(c.text)) << c.text;
}

} // namespace
