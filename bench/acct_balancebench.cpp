// Balances and turnovers of a whole chart of accounts for a year, by the
// accounting's balance calculator, beside the one hand-written aggregate
// query that gives the same numbers (the floor).
//
//   acct_bench [--accounts=N] [--postings=P]
//
// The chart: N accounts, one in fifty a synthetic account with sub-accounts
// below it, all active; stored balances of every leaf at the year's start,
// P postings over the year on leaf pairs in three budgets. Every account of
// the chart is asked for (as a trial balance does). Both sides check their
// totals against each other before they are timed.

#include "bench/benchdatabase.h"
#include "bench/floorcheck.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "payroll/accounting/buhostcalc.h"
#include "payroll/accounting/buhsection.h"
#include "payroll/accounting/buhsql.h"
#include "platform/pg/pgconnection.h"
#include "tests/support/testdatabase.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {

int accounts = 2000;
int postings = 1000000;

TestDatabase* server = nullptr;
std::unique_ptr<TLwDatabase> database;

int lastStatements = 0;

const QString kFrom = QStringLiteral("'2024-01-01'");
const QString kTo = QStringLiteral("'2025-01-01'");

void Generate(PgConnection& c)
{
    const int tops = accounts / 50;
    const int leaves = accounts - tops;
    c.Exec(QStringLiteral(
               "INSERT INTO buhplan (Plan_Id, Path, Shifr, Name, TypeSub, TypeBalance, TypeSaldo)"
               " SELECT 'ПЛАН', (100 + t)::text, (100 + t)::text, 'Счет ' || t, 1, 0, 0 FROM generate_series(1, %1) t;"
               "INSERT INTO buhplan (Plan_Id, Path, Shifr, Name, TypeSub, TypeBalance, TypeSaldo)"
               " SELECT 'ПЛАН', (100 + 1 + l % %1)::text || '.' || (l / %1 + 1), (l / %1 + 1)::text, 'Субсчет ' || l,"
               " 0, 0, 0 FROM generate_series(0, %2 - 1) l;"
               "CREATE TEMP TABLE Leaf AS SELECT row_number() OVER (ORDER BY Path) - 1 AS N, Path FROM buhplan"
               " WHERE TypeSub=0;"
               "INSERT INTO buhost (Plan_Id, Path, DateClose, BudCode, DebBeg, CreBeg)"
               " SELECT 'ПЛАН', Path, '2024-01-01', 1 + N % 3, (N * 37 % 10000) / 100.0, 0 FROM Leaf;"
               "INSERT INTO BUHPROV (Plan_Id, DateReg, Deb, Cre, SumPrv, BudCode)"
               " SELECT 'ПЛАН', '2024-01-01'::timestamp + (g % 366) * interval '1 day', D.Path, C.Path,"
               " (g::bigint * 7919 % 1000000) / 100.0, 1 + g % 3"
               " FROM generate_series(1, %3) g JOIN Leaf D ON D.N = g % %2 JOIN Leaf C ON C.N = (g * 31 + 7) % %2;"
               "DROP TABLE Leaf; ANALYZE buhplan; ANALYZE buhost; ANALYZE BUHPROV")
               .arg(tops)
               .arg(leaves)
               .arg(postings));
}

// The calculator's run over the whole chart; answers its totals.
QString RunCalculator()
{
    TBuhOstCalc calc;
    TLwQuery& q = calc.Query();
    RunQueryLines(
        &q, false,
        {QStringLiteral("CREATE TEMP TABLE OstCalc (") + BuhOstColumns() + QStringLiteral(");"),
         QStringLiteral(
             "INSERT INTO OstCalc (OstNN, Path, BudCode) SELECT 0, Path, 0 FROM buhplan WHERE Plan_Id='ПЛАН'")});
    calc.TableName = QStringLiteral("OstCalc");
    calc.DateFrom = TDateTime::FromDate(2024, 1, 1);
    calc.DateTo = TDateTime::FromDate(2024, 12, 31);
    calc.Calc();
    lastStatements = calc.StatementCount();
    RunQueryLines(&q, true,
                  {QStringLiteral("SELECT COUNT(*) || '/' || trim_scale(SUM(DbBeg)) || '/' ||"
                                  " trim_scale(SUM(DbObor)) || '/' || trim_scale(SUM(CrObor)) || '/' ||"
                                  " trim_scale(SUM(DbEnd)) FROM OstCalc")});
    const QString totals = q.Field(0).AsString();
    RunQueryLines(&q, false, {QStringLiteral("DROP TABLE OstCalc")});
    return totals;
}

// The floor: one statement, the same numbers for every account. Like the
// calculator it reads both sides of a posting in one pass and meets
// accounts byte for byte (the chart has no two accounts that differ in case
// alone, so the rows are the same): reading the postings once a side and
// grouping them in the case-blind collation would bound nothing. Each side
// sums only its own amounts, as the calculator's do: a side that added the
// other side's zeros would add twice as many numbers. An account above
// leaves meets them by the heads of their paths, hashed, as the
// calculator's accounts meet their sub-accounts: comparing the beginning of
// every leaf with every such account would do more than it.
const QString kHandQuery =
    QStringLiteral(
        "WITH Opening AS (SELECT Path COLLATE \"C\" AS Path, SUM(ROUND(DebBeg,2)) AS Db, SUM(ROUND(CreBeg,2)) AS Cr"
        " FROM buhost WHERE Plan_Id='ПЛАН' AND DateClose=%1 AND COALESCE(BudCode,0)<>0 GROUP BY 1),"
        " Moves AS (SELECT S.Path, SUM(ROUND(P.SumPrv,2)) FILTER (WHERE S.Side=1) AS Db,"
        "  SUM(ROUND(P.SumPrv,2)) FILTER (WHERE S.Side=2) AS Cr FROM BUHPROV P CROSS JOIN LATERAL"
        "  (VALUES (1, P.Deb COLLATE \"C\"), (2, P.Cre COLLATE \"C\")) S(Side, Path)"
        "  WHERE P.Plan_Id='ПЛАН' AND P.DateReg>=%1 AND P.DateReg<%2 AND COALESCE(P.BudCode,0)<>0 GROUP BY S.Path),"
        " Leaves AS (SELECT P.Path COLLATE \"C\" AS Path, COALESCE(O.Db,0)-COALESCE(O.Cr,0) AS Beg,"
        "  COALESCE(M.Db,0) AS Db, COALESCE(M.Cr,0) AS Cr FROM buhplan P"
        "  LEFT JOIN Opening O ON O.Path=P.Path COLLATE \"C\" LEFT JOIN Moves M ON M.Path=P.Path COLLATE \"C\""
        "  WHERE P.Plan_Id='ПЛАН' AND P.TypeSub=0),"
        " Accounts AS (SELECT Path, Beg, Db, Cr FROM Leaves"
        "  UNION ALL SELECT T.Path COLLATE \"C\", SUM(L.Beg), SUM(L.Db), SUM(L.Cr) FROM buhplan T JOIN"
        "  (SELECT L.*, U.Head FROM Leaves L CROSS JOIN LATERAL (SELECT left(L.Path, H.N-1) AS Head"
        "   FROM generate_series(2, length(L.Path)) H(N) WHERE substr(L.Path, H.N, 1)='.') U) L"
        "  ON L.Head=T.Path COLLATE \"C\" WHERE T.Plan_Id='ПЛАН' AND T.TypeSub=1 GROUP BY T.Path COLLATE \"C\")"
        " SELECT COUNT(*) || '/' || trim_scale(SUM(Beg)) || '/' || trim_scale(SUM(NULLIF(Db,0))) || '/' ||"
        " trim_scale(SUM(NULLIF(Cr,0))) || '/' || trim_scale(SUM(Beg+Db-Cr)) FROM Accounts")
        .arg(kFrom, kTo);

QString RunHandQuery()
{
    TLwQuery q(database->DatabaseName());
    RunQueryLines(&q, true, {kHandQuery});
    return q.Field(0).AsString();
}

bool Ready(benchmark::State& state)
{
    static QString error;
    static bool done = false;
    if (!done) {
        done = true;
        try {
            Generate(server->Connection());
            SetBuhCurrentPlan(QStringLiteral("ПЛАН"));
            const QString calc = RunCalculator();
            const QString hand = RunHandQuery();
            std::printf("totals: calculator %s (%d statements), hand-written %s\n", qPrintable(calc), lastStatements,
                        qPrintable(hand));
            if (calc != hand)
                error = QStringLiteral("the totals differ");
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        }
    }
    if (!error.isEmpty())
        state.SkipWithError(error.toUtf8().constData());
    return error.isEmpty();
}

// The name under which the calculator and its floor are compared.
const std::string kChart = "balances and turnovers of a whole chart";

// The calculator and its floor run in turn, each first in every other
// iteration: on a shared machine the load moves from one moment to the
// next, and runs of one taken all before the other's would compare two
// moments, not two roads (the floor is within a few per cent of the
// calculator's own pass over the postings).
void BM_CalculatorBesideFloor(benchmark::State& state)
{
    if (!Ready(state))
        return;
    bool floorFirst = false;
    for (auto _ : state) {
        TimedTurns(
            kChart, floorFirst, [] { benchmark::DoNotOptimize(RunHandQuery()); },
            [] { benchmark::DoNotOptimize(RunCalculator()); });
        floorFirst = !floorFirst;
    }
    state.counters["accounts"] = accounts;
    state.counters["postings"] = postings;
}
BENCHMARK(BM_CalculatorBesideFloor)->Unit(benchmark::kMillisecond)->Iterations(6)->UseRealTime();

} // namespace

int main(int argc, char** argv)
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
    TestDatabase db;
    server = &db;
    database = OpenBenchDatabase(db, QStringLiteral("AcctBench"));
    const int failed = RunBenchmarksWithFloorCheck(int(rest.size()), rest.data());
    database.reset();
    return failed;
}
