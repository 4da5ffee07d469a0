/*
 * Runs formulas that store intermediate values beside their result, and formulas that reset global
 * variables, and checks what the database holds afterwards. Each test installs a formula for code
 * 100, runs the calculation through Evaluate and reads back the stored values, results or listing.
 * The salary task made in SetUp owns the values, so its key links a run to the rows it leaves.
 */
#include "libmain/util/periods.h"
#include "payroll/calc/zpparser.h"
#include "tests/payroll/calc/calcprobefixture.h"

#include <gtest/gtest.h>

namespace {

// Employee 7 with a salary task of 100; code 600 is only evaluated by other
// formulas.
class IntermediateValuesTest : public CalcProbeFixture {
protected:
    void SetUp() override
    {
        CalcProbeFixture::SetUp();
        // The formula of code 600 stores a value in column 9, which no other formula here uses, so
        // a row with that column would show that an evaluated code had stored values of its own.
        admin.ExecBatch(QStringLiteral("INSERT INTO ZpNu(Code,NuType,Name,cRound) VALUES(600,4,'Вызываемый',2);"
                                       "INSERT INTO ZpRange(Num,RzCode,ZdCodes) VALUES(5,600,'600');"
                                       "INSERT INTO ZpFrms(NuCode,Body) VALUES(600,'НАЧАЛО ЗапПромЧисло(9,9,1); "
                                       "РЕЗ = 1; КОНЕЦ');"));
        AddEmployee(7);
        task = AddTask({.emp = 7, .code = 100, .pSum = 100});
    }
    // The task's stored values: "col,row fmt int num str date" in column order.
    QStringList Values(int zdCode)
    {
        QStringList out;
        // NumVal is part of the order because a cell can hold several values: the two writes to
        // 1,1 give 100 and 200, and ColID alone would leave their order open.
        const PgResult r = admin.Exec(QStringLiteral("SELECT ColID, RowID, Fmt, IntVal, NumVal, StrVal,"
                                                     " COALESCE(DateVal::date::text,'-') FROM ZpClcVals WHERE ZdCode=%1"
                                                     " ORDER BY ColID, NumVal")
                                          .arg(zdCode));
        for (int i = 0; i < r.RowCount(); ++i)
            out << QStringLiteral("%1,%2 %3 %4 %5 %6 %7")
                       .arg(r.TextAt(i, 0), r.TextAt(i, 1), r.TextAt(i, 2), r.TextAt(i, 3), r.TextAt(i, 4),
                            r.TextAt(i, 5), r.TextAt(i, 6));
        return out;
    }
    int task = 0;
};

} // namespace

TEST_F(IntermediateValuesTest, the_code_being_calculated_keeps_its_values_with_its_task)
{
    // The integer 2.6 is stored as 3, and a period of 0 as an empty string. The result is 100 from
    // the task plus 1 from code 600.
    Formula(100, QStringLiteral("НАЧАЛО ЗапПромЧисло(1, 1, ПС); ЗапПромЧисло(1, 1, ПС * 2); ЗапПромЦелое(2, 1, 2.6);"
                                " ЗапПромСтроку(3, 1, 'итог'); ЗапПромДату(4, 1, Дата); ЗапПромПериод(5, 1, Дата);"
                                " ЗапПромПериод(6, 1, 0); РЕЗ = ПС + РасчКод(600, 0, 0, 0); КОНЕЦ"));
    Evaluate("0");
    EXPECT_EQ(Values(task),
              (QStringList{"1,1 0 0 100  -", "1,1 0 0 200  -", "2,1 6 3 0  -", "3,1 3 0 0 итог -",
                           "4,1 1 0 0  2024-03-01", "5,1 3 0 0 " + MonthYearStr(March) + " -", "6,1 3 0 0  -"}))
        << Listing().toStdString();
    EXPECT_TRUE(Results(7).contains(QStringLiteral("100=101.00")));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM ZpClcVals WHERE ColID=9")), 0);

    // A new run replaces the values; a formula that keeps none leaves none.
    Formula(100, QStringLiteral("НАЧАЛО РЕЗ = ПС; КОНЕЦ"));
    Evaluate("0");
    EXPECT_TRUE(Values(task).isEmpty());
}

TEST_F(IntermediateValuesTest, resetting_the_globals_leaves_them_without_value)
{
    admin.Exec(QStringLiteral("INSERT INTO ZpIniFile(Section,Name,Value) VALUES('Глобальные переменные','Накоп','')"));
    // The first РЕЗ only serves to make the call and is overwritten. With Накоп reset the result
    // is 100 + 0; without the reset it would be 105.
    Formula(100, QStringLiteral("НАЧАЛО Накоп = 5; РЕЗ = ОбнулГлоб; РЕЗ = ПС + Накоп; КОНЕЦ"));
    Evaluate("0");
    EXPECT_TRUE(Results(7).contains(QStringLiteral("100=100.00"))) << Listing().toStdString();
    EXPECT_TRUE(Listing().contains(QStringLiteral("Накоп"))) << Listing().toStdString();
}
