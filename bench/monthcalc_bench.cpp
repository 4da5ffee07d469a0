// A month's calculation of a generated organisation on the test support's
// database server: employees per second, the time of each phase, round trips
// per employee and peak memory, beside the floor of reading the same inputs
// with plain queries and writing the same result rows.
//
//   monthcalc_bench [--employees=N] [--years=H] [--workers=W]
//
// The generator is deterministic: the same flags give the same data.

#include "bench/benchdatabase.h"
#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "payroll/calc/calcinputs.h"
#include "payroll/calc/zpcalculator.h"
#include "payroll/calc/zpsysdata.h"
#include "payroll/core/nuparamlist.h"
#include "platform/pg/pgconnection.h"
#include "tests/support/testdatabase.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

int employees = 1000;
int years = 1;
int workers = 0;

constexpr int kSteps = 300;
constexpr int kAlwaysSteps = 100;
constexpr int kFirstCode = 1000;

// Codes kFirstCode.. in order; every third step of the task-driven ones has
// tasks; the always-steps add up earlier codes. A task-driven formula adds a
// sum of 1 to 12 closed months of one history code; a tenth of the codes
// read the child calculation's results from the server; one step repeats 12
// times. Calculation 1 has a child, 2, in which a tenth of the employees
// have tasks.
void Generate(PgConnection& c)
{
    QStringList sql;
    sql << QStringLiteral("INSERT INTO ZpHClnd(ID,Shifr,Name) VALUES(1,'П','Пятидневка')");
    sql << QStringLiteral("INSERT INTO ZpCalcs(ID,Name) VALUES(1,'Основной'),(2,'Дочерний')");
    sql << QStringLiteral("INSERT INTO TblToTbl(SrcTbl,SrcID,DstTbl,DstID) VALUES('ZpCalcs',1,'ZpCalcs',2)");
    QStringList codes, range, formulas;
    for (int i = 0; i < kSteps; ++i) {
        const int code = kFirstCode + i;
        const bool always = i % 3 == 2;
        codes << QStringLiteral("(%1,%2,'Код %1',2)").arg(code).arg(i % 7 == 0 ? 2 : 1);
        range << QStringLiteral("(%1,%2,%3)").arg(i + 1).arg(code).arg(always ? QStringLiteral("''")
                                                                               : QStringLiteral("'%1'").arg(code));
        const int historyCode = kFirstCode + 3 * (1 + i % 20);
        QString body;
        if (i == 150)
            body = QStringLiteral("НАЧАЛО РЕЗ = 0; ПОВТОРИТЬ (12) НАЧАЛО РЕЗ = РЕЗ + _%1 / 12; КОНЕЦ КОНЕЦ")
                       .arg(kFirstCode);
        else if (always)
            body = QStringLiteral("НАЧАЛО РЕЗ = _%1 * 0.1 + _%2 * 0.05; КОНЕЦ").arg(code - 1).arg(code - 2);
        else if (i % 30 < 9 && i % 3 == 0)
            body = QStringLiteral("НАЧАЛО РЕЗ = ПС * 1.5 + СумРасДоч([%1]); КОНЕЦ").arg(historyCode);
        else
            body = QStringLiteral("НАЧАЛО РЕЗ = ПС * 1.5 + _%1 * 0.01 + СумПр(%2, [%3]); КОНЕЦ")
                       .arg(i > 0 ? code - 1 : code)
                       .arg(1 + i % 12)
                       .arg(historyCode);
        formulas << QStringLiteral("(%1,'%2')").arg(code).arg(body);
    }
    sql << QStringLiteral("INSERT INTO ZpNu(Code,NuType,Name,cRound) VALUES ") + codes.join(u',');
    sql << QStringLiteral("INSERT INTO ZpRange(Num,RzCode,ZdCodes) VALUES ") + range.join(u',');
    sql << QStringLiteral("INSERT INTO ZpFrms(NuCode,Body) VALUES ") + formulas.join(u',');
    // Employees: 5 % are a person's second card.
    sql << QStringLiteral("INSERT INTO ZpEmp(KeyEmp,MainSpr,MainCode,TabNum,Fio,Place,Podr,Kat,GrpCode,VidOpl,Bud,"
                          "Clndr) SELECT g, 3, CASE WHEN g % 20 = 0 THEN g - 1 ELSE g END, g::text, 'Работник ' || g,"
                          " 1, 10, 20, 30, 40, 0, 1 FROM generate_series(1,%1) g")
               .arg(employees);
    // Tasks of the month: ten task-driven codes per employee.
    sql << QStringLiteral("INSERT INTO ZpZdn(EmpCode,NuCode,CalcMY,RepMY,ClcID,Calced,cSum,pSum,OrdCode,Bud,ZdPrz,"
                          "Place) SELECT e, %1 + ((e * 7 + k * 29) % 200 / 3) * 3, '2024-03-01', '2024-03-01', 1, 0, 0,"
                          " 1000 + (e * 13 + k * 7) % 5000, k, 0, 0, 1"
                          " FROM generate_series(1,%2) e, generate_series(1,10) k")
               .arg(kFirstCode)
               .arg(employees);
    // Tasks of the child calculation: two for every tenth employee, on codes
    // that read nothing of a child.
    sql << QStringLiteral("INSERT INTO ZpZdn(EmpCode,NuCode,CalcMY,RepMY,ClcID,Calced,cSum,pSum,OrdCode,Bud,ZdPrz,"
                          "Place) SELECT e, %1 + 9 + 30 * ((e + k) % 6), '2024-03-01', '2024-03-01', 2, 0, 0,"
                          " 500 + e % 700, k, 0, 0, 1"
                          " FROM generate_series(3,%2,10) e, generate_series(1,2) k")
               .arg(kFirstCode)
               .arg(employees);
    // Closed history: H years of months, twenty results a month, closed.
    sql << QStringLiteral("INSERT INTO ZpRez(NuCode,EmpCode,CalcMY,RepMY,ClcID,Rez,Calced,ZdCode,Kat,GrpCode)"
                          " SELECT %1 + r * 3, e, m, m, 1, 100 + (e + r) % 900, 0, 0, 20, 30"
                          " FROM generate_series(1,%2) e, generate_series(1,20) r,"
                          " generate_series(date '2024-03-01' - interval '%3 months', date '2024-02-01',"
                          " interval '1 month') m")
               .arg(kFirstCode)
               .arg(employees)
               .arg(years * 12);
    sql << QStringLiteral("INSERT INTO ZpClcEmp(EmpCode,CalcMY,ClcID,VedCode) SELECT e, m, 1, 9"
                          " FROM generate_series(1,%1) e, generate_series(date '2024-03-01' - interval '%2 months',"
                          " date '2024-02-01', interval '1 month') m")
               .arg(employees)
               .arg(years * 12);
    sql << QStringLiteral("ANALYZE");
    for (const QString& s : sql)
        c.Exec(s);
}

struct Server {
    Server()
    {
        Generate(db.Connection());
        database = OpenBenchDatabase(db, QStringLiteral("Bench"));
    }
    TestDatabase db;
    std::unique_ptr<TLwDatabase> database;
};

Server& TheServer()
{
    static Server server;
    return server;
}

std::vector<int> AllKeys()
{
    std::vector<int> keys;
    for (int k = 1; k <= employees; ++k)
        keys.push_back(k);
    return keys;
}

long PeakMemoryKb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

void MonthCalculation(benchmark::State& state)
{
    TheServer();
    TZpCalculator calc;
    calc.CalcMonth = TDateTime::FromDate(2024, 3, 1);
    calc.Place = 1;
    calc.Workers = workers;
    const std::vector<int> keys = AllKeys();
    int children = 0;
    const qint64 tripsBefore = PgConnection::RoundTrips();
    for (auto _ : state)
        children = calc.CalcEmployees(keys, 1);
    const qint64 trips = PgConnection::RoundTrips() - tripsBefore;
    // Every employee has tasks of the main calculation; the run answers the
    // count of its child.
    const int done = int(keys.size());
    const TCalcRunStats& s = calc.Stats();
    state.counters["employees"] = done;
    state.counters["child_employees"] = children;
    state.counters["emp_per_s"] = benchmark::Counter(double(done), benchmark::Counter::kIsRate);
    state.counters["dict_ms"] = s.DictionariesMs;
    state.counters["prepare_ms"] = s.PrepareMs;
    state.counters["read_ms"] = s.ReadMs;
    state.counters["eval_ms"] = s.EvaluateMs;
    state.counters["write_ms"] = s.WriteMs;
    // Every text sent to the server, the built-ins' own reads among them;
    // beside it the reads and writes the calculator plans itself.
    state.counters["trips_per_emp"] = done ? double(trips) / done : 0;
    state.counters["planned_per_emp"] = done ? double(s.Statements) / done : 0;
    state.counters["peak_kb"] = double(PeakMemoryKb());
    state.counters["messages"] = calc.Messages.Count();
}

// The floor: the same inputs read block by block with the reader's plain
// statements, and the same number of result rows written with one
// multi-row insert per block.
void Floor(benchmark::State& state)
{
    TheServer();
    TCalcInputReader reader;
    reader.Params.CalcMonth = TDateTime::FromDate(2024, 3, 1);
    reader.Params.ClcID = 1;
    // The history the calculator reads for these formulas: sums reach twelve
    // months back, and the year before the month is kept whole.
    reader.Params.HistoryFrom = TDateTime::FromDate(2023, 1, 1);
    const std::vector<int> keys = AllKeys();
    PgConnection& c = TheServer().database->Connection();
    c.Exec(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS FloorRez AS SELECT NuCode,EmpCode,CalcMY,RepMY,ClcID,Rez"
                          " FROM ZpRez WHERE false"));
    const int rowsPerEmp =
        TheServer().db.Connection().Exec(QStringLiteral("SELECT COUNT(*) FROM ZpRez WHERE CalcMY='2024-03-01'"))
            .ValueAt(0, 0)
            .toInt() /
        std::max(1, employees);
    for (auto _ : state) {
        TLwQuery query;
        for (size_t from = 0; from < keys.size(); from += size_t(reader.BlockSize)) {
            const std::vector<int> block(keys.begin() + long(from),
                                         keys.begin() + long(std::min(keys.size(), from + size_t(reader.BlockSize))));
            std::vector<TEmpInputs> inputs;
            reader.ReadBlock(query, block, inputs);
            QStringList rows;
            for (int k : block)
                for (int r = 0; r < rowsPerEmp; ++r)
                    rows << QStringLiteral("(%1,%2,'2024-03-01','2024-03-01',1,%3)").arg(kFirstCode + r).arg(k).arg(r);
            if (!rows.isEmpty())
                c.Exec(QStringLiteral("INSERT INTO FloorRez(NuCode,EmpCode,CalcMY,RepMY,ClcID,Rez) VALUES ") +
                       rows.join(u','));
        }
        c.Exec(QStringLiteral("TRUNCATE FloorRez"));
    }
    state.counters["emp_per_s"] = benchmark::Counter(double(employees), benchmark::Counter::kIsRate);
    state.counters["rows_per_emp"] = rowsPerEmp;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--employees=", 12) == 0)
            employees = std::atoi(argv[i] + 12);
        else if (std::strncmp(argv[i], "--years=", 8) == 0)
            years = std::atoi(argv[i] + 8);
        else if (std::strncmp(argv[i], "--workers=", 10) == 0)
            workers = std::atoi(argv[i] + 10);
        else
            rest.push_back(argv[i]);
    }
    std::printf("employees %d, years of history %d, workers %d (0: cores)\n", employees, years, workers);
    benchmark::RegisterBenchmark("MonthCalculation", MonthCalculation)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
    benchmark::RegisterBenchmark("Floor", Floor)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
    int n = int(rest.size());
    benchmark::Initialize(&n, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    FreeZpSysData();
    FreeNuParamList();
    return 0;
}
