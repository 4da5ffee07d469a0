/*
 * Checks the operations on the chart of accounts: listing, numbering, folding, splitting, copying,
 * deleting and scripting accounts, and the work on their balances and КОСГУ codes. Each test
 * starts from the same small chart, calls a function through query_ and compares tables read back
 * as one sorted string. Accounts form a tree through their dotted Path, so much of the data is
 * there to show that 20 does not take in 200, that "2_" is no pattern and that the second chart
 * stays untouched. Tests with a failing trigger compare the state before and after, and then
 * repeat the operation with the trigger removed.
 */
#include "payroll/accounting/buhchart.h"

#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwquery.h"
#include "payroll/accounting/buhrestruct.h"
#include "payroll/accounting/buhsql.h"
#include "platform/pg/pgconnection.h"
#include "tests/payroll/accounting/buhfixture.h"

namespace {

// 20 with sub-accounts 20.1 (itself with 20.1.5), 20.2 and 20.7; 200 and
// "2_" whose numbers a careless pattern would take for 20's; 21 with
// sub-accounts but none yet; the leaf 30, passive, with balances and
// postings; 40 whose sub-accounts are not numbers. Balances of 20's
// sub-accounts at two dates, one by КОСГУ.
class BuhChartTest : public BuhDatabaseTest {
protected:
    void SetUp() override
    {
        BuhDatabaseTest::SetUp();
        // TypeSub 1 marks an account that may have sub-accounts, TypeBalance is its kind, SrcFin
        // its source of financing and Del the hidden mark. The second chart repeats the number 20
        // and has a 20.9 of its own, so a statement that forgets Plan_Id changes the expected
        // strings.
        Exec(QStringLiteral(
            "INSERT INTO buhplan (Plan_Id, Path, Shifr, Name, TypeSub, TypeBalance, SrcFin, Del) VALUES"
            " ('ПЛАН','20','20','Основное',1,0,1,0), ('ПЛАН','20.1','1','Первый',1,0,1,0),"
            " ('ПЛАН','20.1.5','5','Пятый',0,0,1,1), ('ПЛАН','20.2','2','Второй',0,2,1,0),"
            " ('ПЛАН','20.7','7','Седьмой',0,0,1,0), ('ПЛАН','200','200','Двести',0,0,0,0),"
            " ('ПЛАН','2_','2_','Шаблон',1,0,0,0), ('ПЛАН','2_.1','1','Под шаблоном',0,0,0,0),"
            " ('ПЛАН','21','21','Пустой',1,1,2,0), ('ПЛАН','30','30','Пассивный',0,1,0,0),"
            " ('ПЛАН','40','40','Буквы',1,0,0,0), ('ПЛАН','40.А','А','А',0,0,0,0), ('ПЛАН','40.1-2','1-2','Д',0,0,0,0),"
            " ('ДРУГОЙ','20','20','Чужой',1,0,0,0), ('ДРУГОЙ','20.9','9','Чужой',0,0,0,0);"
            "INSERT INTO buhost (Plan_Id, Path, DateClose, BudCode, CBC, COSGU, Reg, DebBeg, CreBeg) VALUES"
            " ('ПЛАН','20.1.5','2023-01-01',1,'К',NULL,5,1,0), ('ПЛАН','20.2','2023-01-01',1,'К',NULL,5,2,0),"
            " ('ПЛАН','20.1.5','2024-01-01',1,'К',NULL,5,10,0), ('ПЛАН','20.2','2024-01-01',1,'К',NULL,5,20,5),"
            " ('ПЛАН','20.2','2024-01-01',1,'К','211',5,7,0), ('ПЛАН','20.7','2024-01-01',2,'К',NULL,5,3,0),"
            " ('ПЛАН','30','2024-01-01',1,'К',NULL,5,0,50), ('ПЛАН','200','2024-01-01',1,'К',NULL,5,9,0),"
            " ('ДРУГОЙ','20.9','2024-01-01',1,'К',NULL,5,99,0);"
            "INSERT INTO BUHPROV (Plan_Id, DateReg, Deb, Cre, SumPrv) VALUES"
            " ('ПЛАН','2024-02-01','20.1.5','30',10), ('ПЛАН','2024-02-01','30','200',20),"
            " ('ДРУГОЙ','2024-02-01','20.9','30',40)"));
        query_ = NewBuhQuery();
    }
    void TearDown() override
    {
        // The query goes before the base class tears down, so that it does not outlive what the
        // base class set up.
        query_.reset();
        BuhDatabaseTest::TearDown();
    }

    QString Chart(const char* plan = "ПЛАН")
    {
        // Gives "Path:TypeSub:TypeBalance:SrcFin" per account. The "C" collation compares bytes,
        // which fixes the order whatever the locale of the database: the dot sorts before digits
        // and the underscore after them, so 20.7 comes before 200, and 2_ after 21.
        return Scalar(QStringLiteral("SELECT string_agg(Path || ':' || TypeSub || ':' || TypeBalance || ':'"
                                     " || COALESCE(SrcFin,0), ' ' ORDER BY Path COLLATE \"C\") FROM buhplan"
                                     " WHERE Plan_Id='%1'")
                          .arg(QString::fromUtf8(plan)));
    }
    QString Balances(const QString& where = QStringLiteral("Plan_Id='ПЛАН'"))
    {
        // Gives "Path:year:BudCode:COSGU:Reg:debit:credit" per row, for instance
        // "20.2:2024:1:211:5:7:0". concat_ws drops NULL arguments, so COSGU is turned into an
        // empty text to keep its place; NULL and an empty code therefore both show as "::".
        // Amounts are rounded to whole units.
        return Scalar(QStringLiteral("SELECT string_agg(concat_ws(':', Path, to_char(DateClose,'YYYY'), BudCode,"
                                     " COALESCE(COSGU,''), Reg, DebBeg::numeric(19,0), CreBeg::numeric(19,0)), ' '"
                                     " ORDER BY Path COLLATE \"C\", DateClose, BudCode, COSGU NULLS FIRST, Reg)"
                                     " FROM buhost WHERE ")
                      + where);
    }
    QString Postings()
    {
        // Postings of both charts in the order of their keys, as "chart:debit/credit".
        return Scalar(QStringLiteral("SELECT string_agg(Plan_Id || ':' || Deb || '/' || Cre, ' ' ORDER BY KeyProv)"
                                     " FROM BUHPROV"));
    }
    QString Everything()
    {
        // The snapshot for the failure tests: both charts, the balances of all dates and the
        // postings. Names and hidden marks are not part of it.
        return Chart() + u'\n' + Chart("ДРУГОЙ") + u'\n' + Balances(QStringLiteral("true")) + u'\n' + Postings();
    }
    int Code(const char* path)
    {
        // Accounts are passed to several functions by Code, which the tests look up by Path. The
        // chart has to be named, since 20 exists in both.
        return Scalar(QStringLiteral("SELECT Code FROM buhplan WHERE Plan_Id='ПЛАН' AND Path='%1'")
                          .arg(QString::fromUtf8(path)))
            .toInt();
    }
    // Tells whether the connection behind query_ was left with an open transaction after a call,
    // above all after one that threw.
    bool InTransaction() { return query_->Database()->Connection().InTransaction(); }

    std::unique_ptr<TLwQuery> query_;
    // The date of the current balances; the rows of 2023 are there to show that earlier dates stay
    // apart.
    const TDateTime date_ = TDateTime::FromQDate(QDate(2024, 1, 1));
};

} // namespace

TEST_F(BuhChartTest, the_tree_lists_a_level_or_everything_below_it)
{
    // Unexpanded, an account lists itself and its direct sub-accounts, so 20.1.5 is absent under
    // 20; an empty zoom lists the top level. Expanded, the whole tree below comes along. With "2_"
    // read as a pattern, 20, 21 and their like would show up too.
    const struct {
        const char* zoom;
        bool expanded;
        const char* paths;
    } cases[] = {
        {"", false, "20 200 21 2_ 30 40"}, {"20", false, "20 20.1 20.2 20.7"},
        {"20.1", false, "20.1 20.1.5"},    {"20", true, "20 20.1 20.1.5 20.2 20.7"},
        {"2_", true, "2_ 2_.1"},           {"", true, "20 20.1 20.1.5 20.2 20.7 200 21 2_ 2_.1 30 40 40.1-2 40.А"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zoom);
        QString cond = ChartTreeCond(QString::fromUtf8(c.zoom), c.expanded);
        // An empty condition means no restriction, but the statement below ends in AND and needs
        // something after it.
        if (cond.isEmpty())
            cond = QStringLiteral("true");
        EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(Path, ' ' ORDER BY Path COLLATE \"C\") FROM buhplan Acc"
                                        " WHERE Acc.Plan_Id='ПЛАН' AND ")
                         + cond),
                  QString::fromUtf8(c.paths));
    }
}

TEST_F(BuhChartTest, a_new_account_takes_one_more_than_the_largest_number_of_its_level)
{
    // Under 20 the numbers are 1, 2 and 7, so the next is 8 and the gap at 3 stays open; the 20.9
    // of the other chart would have made it 10. At the top 200 is the largest number and "2_" does
    // not count. Under 40 neither "А" nor "1-2" is a number, so numbering starts at 1, as it does
    // under the empty 21.
    const struct {
        const char* parent;
        const char* next;
    } cases[] = {{"20", "8"}, {"20.1", "6"}, {"", "201"}, {"40", "1"}, {"21", "1"}, {"2_", "2"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.parent);
        EXPECT_EQ(NextAccShifr(*query_, QString::fromUtf8(c.parent)), QString::fromUtf8(c.next));
    }
}

TEST_F(BuhChartTest, folding_sub_accounts_sums_their_balances_per_date_budget_and_kosgu)
{
    // For 2024 and budget 1 the rows of 20.1.5 and 20.2 without КОСГУ give debit 10+20=30 and
    // credit 0+5=5. The two sides are not set off against each other. The 211 row and the row of
    // budget 2 differ in the key and stay separate, and 2023 gives 1+2=3.
    ASSERT_TRUE(FoldSubAccounts(*query_, Code("20")));
    EXPECT_EQ(Balances(QStringLiteral("Plan_Id='ПЛАН' AND Path COLLATE \"C\" LIKE '20%'")),
              QStringLiteral("20:2023:1::5:3:0 20:2024:1::5:30:5 20:2024:1:211:5:7:0 20:2024:2::5:3:0"
                             " 200:2024:1::5:9:0"));
    // 20 loses its TypeSub mark and its sub-accounts, and the next account in the string is
    // already 200.
    EXPECT_TRUE(Chart().startsWith(QStringLiteral("20:0:0:1 200:0:0:0 21:1:1:2 2_:1:0:0 2_.1:0:0:0 30")));
    // The posting that named 20.1.5 now names 20, while the other chart still posts to its 20.9.
    EXPECT_EQ(Postings(), QStringLiteral("ПЛАН:20/30 ПЛАН:30/200 ДРУГОЙ:20.9/30"));
    EXPECT_FALSE(InTransaction());
    // An account without sub-accounts has nothing to fold.
    EXPECT_FALSE(FoldSubAccounts(*query_, Code("30")));
}

TEST_F(BuhChartTest, splitting_an_account_moves_its_balances_and_postings_into_the_new_sub_account)
{
    // After the split both 30 and the new 30.0 hold the balance 0:50, but the postings name 30.0
    // alone.
    ASSERT_TRUE(AddSubLevelTx(*query_, QStringLiteral("30"), QStringLiteral("0")));
    EXPECT_EQ(Balances(QStringLiteral("Plan_Id='ПЛАН' AND Path COLLATE \"C\" LIKE '30%'")),
              QStringLiteral("30:2024:1::5:0:50 30.0:2024:1::5:0:50"));
    EXPECT_EQ(Postings(), QStringLiteral("ПЛАН:20.1.5/30.0 ПЛАН:30.0/200 ДРУГОЙ:20.9/30"));
    // Folding back gives 50 and not 100: the row that 30 kept is replaced by the sum of its
    // sub-accounts, not added to it.
    ASSERT_TRUE(FoldSubAccounts(*query_, Code("30")));
    EXPECT_EQ(Balances(QStringLiteral("Plan_Id='ПЛАН' AND Path COLLATE \"C\" LIKE '30%'")),
              QStringLiteral("30:2024:1::5:0:50"));
    EXPECT_EQ(Postings(), QStringLiteral("ПЛАН:20.1.5/30 ПЛАН:30/200 ДРУГОЙ:20.9/30"));
}

TEST_F(BuhChartTest, a_fold_failing_at_its_last_statement_leaves_everything_as_it_was)
{
    // Raises an error when an account is deleted from buhplan. By then a fold has already changed
    // balances and postings, so the test shows that those changes are rolled back too.
    Exec(QStringLiteral("CREATE FUNCTION fail_plan_delete() RETURNS trigger LANGUAGE plpgsql AS"
                        " $$BEGIN RAISE EXCEPTION 'отказ сервера'; END$$;"
                        "CREATE TRIGGER fail_plan_delete BEFORE DELETE ON buhplan FOR EACH ROW"
                        " EXECUTE FUNCTION fail_plan_delete()"));
    const QString before = Everything();
    EXPECT_ANY_THROW(FoldSubAccounts(*query_, Code("20")));
    EXPECT_FALSE(InTransaction());
    EXPECT_EQ(Everything(), before);
    // Deleting a tree runs into the same trigger and must undo its work on the balances just as
    // well.
    EXPECT_ANY_THROW(DeleteAccountTree(*query_, {QStringLiteral("20")}));
    EXPECT_FALSE(InTransaction());
    EXPECT_EQ(Everything(), before);
    Exec(QStringLiteral("DROP TRIGGER fail_plan_delete ON buhplan"));
    // The same call succeeds once the trigger is gone, so the failure came from the trigger and
    // left both connection and data usable.
    EXPECT_TRUE(FoldSubAccounts(*query_, Code("20")));
}

TEST_F(BuhChartTest, a_new_kind_folds_the_stored_balances_by_that_kind)
{
    // Passive with a credit balance: as active it is a negative debit.
    ASSERT_TRUE(ChangeAccKind(*query_, Code("30"), 0, date_));
    EXPECT_EQ(Balances(QStringLiteral("Path='30'")), QStringLiteral("30:2024:1::5:-50:0"));
    // The account already has kind 0, so the second call reports that nothing changed.
    EXPECT_FALSE(ChangeAccKind(*query_, Code("30"), 0, date_));
    // An account with sub-accounts changes only its kind.
    const QString balances = Balances();
    // The balances belong to the sub-accounts, whose own kinds do not change, so no amount is
    // touched. In the chart the third figure of 20 turns from 0 to 3.
    ASSERT_TRUE(ChangeAccKind(*query_, Code("20"), 3, date_));
    EXPECT_EQ(Balances(), balances);
    EXPECT_TRUE(Chart().startsWith(QStringLiteral("20:1:3:1 ")));
}

TEST_F(BuhChartTest, deleting_takes_the_tree_and_its_balances_and_nothing_that_only_looks_alike)
{
    // Taken as a pattern, "2_" would also delete 21, and a bare prefix 20 would delete 200; both
    // must survive. So must the 20 and 20.9 of the other chart.
    DeleteAccountTree(*query_, {QStringLiteral("20"), QStringLiteral("2_")});
    EXPECT_EQ(Chart(), QStringLiteral("200:0:0:0 21:1:1:2 30:0:1:0 40:1:0:0 40.1-2:0:0:0 40.А:0:0:0"));
    EXPECT_EQ(Balances(), QStringLiteral("200:2024:1::5:9:0 30:2024:1::5:0:50"));
    EXPECT_EQ(Chart("ДРУГОЙ"), QStringLiteral("20:1:0:0 20.9:0:0:0"));
    // 30 still has a balance and postings, 21 has neither.
    EXPECT_TRUE(AccountUsed(*query_, QStringLiteral("30")));
    EXPECT_FALSE(AccountUsed(*query_, QStringLiteral("21")));
}

TEST_F(BuhChartTest, copying_sub_accounts_is_checked_field_by_field)
{
    // Adds a target that may not have sub-accounts and one whose number, at 27 characters, is over
    // the limit of 26 before any sub-account number is appended.
    Exec(QStringLiteral("INSERT INTO buhplan (Plan_Id, Path, Shifr, Name, TypeSub) VALUES"
                        " ('ПЛАН','22','22','Лист',0), ('ПЛАН','234567890123456789012345678','x','Длинный',1)"));
    // Field tells which input the message is about: 1 the old account, 2 the new one, 0 when the
    // copy may go ahead. A number of blanks counts as not entered.
    const struct {
        const char* oldAcc;
        const char* newAcc;
        const char* message;
        int field;
    } cases[] = {
        {"99", "21", "Не могу считать старый счет", 1},
        {"30", "21", "У старого счета нет субсчетов", 1},
        {"20", " ", "Введите номер счета", 2},
        {"20", "20", "Одинаковые счета", 2},
        {"20", "98", "Не могу считать новый счет", 2},
        {"20", "22", "У нового счета не может быть субсчетов", 2},
        {"20", "2_", "У нового счета уже есть субсчета", 2},
        {"20", "234567890123456789012345678", "Длина счета не может превышать 26 символов!", 2},
        {"20", "21", "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const TCopySubCheck check =
            CheckCopySubAccounts(*query_, QString::fromUtf8(c.oldAcc), QString::fromUtf8(c.newAcc));
        EXPECT_EQ(check.Message, QString::fromUtf8(c.message));
        EXPECT_EQ(check.Field, c.field);
    }
}

TEST_F(BuhChartTest, copied_sub_accounts_keep_names_kinds_and_marks_and_take_the_new_source)
{
    // The check also returns the source of financing of the target, 2 for account 21, which the
    // copy then needs.
    const TCopySubCheck check = CheckCopySubAccounts(*query_, QStringLiteral("20"), QStringLiteral("21"));
    ASSERT_TRUE(check.Message.isEmpty());
    // Copies all levels, so 20.1.5 becomes 21.1.5 with its hidden mark 1. SrcFin turns from 1 to
    // 2.
    CopySubAccounts(*query_, QStringLiteral("20"), QStringLiteral("21"), check.NewSrcFin);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(Path || ':' || Shifr || ':' || Name || ':' || TypeSub || ':'"
                                    " || TypeBalance || ':' || SrcFin || ':' || Del, ' ' ORDER BY Path COLLATE \"C\")"
                                    " FROM buhplan WHERE Plan_Id='ПЛАН' AND Path COLLATE \"C\" LIKE '21.%'")),
              QStringLiteral("21.1:1:Первый:1:0:2:0 21.1.5:5:Пятый:0:0:2:1 21.2:2:Второй:0:2:2:0"
                             " 21.7:7:Седьмой:0:0:2:0"));
    // The accounts are copied without their balances.
    EXPECT_EQ(Balances(QStringLiteral("Path COLLATE \"C\" LIKE '21%'")), QString());
    // A number with quotes and comment marks is a number like any other.
    const QString odd = QStringLiteral("9'\\;--Ж");
    Exec(QStringLiteral("INSERT INTO buhplan (Plan_Id, Path, Shifr, Name, TypeSub) VALUES"
                        " ('ПЛАН','9''\\;--Ж','x','Странный',1)"));
    ASSERT_TRUE(CheckCopySubAccounts(*query_, QStringLiteral("20"), odd).Message.isEmpty());
    // A source of 0 means the target has none to give, so the copies keep the 1 of their
    // originals.
    CopySubAccounts(*query_, QStringLiteral("20"), odd, 0);
    // The pattern '9%' matches the target account as well, but it was inserted without SrcFin. A
    // NULL makes its whole text NULL, and string_agg leaves that out.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(Path || ':' || SrcFin, ' ' ORDER BY Path COLLATE \"C\")"
                                    " FROM buhplan WHERE Plan_Id='ПЛАН' AND Path COLLATE \"C\" LIKE '9%'")),
              odd + QStringLiteral(".1:1 ") + odd + QStringLiteral(".1.5:1 ") + odd + QStringLiteral(".2:1 ") + odd
                  + QStringLiteral(".7:1"));
}

TEST_F(BuhChartTest, clearing_balances_zeroes_the_tree_of_the_balance_date_and_keeps_the_rows)
{
    // The four rows of the tree dated 2024 drop to 0:0, whatever their budget or КОСГУ. The rows
    // of 2023 and the 9 of account 200 stay.
    ClearAccBalances(*query_, QStringLiteral("20"), date_);
    EXPECT_EQ(Balances(QStringLiteral("Plan_Id='ПЛАН' AND Path COLLATE \"C\" LIKE '20%'")),
              QStringLiteral("20.1.5:2023:1::5:1:0 20.1.5:2024:1::5:0:0 20.2:2023:1::5:2:0 20.2:2024:1::5:0:0"
                             " 20.2:2024:1:211:5:0:0 20.7:2024:2::5:0:0 200:2024:1::5:9:0"));
}

TEST_F(BuhChartTest, the_kbk_row_of_an_account_by_kosgu_is_the_sum_of_its_kosgu_rows)
{
    // Three cases by code: К has a КБК row, the one with empty COSGU, that is out of date; Л has a
    // КОСГУ row but no КБК row; М has a КБК row alone.
    Exec(QStringLiteral("DELETE FROM buhost;"
                        "INSERT INTO buhost (Plan_Id, Path, DateClose, BudCode, CBC, COSGU, Reg, DebBeg, CreBeg) VALUES"
                        " ('ПЛАН','30','2024-01-01',1,'К','',5,40,0), ('ПЛАН','30','2024-01-01',1,'К','211',5,60,0),"
                        " ('ПЛАН','30','2024-01-01',1,'К','212',5,100,0), ('ПЛАН','30','2024-01-01',1,'Л','211',5,8,0),"
                        " ('ПЛАН','30','2024-01-01',1,'М','',5,3,0)"));
    // К gets 60+100=160 in place of 40, a row with 8 is added for Л, and М keeps its 3, as it has
    // no КОСГУ rows to sum.
    RecalcCbcRows(*query_, QStringLiteral("30"), date_);
    EXPECT_EQ(
        Scalar(QStringLiteral("SELECT string_agg(CBC || ':' || COALESCE(COSGU,'') || ':' || DebBeg::numeric(19,0),"
                              " ' ' ORDER BY CBC, COSGU) FROM buhost")),
        QStringLiteral("К::160 К:211:60 К:212:100 Л::8 Л:211:8 М::3"));
    // The КОСГУ rows of К are gone: so is its КБК row; М never had any.
    Exec(QStringLiteral("DELETE FROM buhost WHERE CBC='К' AND COSGU<>''"));
    // The key stands for budget 1, RUZ 5 and code К. By now К and М look alike, each with a КБК
    // row and nothing under it, so the caller has to name the group whose КОСГУ rows it removed;
    // otherwise the leftover 160 could not be told from the genuine 3 of М.
    RecalcCbcRows(*query_, QStringLiteral("30"), date_, {TBalanceKey{1, 5, QStringLiteral("К")}});
    EXPECT_EQ(
        Scalar(QStringLiteral("SELECT string_agg(CBC || ':' || COALESCE(COSGU,'') || ':' || DebBeg::numeric(19,0),"
                              " ' ' ORDER BY CBC, COSGU) FROM buhost")),
        QStringLiteral("Л::8 Л:211:8 М::3"));
}

TEST_F(BuhChartTest, a_kosgu_row_moved_to_uvo_merges_with_the_row_already_there)
{
    // RUZ 5 and RUZ 100 hold the same account, code and КОСГУ, so moving the row to 100 would
    // leave two rows with one key.
    Exec(QStringLiteral(
        "DELETE FROM buhost;"
        "INSERT INTO buhost (Plan_Id, Path, DateClose, BudCode, CBC, COSGU, Reg, DebBeg, CreBeg) VALUES"
        " ('ПЛАН','30','2024-01-01',1,'К','211',5,60,0), ('ПЛАН','30','2024-01-01',1,'К','',5,60,0),"
        " ('ПЛАН','30','2024-01-01',1,'К','211',100,15,1), ('ПЛАН','30','2024-01-01',1,'К','',100,15,1)"));
    // The Id is read before the move, because afterwards no row of RUZ 5 is left to find it by.
    const int id = Scalar(QStringLiteral("SELECT Id FROM buhost WHERE Reg=5 AND COSGU='211'")).toInt();
    ASSERT_TRUE(MoveBalanceToUvo(*query_, id));
    // The moved row keeps its Id and takes in the other one: debit 60+15=75, credit 0+1=1. The КБК
    // row of RUZ 100 follows with the same sums, and that of RUZ 5 disappears with its last КОСГУ
    // row.
    EXPECT_EQ(
        Scalar(QStringLiteral("SELECT string_agg(Id || ':' || Reg || ':' || COALESCE(COSGU,'') || ':'"
                              " || DebBeg::numeric(19,0) || ':' || CreBeg::numeric(19,0), ' ' ORDER BY COSGU, Reg)"
                              " FROM buhost")),
        QStringLiteral("%1:100::75:1 %2:100:211:75:1")
            .arg(Scalar(QStringLiteral("SELECT Id FROM buhost WHERE COSGU='' AND Reg=100")), QString::number(id)));
    // An unknown Id is reported by false, not by an exception, and must leave no transaction open.
    EXPECT_FALSE(MoveBalanceToUvo(*query_, 999999));
    EXPECT_FALSE(InTransaction());
}

TEST_F(BuhChartTest, one_kosgu_code_per_side_holds_the_default_mark)
{
    AddAccCosgu(*query_, QStringLiteral("20.1"), QStringLiteral("211"));
    AddAccCosgu(*query_, QStringLiteral("20.1"), QStringLiteral("212"));
    // Adding 211 a second time leaves a single row.
    AddAccCosgu(*query_, QStringLiteral("20.1"), QStringLiteral("211"));
    // Prints "code:ДК" with a dash for a side that has no mark, so "212:Д-" is the default for
    // debit only.
    const auto marks = [this] {
        return Scalar(QStringLiteral("SELECT string_agg(COSGU || ':' || CASE WHEN Deb='*' THEN 'Д' ELSE '-' END"
                                     " || CASE WHEN Cre='*' THEN 'К' ELSE '-' END, ' ' ORDER BY COSGU)"
                                     " FROM BuhCOSGUByPlan WHERE Path='20.1'"));
    };
    EXPECT_EQ(marks(), QStringLiteral("211:-- 212:--"));
    ToggleAccCosguMark(*query_, QStringLiteral("20.1"), QStringLiteral("211"), QStringLiteral("Deb"));
    // Marking 212 on the debit side takes the mark from 211. The credit mark set next is
    // independent, so 211 can hold that one.
    ToggleAccCosguMark(*query_, QStringLiteral("20.1"), QStringLiteral("212"), QStringLiteral("Deb"));
    ToggleAccCosguMark(*query_, QStringLiteral("20.1"), QStringLiteral("211"), QStringLiteral("Cre"));
    EXPECT_EQ(marks(), QStringLiteral("211:-К 212:Д-"));
    // A toggle on the code that holds the mark clears it and gives it to no other.
    ToggleAccCosguMark(*query_, QStringLiteral("20.1"), QStringLiteral("211"), QStringLiteral("Cre"));
    DeleteAccCosgu(*query_, QStringLiteral("20.1"), QStringLiteral("212"));
    EXPECT_EQ(marks(), QStringLiteral("211:--"));
}

TEST_F(BuhChartTest, a_saved_card_applies_its_sub_accounts_and_source_of_financing)
{
    // The new source goes to the sub-accounts at both levels. 20 itself still shows 1, as this
    // call does not write the account's own source.
    TAccountSave save;
    save.Path = QStringLiteral("20");
    save.SrcFinChanged = true;
    save.HasSub = true;
    save.SrcFin = 3;
    ApplyAccountSave(*query_, save, date_);
    // 48 characters reach just to the number 20.7, before its figures.
    EXPECT_EQ(Chart().left(48), QStringLiteral("20:1:0:1 20.1:1:0:3 20.1.5:0:0:3 20.2:0:2:3 20.7"));
    // A source of 0 is not passed down: the sub-accounts keep the 3 from the first save.
    save.SrcFin = 0;
    ApplyAccountSave(*query_, save, date_);
    EXPECT_EQ(Chart().left(48), QStringLiteral("20:1:0:1 20.1:1:0:3 20.1.5:0:0:3 20.2:0:2:3 20.7"));
    // With SubAdded set, account 30 ends up without balance rows of its own, unlike after
    // AddSubLevelTx, where it keeps one.
    TAccountSave sub;
    sub.Path = QStringLiteral("30");
    sub.SubAdded = true;
    ApplyAccountSave(*query_, sub, date_);
    EXPECT_EQ(Balances(QStringLiteral("Path='30'")), QString());
}

TEST_F(BuhChartTest, a_hidden_mark_flips_on_its_account_only_and_only_for_the_mark_columns)
{
    // Reads an account together with one from another branch, so that a mark spreading to a
    // neighbour would show.
    const auto del = [this] {
        return Scalar(
            QStringLiteral("SELECT string_agg(Path || ':' || COALESCE(Del,0), ' ' ORDER BY Path COLLATE \"C\")"
                           " FROM buhplan WHERE Path IN ('20.1.5','20.2')"));
    };
    // The two start from opposite values, so the flip is seen both ways: 20.2 goes from 0 to 1 and
    // 20.1.5 from 1 to 0.
    ToggleAccFlag(*query_, Code("20.2"), QStringLiteral("Del"));
    ToggleAccFlag(*query_, Code("20.1.5"), QStringLiteral("Del"));
    EXPECT_EQ(del(), QStringLiteral("20.1.5:0 20.2:1"));
    // Any other column is not a mark.
    ToggleAccFlag(*query_, Code("20.2"), QStringLiteral("TypeSub=0,Del"));
    EXPECT_EQ(del(), QStringLiteral("20.1.5:0 20.2:1"));
}

TEST_F(BuhChartTest, the_account_script_makes_the_missing_accounts_again_once_with_their_kosgu_lists)
{
    // The name holds quotes, a dollar-quote tag, a comment mark and a backslash, each of which
    // would break the script if it were pasted in unquoted.
    Exec(QStringLiteral("UPDATE buhplan SET Name='Первый ''$acc$''; -- \\ Ж' WHERE Path='20.1';"
                        "INSERT INTO BuhCOSGUByPlan (Plan_Id, Path, COSGU, Deb, Cre) VALUES"
                        " ('ПЛАН','20.1','212','',''), ('ПЛАН','20.1','211','*',''), ('ДРУГОЙ','20','211','*','')"));
    // Unlike Chart, this includes names and hidden marks, and adds the КОСГУ lists of both charts
    // with their debit marks.
    const auto chart = [this] {
        return Scalar(QStringLiteral("SELECT string_agg(concat_ws(':', Path, Shifr, Name, TypeSub, TypeBalance, SrcFin,"
                                     " Del), ' ' ORDER BY Path COLLATE \"C\") FROM buhplan WHERE Plan_Id='ПЛАН'"))
               + u'|'
               + Scalar(QStringLiteral("SELECT string_agg(concat_ws(':', Path, COSGU, Deb), ' ' ORDER BY Path, COSGU)"
                                       " FROM BuhCOSGUByPlan"));
    };
    const QString before = chart();
    // The script is text to be run later, possibly more than once, so it has to check for itself
    // which accounts are missing.
    const QString script = AccountAddScript(*query_, QStringLiteral("ПЛАН"), QStringLiteral("20.1"));
    // The deepest account first; 20 itself, 20.2 and 200 are not its.
    EXPECT_LT(script.indexOf(QStringLiteral("'20.1.5'")), script.indexOf(QStringLiteral("'20.1'")));
    EXPECT_FALSE(script.contains(QStringLiteral("'20.2'")));
    EXPECT_FALSE(script.contains(QStringLiteral("'200'")));
    // Where the chart has the accounts, the script adds nothing.
    Exec(script);
    EXPECT_EQ(chart(), before);
    // Where it lacks them, they come back as they were, their lists with them.
    Exec(QStringLiteral("DELETE FROM BuhCOSGUByPlan WHERE Plan_Id='ПЛАН' AND Path IN ('20.1','20.1.5');"
                        "DELETE FROM buhplan WHERE Plan_Id='ПЛАН' AND Path IN ('20.1','20.1.5')"));
    // The same text now has work to do: it restores 20.1 and 20.1.5 with the odd name and the 211
    // and 212 of the list.
    Exec(script);
    EXPECT_EQ(chart(), before);
    // An account the chart does not have gives an empty script.
    EXPECT_TRUE(AccountAddScript(*query_, QStringLiteral("ПЛАН"), QStringLiteral("99")).isEmpty());
}

TEST_F(BuhChartTest, a_move_to_uvo_failing_at_its_last_statement_leaves_every_balance_as_it_was)
{
    // The trigger looks at the new values of a row. Moving the 211 row to RUZ 100 does not set it
    // off, as its COSGU is filled; the update of the КБК row does, after the merge has been made.
    Exec(
        QStringLiteral("DELETE FROM buhost;"
                       "INSERT INTO buhost (Plan_Id, Path, DateClose, BudCode, CBC, COSGU, Reg, DebBeg, CreBeg) VALUES"
                       " ('ПЛАН','30','2024-01-01',1,'К','211',5,60,0), ('ПЛАН','30','2024-01-01',1,'К','',5,60,0),"
                       " ('ПЛАН','30','2024-01-01',1,'К','211',100,15,1), ('ПЛАН','30','2024-01-01',1,'К','',100,15,1);"
                       // The КБК row of RUZ 100 is recomputed last.
                       "CREATE FUNCTION fail_uvo() RETURNS trigger LANGUAGE plpgsql AS"
                       " $$BEGIN RAISE EXCEPTION 'отказ сервера'; END$$;"
                       "CREATE TRIGGER fail_uvo BEFORE UPDATE ON buhost FOR EACH ROW"
                       " WHEN (NEW.Reg=100 AND COALESCE(NEW.COSGU,'')='') EXECUTE FUNCTION fail_uvo()"));
    // The Id is part of the text, so a row deleted and inserted again with equal amounts would
    // still count as a difference.
    const auto balances = [this] {
        return Scalar(QStringLiteral("SELECT string_agg(Id || ':' || Reg || ':' || COALESCE(COSGU,'') || ':'"
                                     " || DebBeg::numeric(19,0), ' ' ORDER BY Id) FROM buhost"));
    };
    const QString before = balances();
    const int id = Scalar(QStringLiteral("SELECT Id FROM buhost WHERE Reg=5 AND COSGU='211'")).toInt();
    EXPECT_ANY_THROW(MoveBalanceToUvo(*query_, id));
    EXPECT_FALSE(InTransaction());
    EXPECT_EQ(balances(), before);
    Exec(QStringLiteral("DROP TRIGGER fail_uvo ON buhost"));
    // The rollback brought the row back under its old Id, so the same call can simply be repeated.
    EXPECT_TRUE(MoveBalanceToUvo(*query_, id));
    EXPECT_NE(balances(), before);
}
