// The payroll program's warm start: from the login (the connection with the
// user's name) to its main window painted with the menu and the status bar,
// over the test support's database server. The goal is a second.

#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "libmain/settings/lwinifile.h"
#include "libmain/settings/lwsqlinifile.h"
#include "libmain/update/versioninfo.h"
#include "payroll/calc/zpsysdata.h"
#include "payroll/core/nuparamlist.h"
#include "payroll/core/zpcurrent.h"
#include "payroll/core/zprights.h"
#include "payroll/refs/coubranches.h"
#include "payroll/refs/gui/formrefusercode.h"
#include "payroll/refs/payrollrefs.h"
#include "payroll/work/currentvalues.h"
#include "payroll/work/gui/formpac.h"
#include "payroll/work/gui/formseldefault.h"
#include "payroll/work/gui/mainform.h"
#include "payroll/work/wgbkarm.h"
#include "tests/payroll/work/wgbkforget.h"
#include "tests/support/testdatabase.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr double kGoalMs = 1000;

// A database as a new organisation has it, with one user, his place and a
// few hundred codes, calendars and subdivisions for the start to read.
struct Server {
    Server()
    {
        db.Connection().Exec(QStringLiteral(
            "INSERT INTO UsrList (UsrCode, UsrName, ShrName) VALUES (1, user_name(), 'kassir');"
            "INSERT INTO ZpPlace (KeyPlc, Shifr, Name, Reg, CalcMY) VALUES (1, '01', 'Главная касса', 1, '2024-03-01');"
            "INSERT INTO UsrSet (SprCode, AtrCode, UsrName) VALUES (229, 1, 'kassir');"
            "INSERT INTO ZpCalcs (ID, Shifr, Name) VALUES (1, '1', 'Основной');"
            "INSERT INTO ZpNu (Code, NuType, Name) SELECT g, 1 + g % 4, 'Код ' || g FROM generate_series(1, 400) g;"
            "INSERT INTO ZpHClnd (ID, Shifr, Name, Mask) SELECT g, g::text, 'Календарь ' || g, '8;8;8;8;8;0;0'"
            " FROM generate_series(1, 10) g;"
            "INSERT INTO subdivision (keysbd, shifr, name, path) SELECT 100 + g, g::text, 'Отдел ' || g, '\\'"
            " FROM generate_series(1, 200) g"));
        ini = std::make_unique<TLwSqlIniFile>(dir.filePath(QStringLiteral("wagebook.ini")));
        usr = std::make_unique<TLwIniFile>(dir.filePath(QStringLiteral("wagebook.usr")));
        SetProgramSettings(ini.get());
        SetUserSettings(usr.get());
        ProgramId() = QString();
        const QString s = QStringLiteral("ПараметрыПользователя");
        ini->WriteInteger(s, QStringLiteral("РасчетноеМесто"), 1);
        ini->WriteInteger(s, QStringLiteral("ТекущийРасчет"), 1);
        // The user no longer asks for the current values at every start.
        usr->WriteBool(s, QStringLiteral("ZpSelectDefaultAll"), false);
        RegisterPayrollRefs();
        RegisterPayrollRefWindows();
        RegisterFormPac();
        InstallCurrentValuesDialog();
    }
    QTemporaryDir dir;
    TestDatabase db;
    std::unique_ptr<TLwSqlIniFile> ini;
    std::unique_ptr<TLwIniFile> usr;
};

Server& TheServer()
{
    static Server server;
    return server;
}

// Ends a run as the program's end does, so that the next start reads anew.
void EndRun(std::unique_ptr<TMainForm>& form, std::unique_ptr<TWgbkArm>& arm)
{
    form->FinishArm();
    form.reset();
    arm.reset();
    ForgetWgbkRun();
}

// One start: returns the milliseconds from the login to the painted window,
// or a negative number when the start failed.
double StartOnce()
{
    Server& server = TheServer();
    auto arm = std::make_unique<TWgbkArm>(QStringList{QStringLiteral("wagebook")});
    arm->SetCurrent();
    arm->GetDatabase()->SetConnectParams(server.db.Params());
    QElapsedTimer timer;
    timer.start();
    auto form = std::make_unique<TMainForm>();
    const bool started = form->StartArm();
    form->show();
    benchmark::DoNotOptimize(form->grab());
    const double ms = timer.nsecsElapsed() / 1e6;
    EndRun(form, arm);
    return started ? ms : -1;
}

void WarmStartToTheMainWindow(benchmark::State& state)
{
    // The first start warms the server's caches and the program's heap.
    if (StartOnce() < 0) {
        state.SkipWithError("the program did not start");
        return;
    }
    double total = 0;
    for (auto _ : state) {
        const double ms = StartOnce();
        if (ms < 0) {
            state.SkipWithError("the program did not start");
            break;
        }
        state.SetIterationTime(ms / 1000);
        total += ms;
    }
    if (state.iterations() > 0) {
        state.counters["goal_ms"] = kGoalMs;
        state.counters["share_of_goal"] = total / double(state.iterations()) / kGoalMs;
    }
}
BENCHMARK(WarmStartToTheMainWindow)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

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
