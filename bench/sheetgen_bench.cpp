// Payment sheets of 5 000 employees made in one generation (every
// subdivision, and the same employees given as a list) beside the bare
// INSERT … SELECT that writes the same lines. Each run commits, as the
// clerk's does, and every run starts from the same results written afresh.
// The counter "round trips" is the number of texts one generation sends: it
// grows neither with the employees nor with the sheets; "load" is the
// machine's load average when the figure was taken.
//
//   cmake --build build --target run_sheetgen_bench
// and repeated, with medians:
//   LW_BENCH_ARGS="--benchmark_repetitions=5 --benchmark_report_aggregates_only=true" \
//       cmake --build build --target run_sheetgen_bench
// With LW_BENCH_EXPLAIN set, every statement's plan with its times and
// buffers (EXPLAIN ANALYZE, BUFFERS) goes to standard error as a warning
// (a generation hides notices in its transaction):
//   LW_BENCH_EXPLAIN=1 LW_BENCH_ARGS="--benchmark_filter=EveryS" cmake --build build --target run_sheetgen_bench
// LW_BENCH_RESULTS_FILLFACTOR=N gives the results table that fill factor
// (the schema leaves it at 100): with room on their pages the results take
// the expense item in place, without new index entries.

#include "bench/floorcheck.h"
#include "bench/machineload.h"
#include "payroll/sheets/sheetgeneration.h"
#include "platform/pg/pgconnection.h"
#include "platform/pg/pgresult.h"
#include "tests/support/testdatabase.h"

#include <cstdio>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace {

constexpr int kEmployees = 5000;
constexpr int kSubdivisions = 50;

// The month's results and calculation marks as the calculator leaves them,
// written afresh (and the sheets emptied) before every run: no run meets the
// row versions that an earlier, rolled-back run left in the tables.
void Fill(PgConnection& c)
{
    c.Exec(
        QStringLiteral("TRUNCATE ZpRez, ZpClcEmp, LSLPVed, LSHPVed;"
                       "INSERT INTO ZpRez (EmpCode, NuCode, CalcMY, RepMY, Rez, ClcID, Place, Bud, Podr)"
                       " SELECT e.KeyEmp, c.Code, DATE '2024-03-01', DATE '2024-03-01',"
                       " CASE c.Code WHEN 1 THEN 30000 + e.KeyEmp WHEN 2 THEN 3900 ELSE 26100 + e.KeyEmp END,"
                       " 1, 1, 1, e.Podr FROM ZpEmp e, (VALUES (1), (2), (50)) c(Code) ORDER BY e.KeyEmp, c.Code;"
                       "INSERT INTO ZpClcEmp (EmpCode, CalcMY, ClcID) SELECT KeyEmp, DATE '2024-03-01', 1 FROM ZpEmp"));
    for (const char* table : {"ZpRez", "ZpClcEmp", "LSLPVed", "LSHPVed"})
        c.Exec(QStringLiteral("VACUUM ANALYZE ") + QLatin1String(table));
}

struct Server {
    Server()
    {
        db.Connection().Exec(
            QStringLiteral(
                "INSERT INTO ZpPlace (KeyPlc, Shifr, Name, Reg, CalcMY) VALUES (1, '1', 'Главная', 1, '2024-03-01');"
                "INSERT INTO ZpCalcs (ID, Name) VALUES (1, 'Основной');"
                "INSERT INTO ZpNu (Code, NuType, Name) VALUES (1, 1, 'Оклад'), (2, 2, 'Налог'), (50, 4, 'К выдаче');"
                "INSERT INTO subdivision (keysbd, shifr, name, path) SELECT g, lpad(g::text, 3, '0'),"
                " 'Отдел ' || g, '\\' FROM generate_series(1, %2) g;"
                "INSERT INTO ZpEmp (KeyEmp, TabNum, Fio, Place, Podr) SELECT g, lpad(g::text, 6, '0'),"
                " 'Работник ' || g, 1, 1 + g % %2 FROM generate_series(1, %1) g")
                .arg(kEmployees)
                .arg(kSubdivisions));
        db.Connection().Exec(QStringLiteral("VACUUM ANALYZE ZpEmp"));
        if (const int fill = qEnvironmentVariableIntValue("LW_BENCH_RESULTS_FILLFACTOR"); fill > 0)
            db.Connection().Exec(QStringLiteral("ALTER TABLE ZpRez SET (fillfactor=%1)").arg(fill));
        if (qEnvironmentVariableIsSet("LW_BENCH_EXPLAIN")) {
            db.Connection().SetNoticeHandler(
                [](const PgNotice& n) { fprintf(stderr, "%s\n", n.message.toUtf8().constData()); });
            db.Connection().Exec(QStringLiteral(
                "LOAD 'auto_explain'; SET auto_explain.log_min_duration=0; SET auto_explain.log_analyze=on;"
                " SET auto_explain.log_buffers=on; SET auto_explain.log_triggers=on;"
                " SET auto_explain.log_level=warning"));
        }
        params.VedDate = TDateTime::FromDate(2024, 4, 5);
        params.VedPer = TDateTime::FromDate(2024, 3, 1);
        params.CalcMonth = params.VedPer;
        params.Place = 1;
        params.Ruz = 1;
        params.ClcID = 1;
        params.ShzCode = 8;
        params.NuCode = 50;
        for (int key = 1; key <= kEmployees; ++key)
            employees << key;
    }
    TestDatabase db;
    TSheetGenParams params;
    QList<int> employees;
};

Server& TheServer()
{
    static Server server;
    return server;
}

// The generations, each against the set-based floor below.
const std::vector<std::string> kGenerations{"sheets of every subdivision", "sheets of the employee list"};

// Runs work (one transaction, committed, as the clerk's "Составить") on
// the results written afresh; its time is noted in the role under each
// of the names (none: not checked).
template <class Work>
void Run(benchmark::State& state, Work work, TFloorRole role = TFloorRole::Floor,
         const std::vector<std::string>& names = {})
{
    PgConnection& c = TheServer().db.Connection();
    qint64 trips = 0;
    int lines = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Fill(c);
        state.ResumeTiming();
        const qint64 before = PgConnection::RoundTrips();
        QElapsedTimer clock;
        clock.start();
        work(c);
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        trips = PgConnection::RoundTrips() - before;
        for (const std::string& name : names)
            TFloorCheck::Instance().Note(name, role, ms);
        state.PauseTiming();
        lines = c.Exec(QStringLiteral("SELECT COUNT(*) FROM LSLPVed")).ValueAt(0, 0).toInt();
        state.ResumeTiming();
    }
    state.counters["lines"] = lines;
    state.counters["round trips"] = double(trips);
    state.counters["load"] = MachineLoad();
}

// The floor: the same lines written by one INSERT … SELECT over the same
// results, chosen by the same rules: each employee's "to pay" total of the
// month, calculation, place and budget, for employees on the books whose
// calculation no sheet closes, with a line also for a zero total when an
// accrual, deduction or transfer is not zero, on the sheet of his
// subdivision (numbered by it), in the order of the lines' index. No
// header, mark, expense item or total.
void BareInsertSelect(benchmark::State& state)
{
    Run(state, [](PgConnection& c) {
        c.Exec(
            QStringLiteral("INSERT INTO LSLPVed (VedCode, EmpCode, SalSum)"
                           " SELECT MIN(r.Podr), r.EmpCode, COALESCE(SUM(r.Rez) FILTER (WHERE r.NuCode=50),0)"
                           " FROM ZpRez r JOIN ZpEmp e ON e.KeyEmp=r.EmpCode"
                           " WHERE r.CalcMY=DATE '2024-03-01' AND r.ClcID=1 AND r.Place=1 AND r.Bud=1"
                           " AND NOT EXISTS (SELECT 1 FROM ZpClcEmp m WHERE m.EmpCode=r.EmpCode AND m.CalcMY=r.CalcMY"
                           " AND m.ClcID=r.ClcID AND m.VedCode>0)"
                           " GROUP BY r.EmpCode HAVING COALESCE(SUM(r.Rez) FILTER (WHERE r.NuCode=50),0)<>0"
                           " OR bool_or(r.NuCode IN (SELECT Code FROM ZpNu WHERE NuType IN (1,2,3)) AND r.Rez<>0)"
                           " ORDER BY 1, 2"));
    });
}

// The floor the generation is measured against: what a generation must
// write, by set-based statements of its own, in one committed transaction:
// a header per subdivision, the lines (chosen by the rules of the bare
// INSERT … SELECT, in kopecks), the employees' marks naming their sheet and
// the expense item in each of their results. The generation is to stay
// within 1.5 times of it. The results are met by their employees' keys
// (a semi-join): the planner then reads the results in their order on disk
// and hashes the few thousand keys, and the rows are rewritten in that
// order; a join to the work table, which it hashes the other way round,
// rewrites them in the keys' order, page after page at random, and costs a
// third more.
void SetBasedFloor(benchmark::State& state)
{
    Run(
        state,
        [](PgConnection& c) {
            c.Exec(QStringLiteral(
                "BEGIN;"
                "CREATE TEMP TABLE fl ON COMMIT DROP AS SELECT r.EmpCode, MIN(r.Podr) AS Podr,"
                " round(COALESCE(SUM(r.Rez) FILTER (WHERE r.NuCode=50),0), 2) AS SalSum"
                " FROM ZpRez r JOIN ZpEmp e ON e.KeyEmp=r.EmpCode"
                " WHERE r.CalcMY=DATE '2024-03-01' AND r.ClcID=1 AND r.Place=1 AND r.Bud=1"
                " AND NOT EXISTS (SELECT 1 FROM ZpClcEmp m WHERE m.EmpCode=r.EmpCode AND m.CalcMY=r.CalcMY"
                " AND m.ClcID=r.ClcID AND m.VedCode>0)"
                " GROUP BY r.EmpCode HAVING COALESCE(SUM(r.Rez) FILTER (WHERE r.NuCode=50),0)<>0"
                " OR bool_or(r.NuCode IN (SELECT Code FROM ZpNu WHERE NuType IN (1,2,3)) AND r.Rez<>0);"
                "INSERT INTO LSHPVed (VedNum, VedDate, VedPer, ClcID, Place, Bud, SbdSrc, SbdCode, SalSum, PaySum, "
                "DepSum)"
                " SELECT Podr::text, DATE '2024-04-05', DATE '2024-03-01', 1, 1, 1, 0, Podr, SUM(SalSum), 0, 0"
                " FROM fl GROUP BY fl.Podr ORDER BY fl.Podr;"
                "INSERT INTO LSLPVed (VedCode, EmpCode, SalSum) SELECT h.VedKey, fl.EmpCode, fl.SalSum FROM fl"
                " JOIN LSHPVed h ON h.SbdCode=fl.Podr AND h.VedPer=DATE '2024-03-01' ORDER BY 1, 2;"
                "UPDATE ZpClcEmp m SET VedCode=l.VedCode, ChgDate=localtimestamp FROM LSLPVed l"
                " WHERE m.EmpCode=l.EmpCode AND m.CalcMY=DATE '2024-03-01' AND m.ClcID=1;"
                "UPDATE ZpRez r SET ShzCode=8 WHERE r.EmpCode IN (SELECT EmpCode FROM fl)"
                " AND r.CalcMY=DATE '2024-03-01' AND r.ClcID=1 AND r.ShzCode IS DISTINCT FROM 8;"
                "COMMIT"));
        },
        TFloorRole::Floor, kGenerations);
}

// Below the floor, for comparison with earlier figures: the "to pay" sums
// alone, one sheet, without the rules that choose the lines.
void ToPayInsertSelect(benchmark::State& state)
{
    Run(state, [](PgConnection& c) {
        c.Exec(QStringLiteral("INSERT INTO LSLPVed (VedCode, EmpCode, SalSum) SELECT 1, EmpCode, SUM(Rez) FROM ZpRez"
                              " WHERE CalcMY=DATE '2024-03-01' AND ClcID=1 AND Place=1 AND Bud=1 AND NuCode=50"
                              " GROUP BY EmpCode"));
    });
}

// "По всем": a sheet per subdivision, with marks, expense items and totals.
void GenerateEverySubdivision(benchmark::State& state)
{
    Run(state,
        [](PgConnection& c) {
            const TSheetGenResult result = GenerateSheets(c, TheServer().params);
            benchmark::DoNotOptimize(result.Count);
        },
        TFloorRole::Program, {kGenerations[0]});
}

// The employee list's "По всем": the 5 000 keys go as one array parameter.
void GenerateEmployeeList(benchmark::State& state)
{
    Run(state,
        [](PgConnection& c) {
            const TSheetGenResult result = GenerateSheets(c, TheServer().params, &TheServer().employees);
            benchmark::DoNotOptimize(result.Count);
        },
        TFloorRole::Program, {kGenerations[1]});
}

BENCHMARK(BareInsertSelect)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(ToPayInsertSelect)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(SetBasedFloor)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(GenerateEverySubdivision)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(GenerateEmployeeList)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarksWithFloorCheck(argc, argv);
}
