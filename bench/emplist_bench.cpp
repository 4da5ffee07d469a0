// Opening the employee list over 5 000 employee cards of the database
// server: the time to the first painted screen beside the time of the bare
// query the list runs. The list should take no more than 1.5 times its query.

#include "libmain/comp/lwdbgrid.h"
#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "payroll/defs/zpcurrent.h"
#include "payroll/refs/coubranches.h"
#include "payroll/work/gui/gridempcard.h"
#include "tests/support/testdatabase.h"

#include <QApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kEmployees = 5000;

// One database with the cards for the whole run: place 1 of branch 5, its
// categories, groups, payment systems and posts.
struct Server {
    Server()
    {
        db.Connection().Exec(QStringLiteral(
            "INSERT INTO ZpPlace (KeyPlc, Shifr, Name, Reg) VALUES (1, '01', 'Больница', 5);"
            "INSERT INTO RefWithC (Code, Name, Shifr, Type) SELECT g, 'Справочник ' || g, 'Ш' || g, 'kateg'"
            " FROM generate_series(1, 40) g;"
            "INSERT INTO ZpEmp (MainSpr, MainCode, TabNum, Fio, Place, Podr, Kat, GrpCode, VidOpl, PostCode, BegDate,"
            " Sex, IsEmpty) SELECT 3, g, lpad(g::text, 6, '0'), 'Работник ' || g || ' Иванович', 1, g % 50,"
            " 1 + g % 10, 11 + g % 10, 21 + g % 10, 31 + g % 10, date '2010-01-01' + g % 3000,"
            " CASE WHEN g % 2 = 0 THEN 'Ж' ELSE 'М' END, 0 FROM generate_series(1, %1) g")
                                 .arg(kEmployees));
        db.Connection().Exec(QStringLiteral("VACUUM ANALYZE ZpEmp"));
        database = std::make_unique<TLwDatabase>();
        database->SetDatabaseName(QStringLiteral("A"));
        database->ErrOnNoUsr = false;
        database->SetConnectParams(db.Params());
        database->Open();
        SetCurDatabase(database.get());
        ZpCurrent().CurPlaceCode = 1;
        SetCurCou(5);
    }
    TestDatabase db;
    std::unique_ptr<TLwDatabase> database;
};

Server& TheServer()
{
    static Server server;
    return server;
}

double QueryMs(const QString& sql)
{
    TLwQuery query(QStringLiteral("A"));
    query.SetSqlText(sql);
    QElapsedTimer timer;
    timer.start();
    RunQuery(&query, true);
    benchmark::DoNotOptimize(query.RowCount());
    const double ms = timer.nsecsElapsed() / 1e6;
    CloseQuery(&query);
    return ms;
}

// As the grid benchmark: the bare query runs just before and just after
// every window, on the same warm caches; the time is the window's.
void EmployeeListBesideItsQuery(benchmark::State& state)
{
    TheServer();
    QString sql;
    {
        TGridEmpCard warm;
        warm.IsChild = true;
        warm.resize(1000, 700);
        warm.Execute();
        benchmark::DoNotOptimize(warm.grab());
        sql = warm.qSelect()->SqlText();
        warm.close();
        QueryMs(sql);
    }
    double queryTotal = 0;
    double windowTotal = 0;
    for (auto _ : state) {
        const double before = QueryMs(sql);
        QElapsedTimer timer;
        timer.start();
        {
            TGridEmpCard list;
            list.IsChild = true;
            list.resize(1000, 700);
            list.Execute();
            benchmark::DoNotOptimize(list.grab());
            if (list.Grid()->model()->rowCount() != kEmployees)
                state.SkipWithError("the list does not show every card");
            const double window = timer.nsecsElapsed() / 1e6;
            state.SetIterationTime(window / 1000);
            windowTotal += window;
            list.close();
        }
        const double after = QueryMs(sql);
        queryTotal += (before + after) / 2;
    }
    if (state.iterations() > 0) {
        state.counters["query_ms"] = queryTotal / double(state.iterations());
        state.counters["window_per_query"] = queryTotal > 0 ? windowTotal / queryTotal : 0;
    }
}
BENCHMARK(EmployeeListBesideItsQuery)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
