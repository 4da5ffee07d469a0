/*
 * Tests renumbering, moving, merging and splitting accounts of a chart against a real PostgreSQL
 * database. SetUp fills every table that names accounts; a test then calls ChangeAccount or
 * AddSubLevelTx and compares strings that the reader methods aggregate from those tables. The
 * tests also cover what must stop a change: failed checks, a posting locked by another user,
 * another session writing postings, and an SQL error midway. In these cases a snapshot taken
 * before the call must equal one taken after it. Two connections matter throughout: the fixture's
 * own, used by Exec and Scalar, and the program's, reached through database_ and NewBuhQuery.
 */
#include "payroll/accounting/buhrestruct.h"

#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwquery.h"
#include "payroll/accounting/buhsql.h"
#include "payroll/work/poststatement.h"
#include "platform/dialogs.h"
#include "platform/pg/pgconnection.h"
#include "platform/pg/pgerror.h"
#include "tests/payroll/accounting/buhfixture.h"
#include "tests/support/docholder.h"

namespace {

// A chart whose 401.20 has two sub-accounts, with balances, postings, a
// template, an operation document, the КБК account list, a report account,
// a posting rule and a forbidden pair that name them; the same numbers in
// another chart; a leaf "401.2_" whose number would match 401.20 as a
// pattern; budget accounts 302.11 and 302.12 with balances by КБК and КОСГУ.
class BuhRestructTest : public BuhDatabaseTest {
protected:
    // The rows are chosen to collide. 302.11 and 302.12 share КБК "А" with КОСГУ 211 and with
    // none, while 213 exists on 302.12 only, so a merge has both rows to add and a row to move.
    // "ДБ" in buhdoper is not an account number and must survive each change. One account list is
    // written out of order and with a space, "401.20, 302.11".
    void SetUp() override
    {
        BuhDatabaseTest::SetUp();
        Exec(QStringLiteral(
            "INSERT INTO buhplan (Plan_Id, Path, Shifr, Name, TypeSub) VALUES"
            " ('ПЛАН','401','401','Результат',1), ('ПЛАН','401.20','20','Расходы',1),"
            " ('ПЛАН','401.20.1','1','Оплата',0), ('ПЛАН','401.20.2','2','Начисления',0),"
            " ('ПЛАН','401.2_','2_','Шаблон',0), ('ПЛАН','302','302','Расчеты',1),"
            " ('ПЛАН','302.11','11','Зарплата',0), ('ПЛАН','302.12','12','Прочие',0),"
            " ('ПЛАН','101','101','Основные',1), ('ПЛАН','101.1','1','Здания',0),"
            " ('ДРУГОЙ','401.20','20','Чужой',1), ('ДРУГОЙ','401.20.1','1','Чужой',0);"
            "INSERT INTO buhost (Plan_Id, Path, DateClose, BudCode, CBC, COSGU, Reg, DebBeg, CreBeg) VALUES"
            " ('ПЛАН','401.20.1','2024-01-01',1,'',NULL,0,100,0),"
            " ('ПЛАН','401.20.2','2024-01-01',1,'',NULL,0,0,40),"
            " ('ПЛАН','302.11','2024-01-01',1,'А','211',0,100,0),"
            " ('ПЛАН','302.11','2024-01-01',1,'А',NULL,0,10,0),"
            " ('ПЛАН','302.12','2024-01-01',1,'А','211',0,5,0),"
            " ('ПЛАН','302.12','2024-01-01',1,'А',NULL,0,7,0),"
            " ('ПЛАН','302.12','2024-01-01',1,'А','213',0,3,0),"
            " ('ДРУГОЙ','401.20.1','2024-01-01',1,'',NULL,0,1,0);"
            "INSERT INTO BUHPROV (Plan_Id, DateReg, Deb, Cre, SumPrv) VALUES"
            " ('ПЛАН','2024-02-01','401.20.1','302.11',10), ('ПЛАН','2024-02-01','302.12','401.20.2',20),"
            " ('ПЛАН','2024-02-01','401.2_','101.1',30), ('ДРУГОЙ','2024-02-01','401.20.1','302.11',40);"
            "INSERT INTO buhhoper (Plan_Id, BaseAcc, Shifr) VALUES ('ПЛАН','401.20','1');"
            "INSERT INTO buhdoper (HCode, Plan_Id, Deb, Cre) VALUES (1,'ПЛАН','401.20.2','ДБ');"
            "INSERT INTO BuhOperDoc (Plan_Id, Deb, Cre) VALUES ('ПЛАН','401.20.1','302.12');"
            "INSERT INTO BuhSetCbcAcc (Plan_Id, Acc) VALUES ('ПЛАН','401.20, 302.11'), ('ПЛАН','101.1,302.12'),"
            " ('ДРУГОЙ','401.20,302.11');"
            "INSERT INTO BuhSetAnIspBud (Plan_Id, Acc401, Acc106) VALUES ('ПЛАН','401.20.1','101.1');"
            "INSERT INTO BuhPrvRule (Plan_Id, Deb, Cre) VALUES ('ПЛАН','401.20','302.11');"
            "INSERT INTO BuhPrvInvalid (Plan_Id, Deb, Cre) VALUES ('ПЛАН','302.11','401.20.2')"));
    }

    // Gives one "Path:Shifr:TypeSub" entry per account, such as "401.20:20:1". COALESCE is needed
    // because joining with NULL gives NULL and string_agg skips NULLs, so an account without Shifr
    // would vanish from the result. COLLATE "C" sorts by bytes, which keeps the order the same
    // under any database locale.
    QString Chart(const char* plan = "ПЛАН")
    {
        return Scalar(QStringLiteral("SELECT string_agg(Path || ':' || COALESCE(Shifr,'') || ':' || TypeSub, ' '"
                                     " ORDER BY Path COLLATE \"C\") FROM buhplan WHERE Plan_Id='%1'")
                          .arg(QString::fromUtf8(plan)));
    }
    // Gives "Path:КБК:КОСГУ:debit:credit" per stored row. concat_ws drops NULL arguments, so
    // COALESCE keeps the empty places: a row without КБК and КОСГУ reads "401.30.1:::100:0". The
    // sort uses Path and КОСГУ only, so expected strings are stable as long as an account has rows
    // of a single КБК. A caller's own condition replaces the default one, and without Plan_Id it
    // covers all charts.
    QString Balances(const QString& where = QStringLiteral("Plan_Id='ПЛАН'"))
    {
        return Scalar(QStringLiteral("SELECT string_agg(concat_ws(':', Path, COALESCE(CBC,''), COALESCE(COSGU,''),"
                                     " DebBeg::numeric(19,0), CreBeg::numeric(19,0)), ' '"
                                     " ORDER BY Path COLLATE \"C\", COSGU NULLS FIRST) FROM buhost WHERE ")
                      + where);
    }
    // Covers all charts, so a change that spills into ДРУГОЙ shows here. Sorting by the posting
    // key and not by account keeps each posting in its place when its accounts are renumbered.
    QString Postings()
    {
        return Scalar(QStringLiteral("SELECT string_agg(Plan_Id || ':' || Deb || '/' || Cre, ' ' ORDER BY KeyProv)"
                                     " FROM BUHPROV"));
    }
    // Everything else that names accounts.
    QString Others()
    {
        // Only BuhSetCbcAcc has several rows, so it alone needs an order and the chart prefix.
        // concat_ws skips a NULL sub-select: a table that lost its rows would shorten the string
        // and fail the comparison.
        return Scalar(QStringLiteral("SELECT concat_ws(' | ', (SELECT string_agg(BaseAcc, ',') FROM buhhoper),"
                                     " (SELECT string_agg(Deb || '/' || Cre, ',') FROM buhdoper),"
                                     " (SELECT string_agg(Deb || '/' || Cre, ',') FROM BuhOperDoc),"
                                     " (SELECT string_agg(Plan_Id || ':' || Acc, ',' ORDER BY Id) FROM BuhSetCbcAcc),"
                                     " (SELECT string_agg(Acc401 || '/' || Acc106, ',') FROM BuhSetAnIspBud),"
                                     " (SELECT string_agg(Deb || '/' || Cre, ',') FROM BuhPrvRule),"
                                     " (SELECT string_agg(Deb || '/' || Cre, ',') FROM BuhPrvInvalid))"));
    }
    // The snapshot for tests where nothing may be written. Chart and Balances cover ПЛАН only, and
    // account names are not included, so a change of name alone does not show.
    QString Everything() { return Chart() + u'\n' + Balances() + u'\n' + Postings() + u'\n' + Others(); }
};

} // namespace

TEST_F(BuhRestructTest, a_renumbered_account_takes_its_sub_accounts_balances_and_every_reference_along)
{
    // ДРУГОЙ holds the same numbers 401.20 and 401.20.1. An update that forgot the chart in its
    // condition would change them too, which the last two checks would catch.
    const QString otherChart = Chart("ДРУГОЙ");
    const QString otherBalances = Balances(QStringLiteral("Plan_Id='ДРУГОЙ'"));
    // The quote and the "--" would end the literal and comment out the rest if the name were
    // pasted into the SQL text as it is. The name must arrive in the row unchanged.
    ASSERT_TRUE(
        ChangeAccount(QStringLiteral("401.30"), QStringLiteral("Расходы 'новые'; --"), QStringLiteral("401.20"), true));
    EXPECT_TRUE(dialogs_.Calls().isEmpty());
    // Shifr follows the last part of the number, so 401.30 gets 30, while the sub-accounts keep
    // their 1 and 2. 401.2_ stays although it starts with the same characters.
    EXPECT_EQ(Chart(), QStringLiteral("101:101:1 101.1:1:0 302:302:1 302.11:11:0 302.12:12:0 401:401:1 401.2_:2_:0"
                                      " 401.30:30:1 401.30.1:1:0 401.30.2:2:0"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Name FROM buhplan WHERE Path='401.30'")),
              QStringLiteral("Расходы 'новые'; --"));
    EXPECT_EQ(Balances(QStringLiteral("Plan_Id='ПЛАН' AND Path COLLATE \"C\" LIKE '401%'")),
              QStringLiteral("401.30.1:::100:0 401.30.2:::0:40"));
    EXPECT_EQ(Postings(), QStringLiteral("ПЛАН:401.30.1/302.11 ПЛАН:302.12/401.30.2 ПЛАН:401.2_/101.1"
                                         " ДРУГОЙ:401.20.1/302.11"));
    // The list "401.20, 302.11" comes back as "302.11,401.30": the number is replaced, the space
    // dropped and the list sorted again. The list of ДРУГОЙ keeps its own unsorted order, and "ДБ"
    // is untouched.
    EXPECT_EQ(Others(), QStringLiteral("401.30 | 401.30.2/ДБ | 401.30.1/302.12 | ПЛАН:302.11,401.30,ПЛАН:101.1,302.12,"
                                       "ДРУГОЙ:401.20,302.11 | 401.30.1/101.1 | 401.30/302.11 | 302.11/401.30.2"));
    EXPECT_EQ(Chart("ДРУГОЙ"), otherChart);
    EXPECT_EQ(Balances(QStringLiteral("Plan_Id='ДРУГОЙ'")), otherBalances);
}

TEST_F(BuhRestructTest, a_number_with_pattern_characters_matches_only_itself)
{
    // In LIKE an underscore stands for any one character, so "401.2_" used as a pattern would also
    // match 401.20 and "401.2_.%" its sub-accounts. Only the third posting may change.
    ASSERT_TRUE(ChangeAccount(QStringLiteral("401.40"), QString(), QStringLiteral("401.2_"), false));
    EXPECT_EQ(Postings(), QStringLiteral("ПЛАН:401.20.1/302.11 ПЛАН:302.12/401.20.2 ПЛАН:401.40/101.1"
                                         " ДРУГОЙ:401.20.1/302.11"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(Path, ' ' ORDER BY Path COLLATE \"C\") FROM buhplan"
                                    " WHERE Plan_Id='ПЛАН' AND Path COLLATE \"C\" LIKE '401.%'")),
              QStringLiteral("401.20 401.20.1 401.20.2 401.40"));
}

TEST_F(BuhRestructTest, a_change_the_checks_refuse_says_why_and_writes_nothing)
{
    // One snapshot serves all refused cases, since none of them may write. It is taken before the
    // renaming at the end, which does write.
    const QString before = Everything();
    // Four characters of "401." plus 25 make 29. The longest suffix below 401.20 is ".1", two
    // characters, so the new number may have at most 30 - 2 = 28. For 101.1, which has no
    // sub-accounts, the full 30 apply, and 4 + 27 = 31 exceeds them.
    const QString long29 = QStringLiteral("401.") + QString(25, u'x');
    const QString long31 = QStringLiteral("401.") + QString(27, u'x');
    const struct {
        QString newAcc;
        QString oldAcc;
        const char* message;
    } cases[] = {
        {QStringLiteral(" "), QStringLiteral("401.20"), "Нет номера нового счета"},
        {QStringLiteral("401.20.1.5"), QStringLiteral("401.20"), "Нельзя перевести счет в свой субсчет"},
        {QStringLiteral("401."), QStringLiteral("401.20"), "Неправильный счет: 401."},
        {QStringLiteral("401.50"), QStringLiteral("401.99"), "Нет счета: 401.99"},
        {long29, QStringLiteral("401.20"), "Длина счета не может превышать 28 символов!"},
        {long31, QStringLiteral("101.1"), "Длина счета не может превышать 30 символов!"},
        {QStringLiteral("999.1"), QStringLiteral("101.1"), "Нет счета: 999"},
        {QStringLiteral("302.12"), QStringLiteral("302.11"), "Счет 302.12 уже есть! Перевести в него?"},
    };
    // Earlier messages are cleared for each case, so the list must hold exactly the one text. The
    // table goes from a blank number through a move below itself, a trailing dot, a missing old
    // account, both lengths and a missing parent 999 to a number already taken.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        dialogs_.Clear();
        // Only the merge case asks a question. Its answer has to be queued before the call that
        // shows the dialog, and No must leave the data as it was, just like a failed check.
        if (QString::fromUtf8(c.message).endsWith(u'?'))
            dialogs_.AnswerMessage(mrNo);
        EXPECT_FALSE(ChangeAccount(c.newAcc, QString(), c.oldAcc, true));
        EXPECT_EQ(dialogs_.MessageTexts(), QStringList{QString::fromUtf8(c.message)});
        EXPECT_EQ(Everything(), before);
    }
    // The same number only renames.
    dialogs_.Clear();
    // The result is false although the name is written. A caller therefore can't read false as
    // "nothing changed" when both numbers are equal.
    EXPECT_FALSE(ChangeAccount(QStringLiteral("401.20"), QStringLiteral("Иные"), QStringLiteral("401.20"), true));
    EXPECT_EQ(dialogs_.MessageTexts(), QStringList{QStringLiteral("Одинаковые номера счетов")});
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Name FROM buhplan WHERE Plan_Id='ПЛАН' AND Path='401.20'")),
              QStringLiteral("Иные"));
}

TEST_F(BuhRestructTest, a_failure_in_the_last_statement_leaves_no_change_and_no_open_transaction)
{
    // The other tests run without MfLoss, so this one creates it and thereby adds an update of it
    // to the change. The trigger lets the row be updated unless AccLoss differs, so the change of
    // 401.20.2 to 401.30.2 raises the error.
    Exec(QStringLiteral(
        "CREATE TABLE MfLoss (Id int, Account varchar(30) COLLATE ci, AccLoss varchar(30) COLLATE ci);"
        "INSERT INTO MfLoss VALUES (1,'401.20.1','401.20.2');"
        "CREATE FUNCTION NoLossUpdate() RETURNS trigger LANGUAGE plpgsql AS"
        " $$BEGIN IF NEW.AccLoss<>OLD.AccLoss THEN RAISE EXCEPTION 'запрещено'; END IF; RETURN NEW; END$$;"
        "CREATE TRIGGER NoLossUpdate BEFORE UPDATE ON MfLoss FOR EACH ROW EXECUTE FUNCTION NoLossUpdate()"));
    const QString before = Everything();
    EXPECT_ANY_THROW(ChangeAccount(QStringLiteral("401.30"), QString(), QStringLiteral("401.20"), false));
    // An open transaction would keep its locks and make later work on this connection part of the
    // failed change. The snapshot below reads through the fixture's connection and could not
    // reveal that by itself.
    EXPECT_FALSE(database_.Connection().InTransaction());
    EXPECT_EQ(Everything(), before);
    // The program's own connection sees the same.
    auto query = NewBuhQuery();
    // Read on the program's own connection, because a transaction still open there would show its
    // uncommitted 401.30 rows here and nowhere else.
    query->SetSqlText(QStringLiteral("SELECT COUNT(*) FROM buhplan WHERE Path COLLATE \"C\" LIKE '401.30%'"));
    query->Open();
    EXPECT_EQ(query->Field(0).AsInteger(), 0);
    query->Close();

    // The same call now succeeds, which proves that the failed attempt left no 401.30 behind to
    // collide with. Both columns of MfLoss have to follow.
    Exec(QStringLiteral("DROP TRIGGER NoLossUpdate ON MfLoss"));
    ASSERT_TRUE(ChangeAccount(QStringLiteral("401.30"), QString(), QStringLiteral("401.20"), false));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Account || '/' || AccLoss FROM MfLoss")),
              QStringLiteral("401.30.1/401.30.2"));
}

TEST_F(BuhRestructTest, a_posting_open_on_another_users_card_stops_the_change_with_the_holders_name)
{
    // The posting 401.20.1/302.11 is the locked one. It names a sub-account while the change names
    // 401.20, so the check has to look at postings of the whole branch.
    const QString key = Scalar(QStringLiteral("SELECT KeyProv FROM BUHPROV WHERE Plan_Id='ПЛАН' AND Deb='401.20.1'"));
    DocHolder holder(db_.Connection(), db_.Params(), QStringLiteral("Петрова"));
    holder.Lock(QStringLiteral("BUHPROV"), QStringLiteral("%1").arg(key), QStringLiteral("БУХ2"),
                QStringLiteral("Проводка"));
    const QString before = Everything();
    EXPECT_FALSE(ChangeAccount(QStringLiteral("401.30"), QString(), QStringLiteral("401.20"), false));
    ASSERT_EQ(dialogs_.MessageTexts().size(), 1);
    EXPECT_TRUE(dialogs_.MessageTexts().first().contains(QStringLiteral("Петрова (БУХ2)")));
    EXPECT_EQ(Everything(), before);
    auto query = NewBuhQuery();
    // Adding a level rewrites postings as well, so it obeys the same lock: 401.20.1 can't get a
    // sub-account while the card is open.
    EXPECT_FALSE(AddSubLevelTx(*query, QStringLiteral("401.20.1"), QStringLiteral("0")));
    EXPECT_EQ(Everything(), before);

    // A card on another account's posting does not stop it; a closed card
    // no longer does.
    EXPECT_TRUE(ChangeAccount(QStringLiteral("101.2"), QString(), QStringLiteral("101.1"), false));
    // The lock is given back on the holder's connection with the same table name and key it was
    // taken with. 401.20 can be renumbered from then on, as the next call shows.
    holder.Connection().Exec(QStringLiteral("SELECT LwUnlockDoc('BUHPROV','%1')").arg(key));
    EXPECT_TRUE(ChangeAccount(QStringLiteral("401.30"), QString(), QStringLiteral("401.20"), false));
}

TEST_F(BuhRestructTest, merging_adds_balances_per_budget_kbk_and_kosgu_and_renames_the_references)
{
    // The target 302.11 exists, so the call asks whether to merge. The answer is queued first.
    dialogs_.AnswerMessage(mrYes);
    // Rows with equal budget, КБК and КОСГУ are added: 10 + 7 = 17 without КОСГУ and 100 + 5 = 105
    // for 211. The 213 row has no partner in 302.11 and moves with its 3. Afterwards 302.12 is
    // gone from the chart.
    ASSERT_TRUE(ChangeAccount(QStringLiteral("302.11"), QString(), QStringLiteral("302.12"), true));
    EXPECT_EQ(Balances(QStringLiteral("Path COLLATE \"C\" LIKE '302%'")),
              QStringLiteral("302.11:А::17:0 302.11:А:211:105:0 302.11:А:213:3:0"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM buhplan WHERE Path='302.12'")), QStringLiteral("0"));
    EXPECT_EQ(Postings(), QStringLiteral("ПЛАН:401.20.1/302.11 ПЛАН:302.11/401.20.2 ПЛАН:401.2_/101.1"
                                         " ДРУГОЙ:401.20.1/302.11"));
    // The closing comma is the separator before the next list, so the check matches the whole
    // entry and not just its beginning.
    EXPECT_TRUE(Others().contains(QStringLiteral("ПЛАН:101.1,302.11,")));
}

TEST_F(BuhRestructTest, an_account_with_sub_accounts_merged_into_another_takes_its_own_stored_rows_along)
{
    // The parent's own rows, as a level of sub-accounts added to it leaves
    // them.
    Exec(QStringLiteral("INSERT INTO buhost (Plan_Id, Path, DateClose, BudCode, CBC, Reg, DebBeg, CreBeg) VALUES"
                        " ('ПЛАН','401.20','2024-01-01',1,'',0,500,0), ('ПЛАН','302','2024-01-01',1,'',0,7,0)"));
    // The sum over the chart is the invariant of a merge: rows may change account or be added
    // together, but debit and credit must stay. Here it is 732/40 before and after.
    const QString total = Scalar(QStringLiteral("SELECT SUM(DebBeg)::numeric(19,0) || '/' || SUM(CreBeg)::numeric(19,0)"
                                                " FROM buhost WHERE Plan_Id='ПЛАН'"));
    dialogs_.AnswerMessage(mrYes);
    // The parent's own rows are added, 500 + 7 = 507, and the sub-accounts keep their suffixes:
    // 401.20.1 becomes 302.1 and 401.20.2 becomes 302.2. Neither number is taken, since 302 has
    // only 11 and 12.
    ASSERT_TRUE(ChangeAccount(QStringLiteral("302"), QString(), QStringLiteral("401.20"), true));
    EXPECT_EQ(Balances(QStringLiteral("Plan_Id='ПЛАН' AND Path COLLATE \"C\" LIKE '401.20%'")), QString())
        << "nothing is left for an account later given the old number";
    // The numbers are listed one by one, because a pattern such as '302.1%' would also pick up
    // 302.11 and 302.12.
    EXPECT_EQ(Balances(QStringLiteral("Plan_Id='ПЛАН' AND Path IN ('302','302.1','302.2')")),
              QStringLiteral("302:::507:0 302.1:::100:0 302.2:::0:40"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT SUM(DebBeg)::numeric(19,0) || '/' || SUM(CreBeg)::numeric(19,0)"
                                    " FROM buhost WHERE Plan_Id='ПЛАН'")),
              total);

    // A new account of the old number opens empty.
    Exec(QStringLiteral("INSERT INTO buhplan (Plan_Id, Path, Shifr, Name, TypeSub) VALUES"
                        " ('ПЛАН','401.20','20','Новая касса',0)"));
    // Rows left under the old number would become the opening balance of an unrelated new account.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM buhost WHERE Path='401.20'")), QStringLiteral("0"));
}

TEST_F(BuhRestructTest, a_renumbering_while_another_clerk_writes_postings_is_refused_with_his_name)
{
    // The other clerk posts a document: its posting begun first, then
    // postings on the accounts his rules give.
    Exec(QStringLiteral("INSERT INTO ZpBuhHdr (Id) VALUES (1)"));
    // The clerk is played by the fixture's connection. The transaction must stay open, since his
    // posting is visible to others only after COMMIT.
    Exec(QStringLiteral("BEGIN"));
    ASSERT_EQ(Scalar(QStringLiteral("SELECT BuhPostingBegin('ZpBuhHdr', 1)")), QStringLiteral("t"));
    Exec(QStringLiteral("INSERT INTO BUHPROV (Plan_Id, DateReg, Deb, Cre, SumPrv) VALUES"
                        " ('ПЛАН','2024-03-01','401.20.1','302.11',5)"));
    const QString clerk = Scalar(QStringLiteral("SELECT session_user"));
    // The refusal has to come at once: waiting would never end, as the COMMIT follows on this same
    // thread. Going ahead would be wrong too, because the update can't see the uncommitted
    // posting, which would keep 401.20.1 after that account is gone.
    EXPECT_FALSE(ChangeAccount(QStringLiteral("401.30"), QString(), QStringLiteral("401.20"), false));
    ASSERT_EQ(dialogs_.MessageTexts().size(), 1);
    EXPECT_TRUE(dialogs_.MessageTexts().first().startsWith(QStringLiteral("Проводки записывает пользователь ") + clerk))
        << dialogs_.MessageTexts().first().toStdString();
    auto query = NewBuhQuery();
    // 302.11 is the credit side of the clerk's posting. A new level below it is refused for the
    // same reason as the renumbering.
    EXPECT_FALSE(AddSubLevelTx(*query, QStringLiteral("302.11"), QStringLiteral("0")));
    Exec(QStringLiteral("COMMIT"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM buhplan WHERE Path IN ('401.30','302.11.0')")),
              QStringLiteral("0"));

    // Once his postings are in, the renumbering takes them along.
    ASSERT_TRUE(ChangeAccount(QStringLiteral("401.30"), QString(), QStringLiteral("401.20"), false));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(Deb, ',' ORDER BY KeyProv) FROM BUHPROV"
                                    " WHERE Plan_Id='ПЛАН' AND DateReg='2024-03-01'")),
              QStringLiteral("401.30.1"));
}

TEST_F(BuhRestructTest, a_sheet_is_not_posted_while_the_chart_is_being_restructured)
{
    Exec(QStringLiteral("INSERT INTO LSHPVed (VedKey, VedNum) VALUES (1, '1')"));
    // The other clerk's restructuring holds the chart until it commits.
    Exec(QStringLiteral("BEGIN"));
    // NULL means that the restructuring got the chart. The test relies on the open transaction to
    // keep it until the COMMIT below.
    ASSERT_EQ(Scalar(QStringLiteral("SELECT BuhChartRestructureBegin() IS NULL")), QStringLiteral("t"));
    PgConnection& mine = database_.Connection();
    // The writer would wait for the commit; here it gives up waiting at
    // once, so that the test sees where it stopped.
    mine.Exec(QStringLiteral("SET lock_timeout = '10ms'"));
    try {
        PostStatement(mine, 1, QStringLiteral("1"), TDateTime::FromDate(2024, 3, 5), TDateTime::FromDate(2024, 3, 1),
                      TPostingContext{QStringLiteral("ПЛАН"), QString(), QString()});
        ADD_FAILURE() << "the sheet was posted beside the restructuring";
    } catch (const EPgError& e) {
        // 55P03 is the PostgreSQL state for a lock not obtained in time. Checking it tells the
        // expected wait from any other failure, such as a missing row or setting.
        EXPECT_EQ(e.SqlState(), QStringLiteral("55P03")) << e.Primary().toStdString();
    }
    // The setting belongs to the session, not to the failed call, so it has to be taken back by
    // hand.
    mine.Exec(QStringLiteral("RESET lock_timeout"));
    Exec(QStringLiteral("COMMIT"));
    // The chart is free again after the COMMIT, and the abandoned posting of the sheet has left no
    // hold on it either.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT BuhChartRestructureBegin() IS NULL")), QStringLiteral("t"))
        << "a restructuring alone gets the chart";
}

namespace {

// One move of 101.1 with the state expected after it. The texts are UTF-8 and go through fromUtf8
// before use.
struct MoveCase {
    // Becomes part of the test's name, where GoogleTest accepts only letters, digits and
    // underscores.
    const char* name;
    const char* newAcc;
    const char* oldAcc;
    const char* chart;    // the paths of the chart
    const char* postings; // of the chart
    const char* balances; // of 302.12 and below
};

// Takes the parameter through WithParamInterface, because TestWithParam would bring in a second
// ::testing::Test base beside the fixture's. Each case gets a freshly filled database.
class BuhMoveUnder : public BuhRestructTest, public ::testing::WithParamInterface<MoveCase> {};

// In the second case the balances of 302.12 are expected twice: the rows stay on the account and
// are copied to 302.12.0. Postings are not doubled but move, so 302.12/401.20.2 becomes
// 302.12.0/401.20.2. 101 stays in the chart with no account below it.
const MoveCase kMoveCases[] = {
    // Into an account with sub-accounts: its sub-account "0".
    {"into_an_account_with_sub_accounts", "401", "101.1",
     "101 302 302.11 302.12 401 401.0 401.20 401.20.1 401.20.2 401.2_", "401.20.1/302.11 302.12/401.20.2 401.2_/401.0",
     "302.12:А::7:0 302.12:А:211:5:0 302.12:А:213:3:0"},
    // Under a leaf: the leaf first becomes one with sub-accounts, its data
    // and references going to its sub-account "0".
    {"under_a_leaf", "302.12.7", "101.1", "101 302 302.11 302.12 302.12.0 302.12.7 401 401.20 401.20.1 401.20.2 401.2_",
     "401.20.1/302.11 302.12.0/401.20.2 401.2_/302.12.7",
     "302.12:А::7:0 302.12:А:211:5:0 302.12:А:213:3:0 302.12.0:А::7:0 302.12.0:А:211:5:0 302.12.0:А:213:3:0"},
};

} // namespace

TEST_P(BuhMoveUnder, an_account_moved_under_an_account_goes_to_its_sub_account_zero)
{
    const MoveCase& c = GetParam();
    ASSERT_TRUE(ChangeAccount(QString::fromUtf8(c.newAcc), QString(), QString::fromUtf8(c.oldAcc), false));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(Path, ' ' ORDER BY Path COLLATE \"C\") FROM buhplan"
                                    " WHERE Plan_Id='ПЛАН'")),
              QString::fromUtf8(c.chart));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(Deb || '/' || Cre, ' ' ORDER BY KeyProv) FROM BUHPROV"
                                    " WHERE Plan_Id='ПЛАН'")),
              QString::fromUtf8(c.postings));
    // The condition names no chart; that is enough here because ДРУГОЙ has no balances on 302.12.
    EXPECT_EQ(Balances(QStringLiteral("Path COLLATE \"C\" LIKE '302.12%'")), QString::fromUtf8(c.balances));
}

INSTANTIATE_TEST_SUITE_P(Cases, BuhMoveUnder, ::testing::ValuesIn(kMoveCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BuhRestructTest, a_new_sub_level_takes_the_accounts_balances_and_references_in_one_transaction)
{
    auto query = NewBuhQuery();
    // 302.11 turns from a leaf into an account with sub-accounts (TypeSub 0 to 1), and the new
    // leaf 302.11.x takes over its name. Balances are copied, so both accounts show 10 and 100,
    // whereas references move to the new leaf.
    ASSERT_TRUE(AddSubLevelTx(*query, QStringLiteral("302.11"), QStringLiteral("x")));
    EXPECT_EQ(Scalar(QStringLiteral(
                  "SELECT string_agg(Path || ':' || TypeSub || ':' || Name, ' ' ORDER BY Path COLLATE \"C\")"
                  " FROM buhplan WHERE Plan_Id='ПЛАН' AND Path COLLATE \"C\" LIKE '302.11%'")),
              QStringLiteral("302.11:1:Зарплата 302.11.x:0:Зарплата"));
    EXPECT_EQ(Balances(QStringLiteral("Path COLLATE \"C\" LIKE '302.11%'")),
              QStringLiteral("302.11:А::10:0 302.11:А:211:100:0 302.11.x:А::10:0 302.11.x:А:211:100:0"));
    // The stored "401.20, 302.11" is rewritten and sorted, so the new number comes first.
    EXPECT_TRUE(Others().contains(QStringLiteral("ПЛАН:302.11.x,401.20,")));
    EXPECT_EQ(Postings(), QStringLiteral("ПЛАН:401.20.1/302.11.x ПЛАН:302.12/401.20.2 ПЛАН:401.2_/101.1"
                                         " ДРУГОЙ:401.20.1/302.11"));
    // The function ends its transaction itself; a caller has nothing to commit.
    EXPECT_FALSE(query->Database()->Connection().InTransaction());
}
