// A month's calculation of a generated organisation on the test support's
// database server, beside its floor: the least any program must do for the
// same month, written against libpq alone.
//
//   monthcalc_bench [--employees=N] [--years=H] [--workers=W] [--explain] [--digest]
//
// --explain prints the server's plan of every read of the first block.
// --digest prints an md5 of the rows the calculation wrote (all but their
// time stamps, in the order of their values), to compare two builds by.
//
// The organisation: salary by the days worked on the employee's calendar
// (with sick leave paid from twelve months of earnings), a seniority bonus
// from a dated characteristic, 300 further codes of which a third have tasks
// and read up to twelve closed months or the child calculation's month, the
// income tax on the taxable summation list for the year so far, and the pay.
// H years of closed history, 22 results a month; the formulas reach the
// year before the month, the rest must be passed over by the indexes.
//
// The floor sends the calculator's own read statements once for all
// employees, then COPYs exactly the rows the calculation wrote into the same
// tables with the same indexes, in one transaction.
//
// Printed: employees per second, the client's and the server's CPU per
// employee, the kernel's share of the client's (client_sys_ms) and the pages
// it touched first, round trips per employee, peak memory, the calculator's
// phases, and the ratio to the floor. The generator is deterministic.
//
// The server CPU it counts can be checked by a sampler outside it, over the
// same intervals (the benchmark's server started by hand, its folder given):
//   bench/serversampler.py FOLDER -- build/bench/monthcalc_bench --employees=2000

#include "bench/benchdatabase.h"
#include "libmain/db/lwdatabase.h"
#include "payroll/calc/calcinputs.h"
#include "payroll/calc/zdntable.h"
#include "payroll/calc/zpcalculator.h"
#include "payroll/calc/zpsysdata.h"
#include "payroll/core/nuparamlist.h"
#include "platform/pg/pgconnection.h"
#include "tests/support/testdatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QStringList>

#include <benchmark/benchmark.h>
#include <libpq-fe.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>

namespace {

int employees = 1000;
int years = 1;
int workers = 0;
bool explain = false;
bool digest = false;

constexpr int kSteps = 300;
constexpr int kFirstCode = 1000;
constexpr int kSalary = 900, kSick = 901, kSeniority = 902, kTax = 1900, kPay = 1950;
const char* const kMonth = "2024-03-01";

// Codes of the history: twenty of the order's codes, the salary and the tax.
QString HistoryCodes()
{
    QStringList codes{QString::number(kSalary), QString::number(kTax)};
    for (int r = 1; r <= 20; ++r)
        codes << QString::number(kFirstCode + r * 3);
    return codes.join(u',');
}

void Generate(PgConnection& c)
{
    QStringList sql;
    sql << QStringLiteral("INSERT INTO ZpHClnd(ID,Shifr,Name) VALUES(1,'П','Пятидневка')");
    sql << QStringLiteral(
        "INSERT INTO ZpHoliday(cYear,days,minzp3) SELECT y,'',19242 FROM generate_series(2015,2024) y");
    sql << QStringLiteral("INSERT INTO ZpCalcs(ID,Name) VALUES(1,'Основной'),(2,'Дочерний')");
    sql << QStringLiteral("INSERT INTO TblToTbl(SrcTbl,SrcID,DstTbl,DstID) VALUES('ZpCalcs',1,'ZpCalcs',2)");
    sql << QStringLiteral("INSERT INTO ZpBolSet(NuCode,Clnd) VALUES(%1,1)").arg(kSick);
    sql << QStringLiteral("INSERT INTO ZpDefPrz(ID,Shifr,Name,Spr,Fmt) VALUES(1,'Стаж','Стаж, лет',3,0)");

    const QString month = QStringLiteral("СозДату(1,3,2024), СозДату(31,3,2024)");
    QStringList codes, range, formulas,
        taxable{QString::number(kSalary), QString::number(kSick), QString::number(kSeniority)};
    codes << QStringLiteral("(%1,1,'Оклад',2),(%2,1,'Больничный',2),(%3,1,'Выслуга',2),(%4,2,'НДФЛ',0),"
                            "(%5,4,'К выдаче',2)")
                 .arg(kSalary)
                 .arg(kSick)
                 .arg(kSeniority)
                 .arg(kTax)
                 .arg(kPay);
    range << QStringLiteral("(1,%1,'%1'),(2,%2,'%2'),(3,%3,''),(400,%4,''),(401,%5,'')")
                 .arg(kSalary)
                 .arg(kSick)
                 .arg(kSeniority)
                 .arg(kTax)
                 .arg(kPay);
    formulas << QStringLiteral("(%1,'НАЧАЛО РЕЗ = ПС * (НРД - НеотрабДней(%2, 0, 0)) / НРД; КОНЕЦ')")
                    .arg(kSalary)
                    .arg(month);
    formulas << QStringLiteral("(%1,'НАЧАЛО РЕЗ = СумПр(12, ОБЛ) / (СНРД(12) + 1) * НеотрабДней(%2, 0, 0); КОНЕЦ')")
                    .arg(kSick)
                    .arg(month);
    formulas << QStringLiteral("(%1,'НАЧАЛО РЕЗ = _%2 * Стаж / 100; КОНЕЦ')").arg(kSeniority).arg(kSalary);
    formulas << QStringLiteral("(%1,'НАЧАЛО РЕЗ = (СумЗаГод(2024, ОБЛ) + СумТек(ОБЛ)) * 0.13 - СумЗаГод(2024, [%1]);"
                               " КОНЕЦ')")
                    .arg(kTax);
    formulas << QStringLiteral("(%1,'НАЧАЛО РЕЗ = СумНач - СумУд; КОНЕЦ')").arg(kPay);
    // Codes kFirstCode.. in order; every third step of the task-driven ones
    // has tasks; the always-steps add up earlier codes. A task-driven formula
    // adds a sum of 1 to 12 closed months of one history code; some read the
    // child calculation's month; one step repeats 12 times.
    for (int i = 0; i < kSteps; ++i) {
        const int code = kFirstCode + i;
        const bool always = i % 3 == 2;
        const bool accrual = i % 7 != 0;
        codes << QStringLiteral("(%1,%2,'Код %1',2)").arg(code).arg(accrual ? 1 : 2);
        if (accrual)
            taxable << QString::number(code);
        range << QStringLiteral("(%1,%2,%3)")
                     .arg(i + 10)
                     .arg(code)
                     .arg(always ? QStringLiteral("''") : QStringLiteral("'%1'").arg(code));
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
    sql << QStringLiteral("INSERT INTO ZpSLst(Shifr,Name,Codes,InpDate) VALUES('ОБЛ','Облагаемые','%1','2015-01-01')")
               .arg(taxable.join(u','));
    sql << QStringLiteral("INSERT INTO ZpNu(Code,NuType,Name,cRound) VALUES ") + codes.join(u',');
    sql << QStringLiteral("INSERT INTO ZpRange(Num,RzCode,ZdCodes) VALUES ") + range.join(u',');
    sql << QStringLiteral("INSERT INTO ZpFrms(NuCode,Body) VALUES ") + formulas.join(u',');
    // The place, in the month calculated: a run holds the place's month.
    sql << QStringLiteral("INSERT INTO ZpPlace(KeyPlc,Shifr,Name,Reg,CalcMY) VALUES (1,'01','Место',1,'2024-03-01')");
    // Employees: 5 % are a person's second card; two dated values of the
    // seniority each.
    sql << QStringLiteral("INSERT INTO ZpEmp(KeyEmp,MainSpr,MainCode,TabNum,Fio,Place,Podr,Kat,GrpCode,VidOpl,Bud,"
                          "Clndr) SELECT g, 3, CASE WHEN g % 20 = 0 THEN g - 1 ELSE g END, g::text, 'Работник ' || g,"
                          " 1, 10, 20, 30, 40, 0, 1 FROM generate_series(1,%1) g")
               .arg(employees);
    sql << QStringLiteral("INSERT INTO ZpValPrz(DefCode,RecCode,Spr,BegDate,NumVal) SELECT 1, e, 3, d, e % 10 + k"
                          " FROM generate_series(1,%1) e, (VALUES ('2019-01-01'::date, 0), ('2023-06-01', 3)) v(d,k)")
               .arg(employees);
    // Tasks of the month: the salary, ten task-driven codes, and sick leave
    // from 11 to 15 March for every tenth employee.
    const QString task = QStringLiteral(
        "INSERT INTO "
        "ZpZdn(EmpCode,NuCode,CalcMY,RepMY,ClcID,Calced,cSum,pSum,OrdCode,Bud,ZdPrz,Place,BegDate,EndDate)");
    sql << task
               + QStringLiteral(" SELECT e, %1, '%2', '%2', 1, 0, 0, 30000 + e % 50 * 1000, 0, 0, 0, 1, NULL, NULL"
                                " FROM generate_series(1,%3) e")
                     .arg(kSalary)
                     .arg(QLatin1String(kMonth))
                     .arg(employees);
    sql << task
               + QStringLiteral(" SELECT e, %1, '%2', '%2', 1, 0, 0, 0, 0, 0, 0, 1, '2024-03-11', '2024-03-15'"
                                " FROM generate_series(5,%3,10) e")
                     .arg(kSick)
                     .arg(QLatin1String(kMonth))
                     .arg(employees);
    sql << task
               + QStringLiteral(" SELECT e, %1 + ((e * 7 + k * 29) % 200 / 3) * 3, '%2', '%2', 1, 0, 0,"
                                " 1000 + (e * 13 + k * 7) % 5000, k, 0, 0, 1, NULL, NULL"
                                " FROM generate_series(1,%3) e, generate_series(1,10) k")
                     .arg(kFirstCode)
                     .arg(QLatin1String(kMonth))
                     .arg(employees);
    // The child calculation of the month, calculated before: two results of
    // every tenth employee on codes the main calculation sums.
    sql << QStringLiteral("INSERT INTO ZpRez(NuCode,EmpCode,CalcMY,RepMY,ClcID,Rez,Calced,ZdCode,Kat,GrpCode)"
                          " SELECT %1 + 3 * (1 + (e + k) % 20), e, '%2', '%2', 2, 500 + e % 700, 0, 0, 20, 30"
                          " FROM generate_series(3,%3,10) e, generate_series(1,2) k")
               .arg(kFirstCode)
               .arg(QLatin1String(kMonth))
               .arg(employees);
    sql << QStringLiteral("INSERT INTO ZpClcEmp(EmpCode,CalcMY,ClcID,VedCode) SELECT e, '%1', 2, 0"
                          " FROM generate_series(3,%2,10) e")
               .arg(QLatin1String(kMonth))
               .arg(employees);
    // Closed history: H years of months, 22 results a month, closed.
    sql << QStringLiteral("INSERT INTO ZpRez(NuCode,EmpCode,CalcMY,RepMY,ClcID,Rez,Calced,ZdCode,Kat,GrpCode)"
                          " SELECT c, e, m, m, 1, 100 + (e + c) % 900, 0, 0, 20, 30"
                          " FROM generate_series(1,%1) e, unnest(ARRAY[%2]) c,"
                          " generate_series(date '%3' - interval '%4 months', date '%3' - interval '1 month',"
                          " interval '1 month') m")
               .arg(employees)
               .arg(HistoryCodes())
               .arg(QLatin1String(kMonth))
               .arg(years * 12);
    sql << QStringLiteral("INSERT INTO ZpClcEmp(EmpCode,CalcMY,ClcID,VedCode) SELECT e, m, 1, 9"
                          " FROM generate_series(1,%1) e, generate_series(date '%2' - interval '%3 months',"
                          " date '%2' - interval '1 month', interval '1 month') m")
               .arg(employees)
               .arg(QLatin1String(kMonth))
               .arg(years * 12);
    for (const QString& s : sql)
        c.Exec(s);
    // Autovacuum must not run inside a measured time.
    c.Exec(QStringLiteral("VACUUM ANALYZE"));
}

// The CPU ticks of a process from its stat line (user and system, and with
// withChildren those of the children it has reaped); its parent in *parent.
qint64 StatTicks(const QString& statPath, bool withChildren, int* parent)
{
    QFile f(statPath);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = f.readAll();
    // The fields after the command name, which may hold blanks.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 15)
        return -1;
    if (parent)
        *parent = fields[1].toInt();
    qint64 t = fields[11].toLongLong() + fields[12].toLongLong();
    if (withChildren)
        t += fields[13].toLongLong() + fields[14].toLongLong();
    return t;
}

// Every process the postmaster runs now, with its ticks.
QHash<int, qint64> LiveChildren(int postmaster)
{
    QHash<int, qint64> children;
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool numeric = false;
        const int id = pid.toInt(&numeric);
        if (!numeric)
            continue;
        int parent = 0;
        const qint64 t = StatTicks(QStringLiteral("/proc/") + pid + QStringLiteral("/stat"), false, &parent);
        if (t >= 0 && parent == postmaster)
            children.insert(id, t);
    }
    return children;
}

// CPU seconds of the server: its postmaster with the sessions it has
// reaped, and every process it runs now. A session that ends between the
// two reads would be counted in neither (the live list read after the
// reaped time) or in both (before): the live children are read first, then
// the reaped time, then the live children again, until no child came or
// went in between, so every session is counted exactly once.
double ServerCpuSeconds(int postmaster)
{
    for (int attempt = 0;; ++attempt) {
        const QHash<int, qint64> before = LiveChildren(postmaster);
        const qint64 reaped = StatTicks(QStringLiteral("/proc/%1/stat").arg(postmaster), true, nullptr);
        const QHash<int, qint64> after = LiveChildren(postmaster);
        bool same = before.size() == after.size();
        for (auto it = before.begin(); same && it != before.end(); ++it)
            same = after.contains(it.key());
        if (!same && attempt < 50)
            continue;
        qint64 total = reaped;
        for (qint64 t : after)
            total += t;
        return double(total) / double(sysconf(_SC_CLK_TCK));
    }
}

double ClientCpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The kernel's share of the client's processor: first touches of memory,
// the socket's reads and writes, threads started.
double ClientSystemSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_stime.tv_sec) + double(u.ru_stime.tv_usec) / 1e6;
}

// Pages the process touched for the first time (minor faults), all threads.
long PageFaults()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_minflt;
}

long PeakMemoryKb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// What one measured part cost.
struct Cost {
    double Seconds = 0, Client = 0, ClientSystem = 0, Server = 0;
    qint64 Trips = 0;
    long PeakKb = 0;
    long Faults = 0;
    bool Done = false;
};

// With LW_BENCH_MARKS naming a file, each measured part adds a line to it:
// its name, the monotonic clock's milliseconds at its start and end, and the
// server CPU seconds this program counted, so that a sampler outside the
// program (bench/serversampler.py) can measure the same interval its own way.
void Mark(const char* part, qint64 startMs, qint64 endMs, double serverSeconds)
{
    const QString path = qEnvironmentVariable("LW_BENCH_MARKS");
    if (path.isEmpty())
        return;
    QFile file(path);
    if (file.open(QIODevice::Append | QIODevice::Text))
        file.write(QStringLiteral("%1 %2 %3 %4\n")
                       .arg(QLatin1String(part))
                       .arg(startMs)
                       .arg(endMs)
                       .arg(serverSeconds)
                       .toUtf8());
}

class Meter {
public:
    // The server's processor is read first: the walk over /proc is the
    // benchmark's own work, not the part's (some 7 % of a small run's
    // client processor when it came after).
    explicit Meter(int postmaster) : postmaster_(postmaster)
    {
        server_ = ServerCpuSeconds(postmaster_);
        client_ = ClientCpuSeconds();
        clientSystem_ = ClientSystemSeconds();
        faults_ = PageFaults();
        timer_.start();
    }
    Cost Stop(qint64 trips, const char* part) const
    {
        Cost c;
        c.Seconds = double(timer_.nsecsElapsed()) / 1e9;
        const qint64 endMs = timer_.msecsSinceReference() + timer_.elapsed();
        c.Client = ClientCpuSeconds() - client_;
        c.ClientSystem = ClientSystemSeconds() - clientSystem_;
        c.Faults = PageFaults() - faults_;
        c.Server = ServerCpuSeconds(postmaster_) - server_;
        Mark(part, timer_.msecsSinceReference(), endMs, c.Server);
        c.Trips = trips;
        c.PeakKb = PeakMemoryKb();
        c.Done = true;
        return c;
    }

private:
    int postmaster_;
    double client_ = 0, clientSystem_ = 0, server_ = 0;
    long faults_ = 0;
    QElapsedTimer timer_;
};

struct Server {
    Server()
    {
        Generate(db.Connection());
        database = OpenBenchDatabase(db, QStringLiteral("Bench"));
        const int backend = db.Connection().BackendPid();
        QFile stat(QStringLiteral("/proc/%1/stat").arg(backend));
        if (stat.open(QIODevice::ReadOnly)) {
            const QByteArray line = stat.readAll();
            postmaster = line.mid(line.lastIndexOf(')') + 2).split(' ').value(1).toInt();
        }
    }
    TestDatabase db;
    std::unique_ptr<TLwDatabase> database;
    int postmaster = 0;
    Cost calculation, floor;
    QStringList floorSteps;
    TCalcRunStats stats;
    int workers = 0; // the calculation's, which the floor runs as many of
    int written = 0;
    TCalcRunParams params;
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

void MonthCalculation(benchmark::State& state)
{
    Server& server = TheServer();
    TZpCalculator calc;
    calc.CalcMonth = TDateTime::FromDate(2024, 3, 1);
    calc.Place = 1;
    calc.Workers = workers;
    const std::vector<int> keys = AllKeys();
    for (auto _ : state) {
        const qint64 trips = PgConnection::RoundTrips();
        const Meter meter(server.postmaster);
        calc.CalcEmployees(keys, 1);
        server.calculation = meter.Stop(PgConnection::RoundTrips() - trips, "calculation");
    }
    if (digest) {
        const QString which = QStringLiteral(" WHERE CalcMY='%1' AND ClcID=1").arg(QLatin1String(kMonth));
        const auto md5 = [&](const QString& table, const QString& columns) {
            return server.db.Connection()
                .Exec(QStringLiteral("SELECT md5(string_agg(r, E'\\n' ORDER BY r)) FROM (SELECT concat_ws(',', ")
                      + columns + QStringLiteral(") AS r FROM ") + table + which + QStringLiteral(") t"))
                .TextAt(0, 0);
        };
        QString columns = QLatin1String(TZpAllRes::kCopyColumns);
        columns.remove(QStringLiteral(",ChgDate"));
        std::printf(
            "digest: results %s, marks %s\n", qPrintable(md5(QStringLiteral("ZpRez"), columns)),
            qPrintable(md5(QStringLiteral("ZpClcEmp"), QStringLiteral("EmpCode,CalcMY,ClcID,VedCode,UsrCode"))));
    }
    server.stats = calc.Stats();
    server.workers = calc.WorkersStarted();
    server.written = calc.WrittenCount();
    server.params = calc.ReadParams();
    const double n = std::max(1, employees);
    state.counters["emp_per_s"] = benchmark::Counter(double(employees), benchmark::Counter::kIsRate);
    state.counters["client_ms_per_emp"] = server.calculation.Client * 1000 / n;
    state.counters["server_ms_per_emp"] = server.calculation.Server * 1000 / n;
    state.counters["trips_per_emp"] = double(server.calculation.Trips) / n;
    state.counters["peak_mb"] = double(server.calculation.PeakKb) / 1024;
    state.counters["page_faults"] = double(server.calculation.Faults);
    state.counters["client_sys_ms"] = server.calculation.ClientSystem * 1000;
    state.counters["messages"] = calc.Messages.Count();
    if (calc.Messages.Count() > 0)
        std::printf("first message: %s\n", qPrintable(calc.Messages.Items().first()));
}

void PrintPlans(const char* title, const QString& settings, const std::vector<int>& keys);

// A session on the benchmark's database, and the texts it sends by libpq.
class Raw {
public:
    // The session opens as the program's do (the same pinned settings);
    // everything it sends goes through libpq itself.
    explicit Raw(const PgParams& params)
    {
        session_.Open(params);
        conn_ = session_.Handle();
    }
    // Sends a text and reads every row of every result; answers the rows.
    // The rows come one by one: a program that reads every employee's rows at
    // once would not keep them all in memory, and a result of two million
    // rows costs the client more to build than the server to send. A copy's
    // rows (the calculator reads its history so) come as the lines of the
    // copy.
    qint64 Run(const QString& sql)
    {
        const Step step(this, sql);
        ++trips;
        PQsendQuery(conn_, sql.toUtf8().constData());
        PQsetSingleRowMode(conn_);
        qint64 rows = 0;
        while (PGresult* r = PQgetResult(conn_)) {
            Check(r);
            if (PQresultStatus(r) == PGRES_COPY_OUT) {
                // A copy's rows, each a line as the server sends it.
                PQclear(r);
                char* line = nullptr;
                int size = 0;
                while ((size = PQgetCopyData(conn_, &line, 0)) > 0) {
                    bytes_ += size;
                    ++rows;
                    PQfreemem(line);
                }
                continue;
            }
            const int n = PQntuples(r), f = PQnfields(r);
            for (int i = 0; i < n; ++i)
                for (int j = 0; j < f; ++j)
                    bytes_ += PQgetlength(r, i, j);
            rows += n;
            PQclear(r);
        }
        return rows;
    }
    QByteArray CopyOut(const QString& sql)
    {
        ++trips;
        PGresult* r = PQexec(conn_, sql.toUtf8().constData());
        if (PQresultStatus(r) != PGRES_COPY_OUT)
            Check(r);
        PQclear(r);
        QByteArray data;
        char* buffer = nullptr;
        int n = 0;
        while ((n = PQgetCopyData(conn_, &buffer, 0)) > 0) {
            data.append(buffer, n);
            PQfreemem(buffer);
        }
        while (PGresult* rest = PQgetResult(conn_)) {
            Check(rest);
            PQclear(rest);
        }
        return data;
    }
    void CopyIn(const QString& sql, const QByteArray& data)
    {
        const Step step(this, sql);
        trips += 2;
        PGresult* r = PQexec(conn_, sql.toUtf8().constData());
        if (PQresultStatus(r) != PGRES_COPY_IN)
            Check(r);
        PQclear(r);
        PQputCopyData(conn_, data.constData(), int(data.size()));
        PQputCopyEnd(conn_, nullptr);
        while (PGresult* rest = PQgetResult(conn_)) {
            Check(rest);
            PQclear(rest);
        }
    }
    qint64 trips = 0;
    // The time of each text sent, with its first words.
    QStringList steps;

private:
    struct Step {
        Step(Raw* raw, const QString& sql) : raw(raw), what(sql.left(48).simplified()) { timer.start(); }
        ~Step() { raw->steps << QStringLiteral("%1 ms  %2").arg(timer.elapsed(), 6).arg(what); }
        Raw* raw;
        QString what;
        QElapsedTimer timer;
    };

    void Check(PGresult* r)
    {
        const ExecStatusType st = PQresultStatus(r);
        if (st == PGRES_FATAL_ERROR || st == PGRES_BAD_RESPONSE)
            throw std::runtime_error(PQresultErrorMessage(r));
    }
    PgConnection session_;
    PGconn* conn_ = nullptr;
    qint64 bytes_ = 0;
};

// The reads of all employees at once sort far more than a block.
const char* const kFloorSettings = "SET work_mem = '1GB'";

const char* const kMarkColumns = "EmpCode,CalcMY,ClcID,VedCode,UsrCode,ChgDate";

// The floor: the calculator's read statements sent once for all employees,
// then the rows the calculation wrote copied into the same tables.
void Floor(benchmark::State& state)
{
    Server& server = TheServer();
    if (!server.calculation.Done) {
        state.SkipWithError("the floor copies the rows of the calculation: run MonthCalculation first");
        return;
    }
    Raw raw(server.db.Params());
    const QString which = QStringLiteral(" WHERE CalcMY='%1' AND ClcID=1").arg(QLatin1String(kMonth));
    const QByteArray results = raw.CopyOut(QStringLiteral("COPY (SELECT ") + QLatin1String(TZpAllRes::kCopyColumns)
                                           + QStringLiteral(" FROM ZpRez") + which + QStringLiteral(") TO STDOUT"));
    const QByteArray marks = raw.CopyOut(QStringLiteral("COPY (SELECT ") + QLatin1String(kMarkColumns)
                                         + QStringLiteral(" FROM ZpClcEmp") + which + QStringLiteral(") TO STDOUT"));
    raw.Run(QStringLiteral("DELETE FROM ZpRez") + which + QStringLiteral("; DELETE FROM ZpClcEmp") + which);
    raw.Run(QStringLiteral("VACUUM ANALYZE ZpRez"));
    raw.Run(QStringLiteral("VACUUM ANALYZE ZpClcEmp"));

    TCalcInputReader reader;
    reader.Params = server.params;
    TZdnTable table(reader);
    const std::vector<int> keys = AllKeys();
    if (explain)
        PrintPlans("the floor", QLatin1String(kFloorSettings), keys);
    // As many sessions as the calculation ran workers, each over the same
    // contiguous share of the employees and its own transaction, so that
    // the floor has the program's parallelism and no more.
    const int count = std::max(1, server.workers);
    std::vector<std::vector<int>> shares(static_cast<size_t>(count));
    std::vector<int> shareOf(static_cast<size_t>(employees) + 1, 0);
    for (int w = 0; w < count; ++w) {
        const size_t from = keys.size() * size_t(w) / size_t(count);
        const size_t to = keys.size() * size_t(w + 1) / size_t(count);
        shares[size_t(w)].assign(keys.begin() + long(from), keys.begin() + long(to));
        for (size_t i = from; i < to; ++i)
            shareOf[size_t(keys[i])] = w;
    }
    // The rows of each share: results by their employee (the second column),
    // marks by theirs (the first).
    const auto split = [&](const QByteArray& rows, int column) {
        std::vector<QByteArray> parts(static_cast<size_t>(count));
        for (const QByteArray& line : rows.split('\n')) {
            if (line.isEmpty())
                continue;
            const int employee = line.split('\t').value(column).toInt();
            QByteArray& part = parts[size_t(shareOf[size_t(std::clamp(employee, 0, employees))])];
            part += line;
            part += '\n';
        }
        return parts;
    };
    const std::vector<QByteArray> resultParts = split(results, 1), markParts = split(marks, 0);
    std::vector<std::unique_ptr<Raw>> sessions;
    for (int w = 0; w < count; ++w)
        sessions.push_back(std::make_unique<Raw>(server.db.Params()));
    for (auto _ : state) {
        const Meter meter(server.postmaster);
        std::vector<std::thread> threads;
        std::vector<std::exception_ptr> errors(static_cast<size_t>(count));
        for (int w = 0; w < count; ++w)
            threads.emplace_back([&, w] {
                Raw& one = *sessions[size_t(w)];
                const std::vector<int>& share = shares[size_t(w)];
                one.trips = 0;
                one.steps.clear();
                try {
                    one.Run(QStringLiteral("SET max_parallel_workers_per_gather = 0; ")
                            + QLatin1String(kFloorSettings));
                    one.Run(reader.SelectSql(share));
                    one.Run(reader.BlockSql(share));
                    one.Run(QStringLiteral("BEGIN"));
                    // The delete of old results, without the calculator's
                    // per-employee locks: held to the end of one transaction,
                    // the locks of every employee at once overflow the
                    // server's lock table (20 000 do).
                    QStringList replace = table.ReplaceSql(share, {}).split(QStringLiteral(";\n"));
                    replace.removeIf([](const QString& s) { return s.contains(QLatin1String("LwWorkLocks")); });
                    one.Run(replace.join(QStringLiteral(";\n")));
                    one.CopyIn(QStringLiteral("COPY ZpRez(") + QLatin1String(TZpAllRes::kCopyColumns)
                                   + QStringLiteral(") FROM STDIN"),
                               resultParts[size_t(w)]);
                    one.CopyIn(QStringLiteral("COPY ZpClcEmp(") + QLatin1String(kMarkColumns)
                                   + QStringLiteral(") FROM STDIN"),
                               markParts[size_t(w)]);
                    one.Run(QStringLiteral("COMMIT"));
                } catch (...) {
                    errors[size_t(w)] = std::current_exception();
                }
            });
        for (std::thread& th : threads)
            th.join();
        qint64 trips = 0;
        for (const auto& one : sessions)
            trips += one->trips;
        server.floor = meter.Stop(trips, "floor");
        for (const std::exception_ptr& error : errors)
            if (error)
                std::rethrow_exception(error);
    }
    for (const auto& one : sessions)
        raw.steps << one->steps;
    server.floorSteps = raw.steps;
    const double n = std::max(1, employees);
    state.counters["emp_per_s"] = benchmark::Counter(double(employees), benchmark::Counter::kIsRate);
    state.counters["client_ms_per_emp"] = server.floor.Client * 1000 / n;
    state.counters["server_ms_per_emp"] = server.floor.Server * 1000 / n;
    state.counters["trips_per_emp"] = double(server.floor.Trips) / n;
    state.counters["rows_per_emp"] = double(results.count('\n')) / n;
    state.counters["page_faults"] = double(server.floor.Faults);
    state.counters["client_sys_ms"] = server.floor.ClientSystem * 1000;
}

// Prints the server's plans of the reads of the keys, under the settings.
void PrintPlans(const char* title, const QString& settings, const std::vector<int>& keys)
{
    Server& server = TheServer();
    PgConnection& c = server.db.Connection();
    TCalcInputReader reader;
    reader.Params = server.params;
    reader.HistoryRowByRow = false; // the history's selects, not their copies, are explained
    std::printf("\n== %s (%zu employees)\n", title, keys.size());
    c.Exec(QStringLiteral("SET max_parallel_workers_per_gather = 0; ") + settings);
    for (const QString& part : reader.BlockSql(keys).split(QStringLiteral(";\n"))) {
        const PgResult plan = c.Exec(QStringLiteral("EXPLAIN (ANALYZE, BUFFERS) ") + part);
        std::printf("\n%s\n", qPrintable(part.left(160)));
        for (int i = 0; i < plan.RowCount(); ++i)
            std::printf("  %s\n", qPrintable(plan.TextAt(i, 0)));
    }
}

// The plans of a block's reads, as the calculator's sessions run them.
void Explain()
{
    std::vector<int> block = AllKeys();
    block.resize(std::min<size_t>(block.size(), size_t(TCalcInputReader().BlockSize)));
    PrintPlans("a block of the calculation", QStringLiteral("SET work_mem = '64MB'"), block);
}

// Prints the figures; false when the program beat its floor, which then
// does more than the least the program must do and is no floor.
bool Report()
{
    const Server& s = TheServer();
    const Cost& c = s.calculation;
    const Cost& f = s.floor;
    const double n = std::max(1, employees);
    std::printf("\n%d employees, %d years of history, workers %d (0: the CPUs of the process)\n", employees, years,
                workers);
    if (!c.Done)
        return true;
    std::printf("calculation: %.2f s, %.0f employees/s, written %d; CPU per employee: client %.2f ms, server %.2f ms;"
                " round trips per employee %.3f; peak memory %.0f MB\n",
                c.Seconds, n / c.Seconds, s.written, c.Client * 1000 / n, c.Server * 1000 / n, double(c.Trips) / n,
                double(c.PeakKb) / 1024);
    std::printf("phases (ms, summed over workers): dictionaries %.0f, prepare %.0f, read %.0f, evaluate %.0f,"
                " write %.0f\n",
                s.stats.DictionariesMs, s.stats.PrepareMs, s.stats.ReadMs, s.stats.EvaluateMs, s.stats.WriteMs);
    if (!f.Done)
        return true;
    std::printf("floor: %.2f s; CPU per employee: client %.2f ms, server %.2f ms; round trips %lld\n", f.Seconds,
                f.Client * 1000 / n, f.Server * 1000 / n, static_cast<long long>(f.Trips));
    std::printf("ratio to the floor: time %.2f, CPU (client and server) %.2f\n", c.Seconds / f.Seconds,
                (c.Client + c.Server) / std::max(1e-9, f.Client + f.Server));
    // The calculation sends the floor's reads and writes the floor's rows:
    // a server share well below the floor's lost sessions, and its ratios
    // are not to be trusted.
    if (c.Server < 0.5 * f.Server)
        std::printf("warning: the calculation's server CPU (%.2f ms per employee) is below half the floor's (%.2f ms):"
                    " sessions were lost from the count\n",
                    c.Server * 1000 / n, f.Server * 1000 / n);
    if (explain)
        for (const QString& step : s.floorSteps)
            std::printf("  floor step: %s\n", qPrintable(step));
    const bool beatenByClock = c.Seconds < f.Seconds, beatenInClient = c.Client < f.Client;
    if (beatenByClock || beatenInClient)
        std::fprintf(stderr, "\nFAILED: the calculation beat its floor (%s): the floor is no floor\n",
                     beatenByClock && beatenInClient ? "by the clock and in client processor"
                     : beatenByClock                 ? "by the clock"
                                                     : "in client processor");
    return !beatenByClock && !beatenInClient;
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
        else if (std::strcmp(argv[i], "--explain") == 0)
            explain = true;
        else if (std::strcmp(argv[i], "--digest") == 0)
            digest = true;
        else
            rest.push_back(argv[i]);
    }
    benchmark::RegisterBenchmark("MonthCalculation", MonthCalculation)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->UseRealTime();
    benchmark::RegisterBenchmark("Floor", Floor)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
    int n = int(rest.size());
    benchmark::Initialize(&n, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    if (explain)
        Explain();
    const bool floorHeld = Report();
    benchmark::Shutdown();
    FreeZpSysData();
    FreeNuParamList();
    return floorHeld ? 0 : 1;
}
