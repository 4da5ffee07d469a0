#include "payroll/calc/zpcalculator.h"
#include "payroll/calc/zpsysdata.h"
#include "payroll/work/batchtasks.h"
#include "payroll/work/empmasschange.h"
#include "payroll/work/monthtransition.h"

#include "tests/payroll/calc/calculatorfixture.h"
#include "tests/payroll/lockwait.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

// A calculation run by clerk A while clerk B returns or moves the month,
// enters a batch of tasks or changes cards, on the real server. The run is
// held at a lock B holds, so each play goes the same way on any machine.
namespace {

class CalculatorClerksTest : public CalculatorFixture {
protected:
    void SetUp() override
    {
        CalculatorFixture::SetUp();
        calc = std::make_unique<TZpCalculator>();
        calc->Workers = 1;
        for (int emp : {7, 8}) {
            AddEmployee(emp);
            AddTask({.emp = emp, .code = 100, .pSum = 1000});
        }
        clerk.Open(db.Params());
        other.Open(db.Params());
    }
    void TearDown() override
    {
        calc.reset();
        CalculatorFixture::TearDown();
    }

    // Runs employees 7 and 8 of March; once the run waits for a lock, play
    // is done on this thread while the run stays where it is.
    int RunWhile(const std::function<void()>& play)
    {
        bool played = false;
        calc->Sink.ProcessEvents = [&] {
            if (played)
                return;
            played = true;
            WaitUntilAnyBlocked(1);
            play();
        };
        const int started = calc->CalcEmployees({7, 8}, 1, 1, March);
        calc->Sink.ProcessEvents = nullptr;
        return started;
    }
    // Waits (a minute at most) until count sessions of this test's database
    // wait for a lock. The server is shared by the tests running beside this
    // one: their waiting sessions must not count.
    void WaitUntilAnyBlocked(int count)
    {
        for (int i = 0; i < 6000
                        && Count(QStringLiteral("SELECT COUNT(DISTINCT l.pid) FROM pg_locks l"
                                                " JOIN pg_stat_activity a ON a.pid=l.pid"
                                                " WHERE NOT l.granted AND l.pid<>pg_backend_pid()"
                                                " AND a.datname=current_database()"))
                               < count;
             ++i)
            QThread::msleep(10);
    }
    QString Listing() const { return calc->Messages.Items().join(u'\n'); }
    int MarchRows(const QString& table)
    {
        return Count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE CalcMY='2024-03-01'").arg(table));
    }
    // Results of March without their employee's mark.
    int UnmarkedResults()
    {
        return Count(QStringLiteral("SELECT COUNT(*) FROM ZpRez r WHERE r.CalcMY='2024-03-01' AND NOT EXISTS"
                                    " (SELECT 1 FROM ZpClcEmp c WHERE c.EmpCode=r.EmpCode AND c.CalcMY=r.CalcMY"
                                    " AND c.ClcID=r.ClcID)"));
    }
    TMonthScope MarchScope() const
    {
        TMonthScope scope;
        scope.PlaceCode = 1;
        scope.Month = March;
        scope.UserName = QStringLiteral("Кадровик");
        return scope;
    }

    std::unique_ptr<TZpCalculator> calc;
    PgConnection clerk; // clerk B
    PgConnection other; // B's second window, where B holds a lock meanwhile
};

} // namespace

TEST_F(CalculatorClerksTest, a_run_from_a_month_the_place_has_already_left_is_refused_and_writes_nothing)
{
    admin.Exec(QStringLiteral("UPDATE ZpPlace SET CalcMY='2024-04-01' WHERE KeyPlc=1"));
    EXPECT_EQ(calc->CalcEmployees({7, 8}, 1, 1, March), 0);
    EXPECT_EQ(calc->Messages.Items(),
              QStringList{QStringLiteral("Расчетный период уже изменен другим пользователем: Апрель 2024")});
    EXPECT_EQ(MarchRows(QStringLiteral("ZpRez")), 0);
    EXPECT_EQ(MarchRows(QStringLiteral("ZpClcEmp")), 0);
}

TEST_F(CalculatorClerksTest, a_run_without_a_month_calculates_the_month_the_place_is_in)
{
    EXPECT_EQ(calc->CalcEmployees({7}, 1, 1, TDateTime()), 1);
    EXPECT_EQ(Results(7), (QStringList{"100=1000.00", "200=130.00", "300=870.00"}));
    EXPECT_EQ(calc->RunMonth().Value(), March.Value());
}

TEST_F(CalculatorClerksTest, a_return_of_the_month_waits_for_the_employees_being_written_then_removes_them)
{
    // B keeps employee 8's calculation lock: the run has written 7 in its
    // transaction and waits at 8.
    other.Begin();
    other.Exec(QStringLiteral("SELECT LwWorkLock('ZpCalcEmp', 8)"));
    TMonthMoveResult returned{};
    std::thread back;
    const int started = RunWhile([&] {
        back = std::thread([&] { returned = ReturnToPriorMonth(clerk, MarchScope(), TDateTime()); });
        WaitUntilAnyBlocked(2);
        // The return waits for the run, the run for B's lock.
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM ZpPlace WHERE CalcMY='2024-03-01'")), 1);
        other.Rollback();
    });
    back.join();
    EXPECT_EQ(started, 2);
    EXPECT_EQ(returned, TMonthMoveResult::Done);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM ZpPlace WHERE CalcMY='2024-02-01'")), 1);
    // Nothing of the run stays in the month the place left.
    EXPECT_EQ(MarchRows(QStringLiteral("ZpRez")), 0);
    EXPECT_EQ(MarchRows(QStringLiteral("ZpClcEmp")), 0);
}

TEST_F(CalculatorClerksTest, a_run_that_waits_too_long_for_an_employee_another_user_calculates_names_him)
{
    // The sessions of the run wait a fifth of a second for a lock, not the
    // server's twenty.
    admin.Exec(QStringLiteral("ALTER DATABASE ") + PgQuoteIdent(admin.Database())
               + QStringLiteral(" SET lock_timeout = '200ms'"));
    // B's run of employee 8 holds his calculation and does not end.
    other.Begin();
    other.Exec(QStringLiteral("SELECT LwWorkLock('ZpCalcEmp', 8)"));
    QString refusal;
    try {
        calc->CalcEmployees({7, 8}, 1, 1, March);
    } catch (const std::exception& e) {
        refusal = QString::fromUtf8(e.what());
    }
    other.Rollback();
    EXPECT_TRUE(
        (refusal + Listing()).contains(QStringLiteral("Блокировку ZpCalcEmp держит пользователь ") + other.User()))
        << (refusal + Listing()).toStdString();
    // Employee 7 is written whole, nothing of 8.
    EXPECT_EQ(Results(7), (QStringList{"100=1000.00", "200=130.00", "300=870.00"}));
    EXPECT_EQ(Marks(7), 1);
    EXPECT_TRUE(Results(8).isEmpty());
    EXPECT_EQ(Marks(8), 0);
}

TEST_F(CalculatorClerksTest, a_run_that_finds_the_month_returned_before_its_write_is_refused_and_writes_nothing)
{
    struct Case {
        const char* name;
        std::function<void(PgConnection&, const TMonthScope&)> change;
        QString refusal;
    };
    const std::vector<Case> cases{
        {"return",
         [](PgConnection& c, const TMonthScope& scope) {
             ASSERT_EQ(ReturnToPriorMonth(c, scope, TDateTime()), TMonthMoveResult::Done);
         },
         QStringLiteral("Расчетный период уже изменен другим пользователем: Февраль 2024")},
        {"move forward",
         [](PgConnection& c, const TMonthScope&) {
             c.Exec(QStringLiteral("UPDATE ZpPlace SET CalcMY='2024-04-01' WHERE KeyPlc=1"));
         },
         QStringLiteral("Расчетный период уже изменен другим пользователем: Апрель 2024")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        admin.Exec(QStringLiteral("UPDATE ZpPlace SET CalcMY='2024-03-01' WHERE KeyPlc=1"));
        calc->Messages.Clear();
        // B holds the place for his move: the run reads March at its start,
        // computes employee 7 and waits to write it.
        clerk.Begin();
        clerk.Exec(QStringLiteral("SELECT CalcMY FROM ZpPlace WHERE KeyPlc=1 FOR UPDATE"));
        RunWhile([&] {
            c.change(clerk, MarchScope());
            clerk.Commit();
        });
        EXPECT_TRUE(calc->Messages.Items().contains(c.refusal)) << Listing().toStdString();
        EXPECT_EQ(calc->WrittenCount(), 0);
        EXPECT_EQ(MarchRows(QStringLiteral("ZpRez")), 0);
        EXPECT_EQ(MarchRows(QStringLiteral("ZpClcEmp")), 0);
    }
}

TEST_F(CalculatorClerksTest, tasks_entered_after_the_run_read_them_leave_the_employee_unmarked)
{
    TBatchTaskEntry entry;
    entry.NuCode = 100;
    entry.ClcID = 1;
    entry.CalcMY = March;
    entry.RepMY = March;
    entry.Typed = TBatchTaskValues{false, 0, 0, 0, 500};

    // The batch commits while the run holds employee 7's inputs unwritten:
    // the run refuses to mark 7 calculated with what it read before.
    clerk.Begin();
    clerk.Exec(QStringLiteral("SELECT CalcMY FROM ZpPlace WHERE KeyPlc=1 FOR UPDATE"));
    RunWhile([&] {
        EXPECT_EQ(AddBatchTasks(other, entry, {7}).Added, 1);
        clerk.Rollback();
    });
    EXPECT_TRUE(Listing().contains(QStringLiteral("Таб.№ 7: данные работника изменены другим пользователем во время "
                                                  "расчета, результаты не записаны")))
        << Listing().toStdString();
    EXPECT_EQ(Marks(7), 0);
    EXPECT_TRUE(Results(7).isEmpty());
    EXPECT_EQ(Marks(8), 1);

    // The batch comes while the run's transaction holds employee 7 written:
    // it waits, then takes the mark the run left.
    admin.Exec(QStringLiteral("DELETE FROM ZpZdn WHERE pSum=500"));
    calc->Messages.Clear();
    other.Begin();
    other.Exec(QStringLiteral("SELECT LwWorkLock('ZpCalcEmp', 8)"));
    std::thread batch;
    TBatchTaskResult added;
    RunWhile([&] {
        batch = std::thread([&] { added = AddBatchTasks(clerk, entry, {7}); });
        WaitUntilAnyBlocked(2);
        other.Rollback();
    });
    batch.join();
    EXPECT_EQ(added.Added, 1);
    EXPECT_EQ(Marks(7), 0);
    EXPECT_EQ(Marks(8), 1);
    EXPECT_EQ(UnmarkedResults(), 3);
}

TEST_F(CalculatorClerksTest,
       any_change_of_a_card_or_task_committed_before_the_blocks_write_leaves_only_that_employee_out)
{
    // Employees 7 and 8 are read and written in one block; B's change of
    // 7's inputs, by a plain statement of any kind, commits after the read.
    const std::vector<std::pair<const char*, QString>> cases{
        {"task added", QStringLiteral("INSERT INTO ZpZdn(EmpCode,NuCode,CalcMY,RepMY,ClcID,pSum) VALUES "
                                      "(7,100,'2024-03-01','2024-03-01',1,50)")},
        {"task changed", QStringLiteral("UPDATE ZpZdn SET pSum=2000 WHERE EmpCode=7")},
        {"task removed", QStringLiteral("DELETE FROM ZpZdn WHERE EmpCode=7")},
        {"card changed", QStringLiteral("UPDATE ZpEmp SET Bud=9 WHERE KeyEmp=7")},
        // A setting of the session is nothing the server trusts.
        {"task changed under a session flag",
         QStringLiteral("SET lw.calcwrite='1'; UPDATE ZpZdn SET pSum=2000 WHERE EmpCode=7; RESET lw.calcwrite")},
    };
    for (const auto& [name, change] : cases) {
        SCOPED_TRACE(name);
        admin.Exec(QStringLiteral("DELETE FROM ZpClcEmp; DELETE FROM ZpRez; DELETE FROM ZpZdn WHERE EmpCode=7;"
                                  "UPDATE ZpEmp SET Bud=0 WHERE KeyEmp=7"));
        AddTask({.emp = 7, .code = 100, .pSum = 1000});
        calc->Messages.Clear();
        clerk.Begin();
        clerk.Exec(QStringLiteral("SELECT CalcMY FROM ZpPlace WHERE KeyPlc=1 FOR UPDATE"));
        RunWhile([&] {
            other.Exec(change);
            clerk.Rollback();
        });
        EXPECT_EQ(calc->Messages.Items().filter(QStringLiteral("данные работника изменены")),
                  QStringList{QStringLiteral("Таб.№ 7: данные работника изменены другим пользователем во время "
                                             "расчета, результаты не записаны")})
            << Listing().toStdString();
        EXPECT_EQ(calc->WrittenCount(), 1);
        EXPECT_EQ(Marks(7), 0);
        EXPECT_TRUE(Results(7).isEmpty());
        EXPECT_EQ(Marks(8), 1);
        EXPECT_EQ(UnmarkedResults(), 0);
    }
}

TEST_F(CalculatorClerksTest, a_mass_change_of_budgets_after_the_run_read_the_cards_is_not_overwritten_by_old_budgets)
{
    TEmpMassChange change;
    change.Bud = 9;
    change.BudInCards = change.BudInTasks = change.BudInResults = true;
    ASSERT_EQ(calc->CalcEmployees({7}, 1, 1, March), 1);
    ASSERT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM ZpRez WHERE EmpCode=7 AND Bud=0")), 3);
    clerk.Begin();
    clerk.Exec(QStringLiteral("SELECT CalcMY FROM ZpPlace WHERE KeyPlc=1 FOR UPDATE"));
    RunWhile([&] {
        EXPECT_EQ(ApplyEmpMassChange(other, {7}, change, 1, March).Changed, 1);
        clerk.Rollback();
    });
    // The change's budgets stay: the run does not write back what it read before.
    EXPECT_TRUE(Listing().contains(QStringLiteral("Таб.№ 7: данные работника изменены"))) << Listing().toStdString();
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM ZpRez WHERE EmpCode=7 AND Bud<>9")), 0);
    EXPECT_EQ(Marks(8), 1);
    // Calculated again, the employee gets the new budget.
    calc->CalcEmployees({7}, 1, 1, March);
    EXPECT_EQ(Marks(7), 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM ZpRez WHERE EmpCode=7 AND Bud=9")), 3);
}

TEST_F(CalculatorClerksTest, a_definition_change_committed_after_a_later_one_is_still_seen_by_the_dictionaries)
{
    TZpSysData& dictionaries = EnsureZpSysData();
    dictionaries.Refresh();
    ASSERT_EQ(dictionaries.Codes().FindByCode(100)->NuType, 1);
    // B changes code 100 into a deduction and commits only after A's later
    // change of a formula; the calculator refreshes in between.
    clerk.Begin();
    clerk.Exec(QStringLiteral("UPDATE ZpNu SET NuType=2 WHERE Code=100"));
    other.Exec(QStringLiteral("UPDATE ZpFrms SET Body='НАЧАЛО РЕЗ = ПС + 1; КОНЕЦ' WHERE NuCode=100"));
    dictionaries.Refresh();
    EXPECT_EQ(dictionaries.Codes().FindByCode(100)->NuType, 1);
    clerk.Commit();
    dictionaries.Refresh();
    EXPECT_EQ(dictionaries.Codes().FindByCode(100)->NuType, 2);
}
