#pragma once

#include "platform/datetime.h"

#include <QString>
#include <QStringList>

class TLwQuery;

// The conditions a report's filter gives the builders below; each may be
// empty (its field switched off). They are the filter fields' own SQL.
struct TEmpSummaryConds {
    TDateTime From;  // first calculation month
    TDateTime To;    // last calculation month
    QString KatRes;  // category, on Res.Kat
    QString KatEmp;  // category, on Emp.Kat
    QString Fio;     // employee's name, on Emp.FIO
    QString CouRes;  // branch, on ResPlc.Reg
    QString CouPlc;  // branch, on Plc.Reg (registries of a place)
    QString Shz;     // expense item, on Res.ShzCode
    QString NuCodes; // the codes of the turnover, on NuCode
};

// "Сводная ведомость по работникам": one row per employee with the accruals
// and deductions by code, the total to pay, the transfers by bank registry
// and the payments through the cash desk by payment sheet; the last row
// "ВСЕГО:" sums every column. Built in temporary tables of the connection,
// dropped before Build returns (the rows stay in the list query).
class TSvVedByEmpBuilder {
public:
    // The display texts of the codes with a non-zero total, the registry
    // numbers and the cash sheets' numbers: the varying columns.
    QStringList Accruals, Deductions, PayCodes, Registries, CashSheets;

    // Fills the report table and opens list on it. Throws EQueryException;
    // the temporary tables go on every path.
    void Build(TLwQuery& list, const TEmpSummaryConds& conds);
    // The steps of Build for a window that opens its own list: Fill (the
    // tables stay on failure-free return), the list's text, Drop.
    void Fill(const TEmpSummaryConds& conds);
    static void Drop();
    // "caption;field;width" lines of the grid.
    QStringList ColumnDefs() const;
    // The header groups of the column fields: "Начислено" over Sum0*,
    // "Удержано" over Sum1*, "Перечислено в банк" over Ree_*, "Выдано из
    // кассы" over Ved_*; empty for the others.
    static QString HeaderGroup(const QString& fieldName);
    QString ListSql() const;
};

// "Оборотная ведомость" of a code set by employee: the balance before the
// period (accrued earlier, less what sheets closed before the period paid),
// accrued in the period, paid by sheets closed in the period, and the rest.
// Rows with a rest stay even when the three amounts add up to zero; the
// total row "ВСЕГО:" comes last.
class TOborByEmpBuilder {
public:
    void Build(TLwQuery& list, const TEmpSummaryConds& conds);
    void Fill(const TEmpSummaryConds& conds);
    static void Drop();
    static QString ListSql();
    static QStringList ColumnDefs();
};
