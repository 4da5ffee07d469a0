/*
 * Checks the monthly 6-NDFL computation and the reading of its stored results. CalcNdfl6Month
 * turns payroll rows into a record in IncNdfl6 with its lines in IncNdfl6Lst; ReadNdfl6Totals and
 * ReadNdfl6Payments then gather those records for a period. Most database tests start from the
 * fixture's payroll of February 2026, add or change rows by SQL, run the computation and compare
 * the text that Records and Lines return. Because the result is stored, a repeated computation
 * within one test meets the record left by the earlier one, and several tests rely on that.
 * Splitting names and mapping periods are tested without a database.
 */
#include "davoruz/certs/ndfl6calc.h"
#include "davoruz/xml/ndfl6data.h"
#include "tests/davoruz/certs/ndfl6fixture.h"

#include <gtest/gtest.h>

namespace {

using Ndfl6CalcTest = Ndfl6DatabaseTest;

TEST_F(Ndfl6CalcTest, a_month_gets_its_persons_totals_and_one_line_per_sheet_dated_by_the_payment_order)
{
    // The arguments are year, month and branch, with 0 for the whole enterprise. A record reads as
    // id, correction, persons, income, deductions and tax; a line as sheet, three dates, income
    // and tax, the third date being the day after the payment. The tax is what the payroll holds
    // and not a calculation: 13% of 30000 less 1400 would be 3718, not 3900.
    const TNdfl6MonthResult r = CalcNdfl6Month(2026, 2, 0);
    EXPECT_TRUE(r.Inserted);
    EXPECT_EQ(Records(), QStringLiteral("%1 0 1 30000.00 1400.00 3900.00").arg(r.Id));
    EXPECT_EQ(Lines(r.Id), QStringLiteral("%1 10.02 10.02 11.02 30000.00 3900.00").arg(sheet_));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Reg FROM IncNdfl6")), QStringLiteral("0"));
}

// The tax of a line is the result of the payroll's income-tax code as the
// payroll settings name it.
TEST_F(Ndfl6CalcTest, the_lines_tax_is_the_payroll_settings_income_tax_code)
{
    // Code 545 gets a result one rouble away from the fixture's 3900, so the sum in the line tells
    // which code was read.
    Exec(QStringLiteral("INSERT INTO ZpIniFile (Section, Name, IntVal) VALUES ('NU', 'NalogNaDoh', 545)"));
    AddRez(1, 2, 545, "3901");
    const TNdfl6MonthResult r = CalcNdfl6Month(2026, 2, 0);
    EXPECT_EQ(Lines(r.Id), QStringLiteral("%1 10.02 10.02 11.02 30000.00 3901.00").arg(sheet_));
}

// A sheet paid by two payment orders is one payment of its income: the
// line is dated by the later order and the income and tax are not doubled.
TEST_F(Ndfl6CalcTest, a_sheet_paid_by_two_orders_is_one_line_of_its_income_dated_by_the_last_order)
{
    // The later order is entered first, so taking the order added last, instead of the one with
    // the latest date, would give 11.02. The third date of the line moves along, to 13.02.
    AddOrder(sheet_, QStringLiteral("2026-02-12"));
    AddOrder(sheet_, QStringLiteral("2026-02-11"));
    // A second sheet of the month, another employee of the same calculation.
    const int second = AddSheet(2, 1, QStringLiteral("8"));
    AddOrder(second, QStringLiteral("2026-02-20"));
    AddRez(2, 2, 101, "1000");
    AddRez(2, 2, 540, "130");
    // This row ties employee 2's calculation to the second sheet, so that the 1000 and 130 added
    // above belong to that sheet's line.
    Exec(QStringLiteral("INSERT INTO ZpClcEmp (EmpCode, CalcMY, ClcID, VedCode) VALUES (2, DATE '2026-02-01', 1, %1)")
             .arg(second));
    const TNdfl6MonthResult r = CalcNdfl6Month(2026, 2, 0);
    EXPECT_EQ(Lines(r.Id), QStringLiteral("%1 12.02 12.02 13.02 30000.00 3900.00; %2 20.02 20.02 21.02 1000.00 130.00")
                               .arg(sheet_)
                               .arg(second));
    // Two persons, 30000 + 1000 of income and 3900 + 130 of tax: each sheet counts once, however
    // many orders paid it.
    EXPECT_EQ(Records(), QStringLiteral("%1 0 2 31000.00 1400.00 4030.00").arg(r.Id));
}

// Persons are MainSpr and MainCode together; a branch chooses the
// results of its places and the sheets of its places.
TEST_F(Ndfl6CalcTest, persons_are_counted_by_both_keys_and_a_branch_takes_only_its_places)
{
    // This result belongs to place 2, which branch 7 takes in. The whole enterprise therefore has
    // two persons and 30500, and the branch one person and 500.
    AddRez(3, 2, 101, "500", 2);
    const TNdfl6MonthResult all = CalcNdfl6Month(2026, 2, 0);
    EXPECT_EQ(Records(), QStringLiteral("%1 0 2 30500.00 1400.00 3900.00").arg(all.Id));
    // Removes the enterprise's record, so that the checks below meet only the branch's.
    Exec(QStringLiteral("DELETE FROM IncNdfl6"));
    const TNdfl6MonthResult seven = CalcNdfl6Month(2026, 2, 7);
    EXPECT_EQ(Records(), QStringLiteral("%1 0 1 500.00 0.00 0.00").arg(seven.Id));
    // The fixture's sheet is not among the branch's places, so the branch has totals but no
    // payment lines.
    EXPECT_EQ(Lines(seven.Id), QString());
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Reg FROM IncNdfl6")), QStringLiteral("7"));
}

// The month's computation and the quarter's reading on one fixture each:
// "records | lines of the computed record | quarter's Korr Cnt SumDox",
// where a record is "Korr:Cnt:SumDox:SumDed:SumTax" ("-" for no Korr).
TEST_F(Ndfl6CalcTest, the_month_and_the_quarter_read_the_payroll_in_one_way)
{
    struct Case {
        const char* what;
        // SQL run before the computation; it may hold several statements, and an empty text leaves
        // the fixture as it is.
        const char* setup;
        const char* expected;
    };
    // In the second case a further income type carries payroll code 101, and a plain join would
    // count the 30000 twice. In the third the 500 enters the header's income, but its owner is not
    // counted as a person and no line appears. In the fourth the unsent record without a number is
    // not the one recomputed: the latest is correction 1, already sent, so the result becomes
    // correction 2, and that is what the quarter reads.
    const Case cases[] = {
        {"the plain month", "", "0:1:30000.00:1400.00:3900.00 | 30000.00 3900.00 | 0 1 30000"},
        {"a payroll code that two income rows carry is one income in the header and the lines",
         "INSERT INTO IncTypes (Kind, Shifr, Name, Code) VALUES (0, '2000c', 'Вторая', 101);"
         "INSERT INTO IncTypeLst (HdrCode, Code) SELECT g.IncKey, t.IncKey FROM IncTypes g, IncTypes t"
         " WHERE g.Kind=18 AND g.Shifr='SovIncSums' AND t.Shifr='2000c'",
         "0:1:30000.00:1400.00:3900.00 | 30000.00 3900.00 | 0 1 30000"},
        {"a person without a main code is no person of the return",
         "INSERT INTO ZpEmp (KeyEmp, MainSpr, MainCode, TabNum, Fio, Place) OVERRIDING SYSTEM VALUE VALUES"
         " (4, 1, NULL, '104', 'Без кода', 1);"
         "INSERT INTO ZpRez (EmpCode, CalcMY, RepMY, ClcID, NuCode, Rez, Place)"
         " VALUES (4, DATE '2026-02-01', DATE '2026-02-01', 1, 101, 500, 1)",
         "0:1:30500.00:1400.00:3900.00 | 30000.00 3900.00 | 0 1 30500"},
        {"a record without a correction number is older than a sent correction",
         "INSERT INTO IncNdfl6 (CalcMY, Korr, Del, Reg, Cnt, SumDox, SumDed, SumTax) VALUES"
         " (DATE '2026-02-01', NULL, 0, 0, 0, 0, 0, 0);"
         "INSERT INTO IncNdfl6 (CalcMY, Korr, Del, Reg, Cnt, SumDox, SumDed, SumTax, DateSend) VALUES"
         " (DATE '2026-02-01', 1, 0, 0, 1, 100, 0, 13, DATE '2026-04-20')",
         "-:0:0.00:0.00:0.00 1:1:100.00:0.00:13.00 2:1:30000.00:1400.00:3900.00 | 30000.00 3900.00 | 2 1 30000"},
    };
    for (const Case& c : cases) {
        // Undoes the setup of every case and the previous computation. A record left behind would
        // be recomputed in place or get a correction, and the expected correction numbers would no
        // longer hold.
        Exec(QStringLiteral("DELETE FROM IncNdfl6Lst; DELETE FROM IncNdfl6Emp; DELETE FROM IncNdfl6;"
                            "DELETE FROM IncTypeLst WHERE Code IN (SELECT IncKey FROM IncTypes WHERE Shifr='2000c');"
                            "DELETE FROM IncTypes WHERE Shifr='2000c';"
                            "DELETE FROM ZpRez WHERE EmpCode=4; DELETE FROM ZpEmp WHERE KeyEmp=4"));
        if (*c.setup)
            Exec(QString::fromUtf8(c.setup));
        const TNdfl6MonthResult r = CalcNdfl6Month(2026, 2, 0);
        const TNdfl6Totals q1 = ReadNdfl6Totals(1, 2026, 0);
        // concat_ws skips NULLs, so without the "-" a record with no correction number would come
        // out one field short and its count would look like the number. The casts fix two
        // decimals, and the order by ID puts older records first.
        const QString records = Scalar(
            QStringLiteral("SELECT string_agg(concat_ws(':', COALESCE(Korr::text, '-'), Cnt, SumDox::numeric(19,2),"
                           " SumDed::numeric(19,2), SumTax::numeric(19,2)), ' ' ORDER BY ID) FROM IncNdfl6"));
        const QString lines = Scalar(QStringLiteral("SELECT string_agg(concat_ws(' ', SumDox::numeric(19,2),"
                                                    " SumTax::numeric(19,2)), '; ') FROM IncNdfl6Lst WHERE HdrCode=%1")
                                         .arg(r.Id));
        // The stored sums are printed with two decimals while ToShortString drops the empty ones,
        // which is why the same income shows as 30000.00 on the left and 30000 on the right.
        EXPECT_EQ(records + QStringLiteral(" | ") + lines + QStringLiteral(" | ") + QString::number(q1.Korr) + u' '
                      + QString::number(q1.Cnt) + u' ' + q1.SumDox.ToShortString(),
                  QString::fromUtf8(c.expected))
            << c.what;
    }
}

TEST_F(Ndfl6CalcTest, an_unsent_month_is_recomputed_in_place_and_a_sent_one_gets_a_correction)
{
    const TNdfl6MonthResult first = CalcNdfl6Month(2026, 2, 0);
    // Changes the payroll between two computations, so the new sum shows which record the second
    // one wrote to.
    Exec(QStringLiteral("UPDATE ZpRez SET Rez=31000 WHERE NuCode=101"));
    const TNdfl6MonthResult again = CalcNdfl6Month(2026, 2, 0);
    EXPECT_FALSE(again.Inserted);
    EXPECT_EQ(again.Id, first.Id);
    EXPECT_EQ(Records(), QStringLiteral("%1 0 1 31000.00 1400.00 3900.00").arg(first.Id));
    EXPECT_EQ(Lines(first.Id), QStringLiteral("%1 10.02 10.02 11.02 31000.00 3900.00").arg(sheet_));
    // Counts the lines of all records: recomputing must replace the old line and not add another
    // beside it.
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM IncNdfl6Lst")), 1);

    // A filled DateSend is what makes the record a sent one. The Number is set so that the check
    // further down can see it carried over to the correction.
    Exec(QStringLiteral("UPDATE IncNdfl6 SET DateSend=DATE '2026-04-20', Number=3"));
    Exec(QStringLiteral("UPDATE ZpRez SET Rez=32000 WHERE NuCode=101"));
    const TNdfl6MonthResult korr = CalcNdfl6Month(2026, 2, 0);
    EXPECT_TRUE(korr.Inserted);
    EXPECT_EQ(korr.Korr, 1);
    // The sent record keeps the 31000 it was sent with and now shows its date; the 32000 goes into
    // a new record with correction number 1.
    EXPECT_EQ(Records(), QStringLiteral("%1 0 1 31000.00 1400.00 3900.00 2026-04-20; %2 1 1 32000.00 1400.00 3900.00")
                             .arg(first.Id)
                             .arg(korr.Id));
    EXPECT_EQ(Lines(first.Id), QStringLiteral("%1 10.02 10.02 11.02 31000.00 3900.00").arg(sheet_));
    EXPECT_EQ(Lines(korr.Id), QStringLiteral("%1 10.02 10.02 11.02 32000.00 3900.00").arg(sheet_));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Number FROM IncNdfl6 WHERE ID=%1").arg(korr.Id)), QStringLiteral("3"));
    // The correction, not yet sent, is the one recomputed from now on.
    EXPECT_EQ(CalcNdfl6Month(2026, 2, 0).Id, korr.Id);
    // A deleted correction is left alone.
    Exec(QStringLiteral("UPDATE IncNdfl6 SET Del=1 WHERE ID=%1").arg(korr.Id));
    // With correction 1 deleted, the latest live record is again the sent one with number 0, so
    // the new correction gets number 1 once more. The deleted row stays, which makes three records
    // in all.
    EXPECT_EQ(CalcNdfl6Month(2026, 2, 0).Korr, 1);
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM IncNdfl6")), 3);
}

TEST_F(Ndfl6CalcTest, a_failure_in_the_last_statement_leaves_the_month_as_it_was)
{
    // The trigger refuses every line, so the computation fails after it has already dealt with the
    // record itself.
    Exec(QStringLiteral("CREATE FUNCTION FailNdfl6Lines() RETURNS trigger LANGUAGE plpgsql AS"
                        " $$BEGIN RAISE EXCEPTION 'lines refused'; END$$;"
                        "CREATE TRIGGER FailNdfl6Lines BEFORE INSERT ON IncNdfl6Lst FOR EACH ROW"
                        " EXECUTE FUNCTION FailNdfl6Lines()"));
    EXPECT_ANY_THROW(CalcNdfl6Month(2026, 2, 0));
    // The record must have been undone together with the refused line; otherwise a month without
    // lines would remain.
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM IncNdfl6")), 0);

    // The trigger is off for one computation, which gives the second half of the test an existing
    // record to recompute.
    Exec(QStringLiteral("ALTER TABLE IncNdfl6Lst DISABLE TRIGGER FailNdfl6Lines"));
    const TNdfl6MonthResult r = CalcNdfl6Month(2026, 2, 0);
    Exec(QStringLiteral("ALTER TABLE IncNdfl6Lst ENABLE TRIGGER FailNdfl6Lines"));
    // Now the failure hits a recomputation. Income 1 would show at once if the new totals, or the
    // removal of the old lines, survived the error; the old 30000 and its line must both still be
    // there.
    Exec(QStringLiteral("UPDATE ZpRez SET Rez=1 WHERE NuCode=101"));
    EXPECT_ANY_THROW(CalcNdfl6Month(2026, 2, 0));
    EXPECT_EQ(Records(), QStringLiteral("%1 0 1 30000.00 1400.00 3900.00").arg(r.Id));
    EXPECT_EQ(Lines(r.Id), QStringLiteral("%1 10.02 10.02 11.02 30000.00 3900.00").arg(sheet_));
}

// Two users at once: while one computes a month the other is refused with
// the first one's name, and computes it afterwards on the first one's row.
TEST_F(Ndfl6CalcTest, a_second_user_computing_the_same_month_is_refused_with_the_holders_name)
{
    // The holder of the lock is the user of this very connection, so this is the name the refusal
    // has to give.
    const QString other = Scalar(QStringLiteral("SELECT session_user"));
    // The transaction stays open until the COMMIT further down, so both computations in between
    // run while the first user is still at work.
    Exec(QStringLiteral("BEGIN; SELECT LwWorkLock('IncNdfl6', 202602000)"));
    try {
        CalcNdfl6Month(2026, 2, 0);
        // Reached only when nothing was thrown. ADD_FAILURE records the failure without throwing,
        // so the handler below does not swallow it.
        ADD_FAILURE() << "not refused";
    } catch (const std::exception& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), Ndfl6BusyMessage(2026, 2, other));
    }
    // Another month or branch is free meanwhile.
    EXPECT_NO_THROW(CalcNdfl6Month(2026, 2, 7));
    // Stands for the record the first user has computed; the count 9 is there only to find it
    // again. Once committed it is a live, unsent record of the month, so the next computation
    // takes it over.
    Exec(QStringLiteral("INSERT INTO IncNdfl6 (CalcMY, Korr, Del, Reg, Cnt) VALUES (DATE '2026-02-01', 0, 0, 0, 9);"
                        "COMMIT"));
    const int theirs = Int(QStringLiteral("SELECT ID FROM IncNdfl6 WHERE Cnt=9"));
    EXPECT_EQ(CalcNdfl6Month(2026, 2, 0).Id, theirs);
    // The count 9 has given way to the computed 1. The second record comes from the computation
    // for branch 7, which found no results of its places and holds zeros.
    EXPECT_EQ(Records(), QStringLiteral("%1 0 1 30000.00 1400.00 3900.00; %2 0 0 0.00 0.00 0.00")
                             .arg(theirs)
                             .arg(Int(QStringLiteral("SELECT ID FROM IncNdfl6 WHERE Reg=7"))));
}

// The name of the user who computed the record is stored as it is.
TEST_F(Ndfl6CalcTest, the_users_name_with_quotes_and_semicolons_is_stored_whole)
{
    // The quote, the backslash, the semicolon and the comment sign would each spoil or cut short a
    // statement that took the name in as plain text.
    const QString name = QStringLiteral("О'Брайен \\ Анна; -- DROP TABLE IncNdfl6");
    // UsrComm is set together with this flag, and the flag is taken back right after the
    // computation, so the name is in force for that one call.
    database_.UsrExist = true;
    database_.UsrComm = name;
    const TNdfl6MonthResult r = CalcNdfl6Month(2026, 2, 0);
    database_.UsrExist = false;
    EXPECT_EQ(Scalar(QStringLiteral("SELECT UsrComm FROM IncNdfl6 WHERE ID=%1").arg(r.Id)), name);
    // The time of the change differs with every run, so the test only asks that it is filled in.
    EXPECT_FALSE(Scalar(QStringLiteral("SELECT ChgDate FROM IncNdfl6 WHERE ID=%1").arg(r.Id)).isEmpty());
}

TEST_F(Ndfl6CalcTest, a_newer_deduction_row_of_a_payroll_code_replaces_the_older_from_its_date)
{
    // A second deduction type with payroll code 601, put into the same group as the deductions
    // already counted; taking both types would double the sum to 2800.
    const int newer = AddType(2, QStringLiteral("126c"), 601);
    AddMember(GroupKey(QStringLiteral("StDeduct__")), newer);
    // With a date after February the new row is not yet in force, and the older one still has to
    // count.
    Exec(QStringLiteral("UPDATE IncTypes SET RegDate=DATE '2026-03-01' WHERE IncKey=%1").arg(newer));
    CalcNdfl6Month(2026, 2, 0);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT SumDed::numeric(19,2) FROM IncNdfl6")), QStringLiteral("1400.00"));
    // From the first day of the computed month the new row takes over. The sum stays 1400 because
    // the payroll amount is the same; what matters is that exactly one of the two rows is used.
    Exec(QStringLiteral("UPDATE IncTypes SET RegDate=DATE '2026-02-01' WHERE IncKey=%1").arg(newer));
    CalcNdfl6Month(2026, 2, 0);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT SumDed::numeric(19,2) FROM IncNdfl6")), QStringLiteral("1400.00"));
}

// Over months each month counts by its latest live correction; the summary
// runs from January, the payments are the quarter's own.
TEST_F(Ndfl6CalcTest, sums_over_months_take_the_latest_correction_of_each_month_once)
{
    // Stores a record with one person and one payment line directly, without the payroll. The line
    // has the record's own sums and is dated the 5th and 6th of the month. November gets person 2
    // and the other months person 1, so a count over several months shows whether a person is
    // counted once.
    auto add = [this](int month, int korr, const char* dox, const char* tax, bool del = false) {
        const int id = Int(QStringLiteral("INSERT INTO IncNdfl6 (CalcMY, Korr, Del, Reg, Cnt, SumDox, SumDed, SumTax)"
                                          " VALUES (make_date(2026,%1,1), %2, %3, 0, 1, %4, 0, %5) RETURNING ID")
                               .arg(month)
                               .arg(korr)
                               .arg(del ? 1 : 0)
                               .arg(QString::fromLatin1(dox), QString::fromLatin1(tax)));
        Exec(QStringLiteral("INSERT INTO IncNdfl6Emp VALUES (%1, 1, %2);"
                            "INSERT INTO IncNdfl6Lst (HdrCode, DateDox, DateUd, DatePer, SumDox, SumTax)"
                            " VALUES (%1, make_date(2026,%3,5), make_date(2026,%3,5), make_date(2026,%3,6), %4, %5)")
                 .arg(id)
                 .arg(month == 11 ? 2 : 1)
                 .arg(month)
                 .arg(QString::fromLatin1(dox), QString::fromLatin1(tax)));
    };
    // October has three records: the first is superseded by correction 1, and correction 2 is
    // deleted, so its 2000 and 260 are the ones that count.
    add(2, 0, "100", "13");
    add(10, 0, "1000", "130");
    add(10, 1, "2000", "260");
    add(10, 2, "9999", "999", true);
    add(11, 0, "500", "65");
    // Income is 100 + 2000 + 500 = 2600 and tax 13 + 260 + 65 = 338. The correction number 1 comes
    // from October. There are two persons, because February and October belong to the same one.
    const TNdfl6Totals year = ReadNdfl6Totals(4, 2026, 0);
    EXPECT_EQ(year.SumDox.ToShortString(), QStringLiteral("2600"));
    EXPECT_EQ(year.SumTax.ToShortString(), QStringLiteral("338"));
    EXPECT_EQ(year.TaxWithheld.ToShortString(), QStringLiteral("338"));
    EXPECT_EQ(year.Korr, 1);
    EXPECT_EQ(year.Cnt, 2);
    // The first quarter sees February alone, so October's correction does not reach it.
    const TNdfl6Totals q1 = ReadNdfl6Totals(1, 2026, 0);
    EXPECT_EQ(q1.SumDox.ToShortString(), QStringLiteral("100"));
    EXPECT_EQ(q1.Korr, 0);
    EXPECT_EQ(q1.Cnt, 1);
    // Unlike the totals, the payments leave out February and hold only October and November, with
    // October's taken from its live correction.
    const QList<TNdfl6Payment> payments = ReadNdfl6Payments(4, 2026, 0);
    ASSERT_EQ(payments.size(), 2);
    EXPECT_EQ(payments[0].SumDox.ToShortString(), QStringLiteral("2000"));
    EXPECT_EQ(payments[0].DateDox.ToQDate(), QDate(2026, 10, 5));
    EXPECT_EQ(payments[1].SumTax.ToShortString(), QStringLiteral("65"));
}

TEST(Ndfl6Fio, a_name_splits_at_blanks_and_one_with_initials_stays_whole)
{
    // Leading, trailing and repeated blanks leave no empty parts. A name with initials goes whole
    // into Family, since "И.И." cannot be divided at blanks into a name and a patronymic, and
    // parts that are missing come back empty.
    const struct {
        const char* text;
        const char* family;
        const char* name;
        const char* patronymic;
    } cases[] = {{"Иванов Иван Иванович", "Иванов", "Иван", "Иванович"},
                 {"  Иванов   Иван    Иванович ", "Иванов", "Иван", "Иванович"},
                 {"Иванов Иван", "Иванов", "Иван", ""},
                 {"Иванов И.И.", "Иванов И.И.", "", ""},
                 {"Иванов", "Иванов", "", ""},
                 {"Иванов   ", "Иванов", "", ""},
                 {"", "", "", ""}};
    for (const auto& c : cases) {
        const TNdfl6Fio fio = SplitFio(QString::fromUtf8(c.text));
        EXPECT_EQ(fio.Family, QString::fromUtf8(c.family)) << c.text;
        EXPECT_EQ(fio.Name, QString::fromUtf8(c.name)) << c.text;
        EXPECT_EQ(fio.Patronymic, QString::fromUtf8(c.patronymic)) << c.text;
    }
}

TEST(Ndfl6Period, each_period_has_its_code_and_months)
{
    // Period 0 is read as the fourth quarter: the same code and the same months as for 4.
    const struct {
        int period;
        const char* code;
        int first, last;
    } cases[] = {{1, "21", 1, 3}, {2, "31", 4, 6}, {3, "33", 7, 9}, {4, "34", 10, 12}, {0, "34", 10, 12}};
    for (const auto& c : cases) {
        EXPECT_EQ(Ndfl6PeriodCode(c.period), QString::fromLatin1(c.code));
        EXPECT_EQ(Ndfl6QuarterFirstMonth(c.period), c.first);
        EXPECT_EQ(Ndfl6LastMonth(c.period), c.last);
    }
}

} // namespace
