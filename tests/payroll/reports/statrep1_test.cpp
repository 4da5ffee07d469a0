/*
 * Checks how FillStatRep1 sorts employees into pay groups for one month. The tests start from the
 * June 2024 rows of StatRep1Data and may change the groups or the parameters before filling. A
 * fill leaves two results: StatRep1 with a row per group and a total, and StatRepRes with the pay
 * of each employee. Rows and Employees read these back as text through Lines, so counts, sums and
 * names are compared as whole lists.
 */
#include "payroll/reports/statrep1.h"

#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "tests/payroll/reports/statrep1data.h"

#include <gtest/gtest.h>

namespace {

// work_ creates the pay table, runs each fill and drops the table again; params_ holds a complete
// June run of which a test changes only the fields it is about.
class StatRep1 : public StatRep1Data {
protected:
    void SetUp() override
    {
        StatRep1Data::SetUp();
        work_ = std::make_unique<TLwQuery>(QStringLiteral("PayDb"));
        CreateStatRepPayTable(*work_);
        params_.Month = TDateTime::FromDate(2024, 6, 1);
        params_.BonusMonth = TDateTime::FromDate(2024, 6, 1);
        // The conditions are pieces of SQL over the alias Res, so a new one has to use that alias
        // too.
        params_.AllowanceWhere = QStringLiteral("Res.NuCode IN (1)");
        params_.BonusWhere = QStringLiteral("Res.NuCode=20");
        params_.ExceptWhere = QStringLiteral("Res.NuCode IN (30)");
        // The characteristic 7 holds the staff rates. Only employees 6 (0.5) and 7 (1) have a
        // value; those without one still count as full-rate.
        params_.StaffDef = 7;
    }
    void TearDown() override
    {
        // Rows and table are dropped while work_ still exists, and work_ goes before the base
        // class takes down the database.
        DropStatRep1Rows(*work_);
        DropStatRepPayTable(*work_);
        work_.reset();
        StatRep1Data::TearDown();
    }
    QStringList Lines(const QString& sql)
    {
        TLwQuery q(QStringLiteral("PayDb"));
        // The loop below reads q, so the call has to leave the result open.
        RunQueryLines(&q, true, {sql});
        QStringList lines;
        for (q.First(); !q.Eof(); q.Next()) {
            QStringList cells;
            for (int i = 0; i < q.FieldCount(); ++i)
                cells << q.Field(i).AsString();
            lines << cells.join(u'|');
        }
        return lines;
    }
    // "NN|MinSum|MaxSum|Cnt|SumPay" of the list rows.
    QStringList Rows()
    {
        // The sort columns carry the table name because a bare MinSum in ORDER BY would mean the
        // text column of the select list, and as text 10000.00 comes before 5000.00.
        return Lines(
            QStringLiteral("SELECT NN, MinSum::numeric(19,2)::text, MaxSum::numeric(19,2)::text, Cnt,"
                           " SumPay::numeric(19,2)::text FROM StatRep1 ORDER BY NN, StatRep1.MinSum, StatRep1.MaxSum"));
    }
    // "Fio=pay" of the employees of a group, as the breakdown selects them.
    QStringList Employees(Currency minSum, Currency maxSum)
    {
        // The group condition follows AND directly, so StatRep1GroupWhere must return some
        // condition even when both bounds are zero.
        return Lines(QStringLiteral("SELECT Emp.Fio || '=' || Tmp.Rez::numeric(19,2) FROM StatRepRes Tmp"
                                    " JOIN ZpEmp Emp ON Emp.KeyEmp=Tmp.EmpCode WHERE Tmp.N=1 AND ")
                     + StatRep1GroupWhere(minSum, maxSum) + QStringLiteral(" ORDER BY Emp.Fio"));
    }
    std::unique_ptr<TLwQuery> work_;
    TStatRep1Params params_;
};

} // namespace

// The month's edges count as whole: employee 7 is hired on June 1 and employee 3 leaves on June
// 30. Employee 9 stays because the excluded payment, though calculated in June, is for May. The
// first group is 10000 + 8000 + 4000 + 3000 = 25000.
TEST_F(StatRep1, whole_month_employees_on_a_full_rate_fall_into_the_group_of_their_pay)
{
    FillStatRep1(*work_, params_);
    // 10000 is the first group's upper bound, 10000.01 lies above it; the
    // bonus adds a third of 3000; the hired on the 2nd, the dismissed on the
    // 29th, the half rate and the excluded payment for June are not counted.
    EXPECT_EQ(Rows(), (QStringList{QStringLiteral("1|0.00|10000.00|4|25000.00"),
                                   QStringLiteral("1|10000.00|0.00|1|10000.01"), QStringLiteral("2|||5|35000.01")}));
    EXPECT_EQ(Employees(Currency::FromInt(0), Currency::FromInt(10000)),
              (QStringList{QStringLiteral("Зуев=3000.00"), QStringLiteral("Иванов=10000.00"),
                           QStringLiteral("Лебедев=4000.00"), QStringLiteral("Сидоров=8000.00")}));
    EXPECT_EQ(Employees(Currency::FromInt(10000), Currency()), QStringList{QStringLiteral("Петров=10000.01")});
}

// The four groups count 5 + 4 + 3 + 1 = 13 places for five people, so the total cannot be a sum of
// the group rows. The group from 5000 to 20000 takes 8000, 10000 and 10000.01.
TEST_F(StatRep1, overlapping_groups_count_each_employee_once_in_the_total)
{
    Exec(QStringLiteral("INSERT INTO ZpStatRep1 (MinSum, MaxSum) VALUES (0, 0), (5000, 20000)"));
    FillStatRep1(*work_, params_);
    EXPECT_EQ(Rows(),
              (QStringList{QStringLiteral("1|0.00|0.00|5|35000.01"), QStringLiteral("1|0.00|10000.00|4|25000.00"),
                           QStringLiteral("1|5000.00|20000.00|3|28000.01"),
                           QStringLiteral("1|10000.00|0.00|1|10000.01"), QStringLiteral("2|||5|35000.01")}));
    // The total's breakdown lists everybody counted, once.
    EXPECT_EQ(Employees(Currency(), Currency()).size(), 5);
}

// Without the open group nothing covers 10000.01, so employee 2 drops out of the total and also
// out of the breakdown with no bounds.
TEST_F(StatRep1, employees_outside_every_group_are_not_in_the_total)
{
    Exec(QStringLiteral("DELETE FROM ZpStatRep1 WHERE MinSum=10000"));
    FillStatRep1(*work_, params_);
    EXPECT_EQ(Rows(), (QStringList{QStringLiteral("1|0.00|10000.00|4|25000.00"), QStringLiteral("2|||4|25000.00")}));
    EXPECT_EQ(Employees(Currency(), Currency()).size(), 4);
}

// An empty condition or a zero StaffDef switches that rule off. In the last case only the bonus is
// pay: employee 3 gets 3000 / 3 = 1000, and people with no pay have no row at all, not a zero one.
TEST_F(StatRep1, the_code_fields_decide_what_is_pay_and_who_leaves)
{
    struct Case {
        const char* what;
        QString allowance;
        QString bonus;
        QString except;
        int staffDef;
        QStringList pay; // "Fio=pay" of everybody counted
    };
    const QList<Case> cases{
        {"no bonus: Сидоров has his allowance only",
         QStringLiteral("Res.NuCode IN (1)"),
         QString(),
         QStringLiteral("Res.NuCode IN (30)"),
         7,
         {QStringLiteral("Зуев=3000.00"), QStringLiteral("Иванов=10000.00"), QStringLiteral("Лебедев=4000.00"),
          QStringLiteral("Петров=10000.01"), QStringLiteral("Сидоров=7000.00")}},
        {"no excluded payments: Ершов stays",
         QStringLiteral("Res.NuCode IN (1)"),
         QStringLiteral("Res.NuCode=20"),
         QString(),
         7,
         {QStringLiteral("Ершов=5000.00"), QStringLiteral("Зуев=3000.00"), QStringLiteral("Иванов=10000.00"),
          QStringLiteral("Лебедев=4000.00"), QStringLiteral("Петров=10000.01"), QStringLiteral("Сидоров=8000.00")}},
        {"no rates kept: the half rate stays",
         QStringLiteral("Res.NuCode IN (1)"),
         QStringLiteral("Res.NuCode=20"),
         QStringLiteral("Res.NuCode IN (30)"),
         0,
         {QStringLiteral("Зуев=3000.00"), QStringLiteral("Иванов=10000.00"), QStringLiteral("Козлов=5000.00"),
          QStringLiteral("Лебедев=4000.00"), QStringLiteral("Петров=10000.01"), QStringLiteral("Сидоров=8000.00")}},
        {"the bonus alone",
         QString(),
         QStringLiteral("Res.NuCode=20"),
         QString(),
         7,
         {QStringLiteral("Сидоров=1000.00")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        params_.AllowanceWhere = c.allowance;
        params_.BonusWhere = c.bonus;
        params_.ExceptWhere = c.except;
        params_.StaffDef = c.staffDef;
        // All four fields are set anew for each case, and the fill has to replace the pay of the
        // case before, since the tables live through the whole loop.
        FillStatRep1(*work_, params_);
        EXPECT_EQ(Lines(QStringLiteral("SELECT Emp.Fio || '=' || Tmp.Rez::numeric(19,2) FROM StatRepRes Tmp"
                                       " JOIN ZpEmp Emp ON Emp.KeyEmp=Tmp.EmpCode ORDER BY Emp.Fio")),
                  c.pay);
    }
}

// July opens the third quarter, while the bonus of employee 3 is for April, in the second; only
// the allowance of 7000 remains.
TEST_F(StatRep1, the_bonus_of_another_quarter_adds_nothing)
{
    params_.BonusMonth = TDateTime::FromDate(2024, 7, 1);
    FillStatRep1(*work_, params_);
    EXPECT_EQ(Lines(QStringLiteral("SELECT Rez::numeric(19,2)::text FROM StatRepRes WHERE EmpCode=3")),
              QStringList{QStringLiteral("7000.00")});
}

// The unknown column makes the query fail in the database. The earlier pay and the three rows, two
// groups and the total, must survive that.
TEST_F(StatRep1, a_failing_fill_leaves_the_pay_of_the_last_one)
{
    FillStatRep1(*work_, params_);
    const QStringList before = Employees(Currency(), Currency());
    params_.Where = QStringLiteral("Emp.NoSuchColumn=1");
    EXPECT_ANY_THROW(FillStatRep1(*work_, params_));
    EXPECT_EQ(Employees(Currency(), Currency()), before);
    EXPECT_EQ(Rows().size(), 3);
}

// An upper bound of 0 means no bound and does not count as the largest: (0, 10000) and (10000, 0)
// give 10000. With no groups left the result is a zero amount.
TEST_F(StatRep1, a_new_group_starts_from_the_largest_upper_bound)
{
    EXPECT_EQ(LargestMaxSum(*work_), Currency::FromInt(10000));
    Exec(QStringLiteral("INSERT INTO ZpStatRep1 (MinSum, MaxSum) VALUES (10000, 20000)"));
    EXPECT_EQ(LargestMaxSum(*work_), Currency::FromInt(20000));
    Exec(QStringLiteral("DELETE FROM ZpStatRep1"));
    EXPECT_EQ(LargestMaxSum(*work_), Currency());
}
