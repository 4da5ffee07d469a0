#pragma once

#include "payroll/accounting/reports/accreportframe.h"

#include <QList>
#include <QStringList>

class TLwQuery;

// "Главная книга": the accounts with their opening balance, the debit and
// credit turnover of the period in one pair of columns per journal of
// operations of the chart (an account's sum takes in its sub-accounts), the
// total turnover and the closing balance. Without a base account or group
// the first- and second-level accounts and a last row "ИТОГО" with the sums
// of the first-level ones; with a base account the account and its direct
// sub-accounts and no total; with a group the second-level accounts of the
// group and a total of them. Accounts without balance or turnover go. With
// the RUZ breakdown each account is followed by its rows per RUZ.
struct TMainBookJournal {
    int Id = 0;
    QString Shifr;
};
// The chart's journals in the order of their columns (by shifr): the n-th
// gives the columns DbSum<n> and CrSum<n>, counted from 1. Read on the
// query that builds the book, so the columns and the sums see one state.
QList<TMainBookJournal> MainBookJournals(TLwQuery& query, const QString& plan);

struct TMainBookOptions {
    bool ByBranch = false;
    bool ShowProgress = false;
};
extern const QString kMainBookTotalName;
void BuildMainBook(TLwQuery& query, const TAccReportCond& cond, const QList<TMainBookJournal>& journals,
                   const TMainBookOptions& options);
// The journal columns (DbSum<n>, CrSum<n>) in which some row holds an amount,
// in column order: a journal without turnover in the period shows none.
QStringList MainBookAmountColumns(TLwQuery& query, int journalCount);
QStringList MainBookSelect();
