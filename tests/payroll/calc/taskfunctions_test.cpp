/*
 * Checks the formula functions that read tasks, evaluate other codes, spread results and make new
 * tasks. A test sets up tasks and code settings in the database, runs an expression through
 * Evaluate or installs a formula for code 100, and then compares the value, the messages, the
 * results and the virtual tasks left behind. Later runs in one test rely on a run replacing what
 * the one before it wrote.
 */
#include "tests/payroll/calc/calcprobefixture.h"

#include <gtest/gtest.h>

namespace {

// Employee 7 with a salary task of 100; code 600 is in the order only to be
// evaluated by other formulas (no task ever selects it), 160 and 310 are
// codes that formulas make tasks and results of.
class TaskFunctionsTest : public CalcProbeFixture {
protected:
    void SetUp() override
    {
        CalcProbeFixture::SetUp();
        // Code 600 packs its three task values into decimal digits, so РасчКод(600, 1, 2, 3) gives
        // 1*100 + 2*10 + 3 = 123 and a swapped argument would show. Code 700 calls 600, so a test
        // closes a circle just by making 600 call 700.
        admin.ExecBatch(QStringLiteral(
            "INSERT INTO ZpNu(Code,NuType,Name,cRound) VALUES(600,4,'Вызываемый',2),(700,4,'Встречный',2),"
            " (160,1,'Виртуальный',2),(310,1,'Сгруппированный',2);"
            "INSERT INTO ZpRange(Num,RzCode,ZdCodes) VALUES(5,600,'600'),(6,700,'700');"
            "INSERT INTO ZpFrms(NuCode,Body) VALUES(600,'НАЧАЛО РЕЗ = ПП*100 + ПД*10 + ПС; КОНЕЦ'),"
            " (700,'НАЧАЛО РЕЗ = РасчКод(600,0,0,0) + 1; КОНЕЦ');"
            "INSERT INTO RefWithC(Code,UsrCode,Name,Shifr,Path,Type) VALUES(20,2,'Рабочие','Р','\\','KATEG');"));
        AddEmployee(7);
    }
    // Gives one line for each virtual task of the employee, recognised by ZdPrz=8, with its seven
    // columns joined by spaces. Rows are ordered by RepMY alone, which fixes the order only while
    // a month has a single virtual task.
    QStringList VirtualTasks(int emp)
    {
        QStringList out;
        const PgResult r = admin.Exec(QStringLiteral("SELECT NuCode, RepMY, COALESCE(BegDate::text,'-'),"
                                                     " COALESCE(EndDate::text,'-'), pSum, CalcMY, ClcID"
                                                     " FROM ZpZdn WHERE EmpCode=%1 AND ZdPrz=8 ORDER BY RepMY")
                                          .arg(emp));
        for (int i = 0; i < r.RowCount(); ++i) {
            QStringList row;
            for (int c = 0; c < 7; ++c)
                row << r.TextAt(i, c);
            out << row.join(u' ');
        }
        return out;
    }
};

} // namespace

TEST_F(TaskFunctionsTest, task_values_dates_and_calculations_give_what_the_formula_expects)
{
    // The three tasks differ in calculation and months. The running calculation sees 100 and 40, a
    // count of 2 and a sum of 140. ПСумПарЗдн for March takes the 100 and the 5 of calculation 2,
    // which makes 105, and leaves out the 40 for February.
    AddTask({.emp = 7, .code = 100, .pSum = 100, .beg = D(2024, 3, 10)});
    AddTask({.emp = 7, .code = 100, .rep = D(2024, 2, 1), .pSum = 40, .ord = 1});
    AddTask({.emp = 7, .code = 100, .clc = 2, .rep = March, .pSum = 5, .calcMonth = D(2024, 2, 1)});
    const QString march = Day(March);
    // Parameter names match in either case, and an unknown name or code gives 0. Adding ПП after
    // РасчКод still gives 123, because the 1 passed as ПП does not stay with the caller. The last
    // argument of РасчСум decides between the value passed in, 7, and the task's own, 100.
    ExpectValues({
        {"ПарЗдн(100, 'ПС')", 100},
        {"ПарЗдн(100, 'пс')", 100},
        {"ПарЗдн(100, 'XX')", 0},
        {"ПарЗдн(999, 'ПС')", 0},
        {"ППарЗдн(100, 'ПС')", 100},
        {"КолЗднПар([100], 'ПС')", 2},
        {"КолЗднПар([100], 'ПП')", 0},
        {"СумПарЗдн([100,600], 'ПС')", 140},
        {"ПСумПарЗдн([100], 'ПС', " + march + ")", 105},
        {"ПСумПарЗдн([100], 'XX', " + march + ")", 0},
        {"ДатаЗдн - " + march, 0},
        {"КодЗдн", 500},
        {"НовоеЗадание", 1},
        {"ЗднКонДата - " + Day(D(2024, 3, 31)), 0},
        {"ЗднНачДата - " + march, 0},
        {"ДатаНачалаЗдн", 0},
        {"ОсновнойРасчет", 0},
        {"ДочернийРасчет", 0},
        {"ОсновнойРасчетЗакрыт", 0},
        {"РасчКод(600, 1, 2, 3)", 123},
        {"РасчКод(600, 1, 2, 3) + ПП", 123},
        {"РасчСум([100], 0, 0, 7, 0, 0, 0)", 7},
        {"РасчСум([100], 0, 0, 7, 0, 0, 1)", 100},
        {"РасчСум([100, 999], 0, 0, 7, 0, 0, 0)", 7},
        {"РасчКод(999, 1, 2, 3)", 0},
        {"КодВСписке(2, [1,2,3])", 1},
        {"Мин(3,2)", 2},
    });
}

TEST_F(TaskFunctionsTest, a_code_without_a_formula_is_reported_unless_it_needs_none)
{
    AddTask({.emp = 7, .code = 100, .pSum = 100});
    // The two codes differ in Prz: with 2048 a code without a formula gives 0 silently, with 0 it
    // gives 0 and a message.
    admin.ExecBatch(QStringLiteral("INSERT INTO ZpNu(Code,NuType,Name,Prz) VALUES(610,4,'Без формулы',0),"
                                   " (620,4,'Без формул',2048);"
                                   "INSERT INTO ZpRange(Num,RzCode,ZdCodes) VALUES(8,610,'610'),(9,620,'620');"));
    EXPECT_EQ(Evaluate("РасчКод(610, 1, 2, 3)"), 0);
    // Compares the whole list, so the missing formula must be reported exactly once and nothing
    // else with it.
    EXPECT_EQ(calc->Messages.Items(),
              QStringList{QStringLiteral("Таб.№ 7, код=500: Нет формулы для кат=20,расч=1,подр=10,грп.=30,опл.=40")});
    EXPECT_EQ(Evaluate("РасчКод(620, 1, 2, 3)"), 0);
    EXPECT_TRUE(calc->Messages.Items().isEmpty()) << Listing().toStdString();
}

TEST_F(TaskFunctionsTest, a_code_counting_all_cards_adds_what_the_other_card_accumulated_and_was_paid_since)
{
    // Card 17 is the same person's; its place is still in January, where it
    // accumulated 15 of code 410, and 7 of 410 were calculated for it in February.
    admin.ExecBatch(QStringLiteral("UPDATE ZpEmp SET MainCode=70 WHERE KeyEmp=7;"
                                   "INSERT INTO ZpPlace(KeyPlc,CalcMY) VALUES(2,'2024-01-01');"
                                   "INSERT INTO ZpNu(Code,NuType,Name,Prz) VALUES(410,1,'Накопитель',4);"));
    // The shared main code 70 is what makes cards 7 and 17 the same person's.
    AddEmployee(17, QString(), 0, 70);
    AddTask({.emp = 7, .code = 100, .pSum = 1});
    AddTask({.emp = 7, .code = 410, .pSum = 100});
    AddTask({.emp = 17, .code = 410, .pSum = 15, .calcMonth = D(2024, 1, 1)});
    // Must follow AddEmployee and AddTask, since an UPDATE reaches only rows that already exist.
    admin.ExecBatch(
        QStringLiteral("UPDATE ZpEmp SET Place=2 WHERE KeyEmp=17; UPDATE ZpZdn SET Place=2 WHERE EmpCode=17"));
    AddClosedResult(17, 410, D(2024, 2, 1), D(2024, 2, 1), 7);
    EXPECT_EQ(Evaluate("ПарЗдн(410, 'ПС')"), 100);
    // The flag is set on code 500, which asks, and not on 410, which is read. Before it the same
    // expression gives only the card's own 100; with it the other card's 15 and 7 are added, 122
    // in all.
    admin.Exec(QStringLiteral("UPDATE ZpNu SET Prz=8 WHERE Code=500"));
    EXPECT_EQ(Evaluate("ПарЗдн(410, 'ПС')"), 100 + 15 + 7) << Listing().toStdString();
}

TEST_F(TaskFunctionsTest, the_main_calculation_and_its_closing_are_read_from_the_database)
{
    AddTask({.emp = 7, .code = 100, .pSum = 100});
    // ОсновнойРасчет comes from the IntVal of the settings row, and the ZpClcEmp row makes
    // ОсновнойРасчетЗакрыт 1. Without these rows both are 0, as the test of task values shows.
    admin.ExecBatch(
        QStringLiteral("INSERT INTO ZpIniFile(Section,Name,IntVal) VALUES('НастройкаКалькулятора','ОсновнойРасчет',1);"
                       "INSERT INTO ZpClcEmp(EmpCode,CalcMY,ClcID,VedCode) VALUES(7,'2024-03-01',2,4);"));
    EXPECT_EQ(Evaluate("ОсновнойРасчет"), 1);
    EXPECT_EQ(Evaluate("ОсновнойРасчетЗакрыт"), 1);
}

TEST_F(TaskFunctionsTest, an_evaluated_code_sees_its_own_task_values_and_the_caller_gets_its_own_back)
{
    AddTask({.emp = 7, .code = 100, .pSum = 100});
    Formula(100, QStringLiteral("НАЧАЛО РЕЗ = РасчКод(600, 1, 2, 3) * 1000 + ПС + ПП; КОНЕЦ"));
    Evaluate("0");
    // 123 * 1000 + 100 + 0 = 123100. If the values passed to code 600 stayed in place, ПС and ПП
    // would be 3 and 1 and the result 123004.
    EXPECT_TRUE(Results(7).contains(QStringLiteral("100=123100.00"))) << Listing().toStdString();
}

TEST_F(TaskFunctionsTest, codes_calling_each_other_stop_with_a_message_naming_them_and_give_no_result)
{
    AddTask({.emp = 7, .code = 100, .pSum = 100});
    // Code 600 calls 700 twice, so a chain that went on after being cut would try the second call
    // at each level on the way back. That is why exactly one message is expected.
    Formula(600, QStringLiteral("НАЧАЛО РЕЗ = РасчКод(700,0,0,0) + РасчКод(700,0,0,0) + 1; КОНЕЦ"));
    // Code 500 gets no result at all: not 1000 + what the cut chain made.
    EXPECT_EQ(Evaluate("РасчКод(600, 0, 0, 0)"), -1000);
    const QStringList deep = calc->Messages.Items().filter(QStringLiteral("глубже"));
    ASSERT_EQ(deep.size(), 1) << Listing().toStdString();
    EXPECT_TRUE(deep.first().startsWith(QStringLiteral("Таб.№ 7, код=500: Коды вызывают друг друга глубже 32 "
                                                       "уровней: 600 -> 700 -> 600 -> 700")))
        << deep.first().toStdString();
    // The rest of the employee is calculated and written.
    EXPECT_TRUE(Results(7).contains(QStringLiteral("100=100.00")));
    EXPECT_EQ(Marks(7), 1);
}

TEST_F(TaskFunctionsTest, results_are_added_and_spread_by_month_subdivision_and_category)
{
    AddTask({.emp = 7, .code = 100, .pSum = 100});
    AddTask({.emp = 7, .code = 100, .rep = D(2024, 2, 1), .pSum = 40, .ord = 1});
    // Gives all tasks the same subdivision, category and group, so that only the month tells their
    // results apart.
    admin.Exec(QStringLiteral("UPDATE ZpZdn SET Podr=10, Kat=20, GrpCode=30"));
    struct Case {
        QString value;
        double expected;
        QStringList added; // results of 300 and 310 besides 300's own
    };
    const QString feb = Day(D(2024, 2, 10));
    // ДобРез rounds 12.345 to 12.35 and makes no result of 0. The spreading functions return how
    // many results they made: 40 for February and 100 for March are 2, and a factor of 0.5 turns
    // them into 20 and 50. A grouping number of 0 or 99 makes none.
    const Case cases[] = {
        {"ДобРез(310, " + feb + ", 12.345)", 0, {"310=12.35"}},
        {"ДобРез(310, " + feb + ", 0)", 0, {}},
        {"СумРасПоМес([100], 310)", 2, {"310=40.00", "310=100.00"}},
        {"СгрупСуммы([100], 310, 2, 0.5)", 2, {"310=20.00", "310=50.00"}},
        {"СгрупСуммы([100], 310, 0, 0.5)", 0, {}},
        {"СгрупСуммы([100], 310, 99, 0.5)", 0, {}},
        {"СгрупСуммыОтКода([100], 100, 310, 2, 1)", 1, {"310=100.00"}},
        {"СгрупСуммыОтКода([100], 999, 310, 2, 1)", 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        EXPECT_DOUBLE_EQ(Evaluate(c.value), c.expected) << Listing().toStdString();
        // The exact match also shows that results of 310 from the case before are gone after a new
        // run.
        EXPECT_EQ(Results(7).filter(QStringLiteral("310=")), c.added) << Listing().toStdString();
    }
    // The spread results carry the month of the results they sum.
    Evaluate("СумРасПоМес([100], 310)");
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM ZpRez WHERE NuCode=310 AND RepMY='2024-02-01' AND Rez=40")),
              1);
}

TEST_F(TaskFunctionsTest, virtual_tasks_are_made_for_every_month_of_the_task_and_replaced_by_the_next_run)
{
    AddTask({.emp = 7, .code = 100, .pSum = 100, .beg = D(2024, 1, 15), .end = D(2024, 3, 10)});
    Formula(100, QStringLiteral("НАЧАЛО РЕЗ = ПС + ДобЗднПоМес(160, 1, 0, 0, 10, 0); КОНЕЦ"));
    // The task runs from 15 January to 10 March, so it touches three months and gets three virtual
    // tasks. Each keeps the full dates of the task, not cut to its month, and 10 as its amount.
    const QStringList expected{"160 2024-01-01 2024-01-15 2024-03-10 10 2024-03-01 1",
                               "160 2024-02-01 2024-01-15 2024-03-10 10 2024-03-01 1",
                               "160 2024-03-01 2024-01-15 2024-03-10 10 2024-03-01 1"};
    Evaluate("0");
    EXPECT_EQ(VirtualTasks(7), expected) << Listing().toStdString();
    // The same run again must leave three tasks, not six.
    Evaluate("0");
    EXPECT_EQ(VirtualTasks(7), expected) << Listing().toStdString();

    // The date 20 February becomes the month 2024-02-01. Of the values 1, 2, 3 and 4, the third is
    // the one stored in pSum.
    Formula(100, QStringLiteral("НАЧАЛО РЕЗ = ПС + ДобЗдн(160, 0, 0, %1, 1, 2, 3, 4); КОНЕЦ").arg(Day(D(2024, 2, 20))));
    Evaluate("0");
    EXPECT_EQ(VirtualTasks(7), QStringList{"160 2024-02-01 - - 3 2024-03-01 1"});

    // With the second argument 0 the months still come from the task, but its dates are not
    // copied, so both show as '-'.
    Formula(100, QStringLiteral("НАЧАЛО РЕЗ = ПС + ДобЗднПоМес(160, 0, 0, 0, 10, 0); КОНЕЦ"));
    Evaluate("0");
    EXPECT_EQ(VirtualTasks(7).size(), 3);
    EXPECT_TRUE(VirtualTasks(7).first().startsWith(QStringLiteral("160 2024-01-01 - - 10")));
}

TEST_F(TaskFunctionsTest, a_virtual_task_made_now_is_calculated_by_the_later_steps)
{
    AddTask({.emp = 7, .code = 100, .pSum = 100});
    // Gives code 160 a step and a formula of its own, so the task that code 100 makes with an
    // amount of 21 is calculated in the same run: 21 * 2 = 42.
    admin.ExecBatch(QStringLiteral("INSERT INTO ZpRange(Num,RzCode,ZdCodes) VALUES(7,160,'160');"
                                   "INSERT INTO ZpFrms(NuCode,Body) VALUES(160,'НАЧАЛО РЕЗ = ПС * 2; КОНЕЦ');"));
    Formula(100, QStringLiteral("НАЧАЛО РЕЗ = ПС + ДобЗдн(160, 0, 0, Дата, 0, 0, 21, 0); КОНЕЦ"));
    Evaluate("0");
    EXPECT_TRUE(Results(7).contains(QStringLiteral("160=42.00"))) << Listing().toStdString();
    // The join shows that the result belongs to the virtual task itself and not to the task that
    // made it.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM ZpRez r JOIN ZpZdn z ON z.KeyZdn=r.ZdCode"
                                   " WHERE r.NuCode=160 AND z.ZdPrz=8")),
              1);
}

TEST_F(TaskFunctionsTest, making_tasks_refuses_what_cannot_be_made)
{
    AddTask({.emp = 7, .code = 100, .pSum = 100});
    struct Case {
        QString value;
        QString message;
    };
    // The refusals are an unknown code, a child task asked for where no child calculation is
    // linked, and a copy of task dates when the task has no start date.
    const Case cases[] = {
        {"ДобЗдн(999, 0, 0, Дата, 0, 0, 1, 0)", "Задан несуществующий код НУ"},
        {"ДобЗднДоч(160, 0, 0, Дата, 0, 0, 1, 0)", "Добавление задания в дочерний расчет можно только из основного"},
        {"ДобЗднПоМес(160, 1, 0, 0, 1, 0)", "Не задана дата начала задания!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        EXPECT_EQ(Evaluate(c.value), 0);
        EXPECT_TRUE(Listing().contains(c.message)) << Listing().toStdString();
        EXPECT_TRUE(VirtualTasks(7).isEmpty());
    }
}

TEST_F(TaskFunctionsTest, an_employee_whose_run_is_interrupted_keeps_no_virtual_task_of_it)
{
    admin.Exec(QStringLiteral("DELETE FROM ZpEmp WHERE KeyEmp=7"));
    ThreeEmployeesTheLastSlow();
    Formula(100, QStringLiteral("НАЧАЛО РЕЗ = ПС + ДобЗдн(160, 0, 0, Дата, 0, 0, 1, 0); КОНЕЦ"));
    // With one worker the employees are calculated one after another, so two written employees
    // mean that 7 and 8 are finished and 9 is not yet written when the interrupt comes.
    calc->Workers = 1;
    calc->Sink.ProcessEvents = [this] {
        if (calc->WrittenCount() == 2)
            calc->Interrupt();
    };
    calc->CalcEmployees({7, 8, 9}, 1);
    EXPECT_EQ(VirtualTasks(7).size(), 1);
    EXPECT_EQ(VirtualTasks(8).size(), 1);
    EXPECT_TRUE(VirtualTasks(9).isEmpty());
    EXPECT_EQ(Results(9), QStringList{QStringLiteral("100=77.00")});
}

TEST_F(TaskFunctionsTest, a_child_calculation_gets_tasks_from_its_main_one)
{
    // This link makes calculation 2 a child of calculation 1. Without it the same function is
    // refused, as the test of refusals shows.
    admin.ExecBatch(QStringLiteral("INSERT INTO TblToTbl(SrcTbl,SrcID,DstTbl,DstID) VALUES('ZpCalcs',1,'ZpCalcs',2);"));
    AddTask({.emp = 7, .code = 100, .pSum = 100});
    EXPECT_EQ(Evaluate("ДобЗднДоч(160, 0, 0, Дата, 0, 0, 5, 0) + ДочернийРасчет"), 0);
    // The last column is the calculation: the task lands in 2 although calculation 1 made it.
    EXPECT_EQ(VirtualTasks(7), QStringList{"160 2024-03-01 - - 5 2024-03-01 2"}) << Listing().toStdString();
}
