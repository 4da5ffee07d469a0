// Pay slips of 5 000 employees with 20 result lines each: the slip data
// built and the pages recorded, in slips a second, beside the bare query
// that reads the same results. The build reads set-based: the counter
// "statements" is the number of statements one run sends, whatever the
// number of employees.
//
//   cmake --build build --target run_payslip_bench

#include "bench/benchdatabase.h"
#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwquery.h"
#include "libmain/print/engine/platformprinter.h"
#include "libmain/print/engine/printerpreview.h"
#include "payroll/reports/payslipdata.h"
#include "payroll/reports/payslipforms.h"
#include "payroll/reports/payslipprint.h"
#include "tests/support/testdatabase.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Measures pay slips at three depths over one shared data set: the bare grouped query, the slip
// data built by TPaySlipBuilder, and that data printed onto recorded pages. Each benchmark calls
// TheServer() ahead of its loop, so the tables are filled once, outside the measured time, and the
// database is open before a query is made. The two building benchmarks follow one order: create
// and fill a table of employees, build from it, drop it. The month 2024-03-01 ties the generated
// results, the options, the form and the bare query together and must change in all of them at
// once.
constexpr int kEmployees = 5000;
// Includes the three totals 900, 901 and 902, so 20 - 3 = 17 ordinary codes are generated, 101 to
// 117, of which 116 and 117 get NuType 2. With 5 000 employees that makes 100 000 results.
constexpr int kLines = 20;

struct Server {
    Server()
    {
        // Sums differ a little by employee and code: employee 205 has 1000 + 5 + 3 = 1008 under
        // code 103. Every code carries 256 in Prz, the bit the bare query filters on, so none of
        // the 20 lines drops out there.
        db.Connection().Exec(
            QStringLiteral(
                "INSERT INTO ZpNu(Code, NuType, Name, Prz) SELECT 100 + g, CASE WHEN g > 15 THEN 2 ELSE 1 END,"
                " 'Начисление ' || g, 256 FROM generate_series(1, %2) g;"
                "INSERT INTO ZpNu(Code, NuType, Name, Prz) VALUES (900, 1, 'Итого начислено', 256),"
                " (901, 2, 'Итого удержано', 256), (902, 5, 'К выдаче', 256);"
                "INSERT INTO zpRlSets(Kind, NuCode, hCode) VALUES (1, 0, 900), (1, 1, 901), (1, 4, 902);"
                "INSERT INTO ZpEmp(KeyEmp, TabNum, Fio, Place, Podr) SELECT g, lpad(g::text, 6, '0'),"
                " 'Работник ' || g || ' Иванович', 1, 0 FROM generate_series(1, %1) g;"
                "INSERT INTO ZpRez(EmpCode, NuCode, CalcMY, RepMY, ClcID, Rez, ZdCode)"
                " SELECT e, 100 + c, DATE '2024-03-01', DATE '2024-03-01', 1, 1000 + e % 100 + c, 0"
                " FROM generate_series(1, %1) e, generate_series(1, %2) c;"
                "INSERT INTO ZpRez(EmpCode, NuCode, CalcMY, RepMY, ClcID, Rez, ZdCode)"
                " SELECT e, t.c, DATE '2024-03-01', DATE '2024-03-01', 1, 5000, 0"
                " FROM generate_series(1, %1) e, (VALUES (900), (901), (902)) t(c)")
                .arg(kEmployees)
                .arg(kLines - 3));
        // VACUUM cannot run inside a transaction block, and statements sent in one string share an
        // implicit one, so each VACUUM goes in a call of its own.
        db.Connection().Exec(QStringLiteral("VACUUM ANALYZE ZpRez"));
        db.Connection().Exec(QStringLiteral("VACUUM ANALYZE ZpEmp"));
        database = OpenBenchDatabase(db, QStringLiteral("A"));
        FreePrinterPreview();
        SetPlatformPrinter(nullptr);
    }
    // Declared before database, which is opened on it: members are destroyed in reverse order, so
    // database goes first.
    TestDatabase db;
    std::unique_ptr<TLwDatabase> database;
};

Server& TheServer()
{
    // Built on the first call, whichever benchmark a filter leaves to run first, and destroyed
    // only after main returns.
    static Server server;
    return server;
}

TPaySlipOptions Options()
{
    TPaySlipOptions options;
    options.Month = TDateTime::FromDate(2024, 3, 1);
    options.GroupByCode = true;
    options.SplitByCalculation = false;
    return options;
}

// The results the slips print, read by one query.
void BareResultsQuery(benchmark::State& state)
{
    TheServer();
    for (auto _ : state) {
        TLwQuery query;
        query.SetSqlText(
            QStringLiteral("SELECT Res.EmpCode, Res.NuCode, Nu.Name, Res.RepMY, SUM(Res.Rez) FROM ZpRez Res"
                           " JOIN ZpNu Nu ON Nu.Code=Res.NuCode JOIN ZpEmp Emp ON Emp.KeyEmp=Res.EmpCode"
                           " WHERE Res.CalcMY=DATE '2024-03-01' AND Emp.Place=1 AND (Nu.Prz & 256)<>0"
                           " GROUP BY Res.EmpCode, Res.NuCode, Nu.Name, Res.RepMY ORDER BY Res.EmpCode, Res.NuCode"));
        query.Open();
        benchmark::DoNotOptimize(query.RowCount());
    }
    // Slips of all iterations divided by the elapsed time: three iterations in 1.5 s give 15 000 /
    // 1.5 = 10 000 slips a second.
    state.counters["slips/s"] =
        benchmark::Counter(double(kEmployees) * state.iterations(), benchmark::Counter::kIsRate);
}

// The slip data alone: the employees' table, the lines, the title rows.
void BuildData(benchmark::State& state)
{
    TheServer();
    int statements = 0;
    for (auto _ : state) {
        TLwQuery work, title, detail;
        const QString emp = UniquePaySlipTableName(QStringLiteral("BenchEmp"));
        CreatePaySlipEmpTable(work, emp);
        work.SetSqlText(QStringLiteral("INSERT INTO ") + emp
                        + QStringLiteral("(KeyEmp) SELECT KeyEmp FROM ZpEmp WHERE Place=1"));
        work.ExecSQL();
        TPaySlipBuilder builder(work, Options());
        builder.BuildForPrint(emp, title, detail);
        // Read before the DROP below, which is therefore not counted; the last iteration's number
        // is the one reported.
        statements = builder.StatementCount();
        benchmark::DoNotOptimize(detail.RowCount());
        work.SetSqlText(QStringLiteral("DROP TABLE ") + emp);
        work.ExecSQL();
    }
    state.counters["slips/s"] =
        benchmark::Counter(double(kEmployees) * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["statements"] = statements;
}

// Data and pages: the double layout recorded on the page recorder.
void BuildAndRecord(benchmark::State& state)
{
    TheServer();
    int pages = 0;
    for (auto _ : state) {
        TLwQuery work;
        const QString emp = UniquePaySlipTableName(QStringLiteral("BenchEmp"));
        CreatePaySlipEmpTable(work, emp);
        work.SetSqlText(QStringLiteral("INSERT INTO ") + emp
                        + QStringLiteral("(KeyEmp) SELECT KeyEmp FROM ZpEmp WHERE Place=1"));
        work.ExecSQL();
        TprRasLstForm form;
        // The form holds its own month and split setting, which must agree with those Options()
        // gives the builder.
        form.SlipMonth = TDateTime::FromDate(2024, 3, 1);
        form.SplitByCalculation = false;
        TPaySlipBuilder builder(work, Options());
        // The builder fills the form's own queries, so this has to come before Execute, which
        // prints from them.
        builder.BuildForPrint(emp, *form.TitleQR, *form.DetailQR);
        GetPrinterPreview()->SetOrientation(form.Orientation);
        GetPrinterPreview()->ShowPreviewMode = true;
        form.Execute();
        pages = GetPrinterPreview()->PageCount();
        work.SetSqlText(QStringLiteral("DROP TABLE ") + emp);
        work.ExecSQL();
    }
    state.counters["slips/s"] =
        benchmark::Counter(double(kEmployees) * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["pages"] = pages;
}

// Real time, because the server works in another process and this one's CPU time would miss it;
// the slips/s rates are then taken over real time too.
BENCHMARK(BareResultsQuery)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BuildData)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BuildAndRecord)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // Created before the benchmarks run, since recording pages needs Qt's GUI side, and alive
    // until they have finished.
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
