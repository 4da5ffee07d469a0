/*
 * Takes one hiring through to the pay it leads to. The test fills an order and a new card for a
 * person of the employees book, lays the tasks of the matching template over that card, stores
 * everything with one write and then runs the calculator on the stored employee. The steps depend
 * on each other: the template is looked up before its tasks are filled in, the tasks are filled in
 * before the write, and the calculation needs the key the card has after it.
 */
#include "payroll/work/admittance.h"

#include "libmain/db/lwquery.h"
#include "libmain/records/fldrec.h"
#include "payroll/refs/zptablerecs.h"
#include "payroll/work/orderdocs.h"
#include "tests/payroll/calc/calculatorfixture.h"

namespace {

// The calculator's codes (100 "Оклад" = the task's sum, 200 tax, 300 pay)
// and an admittance template for anyone that gives a salary of 20000 in
// the main calculation.
class AdmittanceCalcTest : public CalculatorFixture {
protected:
    void SetUp() override
    {
        CalculatorFixture::SetUp();
        // The sequence is set to 100, so the next generated card key is 101 and the test can tell
        // it from a key left at zero.
        admin.ExecBatch(QStringLiteral(
            "INSERT INTO ZpCalcs (ID, Shifr, Name) VALUES (1, '1', 'Основной') ON CONFLICT DO NOTHING;"
            "INSERT INTO ZpPlace (KeyPlc, Shifr, Name) VALUES (1, '01', 'Больница') ON CONFLICT DO NOTHING;"
            "INSERT INTO Employee (keyemp, tabnum, family, Name, Patronymic) VALUES (700, '7001', 'Смирнов', 'Павел', "
            "'Олегович');"
            "INSERT INTO ZpDocsTemplateHdr (ID, Kind, Name, Podr, Kat, GrpCode, VidOpl) VALUES (1, 1, 'Для всех', 0, "
            "0, 0, 0);"
            "INSERT INTO ZpDocsTemplateLst (HdrCode, Kind, NUCode, ClcID, pPrc, pDays, pSum, cSum, Calced)"
            " VALUES (1, 1, 100, 1, 0, 0, 20000, 0, 0);"
            "SELECT setval(pg_get_serial_sequence('zpemp', 'keyemp'), 100);"));
    }
};

} // namespace

TEST_F(AdmittanceCalcTest, the_hired_employee_is_calculated_by_the_next_run_with_the_templates_tasks)
{
    TLwQuery query(QStringLiteral("A"));
    TZpDocsRec order(QStringLiteral("A"));
    TZpEmpRec emp(QStringLiteral("A"));
    TIncCardsRec card;
    TAdmittance hiring(order, emp, card);
    order.FieldByName(QStringLiteral("Kind"))->SetAsInteger(kDocAdmittance);
    order.FieldByName(QStringLiteral("RegNum"))->SetAsString(QStringLiteral("1-л"));
    order.FieldByName(QStringLiteral("BegDate"))->SetAsDateTime(March);
    hiring.CalcMonth = March;
    hiring.Place = 1;
    hiring.Start(1, 0, QStringLiteral("643"));
    ASSERT_TRUE(hiring.ChoosePerson(query, 700));
    emp.FieldByName(QStringLiteral("BegDate"))->SetAsDateTime(March);
    emp.FieldByName(QStringLiteral("Podr"))->SetAsInteger(10);
    ClearTmpZdnTable(query);
    // The template row holds 0 in all four selection columns and is still found for 10, 20, 40 and
    // 30, so a zero there fits every value.
    const int templateId = FindOrderTemplate(query, kDocAdmittance, 10, 20, 40, 30);
    ASSERT_EQ(templateId, 1);
    FillTemplateTasks(query, templateId, emp, true, order, March, 1);
    hiring.Write(query);
    const int key = emp.FieldByName(QStringLiteral("KeyEmp"))->GetAsInteger();
    ASSERT_GT(key, 100);

    TZpCalculator calc;
    calc.CalcMonth = March;
    calc.Place = 1;
    EXPECT_EQ(calc.CalcEmployees({key}, 1), 1);
    // The template's 20000 is taxed at 13 percent: 20000 * 0.13 = 2600, which leaves 17400 to pay.
    EXPECT_EQ(Results(key), (QStringList{"100=20000.00", "200=2600.00", "300=17400.00"}));
}
