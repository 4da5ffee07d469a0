#pragma once

#include <QString>

class TLwQuery;

// Changes of the chart's structure: an account renumbered (with its
// sub-accounts), merged into another, given a level of sub-accounts, and
// its number replaced in every table that keeps account numbers as text.
// Every step runs on the given query and its connection; the steps join the
// caller's transaction. Account numbers in patterns are escaped, so "_" and
// "%" in a number match only themselves.

// Checks, confirms and changes OldAcc into NewAcc (moving its sub-accounts,
// or merging it into an existing NewAcc) in one transaction; true when done.
// The checks' refusals are shown and change nothing; so is another user's
// card open on a posting of OldAcc or its sub-accounts (the holder is
// named), and another user writing postings at the time (named too).
// EBuhException and database errors of the change roll it all back and
// leave the call.
bool ChangeAccount(const QString& newAcc, const QString& newName, const QString& oldAcc, bool askMerge);

// The change itself, without a transaction of its own; throws
// EBuhException for a missing account or a path too long.
void MoveAccountTx(TLwQuery& query, const QString& newAcc, const QString& newName, const QString& oldAcc);

// Makes Acc an account with sub-accounts whose balances and references move
// into the new sub-account Acc.SubShifr. AddSubLevelTx does it in a
// transaction of its own and first refuses (false, the holder shown) while
// another user's card holds a posting of Acc.
void AddSubLevel(TLwQuery& query, const QString& acc, const QString& subShifr);
bool AddSubLevelTx(TLwQuery& query, const QString& acc, const QString& subShifr);

void RenameAccountTree(TLwQuery& query, const QString& newAcc, const QString& newName, const QString& oldAcc);
// Adds the stored balances of OldAcc (and its sub-accounts) to those of
// NewAcc per budget, КБК, КОСГУ, RUZ and closing date, then deletes them.
void MergeAccBalances(TLwQuery& query, const QString& newAcc, const QString& oldAcc);
void MoveSubAccounts(TLwQuery& query, const QString& newAcc, const QString& oldAcc);
void DeletePlanAccTree(TLwQuery& query, const QString& acc);

// Replaces OldAcc and its sub-accounts by NewAcc in every table that keeps
// account numbers (the tables this database lacks are skipped). Whole: a
// matching value becomes NewAcc itself; else only its OldAcc prefix is
// replaced.
void ReplaceAccEverywhere(TLwQuery& query, const QString& newAcc, const QString& oldAcc, bool whole);

// The account or a sub-account is a side of a posting of the current chart,
// or the account of a material or fixed-asset card.
bool AccountUsed(TLwQuery& query, const QString& acc);

// Who holds, on a card open in another session, a posting of the current
// chart on the account or below it: "<user> (<workstation>)", empty when
// nobody does.
QString PostingHolder(TLwQuery& query, const QString& acc);
