#pragma once

#include "platform/datetime.h"

#include <QList>
#include <QString>
#include <QStringList>

class TLwQuery;

// The maintenance of the chart of accounts behind the chart window and the
// account card: the tree the window walks, the numbering of new accounts,
// the service operations (fold, change of kind, deletion, copy of
// sub-accounts, clearing of balances) and the opening balances and КОСГУ
// lists of an account. Every operation that writes runs in one transaction
// on the query's connection: any error rolls all of it back. Account
// numbers in patterns are escaped.

// The part of the number before its last "." (empty at the top level).
QString AccParent(const QString& acc);

// The condition of the rows the chart window lists on the columns
// Acc.Path and Acc.Shifr: not expanded, the top-level accounts (zoom
// empty) or the account zoom and its direct sub-accounts; expanded, zoom
// and everything below it (no condition without zoom).
QString ChartTreeCond(const QString& zoom, bool expanded);

// The number proposed for a new account under parent (the top level for an
// empty parent): one more than the largest purely numeric own number of
// its direct sub-accounts (below 2147483647), 1 when there is none.
QString NextAccShifr(TLwQuery& query, const QString& parent);

// Flips a mark column (Del, CouDel, RptDel) of the account with this code.
void ToggleAccFlag(TLwQuery& query, int code, const QString& column);

// "Удалить субсчета по счету": the balances of all sub-accounts become the
// account's own, summed per closing date, budget, КБК, КОСГУ and RUZ; the
// sub-accounts go and every reference to them names the account itself.
// False (after the message) when the account has no sub-accounts.
bool FoldSubAccounts(TLwQuery& query, int code);

// Sets the kind (0 active, 1 passive, 2 active-passive, 3 off-balance) of
// the account; an account without sub-accounts has its stored balances of
// the balance date folded by the new kind. False when the kind was already
// that one.
bool ChangeAccKind(TLwQuery& query, int code, int kind, TDateTime balanceDate);

// Deletes the accounts and their sub-accounts of the current chart with
// their stored balances.
void DeleteAccountTree(TLwQuery& query, const QStringList& accounts);

// "Скопировать субсчета": why the copy of the sub-accounts of oldAcc under
// newAcc is refused (empty: allowed); field 1 is the old field, 2 the new.
struct TCopySubCheck {
    QString Message;
    int Field = 0;
    int NewSrcFin = 0;
};
TCopySubCheck CheckCopySubAccounts(TLwQuery& query, const QString& oldAcc, const QString& newAcc);
// Copies the accounts below oldAcc under newAcc (names, kinds and marks; no
// balances, КОСГУ lists or postings); a source of financing other than 0
// is given to every copy.
void CopySubAccounts(TLwQuery& query, const QString& oldAcc, const QString& newAcc, int newSrcFin);

// Zeroes the stored balances of the balance date of the account and all
// accounts below it; the rows stay.
void ClearAccBalances(TLwQuery& query, const QString& acc, TDateTime balanceDate);

// The budget, RUZ and КБК of a stored balance.
struct TBalanceKey {
    int BudCode = 0;
    int Reg = 0;
    QString Cbc;
};

// An account kept by КОСГУ: the КБК rows (no КОСГУ) of the balance date
// become the sums of their КОСГУ rows per budget, RUZ and КБК; the КБК row
// of an emptied key (whose КОСГУ row was deleted or moved) goes when no
// КОСГУ row of it is left. Runs in the caller's transaction.
void RecalcCbcRows(TLwQuery& query, const QString& acc, TDateTime balanceDate, const QList<TBalanceKey>& emptied = {});

// Moves the КОСГУ balance row Id to RUZ 100, merging it with a row of RUZ
// 100 of the same account, КБК, КОСГУ and date; the old RUZ's КБК row goes
// when no КОСГУ row of that КБК is left; the КБК rows are then recomputed.
// False when the row is gone.
bool MoveBalanceToUvo(TLwQuery& query, int id);

// The КОСГУ codes allowed on an account of the first two levels.
void AddAccCosgu(TLwQuery& query, const QString& acc2, const QString& cosgu);
void DeleteAccCosgu(TLwQuery& query, const QString& acc2, const QString& cosgu);
// Flips the default mark of the side ("Deb" or "Cre") on the code; one code
// per side and account holds it.
void ToggleAccCosguMark(TLwQuery& query, const QString& acc2, const QString& cosgu, const QString& side);
// Gives the code the mark of the side (on) or takes it away: the state the
// clerk asked for, whatever another clerk set meanwhile.
void SetAccCosguMark(TLwQuery& query, const QString& acc2, const QString& cosgu, const QString& side, bool on);

// What the account card saves in one transaction after its record: the
// balances of the balance date go when the account was given sub-accounts,
// and a new source of financing of an account with sub-accounts goes down
// to every account below it.
struct TAccountSave {
    QString Path;
    bool SubAdded = false;
    bool SrcFinChanged = false;
    int SrcFin = 0;
    bool HasSub = false;
};
void ApplyAccountSave(TLwQuery& query, const TAccountSave& save, TDateTime balanceDate);

// "SQL добавления счета": a script that makes the account and every account
// below it again, with their КОСГУ lists, in a database whose chart lacks
// them: one block an account, the deepest first, each inserting only while
// the chart has no account of that number. Every value is an SQL literal.
// Empty when the chart has no such account.
QString AccountAddScript(TLwQuery& query, const QString& plan, const QString& acc);
