/*
 * Tests how accumulated task sums are carried from month to month, and which start months are
 * refused. The refusal depends on two months alone, so its test needs no database. The others
 * recalculate employee 1 over seeded rows and compare his tasks as one string, so a month touched
 * wrongly shows as clearly as one missed.
 */
#include "payroll/work/accumrecalc.h"

#include "tests/payroll/paydatabase.h"
#include "tests/support/literals.h"

#include <QStringList>

namespace {

// Code 102 accumulates: its task of a month carries the month's task sum
// plus the month's results into the next month. Employee 1 reached 10 in
// January and earned 5 then and 2 in February; the February and March tasks
// are stale. Employee 2 is not recalculated.
class AccumRecalcTest : public PayrollDatabaseTest {
protected:
    void SetUp() override
    {
        PayrollDatabaseTest::SetUp();
        Exec(QStringLiteral(
            "INSERT INTO ZpNu (Code, NuType, Prz, Name) VALUES (102, 1, 4, 'Накопитель');"
            "INSERT INTO ZpPlace (KeyPlc, Name, CalcMY) VALUES (1, 'Главная', '2024-03-01');"
            "INSERT INTO ZpEmp (KeyEmp, Fio, Place) VALUES (1, 'Иванов', 1), (2, 'Петров', 1);"
            "INSERT INTO ZpZdn (EmpCode, NuCode, CalcMY, RepMY, pSum, ClcID, GrpZdn) VALUES"
            " (1, 102, '2024-01-01', '2024-01-01', 10, 0, 1), (1, 102, '2024-02-01', '2024-02-01', 0, 0, 1),"
            " (1, 102, '2024-03-01', '2024-03-01', 0, 0, 1), (2, 102, '2024-02-01', '2024-02-01', 0, 0, 2);"
            "INSERT INTO ZpRez (EmpCode, NuCode, CalcMY, RepMY, Rez, ClcID) VALUES"
            " (1, 102, '2024-01-01', '2024-01-01', 5, 1), (1, 102, '2024-02-01', '2024-02-01', 2, 1),"
            " (2, 102, '2024-01-01', '2024-01-01', 9, 1)"));
    }
    // Joins the tasks in month order, giving 01=10,02=0,03=0 right after SetUp.
    QString Tasks(int emp)
    {
        return Scalar(QStringLiteral("SELECT string_agg(to_char(CalcMY, 'MM') || '=' || pSum, ',' ORDER BY CalcMY)"
                                     " FROM ZpZdn WHERE EmpCode=%1")
                          .arg(emp));
    }
};

} // namespace

TEST(AccumRecalcRefusal, a_start_after_the_calculation_month_is_refused)
{
    EXPECT_EQ(AccumRecalcRefusal(Month(2024, 4), Month(2024, 3)), QStringLiteral("Начальный период больше текущего"));
    EXPECT_EQ(AccumRecalcRefusal(Month(2024, 3), Month(2024, 3)), QString());
    // November has the higher month number but the earlier year, so the year must count in the
    // comparison.
    EXPECT_EQ(AccumRecalcRefusal(Month(2023, 11), Month(2024, 3)), QString());
}

TEST_F(AccumRecalcTest, the_months_from_the_start_are_recarried_in_turn)
{
    EXPECT_TRUE(RecalcAccumulatorsOver(database_.Connection(), {1}, Month(2024, 1), Month(2024, 2), 1, {}));
    // February becomes 10+5=15 and March builds on that new sum: 15+2=17. March is written because
    // February is the last month carried from.
    EXPECT_EQ(Tasks(1), QStringLiteral("01=10,02=15,03=17"));
    EXPECT_EQ(Tasks(2), QStringLiteral("02=0"));
}

TEST_F(AccumRecalcTest, a_start_in_the_last_month_recarries_that_one_month)
{
    EXPECT_TRUE(RecalcAccumulatorsOver(database_.Connection(), {1}, Month(2024, 2), Month(2024, 2), 1, {}));
    // The carry trusts February's stored sum, stale or not: 0+2=2.
    EXPECT_EQ(Tasks(1), QStringLiteral("01=10,02=0,03=2"));
}

TEST_F(AccumRecalcTest, a_stop_leaves_the_months_done)
{
    int asked = 0;
    // The first question is answered no and the second yes, so one month is carried before the
    // stop.
    EXPECT_FALSE(RecalcAccumulatorsOver(database_.Connection(), {1}, Month(2024, 1), Month(2024, 2), 1, {}, 0,
                                        QString(), [&] { return ++asked > 1; }));
    EXPECT_EQ(Tasks(1), QStringLiteral("01=10,02=15,03=0"));
}
