// The statutory registers of the accounting over a year of a 2 000-account
// chart (1 000 000 postings, two journals, 20 RUZ, КБК and КОСГУ on a third
// of them): the journal of operations of one account and the main book of
// the form 0511811 (plain, and by КБК and КОСГУ), each beside the one
// hand-written query that gives the same totals, in the same run.
//
//   accstatutory_bench [--accounts=N] [--postings=P]
//
// The totals are checked against their queries before anything is timed;
// the statements a run takes are a counter (a fixed few, whatever the
// number of accounts, days and postings).

#include "bench/accreportdata.h"
#include "payroll/accounting/reports/journalops.h"
#include "payroll/accounting/reports/mainbook0511811.h"

#include <benchmark/benchmark.h>

#include <iterator>

namespace {

const QString kYearCond = QStringLiteral(
    " WHERE Plan_Id='ПЛАН' AND DateReg>='2024-01-01' AND DateReg<'2025-01-01' AND COALESCE(BudCode,0)<>0");
const QString kYear = QStringLiteral(" FROM BUHPROV") + kYearCond;

QString Journal()
{
    TJournalOpsOptions options;
    options.Accounts = {QStringLiteral("101")};
    return ReportTotal(
        [&](TLwQuery& q) { BuildJournalOps(q, BenchYear(QString()), options); },
        {QStringLiteral("SELECT trim_scale(SumPrv)::text FROM ") + kJournalOpsTable + QStringLiteral(" WHERE NN=3")});
}
// The journal's operations: the postings of 101 by document, date,
// accounts with their analytics and text, compared byte for byte.
const QString kJournalHand =
    QStringLiteral("SELECT trim_scale(SUM(s))::text FROM (SELECT SUM(SumPrv) s") + kYear
    + QStringLiteral(" AND (Deb COLLATE \"C\"='101' OR left(Deb COLLATE \"C\",4)='101.' OR Cre COLLATE \"C\"='101'"
                     " OR left(Cre COLLATE \"C\",4)='101.') GROUP BY HTable_Id COLLATE \"C\",HDoc_Id,DateDoc,"
                     "NumDoc COLLATE \"C\",DateReg,Deb COLLATE \"C\",DebCBC COLLATE \"C\",DebCOSGU COLLATE \"C\","
                     "Cre COLLATE \"C\",CreCBC COLLATE \"C\",CreCOSGU COLLATE \"C\",Comm COLLATE \"C\") T");

// The book's turnovers per account it lists (the accounts without
// sub-accounts; by КБК, per account and КБК): its rows, counted and summed.
QString Book(bool byCosgu)
{
    TMainBook0511811Options options;
    options.YearStart = TDateTime::FromDate(2024, 1, 1);
    options.RuzState = 2;
    options.ByCbc = byCosgu;
    options.ByCosgu = byCosgu;
    return ReportTotal(
        [&](TLwQuery& q) { BuildMainBook0511811(q, BenchYear(QString()), options); },
        {QStringLiteral("SELECT COUNT(*)||'/'||trim_scale(SUM(DebSum))||'/'||trim_scale(SUM(CreSum)) FROM ")
         + kMainBook0511811Table
         + QStringLiteral(" WHERE NN=0 AND COALESCE(IsReg,0)=0 AND COALESCE(IsCOSGU,0)=0 AND COALESCE(IsCBC,0)=")
         + (byCosgu ? QStringLiteral("1") : QStringLiteral("0"))});
}

// The one query a clerk would write for the same rows: both sides of
// every posting read in one pass (as the book's balance calculator reads
// them) and summed by account (and by КБК with its КОСГУ rows, as the book
// shows them, summed up to the КБК), the account's (or КБК's) rows counted
// and summed.
QString BookHand(bool byCbc)
{
    const auto side = [&](bool debit, const QString& column) {
        const auto text = [&](const QString& part) {
            return byCbc ? QStringLiteral(",COALESCE(") + column + part + QStringLiteral(",'') COLLATE \"C\"")
                         : QStringLiteral(",''");
        };
        return QStringLiteral("(") + (debit ? QStringLiteral("true,") : QStringLiteral("false,")) + column
               + QStringLiteral(" COLLATE \"C\"") + text(QStringLiteral("CBC"))
               + (byCbc ? text(QStringLiteral("COSGU")) : QString()) + u')';
    };
    const QString sums = QStringLiteral(",SUM(ROUND(SumPrv,2)) FILTER (WHERE S.D) Db,"
                                        "SUM(ROUND(SumPrv,2)) FILTER (WHERE NOT S.D) Cr FROM BUHPROV"
                                        " CROSS JOIN LATERAL (VALUES ")
                         + side(true, QStringLiteral("Deb")) + u',' + side(false, QStringLiteral("Cre"))
                         + (byCbc ? QStringLiteral(") S(D,A,K,C)") : QStringLiteral(") S(D,A,K)")) + kYearCond;
    const QString rows = byCbc ? QStringLiteral("SELECT A,K,SUM(Db) Db,SUM(Cr) Cr FROM (SELECT S.A,S.K,S.C") + sums
                                     + QStringLiteral(" GROUP BY 1,2,3) M GROUP BY A,K")
                               : QStringLiteral("SELECT S.A,S.K") + sums + QStringLiteral(" GROUP BY 1,2");
    return QStringLiteral("SELECT COUNT(*)||'/'||trim_scale(SUM(Db))||'/'||trim_scale(SUM(Cr)) FROM (") + rows
           + QStringLiteral(") T");
}
const QString kBookHand = BookHand(false);
const QString kBookCbcHand = BookHand(true);

const TReportBench kBenches[] = {
    {"journal of operations of 101", Journal, &kJournalHand},
    {"main book 0511811", [] { return Book(false); }, &kBookHand},
    {"main book 0511811 by КБК and КОСГУ", [] { return Book(true); }, &kBookCbcHand},
};

TBenchOnce year([] {
    // A third of the first-level accounts are kept by КОСГУ.
    GenerateAccBenchYear(
        QStringLiteral("UPDATE buhplan SET ByCosgu=1 WHERE Plan_Id='ПЛАН' AND TypeSub=1 AND Path::int % 3 = 0"));
    return CompareReportTotals(kBenches, int(std::size(kBenches)));
});

// The report, with its statements per run as a counter.
void BM_StatutoryReport(benchmark::State& state)
{
    if (year.Ready(state))
        TimeReport(state, kBenches[state.range(0)]);
}
BENCHMARK(BM_StatutoryReport)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The hand-written query of the same total.
void BM_StatutoryHandWritten(benchmark::State& state)
{
    if (year.Ready(state))
        TimeHandWritten(state, kBenches[state.range(0)]);
}
BENCHMARK(BM_StatutoryHandWritten)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return RunAccReportBench(argc, argv, QStringLiteral("AccStatutoryBench"));
}
