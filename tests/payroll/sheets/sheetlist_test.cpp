/*
 * Runs the sheet list's operations against a PostgreSQL database and compares the stored rows with
 * expected text. The fixture builds one open sheet of March 2024, each test changes it with plain
 * SQL, calls one operation and reads back lines, header totals and links. Two connections take
 * part: database_ runs the operations in single-user tests, while the concurrency tests hold a
 * transaction open on it and run the operation through db_ in a second thread. Failure tests
 * install a trigger that raises an error midway and then check that nothing was kept.
 */
#include "payroll/sheets/sheetlist.h"

#include "tests/payroll/lockwait.h"
#include "tests/payroll/sheets/sheetdata.h"
#include "tests/support/literals.h"

#include <thread>

namespace {

// Sheet 1 of March: employee 1 with 1500.50 to pay, employee 2 with 200
// on deponent, employee 3 with 300 paid; every line's employee marked with
// the sheet in his calculation of March.
class SheetListTest : public SheetDataTest {
protected:
    void SetUp() override
    {
        // The base fixture comes first, because Sheet and Exec below write into the database it
        // prepares.
        SheetDataTest::SetUp();
        // The three amounts add up to 1500.50 + 200 + 300 = 2000.50, the first figure Totals() is
        // expected to give in every line case.
        Sheet(1, QStringLiteral("1"), QStringLiteral("2024-03-01"),
              {{1, QStringLiteral("1500.5")}, {2, QStringLiteral("200")}, {3, QStringLiteral("300")}});
        // Lines and header are set by separate updates, so the header's PaySum 300 and DepSum 200
        // must be kept equal to the sums of the lines by hand. A changed amount here changes the
        // expected strings throughout the tests below.
        Exec(QStringLiteral("UPDATE LSLPVed SET DepSum=200 WHERE EmpCode=2;"
                            "UPDATE LSLPVed SET PaySum=300 WHERE EmpCode=3;"
                            "UPDATE LSHPVed SET PaySum=300, DepSum=200 WHERE VedKey=1;"
                            "INSERT INTO ZpClcEmp (EmpCode, CalcMY, ClcID, VedCode) VALUES"
                            " (1, '2024-03-01', 1, 1), (2, '2024-03-01', 1, 1), (3, '2024-03-01', 1, 1)"));
    }
    // Turns an employee of a sheet into the line key that ApplyLineOperation takes. The sheet has
    // to be given when the employee stands on more than one, as employee 1 does in several tests.
    int Line(int emp, int sheet = 1)
    {
        return Scalar(QStringLiteral("SELECT ikey FROM LSLPVed WHERE VedCode=%1 AND EmpCode=%2").arg(sheet).arg(emp))
            .toInt();
    }
    // Shows a whole sheet as one string, such as "1:0.00/0.00 2:0.00/200.00 3:300.00/0.00" for
    // employee:paid/deponent after SetUp. COALESCE matters: a NULL amount would make the
    // concatenation NULL, and string_agg would silently drop that employee.
    QString Lines(int sheet = 1)
    {
        return Scalar(QStringLiteral("SELECT string_agg(EmpCode || ':' || COALESCE(PaySum,0)::numeric(19,2) || '/' ||"
                                     " COALESCE(DepSum,0)::numeric(19,2), ' ' ORDER BY EmpCode) FROM LSLPVed"
                                     " WHERE VedCode=%1")
                          .arg(sheet));
    }
    // Gives the header's own stored sums in the order salary, paid, deponent, "2000.50 300.00
    // 200.00" after SetUp. They are read from LSHPVed and not added up from the lines, so
    // comparing both shows whether an operation kept them in step.
    QString Totals(int sheet = 1)
    {
        return Scalar(QStringLiteral("SELECT SalSum::numeric(19,2) || ' ' || PaySum::numeric(19,2) || ' ' ||"
                                     " DepSum::numeric(19,2) FROM LSHPVed WHERE VedKey=%1")
                          .arg(sheet));
    }
    // March 2024, the month of the fixture's sheet, is the current month, and the right to delete
    // in a closed period is withheld. Tests of an earlier month move the sheet back to February
    // and leave this date alone.
    TSheetDeleteRules rules_{D(2024, 3, 1), false};
};

// One operation with the state it must leave: lines in the format of Lines(), totals in that of
// Totals().
struct LineCase {
    const char* name;
    TLineOperation operation;
    // Employees and not line keys, because the parameters are built before SetUp has made any
    // line.
    QList<int> employees;
    const char* lines;
    const char* totals;
    // Counts the lines really altered, not the keys passed: undoing deponents for employees 1, 2
    // and 3 gives 1, since only employee 2 is on deponent.
    int changed;
};

class LineOperations : public SheetListTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(LineOperations, change_the_lines_and_the_sheet_totals_follow)
{
    const LineCase& c = GetParam();
    QList<int> keys;
    // Keys keep the order of the case, so {3, 1} passes employee 3's line first.
    for (int emp : c.employees)
        keys << Line(emp);
    EXPECT_EQ(ApplyLineOperation(database_.Connection(), keys, c.operation), c.changed);
    EXPECT_EQ(Lines(), QString::fromUtf8(c.lines));
    EXPECT_EQ(Totals(), QString::fromUtf8(c.totals));
}

// SalSum stays 2000.50 in each case; amounts only move between unpaid, paid and deponent. Putting
// employees 3 and 1 on deponent moves the 300 already paid and the 1500.50 unpaid, so DepSum
// becomes 200 + 300 + 1500.50 = 2000.50 and PaySum 0. Paying employee 2 takes his 200 off deponent
// and gives PaySum 300 + 200 = 500. Paying the already paid employee 3 changes nothing and counts
// 0.
INSTANTIATE_TEST_SUITE_P(SheetList, LineOperations,
                         ::testing::Values(LineCase{"pay_a_deponent_line",
                                                    TLineOperation::Pay,
                                                    {2},
                                                    "1:0.00/0.00 2:200.00/0.00 3:300.00/0.00",
                                                    "2000.50 500.00 0.00",
                                                    1},
                                           LineCase{"pay_a_paid_line_changes_nothing",
                                                    TLineOperation::Pay,
                                                    {3},
                                                    "1:0.00/0.00 2:0.00/200.00 3:300.00/0.00",
                                                    "2000.50 300.00 200.00",
                                                    0},
                                           LineCase{"deponent_of_a_paid_line",
                                                    TLineOperation::Deponent,
                                                    {3, 1},
                                                    "1:0.00/1500.50 2:0.00/200.00 3:0.00/300.00",
                                                    "2000.50 0.00 2000.50",
                                                    2},
                                           LineCase{"undo_every_deponent",
                                                    TLineOperation::UndoDeponent,
                                                    {1, 2, 3},
                                                    "1:0.00/0.00 2:0.00/0.00 3:300.00/0.00",
                                                    "2000.50 300.00 0.00",
                                                    1},
                                           LineCase{"undo_payments",
                                                    TLineOperation::UndoPay,
                                                    {1, 2, 3},
                                                    "1:0.00/0.00 2:0.00/200.00 3:0.00/0.00",
                                                    "2000.50 0.00 200.00",
                                                    1}),
                         [](const ::testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

TEST_F(SheetListTest, lines_of_a_closed_sheet_are_left_as_they_are)
{
    // Employee 1 now has a line on both sheets, so one call can mix a line of a closed sheet with
    // one of an open sheet.
    Sheet(2, QStringLiteral("2"), QStringLiteral("2024-03-01"), {{1, QStringLiteral("10")}});
    Exec(QStringLiteral("UPDATE LSHPVed SET ClsDate='2024-04-01' WHERE VedKey=2"));
    // The closed sheet's line is skipped without failing the call, and the line of sheet 1 is
    // still put on deponent, hence 1 for two keys.
    EXPECT_EQ(ApplyLineOperation(database_.Connection(), {Line(1, 2), Line(1)}, TLineOperation::Deponent), 1);
    EXPECT_EQ(Lines(2), QStringLiteral("1:0.00/0.00"));
    EXPECT_EQ(Totals(2), QStringLiteral("10.00 0.00 0.00"));
    EXPECT_EQ(Lines(), QStringLiteral("1:0.00/1500.50 2:0.00/200.00 3:300.00/0.00"));
}

TEST_F(SheetListTest, a_line_paid_while_another_clerk_closes_the_sheet_is_left_closed)
{
    PgConnection& mine = database_.Connection();
    PgConnection& other = db_.Connection();
    // The key is looked up before the transaction starts, so the second thread has nothing to do
    // but the operation itself.
    const int line = Line(1);
    mine.Begin();
    // The uncommitted update keeps a row lock on the header. The other connection can't change or
    // lock that row until the commit, which is how the two clerks are made to overlap.
    mine.Exec(QStringLiteral("UPDATE LSHPVed SET ClsDate='2024-04-02' WHERE VedKey=1"));
    // Starts at -1, a value no count can have, so that the expected 0 can only come from the call.
    int changed = -1;
    std::thread clerk([&] { changed = ApplyLineOperation(other, {line}, TLineOperation::Pay); });
    // The commit must not come before the second clerk is really waiting. Otherwise he could
    // simply find the sheet closed from the start, and the case of closing during his operation
    // would go untested.
    WaitUntilBlocked(mine, other.BackendPid());
    mine.Commit();
    // changed is written in the thread and may be read only after the join.
    clerk.join();
    // Having waited, the operation has to judge the sheet by its committed state, closed, and not
    // by what it was when the call began.
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(Lines(), QStringLiteral("1:0.00/0.00 2:0.00/200.00 3:300.00/0.00"));
}

TEST_F(SheetListTest, a_failure_at_the_totals_leaves_the_lines_unchanged)
{
    // The trigger is created here, after SetUp has done its own update of LSHPVed, which it would
    // otherwise stop. It rejects any header update, so the operation breaks where the totals are
    // written.
    Exec(QStringLiteral(
        "CREATE FUNCTION sheet_fail() RETURNS trigger LANGUAGE plpgsql AS"
        " $$ BEGIN RAISE EXCEPTION 'отказ'; END $$;"
        "CREATE TRIGGER lshpved_fail BEFORE UPDATE ON LSHPVed FOR EACH ROW EXECUTE FUNCTION sheet_fail()"));
    EXPECT_ANY_THROW(ApplyLineOperation(database_.Connection(), {Line(1)}, TLineOperation::Pay));
    // The line of employee 1 shows 0.00 paid again, so the line change and the totals belong to
    // one transaction.
    EXPECT_EQ(Lines(), QStringLiteral("1:0.00/0.00 2:0.00/200.00 3:300.00/0.00"));
}

// A state in which deleting sheet 1 has to be refused, with the exact message the clerk gets.
struct DeleteCase {
    const char* name;
    // Appended to an INSERT that already ends in a semicolon, so it has to be a complete statement
    // of its own.
    const char* setup;
    // Becomes DeleteInClosedPeriod of the rules for this case.
    bool right;
    const char* message;
};

class DeleteRefusals : public SheetListTest, public ::testing::WithParamInterface<DeleteCase> {};

TEST_P(DeleteRefusals, delete_nothing_and_say_why)
{
    const DeleteCase& c = GetParam();
    // Sheet 2 with one line becomes a child of sheet 1 through the TblToTbl row below: SrcId is
    // the parent, DstId the child.
    Sheet(2, QStringLiteral("2"), QStringLiteral("2024-03-01"), {{1, QStringLiteral("5")}}, 2);
    Exec(QStringLiteral("INSERT INTO TblToTbl (SrcTbl, SrcId, DstTbl, DstId) VALUES ('LSHPVed', 1, 'LSHPVed', 2);")
         + QString::fromUtf8(c.setup));
    rules_.DeleteInClosedPeriod = c.right;
    // The third argument asks for the children to go too, which is what brings the closed sheet 2
    // into the closed_child case.
    const TSheetResult result = DeleteSheetFromList(database_.Connection(), 1, true, rules_);
    EXPECT_FALSE(result.Done);
    EXPECT_EQ(result.Message, QString::fromUtf8(c.message));
    // Two headers, 3 + 1 = 4 lines and the three employee marks of sheet 1 all remain: a refusal
    // must come before anything is removed, or undo it.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM LSHPVed")), QStringLiteral("2"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM LSLPVed")), QStringLiteral("4"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM ZpClcEmp WHERE VedCode=1")), QStringLiteral("3"));
}

// The closed case has the right granted, which shows that the right covers an earlier month but
// not a closed sheet. In closed_child sheet 1 itself is open and of the current month, so the
// child alone causes the refusal.
INSTANTIATE_TEST_SUITE_P(
    SheetList, DeleteRefusals,
    ::testing::Values(
        DeleteCase{"closed", "UPDATE LSHPVed SET ClsDate='2024-04-01' WHERE VedKey=1", true, "Ведомость закрыта"},
        DeleteCase{"earlier_month_without_the_right", "UPDATE LSHPVed SET VedPer='2024-02-01' WHERE VedKey=1", false,
                   "Нет права на удаление ведомости в закрытом периоде"},
        DeleteCase{"closed_child", "UPDATE LSHPVed SET ClsDate='2024-04-01' WHERE VedKey=2", false,
                   "Дочерняя ведомость № 2 закрыта"}),
    [](const ::testing::TestParamInfo<DeleteCase>& info) { return std::string(info.param.name); });

TEST_F(SheetListTest, a_sheet_of_an_earlier_month_is_deleted_with_the_right)
{
    Exec(QStringLiteral("UPDATE LSHPVed SET VedPer='2024-02-01'"));
    rules_.DeleteInClosedPeriod = true;
    EXPECT_TRUE(DeleteSheetFromList(database_.Connection(), 1, false, rules_).Done);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM LSHPVed")), QStringLiteral("0"));
    // Deleting a sheet that no longer exists is answered with a message in the result, not with an
    // exception.
    EXPECT_EQ(DeleteSheetFromList(database_.Connection(), 1, false, rules_).Message,
              QStringLiteral("Ведомость не найдена"));
}

// What a sheet of a month already passed takes with it: the results its
// closing wrote (code 7900 of the role, its month, calculation, budget 5 and
// place 1, for its employees), and nothing else of their month.
TEST_F(SheetListTest, a_sheet_of_an_earlier_month_takes_only_the_results_its_closing_wrote)
{
    // The rows with 20 to 80 each differ from employee 1's matching row, apart from the amount, in
    // a single column, so the amount missing from the result names the condition that was not
    // applied. Employee 3's row has a NULL ZdCode and goes like the one with 0: both mean that no
    // task is set.
    Exec(QStringLiteral("UPDATE LSHPVed SET VedPer='2024-02-01';"
                        "INSERT INTO ZpRez (EmpCode, NuCode, CalcMY, Rez, ClcID, Bud, Place, Calced, ZdCode) VALUES"
                        " (1, 7900, '2024-02-01', 1500.5, 1, 5, 1, 0, 0)," // paid by this sheet: goes
                        " (3, 7900, '2024-02-01', 300, 1, 5, 1, 0, NULL)," // paid by this sheet: goes
                        " (1, 1, '2024-02-01', 1500.5, 1, 5, 1, 1, 0),"    // the accrual
                        " (1, 7900, '2024-02-01', 20, 1, 6, 1, 0, 0),"     // another budget's sheet
                        " (1, 7900, '2024-02-01', 30, 2, 5, 1, 0, 0),"     // another calculation
                        " (1, 7900, '2024-03-01', 40, 1, 5, 1, 0, 0),"     // another month
                        " (1, 7900, '2024-02-01', 50, 1, 5, 1, 1, 0),"     // calculated
                        " (1, 7900, '2024-02-01', 60, 1, 5, 1, 0, 9),"     // of a task
                        " (1, 7900, '2024-02-01', 70, 1, 5, 2, 0, 0),"     // another place
                        " (4, 7900, '2024-02-01', 80, 1, 5, 1, 0, 0)"));   // not on the sheet
    // Ten rows less the two the sheet takes leaves eight. The 1500.50 still here is the accrual
    // under code 1, not the equal amount under 7900.
    const QString kept = QStringLiteral("20.00 30.00 40.00 50.00 60.00 70.00 80.00 1500.50");
    const auto results = [this] {
        // Sorting by the number and not by its text is what puts 1500.50 last.
        return Scalar(QStringLiteral("SELECT string_agg(Rez::numeric(19,2)::text, ' ' ORDER BY Rez) FROM ZpRez"));
    };
    rules_.DeleteInClosedPeriod = true;
    // A fatal check, since the results compared below say nothing if the sheet was not deleted.
    ASSERT_TRUE(DeleteSheetFromList(database_.Connection(), 1, false, rules_).Done);
    EXPECT_EQ(results(), kept);

    // A sheet of the current month is paid by nothing yet that it could take.
    Sheet(2, QStringLiteral("2"), QStringLiteral("2024-03-01"), {{1, QStringLiteral("40")}});
    // Sheet 2 has the employee, month and amount of the 40.00 result under code 7900, and that
    // result must still stay because the month is the current one.
    ASSERT_TRUE(DeleteSheetFromList(database_.Connection(), 2, false, rules_).Done);
    EXPECT_EQ(results(), kept);
}

TEST_F(SheetListTest, deleting_a_parent_takes_its_children_only_when_asked)
{
    Sheet(2, QStringLiteral("2"), QStringLiteral("2024-03-01"), {{1, QStringLiteral("5")}}, 2);
    Sheet(3, QStringLiteral("3"), QStringLiteral("2024-03-01"), {{2, QStringLiteral("7")}}, 2);
    // Sheet 2 gets two parents, 1 and 3, so deleting one of them can be tried without the children
    // and then the other with them. Its employee 1 is marked in calculation 2, apart from his mark
    // for sheet 1 in calculation 1.
    Exec(QStringLiteral("INSERT INTO TblToTbl (SrcTbl, SrcId, DstTbl, DstId) VALUES ('LSHPVed', 1, 'LSHPVed', 2),"
                        " ('LSHPVed', 3, 'LSHPVed', 2);"
                        "INSERT INTO ZpClcEmp (EmpCode, CalcMY, ClcID, VedCode) VALUES (1, '2024-03-01', 2, 2)"));
    EXPECT_EQ(ChildSheetCount(database_.Connection(), 1), 1);
    // Sheet 2 stands only on the DstId side of the links, and a sheet's parents don't count as its
    // children.
    EXPECT_EQ(ChildSheetCount(database_.Connection(), 2), 0);

    ASSERT_TRUE(DeleteSheetFromList(database_.Connection(), 1, false, rules_).Done);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(VedKey::text, ' ' ORDER BY VedKey) FROM LSHPVed")),
              QStringLiteral("2 3"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(DISTINCT VedCode::text, ' ') FROM LSLPVed")),
              QStringLiteral("2 3"));
    // The marks are kept with VedCode reset to 0 and are not deleted. The mark 1:2:2 of employee 1
    // belongs to sheet 2 and keeps its sheet.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(EmpCode || ':' || ClcID || ':' || VedCode, ' ' ORDER BY"
                                    " EmpCode, ClcID) FROM ZpClcEmp")),
              QStringLiteral("1:1:0 1:2:2 2:1:0 3:1:0"))
        << "the deleted sheet's employees may be put on a new sheet";

    // Now the children are asked for, so sheet 2 goes with sheet 3 and nothing is left, including
    // links that named sheet 1.
    ASSERT_TRUE(DeleteSheetFromList(database_.Connection(), 3, true, rules_).Done);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM LSHPVed")), QStringLiteral("0"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM LSLPVed")), QStringLiteral("0"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM ZpClcEmp WHERE VedCode<>0")), QStringLiteral("0"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM TblToTbl WHERE SrcTbl='LSHPVed'")), QStringLiteral("0"));
}

TEST_F(SheetListTest, a_failure_at_the_parents_delete_leaves_the_children)
{
    Sheet(2, QStringLiteral("2"), QStringLiteral("2024-03-01"), {{1, QStringLiteral("5")}}, 2);
    // The trigger fails for sheet 1 alone and lets the child's delete through. RETURN OLD is
    // needed for that, since a BEFORE DELETE trigger that returns NULL makes PostgreSQL skip the
    // row.
    Exec(QStringLiteral(
        "INSERT INTO TblToTbl (SrcTbl, SrcId, DstTbl, DstId) VALUES ('LSHPVed', 1, 'LSHPVed', 2);"
        "CREATE FUNCTION sheet_fail() RETURNS trigger LANGUAGE plpgsql AS"
        " $$ BEGIN IF OLD.VedKey=1 THEN RAISE EXCEPTION 'отказ'; END IF; RETURN OLD; END $$;"
        "CREATE TRIGGER lshpved_fail BEFORE DELETE ON LSHPVed FOR EACH ROW EXECUTE FUNCTION sheet_fail()"));
    EXPECT_ANY_THROW(DeleteSheetFromList(database_.Connection(), 1, true, rules_));
    // Both headers, all 3 + 1 lines and the link are there, so parent and children are deleted in
    // one transaction.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM LSHPVed")), QStringLiteral("2"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM LSLPVed")), QStringLiteral("4"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM TblToTbl")), QStringLiteral("1"));
}

TEST_F(SheetListTest, deleting_a_child_removes_only_its_link)
{
    Sheet(2, QStringLiteral("2"), QStringLiteral("2024-03-01"), {{1, QStringLiteral("5")}}, 2);
    Exec(QStringLiteral("INSERT INTO TblToTbl (SrcTbl, SrcId, DstTbl, DstId) VALUES ('LSHPVed', 1, 'LSHPVed', 2)"));
    // Even with the children asked for, the delete follows links from parent to child only: sheet
    // 1, the parent, keeps its header and lines.
    ASSERT_TRUE(DeleteSheetFromList(database_.Connection(), 2, true, rules_).Done);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(VedKey::text, ' ') FROM LSHPVed")), QStringLiteral("1"));
    EXPECT_EQ(Lines(), QStringLiteral("1:0.00/0.00 2:0.00/200.00 3:300.00/0.00"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM TblToTbl")), QStringLiteral("0"));
}

TEST_F(SheetListTest, a_sheet_closed_by_another_clerk_meanwhile_is_not_deleted)
{
    PgConnection& mine = database_.Connection();
    PgConnection& other = db_.Connection();
    mine.Begin();
    // As in the payment test, the open transaction holds the header's row lock, and the delete on
    // the other connection has to wait for it.
    mine.Exec(QStringLiteral("UPDATE LSHPVed SET ClsDate='2024-04-02' WHERE VedKey=1"));
    TSheetResult second;
    // The thread reads rules_ by reference, so the fixture must leave it alone until the join.
    std::thread clerk([&] { second = DeleteSheetFromList(other, 1, true, rules_); });
    WaitUntilBlocked(mine, other.BackendPid());
    mine.Commit();
    clerk.join();
    EXPECT_FALSE(second.Done);
    // The waiting delete sees the closing date after the commit and refuses with the ordinary
    // message for a closed sheet.
    EXPECT_EQ(second.Message, QStringLiteral("Ведомость закрыта"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM LSLPVed")), QStringLiteral("3"));
}

TEST_F(SheetListTest, svod_and_inkas_change_only_on_open_sheets)
{
    Sheet(2, QStringLiteral("2"), QStringLiteral("2024-03-01"), {{1, QStringLiteral("5")}});
    Exec(QStringLiteral("UPDATE LSHPVed SET ClsDate='2024-04-01' WHERE VedKey=2"));
    // Of the two sheets only the open one is changed; the closed sheet 2 is passed over without an
    // error.
    EXPECT_EQ(SetSheetsSvod(database_.Connection(), {1, 2}, true), 1);
    EXPECT_EQ(SetSheetsSvod(database_.Connection(), {1}, true), 0) << "already set";
    EXPECT_TRUE(ToggleSheetFlag(database_.Connection(), 1, QStringLiteral("InKas")));
    // False reports that the closed sheet was not changed.
    EXPECT_FALSE(ToggleSheetFlag(database_.Connection(), 2, QStringLiteral("Svod")));
    // Each entry reads key:Svod InKas with no space between the flags, so "1:11" is sheet 1 with
    // both set and "2:00" the untouched closed sheet.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(VedKey || ':' || COALESCE(Svod,0) || COALESCE(InKas,0), ' '"
                                    " ORDER BY VedKey) FROM LSHPVed")),
              QStringLiteral("1:11 2:00"));
    // The result is true although the flag goes from 1 to 0: it tells that the toggle took place,
    // not the new value.
    EXPECT_TRUE(ToggleSheetFlag(database_.Connection(), 1, QStringLiteral("Svod")));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Svod FROM LSHPVed WHERE VedKey=1")), QStringLiteral("0"));
}

TEST_F(SheetListTest, the_expense_item_changes_on_every_result_of_the_sheets_employees)
{
    // Two rows match the sheet's month and calculation 1, one for each of employees 1 and 2. The
    // other two belong to calculation 2 and to February and must keep item 8.
    Exec(QStringLiteral("INSERT INTO ZpRez (EmpCode, NuCode, CalcMY, RepMY, Rez, ClcID, ShzCode) VALUES"
                        " (1, 1, '2024-03-01', '2024-03-01', 100, 1, 8), (2, 1, '2024-03-01', '2024-03-01', 50, 1, 8),"
                        " (1, 1, '2024-03-01', '2024-03-01', 70, 2, 8), (1, 1, '2024-02-01', '2024-02-01', 60, 1, 8)"));
    EXPECT_EQ(SheetExpenseItem(database_.Connection(), 1), 8);
    // A sheet that does not exist gives 0 and no error.
    EXPECT_EQ(SheetExpenseItem(database_.Connection(), 99), 0);
    EXPECT_EQ(ChangeSheetExpenseItem(database_.Connection(), 1, 9), 2);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(EmpCode || ':' || ClcID || ':' || CalcMY || ':' || ShzCode,"
                                    " ' ' ORDER BY EmpCode, ClcID, CalcMY) FROM ZpRez")),
              QStringLiteral("1:1:2024-02-01:8 1:1:2024-03-01:9 1:2:2024-03-01:8 2:1:2024-03-01:9"));
}

TEST_F(SheetListTest, the_analytics_show_more_withheld_than_accrued_as_a_total_withheld)
{
    // The three rows of 999 must stay out of employee 1's analytics: one is of calculation 2, one
    // of employee 2, one under code 7900. The 600 and 400 share code and subdivision and have to
    // merge into one row of 1000.
    Exec(QStringLiteral(
        "INSERT INTO ZpNu (Code, NuType, Prz, Name) VALUES (20, 2, 0, 'НДФЛ'), (30, 3, 0, 'Перечислено');"
        "INSERT INTO subdivision (keysbd, shifr, name, path) VALUES (10, '10', 'Цех', '\\');"
        "INSERT INTO ZpRez (EmpCode, NuCode, CalcMY, RepMY, Rez, ClcID, Podr) VALUES"
        " (1, 1, '2024-03-01', '2024-03-01', 600, 1, 10), (1, 1, '2024-03-01', '2024-03-01', 400, 1, 10),"
        " (1, 20, '2024-03-01', '2024-03-01', 1000, 1, 10), (1, 30, '2024-03-01', '2024-03-01', 300, 1, 10),"
        " (1, 1, '2024-03-01', '2024-03-01', 999, 2, 10), (2, 1, '2024-03-01', '2024-03-01', 999, 1, 10),"
        " (1, 7900, '2024-03-01', '2024-03-01', 999, 1, 10)"));
    QStringList shown;
    // Code is filled in by its own arg call, because QString's arg with several arguments takes
    // strings only.
    for (const TLineAnalyticsRow& row : SheetLineAnalytics(database_.Connection(), 1, 1))
        shown << QStringLiteral("%1 %2 %3 %4 %5")
                     .arg(row.Code)
                     .arg(row.Name, row.SbdName, row.Nach.ToString(), row.Ud.ToString());
    // Accrued 1000 less withheld 1000 + 300 is -300, which the total row shows as 300 in the
    // withheld column with 0 accrued. The total has no subdivision, hence the two spaces after its
    // name.
    EXPECT_EQ(shown, (QStringList{QStringLiteral("1 Оклад Цех 1000.0000 0.0000"),
                                  QStringLiteral("20 НДФЛ Цех 0.0000 1000.0000"),
                                  QStringLiteral("30 Перечислено Цех 0.0000 300.0000"),
                                  QStringLiteral("0 ИТОГО  0.0000 300.0000")}));
}

} // namespace
