#include "payroll/work/przeditrows.h"

#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "payroll/core/zpcurrent.h"
#include "tests/payroll/calc/calcprobefixture.h"

namespace {

// A salary (characteristic "ОКЛХАР") an admittance order gives employee 7
// from 01.03.2024, read by the formula of the month's calculation.
class PrzOrderValuesReachTheCalculation : public CalcProbeFixture {
protected:
    void SetUp() override
    {
        CalcProbeFixture::SetUp();
        saved = ZpCurrent();
        ZpCurrent().CurCalcMY = March;
        admin.ExecBatch(QStringLiteral("INSERT INTO ZpDefPrz(ID,Shifr,Name,Spr,Fmt) VALUES(11,'ОКЛХАР','Оклад',3,0);"
                                       "INSERT INTO ZpDocsTemplateHdr(ID,Kind,Name) VALUES(3,1,'Прием');"
                                       "INSERT INTO ZpDocsTemplateLst(HdrCode,Kind,PrzCode,NumVal) VALUES(3,0,11,0);"));
        AddEmployee(7);
        AddTask({.emp = 7, .code = 100, .pSum = 100});
    }
    void TearDown() override
    {
        ZpCurrent() = saved;
        CalcProbeFixture::TearDown();
    }
    // Loads the order's values of the mode for employee 7, types the salary and
    // writes them as order 40 of 01.03.2024.
    void EnterSalary(int mode, const QString& text)
    {
        TPrzEditRows rows(mode);
        TTableRec employee(QStringLiteral("A"), QStringLiteral("ZpEmp"), QStringLiteral("KeyEmp"));
        employee.FieldByName(QStringLiteral("KeyEmp"))->SetAsInteger(7);
        TTableRec order(QStringLiteral("A"), QStringLiteral("ZpDocs"), QStringLiteral("ID"));
        order.FieldByName(QStringLiteral("BegDate"))->SetAsDateTime(March);
        rows.LoadTemplateLines(3, employee, order);
        ASSERT_EQ(rows.RowCount(), 1);
        rows.StoreText(0, 2, text);
        QStringList lines;
        rows.AddValueInserts(lines, 40);
        TLwQuery query(QStringLiteral("A"));
        query.SetSql(lines);
        RunQuery(&query, false);
    }

    TZpCurrentState saved;
};

} // namespace

TEST_F(PrzOrderValuesReachTheCalculation, a_salary_entered_on_an_order_is_what_the_next_calculation_reads)
{
    EnterSalary(TPrzEditRows::kInsert, QStringLiteral("25000,75"));
    EXPECT_NEAR(Evaluate(QStringLiteral("ОКЛХАР")), 25000.75, 1e-9) << Listing().toStdString();
    // Once held, the salary is offered for a change, not as a new value; the
    // change of the same date outranks the first value by its key.
    EnterSalary(TPrzEditRows::kChange, QStringLiteral("26000"));
    EXPECT_NEAR(Evaluate(QStringLiteral("ОКЛХАР")), 26000, 1e-9) << Listing().toStdString();
}
