/*
 * Supplies what the account reports share: the remembered choices of the user, the SQL conditions
 * made from them, the temporary tables, the totals and the transaction around a build.
 * CondFromContext turns the remembered choices and the current branch, budget and plan into a
 * condition object, and StoreAccReportContext writes the user's part back. The Rpt functions
 * return SQL text; most conditions start with AND, so they can follow WHERE TRUE and be empty.
 * Balances are handed to TBuhOstCalc, which gets its period, branch and sources from the same
 * condition object and options as the rows.
 */
#include "payroll/accounting/reports/accreportframe.h"

#include "libmain/books/budgetref.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/lwvirtualdatabase.h"
#include "libmain/db/runquery.h"
#include "libmain/util/dates.h"
#include "libmain/util/periods.h"
#include "libmain/util/sqltext.h"
#include "libmain/util/strutils.h"
#include "payroll/accounting/buhostcalc.h"
#include "payroll/accounting/buhsection.h"
#include "payroll/accounting/buhsql.h"
#include "payroll/refs/coubranches.h"
#include "platform/pg/pgconnection.h"

#include <optional>

namespace {

// One context serves the whole process; it stays empty until AccReportContext fills it.
std::optional<TAccReportContext>& ContextSlot()
{
    static std::optional<TAccReportContext> context;
    return context;
}

// Lists the distinct values of one column for a plan. The column goes into the statement as it is,
// so it has to be a column name. Note the order of the dates: the end comes before the start.
QStringList DistinctPostingColumn(const QString& column, const QString& plan, TDateTime to, TDateTime from)
{
    auto query = NewBuhQuery();
    QStringList lines{QStringLiteral("SELECT DISTINCT ") + column, QStringLiteral("FROM BUHPROV"),
                      QStringLiteral("WHERE Plan_Id=") + SqlStr(plan)};
    // A zero date leaves its end open. The last day counts in full: an end of 31 March gives
    // DateReg < 1 April.
    if (!to.IsZero())
        lines << QStringLiteral("AND DateReg <") + SqlDateTime(to.DatePart() + 1);
    if (!from.IsZero())
        lines << QStringLiteral("AND DateReg >=") + SqlDateTime(from.DatePart());
    lines << QStringLiteral("ORDER BY ") + column;
    RunQueryLines(query.get(), true, lines);
    QStringList values;
    for (query->First(); !query->Eof(); query->Next())
        values << query->Field(0).AsString().trimmed();
    query->Close();
    return values;
}

} // namespace

const QString kRptOpeningText = QStringLiteral("САЛЬДО НА НАЧАЛО ПЕРИОДА:");
const QString kRptTurnoverText = QStringLiteral("ОБОРОТ ПО СЧЕТУ:");
const QString kRptClosingText = QStringLiteral("САЛЬДО НА КОНЕЦ ПЕРИОДА:");

// Creates the context on first use with the current month and returns a reference, so changes made
// through it last until the reset.
TAccReportContext& AccReportContext()
{
    auto& slot = ContextSlot();
    if (!slot) {
        TAccReportContext c;
        c.BegDate = FirstDayOfMonth(Today());
        c.EndDate = LastDayOfMonth(Today());
        // The account set for reports goes first; the general base account is used when it is
        // empty.
        c.BaseAcc = BuhValues().BuhRepBaseAcc.isEmpty() ? BuhValues().BuhBaseAcc : BuhValues().BuhRepBaseAcc;
        c.Place = GetCurPlace().left(8);
        c.User = CurLoginName().left(8);
        slot = c;
    }
    return *slot;
}

// The next access starts again from today's month and the current user and place.
void ResetAccReportContext()
{
    ContextSlot().reset();
}

// Reg, BudCode and Plan are not stored: CondFromContext reads them anew each time, so a change of
// branch, budget or plan reaches the next report.
void StoreAccReportContext(const TAccReportCond& cond)
{
    TAccReportContext& context = AccReportContext();
    context.BegDate = cond.DateBeg;
    context.EndDate = cond.DateEnd;
    context.BaseAcc = cond.BaseAcc;
    context.AccGroup = cond.Group;
    context.SrcFin = cond.SrcFin;
}

bool AccountGroupsAvailable()
{
    return BuhPlanKind() == 2011 && BuhSchema().HasAccGrp && BuhSchema().HasGrp;
}

TAccReportCond CondFromContext()
{
    const TAccReportContext& c = AccReportContext();
    TAccReportCond cond;
    cond.DateBeg = c.BegDate;
    cond.DateEnd = c.EndDate;
    cond.BaseAcc = c.BaseAcc;
    cond.Group = c.AccGroup;
    cond.SrcFin = c.SrcFin;
    cond.Reg = CurCou();
    cond.BudCode = CurBudCode();
    cond.Plan = BuhCurrentPlan();
    return cond;
}

QStringList SrcFinNames()
{
    return {QStringLiteral("Бюджет"), QStringLiteral("ПД (Предпринимательская деятельность)"),
            QStringLiteral("ЦС и БП (Целевые средства и безвозмездные поступления)")};
}

QString ReportCaption(const QString& title, TDateTime from, TDateTime to, const QString& budgetName,
                      const QString& afterPeriod)
{
    QString caption = title + PeriodToStr(false, from, to) + afterPeriod;
    if (!budgetName.isEmpty())
        caption += QStringLiteral("\r(") + budgetName + u')';
    return caption;
}

QString RptPlanCond(const TAccReportCond& cond, const QString& column)
{
    return QStringLiteral(" AND ") + column + u'=' + SqlStr(cond.Plan);
}

QString RptPeriodCond(const TAccReportCond& cond, const QString& column)
{
    // The upper bound is the day after the end, exclusive. For 1 to 31 March a posting of 31 March
    // at 18:00 is in and one of 1 April at 00:00 is out.
    return QStringLiteral(" AND ") + column + QStringLiteral(">=") + SqlDateTime(cond.DateBeg.DatePart())
           + QStringLiteral(" AND ") + column + u'<' + SqlDateTime(cond.DateEnd.DatePart() + 1);
}

QString RptBudgetCond(const TAccReportCond& cond, const QString& column)
{
    // A budget code of 0 means all budgets, but postings without a budget stay out even then.
    if (cond.BudCode != 0)
        return QStringLiteral(" AND ") + column + u'=' + SqlInt(cond.BudCode);
    return QStringLiteral(" AND COALESCE(") + column + QStringLiteral(",0)<>0");
}

QString RptSrcFinCond(const QSet<int>& srcFin, const QString& alias)
{
    // Empty text means no choice of sources. With a choice, a chart row without a source still
    // passes when its TypeSub is 1. An account missing from the chart does not pass, as its
    // TypeSub is NULL.
    const QString sql = SrcFinSql(srcFin, alias + QStringLiteral(".SrcFin"));
    if (sql.isEmpty())
        return QString();
    return QStringLiteral(" AND (") + sql + QStringLiteral(" OR (COALESCE(") + alias
           + QStringLiteral(".SrcFin,0)=0 AND ") + alias + QStringLiteral(".TypeSub=1))");
}

QString RptDelCond(const QString& alias)
{
    // Where the schema lacks the RptDel column, naming it would make the statement fail, so the
    // condition is dropped.
    if (!BuhSchema().HasRptDel)
        return QString();
    return QStringLiteral(" AND COALESCE(") + alias + QStringLiteral(".RptDel,0)=0");
}

// Does the work of RptDelCond from the account path alone, without a chart join. The array must
// hold no NULL: a comparison <> ALL with a NULL element is not true for any value, and that would
// drop every posting with an account.
QString RptDelPathCond(const TAccReportCond& cond, const QString& column)
{
    if (!BuhSchema().HasRptDel)
        return QString();
    // An array read once before the postings, not a subquery: the planner
    // prices a subquery's test on every posting side, and would share a
    // short period's few postings among its workers for it.
    return QStringLiteral(" AND (") + column + QStringLiteral(" IS NULL OR ") + column
           + QStringLiteral(" <> ALL (ARRAY(SELECT Path FROM buhplan WHERE Path IS NOT NULL AND Plan_Id=")
           + SqlStr(cond.Plan) + QStringLiteral(" AND COALESCE(RptDel,0)<>0)))");
}

QString RptGroupCodeCond(const QString& group, const QString& column)
{
    return AccTreeCond(column, group.trimmed());
}

namespace {

// RptAccountCond without its leading " AND ".
QString RptAccountExpr(const TAccReportCond& cond, const QString& column)
{
    if (cond.GroupsMode())
        // EXISTS, not a join: a posting under two accounts of the group (an
        // account and its sub-account, or one in two chosen groups) is one
        // posting still.
        return QStringLiteral("EXISTS (SELECT 1 FROM BuhAccGrp Grp WHERE Grp.Plan_Id=") + SqlStr(cond.Plan)
               + QStringLiteral(" AND ") + RptGroupCodeCond(cond.Group, QStringLiteral("Grp.Grp"))
               + QStringLiteral(" AND ") + AccTreeColCond(column, QStringLiteral("Grp.Acc")) + u')';
    return AccTreeCond(column, cond.BaseAcc.trimmed());
}

} // namespace

QString RptAccountCond(const TAccReportCond& cond, const QString& column)
{
    return QStringLiteral(" AND ") + RptAccountExpr(cond, column);
}

// Joins the chart only when there is a source condition to check on it. RptSideWhere makes the
// same test before it names the alias, so the two have to change together and get the same alias.
QString RptSideChartJoin(const TAccReportCond& cond, const QString& column, const QString& alias)
{
    if (RptSrcFinCond(cond.SrcFin, alias).isEmpty())
        return QString();
    return QStringLiteral(" LEFT OUTER JOIN buhplan ") + alias + QStringLiteral(" ON ") + alias
           + QStringLiteral(".Plan_Id=Prv.Plan_Id AND ") + alias + QStringLiteral(".Path=") + column;
}

// Conditions for postings unfolded into two sides. The test on Prv.Deb and Prv.Cre picks the
// postings, and the one on own then keeps the side under the account; without the second, the
// opposite side would be counted too.
QString RptSideWhere(const TAccReportCond& cond, const QString& own, const QString& ownReg, const QString& marked,
                     const QString& alias)
{
    // Only the postings with a side under the account are unfolded.
    const QString eitherSide = QStringLiteral(" AND (") + RptAccountExpr(cond, QStringLiteral("Prv.Deb"))
                               + QStringLiteral(" OR ") + RptAccountExpr(cond, QStringLiteral("Prv.Cre")) + u')';
    // With a source condition the chart row is already joined and its mark can be read there.
    // Otherwise the alias does not exist and the mark is tested by path.
    const QString sources = RptSrcFinCond(cond.SrcFin, alias);
    return QStringLiteral(" WHERE TRUE") + RptPlanCond(cond, QStringLiteral("Prv.Plan_Id"))
           + RptPeriodCond(cond, QStringLiteral("Prv.DateReg")) + RptBudgetCond(cond, QStringLiteral("Prv.BudCode"))
           + eitherSide + RptAccountCond(cond, own) + MakeCouWhere(QStringLiteral(" AND"), cond.Reg, nullptr, ownReg)
           + (sources.isEmpty() ? RptDelPathCond(cond, marked) : sources + RptDelCond(alias));
}

QString RptLevel2Expr(const QString& column)
{
    const auto part = [&column](int n) {
        return QStringLiteral("split_part(") + column + QStringLiteral(" COLLATE \"C.utf8\",'.',") + QString::number(n)
               + u')';
    };
    return QStringLiteral("(CASE WHEN ") + part(3) + QStringLiteral("<>'' THEN ") + part(1) + QStringLiteral("||'.'||")
           + part(2) + QStringLiteral(" ELSE ") + column + QStringLiteral(" END) COLLATE ci");
}

// The column list has to keep the order in which RptAccountsSelect returns its values.
QString RptInsertAccounts(const TAccReportCond& cond, const QString& table)
{
    return QStringLiteral("INSERT INTO ") + table + QStringLiteral("(OstNN,Path,BudCode) ") + RptAccountsSelect(cond);
}

QString RptAccountsSelect(const TAccReportCond& cond)
{
    const QString plan = SqlStr(cond.Plan);
    // A single account is taken as typed, without a look at the chart, so the balance table gets
    // its row even when the chart has no such account.
    if (!cond.GroupsMode())
        return QStringLiteral("SELECT 0 AS OstNN,") + SqlStr(cond.BaseAcc.trimmed())
               + QStringLiteral("::varchar COLLATE ci AS Path,") + SqlInt(cond.BudCode) + QStringLiteral(" AS BudCode");
    const QString group = RptGroupCodeCond(cond.Group, QStringLiteral("Grp.Grp"));
    // DISTINCT is for an account listed under two of the chosen groups. NOT EXISTS leaves out an
    // account whose parent is also chosen: of 1.2 and 1.2.3 only 1.2 is kept. Postings of 1.2.3
    // already fall under 1.2, and RptInsertTotals adds the rows up, so they would count twice.
    return QStringLiteral("SELECT DISTINCT 0 AS OstNN,Acc.Path,") + SqlInt(cond.BudCode) + QStringLiteral(" AS BudCode")
           + QStringLiteral(" FROM buhplan Acc JOIN BuhAccGrp Grp ON Acc.Path=Grp.Acc AND Acc.Plan_Id=Grp.Plan_Id"
                            " WHERE Acc.Plan_Id=")
           + plan + QStringLiteral(" AND ") + group
           + QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM BuhAccGrp Up WHERE Up.Plan_Id=Acc.Plan_Id AND ")
           + RptGroupCodeCond(cond.Group, QStringLiteral("Up.Grp")) + QStringLiteral(" AND ")
           + AccSubColCond(QStringLiteral("Acc.Path"), QStringLiteral("Up.Acc")) + u')';
}

QString RptInsertTotals(const QString& table, const QString& noColumn, const QString& textColumn,
                        const QString& debColumn, const QString& creColumn, const QString& balances)
{
    // The sums are taken in one pass and spread over three rows, with no 1 left free for the
    // report's own rows. An aggregate without GROUP BY returns one row even for an empty table, so
    // the three rows appear in any case, then with NULL amounts.
    return QStringLiteral("INSERT INTO ") + table + u'(' + noColumn + u',' + textColumn + u',' + debColumn + u','
           + creColumn
           + QStringLiteral(") SELECT T.no,T.txt,T.db,T.cr FROM (SELECT SUM(DbBeg) a,SUM(CrBeg) b,SUM(DbObor) c,"
                            "SUM(CrObor) d,SUM(DbEnd) e,SUM(CrEnd) f FROM ")
           + balances + QStringLiteral(") S CROSS JOIN LATERAL (VALUES (0,") + SqlStr(kRptOpeningText)
           + QStringLiteral(",S.a,S.b),(2,") + SqlStr(kRptTurnoverText) + QStringLiteral(",S.c,S.d),(3,")
           + SqlStr(kRptClosingText) + QStringLiteral(",S.e,S.f)) T(no,txt,db,cr)");
}

void RunReportTransaction(TLwQuery& query, const std::function<void()>& body, const QString& settings)
{
    PgConnection& connection = query.Database()->Connection();
    // The depth has to be read before the transaction object below is created. PostgreSQL accepts
    // a change of isolation level only before the first query of a transaction, so it is set only
    // when none was open. REPEATABLE READ then gives balances and rows the same snapshot of the
    // data.
    const bool own = connection.TransactionDepth() == 0;
    PgTransaction tx(connection);
    // A report groups up to millions of postings: with the server's default
    // memory for a sort or hash the grouping spills to disk.
    connection.Exec((own ? QStringLiteral("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ;") : QString())
                    + QStringLiteral("SET LOCAL work_mem = '64MB'")
                    + (settings.isEmpty() ? QString() : u';' + settings));
    // The body has to read its result too: when the transaction is our own, the commit drops the
    // tables made with ON COMMIT DROP. The SET LOCAL values end with it as well.
    body();
    tx.Commit();
}

void RptRunLines(TLwQuery& query, const QStringList& lines)
{
    RunQueryLines(&query, false, lines);
    query.Close();
}

// No semicolon is added; a caller that puts another statement after it has to do so.
QString RptTempTable(const QString& name, const QString& columns)
{
    return QStringLiteral("CREATE TEMP TABLE ") + name + u'(' + columns + QStringLiteral(") ON COMMIT DROP");
}

// The table stays for the session and loses its rows at commit. The DELETE covers a second use
// within one transaction, where the rows of the first would still be there.
QString RptSessionTable(const QString& name, const QString& columns)
{
    return QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS ") + name + u'(' + columns
           + QStringLiteral(") ON COMMIT DELETE ROWS;DELETE FROM ") + name;
}

// The statement is open at its end: the SELECT that gives the columns and rows must follow
// directly.
QString RptTempTableAs(const QString& name)
{
    return QStringLiteral("CREATE TEMP TABLE ") + name + QStringLiteral(" ON COMMIT DROP AS");
}

// Makes PostgreSQL group by sorting for the given lines only. They must end with their own
// semicolon, because RESET follows directly.
QStringList RptGroupedBySorting(const QStringList& lines)
{
    return QStringList{QStringLiteral("SET LOCAL enable_hashagg=off;")} + lines
           + QStringList{QStringLiteral("RESET enable_hashagg;")};
}

QStringList PostingUsers(const QString& plan, TDateTime to, TDateTime from)
{
    return DistinctPostingColumn(QStringLiteral("shuser"), plan, to, from);
}

QStringList PostingPlaces(const QString& plan, TDateTime to, TDateTime from)
{
    return DistinctPostingColumn(QStringLiteral("Place"), plan, to, from);
}

namespace {
// Shared by both callers below, so the opening net and the full balances use the same period and
// branch. The sources come as an argument and not from cond.SrcFin: a report that filters by them
// has to pass them on, as BuildOborAcc does.
void SetCalcCond(TBuhOstCalc& calc, const TAccReportCond& cond, const QString& table, const QSet<int>& srcFin)
{
    calc.TableName = table;
    calc.DateFrom = cond.DateBeg.DatePart();
    calc.DateTo = cond.DateEnd.DatePart();
    calc.CouCode = cond.Reg;
    calc.CouFilter = cond.RegChoice;
    calc.SrcFins = srcFin;
}
} // namespace

// Returns the SELECT text and runs nothing, so the caller can build it into a statement of its
// own.
QString ReportOpeningNet(const TAccReportCond& cond, const QString& table, const QSet<int>& srcFin)
{
    TBuhOstCalc calc;
    SetCalcCond(calc, cond, table, srcFin);
    return calc.OpeningNetSelect();
}

void CalcReportBalances(const TAccReportCond& cond, const QString& table, const TRptCalcOptions& options)
{
    TBuhOstCalc calc;
    SetCalcCond(calc, cond, table, options.SrcFin);
    calc.ByCbc = options.ByCbc;
    calc.ByReg = options.ByReg;
    calc.ZhoCode = options.ZhoCode;
    calc.ShowProgress = options.ShowProgress;
    // The settings above have to be complete before this call, which does the calculation for the
    // given table.
    calc.Calc();
}
