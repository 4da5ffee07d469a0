/*
 * Exercises the ways a tax card comes into being: the yearly copy of a whole place, the copy of
 * one chosen earlier card, and a new card made from a person's latest one. It also covers the
 * binding of working rows to payroll accounts. Tests insert cards and accounts, queue the answer
 * to a confirmation before the call that asks for it, then read back the rows and the recorded
 * dialogs. The test of two users adds further connections and a thread to hold a real lock.
 */
#include "davoruz/cards/cardcreation.h"

#include "davoruz/core/incarm.h"
#include "libmain/db/lwquery.h"
#include "tests/davoruz/incdatabase.h"
#include "tests/payroll/lockwait.h"

#include <thread>

namespace {

// Place 7 with cards of 2025 and 2026; the persons' payroll accounts.
class CardCreationTest : public IncDatabaseTest {
protected:
    // The main parameters are global to the process, so they go back to their defaults here;
    // otherwise a place and year set by CurrentPlace would leak into the next test.
    void TearDown() override
    {
        IncMainParams() = TIncMainPars();
        IncDatabaseTest::TearDown();
    }
    // Place %3 is used twice, so the Inn follows the code: 10 gives 540110. The family is put
    // between quotes as it is and must not contain a quote itself.
    int Card(int year, int place, int code, int number, const QString& family = QStringLiteral("Иванов"))
    {
        return Int(QStringLiteral("INSERT INTO IncCards (iYear, Place, MainSpr, MainCode, CardNum, iFamily, Inn)"
                                  " VALUES (%1, %2, 1, %3, %4, '%5', '5401%3') RETURNING CardKey")
                       .arg(year)
                       .arg(place)
                       .arg(code)
                       .arg(number)
                       .arg(family));
    }
    // An empty end date is stored as NULL, which means the account is still open.
    void Account(int code, const QString& endDate, int main = 1)
    {
        Exec(QStringLiteral("INSERT INTO ZpEmp (MainSpr, MainCode, EndDate, FlgMain) VALUES (1, %1, %2, %3)")
                 .arg(code)
                 .arg(endDate.isEmpty() ? QStringLiteral("NULL") : u'\'' + endDate + u'\'')
                 .arg(main));
    }
    // Gives the card one row in each of two dependent tables, so that a test can see whether both
    // go away together with the card.
    void Line(int card)
    {
        Exec(QStringLiteral("INSERT INTO IncLst (IncCode, CardCode, iMonth, LstSum) VALUES (1, %1, 3, 100)").arg(card));
        Exec(QStringLiteral("INSERT INTO IncInvSprav (CardCode, Num) VALUES (%1, 'МСЭ-1')").arg(card));
    }
    // "code:number" of the year's cards in the place, by code.
    QString Cards(int year, int place = 7)
    {
        // With no cards string_agg yields NULL, which the tests compare with an empty text.
        return Scalar(QStringLiteral("SELECT string_agg(MainCode || ':' || CardNum, ',' ORDER BY MainCode, CardNum)"
                                     " FROM IncCards WHERE iYear=%1 AND Place=%2")
                          .arg(year)
                          .arg(place));
    }
    // CreateCardFromLatest is given only the person; the target place, the year and the kind of
    // place come from these globals, so this has to run before it.
    void CurrentPlace(int place, int year, bool payroll)
    {
        IncMainParams().Place = place;
        IncMainParams().Year = year;
        IncMainParams().IsZpPlace = payroll;
    }
    // An empty text means no dialog was shown, which lets a test tell a silent refusal from one
    // with a message.
    QString LastMessage() { return dialogs_.Calls().isEmpty() ? QString() : dialogs_.Calls().last().text; }
};

TEST_F(CardCreationTest, the_yearly_copy_replaces_only_the_cards_it_copies_and_numbers_after_the_years_highest)
{
    Card(2025, 7, 10, 5, QStringLiteral("Петров"));  // open account: copied, replaces his card of 2026
    Card(2025, 7, 11, 3, QStringLiteral("Сидоров")); // closed in March 2026: copied
    Card(2025, 7, 12, 1, QStringLiteral("Орлов"));   // closed before 2026: no copy, his card stays
    Card(2025, 8, 14, 9);                            // another place: untouched
    Account(10, QString());
    Account(11, QStringLiteral("2026-03-31"));
    Account(12, QStringLiteral("2025-06-30"));
    // The key is kept because the card itself will be gone after the copy, and its rows can then
    // be looked for only by this key.
    const int replaced = Card(2026, 7, 10, 40);
    Line(replaced);
    Card(2026, 7, 12, 41);
    Card(2026, 7, 13, 42);
    dialogs_.AnswerMessage(mrYes);
    ASSERT_TRUE(CopyCardsFromLastYear(7, 2026));
    // The highest number of 2026 is 42, so the copies get 43 and 44. Code 11 had number 3 last
    // year and code 10 had 5, and the copies keep that order. Number 40 disappears with the
    // replaced card, while cards 12 and 13 keep 41 and 42.
    EXPECT_EQ(Cards(2026), QStringLiteral("10:44,11:43,12:41,13:42"));
    // The family proves that the row is last year's card and not the replaced one, which was
    // inserted as Иванов.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT iFamily || '/' || Inn FROM IncCards WHERE iYear=2026 AND MainCode=10")),
              QStringLiteral("Петров/540110"));
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM IncLst WHERE CardCode=%1").arg(replaced)), 0);
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM IncInvSprav WHERE CardCode=%1").arg(replaced)), 0);
    // Place 8 had a card in 2025 too, but it gets no copy because only place 7 was asked for.
    EXPECT_EQ(Cards(2026, 8), QString());
    EXPECT_EQ(Cards(2025), QStringLiteral("10:5,11:3,12:1"));
    EXPECT_EQ(LastMessage(), QStringLiteral("Операция выполнена успешно."));
}

TEST_F(CardCreationTest, a_year_without_cards_numbers_the_copies_from_one)
{
    Card(2025, 7, 10, 8);
    Card(2025, 7, 11, 2);
    Account(10, QString());
    Account(11, QString());
    dialogs_.AnswerMessage(mrYes);
    ASSERT_TRUE(CopyCardsFromLastYear(7, 2026));
    // With nothing in 2026 the count starts at 1. Code 11, number 2 last year, comes before code
    // 10, number 8 last year.
    EXPECT_EQ(Cards(2026), QStringLiteral("10:2,11:1"));
}

TEST_F(CardCreationTest, refusing_the_yearly_copy_changes_nothing)
{
    Card(2025, 7, 10, 8);
    Account(10, QString());
    Card(2026, 7, 10, 1);
    // The open account would make this card due for replacement, so the refusal alone keeps number
    // 1 in place.
    dialogs_.AnswerMessage(mrNo);
    EXPECT_FALSE(CopyCardsFromLastYear(7, 2026));
    EXPECT_EQ(Cards(2026), QStringLiteral("10:1"));
    ASSERT_FALSE(dialogs_.Calls().isEmpty());
    // Shows that the question was really put and that the false result did not come from an
    // earlier exit.
    EXPECT_EQ(dialogs_.Calls().first().caption, QStringLiteral("Создание карточек по прошлогодним"));
}

TEST_F(CardCreationTest, a_copy_from_an_earlier_year_replaces_the_persons_card_and_its_lines)
{
    const int old = Card(2024, 7, 10, 3, QStringLiteral("Петров"));
    // The person's card of 2026 lies in another place. It is replaced all the same, since the copy
    // looks for the person's card of the year and not only in the target place.
    const int current = Card(2026, 8, 10, 6);
    Line(current);
    Card(2026, 7, 11, 9);
    dialogs_.AnswerMessage(mrYes);
    const int key = CopyCardFromEarlierYear(old, 10, 1, QStringLiteral("Петров"), 7, 2026, 2024);
    ASSERT_GT(key, 0);
    // The number is 10 because the highest in place 7 is 9; the 6 of the replaced card belongs to
    // place 8 and does not count.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT iYear || '/' || Place || '/' || CardNum || '/' || iFamily FROM IncCards"
                                    " WHERE CardKey=%1")
                         .arg(key)),
              QStringLiteral("2026/7/10/Петров"));
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM IncCards WHERE CardKey=%1").arg(current)), 0);
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM IncLst WHERE CardCode=%1").arg(current)), 0);
    EXPECT_TRUE(dialogs_.Calls().first().caption.contains(QStringLiteral("Создание карточки 'Петров' по прошлой")));
}

TEST_F(CardCreationTest, a_card_of_the_current_year_is_not_copied_into_it)
{
    const int card = Card(2026, 7, 10, 3);
    // The source year must be below the target year, and equal years are refused. The result 0
    // means that no card was made.
    EXPECT_EQ(CopyCardFromEarlierYear(card, 10, 1, QStringLiteral("Петров"), 7, 2026, 2026), 0);
    EXPECT_EQ(LastMessage(), QStringLiteral("Год карточки должен быть меньше расчетного!"));
    EXPECT_EQ(Cards(2026), QStringLiteral("10:3"));
}

TEST_F(CardCreationTest, a_card_made_from_the_latest_takes_its_description_and_the_next_number)
{
    // Two earlier cards, both in another place: the one of 2025 must win over that of 2023. The
    // new card still goes to the current place 7 and takes 13, one above the 12 found there.
    Card(2023, 8, 10, 3, QStringLiteral("Старый"));
    Card(2025, 8, 10, 4, QStringLiteral("Петров"));
    Card(2026, 7, 11, 12);
    CurrentPlace(7, 2026, true);
    const int key = CreateCardFromLatest(1, 10);
    ASSERT_GT(key, 0);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT iYear || '/' || Place || '/' || CardNum || '/' || iFamily FROM IncCards"
                                    " WHERE CardKey=%1")
                         .arg(key)),
              QStringLiteral("2026/7/13/Петров"));
    EXPECT_TRUE(dialogs_.Calls().isEmpty());
}

TEST_F(CardCreationTest, a_card_is_not_made_from_the_latest_when_the_person_has_one_none_or_the_place_is_not_payrolls)
{
    struct Case {
        const char* what;
        bool payrollPlace;
        bool cardThisYear;
        bool earlierCard;
        QString message;
    };
    // The first case also has an earlier card, so it is the existing card of 2026 that stops the
    // copy. The last has a usable earlier card and no card this year, so only the kind of place
    // can be the cause, and that refusal shows no message.
    const Case cases[] = {
        {"a card this year", true, true, true,
         QStringLiteral("Налоговая карточка для этого работника в 2026 г. уже существует!")},
        {"no card at all", true, false, false,
         QStringLiteral("Не найдено ни одной карточки за прошлые годы.\nДобавьте ее вручную.")},
        {"an income place", false, false, true, QString()},
    };
    for (const Case& c : cases) {
        // Cards and recorded dialogs would otherwise pile up, and LastMessage would return the
        // text of the case before.
        Exec(QStringLiteral("DELETE FROM IncCards"));
        dialogs_.Clear();
        if (c.cardThisYear)
            Card(2026, 7, 10, 1);
        if (c.earlierCard)
            Card(2025, 7, 10, 1);
        CurrentPlace(7, 2026, c.payrollPlace);
        const int before = Int(QStringLiteral("SELECT COUNT(*) FROM IncCards"));
        EXPECT_EQ(CreateCardFromLatest(1, 10), 0) << c.what;
        EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM IncCards")), before) << c.what;
        EXPECT_EQ(LastMessage(), c.message) << c.what;
    }
}

TEST_F(CardCreationTest, two_users_making_cards_at_once_never_get_one_number)
{
    Card(2025, 7, 10, 4);
    Card(2026, 7, 11, 7);
    CurrentPlace(7, 2026, true);
    // One connection plays the other user and one watches for the lock; the test's own connection
    // will be stuck inside the call and can do neither.
    PgConnection other;
    other.Open(db_.Params());
    PgConnection watcher;
    watcher.Open(db_.Params());
    // The other user takes the next number and keeps his transaction open.
    other.Exec(QStringLiteral("BEGIN"));
    // The test relies on this call holding back others who want a card number until the
    // transaction ends.
    other.Exec(QStringLiteral("SELECT LwNextCodeBegin('IncCards')"));
    // Number 8 is one above the 7 already there. The row stays invisible to other connections
    // until COMMIT, so reading the highest number too early would give 8 a second time.
    other.Exec(
        QStringLiteral("INSERT INTO IncCards (iYear, Place, MainSpr, MainCode, CardNum) VALUES (2026, 7, 1, 12, 8)"));
    // Read before the thread starts, because this connection is busy once the call is waiting.
    const int pid = database_.Connection().Exec(QStringLiteral("SELECT pg_backend_pid()")).TextAt(0, 0).toInt();
    // The commit needs a thread of its own since the main one blocks in CreateCardFromLatest. It
    // waits for the block first; a commit before that would let the test pass without the two
    // users ever meeting.
    std::thread commit([&] {
        WaitUntilBlocked(watcher, pid);
        other.Exec(QStringLiteral("COMMIT"));
    });
    const int key = CreateCardFromLatest(1, 10);
    // Joined before the assertions: a failing ASSERT leaves the function, and destroying a thread
    // that is still joinable ends the whole program.
    commit.join();
    ASSERT_GT(key, 0);
    EXPECT_EQ(Int(QStringLiteral("SELECT CardNum FROM IncCards WHERE CardKey=%1").arg(key)), 9);
    other.Close();
    watcher.Close();
}

TEST_F(CardCreationTest, account_binding_prefers_an_open_main_account_then_an_open_one_then_the_last_closed)
{
    struct Case {
        const char* what;
        QStringList accounts; // "EndDate|FlgMain", the first gets the lowest key
        int expected;         // index into accounts, -1 none
    };
    // In the first three cases the right account is the second one, so simply taking the lowest
    // key would fail. In the last the only account closed in 2020, before the condition's limit of
    // 2021-01-01.
    const Case cases[] = {
        {"open main before open other", {QStringLiteral("|0"), QStringLiteral("|1")}, 1},
        {"open before closed main", {QStringLiteral("2025-01-31|1"), QStringLiteral("|0")}, 1},
        {"the one closed last", {QStringLiteral("2024-01-31|0"), QStringLiteral("2025-05-31|0")}, 1},
        {"condition leaves none", {QStringLiteral("2020-01-31|1")}, -1},
    };
    for (const Case& c : cases) {
        // FillKeyEmp writes to Work and may delete from it, so each case starts with a fresh table
        // holding one unbound row for person 1/10.
        Exec(QStringLiteral("DELETE FROM ZpEmp; DROP TABLE IF EXISTS Work;"
                            " CREATE TABLE Work (KeyEmp int NULL, MainSpr int NULL, MainCode int NULL);"
                            " INSERT INTO Work (MainSpr, MainCode) VALUES (1, 10)"));
        QList<int> keys;
        for (const QString& account : c.accounts) {
            // Splitting keeps empty parts: "|0" gives an empty date, inserted as NULL, and the
            // flag 0.
            const QStringList parts = account.split(u'|');
            keys << Int(QStringLiteral("INSERT INTO ZpEmp (MainSpr, MainCode, EndDate, FlgMain) VALUES (1, 10, %1, %2)"
                                       " RETURNING KeyEmp")
                            .arg(parts[0].isEmpty() ? QStringLiteral("NULL") : u'\'' + parts[0] + u'\'')
                            .arg(parts[1]));
        }
        TLwQuery query;
        // The condition refers to the account table by the alias passed right after it, so the two
        // must agree.
        FillKeyEmp(query, QStringLiteral("Work"), QStringLiteral("KeyEmp"), true,
                   QStringLiteral("(Emp.EndDate IS NULL OR Emp.EndDate>='2021-01-01')"), QStringLiteral("Emp"),
                   QStringLiteral("MainCode"), QStringLiteral("MainSpr"));
        // A row that finds no account is removed from Work and does not stay with an empty key.
        if (c.expected < 0)
            EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM Work")), 0) << c.what;
        else
            EXPECT_EQ(Int(QStringLiteral("SELECT KeyEmp FROM Work")), keys[c.expected]) << c.what;
    }
}

} // namespace
