/*
 * Checks the life of a bank registry against a real server: numbering it, taking pay sheets into
 * it, merging and deleting its lines, closing it and deleting it. ImportSheets closes a sheet at
 * the registry's date and turns its lines into registry lines; deleting a line or the registry
 * reverses that for whole sheets. MergeRegistryLines joins lines of one person, and the table
 * SvBExpLstVed then remembers which sheets a line came from. The tests share context_, whose
 * switches are set before the call they affect. Where two clerks meet, one transaction is held
 * open until the other session is seen waiting.
 */
#include "payroll/sheets/registries/bankregistry.h"

#include "platform/pg/pgconnection.h"
#include "platform/pg/pgresult.h"
#include "tests/payroll/lockwait.h"
#include "tests/payroll/sheets/registries/registrydata.h"

#include <thread>

namespace {

// The expected strings follow the helpers' formats. Lines gives employee:sum:sheet for a registry
// line, with sheet 0 for one entered by hand, and SheetState gives the closing date, or "open",
// and the sum paid.
class BankRegistryTest : public RegistryDataTest {
protected:
    // The first clerk's session. Tests with two clerks take the second one from db_, a separate
    // connection, so that locks really stand between them.
    PgConnection& Mine() { return database_.Connection(); }
    // Closes sheet key as a registry takes it would not: a sheet paid at
    // the cash desk.
    void CloseAtDesk(int key) { ASSERT_TRUE(CloseSheet(Mine(), key, TDateTime::FromDate(2024, 4, 1)).Done); }
};

struct RegistryNumberCase {
    QStringList numbers; // in the order the registries were made
    QString next;
};

TEST_F(BankRegistryTest, the_default_number_follows_the_latest_plain_numeric_number)
{
    // The latest registry with a plain number decides, not the largest number: after 7 and then 3
    // comes 4. Texts such as "12а", "3.1" and "-4" are passed over, and spaces around a number are
    // ignored. 2147483647 is passed over too, as one more would not fit a 32-bit integer, so the 5
    // before it gives 6. With nothing usable the count starts at 1.
    const QList<RegistryNumberCase> cases{
        {{}, QStringLiteral("1")},
        {{QStringLiteral("12"), QStringLiteral("12а")}, QStringLiteral("13")},
        {{QStringLiteral("12а"), QStringLiteral("3.1"), QStringLiteral("-4")}, QStringLiteral("1")},
        {{QStringLiteral("7"), QStringLiteral("3")}, QStringLiteral("4")},
        {{QStringLiteral("5"), QStringLiteral("2147483647")}, QStringLiteral("6")},
        {{QStringLiteral(" 9 ")}, QStringLiteral("10")},
    };
    for (const RegistryNumberCase& c : cases) {
        // The cases share one table, so the numbers of the case before must go first or they would
        // decide the next result.
        Exec(QStringLiteral("DELETE FROM ZpBankExportHdr"));
        for (const QString& n : c.numbers)
            Exec(QStringLiteral("INSERT INTO ZpBankExportHdr (RegNum) VALUES (%1)").arg(PgQuoteLiteral(n)));
        EXPECT_EQ(NextRegistryNumber(Mine()), c.next) << c.numbers.join(u',').toStdString();
    }
}

TEST_F(BankRegistryTest, a_new_registry_is_stored_open_with_every_field_as_typed)
{
    TRegistryHeader h;
    h.RegDate = TDateTime::FromDate(2024, 4, 2);
    h.VedPer = TDateTime::FromDate(2024, 3, 1);
    h.TypeCode = 12;
    h.Comm = QStringLiteral("Зарплата 'март' \\ ; -- конец");
    h.Place = 1;
    h.BankId = 3;
    h.Bud = 5;
    h.UsrCode = 7;
    // The header h has no number of its own; this row makes the default one 42.
    Exec(QStringLiteral("INSERT INTO ZpBankExportHdr (RegNum) VALUES ('41')"));
    const int id = InsertRegistry(Mine(), h, true);
    // concat_ws leaves out NULLs, so a field that was not stored would shorten the string and fail
    // the comparison. The last 0 is IsClosed.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT concat_ws('|', RegNum, RegDate, VedPer, TypeCode, Comm, Place, BankId, Bud,"
                                    " UsrCode, IsClosed) FROM ZpBankExportHdr WHERE Id=%1")
                         .arg(id)),
              QStringLiteral("42|2024-04-02|2024-03-01|12|Зарплата 'март' \\ ; -- конец|1|3|5|7|0"));
}

TEST_F(BankRegistryTest, an_accepted_sheet_is_closed_at_the_registry_date_and_its_lines_become_paid_lines)
{
    Sheet(1, QStringLiteral("5"), QStringLiteral("2024-03-01"),
          {{1, QStringLiteral("1500.5")}, {2, QStringLiteral("200")}});
    // A deposited sum of zero must not count as a deposit, or this sheet would be refused.
    Exec(QStringLiteral("UPDATE LSLPVed SET DepSum=0 WHERE VedCode=1"));
    const int reg = Registry(4);
    const TImportResult r = ImportSheets(Mine(), reg, {1}, context_);
    EXPECT_EQ(r.Accepted, 1);
    EXPECT_TRUE(r.Errors.isEmpty()) << r.ErrorText().toStdString();
    // The sheet takes the registry's date, and its paid sum is the total of its lines: 1500.50 +
    // 200 = 1700.50.
    EXPECT_EQ(SheetState(1), QStringLiteral("2024-04-02/1700.50"));
    EXPECT_EQ(Lines(reg), QStringLiteral("1:1500.50:1 2:200.00:1"));
    // The first sheet fixes the registry's budget.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Bud FROM ZpBankExportHdr WHERE Id=4")), QStringLiteral("5"));
}

TEST_F(BankRegistryTest, sheets_that_cannot_be_taken_are_refused_together_and_the_rest_are_taken)
{
    // One sheet for each reason to refuse: 1 has a paid sum, 2 a deposited sum, 3 budget 6 against
    // the registry's 5, and 4 bank 2 against bank 1. Sheet 5 fits and must be taken although it
    // comes after the refused ones.
    Sheet(1, QStringLiteral("11"), QStringLiteral("2024-03-01"), {{1, QStringLiteral("10")}});
    Exec(QStringLiteral("UPDATE LSLPVed SET PaySum=10 WHERE VedCode=1"));
    Sheet(2, QStringLiteral("12"), QStringLiteral("2024-03-01"), {{2, QStringLiteral("20")}});
    Exec(QStringLiteral("UPDATE LSLPVed SET DepSum=20 WHERE VedCode=2"));
    Sheet(3, QStringLiteral("13"), QStringLiteral("2024-03-01"), {{3, QStringLiteral("30")}});
    Exec(QStringLiteral("UPDATE LSHPVed SET Bud=6 WHERE VedKey=3"));
    Sheet(4, QStringLiteral("14"), QStringLiteral("2024-03-01"), {{1, QStringLiteral("40")}});
    Exec(QStringLiteral("UPDATE LSHPVed SET BankId=2 WHERE VedKey=4"));
    Sheet(5, QStringLiteral("15"), QStringLiteral("2024-03-01"), {{3, QStringLiteral("50")}});
    Exec(QStringLiteral("UPDATE LSHPVed SET BankId=1 WHERE VedKey=5"));
    context_.SeveralBanks = true;
    const int reg = Registry(4, QStringLiteral("1"), 5);
    Exec(QStringLiteral("UPDATE ZpBankExportHdr SET BankId=1 WHERE Id=4"));
    const TImportResult r = ImportSheets(Mine(), reg, {1, 2, 3, 4, 5}, context_);
    EXPECT_EQ(r.Accepted, 1);
    EXPECT_EQ(r.ErrorText(),
              QStringLiteral("Были ошибки в ведомостях:\r\n11-с выплаченными суммами\r\n12-с депонентом\r\n"
                             "13-бюджет не соответствует реестру\r\nБанк не соответствует реестру!"));
    // Employee 3 is on refused sheet 3 with 30 and on accepted sheet 5 with 50, so the single line
    // of 50 shows that nothing came from the refused sheet.
    EXPECT_EQ(Lines(reg), QStringLiteral("3:50.00:5"));
    EXPECT_EQ(SheetState(3), QStringLiteral("open/0.00"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT concat_ws('/', BankId, Bud) FROM ZpBankExportHdr WHERE Id=4")),
              QStringLiteral("1/5"));
}

TEST_F(BankRegistryTest, twelve_refusals_show_ten_lines_and_an_ellipsis)
{
    TImportResult r;
    for (int i = 1; i <= 12; ++i)
        r.Errors << QString::number(i) + QStringLiteral("-с депонентом");
    const QStringList lines = r.ErrorText().split(QStringLiteral("\r\n"));
    // The heading, ten refusals and the ellipsis make twelve lines. The heading has index 0, so
    // the tenth refusal is at index 10.
    ASSERT_EQ(lines.size(), 12);
    EXPECT_EQ(lines.first(), QStringLiteral("Были ошибки в ведомостях:"));
    EXPECT_EQ(lines.at(10), QStringLiteral("10-с депонентом"));
    EXPECT_EQ(lines.last(), QStringLiteral("..."));
    EXPECT_TRUE(TImportResult().ErrorText().isEmpty());
}

TEST_F(BankRegistryTest, a_failure_at_the_last_statement_of_taking_a_sheet_leaves_nothing)
{
    Sheet(1, QStringLiteral("5"), QStringLiteral("2024-03-01"), {{1, QStringLiteral("100")}});
    const int reg = Registry(4);
    // The trigger lets the earlier statements run and fails when the registry line is inserted. By
    // then the sheet's closing and the registry's budget may already be written, and both have to
    // be rolled back.
    Exec(QStringLiteral(
        "CREATE FUNCTION reg_fail() RETURNS trigger LANGUAGE plpgsql AS"
        " $$ BEGIN RAISE EXCEPTION 'отказ'; END $$;"
        "CREATE TRIGGER reg_fail BEFORE INSERT ON ZpBankExportLst FOR EACH ROW EXECUTE FUNCTION reg_fail()"));
    EXPECT_ANY_THROW(ImportSheets(Mine(), reg, {1}, context_));
    EXPECT_EQ(SheetState(1), QStringLiteral("open/0.00"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COALESCE(Bud,0) FROM ZpBankExportHdr WHERE Id=4")), QStringLiteral("0"));
}

TEST_F(BankRegistryTest, two_clerks_making_registries_at_once_get_the_next_numbers_in_turn)
{
    Exec(QStringLiteral("INSERT INTO ZpBankExportHdr (RegNum) VALUES ('41')"));
    TRegistryHeader h;
    h.Place = 1;
    PgConnection& other = db_.Connection();
    // The first clerk's registry is made and not yet committed: the second
    // waits for its number instead of taking the same one.
    Mine().Begin();
    // Runs inside the transaction opened above, so the hold on the number lasts until that
    // transaction commits, not merely until the call returns.
    const int first = InsertRegistry(Mine(), h, true);
    int second = 0;
    std::thread clerk([&] { second = InsertRegistry(other, h, true); });
    // Committing before the second session is really waiting would let the two calls run one after
    // the other and prove nothing.
    WaitUntilBlocked(Mine(), other.BackendPid());
    Mine().Commit();
    clerk.join();
    EXPECT_EQ(
        Scalar(QStringLiteral("SELECT string_agg(RegNum, ',' ORDER BY Id) FROM ZpBankExportHdr WHERE Id IN (%1,%2)")
                   .arg(first)
                   .arg(second)),
        QStringLiteral("42,43"));
}

TEST_F(BankRegistryTest, two_clerks_taking_the_same_sheet_pay_it_once)
{
    Sheet(1, QStringLiteral("5"), QStringLiteral("2024-03-01"), {{1, QStringLiteral("100")}});
    Registry(4);
    Registry(5, QStringLiteral("2"));
    PgConnection& other = db_.Connection();
    Mine().Begin();
    ASSERT_EQ(ImportSheets(Mine(), 4, {1}, context_).Accepted, 1);
    TImportResult second;
    // This call starts while the sheet still looks unpaid to other sessions. It has to judge the
    // sheet after the wait, when the first clerk's payment is visible; a check made earlier would
    // pay it twice.
    std::thread clerk([&] { second = ImportSheets(other, 5, {1}, context_); });
    WaitUntilBlocked(Mine(), other.BackendPid());
    Mine().Commit();
    clerk.join();
    EXPECT_EQ(second.Accepted, 0);
    // The 5 in the message is the number of the sheet, not of the second registry, which happens
    // to have key 5.
    EXPECT_EQ(second.Errors, QStringList{QStringLiteral("5-с выплаченными суммами")});
    EXPECT_EQ(Lines(4), QStringLiteral("1:100.00:1"));
    EXPECT_EQ(Lines(5), QString());
}

TEST_F(BankRegistryTest, deleting_a_line_of_a_sheet_gives_the_whole_sheet_back)
{
    Sheet(1, QStringLiteral("5"), QStringLiteral("2024-03-01"),
          {{1, QStringLiteral("100")}, {2, QStringLiteral("50")}});
    Sheet(2, QStringLiteral("6"), QStringLiteral("2024-03-01"), {{3, QStringLiteral("70")}});
    const int reg = Registry(4);
    ASSERT_EQ(ImportSheets(Mine(), reg, {1, 2}, context_).Accepted, 2);
    // Employee 3 now has a line from sheet 2 and one by hand. Neither belongs to sheet 1, so both
    // must outlive the deletion.
    HandLine(reg, 3, QStringLiteral("5"));
    const int line = Scalar(QStringLiteral("SELECT min(Id) FROM ZpBankExportLst WHERE VedCode=1")).toInt();
    // One line is named, but a sheet cannot stay half paid, so employee 2's line of sheet 1 goes
    // too and both paid sums return to zero.
    ASSERT_TRUE(DeleteRegistryLine(Mine(), line, context_).Done);
    EXPECT_EQ(Lines(reg), QStringLiteral("3:70.00:2 3:5.00:0"));
    EXPECT_EQ(SheetState(1), QStringLiteral("open/0.00"));
    EXPECT_EQ(
        Scalar(QStringLiteral("SELECT string_agg(PaySum::numeric(19,2)::text, ' ') FROM LSLPVed WHERE VedCode=1")),
        QStringLiteral("0.00 0.00"));
    EXPECT_EQ(SheetState(2), QStringLiteral("2024-04-02/70.00"));
}

TEST_F(BankRegistryTest, deleting_a_merged_line_gives_both_sheets_back_with_every_line_of_either)
{
    Sheet(1, QStringLiteral("5"), QStringLiteral("2024-03-01"),
          {{1, QStringLiteral("100")}, {2, QStringLiteral("50")}});
    Sheet(2, QStringLiteral("6"), QStringLiteral("2024-03-01"), {{1, QStringLiteral("70")}});
    const int reg = Registry(4);
    ASSERT_EQ(ImportSheets(Mine(), reg, {1, 2}, context_).Accepted, 2);
    // The result counts the lines that were merged away: 100 and 70 of employee 1 become one line
    // of 170, which keeps sheet 1 as its own.
    ASSERT_EQ(MergeRegistryLines(Mine(), reg, context_), 1);
    EXPECT_EQ(Lines(reg), QStringLiteral("1:170.00:1 2:50.00:1"));
    const int merged = Scalar(QStringLiteral("SELECT min(Id) FROM ZpBankExportLst")).toInt();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT GetVedNumStr(%1)").arg(merged)), QStringLiteral("5, 6"));
    // The merged line leads to both sheets through its links, and sheet 1 leads on to employee 2's
    // separate line, so the registry ends up empty.
    ASSERT_TRUE(DeleteRegistryLine(Mine(), merged, context_).Done);
    EXPECT_EQ(Lines(reg), QString());
    EXPECT_EQ(SheetState(1), QStringLiteral("open/0.00"));
    EXPECT_EQ(SheetState(2), QStringLiteral("open/0.00"));
}

TEST_F(BankRegistryTest, a_sheet_merged_into_another_sheets_line_is_still_held_by_the_registry)
{
    Sheet(1, QStringLiteral("5"), QStringLiteral("2024-03-01"), {{1, QStringLiteral("100")}});
    Sheet(2, QStringLiteral("6"), QStringLiteral("2024-03-01"), {{1, QStringLiteral("70")}});
    const int reg = Registry(4);
    ASSERT_EQ(ImportSheets(Mine(), reg, {1, 2}, context_).Accepted, 2);
    ASSERT_EQ(MergeRegistryLines(Mine(), reg, context_), 1);
    context_.Sheet.HasEmpAccount = true;
    // After the merge no registry line names sheet 2 directly; its link alone shows that it is
    // still held. Reopening it would leave its 70 inside a bank line.
    const TSheetResult r = ReopenSheet(Mine(), 2, false, context_.Sheet);
    EXPECT_FALSE(r.Done);
    EXPECT_EQ(r.Message, QStringLiteral("Ведомость включена в банковский реестр № 1 от 02.04.2024"));
}

struct MergeCase {
    const char* name;
    QString setup; // run after the lines exist
    QString lines;
};

TEST_F(BankRegistryTest, lines_merge_only_for_one_person_one_account_and_one_origin)
{
    context_.HasEmpAccount = true;
    const QList<MergeCase> cases{
        {"same person, account and origin", QString(), QStringLiteral("1:30.00:0")},
        {"another account", QStringLiteral("UPDATE ZpEmp SET Account='40817' WHERE KeyEmp=4"),
         QStringLiteral("1:10.00:0 4:20.00:0")},
        {"no person link", QStringLiteral("UPDATE ZpEmp SET MainCode=NULL WHERE KeyEmp IN (1,4)"),
         QStringLiteral("1:10.00:0 4:20.00:0")},
    };
    for (const MergeCase& c : cases) {
        // Puts back the starting state for each case: the header goes so that registry 4 can be
        // made again, and employee 4 gets 501, the same person code that 500+KeyEmp gives employee
        // 1.
        Exec(QStringLiteral("DELETE FROM ZpBankExportHdr; UPDATE ZpEmp SET Account=NULL, MainCode=500+KeyEmp;"
                            " UPDATE ZpEmp SET MainCode=501 WHERE KeyEmp=4"));
        const int reg = Registry(4);
        HandLine(reg, 1, QStringLiteral("10"));
        HandLine(reg, 4, QStringLiteral("20"));
        if (!c.setup.isEmpty())
            Exec(c.setup);
        MergeRegistryLines(Mine(), reg, context_);
        EXPECT_EQ(Lines(reg), c.lines) << c.name;
    }
}

TEST_F(BankRegistryTest, a_line_from_a_sheet_and_a_line_by_hand_stay_apart_and_links_follow_the_kept_line)
{
    Sheet(1, QStringLiteral("5"), QStringLiteral("2024-03-01"), {{1, QStringLiteral("100")}});
    Sheet(2, QStringLiteral("6"), QStringLiteral("2024-03-01"), {{4, QStringLiteral("30")}});
    const int reg = Registry(4);
    // The same employee as on sheet 1, but with no sheet behind the line. Merging it into the
    // sheet's line would mix money that is given back with a sheet and money that is not.
    HandLine(reg, 1, QStringLiteral("9"));
    ASSERT_EQ(ImportSheets(Mine(), reg, {1, 2}, context_).Accepted, 2);
    EXPECT_EQ(MergeRegistryLines(Mine(), reg, context_), 1);
    EXPECT_EQ(Lines(reg), QStringLiteral("1:9.00:0 1:130.00:1"));
    // The kept line of 130 still knows the part of each sheet, 100 and 30, so the sum can be
    // traced back after the merge.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(Sv.VedCode || ':' || Sv.BankSum::numeric(19,2), ' ' ORDER BY"
                                    " Sv.VedCode) FROM SvBExpLstVed Sv JOIN ZpBankExportLst L ON L.Id=Sv.LstCode"
                                    " WHERE L.VedCode=1")),
              QStringLiteral("1:100.00 2:30.00"));
}

TEST_F(BankRegistryTest, adding_from_results_pays_each_employee_once_and_never_what_a_sheet_or_registry_paid)
{
    // Employee 1 has two results calculated in March, one of them reported for February, and they
    // add up to 125.5. Employee 4's result has Place 3 and is counted neither as added nor as
    // skipped.
    Exec(QStringLiteral(
        "INSERT INTO ZpRez (EmpCode, NuCode, CalcMY, RepMY, Rez, ClcID, Place) VALUES"
        " (1, 1, '2024-03-01', '2024-03-01', 100, 1, 1), (1, 1, '2024-03-01', '2024-02-01', 25.5, 1, 1),"
        " (2, 1, '2024-03-01', '2024-03-01', 300, 1, 1), (3, 1, '2024-03-01', '2024-03-01', 40, 1, 1),"
        " (3, 7900, '2024-03-01', '2024-03-01', 999, 1, 1), (4, 1, '2024-03-01', '2024-03-01', 50, 1, 3)"));
    // Employee 2 is on a sheet of the month; employee 3 was given his
    // results by another registry of the month.
    Sheet(1, QStringLiteral("5"), QStringLiteral("2024-03-01"), {{2, QStringLiteral("300")}});
    const int other = Registry(5, QStringLiteral("2"));
    HandLine(other, 3, QStringLiteral("40"));
    const int reg = Registry(4);
    const TAddResult first = AddFromResults(Mine(), reg, 1, TDateTime::FromDate(2024, 3, 1), 1, context_);
    EXPECT_EQ(first.Added, 1);
    EXPECT_EQ(first.Skipped, 2);
    EXPECT_EQ(Lines(reg), QStringLiteral("1:125.50:0"));
    // On the second run employee 1 is already in this registry, so nothing is added and his sum is
    // not doubled.
    const TAddResult again = AddFromResults(Mine(), reg, 1, TDateTime::FromDate(2024, 3, 1), 1, context_);
    EXPECT_EQ(again.Added, 0);
    EXPECT_EQ(Lines(reg), QStringLiteral("1:125.50:0"));
}

TEST_F(BankRegistryTest, deleting_a_registry_gives_every_sheet_back_and_takes_every_line)
{
    Sheet(1, QStringLiteral("5"), QStringLiteral("2024-03-01"), {{1, QStringLiteral("100")}});
    Sheet(2, QStringLiteral("6"), QStringLiteral("2024-03-01"), {{2, QStringLiteral("50")}});
    Sheet(3, QStringLiteral("7"), QStringLiteral("2024-03-01"), {{3, QStringLiteral("70")}});
    const int reg = Registry(4);
    ASSERT_EQ(ImportSheets(Mine(), reg, {1, 2, 3}, context_).Accepted, 3);
    // A line without a sheet has nothing to give back, yet it must disappear with the registry as
    // well.
    HandLine(reg, 3, QStringLiteral("5"));
    const TSheetResult r = DeleteRegistry(Mine(), reg, context_);
    ASSERT_TRUE(r.Done) << r.Message.toStdString();
    EXPECT_EQ(r.Message, QStringLiteral("Платежные ведомости открыты и все задания по ним удалены."));
    for (int sheet : {1, 2, 3})
        EXPECT_EQ(SheetState(sheet), QStringLiteral("open/0.00"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM ZpBankExportLst")), QStringLiteral("0"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM SvBExpLstVed")), QStringLiteral("0"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM ZpBankExportHdr")), QStringLiteral("0"));
}

TEST_F(BankRegistryTest, a_sheet_that_cannot_be_given_back_stops_the_delete_and_changes_nothing)
{
    Sheet(1, QStringLiteral("5"), QStringLiteral("2024-03-01"), {{1, QStringLiteral("100")}});
    Sheet(2, QStringLiteral("6"), QStringLiteral("2024-03-01"), {{2, QStringLiteral("50")}});
    Sheet(3, QStringLiteral("7"), QStringLiteral("2024-03-01"), {{3, QStringLiteral("70")}});
    const int reg = Registry(4);
    // The sheet that cannot be given back stands between two that can. Whatever was already undone
    // for sheet 1 has to be restored when sheet 2 is refused.
    ASSERT_EQ(ImportSheets(Mine(), reg, {1, 2, 3}, context_).Accepted, 3);
    // Sheet 2 is also held by a closed registry, which this clerk may not
    // change.
    Exec(QStringLiteral("INSERT INTO ZpBankExportHdr (Id, RegNum, RegDate, IsClosed) VALUES (9, '9', '2024-04-05', 1);"
                        "INSERT INTO ZpBankExportLst (HdrCode, EmpCode, BankSum, VedCode) VALUES (9, 2, 50, 2)"));
    context_.Sheet.HasEmpAccount = true;
    context_.Sheet.CardActions = ActionSetOf({1, 3, 4});
    const TSheetResult r = DeleteRegistry(Mine(), reg, context_);
    EXPECT_FALSE(r.Done);
    EXPECT_EQ(r.Message, QStringLiteral("Банковский реестр № 9 от 05.04.2024 - закрыт"));
    for (int sheet : {1, 2, 3})
        EXPECT_EQ(SheetState(sheet).left(10), QStringLiteral("2024-04-02"));
    EXPECT_EQ(Lines(reg), QStringLiteral("1:100.00:1 2:50.00:2 3:70.00:3"));
}

TEST_F(BankRegistryTest, a_clerk_outside_the_head_branch_cannot_delete_a_registry_with_other_branches_people)
{
    const int reg = Registry(4);
    HandLine(reg, 1, QStringLiteral("10"));
    HandLine(reg, 4, QStringLiteral("20"));
    // The registry has people from elsewhere both for branch 1 and for branch 2, so a clerk of
    // either is refused. Setting HeadRuz lifts the ban even though UserRuz still says 2.
    context_.HeadRuz = false;
    context_.UserRuz = 1;
    const TSheetResult r = DeleteRegistry(Mine(), reg, context_);
    EXPECT_FALSE(r.Done);
    EXPECT_EQ(r.Message, QStringLiteral("В реестре есть люди из других RUZ. Удалять нельзя."));
    EXPECT_EQ(Lines(reg), QStringLiteral("1:10.00:0 4:20.00:0"));
    context_.UserRuz = 2;
    EXPECT_TRUE(RegistryHasOtherRuz(Mine(), reg, context_));
    context_.HeadRuz = true;
    EXPECT_TRUE(DeleteRegistry(Mine(), reg, context_).Done);
}

TEST_F(BankRegistryTest, without_the_link_table_lines_belong_to_their_own_sheet)
{
    Exec(QStringLiteral("DROP TABLE SvBExpLstVed"));
    // The switch must agree with the database: without the link table, a line's sheet is known
    // from its VedCode alone.
    context_.LinkMode = false;
    Sheet(1, QStringLiteral("5"), QStringLiteral("2024-03-01"),
          {{1, QStringLiteral("100")}, {2, QStringLiteral("50")}});
    const int reg = Registry(4);
    ASSERT_EQ(ImportSheets(Mine(), reg, {1}, context_).Accepted, 1);
    // Employees 1 and 2 have nothing to merge; the point is that the call gets by without the
    // dropped table.
    EXPECT_EQ(MergeRegistryLines(Mine(), reg, context_), 0);
    const int line = Scalar(QStringLiteral("SELECT max(Id) FROM ZpBankExportLst")).toInt();
    // The last line is deleted this time, and the whole sheet still goes back, found through the
    // line's own sheet code.
    ASSERT_TRUE(DeleteRegistryLine(Mine(), line, context_).Done);
    EXPECT_EQ(Lines(reg), QString());
    EXPECT_EQ(SheetState(1), QStringLiteral("open/0.00"));
}

TEST_F(BankRegistryTest, a_second_clerk_closing_a_registry_closed_meanwhile_is_told_so)
{
    const int reg = Registry(4);
    ASSERT_TRUE(SetRegistryClosed(Mine(), reg, true, context_).Done);
    // The second session gets an ordinary refusal with a message, not an exception, so a clerk
    // working from an outdated screen can be told what happened.
    const TSheetResult second = SetRegistryClosed(db_.Connection(), reg, true, context_);
    EXPECT_FALSE(second.Done);
    EXPECT_EQ(second.Message, QStringLiteral("Реестр уже закрыт"));
    // Lines of a closed registry are not changed.
    EXPECT_ANY_THROW(AddFromResults(Mine(), reg, 1, TDateTime::FromDate(2024, 3, 1), 1, context_));
}

} // namespace
