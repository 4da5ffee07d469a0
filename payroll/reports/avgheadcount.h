#pragma once

#include "platform/datetime.h"

#include <QString>

class TLwQuery;

// The average number of employees on the books over a range of days, per
// category and for all categories together: an employee counts on a day of
// his employment period that no excluding task (a long leave, say) covers.
// The month average is the sum of the day counts over the days the category
// had someone counted; a quarter's is the sum of its month averages over 3,
// a year's over 12, also for a range of fewer months. Everything runs on the
// server in two session tables of the query's connection:
//   ZpSpis   — Ord 0: employment periods (Kat, KeyEmp, BegDate, EndDate),
//              Ord 1: excluding tasks (KeyEmp, NuCode, DekBeg, DekEnd);
//   ZpSrSpis — Ord 0 day rows (Date, Kat, Cnt), 1 months (Mes, God), 2
//              quarters (Kv, God), 3 years (God): Cnt the average, Cnt1 the
//              sum it is made of, Kol the days it is taken over; Kat 0 is
//              all categories.
struct TAvgHeadcountParams {
    TDateTime From;
    TDateTime To;
    // The condition on the employees (alias e, the place Plc, its branch Reg,
    // and Res when ByResults), the category filter and the branch among it.
    QString EmpWhere;
    // Only employees with results (ZpRez, alias Res) in the range.
    bool ByResults = false;
    // The condition on the codes of the excluding tasks (alias Zdn); empty:
    // no task excludes anybody.
    QString ExcludeWhere;
};

inline const QString kAvgHeadcountPeriods = QStringLiteral("ZpSpis");
inline const QString kAvgHeadcountRows = QStringLiteral("ZpSrSpis");

void CreateAvgHeadcountTables(TLwQuery& query);
// Drops both tables; a table already gone is no error.
void DropAvgHeadcountTables(TLwQuery& query);
// Empties both tables and computes the range anew, in one transaction.
void FillAvgHeadcount(TLwQuery& query, const TAvgHeadcountParams& params);
// The employee condition's own part for the range: the employment period
// meets it and, by results, a result month inside it.
QString AvgHeadcountRangeWhere(const TAvgHeadcountParams& params);
