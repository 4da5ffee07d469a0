/*
 * Tests the table that shows which sum lists contain a code and writes the changes back. Load
 * fills the items for one code on one date, a test flips Included on some of them, and Save
 * updates the ZpSLst rows in force on that date. Results are read back by SQL or through the
 * calculator's lists. Built-in lists appear among the items with ID 0.
 */
#include "payroll/defs/nuinslst.h"

#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"
#include "payroll/calc/zpsysdata.h"
#include "tests/payroll/paydatabase.h"

namespace {

// Codes 100..300 and two lists, one of them in two dated versions.
class NuInSLst : public PayrollDatabaseTest {
protected:
    void SetUp() override
    {
        PayrollDatabaseTest::SetUp();
        // The dates are month first, so version 2 of ОТП starts on 1 July 2026. Its codes are
        // unsorted to show that saving puts them in order.
        Exec(QStringLiteral(
            "INSERT INTO ZpNu(Code,NuType,Name) VALUES (100,1,'Оклад'),(150,1,'Премия'),(200,1,'Надбавка'),"
            "(300,2,'Налог');"
            "INSERT INTO ZpSLst(ID,Shifr,Name,Codes,InpDate) VALUES"
            " (1,'ОТП','Отпускные','100','01/01/2026'),(2,'ОТП','Отпускные','200,100','07/01/2026'),"
            " (3,'БОЛ','Больничные','100,300',NULL)"));
    }
    // Returns a pointer to the table's own item, so setting Included through it is the edit that
    // Save picks up. The tests look items up again after each Load. An unknown name gives null.
    TNuInSLstItem* Find(TNuInSLst& table, const QString& name)
    {
        for (TNuInSLstItem& item : table.Items())
            if (item.Name == name)
                return &item;
        return nullptr;
    }
    static TDateTime Day(int y, int m, int d) { return TDateTime::FromDate(y, m, d); }
};

} // namespace

TEST_F(NuInSLst, the_table_shows_each_list_in_force_and_the_built_in_ones_sorted_by_name)
{
    TNuInSLst table;
    ASSERT_TRUE(table.Load(100, Day(2026, 3, 1)));
    QStringList shown;
    for (const TNuInSLstItem& item : table.Items())
        shown << QStringLiteral("%1:%2:%3").arg(item.Name).arg(item.ID).arg(item.Included);
    // On 1 March the first version of ОТП applies, hence ID 1. Code 100 is an accrual, so of the
    // built-in lists only "Все начисления" includes it.
    EXPECT_EQ(shown, (QStringList{"Больничные:3:1", "Все начисления:0:1", "Все перечисления:0:0", "Все удержания:0:0",
                                  "Отпускные:1:1"}));
    ASSERT_TRUE(table.Load(150, Day(2026, 8, 1)));
    EXPECT_EQ(Find(table, QStringLiteral("Отпускные"))->ID, 2);
    EXPECT_FALSE(Find(table, QStringLiteral("Отпускные"))->Included);
    ASSERT_TRUE(table.Load(100, Day(2025, 1, 1)));
    EXPECT_EQ(Find(table, QStringLiteral("Отпускные"))->ID, 1) << "all versions later: the earliest";
}

TEST_F(NuInSLst, including_a_code_writes_the_version_in_force_ascending_and_leaves_the_others)
{
    TNuInSLst table;
    ASSERT_TRUE(table.Load(150, Day(2026, 8, 1)));
    Find(table, QStringLiteral("Отпускные"))->Included = true;
    // A built-in list has no row to write. Ticking it leaves the table as it is, and Save still
    // succeeds.
    Find(table, QStringLiteral("Все удержания"))->Included = true;
    ASSERT_TRUE(table.Save());
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(ID||'='||Codes, ' ' ORDER BY ID) FROM ZpSLst")),
              QStringLiteral("1=100 2=100,150,200 3=100,300"));

    ASSERT_TRUE(table.Load(100, Day(2026, 8, 1)));
    // Code 100 is also in both versions of ОТП, but only the list whose tick was removed loses it.
    Find(table, QStringLiteral("Больничные"))->Included = false;
    ASSERT_TRUE(table.Save());
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(ID||'='||Codes, ' ' ORDER BY ID) FROM ZpSLst")),
              QStringLiteral("1=100 2=100,150,200 3=300"));
    EXPECT_TRUE(dialogs_.MessageTexts().isEmpty());
}

TEST_F(NuInSLst, the_calculator_sums_the_newer_version_from_its_date_on)
{
    TNuInSLst table;
    ASSERT_TRUE(table.Load(150, Day(2026, 8, 1)));
    Find(table, QStringLiteral("Отпускные"))->Included = true;
    ASSERT_TRUE(table.Save());
    TZpSysData& sys = EnsureZpSysData();
    sys.Refresh();
    // The lower-case name finds the list stored as ОТП. The two days lie on either side of the
    // start of version 2.
    const TNuList* before = sys.SumLists().FindCodes(u"отп", Day(2026, 6, 30));
    const TNuList* after = sys.SumLists().FindCodes(u"отп", Day(2026, 7, 1));
    ASSERT_TRUE(before && after);
    EXPECT_EQ(before->Codes, (std::vector<int>{100}));
    EXPECT_EQ(after->Codes, (std::vector<int>{100, 150, 200}));
}

TEST_F(NuInSLst, two_users_changing_one_list_at_once_both_keep_their_change)
{
    // A second connection under its own name plays the other user. It is declared before the
    // tables, so it outlives the one that uses it.
    auto other = std::make_unique<TLwDatabase>();
    other->SetDatabaseName(QStringLiteral("PayDbB"));
    other->UsrExist = false;
    other->ErrOnNoUsr = false;
    other->SetConnectParams(db_.Params());
    other->Open();

    TNuInSLst first;
    TNuInSLst second(QStringLiteral("PayDbB"));
    ASSERT_TRUE(first.Load(150, Day(2026, 8, 1)));
    // Both tables are loaded before either is saved, so this one knows list 2 as 200,100, without
    // the 150 that the first save adds.
    ASSERT_TRUE(second.Load(300, Day(2026, 8, 1)));
    Find(first, QStringLiteral("Отпускные"))->Included = true;
    Find(second, QStringLiteral("Отпускные"))->Included = true;
    Find(second, QStringLiteral("Больничные"))->Included = false;
    ASSERT_TRUE(first.Save());
    ASSERT_TRUE(second.Save());
    // The second save has to apply its own change to the codes now in the row: 100,150,200 plus
    // 300. Writing back the list it loaded would have lost 150.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(ID||'='||Codes, ' ' ORDER BY ID) FROM ZpSLst")),
              QStringLiteral("1=100 2=100,150,200,300 3=100"));
}
