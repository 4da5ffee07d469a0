#pragma once

#include "payroll/accounting/reports/accreportframe.h"

#include <QStringList>

class TLwQuery;

// The reports whose columns come from the data: journal-orders and
// statements, the chess sheet and the day turnover sheet. Each Build runs
// inside RunReportTransaction: it groups the postings into a work table,
// reads the distinct column keys of it in one query, and spreads the rows
// into the columns with one statement (a sum per key, filtered), so the
// number of statements never grows with the number of accounts or days.

// --- the pivot engine ---

// The most columns a report spreads its rows into.
inline constexpr int kPivotColumnLimit = 1500;
// The distinct values of keyExpr in the table, ordered by orderExpr (the
// key itself when empty): the columns of the report, in their order. More
// than kPivotColumnLimit of them are refused with a message. The statements
// before (each ending in ";"), which fill the table, run first in the same
// round trip; keepPlans: each of them and the keys' select on a plan the
// session keeps (TLwQuery::KeepPlan), for a table the session keeps (see
// RptSessionTable), whose statements are the same texts from run to run.
QStringList PivotKeys(TLwQuery& query, const QString& table, const QString& keyExpr, const QString& orderExpr = {},
                      const QString& where = {}, const QStringList& before = {}, bool keepPlans = false);
// The rows' place among the keys: " LEFT JOIN (VALUES (0,'key0'),...)
// PivotCol(PivotNo,PivotKey) ON PivotCol.PivotKey=keyExpr", to follow the
// table the rows come from; PivotCol.PivotNo is the key's index, NULL for
// a row of none. Empty without keys.
QString PivotKeyJoin(const QStringList& keys, const QString& keyExpr);
// One column for each of count keys from first: ",SUM(amount) FILTER
// (WHERE PivotCol.PivotNo=n)<cast> <prefix><n>" (see PivotKeyJoin); cast
// (such as "::numeric(19,4)") gives a table made of the select its column
// type.
QString PivotSums(int count, const QString& amount, const QString& prefix, int first = 0,
                  const QString& cast = QString());
// The declarations ",<prefix><n> numeric(19,4) NULL" of those columns.
QString PivotColumns(int count, const QString& prefix, int first = 0);

// The period a date falls in, by the detail level of the journal-orders:
// 4 week (from Monday), 5 decade (1-10, 11-20, 21-end), 6 month, 7 quarter,
// 8 year; any other level keeps the day.
QString PeriodStartExpr(int level, const QString& column);
// The last day of the period that starts at column (levels 4-8; NULL else).
QString PeriodEndExpr(int level, const QString& column);
// An account cut before its first ".": 302.11.1 is 302.
QString AccountTopExpr(const QString& column);
// An account cut after its second level: 302.11.1 is 302.11.
QString AccountLevel2Expr(const QString& column);

// --- journal-orders and statements ---

enum class TOrvKind { JournalOrder, Statement };
// The detail levels in the order of the dialog's list.
QStringList OrvLevelNames();
struct TOrvOptions {
    TOrvKind Kind = TOrvKind::JournalOrder;
    // 0 account, 1 posting, 2 operation, 3 day, 4 week, 5 decade, 6 month,
    // 7 quarter, 8 year; anything else is 0.
    int Level = 0;
    // The chosen accounts (the base side), in the order given; a posting
    // counts once for every listed account it falls under.
    QStringList Accounts;
    int ZhoCode = 0;
    QString Place;
    QString User;
    // "Для RUZ": a posting of the RUZ on either side; otherwise the user's
    // own RUZ restriction on either side.
    bool WithReg = false;
    int RegCode = 0;
};
// The accounts of a list text "101,302.11": trimmed, empty items dropped.
QStringList OrvAccounts(const QString& filter);
// Builds RptOrvEnd: no 0 the body, 1 the total "Итого"; at level 0 one row
// per correspondent account (cut before its first ".") with a column per
// chosen account; at other levels per chosen account a heading (nobase 0),
// its detail rows (nobase 1) and "Всего" (nobase 2), a column per
// correspondent account. Returns the column accounts of Sum0..SumN.
QStringList BuildOrvReport(TLwQuery& query, const TAccReportCond& cond, const TOrvOptions& options);
QStringList OrvSelect(int level);

// --- the chess sheet ---

struct TShaOptions {
    QString Place;
    QString User;
    int ZhoCode = 0;
    // A posting counts when either side falls under one of these (or of
    // these groups' accounts); none: all postings.
    QStringList Accounts;
    QStringList Groups;
    // "С субсчетами": the chosen accounts keep their full paths.
    bool WithSub = false;
    // The RUZ chosen (0: what the user may see), on either side.
    int RegCode = 0;
};
// Sums the period's postings by debited and credited account (cut after
// their second level on both axes) into the session's work rows, and
// returns the credit accounts of the columns, in order.
QStringList BuildChessSheet(TLwQuery& query, const TAccReportCond& cond, const TShaOptions& options);
// The sheet over those rows, in the same transaction: a row "Дб.<acc>" per
// debit account (no 0), a column Sum<i> per credit account of columns (as
// BuildChessSheet returned them), SumAll, and the row "Итого" (no 1). The
// rows are spread into their columns by this select itself, not written
// to a table of as many columns first.
QStringList ChessSelect(const QStringList& columns);

// --- the day turnover sheet ---

// The correspondents of the sheet: the debit turnover's (DSUM<n>) first,
// then the credit turnover's (CSUM<n>), n counted on across both.
struct TDayObKorr {
    bool IsCre = false;
    QString Korr;
    QString Field;
};
// Builds the day sheet's rows in the transaction and returns its
// correspondents, the columns of DayOborSelect.
QList<TDayObKorr> BuildDayObor(TLwQuery& query, const TAccReportCond& cond);
// The sheet over those rows, in the same transaction and of the same
// condition: the opening balance (no 0), a row per posting day (no 1; with
// byCbc followed by its КБК and КОСГУ rows, IsCBC 1), the totals (no 2) and
// the closing balance (no 3); SumRest is the running balance, credit minus
// debit for a passive account. The rows are spread into their columns, and
// the opening balance reckoned, by this select itself.
QStringList DayOborSelect(const TAccReportCond& cond, const QList<TDayObKorr>& korrs, bool byCbc);
