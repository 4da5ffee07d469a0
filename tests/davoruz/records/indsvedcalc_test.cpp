/*
 * Checks the calculations behind a personal record: days and insurance periods counted from
 * special tasks, dates cut to the reporting period, the address text, the pack size and the pack
 * type. Two parameterized suites walk through a table of cases, run the function under test and
 * compare its result with the wanted values; the plain tests after them do the same with a few
 * literals. Days and periods are compared together, because one call of CalcRecordDays yields
 * both. The cases share nothing but constants.
 */
#include "davoruz/records/indsvedcalc.h"

#include <gtest/gtest.h>

namespace {

// Takes the day first so that the tables read like the dd.mm texts beside them, whereas QDate
// wants the year first. The default year 2026 is not a leap year, so its February has 28 days,
// which the day counts below depend on.
QDate D(int day, int month, int year = 2026)
{
    return QDate(year, month, day);
}

using K = TSpecialKind;

// Periods written as "dd.mm-dd.mm CODE", ordinary ones without a code.
QStringList Periods(const TRecordDays& days)
{
    QStringList out;
    // An ordinary period has an empty CodUsl and would end in a blank; trimming removes it, so the
    // expected text is "01.01-31.01". The year is left out, so two periods a year apart would look
    // alike.
    for (const TInsurancePeriod& p : days.Periods)
        out.append(
            (p.Beg.toString(QStringLiteral("dd.MM")) + u'-' + p.End.toString(QStringLiteral("dd.MM")) + u' ' + p.CodUsl)
                .trimmed());
    return out;
}

struct DaysCase {
    const char* name;
    QDate recBeg;
    QDate recEnd;
    QList<TSpecialTask> tasks;
    int bolMonths;
    int bolDays;
    int bezMonths;
    int bezDays;
    QStringList periods;
};

class RecordDays : public ::testing::TestWithParam<DaysCase> {};

TEST_P(RecordDays, give_the_days_and_periods_of_the_sound_reading)
{
    const DaysCase& c = GetParam();
    const TRecordDays days = CalcRecordDays(c.recBeg, c.recEnd, c.tasks);
    EXPECT_EQ(days.BolMonthsPart(), c.bolMonths);
    EXPECT_EQ(days.BolDaysPart(), c.bolDays);
    EXPECT_EQ(days.BezMonthsPart(), c.bezMonths);
    EXPECT_EQ(days.BezDaysPart(), c.bezDays);
    EXPECT_EQ(Periods(days), c.periods);
    // A case without expected periods also expects HasSpecial to be false, and the other way
    // round. A record without special tasks therefore has no ordinary period covering it either.
    EXPECT_EQ(days.HasSpecial, !c.periods.isEmpty());
    EXPECT_GE(days.BolDays, 0);
    EXPECT_GE(days.BezDays, 0);
}

const QDate kQ1Beg = D(1, 1);
const QDate kQ1End = D(31, 3);

// A month in the counters is 30 days, whatever the calendar says. From 01.02 to 17.03 there are 28
// + 17 = 45 days, giving 1 and 15; from 01.01 to 15.03 there are 31 + 28 + 15 = 74, giving 2 and
// 14; from 12.01 to 31.03 there are 20 + 28 + 31 = 79, giving 2 and 19. Both ends of a task count,
// and days shared by two sick leaves count once. Child care and maternity appear among the periods
// but add nothing to either pair of counters.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecordDays,
    ::testing::Values(
        DaysCase{"forty_five_sick_days_are_a_month_and_fifteen_days",
                 kQ1Beg,
                 kQ1End,
                 {{K::Bol, D(1, 2), D(17, 3)}},
                 1,
                 15,
                 0,
                 0,
                 {"01.01-31.01", "01.02-17.03 ВРНЕТРУД", "18.03-31.03"}},
        DaysCase{"a_sick_leave_entered_twice_counts_once",
                 kQ1Beg,
                 kQ1End,
                 {{K::Bol, D(1, 2), D(10, 2)}, {K::Bol, D(1, 2), D(10, 2)}},
                 0,
                 10,
                 0,
                 0,
                 {"01.01-31.01", "01.02-10.02 ВРНЕТРУД", "11.02-31.03"}},
        DaysCase{"overlapping_sick_leaves_count_each_day_once",
                 kQ1Beg,
                 kQ1End,
                 {{K::Bol, D(1, 2), D(10, 2)}, {K::Bol, D(5, 2), D(14, 2)}},
                 0,
                 14,
                 0,
                 0,
                 {"01.01-31.01", "01.02-14.02 ВРНЕТРУД", "15.02-31.03"}},
        DaysCase{"sick_leaves_day_after_day_become_one_period",
                 kQ1Beg,
                 kQ1End,
                 {{K::Bol, D(11, 2), D(20, 2)}, {K::Bol, D(1, 2), D(10, 2)}},
                 0,
                 20,
                 0,
                 0,
                 {"01.01-31.01", "01.02-20.02 ВРНЕТРУД", "21.02-31.03"}},
        DaysCase{"sick_leave_followed_by_unpaid_leave_gives_two_periods",
                 kQ1Beg,
                 kQ1End,
                 {{K::Bol, D(1, 2), D(10, 2)}, {K::Prog, D(11, 2), D(20, 2)}},
                 0,
                 10,
                 0,
                 10,
                 {"01.01-31.01", "01.02-10.02 ВРНЕТРУД", "11.02-20.02 АДМИНИСТР", "21.02-31.03"}},
        DaysCase{"a_period_from_the_first_day_leaves_an_ordinary_one_after_it",
                 kQ1Beg,
                 kQ1End,
                 {{K::Prog, D(1, 1), D(15, 3)}},
                 0,
                 0,
                 2,
                 14,
                 {"01.01-15.03 АДМИНИСТР", "16.03-31.03"}},
        DaysCase{"a_one_day_gap_is_an_ordinary_period",
                 kQ1Beg,
                 kQ1End,
                 {{K::Bol, D(2, 1), D(10, 1)}, {K::Prog, D(12, 1), D(31, 3)}},
                 0,
                 9,
                 2,
                 19,
                 {"01.01-01.01", "02.01-10.01 ВРНЕТРУД", "11.01-11.01", "12.01-31.03 АДМИНИСТР"}},
        DaysCase{"tasks_are_cut_to_the_record",
                 D(1, 2),
                 kQ1End,
                 {{K::Bol, D(20, 12, 2025), D(10, 2)}, {K::Prog, D(25, 3), D(10, 4)}},
                 0,
                 10,
                 0,
                 7,
                 {"01.02-10.02 ВРНЕТРУД", "11.02-24.03", "25.03-31.03 АДМИНИСТР"}},
        DaysCase{"a_task_ending_the_day_before_the_record_is_dropped",
                 kQ1Beg,
                 kQ1End,
                 {{K::Bol, D(21, 12, 2025), D(31, 12, 2025)}, {K::Bol, D(10, 2), D(12, 2)}},
                 0,
                 3,
                 0,
                 0,
                 {"01.01-09.02", "10.02-12.02 ВРНЕТРУД", "13.02-31.03"}},
        DaysCase{"only_a_task_before_the_record_leaves_no_period",
                 kQ1Beg,
                 kQ1End,
                 {{K::Bol, D(21, 12, 2025), D(31, 12, 2025)}},
                 0,
                 0,
                 0,
                 0,
                 {}},
        DaysCase{
            "a_task_after_the_record_is_dropped", kQ1Beg, D(15, 3), {{K::Prog, D(16, 3), D(20, 3)}}, 0, 0, 0, 0, {}},
        DaysCase{"child_care_without_dates_covers_the_whole_record",
                 D(10, 1),
                 kQ1End,
                 {{K::Deti, QDate(), QDate()}},
                 0,
                 0,
                 0,
                 0,
                 {"10.01-31.03 ДЕТИ"}},
        DaysCase{"of_maternity_tasks_only_the_latest_counts",
                 kQ1Beg,
                 kQ1End,
                 {{K::Dekret, D(1, 1), D(20, 1)}, {K::Dekret, D(1, 3), D(31, 3)}},
                 0,
                 0,
                 0,
                 0,
                 {"01.01-28.02", "01.03-31.03 ДЕКРЕТ"}},
        DaysCase{"no_tasks_no_periods", kQ1Beg, kQ1End, {}, 0, 0, 0, 0, {}},
        DaysCase{"a_reversed_record_gives_nothing", kQ1End, kQ1Beg, {{K::Bol, D(1, 2), D(10, 2)}}, 0, 0, 0, 0, {}}),
    [](const ::testing::TestParamInfo<DaysCase>& info) { return std::string(info.param.name); });

struct ClipCase {
    const char* name;
    bool late;
    QDate beg;
    QDate end;
    QDate wantBeg;
    QDate wantEnd;
};

class RecordDates : public ::testing::TestWithParam<ClipCase> {};

TEST_P(RecordDates, are_cut_to_the_reporting_period)
{
    const ClipCase& c = GetParam();
    // Copies, because the clipping functions change the dates they are given and the parameter is
    // const.
    QDate beg = c.beg;
    QDate end = c.end;
    if (c.late)
        ClipRecordDatesLate(beg, end, D(1, 4), D(30, 6));
    else
        ClipRecordDates(beg, end, D(1, 4), D(30, 6));
    // Two invalid QDate values compare equal, so an emptied date can stand as QDate() in the
    // table.
    EXPECT_EQ(beg, c.wantBeg);
    EXPECT_EQ(end, c.wantEnd);
}

// The two functions part on a card that ended before the period. For 01.01-28.02 against
// 01.04-30.06 the first one moves both dates to the period's bounds, the later one empties both. A
// missing end becomes 30.06 in either.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecordDates,
    ::testing::Values(ClipCase{"outside_dates_take_the_period", false, D(1, 1), D(31, 12), D(1, 4), D(30, 6)},
                      ClipCase{"missing_dates_take_the_period", false, QDate(), QDate(), D(1, 4), D(30, 6)},
                      ClipCase{"dates_within_stay", false, D(10, 4), D(20, 5), D(10, 4), D(20, 5)},
                      ClipCase{"a_card_ended_before_stays_in_the_period", false, D(1, 1), D(28, 2), D(1, 4), D(30, 6)},
                      ClipCase{"later_form_missing_end_is_the_last_day", true, D(10, 4), QDate(), D(10, 4), D(30, 6)},
                      ClipCase{"later_form_card_ended_before_is_emptied", true, D(1, 1), D(28, 2), QDate(), QDate()},
                      ClipCase{"later_form_dates_within_stay", true, D(10, 4), D(20, 5), D(10, 4), D(20, 5)}),
    [](const ::testing::TestParamInfo<ClipCase>& info) { return std::string(info.param.name); });

TEST(RecordAddress, has_ten_parts_and_russia_as_an_empty_country)
{
    // Ten parts need nine commas, and a part without a value keeps its place: after the region and
    // after the city an empty one stands before the next filled one.
    TCardAddress a;
    a.Country = QStringLiteral("643");
    a.Ind = QStringLiteral("420000");
    a.Region = QStringLiteral("Край");
    a.City = QStringLiteral("Город");
    a.Street = QStringLiteral("Ленина");
    a.BldNum = QStringLiteral("5");
    EXPECT_EQ(CardAddressText(a), QStringLiteral(",420000,Край,,Город,,Ленина,5,,"));
    EXPECT_EQ(CardAddressText(a).count(u','), 9);
    a.Country = QStringLiteral("112");
    EXPECT_TRUE(CardAddressText(a).startsWith(QStringLiteral("112,420000,")));
    EXPECT_EQ(CardAddressText(TCardAddress{}), QStringLiteral(",,,,,,,,,"));
}

TEST(RecordPackSize, falls_back_to_two_hundred_unless_a_positive_integer)
{
    // Surrounding blanks do not matter, hence 7 from " 7 ". Zero and negative numbers can be read
    // as integers but make no usable pack, so they end at 200 like plain words.
    const QList<QPair<QString, int>> cases{
        {QString(), 200},           {QStringLiteral(""), 200},   {QStringLiteral("abc"), 200},
        {QStringLiteral("0"), 200}, {QStringLiteral("-5"), 200}, {QStringLiteral("150"), 150},
        {QStringLiteral(" 7 "), 7}};
    for (const auto& [text, size] : cases)
        EXPECT_EQ(PackSizeFromText(text), size) << text.toStdString();
}

TEST(RecordPackType, is_corrective_when_a_sum_is_negative)
{
    EXPECT_EQ(PackTypeOf(Currency::FromInt(5), Currency()), 0);
    EXPECT_EQ(PackTypeOf(Currency(), Currency()), 0);
    // One negative sum is enough, whichever argument holds it and even if the total is positive:
    // -1 and 5 add up to 4, yet the type is 1.
    EXPECT_EQ(PackTypeOf(Currency::FromInt(-1), Currency::FromInt(5)), 1);
    EXPECT_EQ(PackTypeOf(Currency::FromInt(5), Currency::FromInt(-1)), 1);
}

} // namespace
