#include "payroll/work/empdubl.h"

#include "tests/payroll/work/empcards.h"

namespace {

class EmpDublTest : public PayrollDatabaseTest {
protected:
    void SetUp() override
    {
        PayrollDatabaseTest::SetUp();
        InsertEmpCards([this](const QString& sql) { Exec(sql); });
    }
    // The cards of place 1 that pass the condition, by key.
    QString Keys(const QString& condition)
    {
        return Scalar(QStringLiteral("SELECT string_agg(Emp.KeyEmp::text, ',' ORDER BY Emp.KeyEmp) FROM ZpEmp Emp"
                                     " LEFT OUTER JOIN ZpPlace Plc ON Plc.KeyPlc=Emp.Place"
                                     " WHERE Emp.Place=1 AND ")
                      + condition);
    }
};

} // namespace

TEST_F(EmpDublTest, another_card_counts_only_within_the_lists_restrictions)
{
    struct Case {
        TEmpDublScope scope;
        QString withOther;
    };
    const Case cases[] = {
        // Any other card of the person: the dismissed and empty ones and the
        // other place count too.
        {{false, false, false, false}, QStringLiteral("1,2,3,4,6,8,9")},
        // Only working, non-empty cards of the same place.
        {{true, true, true, false}, QStringLiteral("1,2,9")},
        // Working cards of the branch: the other place's card and the empty
        // card count.
        {{true, false, false, true}, QStringLiteral("1,2,3,6,9")},
        // Non-empty cards: the empty card 4 does not make card 3 a duplicate.
        {{false, true, true, false}, QStringLiteral("1,2,4,8,9")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Keys(EmpDublCondition(true, c.scope)), c.withOther);
}

TEST_F(EmpDublTest, no_lists_the_cards_without_another_one)
{
    const TEmpDublScope scope{true, true, true, false};
    EXPECT_EQ(Keys(EmpDublCondition(false, scope)), QStringLiteral("3,4,5,6,8"));
}

TEST_F(EmpDublTest, an_absent_restriction_keeps_its_line)
{
    const QString text = EmpDublCondition(true, TEmpDublScope{});
    EXPECT_EQ(text.count(QStringLiteral("\r\n")), 8);
    EXPECT_TRUE(text.endsWith(QStringLiteral("\r\n)")));
    EXPECT_TRUE(EmpDublCondition(false, TEmpDublScope{}).startsWith(QStringLiteral("NOT EXISTS")));
}
