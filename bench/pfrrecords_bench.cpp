// The pension-fund records of a quarter: 5 000 tax cards with contributions
// in every month and four special periods each (two sick leaves, leave
// without pay, child care), generated in one pass, beside the bare
// INSERT … SELECT that writes the same records and periods from rows that
// know them in advance; the goal is within three times of it. Each run is
// rolled back, so every run starts from the same tables.
//
//   cmake --build build --target run_pfrrecords_bench

#include "bench/benchdatabase.h"
#include "bench/floorcheck.h"
#include "davoruz/records/indsvedgen.h"
#include "davoruz/records/pfrsettings.h"
#include "libmain/db/lwquery.h"
#include "platform/pg/pgconnection.h"

#include <benchmark/benchmark.h>

#include <optional>
#include <string>

namespace {

constexpr int kCards = 5000;

struct RecordsServer {
    RecordsServer()
    {
        db.Connection().Exec(
            QStringLiteral(
                "INSERT INTO IncTypes (IncKey, Kind, Shifr, Name) VALUES (9001, 10, '18', 'Страховая'),"
                " (9002, 10, '19', 'Накопительная');"
                "INSERT INTO ZpIniFile (Section, Name, Value) VALUES"
                " ('Индивидуальные сведения для ПФР', 'КодыБольничных', '701'),"
                " ('Индивидуальные сведения для ПФР', 'КодыОтпуска', '702'),"
                " ('Индивидуальные сведения для ПФР', 'КодыДети', '704');"
                "INSERT INTO ZpEmp (KeyEmp, MainSpr, MainCode, Place) SELECT e, 1, e, 1 FROM generate_series(1, %1) e;"
                "INSERT INTO IncCards (CardKey, iYear, MainSpr, MainCode, CardNum, iFamily, iName, iPatronymic,"
                " StNom, CntrCode, Ind, City, Street)"
                " SELECT e, 2026, 1, e, e, 'Фамилия' || e, 'Имя', 'Отчество', '111-222-333 44', 643, '420000',"
                " 'Казань', 'Ленина' FROM generate_series(1, %1) e;"
                "INSERT INTO IncLst (IncCode, CardCode, iMonth, LstSum)"
                " SELECT t, e, m, 1000 + e FROM generate_series(1, %1) e, generate_series(1, 3) m,"
                " (VALUES (9001), (9002)) K(t);"
                "INSERT INTO ZpZdn (EmpCode, NuCode, CalcMY, RepMY, ClcID, BegDate, EndDate, Place)"
                " SELECT e, t.code, t.month, t.month, 0, t.beg, t.fin, 1 FROM generate_series(1, %1) e,"
                " (VALUES (701, DATE '2026-01-01', DATE '2026-01-10', DATE '2026-01-14'),"
                "         (701, DATE '2026-02-01', DATE '2026-02-02', DATE '2026-02-06'),"
                "         (702, DATE '2026-02-01', DATE '2026-02-16', DATE '2026-02-20'),"
                "         (704, DATE '2026-03-01', DATE '2026-03-10', DATE '2026-03-31')) t(code, month, beg, fin);"
                "INSERT INTO ZpClcEmp (EmpCode, CalcMY, ClcID, VedCode)"
                " SELECT e, make_date(2026, m, 1), 0, 1 FROM generate_series(1, %1) e, generate_series(1, 3) m;"
                "ANALYZE")
                .arg(kCards));
        database = OpenBenchDatabase(db, QStringLiteral("PfrBench"));
        LoadPfrSettings();
        params.Year = 2026;
        params.Kvart = 0;
        params.Reg = 1;
        params.FirstDay = QDate(2026, 1, 1);
        params.LastDay = QDate(2026, 3, 31);
        for (int card = 1; card <= kCards; ++card)
            params.CardKeys.append(card);
    }
    TestDatabase db;
    std::unique_ptr<TLwDatabase> database;
    TIndSvedParams params;
};

RecordsServer& TheRecordsServer()
{
    static RecordsServer server;
    return server;
}

// The name under which the generation and its floor are compared.
const std::string kRecords = "pension records of a quarter of 5 000 cards";

void RecordsOfAQuarterOf5000Cards(benchmark::State& state)
{
    RecordsServer& s = TheRecordsServer();
    int records = 0;
    int periods = 0;
    for (auto _ : state) {
        TLwQuery query;
        std::optional<PgTransaction> transaction;
        TimedRun(kRecords, TFloorRole::Program, [&] {
            transaction.emplace(s.database->Connection());
            records = RunIndSvedGeneration(query, s.params).Records;
        });
        state.PauseTiming();
        periods = s.database->Connection().Exec(QStringLiteral("SELECT COUNT(*) FROM IncISStag")).TextAt(0, 0).toInt();
        state.ResumeTiming();
        // Rolled back: the next run finds the same tables.
    }
    state.counters["records"] = records;
    state.counters["periods"] = periods;
}
BENCHMARK(RecordsOfAQuarterOf5000Cards)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// The same records and as many periods by statements that know them: the
// sums grouped per card, the tasks copied as periods with the gaps around
// them: the four tasks, the work after each that ends inside the quarter and
// the work before the first, eight rows per card as the generation writes.
void BareInsertSelectOfTheSameRows(benchmark::State& state)
{
    RecordsServer& s = TheRecordsServer();
    int records = 0;
    int periods = 0;
    PgConnection& connection = s.db.Connection();
    for (auto _ : state) {
        PgTransaction transaction(connection);
        PgResult counts;
        TimedRun(kRecords, TFloorRole::Floor, [&] {
            counts = connection.Exec(QStringLiteral(
                "WITH Ins AS (INSERT INTO IncIndSved (CardCode, iYear, Kvart, Reg, PackNum, Num, PackType,"
                " iFamily, iName, iPatronymic, StNom, Address, BegDate, EndDate, StrSum, NakSum,"
                " BolMonths, BolDays, BezMonths, BezDays)"
                " SELECT c.CardKey, 2026, 0, 1, 2 + (c.CardKey - 1) / 200, 1 + (c.CardKey - 1) % 200, 0,"
                " c.iFamily, c.iName, c.iPatronymic, c.StNom, ',' || c.Ind || ',,,' || c.City || ',,'"
                " || c.Street || ',,,', DATE '2026-01-01', DATE '2026-03-31',"
                " SUM(l.LstSum) FILTER (WHERE t.Shifr = '18'), SUM(l.LstSum) FILTER (WHERE t.Shifr = '19'),"
                " 0, 10, 0, 5"
                " FROM IncCards c JOIN IncLst l ON l.CardCode = c.CardKey JOIN IncTypes t ON"
                " t.IncKey = l.IncCode AND t.Kind = 10 WHERE l.iMonth BETWEEN 1 AND 3"
                " GROUP BY c.CardKey RETURNING ID, CardCode),"
                " Stag AS (INSERT INTO IncISStag (HdrCode, BegDate, EndDate, CodUsl)"
                " SELECT i.ID, z.BegDate, z.EndDate, z.NuCode::text FROM Ins i"
                " JOIN ZpEmp e ON e.MainSpr = 1 AND e.MainCode = i.CardCode"
                " JOIN ZpZdn z ON z.EmpCode = e.KeyEmp"
                " UNION ALL SELECT i.ID, z.EndDate + 1, z.EndDate + 5, NULL FROM Ins i"
                " JOIN ZpEmp e ON e.MainSpr = 1 AND e.MainCode = i.CardCode"
                " JOIN ZpZdn z ON z.EmpCode = e.KeyEmp WHERE z.EndDate < DATE '2026-03-31'"
                " UNION ALL SELECT i.ID, DATE '2026-01-01', DATE '2026-01-09', NULL FROM Ins i RETURNING 1)"
                " SELECT (SELECT COUNT(*) FROM Ins), (SELECT COUNT(*) FROM Stag)"));
        });
        records = counts.TextAt(0, 0).toInt();
        periods = counts.TextAt(0, 1).toInt();
    }
    state.counters["records"] = records;
    state.counters["periods"] = periods;
}
BENCHMARK(BareInsertSelectOfTheSameRows)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarksWithFloorCheck(argc, argv);
}
