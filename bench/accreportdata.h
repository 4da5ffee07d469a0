#pragma once

#include "bench/benchdatabase.h"
#include "bench/floorcheck.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/querywatch.h"
#include "libmain/db/runquery.h"
#include "payroll/accounting/buhsection.h"
#include "payroll/accounting/buhsql.h"
#include "payroll/accounting/reports/accreportframe.h"
#include "platform/pg/pgconnection.h"
#include "tests/payroll/accounting/reports/reportperiod.h"
#include "tests/support/testdatabase.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

// The year the accounting report benchmarks run over: a chart of the
// given number of accounts (one in fifty of the first level, the others
// their sub-accounts) and the postings of 2024 between its leaves, in two
// journals and 20 RUZ, with КБК and КОСГУ on a third of them.
inline void GenerateAccReportData(PgConnection& c, int accounts, int postings)
{
    const int tops = accounts / 50;
    const int leaves = accounts - tops;
    c.Exec(QStringLiteral(
               "INSERT INTO buhplan (Plan_Id, Path, Shifr, Name, TypeSub, TypeBalance, TypeSaldo)"
               " SELECT 'ПЛАН', (100 + t)::text, (100 + t)::text, 'Счет ' || t, 1, 0, 0 FROM generate_series(1, %1) t;"
               "INSERT INTO buhplan (Plan_Id, Path, Shifr, Name, TypeSub, TypeBalance, TypeSaldo)"
               " SELECT 'ПЛАН', (100 + 1 + l % %1)::text || '.' || (l / %1 + 1), (l / %1 + 1)::text, 'Субсчет ' || l,"
               " 0, 0, 0 FROM generate_series(0, %2 - 1) l;"
               "INSERT INTO BUHZHO (Plan_Id, Shifr, Name) VALUES ('ПЛАН','1','Касса'), ('ПЛАН','2','Банк');"
               "CREATE TEMP TABLE Leaf AS SELECT row_number() OVER (ORDER BY Path) - 1 AS N, Path FROM buhplan"
               " WHERE TypeSub=0;"
               "INSERT INTO BUHPROV (Plan_Id, DateReg, Deb, Cre, SumPrv, BudCode, ZhoCode, DebReg, CreReg,"
               " DebCBC, CreCBC, DebCOSGU, CreCOSGU)"
               " SELECT 'ПЛАН', '2024-01-01'::timestamp + (g % 366) * interval '1 day', D.Path, C.Path,"
               " (g::bigint * 7919 % 1000000) / 100.0, 1 + g % 3, (SELECT MIN(Id) FROM BUHZHO) + g % 2,"
               " 1 + g % 20, 1 + (g / 20) % 20,"
               " CASE WHEN g % 3 = 0 THEN 'К' || g % 7 END, CASE WHEN g % 3 = 0 THEN 'К' || g % 5 END,"
               " CASE WHEN g % 3 = 0 THEN (210 + g % 5)::text END, CASE WHEN g % 3 = 0 THEN (220 + g % 4)::text END"
               " FROM generate_series(1, %3) g JOIN Leaf D ON D.N = g % %2 JOIN Leaf C ON C.N = (g * 31 + 7) % %2;"
               "DROP TABLE Leaf; ANALYZE buhplan; ANALYZE BUHPROV")
               .arg(tops)
               .arg(leaves)
               .arg(postings));
}

// What a run of an accounting report benchmark holds: the size of its
// year ("--accounts=N", "--postings=P"), and the test server's database
// with the program's session in it while the benchmarks run.
struct TAccReportBenchRun {
    int Accounts = 2000;
    int Postings = 1000000;
    TestDatabase* Server = nullptr;
    std::unique_ptr<TLwDatabase> Database;
};

inline TAccReportBenchRun& AccBenchRun()
{
    static TAccReportBenchRun run;
    return run;
}

// The benchmarks' program: the size options, the rest to the benchmark
// library; the database is a test server's of its own under name.
inline int RunAccReportBench(int argc, char** argv, const QString& name)
{
    QCoreApplication app(argc, argv);
    TAccReportBenchRun& run = AccBenchRun();
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--accounts=", 11) == 0)
            run.Accounts = std::atoi(argv[i] + 11);
        else if (std::strncmp(argv[i], "--postings=", 11) == 0)
            run.Postings = std::atoi(argv[i] + 11);
        else
            rest.push_back(argv[i]);
    }
    TestDatabase db;
    run.Server = &db;
    run.Database = OpenBenchDatabase(db, name);
    const int failed = RunBenchmarksWithFloorCheck(int(rest.size()), rest.data());
    run.Database.reset();
    run.Server = nullptr;
    return failed;
}

// A step the benchmarks need done once (the year's data, a check of the
// totals): the first benchmark to ask runs it; its error (or an
// exception's text) skips that benchmark and every later one that asks.
class TBenchOnce {
public:
    explicit TBenchOnce(std::function<QString()> work) : work_(std::move(work)) {}
    bool Ready(benchmark::State& state)
    {
        if (!done_) {
            done_ = true;
            try {
                error_ = work_();
            } catch (const std::exception& e) {
                error_ = QString::fromUtf8(e.what());
            }
        }
        if (!error_.isEmpty())
            state.SkipWithError(error_.toUtf8().constData());
        return error_.isEmpty();
    }

private:
    std::function<QString()> work_;
    QString error_;
    bool done_ = false;
};

// The year's postings generated into the run's database, then the
// statements of setup run, and the chart made the current one.
inline void GenerateAccBenchYear(const QString& setup = {})
{
    TAccReportBenchRun& run = AccBenchRun();
    GenerateAccReportData(run.Server->Connection(), run.Accounts, run.Postings);
    if (!setup.isEmpty())
        run.Server->Connection().Exec(setup);
    SetBuhCurrentPlan(QStringLiteral("ПЛАН"));
}

// The condition of a report over the year 2024 of the chart, under acc.
inline TAccReportCond BenchYear(const QString& acc)
{
    return ChartPeriod(acc, TDateTime::FromDate(2024, 1, 1), TDateTime::FromDate(2024, 12, 31));
}

// A report built in its transaction, and the first field of the totals
// query (made once the report is built) run over its work tables in the
// same transaction; keepPlan: the totals query runs as the report's window
// runs its select, on a plan the session keeps (TLwQuery::KeepPlan).
inline QString ReportTotal(const std::function<void(TLwQuery&)>& build, const std::function<QStringList()>& totals,
                           bool keepPlan = false)
{
    auto q = NewBuhQuery();
    QString result;
    RunReportTransaction(*q, [&] {
        build(*q);
        q->KeepPlan = keepPlan;
        RunQueryLines(q.get(), true, totals());
        q->KeepPlan = false;
        result = q->Field(0).AsString();
        q->Close();
    });
    return result;
}

inline QString ReportTotal(const std::function<void(TLwQuery&)>& build, const QStringList& totals)
{
    return ReportTotal(build, [&] { return totals; });
}

// The first field of a hand-written query, run as a report runs: in its
// transaction, with the memory a report's grouping gets. A report that
// writes its rows by INSERT … SELECT (which the server never shares among
// its parallel workers) has a floor that runs in one process too. A
// report whose select runs on a plan the session keeps has a floor that
// keeps its plan too: neither plans again from run to run.
inline QString HandTotal(const QString& sql, bool oneProcess = false, bool keepPlan = false)
{
    TLwQuery q(AccBenchRun().Database->DatabaseName());
    q.KeepPlan = keepPlan;
    QString result;
    // The setting goes with the transaction's own, in its round trip: a
    // report pays no trip of its own for it.
    RunReportTransaction(
        q,
        [&] {
            RunQueryLines(&q, true, {sql});
            result = q.Field(0).AsString();
            q.Close();
        },
        oneProcess ? QStringLiteral("SET LOCAL max_parallel_workers_per_gather = 0") : QString());
    return result;
}

// A report beside the hand-written query of its total.
struct TReportBench {
    const char* name;
    QString (*report)();
    const QString* hand;
    bool oneProcess = false; // the report's work is not shared with workers
    // The share by which the report may come under its floor by noise: only
    // for a floor that is the report's own pass (see TFloorCheck).
    double noise = 0;
    bool keepsPlan = false; // the report's select runs on a kept plan, and so does its floor
};

// Each report's total against its query's, once, printed; the first
// difference is the text returned, empty when all agree.
inline QString CompareReportTotals(const TReportBench* benches, int count)
{
    for (int i = 0; i < count; ++i) {
        const TReportBench& b = benches[i];
        const QString report = b.report(), hand = HandTotal(*b.hand, b.oneProcess, b.keepsPlan);
        std::printf("%s: report %s, hand-written %s\n", b.name, qPrintable(report), qPrintable(hand));
        if (report != hand)
            return QStringLiteral("the totals differ: ") + QString::fromUtf8(b.name);
    }
    return QString();
}

// The report, with its statements per run as a counter.
inline void TimeReport(benchmark::State& state, const TReportBench& b)
{
    state.SetLabel(b.name);
    const quint64 before = QueryStatementCount();
    for (auto _ : state)
        TimedRun(b.name, TFloorRole::Program, [&] { benchmark::DoNotOptimize(b.report()); });
    state.counters["statements"] = double(QueryStatementCount() - before) / double(state.iterations());
}

// The hand-written query of the same total.
inline void TimeHandWritten(benchmark::State& state, const TReportBench& b)
{
    state.SetLabel(b.name);
    if (b.noise > 0)
        TFloorCheck::Instance().Margin(b.name, b.noise);
    for (auto _ : state)
        TimedRun(b.name, TFloorRole::Floor,
                 [&] { benchmark::DoNotOptimize(HandTotal(*b.hand, b.oneProcess, b.keepsPlan)); });
}
