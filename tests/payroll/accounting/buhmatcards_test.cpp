/*
 * Checks on a PostgreSQL database how material cards that have become equal are merged into one.
 * SetUp makes the module's tables with a known set of cards and movements; one test reaches the
 * merge through ChangeAccount, the other calls MergeDupMatCards itself. Cards and Moves fold each
 * table into a single string, so a test compares the whole state at once, before and after a run.
 */
#include "payroll/accounting/buhmatcards.h"

#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwquery.h"
#include "payroll/accounting/buhrestruct.h"
#include "payroll/accounting/buhsql.h"
#include "platform/pg/pgconnection.h"
#include "tests/payroll/accounting/buhfixture.h"

namespace {

// The material module's tables with two definitions (costing kind 0, and 2:
// the average price) and their cards: under definition 1 three cards that
// differ only by the account (105.2 against 105.1) and by a missing against
// an empty КБК, and one of another price; under definition 2 two cards of
// different prices. Two movements name the cards.
class MatCardsTest : public BuhDatabaseTest {
protected:
    void SetUp() override
    {
        BuhDatabaseTest::SetUp();
        // Cards 10 to 12 also differ in the third decimal of EdPac (1.001 against 1) or Cost
        // (5.001 against 5) and are still expected to merge. The accounts go into "ПЛАН", the
        // chart the base SetUp has just made current.
        Exec(QStringLiteral(
            "CREATE TABLE umccarddef (KeyCard int PRIMARY KEY, Cost int);"
            "CREATE TABLE UmcCard (KeyCard int PRIMARY KEY, DefCode int, NomCode int, RspCode int, SklCode int,"
            " Reg int, BudCode int, Cbc varchar(20), Account varchar(30) COLLATE ci, PacCode int, EdPac numeric(19,4),"
            " Cost numeric(19,4), CntPac numeric(28,3), Cnt numeric(28,3), CurSum numeric(19,4),"
            " RestCntPac numeric(28,3), RestCnt numeric(28,3), RestSum numeric(19,4), RestDate timestamp(0));"
            "CREATE TABLE UmcLsn (Id int PRIMARY KEY, CardSrc int, CardDst int, AccSrc varchar(30) COLLATE ci,"
            " AccDst varchar(30) COLLATE ci);"
            "INSERT INTO umccarddef VALUES (1,0), (2,2);"
            "INSERT INTO UmcCard VALUES"
            " (10,1,7,3,4,5,1,'К1','105.1',1,1.001,5,2,2,10,2,2,10,'2024-03-01'),"
            " (11,1,7,3,4,5,1,NULL,'105.2',1,1,5,3,3,15,3,3,15,'2024-02-01'),"
            " (12,1,7,3,4,5,1,'','105.1',1,1,5.001,1,1,5,1,1,5,'2024-04-01'),"
            " (13,1,7,3,4,5,1,'','105.1',1,1,6,1,1,6,1,1,6,'2024-01-15'),"
            " (20,2,7,3,4,5,1,'','105.1',1,1,5,2,2,10,2,2,10,'2024-03-01'),"
            " (21,2,7,3,4,5,1,'','105.1',1,1,7,2,2,14,2,2,14,'2024-03-05');"
            "UPDATE UmcCard SET Cbc='' WHERE KeyCard=10;"
            "INSERT INTO UmcLsn VALUES (1,11,12,'105.2','105.1'), (2,13,21,'105.1','105.1');"
            "INSERT INTO buhplan (Plan_Id, Path, Shifr, TypeSub) VALUES ('ПЛАН','105','105',1),"
            " ('ПЛАН','105.1','1',0), ('ПЛАН','105.2','2',0)"));
    }
    QString Cards()
    {
        // concat_ws leaves a null column out, so the later values of that card would move one
        // place to the left. Cost is rounded for display: the 5.001 of card 12 reads 5.00.
        return Scalar(QStringLiteral(
            "SELECT string_agg(concat_ws(' ', KeyCard, Account, Cost::numeric(19,2), Cnt::numeric(19,0),"
            " CurSum::numeric(19,0), RestCnt::numeric(19,0), RestSum::numeric(19,0), RestDate::date), '|'"
            " ORDER BY KeyCard) FROM UmcCard"));
    }
    QString Moves()
    {
        return Scalar(QStringLiteral("SELECT string_agg(concat_ws(' ', Id, CardSrc, CardDst, AccSrc, AccDst), '|'"
                                     " ORDER BY Id) FROM UmcLsn"));
    }
};

} // namespace

TEST_F(MatCardsTest, cards_equal_after_an_account_merge_become_the_card_with_the_smallest_key)
{
    ASSERT_TRUE(ChangeAccount(QStringLiteral("105.1"), QString(), QStringLiteral("105.2"), false));
    // Card 10 takes over 11 and 12: count 2+3+1=6, sum 10+15+5=30, the earliest date. Cards 20 and
    // 21 are joined in spite of their prices, and the price becomes 24/4=6. Card 13 stays apart
    // because of its price, 6 against 5.
    EXPECT_EQ(Cards(), QStringLiteral("10 105.1 5.00 6 30 6 30 2024-02-01|13 105.1 6.00 1 6 1 6 2024-01-15|"
                                      "20 105.1 6.00 4 24 4 24 2024-03-01"));
    EXPECT_EQ(Moves(), QStringLiteral("1 10 10 105.1 105.1|2 13 20 105.1 105.1"));
}

TEST_F(MatCardsTest, without_duplicates_nothing_changes_and_a_failing_last_statement_leaves_nothing)
{
    auto query = NewBuhQuery();
    Exec(QStringLiteral("UPDATE UmcCard SET Account='105.9' WHERE KeyCard IN (11,21)"));
    // Cards 11 and 21 meet the condition but have different definitions, so there is no pair to
    // join. Cards 10 and 12 do match each other and must stay two cards, being outside the
    // condition.
    MergeDupMatCards(*query, QStringLiteral("Card.Account='105.9'"));
    const QString cards = Cards();
    EXPECT_EQ(cards, QStringLiteral("10 105.1 5.00 2 10 2 10 2024-03-01|11 105.9 5.00 3 15 3 15 2024-02-01|"
                                    "12 105.1 5.00 1 5 1 5 2024-04-01|13 105.1 6.00 1 6 1 6 2024-01-15|"
                                    "20 105.1 5.00 2 10 2 10 2024-03-01|21 105.9 7.00 2 14 2 14 2024-03-05"));

    Exec(QStringLiteral(
        "CREATE FUNCTION NoCardDelete() RETURNS trigger LANGUAGE plpgsql AS"
        " $$BEGIN RAISE EXCEPTION 'запрещено'; END$$;"
        "CREATE TRIGGER NoCardDelete BEFORE DELETE ON UmcCard FOR EACH ROW EXECUTE FUNCTION NoCardDelete()"));
    const QString moves = Moves();
    // Without a condition cards 10 and 12 are due to be merged, and the trigger fails the run when
    // the absorbed card is deleted. Whatever was changed before that must be rolled back, and the
    // transaction ended, by the time the exception arrives here.
    EXPECT_ANY_THROW(MergeDupMatCards(*query));
    EXPECT_FALSE(query->Database()->Connection().InTransaction());
    EXPECT_EQ(Cards(), cards);
    EXPECT_EQ(Moves(), moves);
}
