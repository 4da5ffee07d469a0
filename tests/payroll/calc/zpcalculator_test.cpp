/*
 * Runs whole payroll calculations against a test database. A test inserts employees, tasks and
 * formulas, calls CalcEmployees with the employees' keys and a calculation number, then reads back
 * the result rows, the marks in ZpClcEmp, the messages and the status text. Unless a test changes
 * the formulas, code 100 is the salary, code 200 a 13 percent tax on it and code 300 what is left
 * to pay, calculated in that order. The later tests cover several workers, interruption, server
 * load and errors in the middle of a run.
 */
#include "payroll/calc/zpcalculator.h"

#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/lwvirtualdatabase.h"
#include "platform/pg/pgerror.h"
#include "tests/payroll/calc/calculatorfixture.h"

#include <QCryptographicHash>

#include <gtest/gtest.h>

namespace {

// Gives each test a fresh calculator for March at place 1, on top of the database the base fixture
// prepares. The calculator is created after the base SetUp and released before the base TearDown,
// so it does not outlive what the fixture set up.
class ZpCalculatorTest : public CalculatorFixture {
protected:
    void SetUp() override
    {
        CalculatorFixture::SetUp();
        calc = std::make_unique<TZpCalculator>();
        calc->CalcMonth = March;
        calc->Place = 1;
    }
    void TearDown() override
    {
        calc.reset();
        CalculatorFixture::TearDown();
    }
    // Joins the messages into one text, for searching and for printing when a check fails.
    QString Listing() const { return calc->Messages.Items().join(u'\n'); }

    std::unique_ptr<TZpCalculator> calc;
};

} // namespace

TEST_F(ZpCalculatorTest, a_month_of_salary_tax_and_pay_is_calculated_and_written_with_its_mark)
{
    AddEmployee(7);
    AddEmployee(8);
    AddTask({.emp = 7, .code = 100, .pSum = 10000.55});
    EXPECT_EQ(calc->CalcEmployees({7, 8}, 1), 1);
    // The tax comes out in whole roubles: 13 percent of 10000.55 is 1300.07 and the row holds
    // 1300.00, which leaves 8700.55 to pay.
    EXPECT_EQ(Results(7), (QStringList{"100=10000.55", "200=1300.00", "300=8700.55"}));
    EXPECT_EQ(Marks(7), 1);
    // Employee 8 has no task, so he is neither counted nor marked, although his key was passed.
    EXPECT_TRUE(Results(8).isEmpty());
    EXPECT_EQ(Marks(8), 0);
    EXPECT_EQ(calc->StatusText(), QStringLiteral("Расчитано: 1"));
    EXPECT_TRUE(calc->Messages.Items().isEmpty()) << Listing().toStdString();
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM ZpRez WHERE EmpCode=7 AND Place=1 AND CalcMY='2024-03-01'"
                                   " AND RepMY='2024-03-01'")),
              3);
}

TEST_F(ZpCalculatorTest, a_second_run_replaces_the_results_of_the_first)
{
    AddEmployee(7);
    const int task = AddTask({.emp = 7, .code = 100, .pSum = 1000});
    calc->CalcEmployees({7}, 1);
    admin.Exec(QStringLiteral("UPDATE ZpZdn SET pSum=2000 WHERE KeyZdn=%1").arg(task));
    calc->CalcEmployees({7}, 1);
    // Three rows and not six: the first run's rows are gone, and tax and pay follow the new sum,
    // 2000 - 260 = 1740.
    EXPECT_EQ(Results(7), (QStringList{"100=2000.00", "200=260.00", "300=1740.00"}));
    EXPECT_EQ(Marks(7), 1);
}

TEST_F(ZpCalculatorTest, rules_of_a_tasks_value)
{
    struct Case {
        const char* name;
        int prz;         // flags of code 100
        QString formula; // of code 100
        std::vector<Task> tasks;
        QStringList expected; // results of code 100
    };
    // The formula 1 / 0 cannot yield 500 or 42, so those results show that the value came from the
    // task. With flag 16 the second task asks for 1000 while the month already has 300 of the
    // code, so it stores 1000 - 300 = 700; the first finds nothing yet and keeps its 300. A
    // hand-entered 1000 is stored whole. With flag 1024 the -5 becomes zero, and a zero makes no
    // row.
    const Case cases[] = {
        {"a hand-entered sum is taken without running the formula",
         0,
         "НАЧАЛО РЕЗ = 1 / 0; КОНЕЦ",
         {{.emp = 7, .code = 100, .calced = 1, .cSum = 500}},
         {"100=500.00"}},
        {"a negative value of a code that zeroes negatives gives no row",
         1024,
         "НАЧАЛО РЕЗ = -5; КОНЕЦ",
         {{.emp = 7, .code = 100}},
         {}},
        {"a negative value of another code is kept",
         0,
         "НАЧАЛО РЕЗ = -5; КОНЕЦ",
         {{.emp = 7, .code = 100}},
         {"100=-5.00"}},
        {"counting the current month takes off what the month already has",
         16,
         "НАЧАЛО РЕЗ = ПС; КОНЕЦ",
         {{.emp = 7, .code = 100, .pSum = 300}, {.emp = 7, .code = 100, .pSum = 1000, .ord = 4}},
         {"100=300.00", "100=700.00"}},
        {"counting the current month does not touch a hand-entered sum",
         16,
         "НАЧАЛО РЕЗ = ПС; КОНЕЦ",
         {{.emp = 7, .code = 100, .pSum = 300}, {.emp = 7, .code = 100, .calced = 1, .cSum = 1000, .ord = 4}},
         {"100=300.00", "100=1000.00"}},
        {"a code without formulas takes the task's sum",
         2048,
         "НАЧАЛО РЕЗ = 1 / 0; КОНЕЦ",
         {{.emp = 7, .code = 100, .pSum = 42}},
         {"100=42.00"}},
        {"a zero value is not stored", 0, "НАЧАЛО РЕЗ = 0; КОНЕЦ", {{.emp = 7, .code = 100}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case uses employee 7 again, so the rows of the last one are removed first and code
        // 100 gets the flags of this case.
        admin.ExecBatch(QStringLiteral("DELETE FROM ZpZdn; DELETE FROM ZpRez; DELETE FROM ZpClcEmp; DELETE FROM ZpEmp;"
                                       "UPDATE ZpNu SET Prz=%1 WHERE Code=100;")
                            .arg(c.prz));
        Formula(100, c.formula);
        AddEmployee(7);
        for (const Task& t : c.tasks)
            AddTask(t);
        calc->CalcEmployees({7}, 1);
        QStringList own;
        // Tax and pay follow from code 100 and would only blur what the case is about, so they are
        // left out.
        for (const QString& r : Results(7))
            if (r.startsWith(u"100="))
                own << r;
        EXPECT_EQ(own, c.expected) << Listing().toStdString();
    }
}

TEST_F(ZpCalculatorTest, a_hand_entered_result_is_marked_as_such)
{
    AddEmployee(7);
    AddTask({.emp = 7, .code = 100, .calced = 1, .cSum = 500});
    calc->CalcEmployees({7}, 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT Calced FROM ZpRez WHERE EmpCode=7 AND NuCode=100")), 1);
    // The mark belongs to the entered row alone; the tax worked out from it is an ordinary
    // calculated result.
    EXPECT_EQ(Count(QStringLiteral("SELECT Calced FROM ZpRez WHERE EmpCode=7 AND NuCode=200")), 0);
}

TEST_F(ZpCalculatorTest, a_task_without_reference_month_counts_as_the_calculation_month)
{
    AddEmployee(7);
    const int task = AddTask({.emp = 7, .code = 100, .pSum = 100});
    // The empty month is set directly in the table after the task is added. Besides the stored
    // reference month, the tax and the pay are checked, since they have to find this result among
    // those of March.
    admin.Exec(QStringLiteral("UPDATE ZpZdn SET RepMY=NULL WHERE KeyZdn=%1").arg(task));
    calc->CalcEmployees({7}, 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM ZpRez WHERE EmpCode=7 AND NuCode=100 AND RepMY='2024-03-01'")),
              1);
    EXPECT_EQ(Results(7), (QStringList{"100=100.00", "200=13.00", "300=87.00"}));
}

TEST_F(ZpCalculatorTest, a_missing_formula_is_reported_and_the_code_gets_no_result)
{
    // The one formula left for the tax is for category 99, which does not fit the employee, so the
    // search ends without a match although the code does have a formula.
    admin.ExecBatch(QStringLiteral("DELETE FROM ZpFrms WHERE NuCode=200;"
                                   "INSERT INTO ZpFrms(NuCode,Kat,Body) VALUES(200,99,'НАЧАЛО РЕЗ = 1; КОНЕЦ');"));
    AddEmployee(7);
    AddTask({.emp = 7, .code = 100, .pSum = 100});
    calc->CalcEmployees({7}, 1);
    EXPECT_TRUE(calc->Messages.Items().contains(
        QStringLiteral("Таб.№ 7, код=200: Не найдена формула для категории \"\",подразделения \"\",группы \"\"")))
        << Listing().toStdString();
    // The missing tax counts as zero in the pay, hence 100 to pay out of 100. The employee still
    // gets his mark.
    EXPECT_EQ(Results(7), (QStringList{"100=100.00", "300=100.00"}));
    EXPECT_EQ(Marks(7), 1);
}

TEST_F(ZpCalculatorTest, formula_errors_cost_only_their_code)
{
    struct Case {
        const char* name;
        QString formula;
        QString message; // the start of the message
    };
    // The first case fails when the formula is read, the second while it runs: its loop would turn
    // 10^12 times, so the run has to break it off. For the loop just the employee and code at the
    // start of the message are checked, not its wording.
    const Case cases[] = {
        {"a syntax error", "НАЧАЛО РЕЗ = ; КОНЕЦ", "Таб.№ 7, код=200: Ошибка в формуле НУ 200:\r\n"},
        {"a loop beyond the limit", "НАЧАЛО РЕЗ = 0; ПОВТОРИТЬ (1000000000000) НАЧАЛО РЕЗ = РЕЗ + 1; КОНЕЦ КОНЕЦ",
         "Таб.№ 7, код=200: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        admin.ExecBatch(
            QStringLiteral("DELETE FROM ZpZdn; DELETE FROM ZpRez; DELETE FROM ZpClcEmp; DELETE FROM ZpEmp;"));
        calc->Messages.Clear();
        Formula(200, c.formula);
        AddEmployee(7);
        AddTask({.emp = 7, .code = 100, .pSum = 100});
        // The employee still counts as calculated, and the salary before the failed tax is kept.
        EXPECT_EQ(calc->CalcEmployees({7}, 1), 1);
        ASSERT_FALSE(calc->Messages.Items().isEmpty());
        EXPECT_TRUE(calc->Messages.Items().first().startsWith(c.message)) << Listing().toStdString();
        EXPECT_FALSE(Results(7).join(u' ').contains(u"200=")) << Results(7).join(u' ').toStdString();
        EXPECT_TRUE(Results(7).contains(QStringLiteral("100=100.00")));
    }
}

TEST_F(ZpCalculatorTest, an_employee_without_results_is_still_marked_as_calculated)
{
    // A zero value is not stored, so the employee ends up with no rows at all; the mark is then
    // the only trace that he was calculated.
    Formula(100, QStringLiteral("НАЧАЛО РЕЗ = 0; КОНЕЦ"));
    AddEmployee(7);
    AddTask({.emp = 7, .code = 100});
    EXPECT_EQ(calc->CalcEmployees({7}, 1), 1);
    EXPECT_EQ(calc->Messages.Items(), QStringList{QStringLiteral("Нет результатов.")});
    EXPECT_EQ(Marks(7), 1);
}

TEST_F(ZpCalculatorTest, a_closed_employee_keeps_its_results_untouched)
{
    AddEmployee(7);
    AddTask({.emp = 7, .code = 100, .pSum = 100});
    // The closing code on the mark is what keeps the employee out: the run takes nobody, and the
    // 55 is not replaced by the 100 of his task.
    AddClosedResult(7, 100, March, March, 55);
    EXPECT_EQ(calc->CalcEmployees({7}, 1), 0);
    EXPECT_EQ(calc->Messages.Items(),
              QStringList{QStringLiteral("У всех работников из списка расчет закрыт либо отсутствуют задания")});
    EXPECT_EQ(Results(7), QStringList{QStringLiteral("100=55.00")});
    EXPECT_EQ(Count(QStringLiteral("SELECT VedCode FROM ZpClcEmp WHERE EmpCode=7")), 9);
}

TEST_F(ZpCalculatorTest, an_order_that_cannot_be_read_stops_the_run_before_anything_is_written)
{
    AddEmployee(7);
    AddTask({.emp = 7, .code = 100, .pSum = 100});
    // Leaves an earlier result and an open mark (VedCode 0), so the employee could be
    // recalculated, then takes away the table the order is read from. The 77 survives only if old
    // results are deleted after the order has been read.
    admin.ExecBatch(QStringLiteral("INSERT INTO ZpRez(NuCode,EmpCode,CalcMY,RepMY,ClcID,Rez) VALUES"
                                   " (100,7,'2024-03-01','2024-03-01',1,77);"
                                   "INSERT INTO ZpClcEmp(EmpCode,CalcMY,ClcID,VedCode) VALUES (7,'2024-03-01',1,0);"
                                   "ALTER TABLE ZpRange RENAME TO ZpRangeGone;"));
    EXPECT_EQ(calc->CalcEmployees({7}, 1), 0);
    EXPECT_EQ(Results(7), QStringList{QStringLiteral("100=77.00")});
    EXPECT_EQ(Marks(7), 1);
    EXPECT_FALSE(calc->Messages.Items().isEmpty());
    EXPECT_TRUE(dialogs.MessageTexts().join(u' ').contains(QStringLiteral("Ошибка чтения порядка расчетов")));
}

TEST_F(ZpCalculatorTest, a_run_leaves_no_session_of_its_own_open_whether_it_calculated_anyone_or_not)
{
    // A worker's session opens while the run reads its order and chooses
    // the employees, before the run knows whether anyone is calculated.
    AddEmployee(7);
    for (int emp : {8, 9}) {
        AddEmployee(emp);
        AddTask({.emp = emp, .code = 100, .pSum = 100});
    }
    struct Case {
        const char* name;
        std::vector<int> keys;
        int workers;
        int calculated;
        const char* before; // run before it, and its undoing after
        const char* after;
    };
    // Employee 7 has no task, which explains the counts: {7, 8} calculates one and {7, 8, 9} two.
    // The first case ends before the employees are calculated, the second after finding nobody to
    // calculate.
    const Case cases[] = {
        {"the order cannot be read",
         {8},
         1,
         0,
         "ALTER TABLE ZpRange RENAME TO ZpRangeGone",
         "ALTER TABLE ZpRangeGone RENAME TO ZpRange"},
        {"nobody has a task", {7}, 1, 0, "", ""},
        {"one employee by one worker", {7, 8}, 1, 1, "", ""},
        {"two employees by two workers", {7, 8, 9}, 2, 2, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (*c.before)
            admin.Exec(QString::fromUtf8(c.before));
        // Counted before each run, so the check does not depend on how many sessions the fixture
        // itself holds. The names are checked as well, because an equal count alone would not show
        // whose sessions are left.
        const int sessions = DatabaseList().Count();
        calc->Workers = c.workers;
        EXPECT_EQ(calc->CalcEmployees(c.keys, 1), c.calculated);
        EXPECT_EQ(DatabaseList().Count(), sessions);
        for (int i = 0; i < DatabaseList().Count(); ++i)
            EXPECT_FALSE(DatabaseList().Items(i)->DatabaseName().startsWith(QStringLiteral("ZpCalcWorker")));
        if (*c.after)
            admin.Exec(QString::fromUtf8(c.after));
    }
    // Employee 9 is passed in the last case alone, so his rows show that the two-worker run really
    // wrote its results.
    EXPECT_EQ(Results(9), (QStringList{"100=100.00", "200=13.00", "300=87.00"}));
}

TEST_F(ZpCalculatorTest, an_interrupted_run_keeps_the_finished_employees_and_the_old_results_of_the_current_one)
{
    ThreeEmployeesTheLastSlow();
    calc->Workers = 1;
    // The interruption is raised from the event hook, which the calculator calls during the run,
    // once two employees are written. One worker keeps the order fixed, so the one then in
    // progress is the slow employee 9.
    calc->Sink.ProcessEvents = [this] {
        if (calc->WrittenCount() == 2)
            calc->Interrupt();
    };
    // The returned number counts the employees taken into the run, here 3, while the status text
    // counts those written, here 2.
    EXPECT_EQ(calc->CalcEmployees({7, 8, 9}, 1), 3);
    EXPECT_EQ(Results(7), (QStringList{"100=100.00", "200=13.00", "300=87.00"}));
    EXPECT_EQ(Results(8), (QStringList{"100=100.00", "200=13.00", "300=87.00"}));
    // The old 77 and its mark stay because old results are replaced only when an employee is
    // finished, never halfway.
    EXPECT_EQ(Results(9), QStringList{QStringLiteral("100=77.00")});
    EXPECT_EQ(Marks(9), 1);
    EXPECT_EQ(calc->Messages.Items().last(), QStringLiteral("Расчет прерван"));
    EXPECT_TRUE(Listing().contains(QStringLiteral("Таб.№ 9")));
    EXPECT_EQ(calc->StatusText(), QStringLiteral("Расчитано: 2"));
}

TEST_F(ZpCalculatorTest, one_two_and_four_workers_write_the_same_rows)
{
    // Salary by the days worked on the calendar, less sick leave, plus the
    // child calculation's month, plus a result calculated long before for
    // this month (an advance), counted against the month's earlier results.
    admin.ExecBatch(QStringLiteral("UPDATE ZpNu SET Prz=16 WHERE Code=100;"
                                   "INSERT INTO ZpNu(Code,NuType,Name) VALUES(150,1,'Больничный'),(500,1,'Аванс');"
                                   "INSERT INTO ZpBolSet(NuCode,Clnd) VALUES(150,1);"
                                   "INSERT INTO ZpCalcs(ID,Name) VALUES(1,'Основной'),(2,'Дочерний');"
                                   "INSERT INTO TblToTbl(SrcTbl,SrcID,DstTbl,DstID) VALUES('ZpCalcs',1,'ZpCalcs',2);"));
    // Exercises in one formula the sources a worker needs: calendar days, absences, the child
    // calculation, results calculated earlier for this month, and the two previous months.
    Formula(100, QStringLiteral("НАЧАЛО РЕЗ = ПС * (НРД - НеотрабДней(СозДату(1,3,2024), СозДату(31,3,2024), 0, 0))"
                                " / НРД + СумРасДоч([100]) + ПСумТек([500]) + СумПр(2,[100]); КОНЕЦ"));
    // The divisors spread the special cases unevenly, so neighbouring employees differ in what
    // they have. Employee 12, for instance, gets a second task, a February result, sick leave and
    // a child result, while employee 1 has a plain salary.
    for (int emp = 1; emp <= 23; ++emp) {
        AddEmployee(emp);
        AddTask({.emp = emp, .code = 100, .pSum = 1000.0 + emp * 37.31});
        if (emp % 3 == 0)
            AddTask({.emp = emp, .code = 100, .pSum = 50.0 * emp, .ord = 2});
        if (emp % 5 == 0)
            AddTask({.emp = emp, .code = 100, .calced = 1, .cSum = 12.5, .ord = 3});
        if (emp % 4 == 0)
            AddClosedResult(emp, 100, D(2024, 2, 1), D(2024, 2, 1), 10.0 * emp);
        if (emp % 6 == 0)
            AddTask({.emp = emp, .code = 150, .beg = D(2024, 3, 4), .end = D(2024, 3, 6)});
        // These rows belong to calculation 2, which the TblToTbl row above links to calculation 1
        // as its child.
        if (emp % 2 == 0)
            admin.Exec(QStringLiteral("INSERT INTO ZpRez(NuCode,EmpCode,CalcMY,RepMY,ClcID,Rez) VALUES"
                                      " (100,%1,'2024-03-01','2024-03-01',2,%2)")
                           .arg(emp)
                           .arg(emp * 3));
        if (emp % 7 == 0)
            AddClosedResult(emp, 500, D(2022, 12, 1), D(2024, 3, 1), 7);
    }
    // One whose figures are known: 2100 for 18 of 21 working days, 100 of
    // the child calculation, 7 paid ahead in December 2022.
    AddEmployee(24);
    // Traced through the formula: 2100 * 18 / 21 = 1800 for the days worked, plus 40 + 60 from the
    // child calculation, plus the 7 paid ahead, makes 1907. He has no results for January or
    // February, so the last term adds nothing.
    AddTask({.emp = 24, .code = 100, .pSum = 2100});
    AddTask({.emp = 24, .code = 150, .beg = D(2024, 3, 4), .end = D(2024, 3, 6)});
    admin.Exec(QStringLiteral("INSERT INTO ZpRez(NuCode,EmpCode,CalcMY,RepMY,ClcID,Rez) VALUES"
                              " (100,24,'2024-03-01','2024-03-01',2,40),(100,24,'2024-03-01','2024-03-01',2,60)"));
    AddClosedResult(24, 500, D(2022, 12, 1), D(2024, 3, 1), 7);
    // The keys run backwards while the dump is sorted by employee, so the comparison does not rest
    // on the order in which employees are written.
    std::vector<int> keys;
    for (int emp = 24; emp >= 1; --emp)
        keys.push_back(emp);
    // A single text for all rows of the run. The sort goes down to task and amount because an
    // employee may have several rows of one code, and without it equal sets of rows could give
    // different texts.
    const QString dump = QStringLiteral(
        "SELECT string_agg(concat_ws('/',NuCode,EmpCode,CalcMY,RepMY,ClcID,Podr,Kat,GrpCode,VidOpl,Bud,Calced,Rez,"
        "ZdCode,Place), ';' ORDER BY EmpCode,NuCode,ZdCode,Rez) FROM ZpRez WHERE CalcMY='2024-03-01' AND ClcID=1");
    QString first, firstListing;
    for (int workers : {1, 2, 4}) {
        SCOPED_TRACE(workers);
        // Removes just the rows the run itself wrote; the child calculation's rows and the closed
        // history are input and must stay for the next round.
        admin.Exec(QStringLiteral("DELETE FROM ZpRez WHERE CalcMY='2024-03-01' AND ClcID=1"));
        calc->Messages.Clear();
        calc->Workers = workers;
        EXPECT_EQ(calc->CalcEmployees(keys, 1), 24);
        EXPECT_EQ(calc->WorkersStarted(), workers);
        EXPECT_TRUE(Results(24).contains(QStringLiteral("100=1907.00"))) << Results(24).join(u' ').toStdString();
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM ZpClcEmp WHERE CalcMY='2024-03-01' AND ClcID=1")), 24);
        // The round with one worker sets the text that the others are compared with, so 1 has to
        // come first in the list of worker counts.
        if (workers == 1) {
            first = admin.Exec(dump).TextAt(0, 0);
            firstListing = Listing();
            // The rows are fixed to the byte: how a block is read or the
            // store is built must not move a single figure.
            EXPECT_EQ(QCryptographicHash::hash(first.toUtf8(), QCryptographicHash::Sha256).toHex(),
                      QByteArray("861234a59aaf1e1bfc90fdee1f9e564304d16556a037b90538264b4afa59003a"))
                << first.toStdString();
            continue;
        }
        EXPECT_EQ(admin.Exec(dump).TextAt(0, 0), first);
        // The messages must also come out the same, in the same order, however the employees were
        // shared out.
        EXPECT_EQ(Listing(), firstListing);
    }
}

TEST_F(ZpCalculatorTest, the_workers_keep_to_the_organisations_limit_of_server_sessions)
{
    for (int emp = 1; emp <= 10; ++emp) {
        AddEmployee(emp);
        AddTask({.emp = emp, .code = 100, .pSum = 100});
    }
    std::vector<int> keys{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    struct Case {
        const char* name;
        int limit; // 0: no row
        int workers;
        int started;
    };
    // The number started is the smallest of the workers asked, the setting and the number of
    // employees: 8 asked under a setting of 2 gives 2, and 64 asked under 64 for ten employees
    // gives 10. Without the setting, or with 1000, the limit is 4. Zero workers leaves the choice
    // to the calculator, which finds ten employees too few for a second worker.
    const Case cases[] = {
        {"without the setting four at most", 0, 8, 4},
        {"the setting lowers the workers asked", 2, 8, 2},
        {"fewer workers asked than the setting", 6, 3, 3},
        {"never more workers than employees", 64, 64, 10},
        {"a setting out of range counts as the default", 1000, 8, 4},
        {"by default one worker for fewer employees than a worker's share", 64, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the setting of the previous case first, so that a limit of 0 really means no
        // row.
        admin.Exec(QStringLiteral("DELETE FROM ZpIniFile WHERE Name='СеансовРасчета'"));
        if (c.limit)
            admin.Exec(QStringLiteral("INSERT INTO ZpIniFile(Section,Name,IntVal) VALUES"
                                      " ('НастройкаКалькулятора','СеансовРасчета',%1)")
                           .arg(c.limit));
        calc->Workers = c.workers;
        EXPECT_EQ(calc->CalcEmployees(keys, 1), 10);
        EXPECT_EQ(calc->WorkersStarted(), c.started);
        // Every employee is marked once, however many workers shared the work.
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM ZpClcEmp WHERE CalcMY='2024-03-01'")), 10);
    }
}

TEST_F(ZpCalculatorTest, by_default_a_worker_starts_for_each_share_of_employees_up_to_the_cpus)
{
    // One employee more than a worker's share: two workers where the
    // process may use two CPUs or more.
    const int employees = TZpCalculator::kEmployeesPerWorker + 1;
    // Employees and tasks are filled by two statements with keys from 1 up, so the number follows
    // kEmployeesPerWorker and the test need not change when that share does.
    admin.Exec(QStringLiteral("INSERT INTO ZpEmp(KeyEmp,MainSpr,MainCode,TabNum,Fio,Place,Podr,Kat,GrpCode,VidOpl,Bud,"
                              "Clndr) SELECT e, 3, e, e::text, 'Работник ' || e, 1, 10, 20, 30, 40, 0, 1"
                              " FROM generate_series(1,%1) e")
                   .arg(employees));
    admin.Exec(QStringLiteral("INSERT INTO ZpZdn(EmpCode,NuCode,CalcMY,RepMY,ClcID,Calced,pSum,Place)"
                              " SELECT e, 100, '2024-03-01', '2024-03-01', 1, 0, 1000, 1 FROM generate_series(1,%1) e")
                   .arg(employees));
    std::vector<int> keys;
    for (int emp = 1; emp <= employees; ++emp)
        keys.push_back(emp);
    calc->Workers = 0;
    EXPECT_EQ(calc->CalcEmployees(keys, 1), employees);
    // One employee over a share makes two shares, hence two workers, but a process limited to one
    // CPU starts just one.
    EXPECT_EQ(calc->WorkersStarted(), std::min(UsableCpus(), 2));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM ZpClcEmp WHERE CalcMY='2024-03-01'")), employees);
    // The last key is the employee beyond the first full share, so his rows show that the small
    // remainder is calculated too.
    EXPECT_EQ(Results(employees), (QStringList{"100=1000.00", "200=130.00", "300=870.00"}));
}

TEST_F(ZpCalculatorTest, the_server_is_asked_as_often_for_twenty_employees_as_for_five)
{
    // Days worked on the calendar, sick leave, the child calculation's month
    // and history: all of it comes with the block, none per employee.
    admin.ExecBatch(QStringLiteral("INSERT INTO ZpNu(Code,NuType,Name) VALUES(150,1,'Больничный');"
                                   "INSERT INTO ZpBolSet(NuCode,Clnd) VALUES(150,1);"
                                   "INSERT INTO ZpCalcs(ID,Name) VALUES(1,'Основной'),(2,'Дочерний');"
                                   "INSERT INTO TblToTbl(SrcTbl,SrcID,DstTbl,DstID) VALUES('ZpCalcs',1,'ZpCalcs',2);"));
    Formula(100, QStringLiteral("НАЧАЛО РЕЗ = ПС * (НРД - НеотрабДней(СозДату(1,3,2024), СозДату(31,3,2024), 0, 0))"
                                " / НРД + СумРасДоч([100]) + СумПр(3,[100]); КОНЕЦ"));
    std::vector<int> five, twenty;
    for (int emp = 1; emp <= 20; ++emp) {
        AddEmployee(emp);
        AddTask({.emp = emp, .code = 100, .pSum = 1000});
        AddTask({.emp = emp, .code = 150, .beg = D(2024, 3, 4), .end = D(2024, 3, 6)});
        AddClosedResult(emp, 100, D(2024, 1, 1), D(2024, 1, 1), 10);
        admin.Exec(QStringLiteral("INSERT INTO ZpRez(NuCode,EmpCode,CalcMY,RepMY,ClcID,Rez) VALUES"
                                  " (100,%1,'2024-03-01','2024-03-01',2,5)")
                       .arg(emp));
        (emp <= 5 ? five : twenty).push_back(emp);
    }
    // The loop sorted the first five keys into the other list, so they are put in front here to
    // make the full twenty.
    twenty.insert(twenty.begin(), five.begin(), five.end());
    calc->Workers = 1;
    // An unmeasured run comes first, so that anything asked once at the start does not weigh on
    // the count for five and then vanish from the count for twenty.
    calc->CalcEmployees(five, 1);
    // Takes the difference of the connection class's running counter around one run. The counter
    // is read straight before and after the call, so the inserts made earlier do not enter it.
    auto trips = [&](const std::vector<int>& keys) {
        const qint64 before = PgConnection::RoundTrips();
        EXPECT_EQ(calc->CalcEmployees(keys, 1), int(keys.size()));
        return PgConnection::RoundTrips() - before;
    };
    const qint64 forFive = trips(five);
    EXPECT_EQ(trips(twenty), forFive);
    // 1000 for 18 of 21 days, 5 of the child, 10 of January.
    EXPECT_TRUE(Results(20).contains(QStringLiteral("100=872.14"))) << Results(20).join(u' ').toStdString();
}

TEST_F(ZpCalculatorTest, every_worker_reads_the_history_as_far_back_as_the_runs_formulas_reach)
{
    // Thirty-six months back from March 2024 reach April 2021 but not
    // December 2020; the default history (the year before) would miss April
    // 2021. Two workers, so that the one that did not read the formulas for
    // the run's reach reads as far.
    Formula(100, QStringLiteral("НАЧАЛО РЕЗ = ПС + СумПр(36,[100]); КОНЕЦ"));
    // The amounts tell how far back was read: 1000 + 70 + 30 = 1100 is right, 1030 would mean that
    // April 2021 was missed, and 2100 that December 2020 was taken in.
    std::vector<int> keys;
    for (int emp = 1; emp <= 4; ++emp) {
        AddEmployee(emp);
        AddTask({.emp = emp, .code = 100, .pSum = 1000});
        AddClosedResult(emp, 100, D(2020, 12, 1), D(2020, 12, 1), 1000);
        AddClosedResult(emp, 100, D(2021, 4, 1), D(2021, 4, 1), 70);
        AddClosedResult(emp, 100, D(2023, 11, 1), D(2023, 11, 1), 30);
        keys.push_back(emp);
    }
    calc->Workers = 2;
    EXPECT_EQ(calc->CalcEmployees(keys, 1), 4);
    EXPECT_EQ(calc->WorkersStarted(), 2);
    // Each of the four is checked, since with two workers a history cut short on one side would
    // show for some employees only.
    for (int emp : keys)
        EXPECT_TRUE(Results(emp).contains(QStringLiteral("100=1100.00")))
            << emp << Results(emp).join(u' ').toStdString();
}

TEST_F(ZpCalculatorTest, an_employee_closed_during_the_run_fails_it_and_the_employees_before_it_stay_written)
{
    ThreeEmployeesTheLastSlow();
    calc->Workers = 1;
    // The hook may be called many times while employee 9 is calculated; the flag makes the update
    // happen once.
    bool closed = false;
    calc->Sink.ProcessEvents = [&] {
        if (calc->WrittenCount() == 2 && !closed) {
            // A payment sheet closes employee 9 while it is calculated.
            admin.Exec(QStringLiteral("UPDATE ZpClcEmp SET VedCode=3 WHERE EmpCode=9"));
            closed = true;
        }
    };
    // Unlike an interruption, this ends in an exception: the employee was open when chosen and is
    // closed when his results are to be written.
    EXPECT_THROW(calc->CalcEmployees({7, 8, 9}, 1), EPgError);
    // Without this check the test could pass on some other database error, with the closing never
    // having happened.
    ASSERT_TRUE(closed);
    EXPECT_EQ(Results(7), (QStringList{"100=100.00", "200=13.00", "300=87.00"}));
    EXPECT_EQ(Results(8), (QStringList{"100=100.00", "200=13.00", "300=87.00"}));
    EXPECT_EQ(Results(9), QStringList{QStringLiteral("100=77.00")});
    // The closing code 3 set during the run is still there, so the failed employee's mark was not
    // overwritten, just as his 77 was not.
    EXPECT_EQ(Count(QStringLiteral("SELECT VedCode FROM ZpClcEmp WHERE EmpCode=9")), 3);
    EXPECT_EQ(calc->StatusText(), QStringLiteral("Расчитано: 2"));
}

TEST_F(ZpCalculatorTest, a_task_of_a_code_outside_the_order_is_named_once_a_run)
{
    admin.Exec(QStringLiteral("INSERT INTO ZpNu(Code,NuType,Name) VALUES(150,1,'Премия')"));
    for (int emp : {7, 8}) {
        AddEmployee(emp);
        AddTask({.emp = emp, .code = 100, .pSum = 100});
        // Both employees have a task of code 150, which has no step in the order. The message
        // names the first of them, and for both the code gives no result while the other codes are
        // calculated as usual.
        AddTask({.emp = emp, .code = 150, .pSum = 40, .ord = 1});
    }
    EXPECT_EQ(calc->CalcEmployees({7, 8}, 1), 2);
    EXPECT_EQ(calc->Messages.Items(), QStringList{QStringLiteral("Таб.№ 7: Код 150 не входит в порядок вычислений")});
    EXPECT_EQ(Results(8), (QStringList{"100=100.00", "200=13.00", "300=87.00"}));
}

TEST_F(ZpCalculatorTest, a_formula_reading_a_code_of_a_later_step_is_warned_once_a_run)
{
    Formula(100, QStringLiteral("НАЧАЛО РЕЗ = ПС + _300; КОНЕЦ"));
    for (int emp : {7, 8}) {
        AddEmployee(emp);
        AddTask({.emp = emp, .code = 100, .pSum = 100});
    }
    // With two employees on two workers each could report the warning on its own; one message is
    // expected, and it names the first key.
    calc->Workers = 2;
    EXPECT_EQ(calc->CalcEmployees({7, 8}, 1), 2);
    EXPECT_EQ(calc->Messages.Items(),
              QStringList{QStringLiteral("Таб.№ 7, код=100: формула читает код 300, который вычисляется позже в "
                                         "порядке вычислений")});
}

TEST_F(ZpCalculatorTest, a_code_list_reading_a_later_step_is_warned_unless_a_summation_list_has_earlier_codes)
{
    // Code 200 (step 2) reads. "ПОЗЖЕ" holds only the code of step 3,
    // "ВСЕ" the codes of all three steps.
    admin.Exec(QStringLiteral("INSERT INTO ZpSLst(Shifr,Name,Codes) VALUES"
                              " ('ПОЗЖЕ','Позже','300'),('ВСЕ','Все','100,200,300')"));
    AddEmployee(7);
    AddTask({.emp = 7, .code = 100, .pSum = 100});
    const QString later =
        QStringLiteral("Таб.№ 7, код=200: формула читает код 300, который вычисляется позже в порядке вычислений");
    struct Case {
        QString formula;
        QStringList messages;
    };
    // A code written in the brackets by itself is warned about even beside a list with earlier
    // codes, as in the third case. A named list is warned about when it holds nothing but later
    // codes, so "ПОЗЖЕ" is and "ВСЕ" is not. Code 200 reading itself is no later step. The last
    // function only asks whether a code is in the list and reads no results.
    const Case cases[] = {
        {"СумТек([300]) + 2", {later}},
        {"СумТек([100, _300])", {later}},
        {"РСумРас([ВСЕ, 300])", {later}},
        {"КолРез([ПОЗЖЕ])", {later}},
        {"СумТек([ВСЕ])", {}},
        {"СумТек([100, 200])", {}},
        // Earlier months hold every code.
        {"СумПр(1, [300])", {}},
        {"КодВСписке(300, [300])", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formula.toStdString());
        Formula(200, QStringLiteral("НАЧАЛО РЕЗ = %1; КОНЕЦ").arg(c.formula));
        // The warning comes once in each run, so the messages of the last case have to go before
        // the lists are compared.
        calc->Messages.Clear();
        EXPECT_EQ(calc->CalcEmployees({7}, 1), 1);
        EXPECT_EQ(calc->Messages.Items(), c.messages);
    }
}

TEST_F(ZpCalculatorTest, stop_asked_after_the_last_employee_was_calculated_interrupts_nothing)
{
    for (int emp : {7, 8, 9}) {
        AddEmployee(emp);
        AddTask({.emp = emp, .code = 100, .pSum = 100});
    }
    calc->Workers = 2;
    // The button is pressed once all three are calculated.
    calc->Sink.Written = [this](int written) {
        if (written == 3)
            calc->Interrupt();
    };
    EXPECT_EQ(calc->CalcEmployees({7, 8, 9}, 1), 3);
    // The request is recorded, yet no message about an interrupted run appears, because nobody was
    // left out.
    EXPECT_TRUE(calc->Interrupted);
    EXPECT_TRUE(calc->Messages.Items().isEmpty()) << Listing().toStdString();
    for (int emp : {7, 8, 9})
        EXPECT_EQ(Results(emp), (QStringList{"100=100.00", "200=13.00", "300=87.00"}));
    EXPECT_EQ(calc->StatusText(), QStringLiteral("Расчитано: 3"));
}

TEST_F(ZpCalculatorTest, a_sum_beyond_the_money_range_costs_only_its_code_and_the_run_goes_on)
{
    for (int emp : {7, 8, 9}) {
        AddEmployee(emp);
        // Employee 8 stands between two ordinary ones on a single worker, so the rows of employee
        // 9 show that the overflow leaves nothing behind for the next.
        AddTask({.emp = emp, .code = 100, .pSum = emp == 8 ? 1e16 : 100});
    }
    calc->Workers = 1;
    EXPECT_EQ(calc->CalcEmployees({7, 8, 9}, 1), 3);
    EXPECT_EQ(calc->Messages.Items(), (QStringList{QStringLiteral("Таб.№ 8, код=100: Переполнение денежной величины"),
                                                   QStringLiteral("Нет результатов.")}));
    // His salary failed, so tax and pay come to zero and are not stored either. He is still
    // marked, and the status counts all three.
    EXPECT_TRUE(Results(8).isEmpty());
    EXPECT_EQ(Marks(8), 1);
    EXPECT_EQ(Results(9), (QStringList{"100=100.00", "200=13.00", "300=87.00"}));
    EXPECT_EQ(calc->StatusText(), QStringLiteral("Расчитано: 3"));
}

TEST_F(ZpCalculatorTest, every_task_gets_the_formula_of_its_own_category_and_month_employee_after_employee)
{
    // The tax has a formula for each category and the employees alternate
    // between them on one worker; the salary's formula changes in March, and
    // the employees have tasks of February and of March in either order.
    admin.ExecBatch(QStringLiteral(
        "DELETE FROM ZpFrms WHERE NuCode IN (100,200);"
        "INSERT INTO ZpFrms(NuCode,Kat,Body) VALUES(200,20,'НАЧАЛО РЕЗ = 1; КОНЕЦ'),(200,21,'НАЧАЛО РЕЗ = 2; КОНЕЦ');"
        "INSERT INTO ZpFrms(NuCode,BegDate,EndDate,Body) VALUES(100,NULL,'2024-02-29','НАЧАЛО РЕЗ = ПС; КОНЕЦ'),"
        " (100,'2024-03-01',NULL,'НАЧАЛО РЕЗ = ПС * 2; КОНЕЦ');"));
    const TDateTime february = D(2024, 2, 1);
    struct Case {
        int emp;
        int kat;
        std::vector<Task> tasks;
        QStringList expected; // results of codes 100 and 200
    };
    // Employee 8 has the March task first: 5 doubled is 10, and the February 5 stays 5. The
    // expected list still has 5 before 10, so these lists do not follow the order of the tasks.
    const Case cases[] = {
        {7,
         20,
         {{.emp = 7, .code = 100, .rep = february, .pSum = 10}, {.emp = 7, .code = 100, .pSum = 10, .ord = 2}},
         {"100=10.00", "100=20.00", "200=1.00"}},
        {8,
         21,
         {{.emp = 8, .code = 100, .pSum = 5}, {.emp = 8, .code = 100, .rep = february, .pSum = 5, .ord = 2}},
         {"100=5.00", "100=10.00", "200=2.00"}},
        {9, 20, {{.emp = 9, .code = 100, .pSum = 7}}, {"100=14.00", "200=1.00"}},
        {10, 21, {{.emp = 10, .code = 100, .rep = february, .pSum = 7}}, {"100=7.00", "200=2.00"}},
    };
    for (const Case& c : cases) {
        AddEmployee(c.emp);
        // The category is set after the employee is added, since the choice of the tax formula
        // depends on it: 20 gives 1 and 21 gives 2.
        admin.Exec(QStringLiteral("UPDATE ZpEmp SET Kat=%1 WHERE KeyEmp=%2").arg(c.kat).arg(c.emp));
        for (const Task& t : c.tasks)
            AddTask(t);
    }
    calc->Workers = 1;
    EXPECT_EQ(calc->CalcEmployees({7, 8, 9, 10}, 1), 4) << Listing().toStdString();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.emp);
        QStringList own;
        // The pay depends on the other two codes and says nothing about which formula was chosen,
        // so it is left out.
        for (const QString& r : Results(c.emp))
            if (!r.startsWith(u"300="))
                own << r;
        EXPECT_EQ(own, c.expected) << Listing().toStdString();
    }
}
