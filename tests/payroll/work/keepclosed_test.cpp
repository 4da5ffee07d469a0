#include "payroll/work/keepclosed.h"

#include "payroll/core/zpcurrent.h"
#include "tests/payroll/paydatabase.h"

#include <gmock/gmock.h>

namespace {

// Calculation 1 of March 2024 is closed for employees 1 and 3; employee 2
// was calculated but not paid out, employee 4 closed only in February, and
// employee 5 closed in calculation 2.
class KeepClosedTest : public PayrollDatabaseTest {
protected:
    void SetUp() override
    {
        PayrollDatabaseTest::SetUp();
        Exec(QStringLiteral("INSERT INTO ZpClcEmp (EmpCode, CalcMY, ClcID, VedCode) VALUES"
                            " (1, DATE '2024-03-01', 1, 7), (2, DATE '2024-03-01', 1, 0),"
                            " (3, DATE '2024-03-01', 1, 8), (4, DATE '2024-02-01', 1, 6),"
                            " (5, DATE '2024-03-01', 2, 9)"));
        saved = ZpCurrent().CurCalcMY;
        ZpCurrent().CurCalcMY = TDateTime::FromDate(2024, 3, 1);
    }
    void TearDown() override
    {
        ZpCurrent().CurCalcMY = saved;
        PayrollDatabaseTest::TearDown();
    }
    TDateTime saved;
};

} // namespace

TEST_F(KeepClosedTest, keeps_the_employees_closed_in_the_calculation_of_the_current_month)
{
    struct Case {
        int calculation;
        QList<int> employees;
        QList<int> kept;
    };
    const Case cases[] = {
        {1, {5, 4, 3, 2, 1}, {1, 3}},
        {2, {1, 5}, {5}},
        {1, {2, 4}, {}},
        {1, {}, {}},
    };
    for (const Case& c : cases) {
        QList<int> employees = c.employees;
        KeepClosedCalcEmps(c.calculation, employees);
        // Element by element: Qt compares two empty lists with memcmp of a
        // null pointer, which the sanitizer run refuses.
        EXPECT_THAT(employees, ::testing::ElementsAreArray(c.kept)) << c.calculation;
    }
}
