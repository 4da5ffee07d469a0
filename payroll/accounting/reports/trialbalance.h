#pragma once

#include "payroll/accounting/reports/accreportframe.h"

#include <QStringList>

class TLwQuery;

// "Сводная сальдо-оборотная ведомость": the accounts with their opening
// balance, turnover and closing balance, each as a debit and a credit
// column. Without a base account, group or list the top-level accounts (all
// with WithAll) and a last row " ИТОГО :" with the sums of the top-level
// accounts; with a base account the account and its direct sub-accounts
// (all below it with WithAll) and no total. Accounts whose six sums are all
// zero go, also when asked for by name. Below each account, when asked, its
// rows per RUZ, per КБК and per КБК and КОСГУ (turnover only).
struct TTrialBalanceOptions {
    // Comma-separated account numbers, in place of the base account.
    QString SelAcc;
    bool WithAll = false;
    bool ByCbc = false;
    bool ByCosgu = false;
    bool ByBranch = false;
    int ZhoCode = 0;
    bool ShowProgress = false;
};
extern const QString kTrialTotalName;
void BuildTrialBalance(TLwQuery& query, const TAccReportCond& cond, const TTrialBalanceOptions& options);
QStringList TrialBalanceSelect();
