/*
 * Checks one change applied to many cards at once, for the cards of one place and one calculation
 * month. ApplyEmpMassChange sets the given fields, writes the old values to the history when a
 * transfer date is given, and passes a budget on to cards, tasks and results as each is asked for.
 * Cards of another place are returned as skipped, and tasks or results that somebody holds open
 * are returned as held. The concurrent tests let db_ keep a card locked while a thread makes the
 * change through database_, to show that the decision rests on the values committed after the
 * wait.
 */
#include "payroll/work/empmasschange.h"

#include "tests/payroll/lockwait.h"
#include "tests/payroll/paydatabase.h"
#include "tests/support/docholder.h"
#include "tests/support/literals.h"

#include <QStringList>

#include <atomic>
#include <thread>

namespace {

// Cards 7 and 8 of place 1 and card 9 of place 2. Employee 8's calculation 1
// of March is closed by sheet 5; each employee has a task of calculation 1,
// a task of every calculation (ClcID 0) and a result of March, of budget 1.
class EmpMassChangeTest : public PayrollDatabaseTest {
protected:
    void SetUp() override
    {
        PayrollDatabaseTest::SetUp();
        // The cross join of three employees and calculations 0 and 1 gives six tasks, and there is
        // one result for each employee. Budget 1 stands everywhere, so any place the change
        // reaches shows up as 4.
        Exec(QStringLiteral(
            "INSERT INTO ZpEmp (KeyEmp, TabNum, Fio, Place, Podr, Kat, GrpCode, VidOpl, Bud, Clndr, IsEmpty, FlgMain,"
            " BegDate) VALUES"
            " (7, '7', 'Иванов', 1, 10, 20, 30, 40, 1, 1, 0, 1, '2020-01-01'),"
            " (8, '8', 'Петров', 1, 11, 21, 31, 41, 1, 1, 0, 1, '2020-01-01'),"
            " (9, '9', 'Сидоров', 2, 12, 22, 32, 42, 1, 1, 0, 1, '2020-01-01');"
            "INSERT INTO ZpClcEmp (EmpCode, CalcMY, ClcID, VedCode) VALUES (8, '2024-03-01', 1, 5);"
            "INSERT INTO ZpZdn (EmpCode, NuCode, CalcMY, RepMY, ClcID, Bud) SELECT k, 100, '2024-03-01',"
            " '2024-03-01', c, 1 FROM unnest(ARRAY[7,8,9]) k, unnest(ARRAY[0,1]) c;"
            "INSERT INTO ZpRez (EmpCode, NuCode, CalcMY, RepMY, ClcID, Bud, Rez) SELECT k, 100, '2024-03-01',"
            " '2024-03-01', 1, 1, 10 FROM unnest(ARRAY[7,8,9]) k"));
    }
    // Each card reads as KeyEmp:Place:Kat:GrpCode:VidOpl:Bud:Clndr:IsEmpty:FlgMain. A NULL would
    // vanish with its separator and shorten the entry.
    QString Cards()
    {
        return Scalar(QStringLiteral("SELECT string_agg(concat_ws(':', KeyEmp, Place, Kat, GrpCode, VidOpl, Bud,"
                                     " Clndr, IsEmpty, FlgMain), ',' ORDER BY KeyEmp) FROM ZpEmp"));
    }
    // The caller names the order because the tables differ: an employee has two tasks, so ZpZdn
    // needs ClcID as well for a stable string, while one result each makes EmpCode enough for
    // ZpRez.
    QString Budgets(const char* table, const char* order)
    {
        return Scalar(QStringLiteral("SELECT string_agg(EmpCode || ':' || ClcID || '=' || Bud, ',' ORDER BY %2)"
                                     " FROM %1")
                          .arg(QString::fromLatin1(table), QString::fromLatin1(order)));
    }
    // Without history rows string_agg gives NULL, which compares equal to an empty QString in the
    // test.
    QString History()
    {
        return Scalar(QStringLiteral("SELECT string_agg(concat_ws(':', KeyEmp, DateMove, Place, Kat, GrpCode, Clndr,"
                                     " Fio), ',' ORDER BY KeyEmp) FROM ZpEmpMove"));
    }
};

} // namespace

TEST_F(EmpMassChangeTest, a_change_with_a_transfer_date_keeps_each_cards_values_before_it)
{
    TEmpMassChange change;
    change.GrpCode = 35;
    change.Clndr = 2;
    change.DateMove = TDateTime::FromDate(2024, 3, 15);
    // The 1 after the change is the clerk's place, so card 9 of place 2 is skipped although it is
    // in the list.
    const TEmpMassChangeResult result =
        ApplyEmpMassChange(database_.Connection(), {7, 8, 9}, change, 1, Month(2024, 3));
    EXPECT_EQ(result.Changed, 2);
    EXPECT_EQ(result.Skipped, QList<int>{9});
    // The history shows groups 30 and 31 and calendar 1 from before the change; the cards below
    // show 35 and 2. Card 8 is changed despite its closed calculation, which protects only tasks
    // and results.
    EXPECT_EQ(History(), QStringLiteral("7:2024-03-15:1:20:30:1:Иванов,8:2024-03-15:1:21:31:1:Петров"));
    EXPECT_EQ(Cards(), QStringLiteral("7:1:20:35:40:1:2:0:1,8:1:21:35:41:1:2:0:1,9:2:22:32:42:1:1:0:1"));
}

TEST_F(EmpMassChangeTest, without_a_transfer_date_no_history_is_written)
{
    TEmpMassChange change;
    change.IsEmpty = 1;
    change.FlgMain = 0;
    change.Kat = 25;
    change.VidOpl = 45;
    change.Place = 2;
    // Card 7 leaves place 1 by this very change, so the place is compared with the card's old
    // value, not with the new one.
    ApplyEmpMassChange(database_.Connection(), {7}, change, 1, Month(2024, 3));
    EXPECT_EQ(History(), QString());
    EXPECT_EQ(Cards(), QStringLiteral("7:2:25:30:45:1:1:1:0,8:1:21:31:41:1:1:0:1,9:2:22:32:42:1:1:0:1"));
}

TEST_F(EmpMassChangeTest, the_budget_goes_only_where_asked_and_never_into_closed_calculations)
{
    struct Case {
        bool cards, tasks, results;
        QString cardBud, tasks_, results_;
    };
    // In the last case both tasks of employee 7 take budget 4. Employee 8 keeps 1 even in his task
    // of calculation 0, because that task also belongs to the calculation closed by sheet 5.
    // Employee 9 is of another place. In the second case card 8 does take 4, since a closed
    // calculation does not protect the card.
    const Case cases[] = {
        {false, false, false, QStringLiteral("1,1,1"), QStringLiteral("7:0=1,7:1=1,8:0=1,8:1=1,9:0=1,9:1=1"),
         QStringLiteral("7:1=1,8:1=1,9:1=1")},
        {true, false, false, QStringLiteral("4,4,1"), QStringLiteral("7:0=1,7:1=1,8:0=1,8:1=1,9:0=1,9:1=1"),
         QStringLiteral("7:1=1,8:1=1,9:1=1")},
        {false, true, true, QStringLiteral("1,1,1"), QStringLiteral("7:0=4,7:1=4,8:0=1,8:1=1,9:0=1,9:1=1"),
         QStringLiteral("7:1=4,8:1=1,9:1=1")},
    };
    for (const Case& c : cases) {
        // The cases share the same rows, so each one starts again from budget 1.
        Exec(QStringLiteral("UPDATE ZpEmp SET Bud=1; UPDATE ZpZdn SET Bud=1; UPDATE ZpRez SET Bud=1"));
        TEmpMassChange change;
        change.Bud = 4;
        change.BudInCards = c.cards;
        change.BudInTasks = c.tasks;
        change.BudInResults = c.results;
        // A budget with no target chosen changes nothing and has to count as an empty change, even
        // though Bud is set.
        EXPECT_EQ(change.IsEmptyChange(), !c.cards && !c.tasks && !c.results);
        ApplyEmpMassChange(database_.Connection(), {7, 8, 9}, change, 1, Month(2024, 3));
        EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(Bud::text, ',' ORDER BY KeyEmp) FROM ZpEmp")), c.cardBud);
        EXPECT_EQ(Budgets("ZpZdn", "EmpCode, ClcID"), c.tasks_);
        EXPECT_EQ(Budgets("ZpRez", "EmpCode"), c.results_);
    }
}

TEST_F(EmpMassChangeTest, a_card_another_user_is_changing_is_changed_after_him_and_his_values_are_kept)
{
    PgConnection& other = db_.Connection();
    other.Begin();
    other.Exec(QStringLiteral("UPDATE ZpEmp SET Kat=99, Fio='Иванов-Петров' WHERE KeyEmp=7"));
    TEmpMassChange change;
    change.GrpCode = 36;
    change.DateMove = TDateTime::FromDate(2024, 3, 20);
    // Atomic because this thread reads it while the clerk's thread may be writing it.
    std::atomic<bool> finished{false};
    std::thread clerk([&] {
        ApplyEmpMassChange(database_.Connection(), {7, 8}, change, 1, Month(2024, 3));
        finished = true;
    });
    WaitUntilBlocked(other, database_.Spid);
    // Has to be checked before the commit: it shows that the change is waiting for the row and has
    // not passed over it.
    EXPECT_FALSE(finished);
    other.Commit();
    clerk.join();
    // Category 99 and the new name come from the other user's commit, so the history was taken
    // after the wait. A copy read before it would have stored 20 and the old name.
    EXPECT_EQ(History(), QStringLiteral("7:2024-03-20:1:99:30:1:Иванов-Петров,8:2024-03-20:1:21:31:1:Петров"));
    EXPECT_EQ(Cards(), QStringLiteral("7:1:99:36:40:1:1:0:1,8:1:21:36:41:1:1:0:1,9:2:22:32:42:1:1:0:1"));
}

TEST_F(EmpMassChangeTest, a_card_moved_to_another_place_meanwhile_is_left_alone)
{
    PgConnection& other = db_.Connection();
    other.Begin();
    other.Exec(QStringLiteral("UPDATE ZpEmp SET Place=2 WHERE KeyEmp=8"));
    TEmpMassChange change;
    change.Kat = 50;
    TEmpMassChangeResult result;
    // Card 8 still has place 1 in committed data when the change starts, so it can be found to be
    // of place 2 only after the wait. Card 7 has to be changed all the same: one skipped card does
    // not stop the rest.
    std::thread clerk([&] { result = ApplyEmpMassChange(database_.Connection(), {7, 8}, change, 1, Month(2024, 3)); });
    WaitUntilBlocked(other, database_.Spid);
    other.Commit();
    clerk.join();
    EXPECT_EQ(result.Skipped, QList<int>{8});
    EXPECT_EQ(Cards(), QStringLiteral("7:1:50:30:40:1:1:0:1,8:2:21:31:41:1:1:0:1,9:2:22:32:42:1:1:0:1"));
}

TEST_F(EmpMassChangeTest, tasks_and_results_a_card_holds_open_keep_their_budget_and_are_named)
{
    const QString taskOf7 = Scalar(QStringLiteral("SELECT KeyZdn FROM ZpZdn WHERE EmpCode=7 AND ClcID=1"));
    const QString resultOf7 = Scalar(QStringLiteral("SELECT KeyRez FROM ZpRez WHERE EmpCode=7"));
    // Another clerk has the task open in its card, this session the result.
    DocHolder holder(db_.Connection(), db_.Params(), QStringLiteral("petrov"));
    holder.Lock(QStringLiteral("ZpZdn"), QStringLiteral("%1").arg(taskOf7), QStringLiteral("КАДР-2"));
    // The lock on the result belongs to the very session that makes the change, and it still
    // protects the row; the change does not pass through its own user's open card.
    database_.Connection().Exec(
        QStringLiteral("SELECT * FROM LwLockDoc('ZpRez', '%1', '', 1, 'ivanova', 'БУХ-1')").arg(resultOf7));
    TEmpMassChange change;
    change.Bud = 4;
    change.BudInTasks = true;
    change.BudInResults = true;
    const TEmpMassChangeResult result =
        ApplyEmpMassChange(database_.Connection(), {7, 8, 9}, change, 1, Month(2024, 3));
    // Only the held task 7:1 keeps budget 1, while the free task 7:0 of the same employee takes 4,
    // so a lock protects one row and not the whole employee.
    EXPECT_EQ(Budgets("ZpZdn", "EmpCode, ClcID"), QStringLiteral("7:0=4,7:1=1,8:0=1,8:1=1,9:0=1,9:1=1"));
    EXPECT_EQ(Budgets("ZpRez", "EmpCode"), QStringLiteral("7:1=1,8:1=1,9:1=1"));
    // Held tasks are listed before held results.
    ASSERT_EQ(result.Held.size(), 2);
    EXPECT_EQ(result.Held[0].Table, QStringLiteral("ZpZdn"));
    EXPECT_EQ(QString::number(result.Held[0].Key), taskOf7);
    EXPECT_EQ(result.Held[0].Fio, QStringLiteral("Иванов"));
    EXPECT_EQ(result.Held[0].NuCode, 100);
    EXPECT_EQ(result.Held[0].User, QStringLiteral("petrov"));
    EXPECT_EQ(result.Held[0].Workstation, QStringLiteral("КАДР-2"));
    // Here tells a lock of the session making the change from that of another one: false for
    // petrov's task, true for the result below.
    EXPECT_FALSE(result.Held[0].Here);
    EXPECT_GT(result.Held[0].LockDate.Value(), 0);
    EXPECT_EQ(result.Held[1].Table, QStringLiteral("ZpRez"));
    EXPECT_EQ(QString::number(result.Held[1].Key), resultOf7);
    EXPECT_TRUE(result.Held[1].Here);
    // The locks stay with their holders.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM LwDocLocks")), QStringLiteral("2"));
}
