// Opening the employee list over 5 000 employee cards of the database
// server: the time to the first painted screen beside the time of the bare
// query the list runs. The list should take no more than 1.2 times its query.

#include "bench/benchdatabase.h"
#include "bench/floorcheck.h"
#include "bench/windowbesidequery.h"
#include "libmain/comp/lwdbgrid.h"
#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/lwquery.h"
#include "payroll/core/zpcurrent.h"
#include "payroll/refs/coubranches.h"
#include "payroll/work/gui/gridempcard.h"
#include "tests/support/testdatabase.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

constexpr int kEmployees = 5000;

// One database with the cards for the whole run: place 1 of branch 5, its
// categories, groups, payment systems and posts.
struct Server {
    Server()
    {
        db.Connection().Exec(
            QStringLiteral(
                "INSERT INTO ZpPlace (KeyPlc, Shifr, Name, Reg) VALUES (1, '01', 'Больница', 5);"
                "INSERT INTO RefWithC (Code, Name, Shifr, Type) SELECT g, 'Справочник ' || g, 'Ш' || g, 'kateg'"
                " FROM generate_series(1, 40) g;"
                "INSERT INTO ZpEmp (MainSpr, MainCode, TabNum, Fio, Place, Podr, Kat, GrpCode, VidOpl, PostCode, "
                "BegDate,"
                " Sex, IsEmpty) SELECT 3, g, lpad(g::text, 6, '0'), 'Работник ' || g || ' Иванович', 1, g % 50,"
                " 1 + g % 10, 11 + g % 10, 21 + g % 10, 31 + g % 10, date '2010-01-01' + g % 3000,"
                " CASE WHEN g % 2 = 0 THEN 'Ж' ELSE 'М' END, 0 FROM generate_series(1, %1) g")
                .arg(kEmployees));
        db.Connection().Exec(QStringLiteral("VACUUM ANALYZE ZpEmp"));
        database = OpenBenchDatabase(db, QStringLiteral("A"));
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

// A window of the list as the main window opens it.
struct EmployeeList : TGridEmpCard {
    EmployeeList()
    {
        IsChild = true;
        resize(1000, 700);
    }
};

int OpenList(EmployeeList& list)
{
    list.Execute();
    return list.Grid()->model()->rowCount();
}

void EmployeeListBesideItsQuery(benchmark::State& state)
{
    TheServer();
    // The list's own query, as it runs it.
    QString sql;
    {
        EmployeeList probe;
        OpenList(probe);
        sql = probe.qSelect()->SqlText();
        probe.close();
    }
    MeasureWindowBesideQuery<EmployeeList>(state, "the employee list of 5 000 cards", sql, kEmployees, OpenList);
}
BENCHMARK(EmployeeListBesideItsQuery)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return RunBenchmarksWithFloorCheck(argc, argv);
}
