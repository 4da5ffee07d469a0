/*
 * Runs the generation of pay sheets against a PostgreSQL database and compares the sheets, lines,
 * marks and postings it stores. The fixture seeds results by employee, code, budget and
 * calculation and fills one parameter set, which each test adjusts before generating. A run groups
 * the employees by subdivision, group or given list and by budget, writes a sheet per group, and
 * marks each employee with his sheet so that a later run passes him over. Refusals come back as
 * text and leave nothing written, while database errors are thrown. The last test needs no
 * database and covers the list of recent comments.
 */
#include "payroll/sheets/sheetgeneration.h"

#include "payroll/sheets/lsrecords.h"
#include "tests/payroll/lockwait.h"
#include "tests/payroll/sheets/sheetdata.h"

#include <thread>

namespace {

// March 2024 of place 1, calculation 1: code 50 the "to pay" code, 1 an
// accrual, 9 a code of no type. Employees 1 (subdivision 3), 2 (3), 3 (5),
// 4 (7), 5 (5: in budget 1 only a result of no type, in budget 2 a sum to
// pay).
class SheetGenerationTest : public SheetDataTest {
protected:
    // The base fixture gives employees 1 to 3 other subdivisions, so they are moved here. This has
    // to happen before the first Result() call, which copies the subdivision from the employee's
    // row.
    void SetUp() override
    {
        SheetDataTest::SetUp();
        Exec(QStringLiteral("INSERT INTO ZpNu (Code, NuType, Name) VALUES (50, 4, 'К выдаче'), (9, 5, 'Справочный');"
                            "INSERT INTO ZpEmp (KeyEmp, TabNum, Fio, Place, Podr) VALUES (4, '4', 'Четвертов', 1, 7),"
                            " (5, '5', 'Пятов', 1, 5);"
                            "UPDATE ZpEmp SET Podr=3 WHERE KeyEmp IN (1,2); UPDATE ZpEmp SET Podr=5 WHERE KeyEmp=3;"
                            "INSERT INTO ZpShz (ID, Name) VALUES (8, 'Зарплата') ON CONFLICT DO NOTHING;"
                            "INSERT INTO subdivision (keysbd, shifr, name, path) VALUES (3, '03', 'Третье', '\\'),"
                            " (5, '05', 'Пятое', '\\'), (7, '07', 'Седьмое', '\\')"));
        Result(1, 50, 1, 1000);
        Result(1, 1, 1, 1200);
        // This line and the next put employee 2 on a sheet with 0.00, so that his month can be
        // closed too.
        Result(2, 1, 1, 300); // nothing to pay, but accrued
        Result(2, 50, 1, 0);
        Result(3, 50, 1, 500);
        Result(4, 50, 1, 40);
        // Code 9 alone must not bring employee 5 onto a budget 1 sheet; he is paid through his 70
        // in budget 2.
        Result(5, 9, 1, 5);
        Result(5, 50, 2, 70);
        params_.VedDate = TDateTime::FromDate(2024, 4, 5);
        params_.VedPer = TDateTime::FromDate(2024, 3, 1);
        params_.CalcMonth = TDateTime::FromDate(2024, 3, 1);
        params_.Place = 1;
        params_.Ruz = 1;
        params_.ClcID = 1;
        params_.ShzCode = 8;
        params_.NuCode = 50;
        params_.MakeCode = 11;
        params_.CheckCode = 12;
        // The quote, the semicolon and the SQL comment dashes must reach the table unchanged,
        // which shows that the text is not spliced into a statement.
        params_.Comm = QStringLiteral("Аванс 'март'; --");
    }
    // The row is selected from ZpEmp to take over the employee's current Podr. An unknown employee
    // gives no row and no error, so a mistyped number shows up as a missing sum later.
    void Result(int emp, int code, int bud, double sum, int clc = 1)
    {
        Exec(
            QStringLiteral("INSERT INTO ZpRez (EmpCode, NuCode, CalcMY, RepMY, Rez, ClcID, Place, Bud, Podr)"
                           " SELECT %1, %2, '2024-03-01', '2024-03-01', %4, %5, 1, %3, Podr FROM ZpEmp WHERE KeyEmp=%1")
                .arg(emp)
                .arg(code)
                .arg(bud)
                .arg(sum)
                .arg(clc));
    }
    // A null pointer means the whole place, split by subdivision. A list replaces that split, and
    // its sheets carry subdivision 0.
    TSheetGenResult Generate(const QList<int>* employees = nullptr)
    {
        return GenerateSheets(database_.Connection(), params_, employees);
    }
    // The sheets as "number:subdivision/source:budget:calc=emp sum,emp sum".
    QString Sheets()
    {
        // Sheets come in the order they were created. Joining with a NULL gives NULL, which
        // string_agg skips, so a sheet without lines would vanish from the text; the tests
        // therefore check Count as well.
        return Scalar(QStringLiteral(
            "SELECT string_agg(h.VedNum || ':' || h.SbdCode || '/' || h.SbdSrc || ':' || h.Bud || ':' || h.ClcID || '='"
            " || (SELECT string_agg(l.EmpCode || ' ' || l.SalSum::numeric(19,2), ',' ORDER BY l.EmpCode)"
            " FROM LSLPVed l WHERE l.VedCode=h.VedKey), ' ' ORDER BY h.VedKey) FROM LSHPVed h"));
    }

    TSheetGenParams params_;
};

TEST_F(SheetGenerationTest, every_subdivision_gets_a_sheet_per_budget_and_employees_are_marked)
{
    const TSheetGenResult result = Generate();
    // Subdivision 3 gives one sheet, 5 gives two (employee 3 in budget 1, employee 5 in budget 2)
    // and 7 gives one.
    EXPECT_EQ(result.Count, 4);
    EXPECT_EQ(result.First, 1);
    EXPECT_EQ(Sheets(), QStringLiteral("1:3/0:1:1=1 1000.00,2 0.00 2:5/0:1:1=3 500.00 3:5/0:2:1=5 70.00"
                                       " 4:7/0:1:1=4 40.00"));
    // The mark holds the key of the sheet, for example 5:3 for employee 5 on the third sheet.
    EXPECT_EQ(
        Scalar(QStringLiteral("SELECT string_agg(EmpCode || ':' || VedCode, ' ' ORDER BY EmpCode) FROM ZpClcEmp")),
        QStringLiteral("1:1 2:1 3:2 4:4 5:3"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT KasCode || ' ' || BuhCode || ' ' || Comm || ' ' || SalSum::numeric(19,2)"
                                    " FROM LSHPVed WHERE VedKey=1")),
              QStringLiteral("11 12 Аванс 'март'; -- 1000.00"));
    // The expense item is written on every seeded result, including the accruals and the row of
    // code 9, not just on those of code 50.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM ZpRez WHERE COALESCE(ShzCode,0)<>8")), QStringLiteral("0"));
}

TEST_F(SheetGenerationTest, an_employee_on_a_sheet_never_gets_a_second_line)
{
    ASSERT_EQ(Generate().Count, 4);
    // The marks of the first run close all five employees, so the second run finds nobody and must
    // not leave headers without lines.
    const TSheetGenResult again = Generate();
    EXPECT_EQ(again.Count, 0);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM LSHPVed")), QStringLiteral("4"))
        << "empty sheets are not kept";
}

TEST_F(SheetGenerationTest, a_group_takes_its_subdivisions_out_of_the_pass)
{
    Exec(QStringLiteral("INSERT INTO ZpRpt (ID, Type, Kind, Name, Codes) VALUES (20, 10, 1, 'Группа', '3, 5')"));
    // Budget 1 leaves out employee 5, whose sum to pay is in budget 2. Subdivisions 3 and 5 then
    // share sheet 20/1, where 1 is the source of a group, and subdivision 7 keeps its own sheet
    // with source 0.
    params_.Bud = 1;
    EXPECT_EQ(Generate().Count, 2);
    EXPECT_EQ(Sheets(), QStringLiteral("1:20/1:1:1=1 1000.00,2 0.00,3 500.00 2:7/0:1:1=4 40.00"));
}

// Employee 4 has results in subdivisions 7 and 3: he gets one line, with
// both, on the first sheet that takes him; a subdivision in two groups goes
// with the first group.
TEST_F(SheetGenerationTest, an_employee_of_two_subdivisions_gets_one_line_on_the_first_sheet_taking_him)
{
    // Employee 4 now has 40 in subdivision 7 and 20 in 3, so his line must read 60.00 wherever he
    // lands.
    Exec(QStringLiteral("INSERT INTO ZpRez (EmpCode, NuCode, CalcMY, RepMY, Rez, ClcID, Place, Bud, Podr)"
                        " VALUES (4, 50, '2024-03-01', '2024-03-01', 20, 1, 1, 1, 3)"));
    // Without groups, subdivision 3 comes first and takes employee 4, which leaves subdivision 7
    // nobody and no sheet. With groups, the first one holds 7 and 5 and takes him, and the second
    // is left with subdivision 3, as 5 has already gone.
    const struct {
        const char* groups;
        const char* sheets;
    } cases[] = {
        {"", "1:3/0:1:1=1 1000.00,2 0.00,4 60.00 2:5/0:1:1=3 500.00 3:5/0:2:1=5 70.00"},
        {"(20, 10, 1, 'Первая', '7, 5'), (21, 10, 1, 'Вторая', '5,3')",
         "1:20/1:1:1=3 500.00,4 60.00 2:20/1:2:1=5 70.00 3:21/1:1:1=1 1000.00,2 0.00"},
    };
    for (const auto& k : cases) {
        // Deleting the headers also removes their lines and resets the marks, so the second case
        // can pay the same employees. The numbers start from 1 again.
        Exec(QStringLiteral("DELETE FROM LSHPVed; DELETE FROM ZpRpt"));
        if (*k.groups)
            Exec(QStringLiteral("INSERT INTO ZpRpt (ID, Type, Kind, Name, Codes) VALUES ")
                 + QString::fromUtf8(k.groups));
        EXPECT_EQ(Generate().Count, 3);
        EXPECT_EQ(Sheets(), QString::fromUtf8(k.sheets)) << k.groups;
        // Both cases pay the same total, 1000 + 0 + 60 + 500 + 70 = 1630, however the sheets are
        // cut. Lines left over from the first case would raise the second figure.
        EXPECT_EQ(Scalar(QStringLiteral("SELECT SUM(SalSum)::numeric(19,2) || '/' || (SELECT SUM(SalSum)::numeric(19,2)"
                                        " FROM LSLPVed) FROM LSHPVed")),
                  QStringLiteral("1630.00/1630.00"))
            << "the headers' totals are their lines'";
    }
}

// With an employee list a child calculation pays in the budgets where the
// calculation pays them, each budget's pair linked; the child's first sheet
// is the one shown.
TEST_F(SheetGenerationTest, an_employee_list_gets_the_child_calculation_in_the_calculation_s_budgets)
{
    // This link makes calculation 2 the child of calculation 1.
    Exec(QStringLiteral("INSERT INTO TblToTbl (SrcTbl, SrcId, DstTbl, DstId) VALUES ('ZpCalcs', 1, 'ZpCalcs', 2)"));
    Result(4, 50, 1, 15, 2);
    // Employee 1 has 33 in budget 3 in the child calculation alone. Calculation 1 pays nothing in
    // that budget, so no sheet is made for it.
    Result(1, 50, 3, 33, 2);
    Result(4, 50, 2, 60);
    Result(4, 50, 2, 6, 2);
    const QList<int> employees{1, 4};
    const TSheetGenResult result = Generate(&employees);
    EXPECT_EQ(result.Count, 4);
    EXPECT_EQ(Sheets(), QStringLiteral("1:0/0:1:1=1 1000.00,4 40.00 2:0/0:1:2=4 15.00 3:0/0:2:1=4 60.00"
                                       " 4:0/0:2:2=4 6.00"));
    // The pairs are made budget by budget, parent before child: keys 1 and 2 for budget 1, then 3
    // and 4 for budget 2. Key 2 is thus the child's first sheet.
    EXPECT_EQ(result.First, 2);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(SrcId || '>' || DstId, ' ' ORDER BY SrcId) FROM TblToTbl"
                                    " WHERE SrcTbl='LSHPVed'")),
              QStringLiteral("1>2 3>4"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(EmpCode || ':' || ClcID || ':' || VedCode, ' '"
                                    " ORDER BY EmpCode, ClcID) FROM ZpClcEmp")),
              QStringLiteral("1:1:1 4:1:3 4:2:4"))
        << "each mark names the employee's last sheet of its calculation";
}

TEST_F(SheetGenerationTest, a_chosen_subdivision_or_employee_list_makes_only_their_sheets)
{
    // Subdivision 5 alone gives a sheet in each of budgets 1 and 2. The list run that follows is
    // held to budget 1, puts both employees on one sheet and goes on with number 3.
    params_.Podr = 5;
    EXPECT_EQ(Generate().Count, 2);
    const QList<int> employees{1, 4};
    params_.Podr = 0;
    params_.Bud = 1;
    EXPECT_EQ(Generate(&employees).Count, 1);
    EXPECT_EQ(Sheets(), QStringLiteral("1:5/0:1:1=3 500.00 2:5/0:2:1=5 70.00 3:0/0:1:1=1 1000.00,4 40.00"));
}

TEST_F(SheetGenerationTest, the_typed_number_goes_to_the_first_sheet_and_a_used_one_is_refused)
{
    // The existing sheet is of January and the new ones of March: a number counts as used within
    // the year, not within the month.
    Exec(QStringLiteral("INSERT INTO LSHPVed (VedNum, VedPer, Place) VALUES ('30', '2024-01-01', 1)"));
    params_.VedNum = QStringLiteral("30");
    TSheetGenResult refused = Generate();
    EXPECT_EQ(refused.Refusal, QStringLiteral("Есть ведомость с таким же номером!"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM LSHPVed")), QStringLiteral("1"));
    params_.VedNum = QStringLiteral("40");
    // Subdivision 5 makes two sheets, so the typed 40 goes to the first and the second continues
    // with 41.
    params_.Podr = 5;
    Generate();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(VedNum, ' ' ORDER BY VedNum) FROM LSHPVed")),
              QStringLiteral("30 40 41"));
}

// Numbers the year already holds are skipped: a typed number continued
// into a taken one, or the next number after the sheet created last when
// an earlier one is higher.
TEST_F(SheetGenerationTest, numbers_already_taken_in_the_year_are_skipped)
{
    const struct {
        const char* existing; // created in this order
        const char* typed;
        const char* made;
    } cases[] = {{"14", "13", "13 15 16 17"}, {"5 3", "", "4 6 7 8"}, {"2 4", "1", "1 3 5 6"}};
    // The cases trace the skipping. From 13 the next would be 14, which is taken, so 15 follows.
    // After "5 3" the last sheet created has 3, so 4 is next, 5 is skipped and 6 follows. From 1
    // both 2 and 4 are skipped. The existing sheets belong to place 2, so places 1 and 2 share the
    // numbering.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.existing);
        // The marks go as well, so each case has all five employees to pay and makes four sheets.
        Exec(QStringLiteral("DELETE FROM LSHPVed; DELETE FROM ZpClcEmp"));
        for (const QString& number : QString::fromUtf8(c.existing).split(u' '))
            Exec(QStringLiteral("INSERT INTO LSHPVed (VedNum, VedPer, Place) VALUES ('%1', '2024-03-01', 2)")
                     .arg(number));
        // Keys grow with each insert, so the highest key before the run separates the new sheets
        // from the seeded ones.
        const QString before = Scalar(QStringLiteral("SELECT COALESCE(MAX(VedKey),0) FROM LSHPVed"));
        params_.VedNum = QString::fromUtf8(c.typed);
        ASSERT_EQ(Generate().Count, 4);
        EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(VedNum, ' ' ORDER BY VedKey) FROM LSHPVed WHERE VedKey>")
                         + before),
                  QString::fromUtf8(c.made));
        EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) - COUNT(DISTINCT VedNum) FROM LSHPVed")), QStringLiteral("0"));
    }
}

TEST_F(SheetGenerationTest, writing_sheets_again_in_a_session_sends_the_clerk_no_server_notices)
{
    PgConnection& clerk = database_.Connection();
    params_.Podr = 3;
    ASSERT_EQ(Generate().Count, 1);
    // Drops the notices gathered so far, as the test is about repeated writing in the same
    // session. What the second run and the two manual inserts add is checked below.
    clerk.TakeNotices();
    params_.Podr = 5;
    ASSERT_EQ(Generate().Count, 2);
    // A sheet added by hand, twice.
    TSheetHeader header;
    header.VedPer = params_.VedPer;
    header.Place = 1;
    header.ClcID = 1;
    for (int i = 0; i < 2; ++i)
        ASSERT_GT(InsertSheetHeader(clerk, 1, header), 0);
    QStringList texts;
    for (const PgNotice& notice : clerk.TakeNotices())
        texts << notice.message;
    // Comparing the lists, not their sizes, puts the text of an unwanted notice into the failure
    // output.
    EXPECT_EQ(texts, QStringList());
}

TEST_F(SheetGenerationTest, a_child_calculation_gets_a_linked_sheet_and_cannot_be_chosen_itself)
{
    Exec(QStringLiteral("INSERT INTO TblToTbl (SrcTbl, SrcId, DstTbl, DstId) VALUES ('ZpCalcs', 1, 'ZpCalcs', 2)"));
    // Employee 4 is the only one in subdivision 7 and has 40 in the calculation and 15 in its
    // child, which gives the pair of sheets.
    Result(4, 50, 1, 15, 2);
    params_.Podr = 7;
    const TSheetGenResult result = Generate();
    EXPECT_EQ(result.Count, 2);
    EXPECT_EQ(Sheets(), QStringLiteral("1:7/0:1:1=4 40.00 2:7/0:1:2=4 15.00"));
    // When there is a child sheet, the generation returns that one as the first, not the parent's.
    EXPECT_EQ(result.First, Scalar(QStringLiteral("SELECT VedKey FROM LSHPVed WHERE ClcID=2")).toInt());
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM TblToTbl WHERE SrcTbl='LSHPVed' AND DstTbl='LSHPVed'")),
              QStringLiteral("1"));
    params_.ClcID = 2;
    EXPECT_EQ(Generate().Refusal, QStringLiteral("Генерация по дочерним расчетам невозможна"));
}

TEST_F(SheetGenerationTest, a_failure_in_the_middle_leaves_no_sheet_behind)
{
    // Employee 4 is in subdivision 7, the last of the pass, so the sheets of 3 and 5 are already
    // written when the trigger raises. RETURN NEW lets the other lines through; a BEFORE trigger
    // returning NULL would drop them silently.
    Exec(QStringLiteral(
        "CREATE FUNCTION gen_fail() RETURNS trigger LANGUAGE plpgsql AS"
        " $$ BEGIN IF NEW.EmpCode=4 THEN RAISE EXCEPTION 'отказ'; END IF; RETURN NEW; END $$;"
        "CREATE TRIGGER lslpved_fail BEFORE INSERT ON LSLPVed FOR EACH ROW EXECUTE FUNCTION gen_fail()"));
    EXPECT_ANY_THROW(Generate());
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM LSHPVed")), QStringLiteral("0"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM ZpClcEmp")), QStringLiteral("0"));
    // The expense item on the results has to be rolled back together with the sheets and the
    // marks.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM ZpRez WHERE ShzCode=8")), QStringLiteral("0"));
}

TEST_F(SheetGenerationTest, two_clerks_generating_at_once_never_pay_an_employee_twice)
{
    params_.Podr = 5;
    PgConnection& mine = database_.Connection();
    PgConnection& other = db_.Connection();
    // The open transaction holds back both the first clerk's sheets and the release of his locks.
    // The second clerk must wait and then read the marks as committed; working from an earlier
    // reading he would pay employees 3 and 5 again.
    mine.Begin();
    ASSERT_EQ(GenerateSheets(mine, params_).Count, 2);
    TSheetGenResult second;
    std::thread clerk([&] { second = GenerateSheets(other, params_); });
    // The commit follows only once the second session is blocked, which makes the overlap certain.
    // Its result is read after the join.
    WaitUntilBlocked(mine, other.BackendPid());
    mine.Commit();
    clerk.join();
    EXPECT_EQ(second.Count, 0);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM LSLPVed")), QStringLiteral("2"));
}

// An employee paid from two budgets: each budget's results reach that
// budget's sheet, the mark names the last, and he is closed for the month.
TEST_F(SheetGenerationTest, results_in_two_budgets_reach_both_budgets_sheets)
{
    // Employee 1 now has 1000 in budget 1 and 250 in budget 2, employee 4 has 40 and 60.
    Result(1, 50, 2, 250);
    Result(4, 50, 2, 60);
    params_.Podr = 3;
    TSheetGenResult result = Generate();
    EXPECT_EQ(result.Count, 2);
    EXPECT_EQ(Sheets(), QStringLiteral("1:3/0:1:1=1 1000.00,2 0.00 2:3/0:2:1=1 250.00"));
    // Sheets 1 and 2 both hold employee 1, and the mark keeps the later one. It closes him for
    // both budgets, so the list run below gives lines to employee 4 alone.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT VedCode FROM ZpClcEmp WHERE EmpCode=1")), QStringLiteral("2"));
    const QList<int> employees{1, 4};
    params_.Podr = 0;
    result = Generate(&employees);
    EXPECT_EQ(result.Count, 2) << "employee 4 only, in both budgets";
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(VedCode || ':' || EmpCode || ' ' || SalSum::numeric(19,2), ','"
                                    " ORDER BY VedCode) FROM LSLPVed WHERE VedCode>2")),
              QStringLiteral("3:4 40.00,4:4 60.00"));
    EXPECT_EQ(Generate(&employees).Count, 0) << "nobody is paid twice";
    // The sheet his mark names goes: the mark passes to his other sheet,
    // and the next generation pays his budget 2 again, not budget 1.
    Exec(QStringLiteral("DELETE FROM LSHPVed WHERE VedKey=2"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT VedCode FROM ZpClcEmp WHERE EmpCode=1")), QStringLiteral("1"));
    params_.Podr = 3;
    result = Generate();
    // His remaining line on sheet 1 still counts as the payment of budget 1, so just the 250 of
    // budget 2 is generated again.
    EXPECT_EQ(result.Count, 1);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(EmpCode || ' ' || SalSum::numeric(19,2), ',') FROM LSLPVed"
                                    " WHERE VedCode=%1")
                         .arg(result.First)),
              QStringLiteral("1 250.00"));
    // A calculation closed by hand (a mark that names no sheet) gets no line.
    Exec(QStringLiteral("DELETE FROM LSHPVed; UPDATE ZpClcEmp SET VedCode=999 WHERE EmpCode=2"));
    // With no sheet left to pass the mark to, it falls back to 0 and employee 1 can be paid in
    // both budgets again. Employee 2 keeps his 999 and gets no line, although he has an accrual in
    // subdivision 3.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT VedCode FROM ZpClcEmp WHERE EmpCode=1")), QStringLiteral("0"));
    EXPECT_EQ(Generate().Count, 2);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(DISTINCT EmpCode::text, ',') FROM LSLPVed")),
              QStringLiteral("1"));
}

// The account boxes and the bank as the generation reads them, over the
// employees 1 (account, bank 1), 2 (no account) and 3 (account, bank 2).
TEST_F(SheetGenerationTest, the_account_filter_and_the_bank_choose_the_employees_paid)
{
    Exec(QStringLiteral("UPDATE ZpEmp SET Account='40817810000000000001', BankId=1 WHERE KeyEmp=1;"
                        "UPDATE ZpEmp SET Account='40817810000000000003', BankId=2 WHERE KeyEmp=3"));
    const QList<int> employees{1, 2, 3};
    params_.Bud = 1;
    // The account filter is 0 for everyone, 1 for those with an account and 2 for those without.
    // The bank counts once several banks are in use, and bank 0 then means employees without a
    // bank: {0, true, 0} pays employee 2.
    const struct {
        int accounts;
        bool severalBanks;
        int bank;
        const char* paid;
    } cases[] = {{0, false, 0, "1,2,3"}, {1, false, 0, "1,3"}, {2, false, 0, "2"},
                 {0, true, 2, "3"},      {0, true, 0, "2"},    {1, true, 1, "1"}};
    for (const auto& c : cases) {
        params_.AccountFilter = c.accounts;
        params_.SeveralBanks = c.severalBanks;
        params_.BankId = c.bank;
        PgConnection& connection = database_.Connection();
        // The rollback undoes sheets and marks after each case, so every case chooses among the
        // same three unpaid employees. The lines must be read on this connection, as other
        // sessions cannot see uncommitted rows.
        connection.Begin();
        Generate(&employees);
        // Seen inside the generation's transaction, which is rolled back.
        EXPECT_EQ(connection.Exec(QStringLiteral("SELECT string_agg(EmpCode::text, ',' ORDER BY EmpCode) FROM LSLPVed"))
                      .ValueAt(0, 0)
                      .toString(),
                  QString::fromLatin1(c.paid))
            << c.accounts << " " << c.severalBanks << " " << c.bank;
        connection.Rollback();
    }
}

TEST_F(SheetGenerationTest, a_period_other_than_the_calculation_month_is_refused)
{
    // The sheet's period is February while the calculation month stays March. The planning step
    // must refuse with the same text as the generation, so the clerk is stopped before anything is
    // calculated.
    params_.VedPer = TDateTime::FromDate(2024, 2, 1);
    EXPECT_EQ(Generate().Refusal, QStringLiteral("Период ведомости должен совпадать с расчетным периодом"));
    EXPECT_EQ(PlanSheetGenCalc(database_.Connection(), params_).Refusal,
              QStringLiteral("Период ведомости должен совпадать с расчетным периодом"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM LSHPVed")), QStringLiteral("0"));
}

TEST_F(SheetGenerationTest, without_a_to_pay_code_nothing_is_made_and_nobody_is_closed)
{
    // Two ways to have no usable code: 0 is not set, and 777 is not among the codes in ZpNu.
    for (int code : {0, 777}) {
        SCOPED_TRACE(code);
        params_.NuCode = code;
        const TSheetGenResult refused = Generate();
        EXPECT_EQ(refused.Refusal, kSheetPayCodeRefusal);
        // The message has to name the setting, so that the user knows what to fill in.
        EXPECT_TRUE(refused.Refusal.contains(QStringLiteral("\"Код Н/У к выдаче\"")));
        EXPECT_EQ(PlanSheetGenCalc(database_.Connection(), params_).Refusal, kSheetPayCodeRefusal);
        EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM LSHPVed")), QStringLiteral("0"));
        // A mark without a sheet would close the employee unpaid, so a refusal must leave no
        // marks. The run with code 50 at the end depends on this.
        EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM ZpClcEmp")), QStringLiteral("0"));
    }
    params_.NuCode = 50;
    EXPECT_EQ(Generate().Count, 4) << "once the code is set, the month is paid";
}

// "Создать проводки": each sheet kept gets its accounting documents in the
// generation's transaction, under its own number and dates.
TEST_F(SheetGenerationTest, postings_are_made_for_every_sheet_kept)
{
    // Code 1, the accrual, is the one with a configured posting, so the amount posted is the 800
    // accrued to employee 3 and not the 500 he is paid.
    Exec(QStringLiteral("INSERT INTO ZpCfgProv (NuCode, Deb, Cre, Oper) VALUES (1, '401.20', '302.11', 1)"));
    Result(3, 1, 1, 800);
    params_.Podr = 5;
    params_.VedNum = QStringLiteral("70");
    params_.Postings = true;
    params_.PostingContext.PlanId = QStringLiteral("1");
    params_.PostingContext.Place = QStringLiteral("1");
    params_.PostingContext.Shuser = QStringLiteral("kassir");
    // Both sheets of subdivision 5 are kept, but the budget 2 sheet holds employee 5, who has no
    // result of code 1. One document is therefore expected, for sheet 1 with the typed number 70.
    ASSERT_EQ(Generate().Count, 2);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(HDoc_Id || ':' || NumDoc || ' ' || DateDoc || ' ' || DateReg"
                                    " || ' ' || Deb || '/' || Cre || ' ' || SumDoc::numeric(19,2) || ' ' || Shuser,"
                                    " ',' ORDER BY HDoc_Id) FROM BuhOperDoc WHERE HTable_Id='LSHPVed'")),
              QStringLiteral("1:70 2024-04-05 2024-03-01 401.20/302.11 800.00 kassir"));
    EXPECT_EQ(
        Scalar(QStringLiteral("SELECT string_agg(HDoc_Id || ':' || btrim(NumDoc) || ' ' || Deb || '/' || Cre || ' '"
                              " || SumPrv::numeric(19,2), ',' ORDER BY HDoc_Id) FROM BUHPROV"
                              " WHERE HTable_Id='LSHPVed'")),
        QStringLiteral("1:70 401.20/302.11 800.00"))
        << "the card's postings page shows them";
}

// Postings are registered on the sheet's period: a budget closed for it
// refuses the whole run, and nothing of it is written.
TEST_F(SheetGenerationTest, postings_into_a_closed_period_refuse_the_generation)
{
    Exec(QStringLiteral("INSERT INTO ZpCfgProv (NuCode, Deb, Cre, Oper) VALUES (1, '401.20', '302.11', 1)"));
    Result(3, 1, 1, 800);
    params_.Podr = 5;
    params_.Postings = true;
    params_.PostingContext.PlanId = QStringLiteral("1");
    params_.PostingContext.Place = QStringLiteral("1");
    // Budget 2 refuses the run although its sheet has nothing to post, and budget 7 has no sheet
    // and so does not matter. The successful case stands last because it writes sheets and marks
    // that would leave later cases nobody to pay.
    const struct {
        int closedBudget;
        bool refused;
    } cases[] = {{2, true}, {1, true}, {7, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.closedBudget);
        // Returns the first open day of a budget. For the closed one this is 1 April, later than
        // the period 1 March; the others are open from 1 January. The lambda refers to this pass's
        // case and is replaced on the next pass before it is called again.
        params_.PostingsOpenFrom = [&](int budget) {
            return budget == c.closedBudget ? TDateTime::FromDate(2024, 4, 1) : TDateTime::FromDate(2024, 1, 1);
        };
        const TSheetGenResult result = Generate();
        EXPECT_EQ(result.Refusal, c.refused ? kSheetClosedPeriodRefusal : QString());
        EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM LSHPVed")), QString::fromLatin1(c.refused ? "0" : "2"));
        EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM ZpClcEmp")), QString::fromLatin1(c.refused ? "0" : "2"));
        EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM BUHPROV")), QString::fromLatin1(c.refused ? "0" : "1"));
    }
}

TEST_F(SheetGenerationTest, a_calculation_brings_its_default_expense_item)
{
    // Calculation 2 is linked to an expense item and calculation 1 to another calculation. Both
    // links share the table TblToTbl, so the lookup has to check the kind of target and not just
    // the source.
    Exec(QStringLiteral("INSERT INTO ZpShz (ID, Shifr, Name) VALUES (9, '9', 'Аванс');"
                        "INSERT INTO TblToTbl (SrcTbl, SrcId, DstTbl, DstId) VALUES ('ZpCalcs', 2, 'ZpShz', 9),"
                        " ('ZpCalcs', 1, 'ZpCalcs', 2)"));
    EXPECT_EQ(DefaultExpenseItem(database_.Connection(), 2), 9);
    EXPECT_EQ(DefaultExpenseItem(database_.Connection(), 1), 0) << "a link to a calculation is no expense item";
    EXPECT_EQ(DefaultExpenseItem(database_.Connection(), 0), 0);
}

TEST(RecentComments, keep_the_latest_first_and_at_most_thirty_two)
{
    QStringList recent;
    // Fills the list exactly to its limit, so the next new comment must push one out.
    for (int i = 1; i <= 32; ++i)
        recent = PushRecentComment(recent, QStringLiteral("Комментарий %1").arg(i));
    ASSERT_EQ(recent.size(), 32);
    EXPECT_EQ(recent.first(), QStringLiteral("Комментарий 32"));
    EXPECT_EQ(recent.last(), QStringLiteral("Комментарий 1"));
    recent = PushRecentComment(recent, QStringLiteral("Аванс 'март' \\ --"));
    EXPECT_EQ(recent.size(), 32);
    EXPECT_EQ(recent.first(), QStringLiteral("Аванс 'март' \\ --"));
    EXPECT_EQ(recent.last(), QStringLiteral("Комментарий 2")) << "the 33rd drops the oldest";
    // The spaces around the text are trimmed before comparing, so this counts as the comment
    // already in the list. It moves to the front and nothing is dropped.
    recent = PushRecentComment(recent, QStringLiteral(" Комментарий 20 "));
    EXPECT_EQ(recent.size(), 32);
    EXPECT_EQ(recent.first(), QStringLiteral("Комментарий 20")) << "a known comment moves up";
    EXPECT_EQ(recent.count(QStringLiteral("Комментарий 20")), 1);
    // An empty comment leaves the list as it is, and so does one with a semicolon, which would
    // split into two entries when the list is read back.
    EXPECT_EQ(PushRecentComment(recent, QString()), recent);
    EXPECT_EQ(PushRecentComment(recent, QStringLiteral("а;б")), recent) << "the list is kept ';'-joined";
}

} // namespace
