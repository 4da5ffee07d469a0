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
#include "bench/benchdatabase.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/querywatch.h"
#include "libmain/db/runquery.h"
#include "payroll/accounting/buhsection.h"
#include "payroll/accounting/buhsql.h"
#include "payroll/accounting/reports/journalops.h"
#include "payroll/accounting/reports/mainbook0511811.h"
#include "tests/support/testdatabase.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <iterator>
#include <memory>

namespace {

int accounts = 2000;
int postings = 1000000;

TestDatabase* server = nullptr;
std::unique_ptr<TLwDatabase> database;

TAccReportCond YearOf(const QString& acc)
{
    TAccReportCond cond;
    cond.DateBeg = TDateTime::FromDate(2024, 1, 1);
    cond.DateEnd = TDateTime::FromDate(2024, 12, 31);
    cond.BaseAcc = acc;
    cond.Plan = QStringLiteral("ПЛАН");
    return cond;
}

QString Total(const std::function<void(TLwQuery&)>& build, const QString& totals)
{
    auto q = NewBuhQuery();
    QString result;
    RunReportTransaction(*q, [&] {
        build(*q);
        RunQueryLines(q.get(), true, {totals});
        result = q->Field(0).AsString();
        q->Close();
    });
    return result;
}

const QString kYear = QStringLiteral(
    " FROM BUHPROV WHERE Plan_Id='ПЛАН' AND DateReg>='2024-01-01' AND DateReg<'2025-01-01' AND COALESCE(BudCode,0)<>0");

QString Journal()
{
    TJournalOpsOptions options;
    options.Accounts = {QStringLiteral("101")};
    return Total([&](TLwQuery& q) { BuildJournalOps(q, YearOf(QString()), options); },
                 QStringLiteral("SELECT trim_scale(SumPrv)::text FROM ") + kJournalOpsTable
                     + QStringLiteral(" WHERE NN=3"));
}
const QString kJournalHand =
    QStringLiteral("SELECT trim_scale(SUM(SumPrv))::text") + kYear
    + QStringLiteral(" AND (Deb='101' OR left(Deb,4)='101.' OR Cre='101' OR left(Cre,4)='101.')");

QString Book(bool byCosgu)
{
    TMainBook0511811Options options;
    options.YearStart = TDateTime::FromDate(2024, 1, 1);
    options.RuzState = 2;
    options.ByCbc = byCosgu;
    options.ByCosgu = byCosgu;
    return Total([&](TLwQuery& q) { BuildMainBook0511811(q, YearOf(QString()), options); },
                 QStringLiteral("SELECT trim_scale(DebSum)||'/'||trim_scale(CreSum) FROM ") + kMainBook0511811Table
                     + QStringLiteral(" WHERE NN=4"));
}
const QString kBookHand =
    QStringLiteral("SELECT trim_scale(SUM(ROUND(SumPrv,2)))||'/'||trim_scale(SUM(ROUND(SumPrv,2)))") + kYear;

QString Hand(const QString& sql)
{
    TLwQuery q(database->DatabaseName());
    RunQueryLines(&q, true, {sql});
    return q.Field(0).AsString();
}

const TReportBench kBenches[] = {
    {"journal of operations of 101", Journal, &kJournalHand},
    {"main book 0511811", [] { return Book(false); }, &kBookHand},
    {"main book 0511811 by КБК and КОСГУ", [] { return Book(true); }, &kBookHand},
};

bool Ready(benchmark::State& state)
{
    static QString error;
    static bool done = false;
    if (!done) {
        done = true;
        try {
            GenerateAccReportData(server->Connection(), accounts, postings);
            // A third of the first-level accounts are kept by КОСГУ.
            server->Connection().Exec(QStringLiteral(
                "UPDATE buhplan SET ByCosgu=1 WHERE Plan_Id='ПЛАН' AND TypeSub=1 AND Path::int % 3 = 0"));
            SetBuhCurrentPlan(QStringLiteral("ПЛАН"));
            error = CompareReportTotals(kBenches, int(std::size(kBenches)), Hand);
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        }
    }
    if (!error.isEmpty())
        state.SkipWithError(error.toUtf8().constData());
    return error.isEmpty();
}

// The report, with its statements per run as a counter.
void BM_StatutoryReport(benchmark::State& state)
{
    if (Ready(state))
        TimeReport(state, kBenches[state.range(0)]);
}
BENCHMARK(BM_StatutoryReport)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(3);

// The hand-written query of the same total.
void BM_StatutoryHandWritten(benchmark::State& state)
{
    if (Ready(state))
        TimeHandWritten(state, kBenches[state.range(0)], Hand);
}
BENCHMARK(BM_StatutoryHandWritten)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    return RunAccReportBench(argc, argv, QStringLiteral("AccStatutoryBench"), accounts, postings, server, database);
}
