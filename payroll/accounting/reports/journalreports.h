#pragma once

#include "payroll/accounting/reports/accreportframe.h"

#include <QList>
#include <QStringList>

class TLwQuery;

// The reports over the journals of operations: the appendix to the journal
// of operations and the journal totals of the main book. Each Build runs
// inside RunReportTransaction and leaves the SELECT of its rows to the
// caller.

// "Приложение к журналу операций": the debit and credit turnover of every
// account with КБК and КОСГУ (NN 2), with a base account each followed by
// its correspondents (NN 3), and the totals per account (NN 4, on
// request), per day (NN 5 with its heading NN 1, with the day breakdown),
// per journal (NN 6 with its heading NN 0, when no journal is chosen) and
// in all (NN 7, "ВСЕГО"). Every posting counts once under its debit and
// once under its credit account.
struct TJoPrilOptions {
    int ZhoCode = 0;
    bool ByDay = false;
    bool AccTotals = false;
};
void BuildJoPril(TLwQuery& query, const TAccReportCond& cond, const TJoPrilOptions& options);
QStringList JoPrilSelect();

// "Итоговые суммы по журналам операций": a row per month of the period
// (NN 0, DateMY its first day) with the sum of the postings of every
// journal in its column F<code>, and the total (NN 1). Each posting counts
// once; with a base account the postings that touch it on either side.
// A period without postings has no columns and no rows.
struct TZhOpJournal {
    int Code = 0;
    QString Shifr;
};
QList<TZhOpJournal> BuildZhOpTotals(TLwQuery& query, const TAccReportCond& cond);
QStringList ZhOpSelect();
