// Opening a list window over 100 000 rows of the database server: the time
// to the first painted screen beside the time of the bare query it runs.
// Exporting that list to a workbook beside the workbook writer alone writing
// the same cells (the goal: within 1.5 times of it).

#include "bench/benchdatabase.h"
#include "bench/floorcheck.h"
#include "bench/windowbesidequery.h"
#include "libmain/comp/lwdbgrid.h"
#include "libmain/comp/lwdbgridmodel.h"
#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/forms/gridcustomdataset.h"
#include "libmain/print/gui/gridtoexcel.h"
#include "tests/support/testdatabase.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLayout>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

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
    MeasureWindowBesideQuery<BenchList>(state, "a list of 100 000 rows", kSelect, kRows, [](BenchList& list) {
        list.Execute();
        return list.grid->GridModel()->rowCount();
    });
}
BENCHMARK(GridWindowBesideItsQuery)->Unit(benchmark::kMillisecond)->UseManualTime();

// The name under which the export and the writer alone are compared.
const std::string kExport = "a list of 100 000 rows exported to a workbook";

// The list's export: every row, four columns, numbers, texts and dates with
// their formats and the columns' widths.
void GridExportToExcel(benchmark::State& state)
{
    TheServer();
    BenchList list;
    list.Execute();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.xlsx"));
    for (auto _ : state)
        TimedRun(kExport, TFloorRole::Program, [&] {
            TGridToExcel excel(list.GetGrid(), TGridPrintParms());
            if (!excel.ExportToFile(path))
                state.SkipWithError("nothing exported");
        });
    state.SetItemsProcessed(state.iterations() * kRows);
}
// One run first, not counted: the first pays for the fonts and the file
// cache, which a user pays once a session.
BENCHMARK(GridExportToExcel)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.2);

// The writer alone with the same cells and formats, the values already at
// hand: what the export cannot go below. The writer works in the mode the
// export uses (rows written in order, each row let go once written).
void ExcelWriterAloneSameCells(benchmark::State& state)
{
    QTemporaryDir dir;
    const QByteArray path = dir.filePath(QStringLiteral("alone.xlsx")).toUtf8();
    const QByteArray name = QStringLiteral("Сотрудник ").toUtf8();
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        lxw_workbook* book = workbook_new_opt(path.constData(), &options);
        lxw_worksheet* sheet = workbook_add_worksheet(book, "Лист1");
        lxw_format* integer = workbook_add_format(book);
        format_set_num_format(integer, "0");
        lxw_format* text = workbook_add_format(book);
        lxw_format* money = workbook_add_format(book);
        format_set_num_format(money, "#,##0.00");
        lxw_format* date = workbook_add_format(book);
        format_set_num_format(date, "dd.mm.yyyy");
        for (int g = 1; g <= kRows; ++g) {
            worksheet_write_number(sheet, g - 1, 0, g, integer);
            worksheet_write_string(sheet, g - 1, 1, (name + QByteArray::number(g)).constData(), text);
            // The amount as the list holds it: the server's decimal in
            // hundredths of kopecks, divided, not g times the double nearest
            // 1.37, which may differ from it in the last bit.
            worksheet_write_number(sheet, g - 1, 2, double(g * 13700LL) / 10000, money);
            worksheet_write_number(sheet, g - 1, 3, 43831 + g % 3000, date);
        }
        workbook_close(book);
        TFloorCheck::Instance().Note(kExport, TFloorRole::Floor, double(clock.nsecsElapsed()) / 1e6);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(ExcelWriterAloneSameCells)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.2);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return RunBenchmarksWithFloorCheck(argc, argv);
}
