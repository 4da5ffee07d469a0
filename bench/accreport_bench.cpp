// The accounting reports over a year of a 2 000-account chart (1 000 000
// postings, two journals, 20 RUZ, КБК and КОСГУ on a third of them), each
// beside the one hand-written query that gives the same totals, in the
// same run.
//
//   accreport_bench [--accounts=N] [--postings=P]
//
// The reports check their totals against their queries before they are
// timed. A run of a report is a fixed few statements (its work tables, the
// balance calculator's, its rows, its totals), whatever the number of
// accounts, days and postings.

#include "bench/accreportdata.h"
#include "bench/benchdatabase.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/querywatch.h"
#include "libmain/db/runquery.h"
#include "payroll/accounting/buhsection.h"
#include "payroll/accounting/buhsql.h"
#include "payroll/accounting/reports/accountreports.h"
#include "payroll/accounting/reports/anispbud.h"
#include "payroll/accounting/reports/bycosgu.h"
#include "payroll/accounting/reports/journalreports.h"
#include "payroll/accounting/reports/pivotreports.h"
#include "payroll/accounting/reports/trialbalance.h"
#include "platform/pg/pgconnection.h"
#include "tests/support/testdatabase.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <iterator>
#include <memory>

namespace {

int accounts = 2000;
int postings = 1000000;

TestDatabase* server = nullptr;
std::unique_ptr<TLwDatabase> database;

void Generate(PgConnection& c)
{
    GenerateAccReportData(c, accounts, postings);
}

TAccReportCond Year(const QString& acc)
{
    TAccReportCond cond;
    cond.DateBeg = TDateTime::FromDate(2024, 1, 1);
    cond.DateEnd = TDateTime::FromDate(2024, 12, 31);
    cond.BaseAcc = acc;
    cond.Plan = QStringLiteral("ПЛАН");
    return cond;
}

QString RunReport(const std::function<void(TLwQuery&)>& build, const QStringList& totals)
{
    auto q = NewBuhQuery();
    QString result;
    RunReportTransaction(*q, [&] {
        build(*q);
        RunQueryLines(q.get(), true, totals);
        result = q->Field(0).AsString();
        q->Close();
    });
    return result;
}

// The turnover of 101 (and its sub-accounts) by correspondent, and the
// trial balance of the top level.
QString Turnover()
{
    return RunReport(
        [](TLwQuery& q) { BuildOborAcc(q, Year(QStringLiteral("101")), TOborAccOptions()); },
        {QStringLiteral("SELECT COUNT(*) || '/' || trim_scale(SUM(debsum)) || '/' || trim_scale(SUM(cresum))"
                        " FROM RptOborRows WHERE no=1")});
}

const QString kTurnoverHand = QStringLiteral(
    "SELECT COUNT(*) || '/' || trim_scale(SUM(Db)) || '/' || trim_scale(SUM(Cr)) FROM ("
    " SELECT CASE WHEN split_part(K COLLATE \"C.utf8\",'.',3)<>'' THEN split_part(K COLLATE \"C.utf8\",'.',1)||'.'||"
    "split_part(K COLLATE \"C.utf8\",'.',2) ELSE K END AS K, SUM(Db) Db, SUM(Cr) Cr FROM ("
    "  SELECT Cre K, ROUND(SumPrv,2) Db, 0 Cr FROM BUHPROV WHERE Plan_Id='ПЛАН' AND (Deb='101' OR left(Deb,4)='101.')"
    "  AND DateReg>='2024-01-01' AND DateReg<'2025-01-01' AND COALESCE(BudCode,0)<>0"
    "  UNION ALL SELECT Deb, 0, ROUND(SumPrv,2) FROM BUHPROV WHERE Plan_Id='ПЛАН' AND (Cre='101' OR left(Cre,4)='101.')"
    "  AND DateReg>='2024-01-01' AND DateReg<'2025-01-01' AND COALESCE(BudCode,0)<>0) M GROUP BY 1) T");

QString Trial()
{
    return RunReport(
        [](TLwQuery& q) { BuildTrialBalance(q, Year(QString()), TTrialBalanceOptions()); },
        {QStringLiteral("SELECT COUNT(*) || '/' || trim_scale(SUM(DbObor)) || '/' || trim_scale(SUM(CrObor))"
                        " FROM RptTrialBalance WHERE IsAll IS NULL AND Path=rtrim(Shifr) AND IsReg=0"
                        " AND IsCBC=0")});
}

// The trial balance's turnovers per first-level account as one query
// would give them: both sides of every posting, by account.
const QString kTrialHand =
    QStringLiteral("SELECT COUNT(*) || '/' || trim_scale(SUM(Db)) || '/' || trim_scale(SUM(Cr)) FROM ("
                   " SELECT split_part(K,'.',1), SUM(Db) Db, SUM(Cr) Cr FROM ("
                   "  SELECT Deb COLLATE \"C\" K, ROUND(SumPrv,2) Db, 0 Cr FROM BUHPROV WHERE Plan_Id='ПЛАН'"
                   "  AND DateReg>='2024-01-01' AND DateReg<'2025-01-01' AND COALESCE(BudCode,0)<>0"
                   "  UNION ALL SELECT Cre COLLATE \"C\", 0, ROUND(SumPrv,2) FROM BUHPROV WHERE Plan_Id='ПЛАН'"
                   "  AND DateReg>='2024-01-01' AND DateReg<'2025-01-01' AND COALESCE(BudCode,0)<>0) M GROUP BY 1) T");

QString Hand(const QString& sql)
{
    TLwQuery q(database->DatabaseName());
    RunQueryLines(&q, true, {sql});
    return q.Field(0).AsString();
}

bool Ready(benchmark::State& state)
{
    static QString error;
    static bool done = false;
    if (!done) {
        done = true;
        try {
            Generate(server->Connection());
            SetBuhCurrentPlan(QStringLiteral("ПЛАН"));
            const QString turnover = Turnover(), turnoverHand = Hand(kTurnoverHand);
            std::printf("turnover of 101: report %s, hand-written %s\n", qPrintable(turnover),
                        qPrintable(turnoverHand));
            const QString trial = Trial(), trialHand = Hand(kTrialHand);
            std::printf("trial balance total: report %s, hand-written %s\n", qPrintable(trial), qPrintable(trialHand));
            if (turnover != turnoverHand)
                error = QStringLiteral("the turnover's totals differ");
            else if (trial != trialHand)
                error = QStringLiteral("the trial balance's totals differ");
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        }
    }
    if (!error.isEmpty())
        state.SkipWithError(error.toUtf8().constData());
    return error.isEmpty();
}

void BM_TurnoverByAccount(benchmark::State& state)
{
    if (!Ready(state))
        return;
    for (auto _ : state)
        benchmark::DoNotOptimize(Turnover());
}
BENCHMARK(BM_TurnoverByAccount)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_TurnoverHandWritten(benchmark::State& state)
{
    if (!Ready(state))
        return;
    for (auto _ : state)
        benchmark::DoNotOptimize(Hand(kTurnoverHand));
}
BENCHMARK(BM_TurnoverHandWritten)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_OperationsByAccount(benchmark::State& state)
{
    if (!Ready(state))
        return;
    for (auto _ : state)
        benchmark::DoNotOptimize(RunReport([](TLwQuery& q) { BuildProvAcc(q, Year(QStringLiteral("101"))); },
                                           {QStringLiteral("SELECT COUNT(*)::text FROM RptProvRows")}));
}
BENCHMARK(BM_OperationsByAccount)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_TrialBalance(benchmark::State& state)
{
    if (!Ready(state))
        return;
    for (auto _ : state)
        benchmark::DoNotOptimize(Trial());
}
BENCHMARK(BM_TrialBalance)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_TrialHandWritten(benchmark::State& state)
{
    if (!Ready(state))
        return;
    for (auto _ : state)
        benchmark::DoNotOptimize(Hand(kTrialHand));
}
BENCHMARK(BM_TrialHandWritten)->Unit(benchmark::kMillisecond)->Iterations(3);

// --- the reports whose columns come from the data ---
//
// Each beside the hand-written query of its total. The day sheet and the
// chess sheet take one week of 101: over the year every leaf of the chart
// is a correspondent of 101, more columns than a report may spread.

TAccReportCond Week(const QString& acc)
{
    TAccReportCond cond = Year(acc);
    cond.DateEnd = TDateTime::FromDate(2024, 1, 7);
    return cond;
}

const QString kYearWhere = QStringLiteral(
    " FROM BUHPROV WHERE Plan_Id='ПЛАН' AND DateReg>='2024-01-01' AND DateReg<'2025-01-01' AND COALESCE(BudCode,0)<>0");
const QString kWeekWhere = QStringLiteral(
    " FROM BUHPROV WHERE Plan_Id='ПЛАН' AND DateReg>='2024-01-01' AND DateReg<'2024-01-08' AND COALESCE(BudCode,0)<>0");

QString Statement(int level)
{
    TOrvOptions options;
    options.Kind = TOrvKind::Statement;
    options.Level = level;
    options.Accounts = {QStringLiteral("101")};
    return RunReport([&](TLwQuery& q) { BuildOrvReport(q, Year(QString()), options); },
                     {QStringLiteral("SELECT trim_scale(SumAll)::text FROM RptOrvEnd WHERE no=1")});
}
const QString kStatementHand = QStringLiteral("SELECT trim_scale(SUM(SumPrv))::text") + kYearWhere
                               + QStringLiteral(" AND (Deb='101' OR left(Deb,4)='101.')");

QString Chess()
{
    TShaOptions options;
    options.Accounts = {QStringLiteral("101")};
    return RunReport([&](TLwQuery& q) { BuildChessSheet(q, Week(QString()), options); },
                     {QStringLiteral("SELECT trim_scale(SumAll)::text FROM RptShaEnd WHERE no=1")});
}
const QString kChessHand =
    QStringLiteral("SELECT trim_scale(SUM(SumPrv))::text") + kWeekWhere
    + QStringLiteral(" AND (Deb='101' OR left(Deb,4)='101.' OR Cre='101' OR left(Cre,4)='101.')");

QString DaySheet()
{
    return RunReport([](TLwQuery& q) { BuildDayObor(q, Week(QStringLiteral("101")), false); },
                     {QStringLiteral("SELECT trim_scale(SumDeb)||'/'||trim_scale(SumCre) FROM RptDayEnd WHERE no=2")});
}
const QString kDaySheetHand =
    QStringLiteral("SELECT trim_scale(SUM(ROUND(SumPrv,2)) FILTER (WHERE Deb='101' OR left(Deb,4)='101.'))||'/'||"
                   "trim_scale(SUM(ROUND(SumPrv,2)) FILTER (WHERE Cre='101' OR left(Cre,4)='101.'))")
    + kWeekWhere;

// The appendix's lines of each journal's accounts with their analytics
// (the rows the report lists without a base account), counted and summed.
QString Appendix()
{
    return RunReport([](TLwQuery& q) { BuildJoPril(q, Year(QString()), TJoPrilOptions()); },
                     {QStringLiteral("SELECT COUNT(*)||'/'||trim_scale(SUM(DebSum))||'/'||trim_scale(SUM(CreSum))"
                                     " FROM RptJoPril WHERE NN=2")});
}
const QString kAppendixHand =
    QStringLiteral("SELECT COUNT(*)||'/'||trim_scale(SUM(db))||'/'||trim_scale(SUM(cr)) FROM (SELECT SUM(db) db,"
                   "SUM(cr) cr FROM (SELECT COALESCE(ZhoCode,0) z,COALESCE(Deb,'') a,COALESCE(DebCBC,'') b,"
                   "COALESCE(DebCOSGU,'') c,SumPrv db,NULL::numeric cr")
    + kYearWhere
    + QStringLiteral(" UNION ALL SELECT COALESCE(ZhoCode,0),COALESCE(Cre,''),COALESCE(CreCBC,''),"
                     "COALESCE(CreCOSGU,''),NULL,SumPrv")
    + kYearWhere + QStringLiteral(") x GROUP BY z,a,b,c) y");

QString JournalTotals()
{
    QString total;
    auto q = NewBuhQuery();
    RunReportTransaction(*q, [&] {
        const QList<TZhOpJournal> journals = BuildZhOpTotals(*q, Year(QString()));
        QStringList columns;
        for (const TZhOpJournal& j : journals)
            columns << QStringLiteral("COALESCE(F%1,0)").arg(j.Code);
        RunQueryLines(q.get(), true,
                      {QStringLiteral("SELECT trim_scale(") + columns.join(u'+')
                       + QStringLiteral(")::text FROM RptZhOpEnd WHERE NN=1")});
        total = q->Field(0).AsString();
        q->Close();
    });
    return total;
}
const QString kJournalTotalsHand = QStringLiteral("SELECT trim_scale(SUM(SumPrv))::text") + kYearWhere;

const TReportBench kPivotBenches[] = {
    {"statement by account", [] { return Statement(0); }, &kStatementHand},
    {"statement by decade", [] { return Statement(5); }, &kStatementHand},
    {"chess sheet", Chess, &kChessHand},
    {"day sheet", DaySheet, &kDaySheetHand},
    {"appendix", Appendix, &kAppendixHand},
    {"journal totals", JournalTotals, &kJournalTotalsHand},
};

bool PivotReady(benchmark::State& state)
{
    if (!Ready(state))
        return false;
    static QString error;
    static bool done = false;
    if (!done) {
        done = true;
        error = CompareReportTotals(kPivotBenches, int(std::size(kPivotBenches)), Hand);
    }
    if (!error.isEmpty())
        state.SkipWithError(error.toUtf8().constData());
    return error.isEmpty();
}

// The report, with its statements per run as a counter.
void BM_PivotReport(benchmark::State& state)
{
    if (PivotReady(state))
        TimeReport(state, kPivotBenches[state.range(0)]);
}
BENCHMARK(BM_PivotReport)->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->Iterations(3);

// The hand-written query of the same total.
void BM_PivotHandWritten(benchmark::State& state)
{
    if (PivotReady(state))
        TimeHandWritten(state, kPivotBenches[state.range(0)], Hand);
}
BENCHMARK(BM_PivotHandWritten)->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->Iterations(3);

// --- the turnover by КОСГУ and the budget-use analysis ---
//
// The turnover by КОСГУ and by account of the year, and the analysis of
// the year with 101 as the cash expenditure's account, 102 the expenses
// accrued and 103 the cash, each pair of КБК and КОСГУ showing the balances
// of 104: each beside the hand-written query of its total.

QString CosguTurnover()
{
    TByCosguOptions options;
    options.ByAcc = true;
    return RunReport([&](TLwQuery& q) { BuildByCosgu(q, Year(QString()), options); },
                     {QStringLiteral("SELECT trim_scale(DebBud+DebNoBud) || '/' || trim_scale(CreBud+CreNoBud)"
                                     " FROM RptByCosgu WHERE IsAll=1")});
}

const QString kCosguHand =
    QStringLiteral("SELECT trim_scale(SUM(SumPrv)) || '/' || trim_scale(SUM(SumPrv)) FROM BUHPROV WHERE Plan_Id='ПЛАН'"
                   " AND DateReg>='2024-01-01' AND DateReg<'2025-01-01' AND COALESCE(BudCode,0)<>0");

QString Analysis()
{
    TAccReportCond cond = Year(QString());
    cond.SrcFin.clear();
    return RunReport(
        [&](TLwQuery& q) {
            BuildAnIspBud(q, cond, TAnIspBudOptions{2, false});
        },
        {QStringLiteral("SELECT trim_scale(Kt304) FROM RptAnIspBud WHERE NN=2")});
}

const QString kAnalysisHand = QStringLiteral(
    "SELECT trim_scale(SUM(CASE WHEN Cre='101' OR left(Cre,4)='101.' THEN SumPrv ELSE 0 END)"
    " - SUM(CASE WHEN Deb='101' OR left(Deb,4)='101.' THEN SumPrv ELSE 0 END)) FROM BUHPROV WHERE Plan_Id='ПЛАН'"
    " AND DateReg>='2024-01-01' AND DateReg<'2025-01-01' AND COALESCE(BudCode,0)<>0");

bool CosguReady(benchmark::State& state)
{
    static bool done = false;
    if (!Ready(state))
        return false;
    if (!done) {
        done = true;
        server->Connection().Exec(QStringLiteral(
            "INSERT INTO BuhSetAnIspBud (Plan_Id, Acc304_05, Acc40101, Acc201_34) VALUES ('ПЛАН','101','102','103');"
            "INSERT INTO BuhSetCbcAcc (Plan_Id, CBC, Cosgu, Acc)"
            " SELECT 'ПЛАН', 'К' || k, (220 + c)::text, '104' FROM generate_series(0, 4) k, generate_series(0, 3) c"));
        ResetReportAccounts();
        std::printf("turnover by КОСГУ: report %s, hand-written %s\n", qPrintable(CosguTurnover()),
                    qPrintable(Hand(kCosguHand)));
        std::printf("budget-use analysis, cash expenditure: report %s, hand-written %s\n", qPrintable(Analysis()),
                    qPrintable(Hand(kAnalysisHand)));
    }
    return true;
}

void BM_TurnoverByCosgu(benchmark::State& state)
{
    if (!CosguReady(state))
        return;
    for (auto _ : state)
        benchmark::DoNotOptimize(CosguTurnover());
}
BENCHMARK(BM_TurnoverByCosgu)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_TurnoverByCosguHandWritten(benchmark::State& state)
{
    if (!CosguReady(state))
        return;
    for (auto _ : state)
        benchmark::DoNotOptimize(Hand(kCosguHand));
}
BENCHMARK(BM_TurnoverByCosguHandWritten)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_BudgetUseAnalysis(benchmark::State& state)
{
    if (!CosguReady(state))
        return;
    for (auto _ : state)
        benchmark::DoNotOptimize(Analysis());
}
BENCHMARK(BM_BudgetUseAnalysis)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_BudgetUseHandWritten(benchmark::State& state)
{
    if (!CosguReady(state))
        return;
    for (auto _ : state)
        benchmark::DoNotOptimize(Hand(kAnalysisHand));
}
BENCHMARK(BM_BudgetUseHandWritten)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    return RunAccReportBench(argc, argv, QStringLiteral("AccReportBench"), accounts, postings, server, database);
}
