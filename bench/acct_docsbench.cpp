// "Заполнить" and "Проводки" of a payroll accounting document for a month of
// E employees with R results each, beside the bare INSERT ... SELECT
// statements that write the same positions and operation documents (the
// floor; goal: within three times it).
//
//   acct_docs_bench [--employees=E] [--results=R]
//
// The month: every employee has R results of R codes in one of 50
// subdivisions and 3 budgets; the configuration posts each code by its own
// row and everything else by a general row. Both sides check that they
// write the same positions and operations before they are timed.

#include "bench/benchdatabase.h"
#include "bench/floorcheck.h"
#include "payroll/accounting/zpbuhdocs.h"
#include "platform/pg/pgconnection.h"
#include "platform/pg/pgresult.h"
#include "tests/support/testdatabase.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {

int employees = 5000;
int results = 20;

TestDatabase* server = nullptr;
std::unique_ptr<TLwDatabase> database;

const QString kWhere = QStringLiteral("res.CalcMY='2024-03-01' AND res.Place=1");

void Generate(PgConnection& c)
{
    c.Exec(QStringLiteral(
               "INSERT INTO ZpPlace (KeyPlc, Shifr, Name) VALUES (1, '01', 'Место') ON CONFLICT DO NOTHING;"
               "INSERT INTO ZpNu (Code, Name) SELECT n, 'Код ' || n FROM generate_series(1, %2) n;"
               "INSERT INTO ZpEmp (KeyEmp, TabNum, Fio, Place) SELECT e, e::text, 'Работник ' || e, 1"
               " FROM generate_series(1, %1) e;"
               "INSERT INTO ZpRez (EmpCode, NuCode, CalcMY, RepMY, Rez, ClcID, Podr, Kat, Bud, GrpCode, Place)"
               " SELECT e, n, '2024-03-01', '2024-03-01', (e * 37 + n * 11) % 100000 / 100.0, 1, e % 50, 0,"
               " 1 + e % 3, 0, 1 FROM generate_series(1, %1) e, generate_series(1, %2) n;"
               "INSERT INTO buhhoper (Code, Plan_Id, Name) VALUES (7, 'ПЛАН', 'Начисление');"
               "INSERT INTO buhdoper (HCode, Deb, Cre, Sign, Value) VALUES (7, 'ДБ', 'КР', ' ', 0);"
               "INSERT INTO ZpCfgProv (NuCode, Deb, Cre, Oper) SELECT n, '401.20.' || n, '302.11', 7"
               " FROM generate_series(1, %2 / 2) n;"
               "INSERT INTO ZpCfgProv (NuCode, Deb, Cre, Oper) VALUES (0, '401.20', '302.11', 7);"
               "INSERT INTO ZpBuhHdr (Id, NumDoc, DateReg, CalcMY, Place) VALUES (1, 1, '2024-04-05', '2024-03-01', 1),"
               " (2, 1, '2024-04-05', '2024-03-01', 1);"
               "ANALYZE ZpRez; ANALYZE ZpEmp")
               .arg(employees)
               .arg(results));
}

TBuhDocPosting Posting(int id)
{
    TBuhDocPosting p;
    p.Id = id;
    p.PlanId = QStringLiteral("ПЛАН");
    p.WrkPlace = QStringLiteral("01");
    p.Login = QStringLiteral("bench");
    p.CalcPlace = 1;
    return p;
}

QString RunDocument()
{
    PgConnection& c = database->Connection();
    FillBuhDocPositions(c, 1, kWhere, 1, TDateTime::FromDate(2024, 4, 5));
    MakeBuhDocOperations(c, Posting(1));
    return c
        .Exec(QStringLiteral("SELECT COUNT(*) || '/' || trim_scale(SUM(SumDoc)) || '/' || COUNT(Deb)"
                             " FROM BuhOperDoc WHERE HDoc_Id=1"))
        .TextAt(0, 0);
}

// The floor: the positions and operations written by plain statements in
// one transaction, the configuration matched by code only.
QString RunBare()
{
    PgConnection& c = database->Connection();
    PgTransaction t(c);
    c.Exec(QStringLiteral(
        "DELETE FROM ZpBuhLst WHERE HdrCode=2;"
        "INSERT INTO ZpBuhLst (NuCode, Kat, Bud, Podr, GrpCode, ClcID, ResSum, HdrCode, UsrCode, ChgDate)"
        " SELECT res.NuCode, res.Kat, res.Bud, res.Podr, res.GrpCode, res.ClcID, SUM(res.Rez), 2, 1, '2024-04-05'"
        " FROM ZpRez res WHERE res.CalcMY='2024-03-01' AND res.Place=1"
        " GROUP BY res.NuCode, res.Kat, res.Bud, res.Podr, res.GrpCode, res.ClcID;"
        "DELETE FROM BuhOperDoc WHERE HTable_Id='ZpBuhHdr' AND HDoc_Id=2;"
        "INSERT INTO BuhOperDoc (Plan_Id, BudCode, Place, Shuser, NumDoc, DateDoc, DateReg, SumDoc, Comm, Deb, Cre,"
        " OperCode, Doc_Id, Table_Id, HDoc_Id, HTable_Id)"
        " SELECT 'ПЛАН', L.Bud, '01', 'bench', '1', '2024-04-05', '2024-03-01', L.ResSum, '', C.Deb, C.Cre, C.Oper,"
        " L.Id, 'ZpBuhLst', 2, 'ZpBuhHdr' FROM ZpBuhLst L LEFT JOIN LATERAL (SELECT * FROM ZpCfgProv Cfg"
        " WHERE Cfg.NuCode IN (0, L.NuCode) ORDER BY Cfg.NuCode DESC LIMIT 1) C ON true WHERE L.HdrCode=2"));
    t.Commit();
    return c
        .Exec(QStringLiteral("SELECT COUNT(*) || '/' || trim_scale(SUM(SumDoc)) || '/' || COUNT(Deb)"
                             " FROM BuhOperDoc WHERE HDoc_Id=2"))
        .TextAt(0, 0);
}

bool Ready(benchmark::State& state)
{
    static QString error;
    static bool done = false;
    if (!done) {
        done = true;
        try {
            Generate(server->Connection());
            const QString doc = RunDocument();
            const QString bare = RunBare();
            // The template's one line posts each operation's whole sum.
            const QString postings =
                server->Connection()
                    .Exec(QStringLiteral("SELECT COUNT(*) || '/' || trim_scale(SUM(SumPrv)) || '/' || COUNT(Deb)"
                                         " FROM BUHPROV WHERE HTable_Id='ZpBuhHdr' AND HDoc_Id=1"))
                    .TextAt(0, 0);
            std::printf("operations: document %s, bare %s; the document's postings %s\n", qPrintable(doc),
                        qPrintable(bare), qPrintable(postings));
            if (doc != bare)
                error = QStringLiteral("the operations differ");
            else if (postings != bare)
                error = QStringLiteral("the postings differ from the operations");
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        }
    }
    if (!error.isEmpty())
        state.SkipWithError(error.toUtf8().constData());
    return error.isEmpty();
}

// The name under which the document and its floor are compared.
const std::string kDocument = "a payroll accounting document filled and posted";

// The document and its floor take turns, each first in every other
// iteration; the time of an iteration is the two together, the floor
// check's line their medians.
void BM_DocumentBesideBareInsertSelect(benchmark::State& state)
{
    if (!Ready(state))
        return;
    bool floorFirst = true;
    for (auto _ : state) {
        TimedTurns(
            kDocument, floorFirst, [] { benchmark::DoNotOptimize(RunBare()); },
            [] { benchmark::DoNotOptimize(RunDocument()); });
        floorFirst = !floorFirst;
    }
    state.counters["results"] = double(employees) * results;
}
BENCHMARK(BM_DocumentBesideBareInsertSelect)->Unit(benchmark::kMillisecond)->Iterations(6)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--employees=", 12) == 0)
            employees = std::atoi(argv[i] + 12);
        else if (std::strncmp(argv[i], "--results=", 10) == 0)
            results = std::atoi(argv[i] + 10);
        else
            rest.push_back(argv[i]);
    }
    TestDatabase db;
    server = &db;
    database = OpenBenchDatabase(db, QStringLiteral("AcctDocsBench"));
    const int failed = RunBenchmarksWithFloorCheck(int(rest.size()), rest.data());
    database.reset();
    return failed;
}
