/*
 * Runs closing, reopening, the deponent toggle and deletion of pay sheets against a PostgreSQL
 * database and compares the stored rows. The fixture seeds one open sheet with three lines. A
 * closing fills the paid sums and the date, writes results for the role code and marks the
 * employees' calculation, and a reopening takes the results back. Most tests read the tables
 * through two text-building queries, so one string comparison covers several columns and rows.
 * Tests with two clerks use a second connection, since locks and uncommitted rows matter only
 * between sessions.
 */
#include "payroll/sheets/sheetclosing.h"

#include "payroll/work/monthtransition.h"
#include "platform/pg/pgerror.h"
#include "tests/payroll/lockwait.h"
#include "tests/payroll/sheets/sheetdata.h"
#include "tests/support/literals.h"

#include <thread>

namespace {

// Each test starts from sheet 1 of March 2024, open, in calculation 1 and budget 5. The rights in
// the context matter to reopening; closing does not take the context.
class SheetClosingTest : public SheetDataTest {
protected:
    void SetUp() override
    {
        SheetDataTest::SetUp();
        // The results a closing writes carry the user code of the session's
        // login.
        Exec(QStringLiteral("INSERT INTO UsrList (UsrCode, UsrName) VALUES (7, session_user)"));
        // Action 2 is the one the refusal cases add and remove. On sheets it is granted here, on
        // registries it is not, so a plain Reopen() has the right to change sheets but not closed
        // registries.
        context_.SheetActions = ActionSetOf({1, 2, 3, 4});
        context_.CardActions = ActionSetOf({4});
        // Employee 3's result of the role was calculated, not written by a
        // sheet: reopening leaves it.
        Exec(QStringLiteral("INSERT INTO ZpRez (EmpCode, NuCode, CalcMY, RepMY, Rez, ClcID, Calced) VALUES"
                            " (3, 7900, '2024-03-01', '2024-03-01', 5, 1, 1)"));
        // The zero line of employee 3 is deliberate: a closing pays it 0.00 and marks the
        // employee, while his one seeded result must stay the only one.
        Sheet(1, QStringLiteral("1"), QStringLiteral("2024-03-01"),
              {{1, QStringLiteral("1500.5")}, {2, QStringLiteral("200")}, {3, QStringLiteral("0")}});
    }
    QString Lines(const char* column)
    {
        // The column goes into the SQL as text, so a cast such as PaySum::numeric(19,2) may be
        // passed. A NULL shows as "-", which keeps it apart from a stored 0.00.
        return Scalar(QStringLiteral("SELECT string_agg(COALESCE(%1::text,'-'), ' ' ORDER BY EmpCode) FROM LSLPVed"
                                     " WHERE VedCode=1")
                          .arg(QString::fromLatin1(column)));
    }
    QString Results()
    {
        // Podr, Kat, GrpCode and VidOpl should match the employee's card, for example 10/20/30/40
        // for employee 1. concat_ws skips NULLs, so an unset column shortens the string and fails
        // the comparison. Without rows the aggregate is NULL, which the tests compare with an
        // empty QString.
        return Scalar(QStringLiteral(
            "SELECT string_agg(concat_ws('/', EmpCode, NuCode, CalcMY, RepMY, ClcID, Place, Bud, Rez::numeric(19,2),"
            " Podr, Kat, GrpCode, VidOpl, Calced, ZdCode, UsrCode), ' ' ORDER BY EmpCode) FROM ZpRez"
            " WHERE EmpCode IN (1,2)"));
    }
    TSheetResult Close(int key = 1) { return CloseSheet(database_.Connection(), key, D(2024, 4, 2)); }
    TSheetResult Reopen(bool force = false) { return ReopenSheet(database_.Connection(), 1, force, context_); }

    TSheetContext context_;
};

TEST_F(SheetClosingTest, closing_pays_every_line_and_writes_the_paid_sums_back_as_results)
{
    ASSERT_TRUE(Close().Done);
    EXPECT_EQ(Lines("PaySum::numeric(19,2)"), QStringLiteral("1500.50 200.00 0.00"));
    // The header's paid sum is the total of its lines: 1500.50 + 200.00 + 0.00 = 1700.50.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT ClsDate || ' ' || PaySum::numeric(19,2) FROM LSHPVed WHERE VedKey=1")),
              QStringLiteral("2024-04-02 1700.50"));
    EXPECT_EQ(Results(), QStringLiteral("1/7900/2024-03-01/2024-03-01/1/1/5/1500.50/10/20/30/40/0/0/7"
                                        " 2/7900/2024-03-01/2024-03-01/1/1/5/200.00/11/21/31/41/0/0/7"));
}

TEST_F(SheetClosingTest, reopening_deletes_exactly_the_results_of_the_sheet)
{
    ASSERT_TRUE(Close().Done);
    const TSheetResult reopened = Reopen();
    ASSERT_TRUE(reopened.Done) << reopened.Message.toStdString();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COALESCE(ClsDate::text,'open') FROM LSHPVed WHERE VedKey=1")),
              QStringLiteral("open"));
    EXPECT_EQ(Results(), QString());
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM ZpRez WHERE EmpCode=3")), QStringLiteral("1"));
    // Reopening clears the closing date but leaves the paid sums on the lines. The second closing
    // must therefore write two results again, not four, which shows the first pair was really
    // deleted.
    EXPECT_EQ(Lines("PaySum::numeric(19,2)"), QStringLiteral("1500.50 200.00 0.00"));
    ASSERT_TRUE(Close().Done);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM ZpRez WHERE NuCode=7900 AND EmpCode IN (1,2)")),
              QStringLiteral("2"));
}

// Employee 1 is paid in two budgets, by the sheet of each, closed by two
// clerks: reopening one sheet takes back only what its own closing wrote,
// never the other budget's payment.
TEST_F(SheetClosingTest, reopening_leaves_the_results_of_another_budgets_sheet)
{
    // Sheet 2 pays employee 1 another 300 in budget 6. Both closings write the same employee,
    // code, month and calculation, so the budget has to tell the two results apart when one sheet
    // is reopened.
    Sheet(2, QStringLiteral("2"), QStringLiteral("2024-03-01"), {{1, QStringLiteral("300")}}, 1, 6);
    PgConnection& other = db_.Connection();
    ASSERT_TRUE(Close(1).Done);
    ASSERT_TRUE(CloseSheet(other, 2, D(2024, 4, 3)).Done);
    const TSheetResult reopened = Reopen();
    ASSERT_TRUE(reopened.Done) << reopened.Message.toStdString();
    EXPECT_EQ(Results(), QStringLiteral("1/7900/2024-03-01/2024-03-01/1/1/6/300.00/10/20/30/40/0/0/7"));
    ASSERT_TRUE(ReopenSheet(other, 2, false, context_).Done);
    EXPECT_EQ(Results(), QString());
}

TEST_F(SheetClosingTest, without_the_role_closing_and_reopening_touch_no_results)
{
    // A NULL IntVal under this key takes the role from code 7900. The count of 1 at the end is
    // employee 3's seeded result.
    Exec(QStringLiteral("INSERT INTO ZpIniFile (Section, Name, IntVal) VALUES ('NU', 'GetByLS', NULL)"));
    ASSERT_TRUE(Close().Done);
    EXPECT_EQ(Results(), QString());
    ASSERT_TRUE(Reopen().Done);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM ZpRez")), QStringLiteral("1"));
}

TEST_F(SheetClosingTest, a_whole_sheet_on_deponent_is_paid_nothing_and_back_again)
{
    // The toggle works on the whole sheet: the first call moves each line's full sum to DepSum,
    // the second sets it back to zero, the third moves it again. Closing then pays what is left,
    // 1500.50 - 1500.50 = 0.00, and a zero payment writes no result. Once closed, the sheet
    // refuses the toggle.
    ASSERT_TRUE(ToggleSheetDeponent(database_.Connection(), 1).Done);
    EXPECT_EQ(Lines("DepSum::numeric(19,2)"), QStringLiteral("1500.50 200.00 0.00"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT DepSum::numeric(19,2) FROM LSHPVed WHERE VedKey=1")),
              QStringLiteral("1700.50"));
    ASSERT_TRUE(ToggleSheetDeponent(database_.Connection(), 1).Done);
    EXPECT_EQ(Lines("DepSum::numeric(19,2)"), QStringLiteral("0.00 0.00 0.00"));
    ASSERT_TRUE(ToggleSheetDeponent(database_.Connection(), 1).Done);
    ASSERT_TRUE(Close().Done);
    EXPECT_EQ(Lines("PaySum::numeric(19,2)"), QStringLiteral("0.00 0.00 0.00"));
    EXPECT_EQ(Results(), QString());
    EXPECT_EQ(ToggleSheetDeponent(database_.Connection(), 1).Message, QStringLiteral("Ведомость закрыта"));
}

struct RefusalCase {
    const char* name;
    bool change;        // the "Изменение" action on sheets
    bool cardChange;    // the "Изменение" action on registries
    bool accounts;      // employees carry bank accounts
    int registryClosed; // -1: the sheet is in no registry
    bool force;
    const char* message; // empty: reopened
    // GoogleTest prints a parameter through this function; without it a failure would show the
    // struct's raw bytes.
    friend void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }
};

class ReopenRefusalTest : public SheetClosingTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(ReopenRefusalTest, refuses_with_the_users_message_and_leaves_the_sheet_closed)
{
    const RefusalCase& c = GetParam();
    ASSERT_TRUE(Close().Done);
    // The value doubles as the IsClosed flag of the registry: 0 is open, 1 is closed.
    if (c.registryClosed >= 0)
        Exec(QStringLiteral(
                 "INSERT INTO ZpBankExportHdr (Id, RegNum, RegDate, IsClosed) VALUES (4, '7', '2012-03-05', %1);"
                 "INSERT INTO ZpBankExportLst (HdrCode, VedCode) VALUES (4, 1)")
                 .arg(c.registryClosed));
    // The sets without action 2 still hold other actions, so a refusal comes from the missing
    // action and not from an empty set.
    context_.SheetActions = c.change ? ActionSetOf({2, 4}) : ActionSetOf({1, 3, 4});
    context_.CardActions = c.cardChange ? ActionSetOf({2, 4}) : ActionSetOf({4});
    context_.HasEmpAccount = c.accounts;
    const TSheetResult result = Reopen(c.force);
    EXPECT_EQ(result.Message, QString::fromUtf8(c.message));
    // An empty expected message means success: then Done is true and the two results are gone.
    // Otherwise both must still be there.
    EXPECT_EQ(result.Done, *c.message == 0);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM ZpRez WHERE EmpCode IN (1,2)")),
              QString::fromLatin1(*c.message == 0 ? "0" : "2"));
}

// Force overrides the mere membership of a registry, but neither the missing right on sheets nor a
// closed registry without its own right. With that right a closed registry behaves like an open
// one: refused first, reopened when forced. Without bank accounts even a closed registry does not
// stop an unforced reopening.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReopenRefusalTest,
    ::testing::Values(RefusalCase{"without_the_change_right", false, true, true, -1, true,
                                  "Нет доступа на изменение плат.ведомостей"},
                      RefusalCase{"in_an_open_registry", true, false, true, 0, false,
                                  "Ведомость включена в банковский реестр № 7 от 05.03.2012"},
                      RefusalCase{"in_an_open_registry_forced", true, false, true, 0, true, ""},
                      RefusalCase{"in_a_closed_registry_without_its_right", true, false, true, 1, true,
                                  "Банковский реестр № 7 от 05.03.2012 - закрыт"},
                      RefusalCase{"in_a_closed_registry_with_its_right", true, true, true, 1, false,
                                  "Ведомость включена в банковский реестр № 7 от 05.03.2012"},
                      RefusalCase{"in_a_closed_registry_with_its_right_forced", true, true, true, 1, true, ""},
                      RefusalCase{"without_accounts_no_registry_is_read", true, false, false, 1, false, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SheetClosingTest, a_registry_without_number_or_date_is_named_by_what_it_has)
{
    ASSERT_TRUE(Close().Done);
    Exec(QStringLiteral("INSERT INTO ZpBankExportHdr (Id, RegNum, RegDate, IsClosed) VALUES (4, '', NULL, 0);"
                        "INSERT INTO ZpBankExportLst (HdrCode, VedCode) VALUES (4, 1)"));
    context_.HasEmpAccount = true;
    // The number and date parts are left out together with their words, so the message ends in the
    // space after "реестр".
    EXPECT_EQ(Reopen().Message, QStringLiteral("Ведомость включена в банковский реестр "));
}

TEST_F(SheetClosingTest, closing_lets_the_month_move_on)
{
    // Employee 3's result is removed so that exactly employees 1 and 2 have results in the month,
    // which gives the two unclosed calculations expected below.
    Exec(QStringLiteral("INSERT INTO ZpRez (EmpCode, NuCode, CalcMY, RepMY, Rez, ClcID) VALUES"
                        " (1, 1, '2024-03-01', '2024-03-01', 1500.5, 1), (2, 1, '2024-03-01', '2024-03-01', 200, 1);"
                        "DELETE FROM ZpRez WHERE EmpCode=3"));
    TMonthScope scope;
    scope.PlaceCode = 1;
    scope.Month = D(2024, 3, 1);
    scope.UserCode = 7;
    QList<TUnclosedCalc> unclosed;
    ASSERT_EQ(CarryToNextMonth(database_.Connection(), scope, {}, &unclosed), TMonthMoveResult::Unclosed);
    EXPECT_EQ(unclosed.size(), 2);
    ASSERT_TRUE(Close().Done);
    // Employee 3 is marked too, although his line pays zero.
    EXPECT_EQ(
        Scalar(QStringLiteral("SELECT string_agg(EmpCode || ':' || VedCode, ' ' ORDER BY EmpCode) FROM ZpClcEmp")),
        QStringLiteral("1:1 2:1 3:1"));
    EXPECT_EQ(CarryToNextMonth(database_.Connection(), scope, {}, &unclosed), TMonthMoveResult::Done);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT CalcMY FROM ZpPlace WHERE KeyPlc=1")).left(10),
              QStringLiteral("2024-04-01"));
}

TEST_F(SheetClosingTest, closing_keeps_the_mark_of_a_sheet_that_took_the_month_first)
{
    // Three starting states: employee 1 is marked by sheet 44, employee 2 has a row with mark 0,
    // employee 3 has no row. Closing must keep the first, fill the second and insert the third.
    Exec(QStringLiteral("INSERT INTO ZpClcEmp (EmpCode, CalcMY, ClcID, VedCode) VALUES (1, '2024-03-01', 1, 44),"
                        " (2, '2024-03-01', 1, 0)"));
    ASSERT_TRUE(Close().Done);
    EXPECT_EQ(
        Scalar(QStringLiteral("SELECT string_agg(EmpCode || ':' || VedCode, ' ' ORDER BY EmpCode) FROM ZpClcEmp")),
        QStringLiteral("1:44 2:1 3:1"));
}

TEST_F(SheetClosingTest, a_failure_at_the_last_step_leaves_nothing_behind)
{
    // The trigger fails the insert of the marks, after sums, date and results may already have
    // been written. The checks below hold only if the closing is one transaction.
    Exec(QStringLiteral(
        "CREATE FUNCTION sheet_fail() RETURNS trigger LANGUAGE plpgsql AS"
        " $$ BEGIN RAISE EXCEPTION 'отказ'; END $$;"
        "CREATE TRIGGER zpclcemp_fail BEFORE INSERT ON ZpClcEmp FOR EACH ROW EXECUTE FUNCTION sheet_fail()"));
    EXPECT_ANY_THROW(Close());
    EXPECT_EQ(Lines("PaySum::numeric(19,2)"), QStringLiteral("0.00 0.00 0.00"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COALESCE(ClsDate::text,'open') FROM LSHPVed WHERE VedKey=1")),
              QStringLiteral("open"));
    EXPECT_EQ(Results(), QString());
}

TEST_F(SheetClosingTest, a_failure_while_reopening_leaves_the_sheet_closed_with_its_results)
{
    ASSERT_TRUE(Close().Done);
    // The trigger is created after the closing and fires per deleted row, so it needs the two
    // results to exist. The kept date shows that the header change is undone as well.
    Exec(QStringLiteral("CREATE FUNCTION sheet_fail() RETURNS trigger LANGUAGE plpgsql AS"
                        " $$ BEGIN RAISE EXCEPTION 'отказ'; END $$;"
                        "CREATE TRIGGER zprez_fail BEFORE DELETE ON ZpRez FOR EACH ROW EXECUTE FUNCTION sheet_fail()"));
    EXPECT_ANY_THROW(Reopen());
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COALESCE(ClsDate::text,'open') FROM LSHPVed WHERE VedKey=1")),
              QStringLiteral("2024-04-02"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM ZpRez WHERE EmpCode IN (1,2)")), QStringLiteral("2"));
}

TEST_F(SheetClosingTest, a_second_clerk_closing_the_same_sheet_is_refused_after_the_first)
{
    PgConnection& mine = database_.Connection();
    PgConnection& other = db_.Connection();
    // The outer transaction keeps the first closing's locks until Commit(), so the second clerk
    // has to wait. The ASSERT stands before the thread starts, because leaving the test with a
    // joinable std::thread ends the program.
    mine.Begin();
    ASSERT_TRUE(CloseSheet(mine, 1, D(2024, 4, 2)).Done);
    TSheetResult second;
    std::thread clerk([&] { second = CloseSheet(other, 1, D(2024, 4, 3)); });
    // Committing before the other session is seen waiting would let the two closings run one after
    // the other, and the wait would go untested. The join must come before second is read.
    WaitUntilBlocked(mine, other.BackendPid());
    mine.Commit();
    clerk.join();
    EXPECT_FALSE(second.Done);
    EXPECT_EQ(second.Message, QStringLiteral("Ведомость уже закрыта"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM ZpRez WHERE EmpCode IN (1,2)")), QStringLiteral("2"));
    // The date is still the first clerk's 2 April, not the 3 April the second one passed.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT ClsDate FROM LSHPVed WHERE VedKey=1")), QStringLiteral("2024-04-02"));
}

TEST_F(SheetClosingTest, a_second_clerk_reopening_sees_the_sheet_open_already)
{
    ASSERT_TRUE(Close().Done);
    // The other session commits its reopening before this one tries, so the refusal must come from
    // the stored state of the sheet.
    ASSERT_TRUE(ReopenSheet(db_.Connection(), 1, false, context_).Done);
    const TSheetResult again = Reopen();
    EXPECT_FALSE(again.Done);
    EXPECT_EQ(again.Message, QStringLiteral("Ведомость уже открыта"));
}

TEST_F(SheetClosingTest, deleting_a_sheet_takes_its_child_sheets_and_frees_their_employees)
{
    // Sheet 2 belongs to calculation 2 and is tied to sheet 1 just by the TblToTbl row. Employee 1
    // thus has a mark from each sheet, and deleting sheet 1 must clear both. Mark rows may remain,
    // but with VedCode 0.
    Sheet(2, QStringLiteral("2"), QStringLiteral("2024-03-01"), {{1, QStringLiteral("5")}}, 2);
    Exec(QStringLiteral("INSERT INTO TblToTbl (SrcTbl, SrcId, DstTbl, DstId) VALUES ('LSHPVed', 1, 'LSHPVed', 2);"
                        "INSERT INTO ZpClcEmp (EmpCode, CalcMY, ClcID, VedCode) VALUES (1, '2024-03-01', 2, 2)"));
    ASSERT_TRUE(Close().Done);
    DeleteSheet(database_.Connection(), 1);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM LSHPVed")), QStringLiteral("0"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM LSLPVed")), QStringLiteral("0"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM ZpClcEmp WHERE VedCode<>0")), QStringLiteral("0"));
}

} // namespace
