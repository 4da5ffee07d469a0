// A place of 3 000 employees moved from March into April and returned from
// April to March, beside the bare statements that do the same to the tables.
//
// The month's results are written just before each return and never
// analysed, as after a clerk's calculation on a server whose autovacuum has
// not yet come by: the statistics of the results and tasks know a year of
// closed months but not the month being left. That is where a return once
// took 16 seconds (the working tables joined without statistics); it is to
// stay within a second and near its floor.
//
//   cmake --build build --target run_monthmove_bench
// and repeated, with medians:
//   LW_BENCH_ARGS="--benchmark_repetitions=5 --benchmark_report_aggregates_only=true" \
//       cmake --build build --target run_monthmove_bench

#include "bench/floorcheck.h"
#include "bench/machineload.h"
#include "payroll/work/monthtransition.h"
#include "platform/pg/pgconnection.h"
#include "platform/pg/pgresult.h"
#include "tests/support/testdatabase.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr int kEmployees = 3000;

// Twenty codes: eight accumulators (two of them restarting each year), six
// long-term codes and six of the month only; a year of closed months with a
// task and a result of every code for every employee; March open, closed by
// its payment sheets.
void Generate(PgConnection& c)
{
    const QStringList sql{
        QStringLiteral("INSERT INTO ZpCalcs(ID,Name) VALUES(1,'Основной')"),
        QStringLiteral("INSERT INTO ZpNu(Code,NuType,Prz,Name) SELECT 100 + k, 1,"
                       " CASE WHEN k < 2 THEN 516 WHEN k < 8 THEN 4 WHEN k < 14 THEN 1 ELSE 0 END, 'Код ' || k"
                       " FROM generate_series(0,19) k"),
        QStringLiteral("INSERT INTO ZpPlace(KeyPlc,Shifr,Name,Reg,CalcMY) VALUES (1,'01','Место',1,'2024-03-01')"),
        QStringLiteral("INSERT INTO ZpEmp(KeyEmp,TabNum,Fio,Place,Podr,Kat,GrpCode,VidOpl,Bud)"
                       " SELECT g, g::text, 'Работник ' || g, 1, 10 + g % 20, 20, 30, 40, 1"
                       " FROM generate_series(1,%1) g")
            .arg(kEmployees),
        QStringLiteral("INSERT INTO ZpZdn(EmpCode,NuCode,CalcMY,RepMY,ClcID,Calced,cSum,pSum,OrdCode,Bud,ZdPrz,"
                       "Place,GrpZdn) SELECT e, 100 + k, m, m, 1, 1, 0, 1000 + e % 700, 0, 1, 0, 1, 0"
                       " FROM generate_series(1,%1) e, generate_series(0,19) k,"
                       " generate_series(date '2023-03-01', date '2024-03-01', interval '1 month') m")
            .arg(kEmployees),
        QStringLiteral("INSERT INTO ZpRez(NuCode,EmpCode,CalcMY,RepMY,ClcID,Rez,Calced,ZdCode,Kat,GrpCode)"
                       " SELECT 100 + k % 20, e, m, m, 1, 100 + (e + k) % 900, 0, 0, 20, 30"
                       " FROM generate_series(1,%1) e, generate_series(0,21) k,"
                       " generate_series(date '2023-03-01', date '2024-03-01', interval '1 month') m")
            .arg(kEmployees),
        QStringLiteral("INSERT INTO ZpClcEmp(EmpCode,CalcMY,ClcID,VedCode) SELECT e, m, 1, 9"
                       " FROM generate_series(1,%1) e,"
                       " generate_series(date '2023-03-01', date '2024-03-01', interval '1 month') m")
            .arg(kEmployees),
    };
    for (const QString& s : sql)
        c.Exec(s);
    // Autovacuum must not run inside a measured time; April is not yet there.
    c.Exec(QStringLiteral("VACUUM ANALYZE"));
}

struct Server {
    Server()
    {
        Generate(db.Connection());
        scope.PlaceCode = 1;
        scope.UserCode = 1;
        scope.UserName = QStringLiteral("Бухгалтер");
        codes.PSum = {118};
        codes.PDays = {119};
    }
    TestDatabase db;
    TMonthScope scope;
    TMonthCarryCodes codes;
};

Server& TheServer()
{
    static Server server;
    return server;
}

const TDateTime kMarch = TDateTime::FromDate(2024, 3, 1);
const TDateTime kApril = TDateTime::FromDate(2024, 4, 1);

// A refused move measures nothing: the run stops.
void Expect(TMonthMoveResult result, const char* what)
{
    if (result == TMonthMoveResult::Done)
        return;
    std::fprintf(stderr, "%s was refused (%d)\n", what, int(result));
    std::exit(1);
}

// Back in March, with nothing of April left.
void ResetToMarch(PgConnection& c)
{
    c.Exec(QStringLiteral("DELETE FROM ZpZdn WHERE CalcMY='2024-04-01';DELETE FROM ZpRez WHERE CalcMY='2024-04-01';"
                          "DELETE FROM ZpClcEmp WHERE CalcMY='2024-04-01';"
                          "UPDATE ZpPlace SET CalcMY='2024-03-01' WHERE KeyPlc=1"));
}

// In April, its tasks carried and its results just calculated (open: no
// sheet yet), none of it analysed.
void CalculatedApril(PgConnection& c)
{
    ResetToMarch(c);
    TMonthScope scope = TheServer().scope;
    scope.Month = kMarch;
    Expect(CarryToNextMonth(c, scope, TheServer().codes), "the move into April");
    c.Exec(QStringLiteral("INSERT INTO ZpRez(NuCode,EmpCode,CalcMY,RepMY,ClcID,Rez,Calced,ZdCode,Kat,GrpCode)"
                          " SELECT 100 + k % 20, e, '2024-04-01', '2024-04-01', 1, 100 + (e + k) % 900, 0, 0, 20, 30"
                          " FROM generate_series(1,%1) e, generate_series(0,21) k;"
                          "INSERT INTO ZpClcEmp(EmpCode,CalcMY,ClcID,VedCode) SELECT e, '2024-04-01', 1, 0"
                          " FROM generate_series(1,%1) e")
               .arg(kEmployees));
}

// The name under which the return and its floor are compared.
const std::string kReturn = "a place of 3 000 returned to March";

// Runs work on what prepare made; its time is noted in the role under
// name (none: not checked).
template <class Prepare, class Work>
void Run(benchmark::State& state, Prepare prepare, Work work, const std::string& name = {},
         TFloorRole role = TFloorRole::Floor)
{
    PgConnection& c = TheServer().db.Connection();
    qint64 trips = 0;
    for (auto _ : state) {
        state.PauseTiming();
        prepare(c);
        state.ResumeTiming();
        const qint64 before = PgConnection::RoundTrips();
        QElapsedTimer clock;
        clock.start();
        work(c);
        if (!name.empty())
            TFloorCheck::Instance().Note(name, role, double(clock.nsecsElapsed()) / 1e6);
        trips = PgConnection::RoundTrips() - before;
    }
    state.counters["round trips"] = double(trips);
    state.counters["load"] = MachineLoad();
}

void CarryIntoApril(benchmark::State& state)
{
    Run(state, ResetToMarch, [](PgConnection& c) {
        TMonthScope scope = TheServer().scope;
        scope.Month = kMarch;
        Expect(CarryToNextMonth(c, scope, TheServer().codes), "the move into April");
    });
}

void ReturnToMarch(benchmark::State& state)
{
    Run(
        state, CalculatedApril,
        [](PgConnection& c) {
            TMonthScope scope = TheServer().scope;
            scope.Month = kApril;
            Expect(ReturnToPriorMonth(c, scope, TDateTime()), "the return to March");
        },
        kReturn, TFloorRole::Program);
}

// The floor of the return: what it removes, by the plainest statements, in
// one transaction. The place's employees are listed once, with their key's
// index, as the return lists them: each of the month's tasks, marks and
// results then meets its employee in that short list. Met in the card table
// instead (a subquery), each of the 93 000 rows took a look into the cards'
// shared pages, and the floor did more than the return.
void ReturnFloor(benchmark::State& state)
{
    Run(
        state, CalculatedApril,
        [](PgConnection& c) {
            c.Exec(
                QStringLiteral("BEGIN;"
                               "CREATE TEMP TABLE fe ON COMMIT DROP AS SELECT KeyEmp AS Code FROM ZpEmp WHERE Place=1;"
                               "CREATE INDEX ON fe (Code);ANALYZE fe;"
                               "DELETE FROM ZpZdn z USING fe WHERE z.EmpCode=fe.Code AND z.CalcMY='2024-04-01'"
                               " AND ((COALESCE(z.ZdPrz,0) & 8)<>0 OR COALESCE(z.GrpZdn,0)<>0"
                               " OR z.NuCode IN (SELECT Code FROM ZpNu WHERE (Prz & 4)<>0));"
                               "DELETE FROM ZpClcEmp c USING fe WHERE c.EmpCode=fe.Code AND c.CalcMY='2024-04-01';"
                               "DELETE FROM ZpRez r WHERE r.EmpCode=ANY(ARRAY(SELECT Code FROM fe))"
                               " AND r.CalcMY='2024-04-01';"
                               "UPDATE ZpPlace SET CalcMY='2024-03-01' WHERE KeyPlc=1;"
                               "COMMIT"));
        },
        kReturn, TFloorRole::Floor);
}

BENCHMARK(CarryIntoApril)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(ReturnToMarch)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(ReturnFloor)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarksWithFloorCheck(argc, argv);
}
