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
#include "payroll/accounting/reports/accountreports.h"
#include "payroll/accounting/reports/anispbud.h"
#include "payroll/accounting/reports/bycosgu.h"
#include "payroll/accounting/reports/journalreports.h"
#include "payroll/accounting/reports/pivotreports.h"
#include "payroll/accounting/reports/trialbalance.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <iterator>

namespace {

// The turnover of 101 (and its sub-accounts) by correspondent, and the
// trial balance of the top level.
QString Turnover()
{
    return ReportTotal(
        [](TLwQuery& q) { BuildOborAcc(q, BenchYear(QStringLiteral("101")), TOborAccOptions()); },
        {QStringLiteral("SELECT COUNT(*) || '/' || trim_scale(SUM(debsum)) || '/' || trim_scale(SUM(cresum))"
                        " FROM RptOborRows WHERE no=1")});
}

// The turnover's rows as one query gives them: the postings with a side
// under 101 read once, each side summed per correspondent compared byte for
// byte, then cut to two levels.
const QString kTurnoverHand = QStringLiteral(
    "SELECT COUNT(*) || '/' || trim_scale(SUM(Db)) || '/' || trim_scale(SUM(Cr)) FROM ("
    " SELECT CASE WHEN split_part(K,'.',3)<>'' THEN split_part(K,'.',1)||'.'||split_part(K,'.',2) ELSE K END AS K,"
    " SUM(Db) Db, SUM(Cr) Cr FROM ("
    "  SELECT S.K, SUM(ROUND(SumPrv,2)) FILTER (WHERE S.D) Db, SUM(ROUND(SumPrv,2)) FILTER (WHERE NOT S.D) Cr"
    "  FROM BUHPROV CROSS JOIN LATERAL (VALUES (true, Deb COLLATE \"C\", Cre COLLATE \"C\"),"
    "  (false, Cre COLLATE \"C\", Deb COLLATE \"C\")) S(D, B, K) WHERE Plan_Id='ПЛАН' AND (S.B='101' OR "
    "left(S.B,4)='101.')"
    "  AND DateReg>='2024-01-01' AND DateReg<'2025-01-01' AND COALESCE(BudCode,0)<>0 GROUP BY S.K) M GROUP BY 1) T");

QString Trial()
{
    return ReportTotal(
        [](TLwQuery& q) { BuildTrialBalance(q, BenchYear(QString()), TTrialBalanceOptions()); },
        {QStringLiteral("SELECT COUNT(*) || '/' || trim_scale(SUM(DbObor)) || '/' || trim_scale(SUM(CrObor))"
                        " FROM RptTrialBalance WHERE IsAll IS NULL AND Path=rtrim(Shifr) AND IsReg=0"
                        " AND IsCBC=0")});
}

// The trial balance's turnovers per first-level account as one query
// would give them: both sides of every posting read once, summed per
// account byte for byte, then per first level.
const QString kTrialHand = QStringLiteral(
    "SELECT COUNT(*) || '/' || trim_scale(SUM(Db)) || '/' || trim_scale(SUM(Cr)) FROM ("
    " SELECT split_part(K,'.',1), SUM(Db) Db, SUM(Cr) Cr FROM ("
    "  SELECT S.K, SUM(ROUND(SumPrv,2)) FILTER (WHERE S.D) Db, SUM(ROUND(SumPrv,2)) FILTER (WHERE NOT S.D) Cr"
    "  FROM BUHPROV CROSS JOIN LATERAL (VALUES (true, Deb COLLATE \"C\"), (false, Cre COLLATE \"C\")) S(D, K)"
    "  WHERE Plan_Id='ПЛАН' AND DateReg>='2024-01-01' AND DateReg<'2025-01-01' AND COALESCE(BudCode,0)<>0"
    "  GROUP BY S.K) M GROUP BY 1) T");

const TReportBench kAccountBenches[] = {
    {"turnover of 101", Turnover, &kTurnoverHand},
    {"trial balance total", Trial, &kTrialHand},
};

TBenchOnce year([] {
    GenerateAccBenchYear();
    return CompareReportTotals(kAccountBenches, int(std::size(kAccountBenches)));
});

void BM_TurnoverByAccount(benchmark::State& state)
{
    if (!year.Ready(state))
        return;
    for (auto _ : state)
        TimedRun("turnover of 101", TFloorRole::Program, [] { benchmark::DoNotOptimize(Turnover()); });
}
BENCHMARK(BM_TurnoverByAccount)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_TurnoverHandWritten(benchmark::State& state)
{
    if (!year.Ready(state))
        return;
    for (auto _ : state)
        TimedRun("turnover of 101", TFloorRole::Floor, [] { benchmark::DoNotOptimize(HandTotal(kTurnoverHand)); });
}
BENCHMARK(BM_TurnoverHandWritten)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_OperationsByAccount(benchmark::State& state)
{
    if (!year.Ready(state))
        return;
    for (auto _ : state)
        benchmark::DoNotOptimize(ReportTotal([](TLwQuery& q) { BuildProvAcc(q, BenchYear(QStringLiteral("101"))); },
                                             {QStringLiteral("SELECT COUNT(*)::text FROM RptProvRows")}));
}
BENCHMARK(BM_OperationsByAccount)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_TrialBalance(benchmark::State& state)
{
    if (!year.Ready(state))
        return;
    for (auto _ : state)
        TimedRun("trial balance total", TFloorRole::Program, [] { benchmark::DoNotOptimize(Trial()); });
}
BENCHMARK(BM_TrialBalance)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_TrialHandWritten(benchmark::State& state)
{
    if (!year.Ready(state))
        return;
    for (auto _ : state)
        TimedRun("trial balance total", TFloorRole::Floor, [] { benchmark::DoNotOptimize(HandTotal(kTrialHand)); });
}
BENCHMARK(BM_TrialHandWritten)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// --- the reports whose columns come from the data ---
//
// Each beside the hand-written query of its total. The day sheet and the
// chess sheet take one week of 101: over the year every leaf of the chart
// is a correspondent of 101, more columns than a report may spread.

TAccReportCond Week(const QString& acc)
{
    TAccReportCond cond = BenchYear(acc);
    cond.DateEnd = TDateTime::FromDate(2024, 1, 7);
    return cond;
}

const QString kYearWhere = QStringLiteral(
    " FROM BUHPROV WHERE Plan_Id='ПЛАН' AND DateReg>='2024-01-01' AND DateReg<'2025-01-01' AND COALESCE(BudCode,0)<>0");
const QString kWeek = QStringLiteral(
    " WHERE Plan_Id='ПЛАН' AND DateReg>='2024-01-01' AND DateReg<'2024-01-08' AND COALESCE(BudCode,0)<>0");
const QString kWeekWhere = QStringLiteral(" FROM BUHPROV") + kWeek;

QString Statement(int level)
{
    TOrvOptions options;
    options.Kind = TOrvKind::Statement;
    options.Level = level;
    options.Accounts = {QStringLiteral("101")};
    return ReportTotal([&](TLwQuery& q) { BuildOrvReport(q, BenchYear(QString()), options); },
                       {QStringLiteral("SELECT trim_scale(SumAll)::text FROM RptOrvEnd WHERE no=1")});
}
// Each reference computes the figures its report shows (its rows and
// columns) and totals them, as plainly as one query would, comparing the
// accounts byte for byte (no two accounts of the year differ in case alone,
// so the case-blind comparison the reports make gives the same rows).

// An account cut after its second level.
QString Level2(const QString& column)
{
    return QStringLiteral("CASE WHEN split_part(%1,'.',3)<>'' THEN split_part(%1,'.',1)||'.'||split_part(%1,'.',2)"
                          " ELSE %1 END")
        .arg(column + QStringLiteral(" COLLATE \"C\""));
}

// The statement's debit turnover of 101 by correspondent (cut before its
// first "."), and by decade.
QString StatementHand(bool byDecade)
{
    return QStringLiteral("SELECT trim_scale(SUM(s))::text FROM (SELECT split_part(Cre COLLATE \"C\",'.',1) k,")
           + (byDecade ? QStringLiteral("date_trunc('month',DateReg)+LEAST((extract(day FROM DateReg)::int-1)/10,2)"
                                        "*interval '10 day' d,")
                       : QString())
           + QStringLiteral("SUM(SumPrv) s") + kYearWhere
           + QStringLiteral(" AND (Deb COLLATE \"C\"='101' OR left(Deb COLLATE \"C\",4)='101.')")
           + (byDecade ? QStringLiteral(" GROUP BY k,d) T") : QStringLiteral(" GROUP BY k) T"));
}
const QString kStatementHand = StatementHand(false);
const QString kStatementDecadeHand = StatementHand(true);

// The sheet's total, of the select the sheet's window reads (on the plan
// the session keeps, as the window's).
QString Chess()
{
    TShaOptions options;
    options.Accounts = {QStringLiteral("101")};
    QStringList columns;
    return ReportTotal([&](TLwQuery& q) { columns = BuildChessSheet(q, Week(QString()), options); },
                       [&] {
                           return QStringList{QStringLiteral("SELECT trim_scale(SumAll)::text FROM (")}
                                  + ChessSelect(columns) + QStringList{QStringLiteral(") S WHERE no=1")};
                       },
                       true);
}
// The week's postings of 101 by debited and credited account.
const QString kChessHand = QStringLiteral("SELECT trim_scale(SUM(s))::text FROM (SELECT ")
                           + Level2(QStringLiteral("Deb")) + QStringLiteral(" d,") + Level2(QStringLiteral("Cre"))
                           + QStringLiteral(" c,SUM(SumPrv) s") + kWeekWhere
                           + QStringLiteral(" AND (Deb COLLATE \"C\"='101' OR left(Deb COLLATE \"C\",4)='101.' OR Cre "
                                            "COLLATE \"C\"='101' OR left(Cre COLLATE \"C\",4)='101.') GROUP BY d,c) T");

// The sheet's totals and closing balance, of the select the sheet's window
// reads (on the plan the session keeps, as the window's).
QString DaySheet()
{
    QList<TDayObKorr> korrs;
    const TAccReportCond cond = Week(QStringLiteral("101"));
    return ReportTotal([&](TLwQuery& q) { korrs = BuildDayObor(q, cond); },
                       [&] {
                           return QStringList{QStringLiteral("SELECT trim_scale(MAX(SumDeb) FILTER (WHERE no=2))||'/'||"
                                                             "trim_scale(MAX(SumCre) FILTER (WHERE no=2))||'/'||"
                                                             "trim_scale(MAX(SumRest) FILTER (WHERE no=3)) FROM (")}
                                  + DayOborSelect(cond, korrs, false) + QStringList{QStringLiteral(") S")};
                       },
                       true);
}
// The week's turnovers of 101 by day and correspondent, each side (both
// read in one pass), and the balance before them and after, in one
// process as the sheet's INSERT … SELECT runs. As the sheet does, only the
// postings with a side under 101 are unfolded: tested on the unfolded
// sides alone, every posting of the week is unfolded.
const QString kDaySheetHand =
    QStringLiteral("SELECT trim_scale(SUM(Db))||'/'||trim_scale(SUM(Cr))||'/'||trim_scale(MAX(O.b)+SUM(Db)-SUM(Cr))"
                   " FROM (SELECT date_trunc('day',DateReg) d,")
    + Level2(QStringLiteral("S.K"))
    + QStringLiteral(" k,SUM(ROUND(SumPrv,2)) FILTER (WHERE S.D) Db,SUM(ROUND(SumPrv,2)) FILTER (WHERE NOT S.D) Cr"
                     " FROM BUHPROV CROSS JOIN LATERAL (VALUES (true,Deb COLLATE \"C\",Cre COLLATE \"C\"),"
                     "(false,Cre COLLATE \"C\",Deb COLLATE \"C\")) S(D,B,K)")
    + kWeek
    + QStringLiteral(" AND (Deb COLLATE \"C\"='101' OR left(Deb COLLATE \"C\",4)='101.' OR Cre COLLATE \"C\"='101'"
                     " OR left(Cre COLLATE \"C\",4)='101.')")
    + QStringLiteral(
        " AND (S.B='101' OR left(S.B,4)='101.') GROUP BY 1,2) T CROSS JOIN (SELECT"
        " COALESCE(SUM(ROUND(SumPrv,2)) FILTER (WHERE Deb COLLATE \"C\"='101' OR left(Deb COLLATE \"C\",4)='101.'),0)-"
        "COALESCE(SUM(ROUND(SumPrv,2)) FILTER (WHERE Cre COLLATE \"C\"='101' OR left(Cre COLLATE \"C\",4)='101.'),0) b"
        " FROM BUHPROV WHERE Plan_Id='ПЛАН' AND DateReg<'2024-01-01' AND COALESCE(BudCode,0)<>0) O");

// The appendix's lines of each journal's accounts with their analytics
// (the rows the report lists without a base account), counted and summed.
QString Appendix()
{
    return ReportTotal([](TLwQuery& q) { BuildJoPril(q, BenchYear(QString()), TJoPrilOptions()); },
                       {QStringLiteral("SELECT COUNT(*)||'/'||trim_scale(SUM(DebSum))||'/'||trim_scale(SUM(CreSum))"
                                       " FROM RptJoPril WHERE NN=2")});
}
// The postings are summed by both sides' accounts and analytics and by
// journal in one pass, as the appendix does, and those sums then unfolded
// into their two sides and summed per side. That is the appendix's own
// pass: its first statement is the same grouping of the postings, and its
// second groups the unfolded sums again (one sort for all its kinds of
// rows), as this floor's outer grouping does. The server's own times of the
// appendix's two statements and of this select came out the same within the
// load's noise (medians 218 and 235 ms of 15 at 100 000 postings, load
// 26-31), so the appendix may come up to 20 % under this floor before it
// counts as beaten (see TFloorCheck).
const QString kAppendixHand = QStringLiteral(
    "SELECT COUNT(*)||'/'||trim_scale(SUM(db))||'/'||trim_scale(SUM(cr)) FROM (SELECT SUM(P.s) FILTER (WHERE S.D) db,"
    "SUM(P.s) FILTER (WHERE NOT S.D) cr FROM (SELECT COALESCE(ZhoCode,0) z,"
    " COALESCE(Deb,'') COLLATE \"C\" da,COALESCE(DebCBC,'') COLLATE \"C\" db,COALESCE(DebCOSGU,'') COLLATE \"C\" dc,"
    " COALESCE(Cre,'') COLLATE \"C\" ca,COALESCE(CreCBC,'') COLLATE \"C\" cb,COALESCE(CreCOSGU,'') COLLATE \"C\" cc,"
    " SUM(SumPrv) s FROM BUHPROV"
    " WHERE Plan_Id='ПЛАН' AND DateReg>='2024-01-01' AND DateReg<'2025-01-01' AND COALESCE(BudCode,0)<>0"
    " GROUP BY 1,2,3,4,5,6,7) P CROSS JOIN LATERAL (VALUES (true,P.da,P.db,P.dc),(false,P.ca,P.cb,P.cc)) S(D,a,b,c)"
    " GROUP BY P.z,S.a,S.b,S.c) y");

QString JournalTotals()
{
    QString total;
    auto q = NewBuhQuery();
    RunReportTransaction(*q, [&] {
        const QList<TZhOpJournal> journals = BuildZhOpTotals(*q, BenchYear(QString()));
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
// The year's postings by month and journal, without those of the accounts
// kept out of reports (the chart's marked ones, read once), which the
// totals must leave out too: the one pass the totals make over the year
// (the same filter, grouping and parallel plan), without their work tables
// and round trips. Those take a few milliseconds of some hundreds, far less
// than the medians move between runs on a loaded machine (the totals came
// 0.84-1.10 times this floor at a load of 31-39 on two cores, its parallel
// workers and the totals' sharing them): the totals may come up to 20 %
// under it by noise before it counts as beaten.
QString NotLeftOut(const QString& column)
{
    return QStringLiteral(" AND (%1 IS NULL OR %1<>ALL(ARRAY(SELECT Path FROM buhplan WHERE Path IS NOT NULL"
                          " AND Plan_Id='ПЛАН' AND COALESCE(RptDel,0)<>0)))")
        .arg(column);
}
const QString kJournalTotalsHand =
    QStringLiteral("SELECT trim_scale(SUM(s))::text FROM (SELECT date_trunc('month',DateReg) m,"
                   "COALESCE(ZhoCode,0) z,SUM(SumPrv) s")
    + kYearWhere + NotLeftOut(QStringLiteral("Deb")) + NotLeftOut(QStringLiteral("Cre"))
    + QStringLiteral(" GROUP BY m,z) T");

// The two sheets' floors are their own pass over the week's postings (the
// same grouping, in one process, on a kept plan); what a sheet adds is a few
// short statements on its work table, a few milliseconds of some hundreds
// at 1 000 000 postings, where two medians of the same pass moved by up to
// 8 % between runs at a load of 15-20 with the month calculation beside:
// a sheet may come up to 10 % under its floor before it counts as beaten.
const TReportBench kPivotBenches[] = {
    {"statement by account", [] { return Statement(0); }, &kStatementHand},
    {"statement by decade", [] { return Statement(5); }, &kStatementDecadeHand},
    {"chess sheet", Chess, &kChessHand, true, 0.10, true},
    {"day sheet", DaySheet, &kDaySheetHand, true, 0.10, true},
    {"appendix", Appendix, &kAppendixHand, false, 0.20},
    {"journal totals", JournalTotals, &kJournalTotalsHand, false, 0.20},
};

TBenchOnce pivotTotals([] { return CompareReportTotals(kPivotBenches, int(std::size(kPivotBenches))); });

bool PivotReady(benchmark::State& state)
{
    return year.Ready(state) && pivotTotals.Ready(state);
}

// The report, with its statements per run as a counter.
void BM_PivotReport(benchmark::State& state)
{
    if (PivotReady(state))
        TimeReport(state, kPivotBenches[state.range(0)]);
}
BENCHMARK(BM_PivotReport)->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The hand-written query of the same total.
void BM_PivotHandWritten(benchmark::State& state)
{
    if (PivotReady(state))
        TimeHandWritten(state, kPivotBenches[state.range(0)]);
}
BENCHMARK(BM_PivotHandWritten)->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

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
    return ReportTotal([&](TLwQuery& q) { BuildByCosgu(q, BenchYear(QString()), options); },
                       {QStringLiteral("SELECT (SELECT COUNT(*) FROM RptByCosgu WHERE NN=1) || '/' ||"
                                       " trim_scale(DebBud+DebNoBud) || '/' || trim_scale(CreBud+CreNoBud)"
                                       " FROM RptByCosgu WHERE IsAll=1")});
}

// The rows the report shows: each side's postings summed per account and
// КОСГУ (both sides read once), with the account's source of finance from
// the chart.
const QString kCosguHand = QStringLiteral(
    "SELECT COUNT(*) || '/' || trim_scale(SUM(Db)) || '/' || trim_scale(SUM(Cr)) FROM ("
    " SELECT M.K, M.G, SUM(Db) Db, SUM(Cr) Cr FROM ("
    "  SELECT S.K, S.G, SUM(SumPrv) FILTER (WHERE S.D) Db, SUM(SumPrv) FILTER (WHERE NOT S.D) Cr FROM BUHPROV"
    "  CROSS JOIN LATERAL (VALUES (true, COALESCE(Deb,'') COLLATE \"C\", COALESCE(DebCOSGU,'') COLLATE \"C\"),"
    "  (false, COALESCE(Cre,'') COLLATE \"C\", COALESCE(CreCOSGU,'') COLLATE \"C\")) S(D, K, G)"
    "  WHERE Plan_Id='ПЛАН' AND DateReg>='2024-01-01' AND DateReg<'2025-01-01' AND COALESCE(BudCode,0)<>0"
    "  GROUP BY S.K, S.G) M"
    " LEFT JOIN buhplan A ON A.Path=(M.K COLLATE ci) AND A.Plan_Id='ПЛАН' GROUP BY M.K, M.G, COALESCE(A.SrcFin,0)) T");

QString Analysis()
{
    TAccReportCond cond = BenchYear(QString());
    cond.SrcFin.clear();
    return ReportTotal(
        [&](TLwQuery& q) {
            BuildAnIspBud(q, cond, TAnIspBudOptions{2, false});
        },
        {QStringLiteral("SELECT trim_scale(Kt304) FROM RptAnIspBud WHERE NN=2")});
}

// The rows the analysis computes, by hand, from one pass over both sides
// of the postings (as the analysis reads them): each side's filtered sums
// of the cash expenditure (101), the expenses accrued (102) and the cash
// (103) per КБК and КОСГУ of that side, and the balances of the pairs'
// account (104) per КБК at both ends of the year; its total is the cash
// expenditure less what was restored to it.
const QString kAnalysisHand = QStringLiteral(
    "WITH S AS (SELECT S.D, S.CBC, S.COSGU,"
    "  SUM(SumPrv) FILTER (WHERE (S.A='101' OR S.A LIKE '101.%') AND DateReg>='2024-01-01') A101,"
    "  SUM(SumPrv) FILTER (WHERE (S.A='102' OR S.A LIKE '102.%') AND DateReg>='2024-01-01') A102,"
    "  SUM(SumPrv) FILTER (WHERE S.A='103' OR S.A LIKE '103.%') A103,"
    "  SUM(SumPrv) FILTER (WHERE (S.A='104' OR S.A LIKE '104.%') AND DateReg<'2024-01-01') Beg104,"
    "  SUM(SumPrv) FILTER (WHERE S.A='104' OR S.A LIKE '104.%') Fin104"
    "  FROM BUHPROV CROSS JOIN LATERAL (VALUES (true, Deb COLLATE \"C\", DebCBC, DebCOSGU),"
    "  (false, Cre COLLATE \"C\", CreCBC, CreCOSGU)) S(D, A, CBC, COSGU)"
    "  WHERE Plan_Id='ПЛАН' AND DateReg<'2025-01-01' AND COALESCE(BudCode,0)<>0"
    "  AND left(S.A,3) IN ('101','102','103','104') GROUP BY 1,2,3),"
    " Bal AS (SELECT CBC, SUM(CASE WHEN D THEN Beg104 ELSE -Beg104 END) Beg,"
    "  SUM(CASE WHEN D THEN Fin104 ELSE -Fin104 END) Fin FROM S GROUP BY 1),"
    " Rows AS (SELECT CBC, COSGU, SUM(CASE WHEN D THEN 0 ELSE A101 END) - SUM(CASE WHEN D THEN A101 ELSE 0 END) Kt304,"
    "  SUM(A102) Kt401, SUM(A103) Kt20134 FROM S WHERE A101 IS NOT NULL OR A102 IS NOT NULL OR A103 IS NOT NULL"
    "  GROUP BY 1,2)"
    " SELECT trim_scale(SUM(R.Kt304)) || CASE WHEN SUM(B.Fin) IS NULL THEN '' ELSE '' END"
    " FROM Rows R LEFT JOIN Bal B ON B.CBC=R.CBC");

TBenchOnce cosguSettings([] {
    AccBenchRun().Server->Connection().Exec(QStringLiteral(
        "INSERT INTO BuhSetAnIspBud (Plan_Id, Acc304_05, Acc40101, Acc201_34) VALUES ('ПЛАН','101','102','103');"
        "INSERT INTO BuhSetCbcAcc (Plan_Id, CBC, Cosgu, Acc)"
        " SELECT 'ПЛАН', 'К' || k, (220 + c)::text, '104' FROM generate_series(0, 4) k, generate_series(0, 3) c"));
    ResetReportAccounts();
    std::printf("turnover by КОСГУ: report %s, hand-written %s\n", qPrintable(CosguTurnover()),
                qPrintable(HandTotal(kCosguHand)));
    std::printf("budget-use analysis, cash expenditure: report %s, hand-written %s\n", qPrintable(Analysis()),
                qPrintable(HandTotal(kAnalysisHand)));
    return QString();
});

bool CosguReady(benchmark::State& state)
{
    return year.Ready(state) && cosguSettings.Ready(state);
}

void BM_TurnoverByCosgu(benchmark::State& state)
{
    if (!CosguReady(state))
        return;
    for (auto _ : state)
        TimedRun("turnover by КОСГУ", TFloorRole::Program, [] { benchmark::DoNotOptimize(CosguTurnover()); });
}
BENCHMARK(BM_TurnoverByCosgu)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_TurnoverByCosguHandWritten(benchmark::State& state)
{
    if (!CosguReady(state))
        return;
    for (auto _ : state)
        TimedRun("turnover by КОСГУ", TFloorRole::Floor, [] { benchmark::DoNotOptimize(HandTotal(kCosguHand)); });
}
BENCHMARK(BM_TurnoverByCosguHandWritten)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_BudgetUseAnalysis(benchmark::State& state)
{
    if (!CosguReady(state))
        return;
    for (auto _ : state)
        TimedRun("budget-use analysis", TFloorRole::Program, [] { benchmark::DoNotOptimize(Analysis()); });
}
BENCHMARK(BM_BudgetUseAnalysis)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_BudgetUseHandWritten(benchmark::State& state)
{
    if (!CosguReady(state))
        return;
    for (auto _ : state)
        TimedRun("budget-use analysis", TFloorRole::Floor, [] { benchmark::DoNotOptimize(HandTotal(kAnalysisHand)); });
}
BENCHMARK(BM_BudgetUseHandWritten)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return RunAccReportBench(argc, argv, QStringLiteral("AccReportBench"));
}
