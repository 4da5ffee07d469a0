#pragma once

#include "payroll/accounting/reports/accreportframe.h"

#include <QList>
#include <QSet>
#include <QStringList>

class TLwQuery;

// "Журнал операций": the posting lines of the period (the postings of one
// document with equal accounts, КБК, КОСГУ and content, summed), each with
// its document, correspondent and content. With an account condition (the
// accounts asked for, or the account list of the journal) every line
// belongs to the group of its debit account when the debit matches, else of
// its credit account; a group is an account of the chart's second level (or
// the asked account itself when it stands deeper), so that a group is
// always a whole account of the chart, whatever the length of its number.
// Each group is headed by its subtotal (NN 1, nn1 0, Cbc empty) and one per
// КБК, with the opening balance, the turnover of its lines and the closing
// balance; a balance below zero shows as a credit balance. On request the
// sums per correspondent pair follow (NN 2, "Итого по счетам"), and the
// total closes the table (NN 3, "Итого" in Cre).
//
// Rows: NN 1 nn1 1 a posting line, NN 1 nn1 0 a subtotal, NN 2 a pair sum,
// NN 3 the total.
struct TJournalOpsOptions {
    // "Счет": each an account with its sub-accounts; empty: no condition.
    QStringList Accounts;
    // The account condition inverted: lines touching none of the accounts.
    bool AccountsNot = false;
    // "№ Ж/О": the marked journals; empty: every posting.
    QList<int> Journals;
    // "По списку счетов из журнала": the lines are chosen by the journal's
    // account list (on either side), not by the posting's journal.
    bool ByJournalAccounts = false;
    // The journal's list, as LoadJournalAccounts read it.
    QStringList JournalAccounts;
    // "Сворачивать счет до уровня": debit sides below each account are
    // merged into lines of that account, its name as their content.
    QStringList Collapse;
    // "Источник финансирования": on with the ticked sources.
    bool SrcFinOn = false;
    QSet<int> SrcFin;
    // "Итого по счетам".
    bool PairTotals = false;
};

extern const QString kJournalOpsTable;
extern const QString kJournalOpsTotalText;
extern const QString kJournalOpsPairText;

// The accounts of a list separated by "," (an account in double quotes
// too), each once.
QStringList SplitAccountList(const QString& text);

// The account list of the one marked journal into accounts; the message
// that refuses the filter otherwise ("Можно только по одному журналу",
// "Нет счетов для журнала"), empty when the list was read.
QString LoadJournalAccounts(TLwQuery& query, const QList<int>& journals, QStringList& accounts);

// Builds the work table inside the caller's report transaction (a few
// statements whatever the number of postings).
void BuildJournalOps(TLwQuery& query, const TAccReportCond& cond, const TJournalOpsOptions& options);
// The rows in the table's order: each group's subtotal first, then per КБК
// its subtotal and its lines by document date and number, then the pair
// sums, then the total.
QStringList JournalOpsSelect();

// The group account of a posting account under the asked accounts: the
// deepest asked account of the second level or below that holds it, else
// the account cut to the chart's second level.
QString JournalOpsGroup(const QString& account, const QStringList& asked);
