/*
 * Checks how payroll sheets are numbered, inserted, totalled, stored and deleted, against a real
 * database. Numbers continue within a year and a group of places: in these tests places 1 and 2
 * count together and place 3 stands apart. Rows are inserted directly by SQL or through the
 * functions under test, and the results are read back with queries or a second record object. One
 * test works on two connections at once, to show that numbering waits for a transaction still
 * open.
 */
#include "payroll/sheets/lsrecords.h"

#include "libmain/records/fldrec.h"
#include "libmain/util/dates.h"
#include "platform/exception.h"
#include "platform/pg/pgerror.h"
#include "tests/payroll/lockwait.h"
#include "tests/payroll/sheets/sheetdata.h"
#include "tests/support/literals.h"

#include <thread>

namespace {

// One case of numbering: the sheets that exist, the request and the number expected from it.
struct SheetNumberCase {
    const char* name;
    // Sheets (key, number, month, place) created in key order.
    QList<std::tuple<int, QString, QString, int>> sheets;
    // The sheet to leave out of the search, or 0 for none.
    int ownKey;
    // Only its year matters to the cases: it chooses the sheets to continue from.
    TDateTime date;
    QString expected;
    // GoogleTest finds this function by its name and prints the case's name in messages instead of
    // the bytes of the struct.
    friend void PrintTo(const SheetNumberCase& c, std::ostream* os) { *os << c.name; }
};

class NextSheetNumberTest : public SheetDataTest, public ::testing::WithParamInterface<SheetNumberCase> {};

TEST_P(NextSheetNumberTest, continues_the_last_numeric_number_of_the_year_and_branch)
{
    // The two strings go into one arg() call, which fills %2 and %3 together, so a percent sign
    // within a number could not be taken for a placeholder.
    for (const auto& [key, number, month, place] : GetParam().sheets)
        Exec(QStringLiteral("INSERT INTO LSHPVed (VedKey, VedNum, VedPer, Place) VALUES (%1, '%2', '%3', %4)")
                 .arg(key)
                 .arg(number, month)
                 .arg(place));
    EXPECT_EQ(NextSheetNumber(database_.Connection(), 1, GetParam().ownKey, GetParam().date), GetParam().expected);
}

// Numbers that are not plain digits are passed over: after 5, "12-А" and "3.1" the next is 6. The
// latest sheet counts, not the largest number: 40 followed by 7 gives 8. With the own sheet 2 left
// out, 5 and 6 give 6 again, so a sheet is offered its own number.
INSTANTIATE_TEST_SUITE_P(
    Cases, NextSheetNumberTest,
    ::testing::Values(
        SheetNumberCase{"no_sheets_in_the_year", {{1, "9", "2023-12-01", 1}}, 0, D(2024, 3, 5), "1"},
        SheetNumberCase{"only_signed_or_pointed_numbers",
                        {{1, "12-А", "2024-02-01", 1}, {2, "3.1", "2024-03-01", 1}, {3, "4,5", "2024-03-01", 1}},
                        0,
                        D(2024, 3, 5),
                        "1"},
        SheetNumberCase{"latest_numeric_after_later_non_numeric",
                        {{1, "5", "2024-01-01", 1}, {2, "12-А", "2024-02-01", 1}, {3, "3.1", "2024-03-01", 2}},
                        0,
                        D(2024, 3, 5),
                        "6"},
        SheetNumberCase{"the_latest_created_not_the_largest",
                        {{1, "40", "2024-01-01", 1}, {2, "7", "2024-02-01", 2}},
                        0,
                        D(2024, 3, 5),
                        "8"},
        SheetNumberCase{
            "december_and_the_next_january_both_start_at_one", {{1, "1", "2023-12-01", 1}}, 0, D(2024, 1, 10), "1"},
        SheetNumberCase{"december_continues_its_own_year", {{1, "1", "2023-12-01", 1}}, 0, D(2023, 12, 20), "2"},
        SheetNumberCase{"another_branch_does_not_count",
                        {{1, "5", "2024-01-01", 1}, {2, "77", "2024-02-01", 3}},
                        0,
                        D(2024, 3, 5),
                        "6"},
        SheetNumberCase{"the_own_sheet_does_not_count",
                        {{1, "5", "2024-01-01", 1}, {2, "6", "2024-02-01", 1}},
                        2,
                        D(2024, 3, 5),
                        "6"}),
    [](const auto& info) { return std::string(info.param.name); });

// Several sheets numbered at once, as one generation numbers its sheets:
// each the number the one before would leave, a typed number first.
TEST_F(SheetDataTest, numbers_taken_together_follow_one_another)
{
    // The later sheet has a number that is not numeric, so counting goes on from the 7.
    Exec(QStringLiteral("INSERT INTO LSHPVed (VedKey, VedNum, VedPer, Place) VALUES (1, '7', '2024-02-01', 1),"
                        " (2, '12-Б', '2024-02-01', 1)"));
    // A given number is trimmed and used first, and numeric ones are continued: 40, 41, 42. "12-А"
    // cannot be continued, so the rest go on from the stored 7 with 8 and 9. After ten nines the
    // next value would have eleven digits; its first ten, 1000000000, are expected.
    const struct {
        const char* given;
        int count;
        const char* numbers;
    } cases[] = {{"", 3, "8 9 10"},
                 {" 40 ", 3, "40 41 42"},
                 {"12-А", 3, "12-А 8 9"},
                 {"9999999999", 2, "9999999999 1000000000"},
                 {"", 0, ""},
                 {"5", 1, "5"}};
    PgConnection& c = database_.Connection();
    for (const auto& k : cases)
        EXPECT_EQ(TakeSheetNumbers(c, 1, QString::fromUtf8(k.given), D(2024, 3, 1), k.count).join(u' '),
                  QString::fromUtf8(k.numbers))
            << k.given;
    // A typed number is checked against the stored sheets, and one already in use throws instead
    // of being skipped.
    EXPECT_THROW(TakeSheetNumbers(c, 1, QStringLiteral("7"), D(2024, 3, 1), 2), Exception) << "a number in use";
}

TEST_F(SheetDataTest, a_zero_date_numbers_in_the_year_of_today)
{
    // Fixes today within 2024, so the result does not depend on when the test runs.
    SetTodayClock([] { return TDateTime::FromDate(2024, 6, 1); });
    Exec(QStringLiteral("INSERT INTO LSHPVed (VedKey, VedNum, VedPer, Place) VALUES (1, '9', '2024-02-01', 1)"));
    // 9 is followed by 10, so the numbers are counted as numbers, not compared as text.
    EXPECT_EQ(NextSheetNumber(database_.Connection(), 1, 0, TDateTime()), QStringLiteral("10"));
    // The clock is global and has to be given back before other tests run.
    SetTodayClock(nullptr);
}

TEST_F(SheetDataTest, a_duplicate_number_is_found_in_the_year_and_branch_except_the_own_sheet)
{
    // The doubled quote is SQL's way of writing one, so the stored number is O'Brien;--.
    Exec(QStringLiteral("INSERT INTO LSHPVed (VedKey, VedNum, VedPer, Place) VALUES (1, '7', '2024-02-01', 1),"
                        " (2, 'O''Brien;--', '2024-02-01', 2), (3, '8', '2024-02-01', 3)"));
    PgConnection& c = database_.Connection();
    EXPECT_TRUE(SheetNumberExists(c, 1, 0, QStringLiteral("7"), D(2024, 5, 1)));
    // Sheet 1 asks about its own number, which is no duplicate; the next two checks fail to match
    // by year and by place.
    EXPECT_FALSE(SheetNumberExists(c, 1, 1, QStringLiteral("7"), D(2024, 5, 1)));
    EXPECT_FALSE(SheetNumberExists(c, 1, 0, QStringLiteral("7"), D(2025, 5, 1)));
    EXPECT_FALSE(SheetNumberExists(c, 1, 0, QStringLiteral("8"), D(2024, 5, 1)));
    // Found although it belongs to place 2, which shares its numbers with place 1, and although it
    // contains a quote.
    EXPECT_TRUE(SheetNumberExists(c, 1, 0, QStringLiteral("O'Brien;--"), D(2024, 5, 1)));
}

TEST_F(SheetDataTest, a_new_header_takes_the_next_number_or_refuses_a_duplicate)
{
    // VedNum stays empty, which asks the insert to choose the number itself.
    TSheetHeader header;
    header.VedPer = D(2024, 3, 1);
    header.VedDate = D(2024, 3, 5);
    header.Place = 1;
    header.ClcID = 1;
    header.Comm = QStringLiteral("Аванс \\ 'март'; -- ё");
    PgConnection& c = database_.Connection();
    const int first = InsertSheetHeader(c, 1, header);
    // The same header again, still without a number, so it gets 2 and not a duplicate of the
    // first.
    const int second = InsertSheetHeader(c, 1, header);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT VedNum FROM LSHPVed WHERE VedKey=%1").arg(first)), QStringLiteral("1"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT VedNum FROM LSHPVed WHERE VedKey=%1").arg(second)), QStringLiteral("2"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Comm FROM LSHPVed WHERE VedKey=%1").arg(first)), header.Comm);
    header.VedNum = QStringLiteral("2");
    EXPECT_THROW(InsertSheetHeader(c, 1, header), Exception);
    // The refused insert has left no row behind.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM LSHPVed")), QStringLiteral("2"));
}

TEST_F(SheetDataTest, two_clerks_numbering_at_once_get_different_numbers)
{
    TSheetHeader header;
    header.VedPer = D(2024, 3, 1);
    header.Place = 1;
    PgConnection& mine = database_.Connection();
    PgConnection& other = db_.Connection();
    // Keeps the first sheet uncommitted, so that the second clerk meets a numbering still in
    // progress.
    mine.Begin();
    const int first = InsertSheetHeader(mine, 1, header);
    int second = 0;
    // Needs a thread of its own, because the insert on the other connection waits until this one
    // commits.
    std::thread clerk([&] { second = InsertSheetHeader(other, 1, header); });
    // Makes sure that the second insert is really waiting. Without it the commit could come first,
    // and the test would pass without the two ever meeting.
    WaitUntilBlocked(mine, other.BackendPid());
    mine.Commit();
    // Joined before second is read, since the thread writes it.
    clerk.join();
    EXPECT_NE(Scalar(QStringLiteral("SELECT VedNum FROM LSHPVed WHERE VedKey=%1").arg(first)),
              Scalar(QStringLiteral("SELECT VedNum FROM LSHPVed WHERE VedKey=%1").arg(second)));
}

TEST_F(SheetDataTest, totals_are_the_sums_of_the_lines)
{
    Sheet(1, QStringLiteral("1"), QStringLiteral("2024-03-01"),
          {{1, QStringLiteral("1500.5")}, {2, QStringLiteral("0.25")}});
    // Covers a NULL among the sums and a line of sheet 2, whose 99s must not get into the totals
    // of sheet 1.
    Exec(QStringLiteral("UPDATE LSLPVed SET PaySum=100, DepSum=NULL WHERE EmpCode=1;"
                        "INSERT INTO LSLPVed (VedCode, EmpCode, SalSum, PaySum, DepSum) VALUES (2, 3, 99, 99, 99)"));
    TLsHTable header(database_.DatabaseName());
    // The header is read first; recalculating works on the record that is loaded.
    ASSERT_TRUE(header.ReadByKey(1));
    RecalcSheetTotals(header);
    // 1500.5 + 0.25 = 1500.75, shown with four decimals. The NULL in DepSum counts as nothing and
    // gives 0.0000, not an empty total.
    EXPECT_EQ(header.FieldByName(QStringLiteral("SalSum"))->GetAsCurrency().ToString(), QStringLiteral("1500.7500"));
    EXPECT_EQ(header.FieldByName(QStringLiteral("PaySum"))->GetAsCurrency().ToString(), QStringLiteral("100.0000"));
    EXPECT_EQ(header.FieldByName(QStringLiteral("DepSum"))->GetAsCurrency().ToString(), QStringLiteral("0.0000"));
}

TEST_F(SheetDataTest, every_field_of_a_header_is_stored_and_read_back)
{
    TLsHTable header(database_.DatabaseName());
    header.FieldByName(QStringLiteral("VedNum"))->SetAsString(QStringLiteral("15"));
    header.FieldByName(QStringLiteral("VedPer"))->SetAsDateTime(D(2024, 3, 1));
    header.FieldByName(QStringLiteral("VedDate"))->SetAsDateTime(D(2024, 3, 7));
    header.FieldByName(QStringLiteral("Comm"))->SetAsString(QStringLiteral("Ёлка 'и' \\ ;--"));
    // Uses all four decimals of the currency type, so a rounding on the way to the database would
    // show.
    header.FieldByName(QStringLiteral("SalSum"))->SetAsCurrency(Currency::Parse(QStringLiteral("12.3456")));
    header.FieldByName(QStringLiteral("ClsDate"))->SetAsDateTime(D(2024, 3, 9));
    header.FieldByName(QStringLiteral("Svod"))->SetAsInteger(1);
    ASSERT_TRUE(header.Insert());
    // The key is known only after the insert, which puts it into the record.
    const int key = header.FieldByName(QStringLiteral("VedKey"))->GetAsInteger();
    // A second record object, so the values compared come from the database and not from the
    // memory of the first.
    TLsHTable back(database_.DatabaseName());
    ASSERT_TRUE(back.ReadByKey(key));
    for (const char* name : {"VedNum", "VedPer", "VedDate", "Comm", "SalSum", "ClsDate", "Svod"})
        EXPECT_EQ(back.FieldByName(QString::fromLatin1(name))->GetAsString(),
                  header.FieldByName(QString::fromLatin1(name))->GetAsString())
            << name;
}

TEST_F(SheetDataTest, deleting_a_header_frees_its_employees_and_takes_its_rows)
{
    Sheet(1, QStringLiteral("1"), QStringLiteral("2024-03-01"), {{1, QStringLiteral("10")}});
    Sheet(2, QStringLiteral("2"), QStringLiteral("2024-03-01"), {{2, QStringLiteral("20")}}, 2);
    // Both sheets get an employee and an order, and a link runs from sheet 1 to sheet 2, so the
    // deleted sheet is the target of the link and not its source.
    Exec(QStringLiteral("INSERT INTO ZpClcEmp (EmpCode, CalcMY, ClcID, VedCode) VALUES (1, '2024-03-01', 1, 1),"
                        " (2, '2024-03-01', 2, 2);"
                        "INSERT INTO LSLPlp (VedCode, Plp) VALUES (1, '55'), (2, '56');"
                        "INSERT INTO TblToTbl (SrcTbl, SrcId, DstTbl, DstId) VALUES ('LSHPVed', 1, 'LSHPVed', 2)"));
    // Deleted by plain SQL with no record object involved, so the clearing up checked below is
    // done by the database itself.
    Exec(QStringLiteral("DELETE FROM LSHPVed WHERE VedKey=2"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM LSLPVed WHERE VedCode=2")), QStringLiteral("0"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM LSLPlp WHERE VedCode=2")), QStringLiteral("0"));
    // The employee's row stays and only its sheet is set back to 0, while the sheet's own lines
    // are removed.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT VedCode FROM ZpClcEmp WHERE EmpCode=2")), QStringLiteral("0"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM TblToTbl WHERE SrcTbl='LSHPVed'")), QStringLiteral("0"));
    // The other sheet keeps its employee and its line.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT VedCode FROM ZpClcEmp WHERE EmpCode=1")), QStringLiteral("1"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM LSLPVed WHERE VedCode=1")), QStringLiteral("1"));
}

} // namespace
