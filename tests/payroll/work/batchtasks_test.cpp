/*
 * Checks how one task entry is spread over a list of employees, with values typed once for all or
 * computed per employee. AddBatchTasks takes place, subdivision and the other attributes from each
 * employee's card, inserts a task, and removes the mark of that calculation if it is still open;
 * an employee whose calculation a sheet has closed gets nothing. The database tests write through
 * database_ and read back through db_, so they see only committed rows. The last test runs the
 * conversion of a computed value alone, without a database.
 */
#include "payroll/work/batchtasks.h"

#include "tests/payroll/lockwait.h"
#include "tests/payroll/paydatabase.h"
#include "tests/support/literals.h"

#include <QStringList>

#include <thread>

namespace {

// Employees 7 (place 1, its calculation 1 of March calculated but open), 8
// (place 2) and 9 (its calculation closed by sheet 5); the clerk works at
// place 1.
class BatchTasksTest : public PayrollDatabaseTest {
protected:
    void SetUp() override
    {
        PayrollDatabaseTest::SetUp();
        // Employee 7 also has an open mark for calculation 2, which lets the tests show that only
        // the mark of the entry's own calculation is removed.
        Exec(QStringLiteral("INSERT INTO ZpNu (Code, NuType, Name, cRound) VALUES (100, 1, 'Премия', 2);"
                            "INSERT INTO ZpEmp (KeyEmp, Fio, Place, Podr, Kat, GrpCode, VidOpl, Bud) VALUES"
                            " (7, 'Иванов', 1, 10, 20, 30, 40, 1), (8, 'Петров', 2, 11, 21, 31, 41, 2),"
                            " (9, 'Сидоров', 1, 12, 22, 32, 42, 3);"
                            "INSERT INTO ZpClcEmp (EmpCode, CalcMY, ClcID, VedCode) VALUES"
                            " (7, '2024-03-01', 1, 0), (9, '2024-03-01', 1, 5), (7, '2024-03-01', 2, 0)"));
    }
    // RepMY is February while CalcMY is March, so a mix-up of the two months would show in the
    // stored task.
    TBatchTaskEntry Entry()
    {
        TBatchTaskEntry entry;
        entry.NuCode = 100;
        entry.PacCode = 3;
        entry.ClcID = 1;
        entry.CalcMY = Month(2024, 3);
        entry.RepMY = TDateTime::FromDate(2024, 2, 1);
        entry.UserCode = 12;
        entry.UserName = QStringLiteral("Кассир");
        return entry;
    }
    // One string per task, in the column order of the SELECT. concat_ws leaves out a NULL together
    // with its separator, so a column that was not filled shifts the rest of the string and fails
    // the comparison. Ordering by EmpCode is enough because an entry gives an employee at most one
    // task.
    QStringList Tasks()
    {
        const PgResult r = db_.Connection().Exec(
            QStringLiteral("SELECT concat_ws('|', EmpCode, Place, Pac_ID, PacItem, ClcID, to_char(RepMY, 'YYYY-MM'),"
                           " Podr, Kat, GrpCode, VidOpl, Bud, Calced, cSum, pPrc, pDays, pSum, UsrCode)"
                           " FROM ZpZdn ORDER BY EmpCode"));
        QStringList rows;
        for (int i = 0; i < r.RowCount(); ++i)
            rows << r.TextAt(i, 0);
        return rows;
    }
    // Each mark reads as employee:calculation:sheet, with sheet 0 for an open one; 9:1:5 is
    // employee 9's calculation 1 closed by sheet 5.
    QString Marks()
    {
        return Scalar(QStringLiteral("SELECT string_agg(EmpCode || ':' || ClcID || ':' || VedCode, ',' ORDER BY"
                                     " EmpCode, ClcID) FROM ZpClcEmp"));
    }
};

} // namespace

TEST_F(BatchTasksTest, typed_values_go_to_every_open_employee_at_his_own_place_and_clear_his_open_mark)
{
    TBatchTaskEntry entry = Entry();
    // The values stand in the order Calced, cSum, pPrc, pDays, pSum and come back as
    // 1|15.5|10|2|300 near the end of each task string.
    entry.Typed = TBatchTaskValues{true, 15.5, 10, 2, 300};
    const TBatchTaskResult result = AddBatchTasks(database_.Connection(), entry, {7, 8, 9});
    EXPECT_EQ(result.Added, 2);
    EXPECT_EQ(result.Closed, QList<int>{9});
    EXPECT_EQ(Tasks(), (QStringList{QStringLiteral("7|1|3|0|1|2024-02|10|20|30|40|1|1|15.5|10|2|300|12"),
                                    QStringLiteral("8|2|3|0|1|2024-02|11|21|31|41|2|1|15.5|10|2|300|12")}));
    // The closed calculation and the other calculation's mark stay.
    EXPECT_EQ(Marks(), QStringLiteral("7:2:0,9:1:5"));
}

TEST_F(BatchTasksTest, formula_values_skip_zeros_unless_asked_and_skip_closed_employees)
{
    TBatchTaskEntry entry = Entry();
    entry.Fill = TBatchFill::Param3;
    // Values match employees by position: 123.456 is for 7, 0 for 8 and 300 for 9. The first is
    // stored as 123.46, the zero is dropped, and 300 is lost because 9 is closed, so one task is
    // added.
    const std::vector<double> values{123.456, 0, 300};
    EXPECT_EQ(AddBatchTasks(database_.Connection(), entry, {7, 8, 9}, &values).Added, 1);
    EXPECT_EQ(Tasks(), QStringList{QStringLiteral("7|1|3|0|1|2024-02|10|20|30|40|1|0|0|0|0|123.46|12")});

    Exec(QStringLiteral("DELETE FROM ZpZdn"));
    // With zeros allowed employee 8 gets a task too, but 9 still does not: the closing sheet
    // counts before the value is looked at.
    entry.AddZero = true;
    EXPECT_EQ(AddBatchTasks(database_.Connection(), entry, {7, 8, 9}, &values).Added, 2);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(EmpCode || '=' || pSum, ',' ORDER BY EmpCode) FROM ZpZdn")),
              QStringLiteral("7=123.46,8=0"));
}

TEST_F(BatchTasksTest, a_failed_entry_writes_no_task_and_keeps_every_mark)
{
    TBatchTaskEntry entry = Entry();
    entry.NuCode = 70000; // beyond the code column
    EXPECT_ANY_THROW(AddBatchTasks(database_.Connection(), entry, {7, 8, 9}));
    EXPECT_TRUE(Tasks().isEmpty());
    // The marks are compared as well as the tasks, because an entry that cleared 7:1:0 outside the
    // transaction of the failed insert would leave the calculation looking uncalculated without
    // any new task.
    EXPECT_EQ(Marks(), QStringLiteral("7:1:0,7:2:0,9:1:5"));
}

TEST_F(BatchTasksTest, an_employee_whose_calculation_another_user_closes_meanwhile_gets_no_task_and_keeps_it)
{
    // Another user closes employee 7's calculation by a payment sheet.
    PgConnection& other = db_.Connection();
    other.Begin();
    other.Exec(QStringLiteral("UPDATE ZpClcEmp SET VedCode=6 WHERE EmpCode=7 AND ClcID=1"));
    TBatchTaskEntry entry = Entry();
    entry.Typed.pSum = 100;
    TBatchTaskResult result;
    // The clerk has to start while the update is uncommitted and the commit has to wait until he
    // is blocked; otherwise he would simply find the sheet already there and the wait would go
    // untested. The result is read only after the join, since the thread writes it.
    std::thread clerk([&] { result = AddBatchTasks(database_.Connection(), entry, {7, 8, 9}); });
    WaitUntilBlocked(other, database_.Spid);
    other.Commit();
    clerk.join();
    EXPECT_EQ(result.Added, 1);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(EmpCode::text, ',') FROM ZpZdn")), QStringLiteral("8"));
    // Mark 7:1 now carries sheet 6 and survives, so the entry judged the row as it stood after the
    // wait and not as it was when the entry began.
    EXPECT_EQ(Marks(), QStringLiteral("7:1:6,7:2:0,9:1:5"));
}

TEST(BatchTaskValues, a_formula_value_fills_the_chosen_value_rounded_by_the_code)
{
    struct Case {
        double value;
        TBatchFill fill;
        int round;
        bool truncate;
        bool addZero;
        std::optional<TBatchTaskValues> expected;
    };
    // Rounding comes before the test for zero: 0.004 at two digits becomes 0 and yields no value,
    // while a zero with addZero yields an all-zero set. Truncation turns 1.239 into 1.23 where
    // rounding would give 1.24, and -0.5 at no digits goes away from zero to -1. Only ManualSum
    // sets the first flag.
    const Case cases[] = {
        {1.235, TBatchFill::Param1, 2, false, false, TBatchTaskValues{false, 0, 1.24, 0, 0}},
        {1.239, TBatchFill::Param2, 2, true, false, TBatchTaskValues{false, 0, 0, 1.23, 0}},
        {1500.4, TBatchFill::Param3, 0, false, false, TBatchTaskValues{false, 0, 0, 0, 1500}},
        {99.99, TBatchFill::ManualSum, 2, false, false, TBatchTaskValues{true, 99.99, 0, 0, 0}},
        {0.004, TBatchFill::Param3, 2, false, false, std::nullopt},
        {0, TBatchFill::Param3, 2, false, true, TBatchTaskValues{}},
        {-0.5, TBatchFill::Param1, 0, false, false, TBatchTaskValues{false, 0, -1, 0, 0}},
    };
    for (const Case& c : cases) {
        TBatchTaskEntry entry;
        entry.Fill = c.fill;
        entry.cRound = c.round;
        entry.BrkOkr = c.truncate;
        entry.AddZero = c.addZero;
        EXPECT_EQ(FormulaTaskValues(c.value, entry), c.expected) << c.value;
    }
}
