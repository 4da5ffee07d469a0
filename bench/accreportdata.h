#pragma once

#include "bench/benchdatabase.h"
#include "libmain/db/querywatch.h"
#include "platform/pg/pgconnection.h"
#include "tests/support/testdatabase.h"

#include <QCoreApplication>
#include <QString>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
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

// The benchmarks' program: "--accounts=N" and "--postings=P" set the size,
// the rest goes to the benchmark library; the database is a test server's
// of its own, open while the benchmarks run.
inline int RunAccReportBench(int argc, char** argv, const QString& name, int& accounts, int& postings,
                             TestDatabase*& server, std::unique_ptr<TLwDatabase>& database)
{
    QCoreApplication app(argc, argv);
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--accounts=", 11) == 0)
            accounts = std::atoi(argv[i] + 11);
        else if (std::strncmp(argv[i], "--postings=", 11) == 0)
            postings = std::atoi(argv[i] + 11);
        else
            rest.push_back(argv[i]);
    }
    int restCount = int(rest.size());
    benchmark::Initialize(&restCount, rest.data());
    TestDatabase db;
    server = &db;
    database = OpenBenchDatabase(db, name);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    database.reset();
    server = nullptr;
    return 0;
}

// A report beside the hand-written query of its total.
struct TReportBench {
    const char* name;
    QString (*report)();
    const QString* hand;
};

// Each report's total against its query's, once, printed; the first
// difference (or error) is the text returned, empty when all agree.
inline QString CompareReportTotals(const TReportBench* benches, int count, QString (*hand)(const QString&))
{
    try {
        for (int i = 0; i < count; ++i) {
            const TReportBench& b = benches[i];
            const QString report = b.report(), handTotal = hand(*b.hand);
            std::printf("%s: report %s, hand-written %s\n", b.name, qPrintable(report), qPrintable(handTotal));
            if (report != handTotal)
                return QStringLiteral("the totals differ: ") + QString::fromUtf8(b.name);
        }
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return QString();
}

// The report, with its statements per run as a counter.
inline void TimeReport(benchmark::State& state, const TReportBench& b)
{
    state.SetLabel(b.name);
    const quint64 before = QueryStatementCount();
    for (auto _ : state)
        benchmark::DoNotOptimize(b.report());
    state.counters["statements"] = double(QueryStatementCount() - before) / double(state.iterations());
}

// The hand-written query of the same total.
inline void TimeHandWritten(benchmark::State& state, const TReportBench& b, QString (*hand)(const QString&))
{
    state.SetLabel(b.name);
    for (auto _ : state)
        benchmark::DoNotOptimize(hand(*b.hand));
}
