/*
 * Checks how a calculation formula is chosen for a task. The list tests fill TZpFrmsList by hand
 * with Formula and question it with Task, so dates and selectors can be tried without a database.
 * The database tests insert codes, subdivisions, categories, steps and formulas, load them through
 * TZpRngFrms and question the loaded steps. The more specific selectors win first, then the latest
 * start among the formulas that cover the date.
 */
#include "payroll/calc/zpformulas.h"

#include "payroll/calc/zprange.h"
#include "tests/payroll/paydatabase.h"
#include "tests/support/literals.h"

namespace {

// A selector left at 0 fits any task, and the default end date leaves the formula open. NuCode is
// fixed at 1, which is why the searches below ask for code 1.
TFormula Formula(const char* body, TDateTime beg, TDateTime end = TDateTime(TFormula::kOpenEnd), int kat = 0,
                 int clc = 0, int podr = 0)
{
    TFormula f;
    f.NuCode = 1;
    f.Kat = kat;
    f.ClcID = clc;
    f.Podr = podr;
    f.BegDate = beg;
    f.EndDate = end;
    f.Body = QString::fromUtf8(body);
    return f;
}

TFormulaSelectors Task(TDateTime date, int kat = 0, int clc = 0, int podr = 0)
{
    TFormulaSelectors t;
    t.Date = date;
    t.Kat = kat;
    t.ClcID = clc;
    t.Podr = podr;
    return t;
}

TEST(ZpFrmsList, among_equal_selectors_the_latest_covering_formula_wins)
{
    TZpFrmsList list;
    list.Add(Formula("январь", Month(2024, 1)));
    list.Add(Formula("март", Month(2024, 3), TDateTime::FromDate(2024, 6, 30)));
    // April lies in both formulas and the later start wins. By July the March one has ended on 30
    // June, so the January one is back. December 2023 comes before both, which gives an empty
    // text.
    EXPECT_EQ(list.FindFormula(0, 1, Task(Month(2024, 4))), QStringLiteral("март"));
    EXPECT_EQ(list.FindFormula(0, 1, Task(Month(2024, 7))), QStringLiteral("январь"));
    EXPECT_EQ(list.FindFormula(0, 1, Task(Month(2023, 12))), QString());
}

TEST(ZpFrmsList, a_more_specific_formula_is_not_passed_over_for_a_later_general_one)
{
    TZpFrmsList list;
    list.Add(Formula("A", Month(2024, 1), TDateTime(TFormula::kOpenEnd), 5));
    list.Add(Formula("B", Month(2024, 1)));
    list.Add(Formula("C", Month(2024, 3)));
    // Category 5 fits all three formulas and A wins, though C starts later, because A names the
    // category. For category 6 A drops out, and C beats B by its start date.
    EXPECT_EQ(list.FindFormula(0, 1, Task(Month(2024, 4), 5)), QStringLiteral("A"));
    EXPECT_EQ(list.FindFormula(0, 1, Task(Month(2024, 4), 6)), QStringLiteral("C"));
}

TEST(ZpFrmsList, selectors_match_a_value_its_tree_or_anything)
{
    // Categories: 10 above 11; subdivisions are matched by equality without a tree.
    TZpRefTbl kat;
    TZpFrmsList list;
    list.Add(Formula("расчет 5", Month(2024, 1), TDateTime(TFormula::kOpenEnd), 0, 5));
    list.Add(Formula("подр 7", Month(2024, 1), TDateTime(TFormula::kOpenEnd), 0, 0, 7));
    struct Case {
        TFormulaSelectors task;
        const char* body;
    } cases[] = {
        {Task(Month(2024, 2), 3, 5, 0), "расчет 5"},
        {Task(Month(2024, 2), 3, 6, 7), "подр 7"},
        {Task(Month(2024, 2), 3, 6, 8), ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(list.FindFormula(0, 1, c.task), QString::fromUtf8(c.body));
    // A code without formulas.
    EXPECT_EQ(list.FindFormula(list.FirstOf(2), 2, Task(Month(2024, 2))), QString());
}

class ZpFormulasDbTest : public PayrollDatabaseTest {
protected:
    void SetUp() override
    {
        PayrollDatabaseTest::SetUp();
        // The steps are inserted out of their Num order, with a list, an empty text and NULL as
        // ZdCodes. By their paths subdivision 101 lies under 100 and category 11 under 10. One
        // formula has cType 11, so that loading has something to leave out.
        Exec(QStringLiteral(
            "INSERT INTO ZpNu(Code,NuType,Name,Prz,cRound,BrkOkr) VALUES (1,1,'Оклад',0,2,0),(2,1,'Премия',1024,0,1),"
            " (3,2,'НДФЛ',0,2,0);"
            "INSERT INTO subdivision(keysbd,shifr,name,path) VALUES (100,'01','Управление','\\'),"
            " (101,'02','Отдел','\\01\\');"
            "INSERT INTO RefWithC(Code,UsrCode,Name,Shifr,Path,Type) VALUES"
            " (10,1,'Все','A','\\','KATEG'),(11,2,'Офицеры','B','\\A\\','KATEG');"
            "INSERT INTO ZpRange(Num,RzCode,ZdCodes) VALUES (2,2,'1,3'),(1,1,''),(3,3,NULL);"
            "INSERT INTO ZpFrms(NuCode,cType,Kat,Podr,BegDate,EndDate,Body) VALUES"
            " (1,0,0,0,'2024-01-01',NULL,'общая'),"
            " (1,0,0,100,'2024-01-01',NULL,'управление'),"
            " (1,0,11,0,'2024-01-01',NULL,'офицеры'),"
            " (1,11,0,0,'2024-01-01',NULL,'пачка'),"
            " (2,0,0,0,'2024-01-01','2024-12-31','премия');"));
    }
};

TEST_F(ZpFormulasDbTest, the_order_is_linked_to_the_most_specific_formulas_first)
{
    EnsureZpSysData().Refresh();
    TZpRngFrms order;
    ASSERT_TRUE(order.Load()) << dialogs_.MessageTexts().join(u'|').toStdString();
    ASSERT_EQ(order.Range.Count(), 3);
    EXPECT_EQ(order.Range.Items(0)->RzCode, 1);
    EXPECT_EQ(order.Range.Items(1)->ZdCodes, (std::vector<int>{1, 3}));
    // The row stores NuType 1 and the item holds 0, while Prz and BrkOkr keep the stored numbers.
    EXPECT_EQ(order.Range.Items(1)->NuType, 0);
    EXPECT_EQ(order.Range.Items(1)->Prz, 1024);
    EXPECT_EQ(order.Range.Items(1)->BrkOkr, 1);
    EXPECT_TRUE(order.Range.Items(2)->ZdCodes.empty());
    // Batch formulas are not calculation formulas.
    EXPECT_EQ(order.Formulas.Count(), 4);
    EXPECT_EQ(order.Formulas.Items(0).Body, QStringLiteral("офицеры"));
    EXPECT_EQ(order.Formulas.Items(1).Body, QStringLiteral("управление"));

    const TZpRangeItem* step = order.Range.FindByCode(1);
    ASSERT_NE(step, nullptr);
    // Subdivision 101 has no formula of its own and takes that of its parent 100. Category 10 does
    // not take the formula of 11, which lies below it.
    struct Case {
        int kat, podr;
        const char* body;
    } cases[] = {{11, 0, "офицеры"}, {10, 101, "управление"}, {10, 100, "управление"}, {10, 0, "общая"}};
    for (const Case& c : cases)
        EXPECT_EQ(step->FindFormula(Task(Month(2024, 5), c.kat, 0, c.podr)), QString::fromUtf8(c.body));
    EXPECT_EQ(order.Range.FindByCode(3)->FindFormula(Task(Month(2024, 5))), QString());
    // The formula of code 2 ends on 2024-12-31, so January 2025 finds nothing.
    EXPECT_EQ(order.Range.FindByCode(2)->FindFormula(Task(Month(2025, 1))), QString());
    EXPECT_EQ(order.Range.FindByCode(77), nullptr);
}

TEST_F(ZpFormulasDbTest, a_formula_changed_by_another_user_reaches_the_next_run)
{
    EnsureZpSysData().Refresh();
    TZpRngFrms order;
    ASSERT_TRUE(order.Refresh());
    // A second Refresh with nothing changed still returns true: the result tells success, not that
    // new rows came.
    EXPECT_TRUE(order.Refresh());
    EXPECT_EQ(order.Range.FindByCode(1)->FindFormula(Task(Month(2024, 5))), QStringLiteral("общая"));
    Exec(QStringLiteral("UPDATE ZpFrms SET Body='изменена' WHERE Body='общая'"));
    ASSERT_TRUE(order.Refresh());
    EXPECT_EQ(order.Range.FindByCode(1)->FindFormula(Task(Month(2024, 5))), QStringLiteral("изменена"));
    Exec(QStringLiteral("UPDATE ZpRange SET ZdCodes='2' WHERE RzCode=1"));
    ASSERT_TRUE(order.Refresh());
    EXPECT_EQ(order.Range.FindByCode(1)->ZdCodes, (std::vector<int>{2}));
}

TEST_F(ZpFormulasDbTest, loading_for_codes_limits_the_steps_once)
{
    TZpRngFrms order;
    ASSERT_TRUE(order.LoadForCodes({2, 3}));
    EXPECT_EQ(order.Range.Count(), 2);
    // The restriction is used up by one load, so it cannot narrow a later one.
    EXPECT_TRUE(order.Range.RestrictCodes.empty());
    EXPECT_EQ(order.Range.FindByCode(2)->FindFormula(Task(Month(2024, 5))), QStringLiteral("премия"));
}

} // namespace
