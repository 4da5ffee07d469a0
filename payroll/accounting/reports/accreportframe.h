#pragma once

#include "platform/datetime.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

class TLwQuery;

// What every accounting report shares: the process-wide report context the
// windows start from and write back, the condition a report is built for,
// the SQL conditions all reports write the same way, and the one road of a
// build (its work tables and the reading of its rows in one transaction).

// The values the report windows read when they are made and write back
// when their filter is accepted. Nothing keeps them between runs.
struct TAccReportContext {
    TDateTime BegDate;
    TDateTime EndDate;
    QString BaseAcc;
    QString AccGroup;
    // Sources of financing (1 budget, 2 business activity, 3 target funds);
    // empty: all.
    QSet<int> SrcFin;
    QString Place; // at most 8 characters
    QString User;  // at most 8 characters
    bool OrvWithReg = false;
    int OrvRegCode = 0;
};
// Filled on first use: the current month, the accounting settings' base
// account, the workplace and the login.
TAccReportContext& AccReportContext();
// Forgets the values (a new connection, tests).
void ResetAccReportContext();

// What one report is built for. The chart and budget are part of it, so a
// build reads no program-wide value of its own.
class TFltField;

struct TAccReportCond {
    TDateTime DateBeg;
    TDateTime DateEnd;
    QString BaseAcc;
    QString Group;
    // Groups are offered (the chart of 2011 with its group tables).
    bool GroupsAvailable = false;
    // The user's RUZ (0: what the user may see).
    int Reg = 0;
    // A head RUZ user's choice of several RUZ (the main book's check list);
    // where a report takes it, it decides instead of Reg.
    TFltField* RegChoice = nullptr;
    QSet<int> SrcFin;
    // 0: all budgets.
    int BudCode = 0;
    QString Plan;

    bool GroupsMode() const { return GroupsAvailable && !Group.trimmed().isEmpty(); }
};
// Account groups are offered: the current chart is of the 2011 kind and the
// database has both group tables.
bool AccountGroupsAvailable();

// An accepted filter's period, base account, group and sources become the
// context's.
void StoreAccReportContext(const TAccReportCond& cond);
// A condition with the current chart and budget, the context's period,
// base account, group and sources, the user's RUZ.
TAccReportCond CondFromContext();

// The names of the financing sources, in the order of their boxes.
QStringList SrcFinNames();

// The caption rule: title, the period's text, and the current budget's name
// on a line of its own in parentheses.
QString ReportCaption(const QString& title, TDateTime from, TDateTime to, const QString& budgetName,
                      const QString& afterPeriod = QString());

// --- shared conditions (each a text starting with " AND " or empty) ---

// The chart: Column = the chart.
QString RptPlanCond(const TAccReportCond& cond, const QString& column);
// The period of registration dates, the last day to its end.
QString RptPeriodCond(const TAccReportCond& cond, const QString& column);
// The report's budget; without one, every posting of a budget (a posting of
// budget 0 belongs to none and is never counted, as the balances count).
QString RptBudgetCond(const TAccReportCond& cond, const QString& column);
// The sources, widened by accounts with sub-accounts and no source of their
// own (Alias.SrcFin, Alias.TypeSub).
QString RptSrcFinCond(const QSet<int>& srcFin, const QString& alias);
// Accounts marked to stay out of reports (when the chart has the mark).
QString RptDelCond(const QString& alias);
// The same for an account column of the postings without a join to the
// chart: the few marked accounts are read once, so a chart with none marked
// costs the report nothing, where a join would look up every posting.
QString RptDelPathCond(const TAccReportCond& cond, const QString& column);
// The side's account is the report's account with its sub-accounts, or
// (groups mode) an account of the group or of a group below it: a posting
// matches once however many of the group's accounts take it in.
QString RptAccountCond(const TAccReportCond& cond, const QString& column);
// A report over the postings unfolded into their sides (Prv, each side a
// row): the chart joined as alias on the side column when the report is
// for some sources of financing, else nothing; then the conditions: the
// posting's chart, period and budget, the side own under the report's
// account with its RUZ ownReg, and the report mark of the side marked (with
// the sources, from the joined chart).
QString RptSideChartJoin(const TAccReportCond& cond, const QString& column, const QString& alias);
QString RptSideWhere(const TAccReportCond& cond, const QString& own, const QString& ownReg, const QString& marked,
                     const QString& alias);
// The group code column is the group or a group below it.
QString RptGroupCodeCond(const QString& group, const QString& column);

// An account cut after its second level: 302.11.1 is 302.11.
QString RptLevel2Expr(const QString& column);

// The balance rows of a report: the base account, or the accounts of the
// group, without those a group account above them takes in already (their
// sums would be counted twice).
QString RptInsertAccounts(const TAccReportCond& cond, const QString& table);
// The same rows as a select of OstNN, Path and BudCode, to be read where
// they are used (in parentheses, a table of the balance calculator's
// opening figure, see ReportOpeningNet) instead of a table of their own.
QString RptAccountsSelect(const TAccReportCond& cond);

// "САЛЬДО НА НАЧАЛО ПЕРИОДА:", "ОБОРОТ ПО СЧЕТУ:", "САЛЬДО НА КОНЕЦ ПЕРИОДА:".
extern const QString kRptOpeningText;
extern const QString kRptTurnoverText;
extern const QString kRptClosingText;
// One statement: the three total rows (no 0, 2, 3) of a balance report from
// the calculator's table.
QString RptInsertTotals(const QString& table, const QString& noColumn, const QString& textColumn,
                        const QString& debColumn, const QString& creColumn, const QString& balances);

// Runs body in one REPEATABLE READ transaction of the query's connection:
// the work tables the body makes (ON COMMIT DROP) and the rows it reads come
// from one snapshot, and an error leaves nothing behind. settings: more
// statements of the transaction's own settings ("SET LOCAL …"), sent with
// the report's in the same round trip.
void RunReportTransaction(TLwQuery& query, const std::function<void()>& body, const QString& settings = {});
// Runs the lines as one batch of statements on the query (and closes it).
void RptRunLines(TLwQuery& query, const QStringList& lines);
// "CREATE TEMP TABLE name(columns) ON COMMIT DROP".
QString RptTempTable(const QString& name, const QString& columns);
// "CREATE TEMP TABLE IF NOT EXISTS name(columns) ON COMMIT DELETE ROWS;
// DELETE FROM name": a work table of fixed columns made once in a session
// and emptied at each commit, so that a report pays no creation and drop of
// it each run; emptied first too, for a report built twice in one
// transaction. The server never shares an insert among its workers: for a
// few rows, not for a pass over many postings.
QString RptSessionTable(const QString& name, const QString& columns);
// "CREATE TEMP TABLE name ON COMMIT DROP AS", to be followed by a SELECT:
// the server shares the reading of the postings among its workers only
// where a statement makes a table, not where it inserts into one.
QString RptTempTableAs(const QString& name);
// The lines of statements whose groupings sort instead of hashing, the
// setting put back after them. Hashed, a grouping holds every group's sums
// at once, or makes a sort key in the case-blind collation of each text
// for each grouping set; the planner sees neither cost.
QStringList RptGroupedBySorting(const QStringList& lines);

// The distinct users and places of the postings of the chart registered
// between from and to (a zero date leaves that bound open), in order.
QStringList PostingUsers(const QString& plan, TDateTime to, TDateTime from);
QStringList PostingPlaces(const QString& plan, TDateTime to, TDateTime from);

// The balance calculator over the report's table of accounts, for the
// condition's period, RUZ and budget, with the given sources and
// breakdowns. Runs on the accounting database's connection: inside the
// report's transaction when the report's query is on it.
struct TRptCalcOptions {
    QSet<int> SrcFin;
    bool ByCbc = false;
    bool ByReg = false;
    int ZhoCode = 0;
    bool ShowProgress = false;
};
void CalcReportBalances(const TAccReportCond& cond, const QString& table, const TRptCalcOptions& options);
// The opening balance, debit less credit, of the report's table of
// accounts together, for the condition's period start, RUZ and budget and
// the given sources: the figure CalcReportBalances's opening pairs of those
// accounts net to, as a scalar subquery read where the report uses it (see
// TBuhOstCalc::OpeningNetSelect).
QString ReportOpeningNet(const TAccReportCond& cond, const QString& table, const QSet<int>& srcFin);
