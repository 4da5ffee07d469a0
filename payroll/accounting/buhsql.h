#pragma once

#include "platform/datetime.h"

#include <QString>
#include <QStringList>

#include <memory>

class Currency;
class TFldsRec;
class TLwQuery;
class TPlanRec;

// Text builders and short queries that every accounting window and report
// builds its SQL with. Values are written as literals of the framework's
// builders; an account and its sub-accounts are "equal, or the account
// followed by '.' and anything", and an account number in a pattern is
// escaped, so "_" and "%" in it match only themselves.

// Conditions and fragments.
QString PlanCond(const QString& column);
QString BuhPeriodCond(const QString& column);
// Mode 0: COALESCE(Column,0) = 0; 1: COALESCE(Column,0) <> 0; other: empty.
QString NullFlagCond(int mode, const QString& column);
// (Column='acc' OR Column<pattern 'acc.%'>).
QString AccTreeCond(const QString& column, const QString& acc);
// The same test written without a pattern: Prefix (Column='acc' OR
// left(Column, n) = 'acc.').
QString AccTreeCondPat(const QString& prefix, const QString& column, const QString& acc);
// Column is below the account Expr (a sub-account at any depth):
// left(Column,length(Expr)+1)=Expr||'.', compared as the columns compare.
QString AccSubColCond(const QString& column, const QString& expr);
// Column against an expression: (Column=Expr OR left(Column,length(Expr)+1)=Expr||'.').
QString AccTreeColCond(const QString& column, const QString& expr);
// The heads of an account's path as rows of a lateral list alias(Head):
// each part before a point ("101" and "101.20" of "101.20.211"), and the
// path itself when withSelf. Rows joined by equality of a head with the
// accounts above them are joined by hash; a prefix condition for each pair
// (AccSubColCond) makes the server compare every pair, one by one, in the
// case-blind collation.
QString AccHeadsLateral(const QString& path, const QString& alias, bool withSelf);
void AddAccTreeColCondPat(QStringList& lines, const QString& prefix, const QString& column, const QString& expr);
// The column's value with the old account's prefix replaced by the new one.
QString PathReplaceExpr(const QString& column, const QString& newAcc, const QString& oldAcc);
void AddDocWhere(QStringList& lines, const QString& tableId, int docId);
QString DocCond(const QString& hTableId, int hDocId, const QString& tableId, int docId);
// The КОСГУ codes allowed for the account (of its first two levels) in the
// chart, as a condition on the КОСГУ book's code column; empty for no account.
QString CosguByPlanCond(const QString& plan, const QString& acc, const QString& codeColumn);
// The column declarations of the balance calculator's result table.
QString BuhOstColumns();
// The netting of a balance pair by the account's type: the new debit and
// the new credit.
QString DebSaldoExpr(const QString& typeBalance, const QString& typeSaldo, const QString& db, const QString& cr);
QString CreSaldoExpr(const QString& typeBalance, const QString& typeSaldo, const QString& db, const QString& cr);

// Statements run or added to a statement list.
void NetSaldo(TLwQuery& query, const QString& table, const QString& typeBalance, const QString& typeSaldo,
              const QString& dbBeg, const QString& crBeg, const QString& dbEnd, const QString& crEnd,
              const QString& where);
// The statement NetSaldo runs.
QStringList NetSaldoLines(const QString& table, const QString& typeBalance, const QString& typeSaldo,
                          const QString& dbBeg, const QString& crBeg, const QString& dbEnd, const QString& crEnd,
                          const QString& where);
void AddDeleteZeroRows(QStringList& lines, bool clear, const QString& table, const QString& c1, const QString& c2,
                       const QString& c3, const QString& c4, const QString& c5, const QString& c6,
                       const QString& keyColumn = QString(), int keyValue = 0);
void AddAccMarkUpdates(QStringList& lines, const QString& table, const QString& flagColumn, const QString& typeColumn,
                       const QString& markColumn, const QString& textColumn);
void CutPathToLevel2(TLwQuery& query, const QString& table, const QString& where, const QString& pathColumn,
                     const QString& posColumn);

// Queries and checks.
std::unique_ptr<TLwQuery> NewBuhQuery();
TDateTime LastOstDate(TLwQuery& query);
bool OstDateExists(TLwQuery& query, TDateTime date);
bool PostingsExist(TLwQuery& query, const QString& acc);
bool AccPathTaken(TLwQuery& query, const QString& path, int code);
bool HasSubAccounts(TLwQuery& query, const QString& path);
bool ReadAccByPath(TPlanRec& rec, const QString& path);
bool AccByCosgu(TLwQuery& query, const QString& acc);
void DefaultCosgu(TLwQuery& query, const QString& plan, const QString& acc, QString& debCosgu, QString& creCosgu);

// Account numbers, КБК and balances in memory.
int AccLevel(const QString& acc);
QString AccLevel2Of(const QString& acc);
QString AccHead2(const QString& acc);
QString AccFullNumber(const QString& prefix, const QString& acc, const QString& suffix);
QString CbcAdmin(const QString& cbc);
QString CbcSection(const QString& cbc);
QString CbcArticle(const QString& cbc);
QString CbcKind(const QString& cbc);
void SplitSaldo(Currency& deb, Currency& cre, int typeBalance);
void SplitSaldoRec(TFldsRec& rec, int typeBalance);
