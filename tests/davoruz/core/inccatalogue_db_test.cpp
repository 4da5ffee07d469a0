/*
 * Checks the catalogue of income kinds and groups against a real database: loading, key lookup,
 * SQL conditions built from groups, and saving. Tests prepare rows first and then call
 * LoadIncCatalogue, because the catalogue works from what it read at that moment. Saves are
 * checked by reading the tables directly, so a change made only in memory would not pass.
 */
#include "davoruz/core/inccatalogue.h"
#include "tests/davoruz/incdatabase.h"

#include <gtest/gtest.h>

namespace {

using IncCatalogueTest = IncDatabaseTest;

TEST_F(IncCatalogueTest, a_new_database_has_the_nine_groups_and_the_fixed_tax_keys)
{
    ASSERT_TRUE(LoadIncCatalogue());
    const TIncCatalogue* catalogue = IncCatalogue();
    ASSERT_NE(catalogue, nullptr);
    EXPECT_EQ(catalogue->Config.Count(), 9);
    for (const QString& shifr : TIncConfig::GroupShifrs()) {
        ASSERT_NE(catalogue->Config.FindGroup(shifr), nullptr) << shifr.toStdString();
        // A group without members gives a pointer to an empty list; a null pointer is kept for a
        // group that does not exist.
        EXPECT_TRUE(catalogue->Config.CodesOf(shifr)->isEmpty());
    }
    EXPECT_NE(catalogue->List(kIncKindTaxFigure)->FindItem(kKeyBasicTax), nullptr);
    // The same kind of key in lower case is found too, so the lookup ignores case.
    EXPECT_NE(catalogue->List(kIncKindTaxFigure)->FindItem(QStringLiteral("0bastax___")), nullptr);
    EXPECT_GT(PassportDocKey(), 0);
}

TEST_F(IncCatalogueTest, group_members_load_once_each_in_ascending_order)
{
    const int group = GroupKey(kGroupBasicIncome);
    const int a = AddType(0, QStringLiteral("2000"));
    const int b = AddType(0, QStringLiteral("2010"));
    // Stored as b, a, b: loading has to drop the repeated b and put the smaller key first.
    AddMember(group, b);
    AddMember(group, a);
    AddMember(group, b);
    ASSERT_TRUE(LoadIncCatalogue());
    const QList<int>* codes = IncCatalogue()->Config.CodesOf(kGroupBasicIncome);
    ASSERT_NE(codes, nullptr);
    EXPECT_EQ(*codes, (QList<int>{std::min(a, b), std::max(a, b)}));
}

TEST_F(IncCatalogueTest, group_conditions_for_one_member_several_none_and_an_absent_group)
{
    // Removes the row of the group asked for below as kGroupSales. This must happen before
    // loading, so that the catalogue never sees it.
    Exec(QStringLiteral("DELETE FROM IncTypes WHERE Kind=18 AND Shifr='IncProp___'"));
    AddMember(GroupKey(kGroupBasicIncome), 5);
    AddMember(GroupKey(kGroupBasicDeductions), 7);
    AddMember(GroupKey(kGroupBasicDeductions), 5);
    ASSERT_TRUE(LoadIncCatalogue());
    const TIncConfig& config = IncCatalogue()->Config;
    EXPECT_EQ(config.GroupCondition(kGroupBasicIncome, QStringLiteral("col")), QStringLiteral("col=5"));
    // Members were stored as 7 and then 5, and the condition lists them in ascending order. With a
    // single member an equality is built in place of IN.
    EXPECT_EQ(config.GroupCondition(kGroupBasicDeductions, QStringLiteral("col")), QStringLiteral("col IN (5,7)"));
    // An absent group gives an empty string, unlike an empty group, whose condition is real SQL
    // that matches no row.
    EXPECT_EQ(config.GroupCondition(kGroupSales, QStringLiteral("col")), QString());
    EXPECT_EQ(config.CodesOf(kGroupSales), nullptr);
    // A group without members selects nothing, and the condition is a valid statement.
    const QString none = config.GroupCondition(kGroupPrizes, QStringLiteral("IncKey"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM IncTypes WHERE ") + none), QStringLiteral("0"));
}

TEST_F(IncCatalogueTest, a_key_that_is_a_group_and_a_list_row_resolves_to_the_group)
{
    // This income carries the same text key as a group, so the lookup has two candidates and must
    // prefer the group.
    AddType(0, kGroupBasicIncome);
    const int income = AddType(0, QStringLiteral("X1"));
    // X1 is both an income and a deduction; the income is expected to win.
    AddType(2, QStringLiteral("X1"));
    ASSERT_TRUE(LoadIncCatalogue());
    EXPECT_EQ(IncCatalogue()->ResolveKey(kGroupBasicIncome), GroupKey(kGroupBasicIncome));
    EXPECT_EQ(IncCatalogue()->ResolveKey(QStringLiteral("X1")), income);
}

TEST_F(IncCatalogueTest, a_groups_members_and_a_figures_payroll_code_are_saved)
{
    ASSERT_TRUE(LoadIncCatalogue());
    TIncCfgRec* group = IncCatalogue()->Config.FindGroup(kGroupStdDeductions);
    group->Codes = {11, 12};
    ASSERT_TRUE(group->Save());
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(Code::text, ',' ORDER BY Code) FROM IncTypeLst WHERE HdrCode=%1")
                         .arg(group->IncKey)),
              QStringLiteral("11,12"));
    TIncType* figures = IncCatalogue()->List(kIncKindTaxFigure);
    const int key = figures->FindItem(kKeyBasicTax)->IncKey;
    ASSERT_TRUE(figures->SaveCode(key, 345));
    EXPECT_EQ(figures->FindItem(kKeyBasicTax)->Code, 345);
    EXPECT_EQ(Int(QStringLiteral("SELECT Code FROM IncTypes WHERE IncKey=%1").arg(key)), 345);
}

TEST_F(IncCatalogueTest, a_failing_group_save_keeps_the_members_as_they_were)
{
    ASSERT_TRUE(LoadIncCatalogue());
    TIncCfgRec* group = IncCatalogue()->Config.FindGroup(kGroupStdDeductions);
    // The member is added after loading, so it exists in the table but not in the group's Codes.
    AddMember(group->IncKey, 1);
    // The last statement of the save fails.
    Exec(QStringLiteral(
        "CREATE FUNCTION inc_refuse() RETURNS trigger LANGUAGE plpgsql AS $$"
        " BEGIN IF NEW.Code = 99 THEN RAISE EXCEPTION 'refused'; END IF; RETURN NEW; END $$;"
        "CREATE TRIGGER inc_refuse BEFORE INSERT ON IncTypeLst FOR EACH ROW EXECUTE FUNCTION inc_refuse()"));
    // The trigger lets 2 through and raises an error on 99. The whole save must then be undone:
    // member 1 is back and 2 is not left behind.
    group->Codes = {2, 99};
    EXPECT_FALSE(group->Save());
    EXPECT_EQ(
        Scalar(
            QStringLiteral("SELECT string_agg(Code::text, ',') FROM IncTypeLst WHERE HdrCode=%1").arg(group->IncKey)),
        QStringLiteral("1"));
}

} // namespace
