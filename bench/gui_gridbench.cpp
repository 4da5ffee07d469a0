// Opening a list window over 100 000 rows of the database server: the time
// to the first painted screen beside the time of the bare query it runs.

#include "bench/benchdatabase.h"
#include "bench/windowbesidequery.h"
#include "libmain/comp/lwdbgrid.h"
#include "libmain/comp/lwdbgridmodel.h"
#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/forms/gridcustomdataset.h"
#include "tests/support/testdatabase.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLayout>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kRows = 100000;
const QString kSelect = QStringLiteral("SELECT id, name, summa, d FROM bench_rows ORDER BY id");

class BenchList : public TGridCustomDataSet {
public:
    BenchList()
    {
        setObjectName(QStringLiteral("BenchList"));
        setWindowTitle(QStringLiteral("Сотрудники"));
        resize(900, 600);
        qSelect()->SetDatabaseName(QStringLiteral("A"));
        grid = new TLwDBGrid(PanelGrid());
        grid->SetNumerated(true);
        grid->SetMultiSelected(true);
        PanelGrid()->layout()->addWidget(grid);
        AttachGrid(grid);
        IsChild = true;
    }
    void PrepareQuery() override
    {
        qSelect()->SetSqlText(kSelect);
        TGridCustomDataSet::PrepareQuery();
    }
    void GetColumnDefs(QStringList& lines) override
    {
        lines = {QStringLiteral("Код;id;6"), QStringLiteral("Имя;name;25"), QStringLiteral("Сумма;summa;12"),
                 QStringLiteral("Дата;d;10")};
    }
    TLwDBGrid* grid;
};

// One database with the rows for the whole run.
struct Server {
    Server()
    {
        db.Connection().Exec(QStringLiteral("CREATE TABLE bench_rows AS SELECT g AS id, 'Сотрудник ' || g AS name, "
                                            "(g * 1.37)::numeric(19,4) AS summa, date '2020-01-01' + g % 3000 AS d "
                                            "FROM generate_series(1, %1) g")
                                 .arg(kRows));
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

void GridWindowBesideItsQuery(benchmark::State& state)
{
    Server& server = TheServer();
    server.db.Connection().Exec(QStringLiteral("VACUUM ANALYZE bench_rows"));
    MeasureWindowBesideQuery<BenchList>(state, kSelect, kRows, [](BenchList& list) {
        list.Execute();
        return list.grid->GridModel()->rowCount();
    });
}
BENCHMARK(GridWindowBesideItsQuery)->Unit(benchmark::kMillisecond)->UseManualTime();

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
