#pragma once

#include "payroll/accounting/reports/accreportframe.h"

#include <QStringList>

class TLwQuery;

// "Оборотная ведомость по КОСГУ": the debit and credit turnovers of the
// period's postings, split into budget money (source 1) and extra-budgetary
// money (any other source, also an account without one or not in the
// chart), with rows per account (NN 1, IsAcc 1), breakdown totals per КБК,
// КОСГУ and RUZ (NN 2) and the grand total (NN 3, IsAll 1).
struct TByCosguOptions {
    bool ByAcc = false;
    bool ByCbc = false;
    bool ByCosgu = true;
    bool ByReg = false;
    // A КОСГУ code (or its start) the postings' side carries; empty: any.
    QString Cosgu;
    // The journal's id; 0: all journals.
    int ZhoCode = 0;
};

// The name of the report's work table.
extern const QString kByCosguTable;
// Builds the work table inside the caller's report transaction. The
// condition's base account (with its sub-accounts), sources (of the side's
// account), RUZ, budget and period apply to each side on its own.
void BuildByCosgu(TLwQuery& query, const TAccReportCond& cond, const TByCosguOptions& options);
QStringList ByCosguSelect();

// The text of the first column of a row: "ВСЕГО" for the grand total, the
// RUZ indented for a RUZ row, "КБК-КОСГУ", the КБК or the КОСГУ for a
// breakdown row, the account indented for an account row.
struct TByCosguRow {
    bool IsAll = false;
    bool IsAcc = false;
    bool IsCbc = false;
    bool IsCosgu = false;
    bool IsReg = false;
    int Reg = 0;
    QString Acc;
    QString Cbc;
    QString Cosgu;
    // The КОСГУ column holds a value (the breakdown was asked for).
    bool HasCosgu = false;
};
QString ByCosguRowText(const TByCosguRow& row);

// What a double click on an amount of a row lists. The same rule holds for
// both sides: where the row stands for a КОСГУ (a КОСГУ breakdown row, or an
// account row of a report broken down by КОСГУ) the postings of that side's
// КОСГУ, an empty one meaning postings without КОСГУ; otherwise every КОСГУ.
struct TByCosguDrill {
    bool Debit = true;
    // {1} for budget money, {0, 2, 3} for the rest, narrowed by the report's
    // sources when it has any.
    QSet<int> SrcFin;
    // The side's account (an account row of a report by accounts).
    QString Acc;
    // The КБК prefix of the side; empty: any.
    QString Cbc;
    bool ByCosgu = false;
    QString Cosgu;
    // The side's RUZ; 0: any.
    int Reg = 0;
    bool Valid = false;
};
// field is the column's field (DebBud, CreBud, DebNoBud, CreNoBud); nn the
// row's kind. Not Valid for other columns and rows.
TByCosguDrill ByCosguDrillFor(const QString& field, int nn, const TByCosguRow& row, const QSet<int>& reportSrcFin,
                              const TByCosguOptions& options);
