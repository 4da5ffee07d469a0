// The import of a year of payroll results into the tax cards: 5 000
// employees, each with a card and results of 20 payroll codes in every month,
// imported to December (1 200 000 results, 1 200 000 lines) beside the bare
// INSERT … SELECT that writes the same lines; the goal is within three
// times of it. The statements of one run are counted through the query
// wrapper's hook.
//
//   cmake --build build --target run_payrollimport_bench

#include "bench/benchdatabase.h"
#include "bench/floorcheck.h"
#include "davoruz/cards/payrollimport.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "platform/pg/pgconnection.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

constexpr int kEmployees = 5000;
constexpr int kCodes = 20;

struct ImportServer {
    ImportServer()
    {
        db.Connection().Exec(
            QStringLiteral(
                "INSERT INTO ZpPlace (KeyPlc, Shifr, Name, Reg) VALUES (7, '07', 'Школы', 1);"
                "INSERT INTO IncTypes (Kind, Shifr, Name, Code)"
                " SELECT 0, (2000 + c)::text, 'Доход ' || c, c FROM generate_series(1, %2) c;"
                "INSERT INTO ZpEmp (KeyEmp, MainSpr, MainCode, Place) SELECT e, 3, e, 7 FROM generate_series(1, %1) e;"
                "INSERT INTO IncCards (iYear, Place, MainSpr, MainCode, CardNum)"
                " SELECT 2026, 7, 3, e, e FROM generate_series(1, %1) e;"
                "INSERT INTO ZpRez (EmpCode, NuCode, CalcMY, RepMY, Rez, Place)"
                " SELECT e, c, make_date(2026, m, 1), make_date(2026, m, 1), 1000 + e + c, 7"
                " FROM generate_series(1, %1) e, generate_series(1, %2) c, generate_series(1, 12) m;"
                "ANALYZE")
                .arg(kEmployees)
                .arg(kCodes));
        database = OpenBenchDatabase(db, QStringLiteral("ImportBench"));
        scope.Year = 2026;
        scope.Month = 12;
        scope.Condition = QStringLiteral("Src.Place=7");
    }
    TestDatabase db;
    std::unique_ptr<TLwDatabase> database;
    TImportScope scope;
};

ImportServer& TheImportServer()
{
    static ImportServer server;
    return server;
}

// The name under which the import and its floor are compared.
const std::string kImport = "a year of results into 5 000 tax cards";

// Every run removes the 1 200 000 lines the run before it wrote, and the
// test server has no autovacuum: the lines are vacuumed before each run,
// the import's and the floor's alike, so that no run walks past the dead
// lines of the runs before it (the floor's, run last, would pay the most).
void VacuumLines(benchmark::State& state, ImportServer& s)
{
    state.PauseTiming();
    s.db.Connection().Exec(QStringLiteral("VACUUM IncLst"));
    state.ResumeTiming();
}

void ImportOfAYearOf5000Employees(benchmark::State& state)
{
    ImportServer& s = TheImportServer();
    int statements = 0;
    int lines = 0;
    const TSqlWaitCursor previous = SetSqlWaitCursor([&statements](bool busy) {
        if (busy)
            ++statements;
    });
    for (auto _ : state) {
        VacuumLines(state, s);
        statements = 0;
        TimedRun(kImport, TFloorRole::Program, [&] {
            TLwQuery query;
            PgTransaction transaction(s.database->Connection());
            lines = RunImport(query, s.scope);
            transaction.Commit();
        });
    }
    SetSqlWaitCursor(previous);
    state.counters["lines"] = lines;
    state.counters["statements per run"] = statements;
}
BENCHMARK(ImportOfAYearOf5000Employees)->Unit(benchmark::kSecond)->Iterations(3)->UseRealTime();

// The same lines by one statement that knows them in advance: no working
// sets, no catalogue, no locks.
void BareInsertSelectOfTheSameLines(benchmark::State& state)
{
    ImportServer& s = TheImportServer();
    int lines = 0;
    for (auto _ : state) {
        VacuumLines(state, s);
        TimedRun(kImport, TFloorRole::Floor, [&] {
            PgTransaction transaction(s.db.Connection());
            s.db.Connection().Exec(QStringLiteral("DELETE FROM IncLst"));
            lines = s.db.Connection()
                        .Exec(QStringLiteral(
                            "WITH Ins AS (INSERT INTO IncLst (IncCode, CardCode, iMonth, LstSum, SrcId, Reg)"
                            " SELECT t.IncKey, c.CardKey, EXTRACT(MONTH FROM r.CalcMY), SUM(r.Rez), 0, 1"
                            " FROM ZpRez r JOIN ZpEmp e ON e.KeyEmp = r.EmpCode"
                            " JOIN IncCards c ON c.MainSpr = e.MainSpr AND c.MainCode = e.MainCode AND c.iYear = 2026"
                            " JOIN IncTypes t ON t.Code = r.NuCode AND t.Kind = 0"
                            " WHERE r.CalcMY BETWEEN DATE '2026-01-01' AND DATE '2026-12-01'"
                            " GROUP BY t.IncKey, c.CardKey, EXTRACT(MONTH FROM r.CalcMY) RETURNING 1)"
                            " SELECT COUNT(*) FROM Ins"))
                        .TextAt(0, 0)
                        .toInt();
            transaction.Commit();
        });
    }
    state.counters["lines"] = lines;
}
BENCHMARK(BareInsertSelectOfTheSameLines)->Unit(benchmark::kSecond)->Iterations(3)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarksWithFloorCheck(argc, argv);
}
