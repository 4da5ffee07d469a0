#include "payroll/absence/sumfobol.h"

#include "tests/payroll/absence/sumfoboldata.h"
#include "tests/support/literals.h"

#include <gtest/gtest.h>

namespace {

TSumFoBolHdr Years(int year1, int year2, const char* cap1 = "1000000", const char* cap2 = "1000000")
{
    TSumFoBolHdr hdr;
    hdr.MainSpr = 3;
    hdr.MainCode = 100;
    hdr.Year1 = year1;
    hdr.Year2 = year2;
    hdr.MSum1 = C(cap1);
    hdr.MSum2 = C(cap2);
    return hdr;
}

} // namespace

// Each check stops the recalculation with its own message, in this order.
TEST(SumFoBolCheck, refuses_in_order_years_caps_and_lists)
{
    struct Case {
        TSumFoBolHdr hdr;
        int slist, nerab;
        const char16_t* message;
    };
    const Case cases[] = {
        {Years(0, 2023), 1, 2, u"Задайте оба года"},
        {Years(2022, 0, "0", "0"), 0, 0, u"Задайте оба года"},
        {Years(2023, 2023, "0"), 0, 0, u"Задайте разные годы"},
        {Years(2022, 2024), 1, 2, u"Задайте оба года меньше текущего"},
        {Years(2025, 2023), 1, 2, u"Задайте оба года меньше текущего"},
        {Years(2022, 2023, "0"), 0, 0, u"Не заданы суммы максимальных начислений"},
        {Years(2022, 2023, "1", "0"), 1, 2, u"Не заданы суммы максимальных начислений"},
        {Years(2022, 2023), 0, 0, u"Не задан список суммирования"},
        {Years(2022, 2023), 1, 0, u"Не задан список неотработанных дней для расчета пособий по материнству"},
        {Years(2023, 2022), 1, 2, u""},
    };
    for (const Case& c : cases) {
        TSumFoBolRoles roles;
        roles.SListBol = c.slist;
        roles.ListNerabDeti = c.nerab;
        EXPECT_EQ(SumFoBolCheck(c.hdr, 2024, roles), QString::fromUtf16(c.message))
            << c.hdr.Year1 << "/" << c.hdr.Year2;
    }
}

// (S1 + S2) / 730 always; the maternity average divides by the days worked;
// each year is cut to its cap with the previous employer's sum in it.
TEST(SumFoBolAverages, divides_capped_earnings_by_730_and_by_the_days_worked)
{
    struct Case {
        TSumFoBolHdr hdr;
        const char *sum1, *sum2, *other1, *other2;
        int lines1, lines2, nerab1, nerab2;
        const char *s1, *s2, *mid, *deti;
        int days;
        const char16_t* error;
    };
    const Case cases[] = {
        // 2020 is a leap year: D = 731, but the average still takes 730.
        {Years(2019, 2020), "100000", "200000", "0", "0", 0, 0, 0, 0, "100000", "200000", "410.9589", "410.3967", 731,
         u""},
        // Year 1 above its cap, the previous employer's sum counting towards it.
        {Years(2019, 2020, "865000", "912000"), "800000", "100000", "100000", "0", 0, 0, 0, 0, "865000", "100000",
         "1321.9178", "1320.1094", 731, u""},
        // Deductions (negative in the totals) lower the year's earnings.
        {Years(2021, 2022), "1000.50", "-0.50", "0", "0", 0, 0, 0, 0, "1000.50", "-0.50", "1.3699", "1.3699", 730, u""},
        // Unworked days of the lines and of the previous employer.
        {Years(2021, 2022), "73000", "0", "0", "0", 12, 10, 3, 5, "73000", "0", "100", "104.2857", 700, u""},
        {Years(2021, 2022), "73000", "0", "0", "0", 365, 360, 5, 0, "73000", "0", "100", "0", 0, u""},
        {Years(2021, 2022), "73000", "0", "0", "0", 365, 365, 0, 1, "0", "0", "0", "0", -1,
         u"Неотработанных дней слишком много"},
    };
    for (const Case& c : cases) {
        TSumFoBolHdr hdr = c.hdr;
        hdr.OtherSum1 = C(c.other1);
        hdr.OtherSum2 = C(c.other2);
        hdr.Nerab1 = c.nerab1;
        hdr.Nerab2 = c.nerab2;
        const TSumFoBolTotals totals{C(c.sum1), C(c.sum2), c.lines1, c.lines2};
        const TSumFoBolAverages a = SumFoBolAverages(hdr, totals);
        SCOPED_TRACE(std::string(c.sum1) + " " + c.sum2);
        EXPECT_EQ(a.Error, QString::fromUtf16(c.error));
        EXPECT_EQ(a.Days, c.days);
        if (!a.Error.isEmpty())
            continue;
        EXPECT_EQ(a.S1, C(c.s1));
        EXPECT_EQ(a.S2, C(c.s2));
        EXPECT_EQ(a.MidSum, C(c.mid));
        EXPECT_EQ(a.MidSumDeti, C(c.deti));
    }
}

TEST(SumFoBolAverages, division_rounds_halves_away_from_zero)
{
    EXPECT_EQ(DivideRounded(Currency::FromRaw(5), 2), Currency::FromRaw(3));
    EXPECT_EQ(DivideRounded(Currency::FromRaw(-5), 2), Currency::FromRaw(-3));
    EXPECT_EQ(DivideRounded(Currency::FromRaw(7), 3), Currency::FromRaw(2));
    EXPECT_EQ(DivideRounded(Currency::FromRaw(-8), 3), Currency::FromRaw(-3));
    EXPECT_EQ(YearDays(2020), 366);
    EXPECT_EQ(YearDays(2100), 365);
}

class SumFoBolFillTest : public SumFoBolDataTest {};

// Earnings of every card of the person by year, without the listed codes,
// deductions and special categories; deductions negated; the listed tasks'
// days inside each year, a task of a child calculation left out.
TEST_F(SumFoBolFillTest, gathers_the_persons_earnings_deductions_and_unworked_days_by_card_and_code)
{
    TSumFoBolRoles roles = Roles();
    const QList<TSumFoBolLine> lines = SumFoBolFillLines(QString(), Hdr(), roles);
    const QList<TSumFoBolLine> expected{
        {0, 1, 101, C("100000"), C("120000.50"), 0, 0},
        {0, 2, 101, C("0"), C("30000"), 0, 0},
        {0, 2, 102, C("5000"), C("0"), 0, 0},
        {1, 1, 601, C("-1000"), C("-200.25"), 0, 0},
        {2, 1, 400, C("0"), C("0"), 12, 10},
    };
    EXPECT_EQ(lines, expected);
    const TSumFoBolTotals totals = SumFoBolTotals(lines);
    EXPECT_EQ(totals.Sum1, C("104000"));
    EXPECT_EQ(totals.Sum2, C("149800.25"));
    EXPECT_EQ(totals.NeRab1, 12);
    EXPECT_EQ(totals.NeRab2, 10);

    // Without deduction codes there are no deduction lines.
    roles.Deduct.clear();
    EXPECT_EQ(SumFoBolFillLines(QString(), Hdr(), roles).size(), 4);
}

TEST_F(SumFoBolFillTest, the_maximum_base_of_a_year_is_its_newest_value)
{
    EXPECT_EQ(SumFoBolMaxBase(QString(), 50, 2022), C("1032000"));
    EXPECT_EQ(SumFoBolMaxBase(QString(), 50, 2023), C("1917000"));
    EXPECT_EQ(SumFoBolMaxBase(QString(), 50, 2019), Currency());
    EXPECT_EQ(SumFoBolMaxBase(QString(), 0, 2022), Currency());
}

// The lines are replaced; each average goes to the newest value of the
// calculation year of the main card, or a new one on 1 January.
TEST_F(SumFoBolFillTest, saving_replaces_the_lines_and_stores_the_averages_on_the_main_card)
{
    Exec(
        QStringLiteral("INSERT INTO ZpSumFoBol (ID, MainSpr, MainCode, RegDate, cYear1, cYear2)"
                       " VALUES (7, 3, 100, DATE '2024-03-01', 2022, 2023);"
                       "INSERT INTO ZpSumFoBolLst (HdrCode, TypeCode, EmpCode, NuCode, cSum1) VALUES (7, 0, 1, 999, 5);"
                       "INSERT INTO ZpValPrz (DefCode, Spr, RecCode, NumVal, BegDate) VALUES"
                       " (61, 3, 1, 1, DATE '2024-02-01'), (61, 3, 1, 2, DATE '2023-12-01'),"
                       " (61, 3, 1, 3, DATE '2024-04-01'), (62, 3, 2, 4, DATE '2024-01-01')"));
    const TSumFoBolRoles roles = Roles();
    const QList<TSumFoBolLine> lines = SumFoBolFillLines(QString(), Hdr(), roles);
    SaveSumFoBolResults(QString(), 7, Hdr(), lines, roles, C("347.9452"), C("350.1234"),
                        TDateTime::FromDate(2024, 3, 1));
    EXPECT_EQ(SumFoBolReadLines(QString(), 7), lines);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(concat_ws(':', RecCode, NumVal, BegDate), ' ' ORDER BY ID)"
                                    " FROM ZpValPrz WHERE DefCode=61")),
              QStringLiteral("1:347.9452:2024-02-01 1:2:2023-12-01 1:3:2024-04-01"));
    // The other card's value is not the main card's: a new one of 1 January.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(concat_ws(':', RecCode, NumVal, BegDate, Fmt), ' ' ORDER BY ID)"
                                    " FROM ZpValPrz WHERE DefCode=62")),
              QStringLiteral("2:4:2024-01-01 1:350.1234:2024-01-01:0"));
    // An unset characteristic stores nothing.
    TSumFoBolRoles unset = roles;
    unset.MidDaySum = 0;
    unset.MidDaySumDeti = 0;
    const int values = Count(QStringLiteral("SELECT count(*) FROM ZpValPrz"));
    SaveSumFoBolResults(QString(), 7, Hdr(), {}, unset, C("1"), C("1"), TDateTime::FromDate(2024, 3, 1));
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM ZpValPrz")), values);
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM ZpSumFoBolLst WHERE HdrCode=7")), 0);
}
