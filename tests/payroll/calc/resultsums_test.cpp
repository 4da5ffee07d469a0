/*
 * Checks the formula functions that sum results, over closed months in the database as well as
 * over the run in progress. Most tests store January and February results, add a task for March
 * and compare a function's value with a sum worked out by hand. Others cover rounding of
 * arguments, narrowing by category, parent and child calculations, two workers, and use outside a
 * run. Expected values depend on March 2024 being the month calculated.
 */
#include "payroll/calc/resultsums.h"

#include "payroll/calc/zpparser.h"
#include "tests/payroll/calc/calcprobefixture.h"

#include <gtest/gtest.h>

namespace {

// Employee 7 got 1000 of code 100 in January 2024 and 2000 in February.
class ResultSumsTest : public CalcProbeFixture {
protected:
    // Also adds the employee, so a test that uses it needs no AddEmployee of its own.
    void JanuaryAndFebruary(int emp, double january, double february)
    {
        AddEmployee(emp);
        AddClosedResult(emp, 100, D(2024, 1, 1), D(2024, 1, 1), january);
        AddClosedResult(emp, 100, D(2024, 2, 1), D(2024, 2, 1), february);
    }
};

} // namespace

TEST_F(ResultSumsTest, sums_over_the_history_and_the_run_give_what_the_accountant_expects)
{
    // In March two tasks of code 100 give 100 and 50.
    JanuaryAndFebruary(7, 1000, 2000);
    AddTask({.emp = 7, .code = 100, .pSum = 100});
    AddTask({.emp = 7, .code = 100, .pSum = 50, .ord = 1});
    struct Case {
        QString sum;
        double expected;
    };
    // СумГ takes the months of the year before the given one, so 3 gives January and February,
    // 3000, and 2 gives January alone. СумМес(2) is the single month two back, 1000, while
    // СумПр(2) is both months, 3000. СумЗаГод adds the run to the closed months: 1000 + 2000 +
    // 150. With the limit 60, only the task result of 50 counts.
    const Case cases[] = {
        {"СумГ(1,0,НАЧИСЛЕНИЯ)", 0},
        {"СумГ(3,0,[100])", 3000},
        {"СумГ(2,0,[100])", 1000},
        {"СумГ(3,-1,[100])", 0},
        {"СумМес(1,[100])", 2000},
        {"СумМес(1,[100]) - СумПр(1,[100])", 0},
        {"СумМес(2,[100])", 1000},
        {"ПСумМес(2,[100])", 1000},
        {"СумПр(2,[100])", 3000},
        {"ПСумПр(2,[100])", 3000},
        {"СумРасПр(2,[100])", 3000},
        {"СумРасМес(2,[100])", 1000},
        {"СумПрМ(1,[100],1)", 1000},
        {"СумМакс(2,[100],0)", 3000},
        {"СумЗаГод(2024,[100])", 3150},
        {"СумТек([100])", 150},
        {"ПСумТек([100])", 150},
        {"СумРас([100])", 150},
        {"РСумРас([100])", 150},
        {"КРСумРас([100])", 150},
        {"СумНач", 150},
        {"КолРез(НАЧИСЛЕНИЯ)", 2},
        {"РКолРез([100])", 2},
        {"РКолРезПоЗнач([100], 60)", 1},
        {"РСумПоЗнач([100], 60)", 50},
        {"КодВСписке(100,[100,200])", 1},
        {"КодВСписке(300,[100,200])", 0},
        {"ПСумРас([100]," + Day(D(2024, 1, 1)) + ")", 1000},
        {"ПСумРас([100]," + Day(D(2024, 1, 15)) + ")", 0},
        {"СумРасЗаМес([100]," + Day(D(2024, 2, 1)) + "," + Day(D(2024, 2, 1)) + ")", 2000},
        {"РСумРасЗаМес([100]," + Day(D(2024, 3, 1)) + ")", 150},
        {"МинДатаРас([100]) - " + Day(March), 0},
        {"СумТек([999])", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sum.toStdString());
        EXPECT_DOUBLE_EQ(Evaluate(c.sum), c.expected) << Listing().toStdString();
        // Many expected values are 0, which a failed call gives too, so the absence of messages is
        // what tells a true 0 from a refusal.
        EXPECT_TRUE(calc->Messages.Items().isEmpty()) << Listing().toStdString();
    }
}

TEST_F(ResultSumsTest, a_fractional_day_month_count_flag_or_code_is_the_nearest_whole_number_halves_to_even)
{
    // 4000 in December 2023 too: three months back differ from two.
    JanuaryAndFebruary(7, 1000, 2000);
    // With this month a count of 3.5 can be told from 2.5: four months back give 4000 + 1000 +
    // 2000 = 7000, two give 3000. It also gives СумПрМ a month to find at shift 2.
    AddClosedResult(7, 100, D(2023, 12, 1), D(2023, 12, 1), 4000);
    AddTask({.emp = 7, .code = 100, .pSum = 100});
    // Halves go to the even neighbour, so 1.5 and 2.5 both mean 2 and 3.5 means 4. СумПр with a
    // count of none gives the current month's 100, not 0. СумМес(3.5) asks for November, which has
    // no results. СумГ(3.5) becomes month 4 and so takes in March: 1000 + 2000 + 100. A set flag
    // makes Окр cut instead of round, 2.7 to 2.
    ExpectValues({
        // Counts of months: 0.5 is none, 2.5 two, 3.5 four, -2.5 minus two.
        {"СумПр(0.5,[100])", 100},
        {"СумПр(1.5,[100])", 3000},
        {"СумПр(2.5,[100])", 3000},
        {"СумПр(3.5,[100])", 7000},
        {"СумПр(-2.5,[100]) - СумПр(-2,[100])", 0},
        {"СумМес(1.5,[100])", 1000},
        {"СумМес(2.5,[100])", 1000},
        {"СумМес(3.5,[100])", 0},
        {"СумПрМ(1,[100],0.5)", 2000},
        {"СумПрМ(1,[100],2.5)", 4000},
        {"СумРасПр(2.5,[100]) - СумРасПр(2,[100])", 0},
        {"СНРД(2.5) - СНРД(2)", 0},
        {"СНРД(0.5)", 0},
        // Months and days of a date, the months a date moves by.
        {"СумГ(2.5,0,[100])", 1000},
        {"СумГ(3.5,0,[100])", 3100},
        {"СозДату(2.5, 3.5, 2024) - СозДату(2, 4, 2024)", 0},
        {"СозДату(1.5, 0.5 + 2, 2023.5) - СозДату(2, 2, 2024)", 0},
        {"НовДата(СозДату(1,1,2020), 0.5) - СозДату(1,1,2020)", 0},
        {"НовДата(СозДату(1,1,2020), 1.5) - СозДату(1,3,2020)", 0},
        {"НовДата(СозДату(1,1,2020), 2.5) - СозДату(1,3,2020)", 0},
        {"НовДата(СозДату(1,1,2020), 3.5) - СозДату(1,5,2020)", 0},
        {"НовДата(СозДату(1,1,2020), -2.5) - СозДату(1,11,2019)", 0},
        {"СумЗаГод(2024.5,[100]) - СумЗаГод(2024,[100])", 0},
        // Digits and flags: 0.5 is off, 1.5, 2.5, 3.5 and -2.5 are on.
        {"Окр(0.5, 0, 1.23456)", 1},
        {"Окр(2.5, 0, 1.23456) * 10000", 12300},
        {"Окр(3.5, 0, 1.23456) * 10000", 12346},
        {"Окр(-2.5, 0, 1234.5)", 1200},
        {"Окр(0, 0.5, 2.7)", 3},
        {"Окр(0, 1.5, 2.7)", 2},
        {"Окр(0, -2.5, 2.7)", 2},
        // Codes.
        {"КодВСписке(102.5, [101, 102])", 1},
        {"КодВСписке(99.5, [100])", 1},
        {"КодВСписке(101.5, [101])", 0},
    });
}

TEST_F(ResultSumsTest, a_shifted_sum_puts_the_month_back_for_the_rest_of_the_formula)
{
    JanuaryAndFebruary(7, 1000, 2000);
    AddTask({.emp = 7, .code = 100, .pSum = 100});
    // СумТек stands after each sum over earlier months. If the month stayed shifted after
    // СумМес(2), the first СумТек would read January's 1000 instead of March's 100.
    EXPECT_DOUBLE_EQ(Evaluate("СумМес(2,[100]) + СумТек([100]) + СумГ(3,0,[100]) + СумТек([100])"),
                     1000 + 100 + 3000 + 100);
}

TEST_F(ResultSumsTest, the_parent_calculation_sum_is_refused_in_a_main_calculation)
{
    JanuaryAndFebruary(7, 1000, 2000);
    AddTask({.emp = 7, .code = 100, .pSum = 100});
    // A refused function gives 0 and leaves a message, and the formula still runs to its end. The
    // message names the employee and code 500, the code under which Evaluate runs its expression.
    EXPECT_DOUBLE_EQ(Evaluate("СумРасРод([100])"), 0);
    EXPECT_TRUE(calc->Messages.Items().contains(
        QStringLiteral("Таб.№ 7, код=500: Функцию СумРасРод можно вызывать только из дочернего расчета")))
        << Listing().toStdString();
    EXPECT_DOUBLE_EQ(Evaluate("СумРасРодПериод([100], 0)"), 0);
    EXPECT_TRUE(calc->Messages.Items().contains(
        QStringLiteral("Таб.№ 7, код=500: Функцию СумРасРодПериод можно вызывать только из дочернего расчета")))
        << Listing().toStdString();
}

TEST_F(ResultSumsTest, each_worker_sums_the_history_of_its_own_employee)
{
    JanuaryAndFebruary(7, 1000, 2000);
    JanuaryAndFebruary(8, 10, 20);
    for (int emp : {7, 8})
        AddTask({.emp = emp, .code = 100, .pSum = 100});
    // The two histories differ by a factor of 100, so a sum taken from the other employee would
    // show: 1000 + 3000 + 100 = 4100 for employee 7 and 1000 + 30 + 100 = 1130 for employee 8.
    Formula(500, QStringLiteral("НАЧАЛО РЕЗ = 1000 + СумПр(2,[100]) + СумТек([100]); КОНЕЦ"));
    calc->Workers = 2;
    EXPECT_EQ(calc->CalcEmployees({7, 8}, 1), 2);
    EXPECT_TRUE(Results(7).contains(QStringLiteral("500=4100.00"))) << Results(7).join(u' ').toStdString();
    EXPECT_TRUE(Results(8).contains(QStringLiteral("500=1130.00"))) << Results(8).join(u' ').toStdString();
}

TEST_F(ResultSumsTest, outside_a_run_a_result_sum_gives_0)
{
    TZpParser parser;
    // Starts at -1 so that the 0 expected below must have been written by Execute.
    double value = -1;
    ASSERT_TRUE(parser.Execute(QStringLiteral("НАЧАЛО РЕЗ = СумТек([100]) + СумПр(2,[100]); КОНЕЦ"), value));
    EXPECT_EQ(value, 0);
}

TEST(ResultSums, every_result_sum_of_the_function_table_has_a_handler)
{
    int found = 0;
    for (int i = 0; i < DefFunctions().Count(); ++i)
        if (FindResultSum(DefFunctions().Items(i).ShortName))
            ++found;
    // The count has to be changed together with the function table when a result sum is added or
    // removed. Мин is an ordinary function and shows that the lookup does not match just anything.
    EXPECT_EQ(found, 52);
    EXPECT_EQ(FindResultSum(QStringLiteral("Мин")), nullptr);
}

TEST_F(ResultSumsTest, the_current_category_narrows_the_sums_to_its_subtree)
{
    // Category 20 (user code 2) holds category 21 (user code 3); 99 is apart.
    admin.ExecBatch(QStringLiteral(
        "INSERT INTO RefWithC(Code,Shifr,Name,Type,UsrCode,Path) VALUES"
        " (20,'A','Основные','KATEG',2,''),(21,'B','Вложенная','KATEG',3,'A\\'),(99,'C','Прочие','KATEG',4,'');"));
    JanuaryAndFebruary(7, 1000, 2000);
    // February now holds 2000 in category 20, 5 in category 21 and 7 in category 99. No category
    // gives 2012, user code 2 gives 2005 with its subtree, 3 gives 5 and 4 gives 7.
    admin.Exec(QStringLiteral("INSERT INTO ZpRez(NuCode,EmpCode,CalcMY,RepMY,ClcID,Rez,Calced,ZdCode,Kat,GrpCode)"
                              " VALUES(100,7,'2024-02-01','2024-02-01',1,5,0,0,21,30),"
                              " (100,7,'2024-02-01','2024-02-01',1,7,0,0,99,30)"));
    const int task = AddTask({.emp = 7, .code = 100, .pSum = 100});
    // Puts the March task into the nested category, so its 100 counts for user codes 2 and 3 but
    // not for 4.
    admin.Exec(QStringLiteral("UPDATE ZpZdn SET Kat=21 WHERE KeyZdn=%1").arg(task));
    struct Case {
        QString formula;
        double expected;
    };
    const Case cases[] = {
        {"ТекКат = 0; РЕЗ = 1000 + СумПр(1,[100])", 2012},
        {"ТекКат = 2; РЕЗ = 1000 + СумПр(1,[100])", 2005},
        {"ТекКат = 3; РЕЗ = 1000 + СумПр(1,[100])", 5},
        {"ТекКат = 4; РЕЗ = 1000 + СумПр(1,[100]) + СумТек([100])", 7},
        {"ТекКат = 3; РЕЗ = 1000 + СумТек([100])", 100},
        {"ТекКат = 0; РЕЗ = 1000 + СумРасПоКат([100], 4)", 0},
        {"ТекКат = 0; РЕЗ = 1000 + СумРасПоКат([100], 2)", 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formula.toStdString());
        // ТекКат is set back to 0 at the end, so the narrowing covers only the sums of this
        // formula.
        Formula(500, QStringLiteral("НАЧАЛО ") + c.formula + QStringLiteral("; ТекКат = 0; КОНЕЦ"));
        calc->Messages.Clear();
        calc->CalcEmployees({7}, 1);
        // With 1000 added, an expected 0 shows as 500=1000.00, which a missing result cannot
        // match.
        EXPECT_TRUE(Results(7).contains(QStringLiteral("500=%1").arg(1000 + c.expected, 0, 'f', 2)))
            << Results(7).join(u' ').toStdString() << Listing().toStdString();
    }
}

TEST_F(ResultSumsTest, a_child_calculation_sums_what_its_parent_calculated_this_month)
{
    // The TblToTbl row makes calculation 1 the parent of calculation 2.
    admin.ExecBatch(QStringLiteral("INSERT INTO ZpCalcs(ID,Name) VALUES(1,'Основной'),(2,'Дочерний')"
                                   " ON CONFLICT DO NOTHING;"
                                   "INSERT INTO TblToTbl(SrcTbl,SrcID,DstTbl,DstID) VALUES('ZpCalcs',1,'ZpCalcs',2);"));
    AddEmployee(7);
    // What counts is the month of calculation. The 300 for March and the 40 for February were both
    // calculated in March, giving 340; the 5000 was calculated in February and stays out. A period
    // narrows this to the month paid for, and a period of 0 does not narrow.
    AddClosedResult(7, 100, March, March, 300, 1);
    AddClosedResult(7, 100, March, D(2024, 2, 1), 40, 1);
    AddClosedResult(7, 100, D(2024, 2, 1), D(2024, 2, 1), 5000, 1);
    AddTask({.emp = 7, .code = 100, .clc = 2, .pSum = 1});
    struct Case {
        QString sum;
        double expected;
    };
    const Case cases[] = {
        {"СумРасРод([100])", 340},
        {"СумРасРод([200])", 0},
        {"СумРасРодПериод([100]," + Day(D(2024, 2, 1)) + ")", 40},
        {"СумРасРодПериод([100], 0)", 340},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sum.toStdString());
        Formula(500, QStringLiteral("НАЧАЛО РЕЗ = 1000 + (%1); КОНЕЦ").arg(c.sum));
        calc->Messages.Clear();
        calc->CalcEmployees({7}, 2);
        EXPECT_TRUE(Results(7, 2).contains(QStringLiteral("500=%1").arg(1000 + c.expected, 0, 'f', 2)))
            << Results(7, 2).join(u' ').toStdString() << Listing().toStdString();
    }
    Formula(500, QStringLiteral("НАЧАЛО РЕЗ = 1000 + СумРасДоч([100]); КОНЕЦ"));
    calc->CalcEmployees({7}, 2);
    EXPECT_TRUE(calc->Messages.Items().join(u'\n').contains(
        QStringLiteral("Функцию СумРасДоч можно вызывать только из основного расчета")))
        << Listing().toStdString();
}
