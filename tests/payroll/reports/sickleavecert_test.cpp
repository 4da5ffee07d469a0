#include "payroll/reports/sickleavecert.h"

#include "tests/payroll/absence/sumfoboldata.h"
#include "tests/support/literals.h"

#include <gtest/gtest.h>

namespace {

TSumFoBolRoles Lists(int slist, int nerab)
{
    TSumFoBolRoles roles;
    roles.SListBol = slist;
    roles.ListNerabDeti = nerab;
    return roles;
}

// Code 400 (task 301, 20.12.2022-10.01.2023, and task 302 of March 2022) is
// temporary disability; 401 maternity leave, with no task.
TSickCertAbsenceCodes Codes()
{
    return {{400}, {401}, {}};
}

class SickCert : public SumFoBolDataTest {
protected:
    TSickCertData Gather(int y1, int y2, int y3, const TSumFoBolRoles& roles = Roles())
    {
        return SickCertGather(QString(), 3, 100, y1, y2, y3, roles, Codes());
    }
};

} // namespace

// Each check stops the computation with its own message, in this order.
TEST(SickCertCheck, refuses_in_order_years_and_lists)
{
    struct Case {
        int y1, y2, y3, slist, nerab;
        const char16_t* message;
    };
    const Case cases[] = {
        {0, 2023, 2024, 1, 2, u"Задайте все года"},
        {2022, 2023, 0, 1, 2, u"Задайте все года"},
        {2023, 2023, 2024, 1, 2, u"Задайте разные год 1 и год 2"},
        {2022, 2024, 2024, 1, 2, u"Задайте оба года меньше текущего"},
        {2025, 2023, 2024, 1, 2, u"Задайте оба года меньше текущего"},
        {2022, 2023, 2024, 0, 2, u"Не задан список суммирования"},
        {2022, 2023, 2024, 1, 0, u"Не задан список неотработанных дней для расчета пособий по материнству"},
        {2023, 2021, 2024, 1, 2, u""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SickCertCheck(c.y1, c.y2, c.y3, Lists(c.slist, c.nerab)), QString::fromUtf16(c.message))
            << c.y1 << ' ' << c.y2 << ' ' << c.y3;
}

// The earnings of the average-earnings certificate per year; a year without
// results still has its row; a period across the year end is cut at it.
TEST_F(SickCert, years_hold_the_earnings_and_the_days_cut_at_the_year_end)
{
    const TSickCertData data = Gather(2022, 2023, 2024);
    ASSERT_EQ(data.Years.size(), 3);
    EXPECT_EQ(data.Years[0].God, 2022);
    // 100000 + 5000 less 1000 of deductions; 103, category 77 and 2021 left out.
    EXPECT_EQ(data.Years[0].Sum, C("104000"));
    EXPECT_EQ(data.Years[1].God, 2023);
    EXPECT_EQ(data.Years[1].Sum, C("149800.25"));
    EXPECT_EQ(data.Years[2].God, 2024);
    EXPECT_EQ(data.Years[2].Sum, Currency());
    EXPECT_EQ(data.Years[2].Days, 0);

    struct Period {
        int god, days;
        TDateTime from, to;
    };
    const Period expected[] = {
        {2022, 5, TDateTime::FromDate(2022, 3, 1), TDateTime::FromDate(2022, 3, 5)},
        {2022, 12, TDateTime::FromDate(2022, 12, 20), TDateTime::FromDate(2022, 12, 31)},
        {2023, 10, TDateTime::FromDate(2023, 1, 1), TDateTime::FromDate(2023, 1, 10)},
    };
    ASSERT_EQ(data.Periods.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(data.Periods[i].God, expected[i].god) << i;
        EXPECT_EQ(data.Periods[i].Days, expected[i].days) << i;
        EXPECT_EQ(data.Periods[i].BDate, expected[i].from) << i;
        EXPECT_EQ(data.Periods[i].EDate, expected[i].to) << i;
        EXPECT_EQ(data.Periods[i].Kind, 1) << i;
    }
    EXPECT_EQ(data.Years[0].Days, 17);
    EXPECT_EQ(data.Years[1].Days, 10);
    EXPECT_EQ(SickCertKindName(1), QStringLiteral("Временная нетрудоспособность"));
}

// The base years are the two years named, whatever their order or distance:
// no year between them is gathered, none is lost when the later comes first.
TEST_F(SickCert, the_base_years_are_exactly_the_two_named)
{
    struct Case {
        int y1, y2;
        const char* sum1;
        const char* sum2;
    };
    const Case cases[] = {
        {2023, 2022, "149800.25", "104000"},
        {2021, 2023, "11111", "149800.25"},
    };
    for (const Case& c : cases) {
        const TSickCertData data = Gather(c.y1, c.y2, 2024);
        ASSERT_EQ(data.Years.size(), 3);
        EXPECT_EQ(data.Years[0].God, c.y1);
        EXPECT_EQ(data.Years[0].Sum, C(c.sum1)) << c.y1;
        EXPECT_EQ(data.Years[1].God, c.y2);
        EXPECT_EQ(data.Years[1].Sum, C(c.sum2)) << c.y2;
        for (const TSickCertPeriod& p : data.Periods)
            EXPECT_TRUE(p.God == c.y1 || p.God == c.y2) << p.God;
    }
}

// Without codes of unworked days no period is gathered and the days stay 0.
TEST_F(SickCert, no_unworked_codes_give_no_days)
{
    Exec(QStringLiteral("UPDATE ZpSLst SET Codes='' WHERE ID=2"));
    const TSickCertData data = Gather(2022, 2023, 2024);
    EXPECT_TRUE(data.Periods.isEmpty());
    for (const TSickCertYear& year : data.Years)
        EXPECT_EQ(year.Days, 0) << year.God;
    EXPECT_EQ(data.Years[0].Sum, C("104000"));
}
