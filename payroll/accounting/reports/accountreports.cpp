/*
 * Builds the rows of two reports on a base account in temporary tables and gives the SELECTs that
 * read them in print order. Each build first puts the account or accounts into a balance table and
 * has the balances calculated, then inserts the period's rows with no 1, and finally adds the
 * opening, turnover and closing rows 0, 2 and 3 from the balance table. The tables are dropped at
 * commit, so the matching SELECT has to run in the same transaction, after the build.
 */
#include "payroll/accounting/reports/accountreports.h"

#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/util/sqltext.h"
#include "payroll/accounting/buhsection.h"
#include "payroll/accounting/buhsql.h"
#include "payroll/refs/coubranches.h"

namespace {

// Each report has its own pair of names, so the two can be built in one transaction. Building the
// same report twice in one transaction would fail, as its tables still exist.
const QString kProvOst = QStringLiteral("RptProvOst");
const QString kProvRows = QStringLiteral("RptProvRows");
const QString kOborOst = QStringLiteral("RptOborOst");
const QString kOborRows = QStringLiteral("RptOborRows");

void RunReportLines(TLwQuery& query, const QStringList& lines)
{
    RunQueryLines(&query, false, lines);
    query.Close();
}

// The postings of the period whose base side is the report's account:
// FROM, the base side's chart row and the conditions, one line each.
QStringList BaseSidePostings(const TAccReportCond& cond, const QString& base)
{
    // The base is Deb or Cre. It names the account column and, with Reg added, the branch column
    // of the same side.
    const QString column = QStringLiteral("Prv.") + base;
    // The outer join keeps a posting whose account is not in the chart, and RptDelCond reads the
    // missing mark as 0. WHERE TRUE lets each condition start with AND or be empty. The WHERE text
    // must stay the last element, because the caller puts the semicolon there.
    return {QStringLiteral("FROM BUHPROV Prv"),
            QStringLiteral("LEFT OUTER JOIN buhplan Base ON Base.Plan_Id=Prv.Plan_Id AND ") + column
                + QStringLiteral("=Base.Path"),
            QStringLiteral("WHERE TRUE") + RptPlanCond(cond, QStringLiteral("Prv.Plan_Id"))
                + RptPeriodCond(cond, QStringLiteral("Prv.DateReg")) + RptAccountCond(cond, column)
                + RptBudgetCond(cond, QStringLiteral("Prv.BudCode"))
                + MakeCouWhere(QStringLiteral(" AND"), cond.Reg, nullptr, column + QStringLiteral("Reg"))
                + RptDelCond(QStringLiteral("Base"))};
}

QString Other(const QString& side)
{
    return side == QStringLiteral("Deb") ? QStringLiteral("Cre") : QStringLiteral("Deb");
}

} // namespace

// Fills the operations list. The source choice in cond has no effect on this report: it is handed
// neither to the balance calculation nor to BaseSidePostings, so rows and balances treat it alike.
void BuildProvAcc(TLwQuery& query, const TAccReportCond& cond)
{
    const int w = PathWidth();
    RunReportLines(
        query, {RptTempTable(kProvOst, BuhOstColumns()) + u';',
                RptTempTable(kProvRows,
                             QStringLiteral(
                                 "no int NULL, keyprov int NULL, place varchar(20) COLLATE ci NULL,"
                                 " shuser varchar(100) COLLATE ci NULL, DateReg timestamp(0) NULL,"
                                 " Deb varchar(%1) COLLATE ci NULL, Cre varchar(%1) COLLATE ci NULL,"
                                 " Base varchar(%1) COLLATE ci NULL, Korr varchar(%1) COLLATE ci NULL,"
                                 " BaseCBC varchar(20) COLLATE ci NULL, BaseCOSGU char(3) COLLATE ci NULL,"
                                 " KorrCBC varchar(20) COLLATE ci NULL, KorrCOSGU char(3) COLLATE ci NULL,"
                                 " BaseReg int NULL, KorrReg int NULL, sumprv numeric(19,4) NULL,"
                                 " numdoc char(10) COLLATE ci NULL, comm varchar(140) COLLATE ci NULL, doc_id int NULL,"
                                 " table_id varchar(30) COLLATE ci NULL, ZhoCode int NULL, DebSum numeric(19,4) NULL,"
                                 " CreSum numeric(19,4) NULL")
                                 .arg(w))
                    + u';',
                RptInsertAccounts(cond, kProvOst)});
    // The accounts have to be in the balance table by now, since the calculation is given that
    // table to work on.
    CalcReportBalances(cond, kProvOst, TRptCalcOptions());
    QStringList lines;
    // One INSERT per side. The Deb pass fills DebSum and leaves CreSum NULL, the Cre pass the
    // reverse; with base 1.2, a posting of 100 from 1.2.1 to 1.2.2 gives one row from each pass.
    for (const QString& base : {QStringLiteral("Deb"), QStringLiteral("Cre")}) {
        const QString korr = Other(base);
        lines << QStringLiteral("INSERT INTO ") + kProvRows
                     + QStringLiteral("(no,keyprov,place,shuser,DateReg,Base,Korr,BaseCBC,BaseCOSGU,KorrCBC,KorrCOSGU,"
                                      "BaseReg,KorrReg,")
                     + base + QStringLiteral("Sum,numdoc,comm,doc_id,table_id,ZhoCode)")
              << QStringLiteral("SELECT 1,Prv.KeyProv,Prv.Place,Prv.Shuser,Prv.DateReg,Prv.") + base
                     + QStringLiteral(",Prv.") + korr + QStringLiteral(",Prv.") + base + QStringLiteral("CBC,Prv.")
                     + base + QStringLiteral("COSGU,Prv.") + korr + QStringLiteral("CBC,Prv.") + korr
                     + QStringLiteral("COSGU,Prv.") + base + QStringLiteral("Reg,Prv.") + korr
                     + QStringLiteral(
                         "Reg,ROUND(Prv.SumPrv,2),Prv.NumDoc,Prv.Comm,Prv.Doc_Id,Prv.Table_Id,Prv.ZhoCode");
        lines << BaseSidePostings(cond, base);
        // Both INSERTs and the totals go out as one list of lines, so each pass has to end its own
        // statement.
        lines.last() += u';';
    }
    lines << RptInsertTotals(kProvRows, QStringLiteral("no"), QStringLiteral("comm"), QStringLiteral("DebSum"),
                             QStringLiteral("CreSum"), kProvOst);
    RunReportLines(query, lines);
}

QStringList ProvAccSelect()
{
    // Sorting by no first puts the opening row above the postings and the turnover and closing
    // rows below them. A posting listed twice ties up to keyprov; DebSum NULLS LAST then puts its
    // debit row before its credit row.
    return {QStringLiteral("SELECT keyprov,Base,Korr,BaseCBC,BaseCOSGU,KorrCBC,KorrCOSGU,BaseReg,KorrReg,"
                           "DateReg,numdoc,comm,DebSum,CreSum,ZhoCode,place,shuser,no"),
            QStringLiteral("FROM ") + kProvRows,
            QStringLiteral("ORDER BY no,DateReg,numdoc,table_id,doc_id,keyprov,DebSum NULLS LAST")};
}

void BuildOborAcc(TLwQuery& query, const TAccReportCond& cond, const TOborAccOptions& options)
{
    const int w = PathWidth();
    RunReportLines(query, {RptTempTable(kOborOst, BuhOstColumns()) + u';', RptInsertAccounts(cond, kOborOst)});
    TRptCalcOptions calc;
    // The rows below are filtered by the same sources through RptSideWhere. Without this the
    // balance rows would cover other accounts than the turnover between them.
    calc.SrcFin = cond.SrcFin;
    CalcReportBalances(cond, kOborOst, calc);

    // Both sides in one pass: each posting with a side under the account is
    // unfolded into its two sides and kept on the side that falls under
    // it, with the correspondent's account (cut without analytics), RUZ,
    // КБК and КОСГУ and the base side's amount. The chart is joined for the
    // sources of financing only; the report mark is taken from the few
    // marked accounts (see RptDelPathCond).
    const QString korr = options.Analytics ? QStringLiteral("S.Korr") : RptLevel2Expr(QStringLiteral("S.Korr"));
    // For a posting of 100 with debit 1.2 and credit 3.4 and base 1.2, the true row has base 1.2,
    // correspondent 3.4 and debsum 100; the false row has base 3.4 and is filtered out. COALESCE
    // puts missing and empty values into one group and leaves NULL to mean that a column is not
    // part of the grouping set.
    const QString rows =
        QStringLiteral("SELECT ") + korr
        + QStringLiteral(" korr,COALESCE(S.KorrReg,0) Reg,COALESCE(S.KorrCBC,'') CBC,COALESCE(S.KorrCOSGU,'') CosGU,"
                         "CASE WHEN S.Debit THEN ROUND(Prv.SumPrv,2) ELSE 0 END debsum,"
                         "CASE WHEN S.Debit THEN 0 ELSE ROUND(Prv.SumPrv,2) END cresum FROM BUHPROV Prv"
                         " CROSS JOIN LATERAL (VALUES (true,Prv.Deb,Prv.DebReg,Prv.Cre,Prv.CreReg,Prv.CreCBC,"
                         "Prv.CreCOSGU),(false,Prv.Cre,Prv.CreReg,Prv.Deb,Prv.DebReg,Prv.DebCBC,Prv.DebCOSGU))"
                         " S(Debit,Base,BaseReg,Korr,KorrReg,KorrCBC,KorrCOSGU)")
        + RptSideChartJoin(cond, QStringLiteral("S.Base"), QStringLiteral("Base"))
        + RptSideWhere(cond, QStringLiteral("S.Base"), QStringLiteral("S.BaseReg"), QStringLiteral("S.Base"),
                       QStringLiteral("Base"));
    // With both options on there are three sets: account, account with branch, and account with
    // branch, CBC and CosGU. One scan of the postings yields the rows of every level.
    QStringList sets{QStringLiteral("(T.korr)")};
    if (options.ByBranch)
        sets << QStringLiteral("(T.korr,T.Reg)");
    if (options.ByCbc)
        sets << (options.ByBranch ? QStringLiteral("(T.korr,T.Reg,T.CBC,T.CosGU)")
                                  : QStringLiteral("(T.korr,T.CBC,T.CosGU)"));
    // Which set a row comes from: the account's own row has none of the
    // breakdown columns, a RUZ row has the RUZ only.
    QString isAcc = QStringLiteral("1");
    // These starting values serve the plain report, where each grouped row is an account row. The
    // NULLs also stand in for columns that are in no grouping set, since PostgreSQL would reject
    // naming them.
    QString isReg = QStringLiteral("0");
    QString reg = QStringLiteral("NULL::int");
    QString cbc = QStringLiteral("NULL::text");
    QString cosgu = QStringLiteral("NULL::text");
    if (options.ByBranch && options.ByCbc) {
        // GROUPING sets a bit for each argument absent from the row's set, 2 for Reg and 1 for
        // CBC. The account set gives 3, the branch set 1 and the full set 0, so a detail row has
        // both marks at 0.
        isAcc = QStringLiteral("CASE WHEN GROUPING(T.Reg,T.CBC)=3 THEN 1 ELSE 0 END");
        isReg = QStringLiteral("CASE WHEN GROUPING(T.Reg,T.CBC)=1 THEN 1 ELSE 0 END");
    } else if (options.ByBranch) {
        // With a single breakdown column GROUPING is itself the mark: 1 on the account row, 0 on a
        // branch row.
        isAcc = QStringLiteral("GROUPING(T.Reg)");
        isReg = QStringLiteral("1-GROUPING(T.Reg)");
    } else if (options.ByCbc) {
        isAcc = QStringLiteral("GROUPING(T.CBC)");
    }
    if (options.ByBranch)
        reg = QStringLiteral("CASE WHEN GROUPING(T.Reg)=0 THEN T.Reg END");
    if (options.ByCbc) {
        cbc = QStringLiteral("CASE WHEN GROUPING(T.CBC)=0 THEN T.CBC END");
        cosgu = QStringLiteral("CASE WHEN GROUPING(T.CosGU)=0 THEN T.CosGU END");
    }
    // The rows are made as a table of their own (see RptTempTableAs), of
    // the columns' own types; the totals join them.
    const QString ci = QStringLiteral(" COLLATE ci AS ");
    // T holds one row per kept side and G the grouped sums. The chart is joined after grouping, so
    // it is looked up per result row and cannot affect the sums; the outer join keeps
    // correspondents missing from the chart, and account rows alone get a name. The totals then go
    // into the finished table and leave its breakdown columns NULL.
    RunReportLines(
        query, {RptTempTableAs(kOborRows),
                QStringLiteral("SELECT 1::smallint AS no,G.IsAcc::smallint AS IsAcc,G.IsReg::smallint AS IsReg,"
                               "G.Reg::int AS Reg,G.korr::varchar(%1)")
                        .arg(w)
                    + ci + QStringLiteral("korr,G.CBC::varchar(28)") + ci + QStringLiteral("CBC,G.CosGU::varchar(3)")
                    + ci + QStringLiteral("CosGU,(CASE WHEN G.IsAcc=1 THEN Nm.Name END)::varchar(70)") + ci
                    + QStringLiteral("comm,G.debsum::numeric(19,4) AS debsum,G.cresum::numeric(19,4) AS cresum FROM ("),
                QStringLiteral("SELECT ") + isAcc + QStringLiteral(" IsAcc,") + isReg + QStringLiteral(" IsReg,") + reg
                    + QStringLiteral(" Reg,T.korr,") + cbc + QStringLiteral(" CBC,") + cosgu
                    + QStringLiteral(" CosGU,SUM(T.debsum) debsum,SUM(T.cresum) cresum FROM ("),
                rows, QStringLiteral(") T GROUP BY GROUPING SETS (") + sets.join(u',') + QStringLiteral(")) G"),
                QStringLiteral("LEFT OUTER JOIN buhplan Nm ON Nm.Path=G.korr")
                    + RptPlanCond(cond, QStringLiteral("Nm.Plan_Id")) + u';',
                RptInsertTotals(kOborRows, QStringLiteral("no"), QStringLiteral("comm"), QStringLiteral("debsum"),
                                QStringLiteral("cresum"), kOborOst)});
}

QStringList OborAccSelect()
{
    // Within a correspondent, IsAcc DESC puts its own row first. Rows then go by branch, where
    // IsReg DESC puts the branch row above its CBC and CosGU rows. Changing this order would part
    // the detail rows from the row they belong to.
    return {QStringLiteral("SELECT no,korr,comm,debsum,cresum,IsReg,Reg,IsAcc,CBC,CosGU"),
            QStringLiteral("FROM ") + kOborRows,
            QStringLiteral("ORDER BY no,korr NULLS FIRST,IsAcc DESC NULLS LAST,Reg NULLS FIRST,IsReg DESC NULLS LAST,"
                           "CBC NULLS FIRST,CosGU NULLS FIRST")};
}
