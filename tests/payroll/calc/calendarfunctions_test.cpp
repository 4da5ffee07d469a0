/*
 * Runs the calendar functions of the formula language through the whole calculator and reads the
 * results from the database. Most expressions go through Evaluate, which puts them into the
 * formula of code 500 and runs employee 7 for March 2024. The vacation code 150 and the salary
 * code 100 run in the same pass with formulas of their own; for them the tests drop what Evaluate
 * returns and read Results afterwards.
 */
#include "tests/payroll/calc/calcprobefixture.h"

#include <gtest/gtest.h>

namespace {

// Calendar 1 works 8:12 from Monday to Friday, calendar 2 eight hours from
// Monday to Friday and five on Saturday; 2024 has no holidays and a minimum
// wage of 19 242 in March. Code 150 is a vacation counted on calendar 2;
// employee 7 is on vacation from 4 to 6 March.
class CalendarFunctionsTest : public CalcProbeFixture {
protected:
    void SetUp() override
    {
        // The base comes first: it inserts calendar 1 and code 100, on which the rows below build.
        CalcProbeFixture::SetUp();
        admin.ExecBatch(
            QStringLiteral("INSERT INTO ZpHClnd(ID,Shifr,Name,Mask) VALUES(2,'Ш','Шестидневка','8;8;8;8;8;5;0');"
                           "INSERT INTO ZpHoliday(cYear,days,minzp3) VALUES(2024,'',19242);"
                           "INSERT INTO ZpNu(Code,NuType,Name,cRound) VALUES(150,1,'Отпуск',2);"
                           "INSERT INTO ZpRange(Num,RzCode,ZdCodes) VALUES(0,150,'150');"
                           "INSERT INTO ZpFrms(NuCode,Body) VALUES(150,'НАЧАЛО РЕЗ = 1000 + РабДн(СозДату(1,3,2024), "
                           "СозДату(10,3,2024), 1); КОНЕЦ');"
                           "INSERT INTO ZpOtpSet(NuCode,Clnd,IncHoliday) VALUES(150,2,0);"));
        AddEmployee(7);
        AddTask({.emp = 7, .code = 100, .pSum = 100});
        AddTask({.emp = 7, .code = 150, .beg = D(2024, 3, 4), .end = D(2024, 3, 6)});
        // Has to follow AddTask, since an update of no rows would change nothing. Only the task of
        // code 100 gets the 4 months.
        admin.Exec(QStringLiteral("UPDATE ZpZdn SET MonthCnt=4 WHERE NuCode=100"));
    }
    // Gives the formula text of a date, to be pasted into an expression, not a date value.
    static QString Date(int d, int m, int y) { return QStringLiteral("СозДату(%1,%2,%3)").arg(d).arg(m).arg(y); }
};

} // namespace

// March 2024 has 21 weekdays, February 21 and January 23. СНРД(2) = 21 + 23 therefore shows that
// the sum covers the months before March, as March with February would give 42. КалендДней counts
// both ends, 10 for 1 to 10 March, yet gives 0 for equal or reversed dates. НеотрабДней counts the
// vacation days inside the period: 3 in the whole month, 1 when it ends on 4 March.
TEST_F(CalendarFunctionsTest, norms_counts_and_the_minimum_wage_follow_the_employees_calendar)
{
    const QString march1 = Date(1, 3, 2024), march10 = Date(10, 3, 2024), march31 = Date(31, 3, 2024);
    ExpectValues({
        {"НРД", 21},
        {"НРЧ", 21 * 8.2},
        {"НРДМ(" + Date(15, 2, 2024) + ", 0)", 21},
        {"НРДМ(" + Date(15, 1, 2024) + ", 1)", 23},
        {"НРЧМ(" + Date(1, 1, 2024) + ")", 23 * 8.2},
        {"СНРД(0)", 0},
        {"СНРД(1)", 21},
        {"СНРД(2)", 21 + 23},
        {"КалендДней(" + march1 + ", " + march10 + ", 1)", 10},
        {"КалендДней(" + march10 + ", " + march10 + ", 1)", 0},
        {"КалендДней(" + march10 + ", " + march1 + ", 1)", 0},
        {"РабДн(" + march1 + ", " + march10 + ", 0)", 6},
        {"РабДн(" + march10 + ", " + march1 + ", 0)", 0},
        {"МинЗрп", 19242},
        {"МинЗрпМ(" + Date(1, 2, 2024) + ")", 0},
        {"КМ", 0},
        {"НеотрабДней(" + march1 + ", " + march31 + ", 1, 1)", 3},
        {"НеотрабДней(" + march1 + ", " + Date(4, 3, 2024) + ", 0, 0)", 1},
        {"НеотрабДнейПоСписку(" + march1 + ", " + march31 + ", [150], 1, 1)", 3},
        {"НеотрабДнейПоСписку(" + march1 + ", " + march31 + ", [999], 1, 1)", 0},
    });
}

TEST_F(CalendarFunctionsTest, a_vacation_code_counts_working_days_on_its_own_calendar)
{
    // The value is of no interest here; the call is what runs the calculation. On the employee's
    // five-day calendar the same period has 6 working days and would give 1006.
    Evaluate("0");
    // 1 to 10 March on the six-day calendar: Friday, Saturday and Monday to Saturday.
    EXPECT_EQ(Results(7).filter(QStringLiteral("150=")), QStringList{"150=1008.00"}) << Listing().toStdString();
}

// КМ is 4 inside code 100, so 100 + 4 = 104, while the table above expects 0 for it in code 500.
TEST_F(CalendarFunctionsTest, the_month_count_is_the_tasks_own)
{
    Formula(100, QStringLiteral("НАЧАЛО РЕЗ = ПС + КМ; КОНЕЦ"));
    Evaluate("0");
    EXPECT_TRUE(Results(7).contains(QStringLiteral("100=104.00"))) << Listing().toStdString();
}

// The failing call counts as 0 and the formula goes on, so the 1000 in it still arrives as a
// result.
TEST_F(CalendarFunctionsTest, an_unknown_calendar_of_a_code_gives_0_and_says_which)
{
    admin.Exec(QStringLiteral("UPDATE ZpOtpSet SET Clnd=77"));
    Evaluate("0");
    EXPECT_EQ(Results(7).filter(QStringLiteral("150=")), QStringList{"150=1000.00"});
    EXPECT_TRUE(Listing().contains(QStringLiteral("Ошибка при вызове системной функции РабДн"))
                && Listing().contains(QStringLiteral("Не найден календарь с кодом 77")))
        << Listing().toStdString();
}
