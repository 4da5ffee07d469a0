/*
 * Runs the turnover report by КОСГУ with different breakdowns and filters and compares its rows
 * with literal text, then checks separately how a clicked amount turns into a drill-down. The
 * database cases go through one helper, which builds the report and reads its select on the same
 * query within a report transaction, then renders the first column with the function the window
 * uses. The four amounts are debit and credit of budget money, then debit and credit of the rest.
 * The drill-down cases need no database: they hand in a column, a row kind and a row, and look at
 * the resulting side, sources, account and КОСГУ.
 */
#include "payroll/accounting/reports/bycosgu.h"

#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "payroll/accounting/buhsql.h"
#include "tests/payroll/accounting/reports/reportfixture.h"

namespace {

// Each row "first column|DebBud CreBud DebNoBud CreNoBud", the first column
// as the window shows it.
QStringList ByCosgu(const TAccReportCond& cond, const TByCosguOptions& options)
{
    auto query = NewBuhQuery();
    QStringList rows;
    RunReportTransaction(*query, [&] {
        BuildByCosgu(*query, cond, options);
        RunQueryLines(query.get(), true, ByCosguSelect());
        const auto field = [&](const char* name) { return query->FieldByName(QString::fromLatin1(name)); };
        for (query->First(); !query->Eof(); query->Next()) {
            // The flags tell which level of the breakdown the row stands for, and the text of the
            // first column is made from them together with the values, so both have to be copied
            // before it is asked for.
            TByCosguRow row;
            row.IsAll = field("IsAll").AsInteger() != 0;
            row.IsAcc = field("IsAcc").AsInteger() != 0;
            row.IsCbc = field("IsCbc").AsInteger() != 0;
            row.IsCosgu = field("IsCosgu").AsInteger() != 0;
            row.IsReg = field("IsReg").AsInteger() != 0;
            row.Reg = field("Reg").AsInteger();
            row.Acc = field("Acc").AsString();
            row.Cbc = field("CBC").AsString();
            row.Cosgu = field("COSGU").AsString();
            QStringList sums;
            // The order of these names is the order of the amounts in every expected string below.
            for (const char* name : {"DebBud", "CreBud", "DebNoBud", "CreNoBud"})
                sums << QString::number(field(name).AsFloat(), 'f', 2);
            rows << ByCosguRowText(row) + u'|' + sums.join(u' ');
        }
        query->Close();
    });
    return rows;
}

// The four flags are account, КБК, КОСГУ and RUZ, in that order; being plain booleans, they can be
// swapped without the compiler noticing. The КОСГУ filter is left at its default, and a test that
// needs it sets it afterwards.
TByCosguOptions Opts(bool byAcc, bool byCbc, bool byCosgu, bool byReg)
{
    TByCosguOptions o;
    o.ByAcc = byAcc;
    o.ByCbc = byCbc;
    o.ByCosgu = byCosgu;
    o.ByReg = byReg;
    return o;
}

struct ByCosguCase {
    const char* name;
    TByCosguOptions options;
    QStringList rows;
};

const QString kTotal = QStringLiteral("ВСЕГО|1234746.17 1235145.67 500.00 100.50");

} // namespace

class ByCosguReport : public ReportDatabaseTest {};

TEST_F(ByCosguReport, EachCombinationOfBreakdownsGivesItsRowsAndTheGrandTotalLast)
{
    // The rows of one level add up to the total: by КОСГУ the budget credits are 577.78 +
    // 1234567.89 = 1235145.67. By КБК and КОСГУ each amount appears twice, first in the row of its
    // КБК and then in that of its КОСГУ, so only one of the two levels may be added up. A pair of
    // equal lines such as "К2" is the КБК followed by its empty КОСГУ.
    const ByCosguCase cases[] = {
        {"nothing but the total without accounts", Opts(false, false, false, false), {kTotal}},
        {"the accounts and the total",
         Opts(true, false, false, false),
         {"   101.1|1234645.67 500.00 0.00 0.00", "   101.2|0.00 0.00 500.00 100.50",
          "   1.302.11|0.00 1234645.66 0.00 0.00", "   2.302.11|0.00 0.01 0.00 0.00", "   401.20|100.50 0.00 0.00 0.00",
          kTotal}},
        {"by КОСГУ, an empty КОСГУ a row of its own",
         Opts(false, false, true, false),
         {"|1234746.17 577.78 500.00 100.50", "211|0.00 1234567.89 0.00 0.00", kTotal}},
        {"by КБК and КОСГУ: each КБК, then its КОСГУ",
         Opts(false, true, true, false),
         {"|1234746.17 577.77 500.00 100.50", "|1234746.17 577.77 500.00 100.50", "К1|0.00 1234567.89 0.00 0.00",
          "К1-211|0.00 1234567.89 0.00 0.00", "К2|0.00 0.01 0.00 0.00", "К2|0.00 0.01 0.00 0.00", kTotal}},
        {"by RUZ of each side",
         Opts(false, false, false, true),
         {QStringLiteral("  ") + FormatCouName(0) + QStringLiteral("|0.00 0.01 0.00 0.00"),
          QStringLiteral("  ") + FormatCouName(5) + QStringLiteral("|1234567.90 577.77 500.00 100.50"),
          QStringLiteral("  ") + FormatCouName(7) + QStringLiteral("|178.27 1234567.89 0.00 0.00"), kTotal}},
    };
    for (const ByCosguCase& c : cases)
        EXPECT_EQ(ByCosgu(February(QString()), c.options), c.rows) << c.name;
}

TEST_F(ByCosguReport, AnAccountWithoutSourceOrOutsideTheChartCountsAsExtraBudgetary)
{
    // One posting of 10 covers both cases: its debit account 206 is in the chart with source 0,
    // and its credit account 999 is not in the chart at all.
    Exec(QStringLiteral("INSERT INTO buhplan (Plan_Id, Path, Shifr, Name, TypeSub, TypeBalance, TypeSaldo, SrcFin)"
                        " VALUES ('ПЛАН','206','206','Без источника',0,0,0,0);"
                        "INSERT INTO BUHPROV (Plan_Id, DateReg, NumDoc, Deb, Cre, SumPrv, BudCode) VALUES"
                        " ('ПЛАН','2024-02-07','9','206','999',10,1)"));
    TAccReportCond cond = February(QString());
    const QStringList rows = ByCosgu(cond, Opts(true, false, false, false));
    EXPECT_TRUE(rows.contains(QStringLiteral("   206|0.00 0.00 10.00 0.00"))) << rows.join(u'\n').toStdString();
    EXPECT_TRUE(rows.contains(QStringLiteral("   999|0.00 0.00 0.00 10.00"))) << rows.join(u'\n').toStdString();
    // Only the extra-budgetary columns grow, by 10 each: 500.00 to 510.00 and 100.50 to 110.50.
    // The budget columns stay as they were.
    EXPECT_EQ(rows.last(), QStringLiteral("ВСЕГО|1234746.17 1235145.67 510.00 110.50"));
}

TEST_F(ByCosguReport, TheBaseAccountSourcesAndKosguNarrowEachSideOnItsOwn)
{
    // Once an account is chosen the columns no longer balance, because a posting between 101 and
    // another account counts with one side only: 1234645.67 of budget debits stand against 500.00
    // of credits.
    TAccReportCond cond = February(QStringLiteral("101"));
    // Only the sides on 101 and below count: the debits of 101.1 and
    // 101.2 and their credits.
    EXPECT_EQ(ByCosgu(cond, Opts(true, false, false, false)),
              (QStringList{"   101.1|1234645.67 500.00 0.00 0.00", "   101.2|0.00 0.00 500.00 100.50",
                           "ВСЕГО|1234645.67 500.00 500.00 100.50"}));
    cond = February(QString());
    // Source 2 alone empties the budget columns and leaves the other two at their full amounts.
    cond.SrcFin = {2};
    EXPECT_EQ(ByCosgu(cond, Opts(false, false, false, false)), (QStringList{"ВСЕГО|0.00 0.00 500.00 100.50"}));
    TByCosguOptions byCode = Opts(false, false, true, false);
    // The filter 21 finds 211, so a code need not be given whole. The total is narrowed with the
    // rows and repeats the only one left.
    byCode.Cosgu = QStringLiteral("21");
    EXPECT_EQ(ByCosgu(February(QString()), byCode),
              (QStringList{"211|0.00 1234567.89 0.00 0.00", "ВСЕГО|0.00 1234567.89 0.00 0.00"}));
}

// A value with quotes, backslashes, a comment and Cyrillic reaches the
// server as a literal: it selects nothing and breaks nothing.
TEST_F(ByCosguReport, AHostileKosguOrAccountSelectsNothing)
{
    const QString hostile = QStringLiteral("2'\\;--Ы");
    TByCosguOptions options = Opts(true, true, true, true);
    options.Cosgu = hostile;
    // Even with every breakdown on, a filter that matches nothing leaves the grand total, with
    // zeros and not empty amounts.
    EXPECT_EQ(ByCosgu(February(QString()), options), (QStringList{"ВСЕГО|0.00 0.00 0.00 0.00"}));
    EXPECT_EQ(ByCosgu(February(hostile), Opts(true, false, false, false)), (QStringList{"ВСЕГО|0.00 0.00 0.00 0.00"}));
}

// The drill-down of an amount: the side and money by the column, and the
// КОСГУ taken alike on both sides.
TEST(ByCosguDrill, TheColumnAndRowTellTheSideMoneyAccountAndKosgu)
{
    // This row stands for postings with an empty КОСГУ: the flag is set and the value left empty,
    // which is not the same as having no КОСГУ breakdown.
    TByCosguRow cosguRow;
    cosguRow.IsCosgu = true;
    TByCosguRow accountRow;
    accountRow.IsAcc = true;
    accountRow.Acc = QStringLiteral("302.11.1");
    accountRow.Cbc = QStringLiteral("К1");
    accountRow.Cosgu = QStringLiteral("211");
    accountRow.HasCosgu = true;
    // The copy differs from the account row only in its КОСГУ, so the two cases show that HasCosgu
    // decides whether the drill-down filters by it.
    TByCosguRow plainAccount = accountRow;
    plainAccount.HasCosgu = false;
    plainAccount.Cosgu.clear();
    TByCosguOptions byAcc;
    byAcc.ByAcc = true;
    // The row kind nn is 1 for an account row, 2 for a КОСГУ row and 3 for the grand total. A
    // budget column gives source 1 and the others 0, 2 and 3, cut down to the sources of the
    // report: with 1 and 2 chosen only 2 remains. byCosgu true with an empty code asks for
    // postings without КОСГУ, while false asks for any.
    const struct {
        const char* name;
        QString field;
        int nn;
        TByCosguRow row;
        QSet<int> reportSrc;
        bool valid;
        bool debit;
        QSet<int> src;
        QString acc;
        bool byCosgu;
        QString cosgu;
    } cases[] = {
        {"debit of an empty КОСГУ row: postings without КОСГУ",
         "DebBud",
         2,
         cosguRow,
         {},
         true,
         true,
         {1},
         "",
         true,
         ""},
        {"credit of an empty КОСГУ row: the same", "CreNoBud", 2, cosguRow, {}, true, false, {0, 2, 3}, "", true, ""},
        {"extra-budget narrowed by the report's sources",
         "DebNoBud",
         2,
         cosguRow,
         {1, 2},
         true,
         true,
         {2},
         "",
         true,
         ""},
        {"credit of an account row by КОСГУ keeps its КОСГУ",
         "CreBud",
         1,
         accountRow,
         {},
         true,
         false,
         {1},
         "302.11.1",
         true,
         "211"},
        {"an account row without КОСГУ breakdown: every КОСГУ",
         "DebBud",
         1,
         plainAccount,
         {},
         true,
         true,
         {1},
         "302.11.1",
         false,
         ""},
        {"the server's spelling of the field", "crenobud", 2, cosguRow, {}, true, false, {0, 2, 3}, "", true, ""},
        {"the first column is no amount", "Acc", 1, accountRow, {}, false, true, {}, "", false, ""},
        {"the grand total is not drilled", "DebBud", 3, cosguRow, {}, false, true, {}, "", false, ""},
    };
    for (const auto& c : cases) {
        const TByCosguDrill d = ByCosguDrillFor(c.field, c.nn, c.row, c.reportSrc, byAcc);
        EXPECT_EQ(d.Valid, c.valid) << c.name;
        // For a refused drill-down only Valid has a meaning; the other values in those rows just
        // fill the table.
        if (!c.valid)
            continue;
        EXPECT_EQ(d.Debit, c.debit) << c.name;
        EXPECT_EQ(d.SrcFin, c.src) << c.name;
        EXPECT_EQ(d.Acc, c.acc) << c.name;
        EXPECT_EQ(d.ByCosgu, c.byCosgu) << c.name;
        EXPECT_EQ(d.Cosgu, c.cosgu) << c.name;
    }
}
