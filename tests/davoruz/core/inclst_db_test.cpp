/*
 * Checks how the income lines of a tax card are read from and written back to the database. The
 * fixture stores one imported line of an ordinary income and one of a social-tax income on the
 * same card, and sets the user's branch to 5. Tests load the card, change month sums and save,
 * then compare the stored rows through Lines. The two list classes share one table, so each save
 * is also checked for leaving the other's kind alone.
 */
#include "davoruz/core/inccatalogue.h"
#include "davoruz/core/inclst.h"
#include "payroll/refs/coubranches.h"
#include "tests/davoruz/incdatabase.h"

#include <gtest/gtest.h>

namespace {

// A card with an income and a social-tax income line stored.
class IncLstSaveTest : public IncDatabaseTest {
protected:
    void SetUp() override
    {
        IncDatabaseTest::SetUp();
        income_ = AddType(0, QStringLiteral("2000"));
        esn_ = AddType(10, QStringLiteral("01"));
        card_ = Int(QStringLiteral("INSERT INTO IncCards (iYear) VALUES (2026) RETURNING CardKey"));
        // The two lines have source 0 and a null source; both are treated as imported amounts.
        Exec(QStringLiteral("INSERT INTO IncLst (IncCode, CardCode, iMonth, LstSum, SrcId, Reg) VALUES"
                            " (%1, %3, 1, 100, 0, 1), (%2, %3, 1, 555, NULL, 1)")
                 .arg(income_)
                 .arg(esn_)
                 .arg(card_));
        ASSERT_TRUE(LoadIncCatalogue());
        SetCurCou(5);
    }
    void TearDown() override
    {
        // The current branch is global state and would otherwise carry over into later tests.
        SetCurCou(0);
        IncDatabaseTest::TearDown();
    }
    // Writes the card's lines of one kind as month:sum:source:branch, so 2:1234.5678:1:5 is a
    // correction in month 2 made by branch 5. A null source prints as 0, and the order is by
    // month, then sum.
    QString Lines(int kind)
    {
        return Scalar(
            QStringLiteral("SELECT string_agg(l.iMonth || ':' || l.LstSum || ':' || COALESCE(l.SrcId, 0) || ':'"
                           " || l.Reg, ' ' ORDER BY l.iMonth, l.LstSum) FROM IncLst l"
                           " JOIN IncTypes t ON t.IncKey = l.IncCode WHERE l.CardCode=%1 AND t.Kind=%2")
                .arg(card_)
                .arg(kind));
    }

    int income_ = 0;
    int esn_ = 0;
    int card_ = 0;
};

TEST_F(IncLstSaveTest, a_card_loads_its_kinds_and_saves_corrections_with_all_four_decimals)
{
    TIncLst list;
    // Corrections are accepted only in a mode that includes them, and the mode is set before the
    // card is read.
    list.SourceMode = kSourceBoth;
    ASSERT_TRUE(list.SetCard(card_));
    ASSERT_EQ(list.Count(), 1) << "the social tax line belongs to the other list";
    EXPECT_EQ(list.Item(0).Shifr, QStringLiteral("2000"));
    list.SetSum(income_, 2, Currency::Parse(QStringLiteral("1234.5678")));
    ASSERT_TRUE(list.Save());
    EXPECT_EQ(Lines(0), QStringLiteral("1:100.0000:0:1 2:1234.5678:1:5"));
    EXPECT_EQ(Lines(10), QStringLiteral("1:555.0000:0:1")) << "lines of other kinds stay";

    // A new list reads the card from the database, so the sum cannot come from the first list's
    // memory.
    TIncLst again;
    again.SourceMode = kSourceBoth;
    ASSERT_TRUE(again.SetCard(card_));
    EXPECT_EQ(again.MonthSum(income_, 2), Currency::Parse(QStringLiteral("1234.5678")));
}

TEST_F(IncLstSaveTest, a_save_failing_at_its_last_statement_leaves_the_lines_as_they_were)
{
    TIncLst list;
    list.SourceMode = kSourceBoth;
    ASSERT_TRUE(list.SetCard(card_));
    list.SetSum(income_, 3, Currency::FromInt(777));
    // The refusal is tied to the new sum 777, so the unchanged line of 100 can still be written
    // before the error. The failed save must leave the old line in place.
    Exec(
        QStringLiteral("CREATE FUNCTION inc_refuse() RETURNS trigger LANGUAGE plpgsql AS $$"
                       " BEGIN IF NEW.LstSum = 777 THEN RAISE EXCEPTION 'refused'; END IF; RETURN NEW; END $$;"
                       "CREATE TRIGGER inc_refuse BEFORE INSERT ON IncLst FOR EACH ROW EXECUTE FUNCTION inc_refuse()"));
    EXPECT_FALSE(list.Save());
    EXPECT_EQ(Lines(0), QStringLiteral("1:100.0000:0:1"));
}

TEST_F(IncLstSaveTest, a_second_user_who_read_the_card_before_the_first_saved_is_refused)
{
    TIncLst first;
    TIncLst second;
    first.SourceMode = second.SourceMode = kSourceBoth;
    ASSERT_TRUE(first.SetCard(card_));
    // Both lists now hold the same state of the card. The first save makes the second list's copy
    // outdated, and its save must be refused with a message, not overwrite month 5.
    ASSERT_TRUE(second.SetCard(card_));
    first.SetSum(income_, 5, Currency::FromInt(10));
    second.SetSum(income_, 6, Currency::FromInt(20));
    ASSERT_TRUE(first.Save());
    EXPECT_FALSE(second.Save());
    EXPECT_TRUE(dialogs_.MessageTexts().join(u'\n').contains(QStringLiteral("другой пользователь")));
    EXPECT_EQ(Lines(0), QStringLiteral("1:100.0000:0:1 5:10.0000:1:5"));
    // Read again, the second user works on the first one's lines.
    ASSERT_TRUE(second.SetCard(card_));
    second.SetSum(income_, 6, Currency::FromInt(20));
    ASSERT_TRUE(second.Save());
    EXPECT_EQ(Lines(0), QStringLiteral("1:100.0000:0:1 5:10.0000:1:5 6:20.0000:1:5"));
}

TEST_F(IncLstSaveTest, the_social_tax_list_rewrites_only_its_own_kind)
{
    TEsnIncLst list;
    list.SourceMode = kSourceBoth;
    ASSERT_TRUE(list.SetCard(card_));
    ASSERT_EQ(list.Count(), 1);
    // The imported 555 is not altered. Reaching 600 takes a correction of 600 - 555 = 45, stored
    // as a second line for the same month.
    list.SetSum(esn_, 1, Currency::FromInt(600));
    ASSERT_TRUE(list.Save());
    EXPECT_EQ(Lines(10), QStringLiteral("1:45.0000:1:5 1:555.0000:0:1"));
    EXPECT_EQ(Lines(0), QStringLiteral("1:100.0000:0:1"));
}

} // namespace
