/*
 * Follows the table of tasks an employee is calculated from, from loading to the SQL that replaces
 * the stored results. Load picks the employees who take part, NextEmployee moves to one of them,
 * Select opens an order step and Next walks the tasks that step takes, with Current pointing at
 * the one in hand; the calls have to come in that order. Virtual tasks made on the way stay in
 * memory until the text from OldResultsSql is run. Some cases set two writers against each other
 * on separate connections, where the second has to wait for the first.
 */
#include "payroll/calc/zdntable.h"

#include "tests/payroll/calc/calcdatafixture.h"
#include "tests/payroll/calc/formulatestdata.h"

#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

class TZdnTableTest : public CalcDataFixture {
protected:
    // The tasks each step evaluates, employee by employee: "key/RepMY day-month/hand".
    QStringList Evaluations(TZdnTable& table, const TZdnStep& step)
    {
        QStringList out;
        // A step that finds no task and one that evaluates nothing look the same to the cases:
        // both give an empty list.
        if (!table.Select(step))
            return out;
        while (table.Next()) {
            const TZdnMemItem* t = table.Current();
            int y = 0, m = 0, d = 0;
            t->RepMY.Decode(y, m, d);
            // A zero KeyZdn means the task was made in memory and has no stored row, so it prints
            // as "implicit". Of the date only the month is shown, which is why cases that must
            // tell tasks apart give them different months.
            out << QStringLiteral("%1/%2/%3%4")
                       .arg(t->KeyZdn ? QStringLiteral("task") : QStringLiteral("implicit"))
                       .arg(m)
                       .arg(t->Calced ? QStringLiteral("hand") : QStringLiteral("computed"))
                       .arg(t->Temporary ? QStringLiteral("/temporary") : QString());
        }
        return out;
    }

    // Takes the step of code 500 and makes from the task it took, as a
    // formula does, a task of code 700 for March.
    void MakeTaskFromTheTakenOne(TZdnTable& table)
    {
        // ASSERT_ macros need a function that returns void, and they leave only this helper, not
        // the test that called it.
        ASSERT_TRUE(table.Select({500, {500}, 0}));
        ASSERT_TRUE(table.Next());
        // A copy takes along whatever the table keeps in the item, the mark of being taken
        // included, and that is what the cases using this helper are about.
        TZdnMemItem made = *table.Current();
        made.NuCode = 700;
        // The new task has no stored row, so its key must not be that of the task it was copied
        // from.
        made.KeyZdn = 0;
        made.RepMY = D(2024, 3, 1);
        table.AddCalculatorTask(made);
    }

    // The first user writes firstSql and holds its transaction open while a
    // second user writes secondSql on a connection of its own: the second
    // must wait for the first. Answers the second's error (empty: none).
    QString SecondWritesWhileFirstHolds(const QString& firstSql, const QString& secondSql)
    {
        // The transaction stays open after the first SQL, so the locks it took are still held when
        // the second user starts.
        a->StartTransaction();
        qa->SetSqlText(firstSql);
        RunQuery(qa.get(), false);
        // Both threads touch this flag while running, so it is atomic. The error text needs no
        // such care, because it is read only after join.
        std::atomic<bool> secondDone{false};
        QString secondError;
        std::thread second([&] {
            try {
                // The second user gets its own connection, opened inside the thread, since a wait
                // between two transactions needs two sessions.
                PgConnection other;
                other.Open(db.Params());
                PgTransaction tx(other);
                other.ExecBatch(secondSql);
                tx.Commit();
            } catch (const std::exception& e) {
                // The error is kept as text, because an exception leaving the thread function
                // would end the whole program.
                secondError = QString::fromUtf8(e.what());
            }
            secondDone = true;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_FALSE(secondDone.load()); // it waits for the first
        // The commit has to come before the join: the second user waits for the first one's locks,
        // so joining first would never return.
        a->Commit();
        second.join();
        return secondError;
    }
};

} // namespace

TEST_F(TZdnTableTest, only_employees_with_a_task_of_the_runs_calculation_and_not_closed_take_part)
{
    for (int k : {1, 2, 3, 4})
        AddEmployee(k);
    // Only employee 1 passes. Employee 2 has a task of calculation 0 alone, employee 3's
    // calculation is closed by the result added below, and employee 4's task belongs to February.
    AddTask({.emp = 1, .code = 100});
    AddTask({.emp = 2, .code = 100, .clc = 0}); // only "computed always" tasks
    AddTask({.emp = 3, .code = 100});
    AddClosedResult(3, 100, March, March, 5); // closed by a payment sheet
    AddTask({.emp = 4, .code = 100, .calcMonth = D(2024, 2, 1)});
    TZdnTable table(reader);
    EXPECT_EQ(table.Load(*qa, {4, 3, 2, 1}), (std::vector<int>{1}));
}

TEST_F(TZdnTableTest, task_selection_per_order_step)
{
    struct Case {
        const char* name;
        std::vector<Task> tasks;
        // A step is its code, its task codes and a number that is 4 for an accumulator in these
        // cases.
        TZdnStep step;
        QStringList expected;
    };
    // Code 999 belongs to no step here; it gives the employee a task so that Load lets it take
    // part. An implicit task appears only for a step without task codes, and it is temporary
    // unless the step is an accumulator. A stored task of March keeps it away, but one of January
    // does not.
    const Case cases[] = {
        {"a hand-entered task replaces the computed one of the same code, order and month",
         {{.code = 100, .calced = 1, .cSum = 500}, {.code = 100, .pSum = 10}},
         {100, {}, 0},
         {"task/3/hand"}},
        {"a computed task of another order is evaluated beside the hand-entered one",
         {{.code = 100, .calced = 1, .cSum = 500}, {.code = 100, .pSum = 10, .ord = 4}},
         {100, {}, 0},
         {"task/3/hand", "task/3/computed"}},
        {"a step with no task codes and no task gets one implicit task of the month",
         {{.code = 999}},
         {200, {}, 0},
         {"implicit/3/computed/temporary"}},
        {"an accumulator's implicit task is kept for later steps",
         {{.code = 999}},
         {300, {}, 4},
         {"implicit/3/computed"}},
        {"a correction of an earlier month still gets the implicit task of the month",
         {{.code = 100, .rep = D(2024, 1, 1)}},
         {100, {}, 0},
         {"task/1/computed", "implicit/3/computed/temporary"}},
        {"a step whose task codes have no task evaluates nothing", {{.code = 999}}, {500, {600}, 0}, {}},
        {"task codes feed the step in their order",
         {{.code = 600}, {.code = 500}},
         {500, {600}, 0},
         {"task/3/computed", "task/3/computed"}},
    };
    int emp = 0;
    for (const Case& c : cases) {
        AddEmployee(++emp);
        // The task is copied because the cases are const and the employee number is filled in
        // here.
        for (Task t : c.tasks) {
            t.emp = emp;
            AddTask(t);
        }
    }
    std::vector<int> keys;
    for (int k = 1; k <= emp; ++k)
        keys.push_back(k);
    TZdnTable table(reader);
    ASSERT_EQ(table.Load(*qa, keys).size(), std::size(cases));
    // Employees come in the order of their keys, which were given out in the order of the cases,
    // so each case meets its own employee. The size check above guards this pairing: one employee
    // left out would shift all that follow.
    for (const Case& c : cases) {
        ASSERT_TRUE(table.NextEmployee(*qa)) << c.name;
        EXPECT_EQ(Evaluations(table, c.step), c.expected) << c.name;
    }
    EXPECT_FALSE(table.NextEmployee(*qa));
}

TEST_F(TZdnTableTest, a_step_takes_its_own_codes_tasks_then_each_task_codes_once_and_the_next_step_starts_afresh)
{
    // The months tell the tasks apart; they are read by code: 500 for
    // February and March, then 600 for January.
    AddEmployee(1);
    // The January task is stored first although step 500 must give it last, so an answer in stored
    // order would fail.
    AddTask({.emp = 1, .code = 600, .rep = D(2024, 1, 1)});
    AddTask({.emp = 1, .code = 500, .rep = D(2024, 2, 1)});
    AddTask({.emp = 1, .code = 500, .rep = D(2024, 3, 1)});
    TZdnTable table(reader);
    ASSERT_EQ(table.Load(*qa, {1}).size(), 1u);
    ASSERT_TRUE(table.NextEmployee(*qa));
    // The step's own code listed again among its task codes, and another
    // listed twice: each task once, the step's own code first.
    EXPECT_EQ(Evaluations(table, {500, {600, 500, 600}, 0}),
              (QStringList{"task/2/computed", "task/3/computed", "task/1/computed"}));
    // What the step before took is free again, in the new step's order.
    EXPECT_EQ(Evaluations(table, {600, {500}, 0}),
              (QStringList{"task/1/computed", "task/2/computed", "task/3/computed"}));
    // With its own code as the only task code, the step still gives its two tasks once, not four.
    EXPECT_EQ(Evaluations(table, {500, {500}, 0}), (QStringList{"task/2/computed", "task/3/computed"}));
}

TEST_F(TZdnTableTest, a_task_made_from_one_a_step_took_is_free_for_the_steps_after)
{
    // A formula makes a task from the task it runs for, which its step has
    // taken: the new task is no step's until a step of its code takes it.
    AddEmployee(1);
    AddTask({.emp = 1, .code = 500, .rep = D(2024, 2, 1)});
    TZdnTable table(reader);
    table.Load(*qa, {1});
    ASSERT_TRUE(table.NextEmployee(*qa));
    MakeTaskFromTheTakenOne(table);
    // The made task has code 700, so it must not lengthen the walk of step 500 that is still open.
    EXPECT_FALSE(table.Next());
    // The made task prints as "implicit" because its key is 0, but without "temporary", so it
    // outlives this step and the next one finds it again.
    EXPECT_EQ(Evaluations(table, {700, {700}, 0}), QStringList{"implicit/3/computed"});
    EXPECT_EQ(Evaluations(table, {600, {500, 700}, 0}), (QStringList{"task/2/computed", "implicit/3/computed"}));
}

TEST_F(TZdnTableTest, steps_with_no_task_of_their_codes_between_leave_every_task_free_for_the_steps_after)
{
    // A task made from a taken one comes taken; the steps after it that
    // have no task of their codes must not keep it from its own step, nor
    // keep the step's own tasks from the steps after.
    AddEmployee(1);
    AddTask({.emp = 1, .code = 600, .rep = D(2024, 1, 1)});
    AddTask({.emp = 1, .code = 500, .rep = D(2024, 2, 1)});
    TZdnTable table(reader);
    table.Load(*qa, {1});
    ASSERT_TRUE(table.NextEmployee(*qa));
    MakeTaskFromTheTakenOne(table);
    EXPECT_EQ(Evaluations(table, {800, {801}, 0}), QStringList{});
    EXPECT_EQ(Evaluations(table, {801, {802, 803}, 0}), QStringList{});
    // A code 4096 away from a task's: no task of its own all the same.
    EXPECT_EQ(Evaluations(table, {4796, {4596}, 0}), QStringList{});
    // The step above asked for 4796 and 4596, which are 700 + 4096 and 500 + 4096, so a lookup
    // comparing only the remainder by 4096 would have taken the made task and the stored one. Step
    // 700 must still find its task here.
    EXPECT_EQ(Evaluations(table, {700, {700}, 0}), QStringList{"implicit/3/computed"});
    EXPECT_EQ(Evaluations(table, {802, {803}, 0}), QStringList{});
    EXPECT_EQ(Evaluations(table, {600, {500, 700}, 0}),
              (QStringList{"task/1/computed", "task/2/computed", "implicit/3/computed"}));
}

TEST_F(TZdnTableTest, an_implicit_task_goes_with_the_next_step_unless_its_code_is_an_accumulator)
{
    AddEmployee(1);
    AddTask({.emp = 1, .code = 999});
    TZdnTable table(reader);
    table.Load(*qa, {1});
    ASSERT_TRUE(table.NextEmployee(*qa));
    // Step 200 leaves a temporary task that must be gone once another step is selected. Step 300
    // is an accumulator, so its task has to survive step 999.
    Evaluations(table, {200, {}, 0});
    Evaluations(table, {300, {}, 4});
    Evaluations(table, {999, {}, 0});
    // Both searches begin at index 0, and -1 means that no task has the code.
    int start = 0;
    EXPECT_EQ(table.Tasks().FindByCode(200, start), -1);
    start = 0;
    EXPECT_GE(table.Tasks().FindByCode(300, start), 0);
}

TEST_F(TZdnTableTest, an_employee_with_tasks_in_two_budgets_is_skipped_and_keeps_its_old_results)
{
    AddEmployee(1, QStringLiteral("Иванов Иван Иванович"));
    AddEmployee(2);
    AddTask({.emp = 1, .code = 100, .bud = 1});
    AddTask({.emp = 1, .code = 200, .bud = 2});
    AddTask({.emp = 2, .code = 100, .bud = 1});
    // VedCode 0 leaves the calculation open, so the employee is still loaded and it is the clash
    // of budgets 1 and 2 that gets it skipped. The 77 marks the old result that must survive.
    admin.Exec(QStringLiteral("INSERT INTO ZpRez(NuCode,EmpCode,CalcMY,RepMY,ClcID,Rez) VALUES(100,1,'2024-03-01',"
                              "'2024-03-01',1,77);INSERT INTO ZpClcEmp(EmpCode,CalcMY,ClcID,VedCode) VALUES(1,"
                              "'2024-03-01',1,0)"));
    TZdnTable table(reader);
    table.Load(*qa, {1, 2});
    QStringList skipped;
    // One call passes over employee 1, reports it through the callback and stops at employee 2.
    ASSERT_TRUE(table.NextEmployee(*qa, [&](const QString& m) { skipped << m; }));
    EXPECT_EQ(table.Inputs().Emp.KeyEmp, 2);
    EXPECT_EQ(skipped, QStringList{QStringLiteral("Иванов Иван Иванович - Имеются задания с разными бюджетами!!")});
    EXPECT_FALSE(table.NextEmployee(*qa));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM ZpRez WHERE EmpCode=1 AND Rez=77")), 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM ZpClcEmp WHERE EmpCode=1")), 1);
}

TEST_F(TZdnTableTest, the_first_real_calculations_budget_becomes_the_tables_and_calculator_tasks_take_it)
{
    TZdnMemTab tab;
    TZdnMemItem always;
    always.ClcID = 0;
    always.Bud = 9;
    tab.Add(always);
    TZdnMemItem real;
    real.ClcID = 1;
    real.Bud = 3;
    tab.Add(real);
    // The "always" task came first with budget 9, but calculation 0 does not set the table's
    // budget. The first task of a real calculation does, and the earlier task's 9 is rewritten to
    // 3.
    EXPECT_EQ(tab.Budget(), 3);
    EXPECT_EQ(tab.At(0).Bud, 3);
    always.Bud = 5;
    EXPECT_EQ(tab.At(tab.Add(always)).Bud, 5); // a later "always" task keeps its own
    TZdnMemItem made;
    made.Bud = 7;
    // The second argument marks a calculator's task, whose own budget 7 gives way to the table's
    // 3.
    EXPECT_EQ(tab.At(tab.Add(made, true)).Bud, 3);
    // A second budget among tasks of a real calculation is an error: 4 does not match the 3
    // already set.
    real.Bud = 4;
    EXPECT_THROW(tab.Add(real), EZdnBudgetError);
}

TEST_F(TZdnTableTest, old_results_are_deleted_per_employee_and_a_closed_calculation_is_never_touched)
{
    for (int k : {1, 2})
        AddEmployee(k);
    AddTask({.emp = 1, .code = 100});
    AddTask({.emp = 2, .code = 100});
    // A zdPrz of 8 marks a virtual task, one left by an earlier calculation.
    const int oldVirtual = AddTask({.emp = 1, .code = 150, .zdPrz = 8});
    // Only the row with 11 may go. The 22 is another employee's, the 33 another calculation's and
    // the 44 another month's, so two rows of employee 1 remain at the end.
    admin.ExecBatch(QStringLiteral(
        "INSERT INTO ZpRez(NuCode,EmpCode,CalcMY,RepMY,ClcID,Rez) VALUES"
        " (100,1,'2024-03-01','2024-03-01',1,11),(100,2,'2024-03-01','2024-03-01',1,22),"
        " (100,1,'2024-03-01','2024-03-01',2,33),(100,1,'2024-02-01','2024-02-01',1,44);"
        "INSERT INTO ZpClcEmp(EmpCode,CalcMY,ClcID,VedCode) VALUES(1,'2024-03-01',1,0),(2,'2024-03-01',1,0)"));
    TZdnTable table(reader);
    table.Load(*qa, {1, 2});
    ASSERT_TRUE(table.NextEmployee(*qa));
    // The old virtual task is not among the tasks the employee is calculated from.
    for (int i = 0; i < table.Tasks().Count(); ++i)
        EXPECT_NE(table.Tasks().At(i).KeyZdn, oldVirtual);
    a->StartTransaction();
    TZdnMemItem made;
    made.NuCode = 160;
    made.ClcID = 1;
    made.RepMY = March;
    const int index = table.CreateVirtualTask(*qa, made, 1, 5);
    // The new task has its key before anything is stored, so the checks below can look for its row
    // by that key.
    const int newVirtual = table.Tasks().At(index).KeyZdn;
    // The text is asked for after CreateVirtualTask because it both deletes the old virtual tasks
    // and stores the new ones.
    qa->SetSqlText(table.OldResultsSql(1));
    RunQuery(qa.get(), false);
    a->Commit();
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM ZpRez WHERE EmpCode=1 AND CalcMY='2024-03-01' AND ClcID=1")),
              0);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM ZpClcEmp WHERE EmpCode=1")), 0);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM ZpRez WHERE EmpCode=1")), 2); // other calculation, other month
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM ZpRez WHERE EmpCode=2")), 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM ZpClcEmp WHERE EmpCode=2")), 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM ZpZdn WHERE KeyZdn=%1").arg(oldVirtual)), 0);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM ZpZdn WHERE KeyZdn=%1 AND ZdPrz=8").arg(newVirtual)), 1);

    // A calculation closed meanwhile keeps its results.
    admin.Exec(QStringLiteral("UPDATE ZpClcEmp SET VedCode=3 WHERE EmpCode=2"));
    // Employee 2 was still open when the table was loaded, so what was loaded cannot tell that it
    // is closed now. The stored state has to count when the text runs, or the results of a paid
    // calculation would be lost.
    a->StartTransaction();
    qa->SetSqlText(table.OldResultsSql(2));
    RunQuery(qa.get(), false);
    a->Commit();
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM ZpRez WHERE EmpCode=2")), 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM ZpClcEmp WHERE EmpCode=2 AND VedCode=3")), 1);
}

TEST_F(TZdnTableTest, two_users_writing_one_employee_at_once_leave_one_whole_set_of_results)
{
    AddEmployee(1);
    AddTask({.emp = 1, .code = 100});
    TZdnTable table(reader);
    table.Load(*qa, {1});
    ASSERT_TRUE(table.NextEmployee(*qa));
    const QString replace = table.OldResultsSql(1);
    // Builds the whole script for one employee: delete the old results, insert the new one and add
    // the calculation's row. The amount tells the two writers apart.
    auto write = [&](double rez) {
        TZpAllRes store;
        store.SetEmployee(1, 1);
        TZpResult r;
        r.NuCode = 100;
        r.CalcMY = March;
        r.RepMY = March;
        r.ClcID = 1;
        r.Rez = rez;
        store.AddResult(r);
        return replace + QStringLiteral(";\n") + store.InsertSql(March, 1, 5)
               + QStringLiteral(";\nINSERT INTO ZpClcEmp(EmpCode,CalcMY,ClcID,VedCode) VALUES(1,'2024-03-01',1,0)");
    };
    // If both deletes ran before either insert, each would find nothing and two sets would remain.
    // Because the second waits, its delete also removes the first user's 111, and only 222 is
    // left.
    const QString secondError = SecondWritesWhileFirstHolds(write(111), write(222));
    EXPECT_TRUE(secondError.isEmpty()) << secondError.toStdString();
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM ZpRez WHERE EmpCode=1")), 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM ZpRez WHERE EmpCode=1 AND Rez=222")), 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM ZpClcEmp WHERE EmpCode=1")), 1);
}

TEST_F(TZdnTableTest, the_current_tasks_values_and_its_vacation_kind_reach_the_formulas)
{
    AddEmployee(1);
    const int key =
        AddTask({.emp = 1, .code = 100, .calced = 1, .cSum = 7, .pSum = 300, .end = D(2024, 3, 20), .zdPrz = 4 | 1});
    TZdnTable table(reader);
    table.Load(*qa, {1});
    ASSERT_TRUE(table.NextEmployee(*qa));
    TestParseData data;
    TZpParser parser;
    parser.SetParseData(&data);
    ASSERT_TRUE(table.Select(TZdnStep{100, {}, 0}));
    ASSERT_TRUE(table.Next());
    EXPECT_EQ(table.Current()->KeyZdn, key);
    EXPECT_TRUE(table.PublishValues(data));
    // The task's fields reach the formulas by position: pSum at 2, the end date at 4 and cSum at
    // 7. The three differ, so a swapped pair would show.
    EXPECT_EQ(data.TaskValues[2], 300);
    EXPECT_EQ(data.TaskValues[4], D(2024, 3, 20).Value());
    EXPECT_EQ(data.TaskValues[5], 1);
    EXPECT_EQ(data.TaskValues[6], 1);
    EXPECT_EQ(data.TaskValues[7], 7);
    EXPECT_EQ(parser.Globals().Find(u"ТипОтпуска")->Value, 0); // working days
    double value = 0;
    // The same value is read once more through a formula, which shows that the name also resolves
    // when the parser runs.
    EXPECT_TRUE(parser.Execute(QStringLiteral("НАЧАЛО РЕЗ = ТипОтпуска; КОНЕЦ"), value));
    EXPECT_EQ(value, 0);
}

TEST_F(TZdnTableTest, two_users_calculating_one_employee_at_once_leave_the_virtual_tasks_of_one_of_them)
{
    AddEmployee(1);
    AddTask({.emp = 1, .code = 100});
    TZdnTable first(reader), second(reader);
    // Both tables are loaded before either user writes, so neither knows of the other's virtual
    // task.
    first.Load(*qa, {1});
    ASSERT_TRUE(first.NextEmployee(*qa));
    second.Load(*qb, {1});
    ASSERT_TRUE(second.NextEmployee(*qb));
    TZdnMemItem made;
    made.NuCode = 160;
    made.ClcID = 1;
    made.RepMY = March;
    made.pSum = 1;
    first.CreateVirtualTask(*qa, made, 1, 5);
    made.pSum = 2;
    second.CreateVirtualTask(*qb, made, 1, 6);
    // Nothing is stored before the employee is written.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM ZpZdn WHERE ZdPrz=8")), 0);

    // After its wait the second text deletes the virtual task just committed by the first, though
    // it was not there at loading, and stores its own. One task remains, with pSum 2.
    const QString secondError = SecondWritesWhileFirstHolds(first.OldResultsSql(1), second.OldResultsSql(1));
    EXPECT_TRUE(secondError.isEmpty()) << secondError.toStdString();
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM ZpZdn WHERE EmpCode=1 AND ZdPrz=8")), 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM ZpZdn WHERE EmpCode=1 AND ZdPrz=8 AND pSum=2")), 1);
}
