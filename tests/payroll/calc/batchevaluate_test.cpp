/*
 * Checks evaluating one formula type for a list of employees, where the answers come back in a
 * vector and not in the database. The tests cover a list with one employee lacking a formula, an
 * empty list and a formula that cannot be read, each looking at the return value, the vector and
 * the messages together.
 */
#include "tests/payroll/calc/calcprobefixture.h"

#include <gtest/gtest.h>

namespace {

// The batch of the calculator fixture; the formula adds the hire date (0) and 1.
class BatchEvaluateTest : public CalcProbeFixture {
protected:
    void SetUp() override
    {
        CalcProbeFixture::SetUp();
        ThreeEmployeesForABatch(QStringLiteral(" + ДатаПр + 1"));
    }
    int Rows(const char* table) { return Count(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))); }
};

} // namespace

TEST_F(BatchEvaluateTest, one_value_per_employee_and_nothing_written)
{
    const int results = Rows("ZpRez"), marks = Rows("ZpClcEmp"), tasks = Rows("ZpZdn");
    // Deliberately the wrong size and filled with stale fives, so the call must both resize and
    // overwrite it.
    std::vector<double> values{5, 5};
    EXPECT_TRUE(calc->BatchEvaluate({9, 8, 7}, 11, values, 1, 100));
    // Values follow the order of the keys passed, 9, 8, 7, not key order. Employee 8 has no
    // formula and keeps its place with 0, and the call still returns true.
    EXPECT_EQ(values, (std::vector<double>{301, 0, 101}));
    const QStringList missing = calc->Messages.Items().filter(QStringLiteral("Не найдена формула для категории"));
    ASSERT_EQ(missing.size(), 1) << Listing().toStdString();
    EXPECT_TRUE(missing.first().startsWith(QStringLiteral("Таб.№ 8, код=100: "))) << missing.first().toStdString();
    EXPECT_EQ(calc->Messages.Count(), 1) << Listing().toStdString();
    EXPECT_EQ(Rows("ZpRez"), results);
    EXPECT_EQ(Rows("ZpClcEmp"), marks);
    EXPECT_EQ(Rows("ZpZdn"), tasks);
}

TEST_F(BatchEvaluateTest, an_empty_list_says_so)
{
    std::vector<double> values{5};
    EXPECT_TRUE(calc->BatchEvaluate({}, 11, values, 1, 100));
    // The stale 5 is dropped, and an empty list counts as success with a message.
    EXPECT_TRUE(values.empty());
    EXPECT_EQ(calc->Messages.Items(), QStringList{QStringLiteral("Список сотрудников для расчётов пуст.")});
}

TEST_F(BatchEvaluateTest, a_formula_that_does_not_read_stops_the_evaluation)
{
    admin.Exec(QStringLiteral("UPDATE ZpFrms SET Body='НАЧАЛО РЕЗ = ; КОНЕЦ' WHERE cType=11"));
    std::vector<double> values;
    EXPECT_FALSE(calc->BatchEvaluate({7, 9}, 11, values, 1, 100));
    // Even after a failure the vector has one zero per employee asked for.
    EXPECT_EQ(values, (std::vector<double>{0, 0}));
    // A single message, for employee 7, shows that 9 was not tried after the failure.
    ASSERT_EQ(calc->Messages.Count(), 1) << Listing().toStdString();
    EXPECT_TRUE(calc->Messages.Items().first().startsWith(QStringLiteral("Таб.№ 7, код=100: Ошибка в формуле :\r\n")))
        << Listing().toStdString();
}
