// A summary sheet of 5 000 employees × 12 months × 30 codes, grouped by
// subdivision and category and spread by code, beside the one hand-written
// GROUP BY that gives the same numbers. The sheet's run gathers the results
// into its base table with every name a report can group by and builds the
// report in the query groups' work table: the goal is within twice the bare
// query. Both are checked to give the same sums before they are timed; the
// time of an iteration is the two together, the check's line their medians.
//
//   cmake --build build --target run_svod_bench

#include "bench/benchdatabase.h"
#include "bench/floorcheck.h"
#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwquery.h"
#include "payroll/refs/rankrefs.h"
#include "payroll/reports/qgroups.h"
#include "payroll/reports/svoddefs.h"
#include "payroll/reports/svodrun.h"
#include "tests/support/testdatabase.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>

namespace {

constexpr int kEmployees = 5000;
constexpr int kMonths = 12;
constexpr int kCodes = 30;

struct Server {
    Server()
    {
        db.Connection().Exec(
            QStringLiteral(
                "INSERT INTO subdivision(keysbd, shifr, name, path, FullName) SELECT g, 'S' || g, 'Отдел ' || g, '\\',"
                " 'Отдел номер ' || g FROM generate_series(1, 20) g;"
                "INSERT INTO RefWithC(Code, Type, Shifr, Name, UsrCode) SELECT 100 + g, 'kateg', 'K' || g,"
                " 'Категория ' || g, g FROM generate_series(1, 5) g;"
                "INSERT INTO ZpNu(Code, NuType, Name) SELECT 100 + g, CASE WHEN g > 20 THEN 2 ELSE 1 END,"
                " 'Код ' || g FROM generate_series(1, %3) g;"
                "INSERT INTO ZpEmp(KeyEmp, TabNum, Fio, Place, Podr, Kat) SELECT g, lpad(g::text, 6, '0'),"
                " 'Работник ' || g, 1, 1 + g % 20, 101 + g % 5 FROM generate_series(1, %1) g;"
                "INSERT INTO ZpRez(EmpCode, NuCode, CalcMY, RepMY, ClcID, Rez, ZdCode, Place, Podr, Kat)"
                " SELECT e, 100 + c, make_date(2024, m, 1), make_date(2024, m, 1), 1, 100 + (e + c + m) % 900, 0, 1,"
                " 1 + e % 20, 101 + e % 5"
                " FROM generate_series(1, %1) e, generate_series(1, %2) m, generate_series(1, %3) c")
                .arg(kEmployees)
                .arg(kMonths)
                .arg(kCodes));
        db.Connection().Exec(QStringLiteral("VACUUM ANALYZE ZpRez"));
        db.Connection().Exec(QStringLiteral("VACUUM ANALYZE ZpEmp"));
        RegisterRankRefs();
        database = OpenBenchDatabase(db, QStringLiteral("A"));
    }
    TestDatabase db;
    std::unique_ptr<TLwDatabase> database;
};

Server& TheServer()
{
    static Server server;
    return server;
}

// The name under which the sheet and its floor are compared. The floor is
// the sheet's own pass over the results (the same scan, the same grouping
// by code, subdivision and category) without the sheet's statements over
// its 600 sums: the two medians differ by more than those statements cost.
// Taken in turns on two cores shared with a month's calculation at a load
// of 26-33, ten runs gave the sheet 0.86-1.11 of the floor.
const std::string kSheet = "a summary sheet of 5 000 × 12 × 30";
constexpr double kSheetNoise = 0.15;

// The same numbers by one statement: sums by top subdivision, category and
// code over the year.
void GroupBy(TLwQuery& query)
{
    // The subdivisions are named after the sums, as a clerk would write it.
    query.SetSqlText(QStringLiteral("SELECT SbdFullName(SbdTopCode(S.Podr)) Podr, S.Kat, S.NuCode, SUM(S.Rez) Rez FROM"
                                    " (SELECT Emp.Podr, Emp.Kat, Res.NuCode, SUM(Res.Rez) Rez FROM ZpRez Res"
                                    "  JOIN ZpEmp Emp ON Emp.KeyEmp=Res.EmpCode"
                                    "  WHERE Res.CalcMY BETWEEN DATE '2024-01-01' AND DATE '2024-12-01'"
                                    "  GROUP BY Emp.Podr, Emp.Kat, Res.NuCode) S"
                                    " GROUP BY 1, S.Kat, S.NuCode ORDER BY 1, 2, 3"));
    query.Open();
}

// The sheet by subdivision and category, spread by code.
void Sheet(TLwQuery& query, TQGroups& groups)
{
    const QList<TSvodLstItem> columns{{QStringLiteral("Все"), QString(), 0}};
    groups.IsGo = true;
    groups.SpreadAllowed = true;
    groups.SumDetailed = true;
    groups.GrpFields.LoadSpecs(SvodGroupSpecs());
    groups.SumFields.LoadSpecs(SvodSumSpecs(columns));
    groups.ApplyLayout(QStringLiteral("vPodr,vKat,vNuCode:Rez0:"));
    TSvodRunParams params;
    params.BegPer = TDateTime::FromDate(2024, 1, 1);
    params.EndPer = TDateTime::FromDate(2024, 12, 1);
    TSvodRun::Run(query, groups, columns, params);
}

// The sheet's sums beside the floor's before either is timed: each
// subdivision's row total and each code's column in the grand total.
QString SheetAgainstGroupBy()
{
    std::map<QString, double> floorSums, sheetSums;
    TLwQuery floor;
    GroupBy(floor);
    for (floor.First(); !floor.Eof(); floor.Next()) {
        const double rez = floor.FieldByName(QStringLiteral("Rez")).AsFloat();
        floorSums[QStringLiteral("subdivision ") + floor.FieldByName(QStringLiteral("Podr")).AsString()] += rez;
        floorSums[QStringLiteral("code ") + floor.FieldByName(QStringLiteral("NuCode")).AsString()] += rez;
    }
    TLwQuery sheet;
    TQGroups groups;
    Sheet(sheet, groups);
    // A subdivision's name stands on its first row only.
    QString subdivision;
    for (sheet.First(); !sheet.Eof(); sheet.Next()) {
        if (sheet.FieldByName(QStringLiteral("tmp_level")).AsString() != QStringLiteral("0"))
            continue;
        if (!sheet.FieldByName(QStringLiteral("podr")).IsNull())
            subdivision = sheet.FieldByName(QStringLiteral("podr")).AsString();
        sheetSums[QStringLiteral("subdivision ") + subdivision] += sheet.FieldByName(QStringLiteral("Sum0")).AsFloat();
    }
    sheet.Last();
    for (const TQSumDetail& detail : groups.SumDetails())
        sheetSums[QStringLiteral("code ") + detail.Title.trimmed().section(u' ', 0, 0)] =
            sheet.FieldByName(detail.Name).AsFloat();
    sheet.Close();
    if (sheetSums.size() != floorSums.size())
        return QStringLiteral("the sheet has %1 sums, the floor %2").arg(sheetSums.size()).arg(floorSums.size());
    for (const auto& [name, sum] : floorSums)
        if (sheetSums.count(name) == 0 || sheetSums[name] != sum)
            return QStringLiteral("%1: sheet %2, floor %3")
                .arg(name)
                .arg(sheetSums[name], 0, 'f', 2)
                .arg(sum, 0, 'f', 2);
    return QString();
}

bool Ready(benchmark::State& state)
{
    static QString error;
    static bool done = false;
    if (!done) {
        done = true;
        TheServer();
        TFloorCheck::Instance().Margin(kSheet, kSheetNoise);
        try {
            error = SheetAgainstGroupBy();
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        }
    }
    if (!error.isEmpty())
        state.SkipWithError(error.toUtf8().constData());
    return error.isEmpty();
}

// The floor and the sheet take turns, each first in every other iteration.
void SheetBesideGroupBy(benchmark::State& state)
{
    if (!Ready(state))
        return;
    int rows = 0;
    bool floorFirst = true;
    for (auto _ : state) {
        TimedTurns(
            kSheet, floorFirst,
            [] {
                TLwQuery query;
                GroupBy(query);
                benchmark::DoNotOptimize(query.RowCount());
            },
            [&rows] {
                TLwQuery query;
                TQGroups groups;
                Sheet(query, groups);
                rows = query.RowCount();
                query.Close();
            });
        floorFirst = !floorFirst;
    }
    state.counters["results"] = double(kEmployees) * kMonths * kCodes;
    state.counters["rows"] = rows;
}

BENCHMARK(SheetBesideGroupBy)->Unit(benchmark::kMillisecond)->Iterations(6)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return RunBenchmarksWithFloorCheck(argc, argv);
}
