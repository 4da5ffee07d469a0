/*
 * Checks the certificate line list in three ways: merging a negative income line into another,
 * computing the totals, and storing and loading the lines through the database. The merge and
 * totals tests build their lines in memory with Income() and compare exact decimal text. The
 * database test takes its codes from the fixture, saves inside a transaction, commits, and loads
 * into a second, empty TCertLines, so what it compares has really been through the tables.
 */
#include "davoruz/certs/certlines.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/lwvirtualdatabase.h"
#include "platform/pg/pgconnection.h"
#include "tests/davoruz/certs/certfixture.h"

#include <gtest/gtest.h>

namespace {

// Sums are passed as text and parsed, so a figure like 4000.25 never goes through a binary float.
// The deduction and month default to values most merge cases don't care about.
TCertLine Income(int code, const char* sum, const char* ded = "0", int month = 1)
{
    TCertLine line;
    line.Kind = kCertLineIncome;
    line.Month = month;
    line.IncCode = code;
    // Just the digits of the code, enough for tests in memory. The database test expects a
    // different source for it after Load.
    line.IncShifr = QString::number(code);
    line.LstSum = Currency::Parse(QString::fromLatin1(sum));
    line.DedSum = Currency::Parse(QString::fromLatin1(ded));
    return line;
}

struct MergeCase {
    // Becomes part of the gtest test name, so it must be unique in the list and hold only letters,
    // digits and underscores.
    const char* name;
    QList<TCertLine> lines;
    // Zero-based positions in lines, not income codes; their order may differ from the order of
    // the lines.
    QList<int> marked;
    // Empty means the merge must succeed. Otherwise it is the exact text MergeNegative must
    // return, and after is not looked at.
    QString refusal;
    QString after; // "code:sum/ded" of the lines left, in order
};

// Shows only code, sum and deduction, so a change to a line's month or kind would not be noticed
// by the merge tests.
QString LinesText(const TCertLines& lines)
{
    QStringList texts;
    for (const TCertLine& line : lines.Lines)
        texts << QStringLiteral("%1:%2/%3")
                     .arg(line.IncCode)
                     .arg(line.LstSum.ToShortString(), line.DedSum.ToShortString());
    return texts.join(u' ');
}

class MergeNegative : public ::testing::TestWithParam<MergeCase> {};

TEST_P(MergeNegative, adds_the_two_lines_or_refuses_and_changes_nothing)
{
    const MergeCase& c = GetParam();
    TCertLines lines;
    lines.Lines = c.lines;
    // Taken before the call because MergeNegative edits the list in place; a refused merge must
    // leave this same text.
    const QString before = LinesText(lines);
    EXPECT_EQ(lines.MergeNegative(c.marked), c.refusal);
    EXPECT_EQ(LinesText(lines), c.refusal.isEmpty() ? c.after : before);
}

// In the first case 1000 and -1000 add up to 0, as do the deductions 100 and -100, so both lines
// go and 2:5/0 is left; the marks 1, 0 are given backwards on purpose of order. In the second,
// -300 + 1000 = 700 and -30 + 100 = 70, and the result sits after the line of code 2 because it
// keeps the place of the positive line.
INSTANTIATE_TEST_SUITE_P(
    Cases, MergeNegative,
    ::testing::Values(MergeCase{"cancelling_sums_delete_both",
                                {Income(1, "1000", "100"), Income(1, "-1000", "-100"), Income(2, "5")},
                                {1, 0},
                                QString(),
                                QStringLiteral("2:5/0")},
                      MergeCase{"the_positive_line_stays_with_the_rest",
                                {Income(1, "-300", "-30"), Income(2, "5"), Income(1, "1000", "100")},
                                {0, 2},
                                QString(),
                                QStringLiteral("2:5/0 1:700/70")},
                      MergeCase{"two_positive_sums",
                                {Income(1, "1000"), Income(1, "300")},
                                {0, 1},
                                QStringLiteral("Обе суммы положительные"),
                                QString()},
                      MergeCase{"one_line_marked",
                                {Income(1, "1000"), Income(1, "-300")},
                                {0},
                                QStringLiteral("Нужно выделить две строки"),
                                QString()},
                      MergeCase{"three_lines_marked",
                                {Income(1, "1000"), Income(1, "-300"), Income(1, "-1")},
                                {0, 1, 2},
                                QStringLiteral("Нужно выделить две строки"),
                                QString()},
                      MergeCase{"different_codes",
                                {Income(1, "1000"), Income(2, "-300")},
                                {0, 1},
                                QStringLiteral("Нужно выделить две строки с одинаковым кодом дохода"),
                                QString()}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CertificateTotals, the_base_is_income_less_every_deduction_and_the_tax_is_on_the_base)
{
    TCertLine standard;
    standard.Kind = kCertLineDeduction;
    standard.DedSubKind = 1;
    standard.DedSum = Currency::Parse(QStringLiteral("1400"));
    TCertLine property = standard;
    property.DedSubKind = 3;
    property.DedSum = Currency::Parse(QStringLiteral("2000"));
    TCertLine other = standard;
    // Differs from the standard line only in DedSubKind, so AllSumDedStd would come to 2800
    // instead of 1400 if this line were counted there.
    other.DedSubKind = 0;
    const TCertTotals totals =
        CertificateTotalsOf({Income(1, "30000", "400"), Income(1, "20000.5"), standard, property, other});
    EXPECT_EQ(totals.BasicInc.ToShortString(), QStringLiteral("50000.5"));
    EXPECT_EQ(totals.AllSumDedStd.ToShortString(), QStringLiteral("1400"));
    EXPECT_EQ(totals.AllSumDedProp.ToShortString(), QStringLiteral("2000"));
    EXPECT_EQ(totals.BasicTaxBase.ToShortString(), QStringLiteral("46200.5"));
    // 13% of 46200.5 is 6006.065, and the expected tax is that figure in whole units.
    EXPECT_EQ(totals.TaxCalc.ToShortString(), QStringLiteral("6006"));
}

using CertLinesTest = CertDatabaseTest;

TEST_F(CertLinesTest, saved_lines_read_back_field_by_field_and_replace_what_was_stored)
{
    const int doc = Int(QStringLiteral("INSERT INTO IncDocs (FlgDir, iYear) VALUES (1, 2026) RETURNING DocKey"));
    // Stored beforehand under salary_, a code the saved list does not use, so the count at the end
    // shows whether Save removed the old rows.
    Exec(QStringLiteral("INSERT INTO IncDocLst (DocCode, Kind, iMonth, IncCode, LstSum) VALUES (%1, 0, 5, %2, 1)")
             .arg(doc)
             .arg(salary_));
    TCertLines lines;
    TCertLine income = Income(aid_, "4000.25", "3999.99", 3);
    income.DedCode = aidDed_;
    TCertLine child;
    child.Kind = kCertLineDeduction;
    child.DedCode = child_;
    child.DedSum = Currency::Parse(QStringLiteral("1400"));
    lines.Lines = {income, child};
    lines.TaxLines = {TCertTaxLine{0, QStringLiteral("45382000"), QStringLiteral("18210102010011000110"),
                                   Currency::Parse(QStringLiteral("520"))}};
    TLwQuery query;
    // Opened on the query's own connection, so that what Save does through this query belongs to
    // the transaction. The commit must come before Load, which is given only the document key and
    // not this query.
    PgTransaction transaction(query.Database()->Connection());
    lines.Save(query, doc);
    transaction.Commit();
    TCertLines read;
    read.Load(doc);
    // An ASSERT, since at() below needs both lines to exist.
    ASSERT_EQ(read.Lines.size(), 2);
    const TCertLine& a = read.Lines.at(0);
    EXPECT_EQ(QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8")
                  .arg(a.Kind)
                  .arg(a.Month)
                  .arg(a.IncShifr)
                  .arg(a.LstSum.ToShortString())
                  .arg(a.DedShifr)
                  .arg(a.DedSum.ToShortString())
                  .arg(a.IncCode == aid_)
                  .arg(a.DedCode == aidDed_),
              QStringLiteral("0 3 2760 4000.25 503 3999.99 1 1"));
    // The test set neither DedShifr nor DedSubKind on this line, so 126 and 1 have to be filled in
    // from the deduction code on the way through the database.
    const TCertLine& b = read.Lines.at(1);
    EXPECT_EQ(QStringLiteral("%1 %2 %3 %4 %5")
                  .arg(b.Kind)
                  .arg(b.Month)
                  .arg(b.DedShifr, b.DedSum.ToShortString())
                  .arg(b.DedSubKind),
              QStringLiteral("2 0 126 1400 1"));
    ASSERT_EQ(read.TaxLines.size(), 1);
    EXPECT_EQ(read.TaxLines.at(0).Okato + u' ' + read.TaxLines.at(0).Cbc + u' '
                  + read.TaxLines.at(0).LstSum.ToShortString(),
              QStringLiteral("45382000 18210102010011000110 520"));
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM IncDocLst WHERE IncCode=%1").arg(salary_)), 0)
        << "the line the editor no longer has is gone";
}

} // namespace
