// The export of a period of 5 000 employees × 3 months (results, tasks, pay
// sheets and their lines) beside COPY … TO of the same rows on the server,
// zlib level 1 and the LZHUF coder alone over the same body: megabytes of
// body per second of each, the process's peak memory, which the streamed
// blocks keep bounded, and the export's round trips to the server. The import
// of the same file into the database without its period stands beside
// COPY … FROM of the same rows (the goal: within three times). The export and
// the import fail the run where they beat their COPY.
//
//   cmake --build build --target run_exchange_bench
// Smaller or larger: LW_BENCH_EMPLOYEES=1000.

#include "bench/benchdatabase.h"
#include "bench/floorcheck.h"
#include "payroll/exchange/exchangefile.h"
#include "payroll/exchange/lzhuf.h"
#include "payroll/exchange/periodexport.h"
#include "payroll/exchange/periodimport.h"
#include "platform/pg/pgconnection.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

#include <sys/resource.h>
#include <zlib.h>

#include <benchmark/benchmark.h>

namespace {

long PeakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The names under which the export and the import are compared with their
// COPY of the same rows.
const std::string kExport = "the period export of its rows";
const std::string kImport = "the period import of its rows";

struct Fixture {
    Fixture()
    {
        const int asked = qEnvironmentVariableIntValue("LW_BENCH_EMPLOYEES");
        employees = asked > 0 ? asked : 5000;
        database = OpenBenchDatabase(db, QStringLiteral("ExchangeBench"));
        PgConnection& c = db.Connection();
        c.ExecParams(QStringLiteral("INSERT INTO ZpEmp (KeyEmp, TabNum, Fio, MainSpr, MainCode, Place, Podr)"
                                    " SELECT e, e::text, 'Работник ' || e, 2, e, 1, 1 + e % 20"
                                    " FROM generate_series(1, $1) e"),
                     {employees});
        c.ExecParams(QStringLiteral("INSERT INTO Flat (KeyCnt, Family, Name) SELECT e, 'Фамилия' || e, 'Имя'"
                                    " FROM generate_series(1, $1) e"),
                     {employees});
        c.ExecParams(QStringLiteral("INSERT INTO ZpRez (EmpCode, Place, Podr, NuCode, CalcMY, RepMY, Rez, ChgDate)"
                                    " SELECT e, 1, 1 + e % 20, 100 + n, m, m, round((e * 37 + n * 11) / 3.0, 2),"
                                    " m + time '12:34:56.789'"
                                    " FROM generate_series(1, $1) e, generate_series(1, 10) n,"
                                    " generate_series(date '2023-01-01', date '2023-03-01', interval '1 month') m"),
                     {employees});
        c.ExecParams(QStringLiteral("INSERT INTO ZpZdn (EmpCode, Place, Podr, NuCode, CalcMY)"
                                    " SELECT e, 1, 1 + e % 20, 100 + n, m FROM generate_series(1, $1) e,"
                                    " generate_series(1, 5) n,"
                                    " generate_series(date '2023-01-01', date '2023-03-01', interval '1 month') m"),
                     {employees});
        c.Exec(QStringLiteral("INSERT INTO LSHPVed (VedKey, VedPer, Place) VALUES"
                              " (1, '2023-01-01', 1), (2, '2023-02-01', 1), (3, '2023-03-01', 1)"));
        c.ExecParams(QStringLiteral("INSERT INTO LSLPVed (VedCode, EmpCode) SELECT v, e"
                                    " FROM generate_series(1, $1) e, generate_series(1, 3) v"),
                     {employees});
        c.Exec(QStringLiteral("ANALYZE"));
        params.FileName = QDir(dir.path()).filePath(QStringLiteral("bench.dat"));
        params.Prefix = QStringLiteral("Bench");
        params.Comm = QStringLiteral("Бенчмарк");
        params.Date = TDateTime::FromDate(2023, 4, 1);
        params.MinMY = TDateTime::FromDate(2023, 1, 1);
        params.MaxMY = TDateTime::FromDate(2023, 3, 1);
    }
    // The unpacked body of the file the export writes (written first when
    // no benchmark before has, so that each runs alone as well).
    QByteArray Body() const
    {
        if (!QFile::exists(params.FileName))
            TPeriodExport().Run(params);
        QFile file(params.FileName);
        file.open(QIODevice::ReadOnly);
        ReadExchangeHeader(file);
        QByteArray body;
        QBuffer out(&body);
        out.open(QIODevice::WriteOnly);
        LzhUnpack(file, out);
        return body;
    }
    TestDatabase db;
    std::unique_ptr<TLwDatabase> database;
    QTemporaryDir dir;
    TExportParams params;
    int employees = 0;
};

Fixture& Data()
{
    static Fixture fixture;
    return fixture;
}

void SetBytes(benchmark::State& state, qint64 bytes)
{
    state.counters["MB_per_s"] =
        benchmark::Counter(double(bytes) * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
    state.counters["peak_MB"] = double(PeakKilobytes()) / 1024.0;
}

void PeriodExport(benchmark::State& state)
{
    Fixture& f = Data();
    const qint64 trips = PgConnection::RoundTrips();
    for (auto _ : state)
        TimedRun(kExport, TFloorRole::Program, [&] { TPeriodExport().Run(f.params); });
    // The texts an export sends: on a busy machine each costs a wait for the
    // server's turn and then the client's, beside its own work.
    state.counters["round_trips"] = double(PgConnection::RoundTrips() - trips) / double(state.iterations());
    SetBytes(state, f.Body().size());
}
BENCHMARK(PeriodExport)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The server's own reading and formatting of the same rows, written nowhere.
void CopyToOfTheSameRows(benchmark::State& state)
{
    Fixture& f = Data();
    PgConnection& c = f.db.Connection();
    for (auto _ : state) {
        TimedRun(kExport, TFloorRole::Floor, [&] {
            for (const char* sql :
                 {"COPY (SELECT * FROM ZpRez WHERE CalcMY BETWEEN '2023-01-01' AND '2023-03-31') TO '/dev/null'",
                  "COPY (SELECT * FROM ZpZdn WHERE CalcMY BETWEEN '2023-01-01' AND '2023-03-31') TO '/dev/null'",
                  "COPY (SELECT * FROM ZpEmp) TO '/dev/null'", "COPY (SELECT * FROM LSLPVed) TO '/dev/null'",
                  "COPY (SELECT * FROM Flat) TO '/dev/null'"})
                c.Exec(QString::fromLatin1(sql));
        });
    }
    SetBytes(state, f.Body().size());
}
BENCHMARK(CopyToOfTheSameRows)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void Zlib1OfTheSameBody(benchmark::State& state)
{
    const QByteArray body = Data().Body();
    QByteArray out(int(compressBound(uLong(body.size()))), Qt::Uninitialized);
    for (auto _ : state) {
        uLongf size = uLongf(out.size());
        compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(body.constData()),
                  uLong(body.size()), 1);
        benchmark::DoNotOptimize(size);
    }
    SetBytes(state, body.size());
}
BENCHMARK(Zlib1OfTheSameBody)->Unit(benchmark::kMillisecond)->UseRealTime();

void LzhufOfTheSameBody(benchmark::State& state)
{
    QByteArray body = Data().Body();
    for (auto _ : state) {
        QBuffer in(&body);
        in.open(QIODevice::ReadOnly);
        QByteArray packed;
        QBuffer out(&packed);
        out.open(QIODevice::WriteOnly);
        LzhPack(in, out);
        benchmark::DoNotOptimize(packed.size());
    }
    SetBytes(state, body.size());
}
BENCHMARK(LzhufOfTheSameBody)->Unit(benchmark::kMillisecond)->UseRealTime();

// The period's rows as the database holds them, removed before each import
// so that every run adds them all again.
void RemoveThePeriod(PgConnection& c)
{
    c.Exec(QStringLiteral("DELETE FROM LSLPVed; DELETE FROM LSHPVed;"
                          " DELETE FROM ZpRez WHERE CalcMY BETWEEN '2023-01-01' AND '2023-03-31';"
                          " DELETE FROM ZpZdn WHERE CalcMY BETWEEN '2023-01-01' AND '2023-03-31'"));
}

// The test server runs without autovacuum: the rows each run removes or
// rolls back stay in the tables as dead ones, and every later run (of this
// benchmark or another) would read past more of them. Vacuumed before each
// run, every run finds the tables as the first did.
void Settle(PgConnection& c)
{
    c.Exec(QStringLiteral("VACUUM ANALYZE ZpRez, ZpZdn, LSHPVed, LSLPVed, ZpEmp, Flat"));
}

void PeriodImport(benchmark::State& state)
{
    Fixture& f = Data();
    if (!QFile::exists(f.params.FileName))
        TPeriodExport().Run(f.params);
    TImportParams params;
    params.FileName = f.params.FileName;
    for (auto _ : state) {
        state.PauseTiming();
        RemoveThePeriod(f.db.Connection());
        Settle(f.db.Connection());
        state.ResumeTiming();
        TimedRun(kImport, TFloorRole::Program, [&] { TPeriodImport().Run(params); });
    }
    Settle(f.db.Connection());
    SetBytes(state, f.Body().size());
}
BENCHMARK(PeriodImport)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The same rows sent by COPY … FROM into the tables the import writes: the
// period's rows into the receiving tables themselves (their indexes, keys and
// row triggers work as they do for the import), the books the import only
// matches into copies of theirs. Each run starts, as the import does, from the
// database without its period and is rolled back after it.
void CopyFromOfTheSameRows(benchmark::State& state)
{
    Fixture& f = Data();
    PgConnection& c = f.db.Connection();
    struct TRows {
        QString Table;
        bool Receiving;
        QByteArray Copy;
    };
    const QString period = QStringLiteral(" WHERE CalcMY BETWEEN '2023-01-01' AND '2023-03-31'");
    const struct {
        const char* Table;
        bool Receiving;
        bool ByPeriod;
    } sources[] = {{"ZpEmp", false, false},  {"Flat", false, false}, {"LSHPVed", true, false},
                   {"LSLPVed", true, false}, {"ZpRez", true, true},  {"ZpZdn", true, true}};
    QList<TRows> tables;
    for (const auto& source : sources) {
        const QString table = QString::fromLatin1(source.Table);
        const PgResult r = c.Exec(QStringLiteral("SELECT * FROM ") + table + (source.ByPeriod ? period : QString()));
        PgCopyRows rows;
        for (int row = 0; row < r.RowCount(); ++row) {
            for (int col = 0; col < r.ColumnCount(); ++col)
                if (r.IsNullAt(row, col))
                    rows.AddNull();
                else
                    rows.Add(r.TextAt(row, col));
            rows.EndRow();
        }
        tables.append({table, source.Receiving, rows.Data()});
    }
    for (auto _ : state) {
        state.PauseTiming();
        Settle(c);
        auto transaction = std::make_unique<PgTransaction>(c);
        RemoveThePeriod(c);
        state.ResumeTiming();
        TimedRun(kImport, TFloorRole::Floor, [&] {
            for (const TRows& t : tables) {
                if (t.Receiving) {
                    c.CopyIn(QStringLiteral("COPY ") + t.Table + QStringLiteral(" FROM STDIN"), t.Copy);
                    continue;
                }
                c.Exec(QStringLiteral("CREATE TEMP TABLE lw_bench_copy (LIKE ") + t.Table
                       + QStringLiteral(" INCLUDING INDEXES) ON COMMIT DROP"));
                c.CopyIn(QStringLiteral("COPY lw_bench_copy FROM STDIN"), t.Copy);
                c.Exec(QStringLiteral("DROP TABLE lw_bench_copy"));
            }
        });
        state.PauseTiming();
        transaction.reset(); // rolled back: the period stays for the next run
        state.ResumeTiming();
    }
    Settle(c);
    SetBytes(state, f.Body().size());
}
BENCHMARK(CopyFromOfTheSameRows)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarksWithFloorCheck(argc, argv);
}
