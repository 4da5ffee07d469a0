#pragma once

#include "payroll/accounting/reports/accreportframe.h"

#include <QStringList>

class TLwQuery;

// The statements of the reports on one base account (or account group).
// Each Build runs inside RunReportTransaction: it makes its work tables,
// fills them and leaves the SELECT of its rows to the caller.
//
// Every filter of a report's rows (RUZ, sources, accounts kept out of
// reports) is taken on the base account's side, as the balance rows take
// them, so the rows between the balance rows add up to the turnover row.

// "Ведомость операций по счету": the opening balance row (no 0), each
// posting of the period on the base side (no 1; a posting between two
// accounts of the base is listed twice, with its debit and with its credit
// amount), the turnover (no 2) and the closing balance (no 3).
void BuildProvAcc(TLwQuery& query, const TAccReportCond& cond);
QStringList ProvAccSelect();

// "Оборотная ведомость": the balance rows and, between them, the turnover
// per correspondent account (cut after its second level without
// analytics), each followed with byBranch by its rows per RUZ of the
// correspondent side and with byCbc by its rows per КБК and КОСГУ (per RUZ
// too when both are on).
struct TOborAccOptions {
    bool Analytics = false;
    bool ByBranch = false;
    bool ByCbc = false;
};
void BuildOborAcc(TLwQuery& query, const TAccReportCond& cond, const TOborAccOptions& options);
QStringList OborAccSelect();
