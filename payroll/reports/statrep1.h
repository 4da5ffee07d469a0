#pragma once

#include "platform/currency.h"
#include "platform/datetime.h"

#include <QString>

class TLwQuery;

// The statistical report No. 1: the employees who worked the whole of a
// month, by the size of their monthly pay (the allowance codes of the month
// plus one third of the quarterly bonus), distributed over the income
// groups of ZpStatRep1. An employee belongs to a group when (MinSum = 0 or
// MinSum < pay) and (MaxSum = 0 or MaxSum >= pay); groups may overlap and
// each counts on its own, but the total counts every employee of some group
// once, with his pay once.
//
// Everything runs on the server in session tables of the query's
// connection:
//   StatRepRes — the pay per employee: N the pass (1), NN 2 the total pay,
//                EmpCode, Rez, Cnt the staff rates (NULL: none recorded);
//                kept while the window is open, the breakdown reads it;
//   StatRep1   — the list rows: NN 1 a group (Id, MinSum, MaxSum), 2 the
//                total; Cnt the employees, SumPay their pay.
struct TStatRep1Params {
    // Any day of the report's month.
    TDateTime Month;
    // Any day of the quarter whose bonus is shared over its months.
    TDateTime BonusMonth;
    // The list's condition on the results (Res), their employee (Emp), his
    // place (Plc) and branch (Reg).
    QString Where;
    // The conditions of the three code fields on Res.NuCode; empty: off.
    QString AllowanceWhere;
    QString BonusWhere;
    QString ExceptWhere;
    // The characteristic of the number of staff rates; 0: none is kept, so
    // nobody is left out for his rates.
    int StaffDef = 0;
};

inline const QString kStatRepPay = QStringLiteral("StatRepRes");
inline const QString kStatRepRows = QStringLiteral("StatRep1");

void CreateStatRepPayTable(TLwQuery& query);
// A table already gone is no error.
void DropStatRepPayTable(TLwQuery& query);
// Collects the pay anew and builds the list rows, in one transaction: a
// failure leaves the tables as they were.
void FillStatRep1(TLwQuery& query, const TStatRep1Params& params);
void DropStatRep1Rows(TLwQuery& query);
// The list over StatRep1: Id, NN, MinSum, MaxSum, Cnt, SumPay and an empty
// Name the window writes.
QString StatRep1ListSql();
// The condition on the pay (alias Tmp) of a group's employees; both bounds 0
// (the total row): every employee of some group.
QString StatRep1GroupWhere(Currency minSum, Currency maxSum);
// The bound a new group starts from: the largest upper bound of the groups
// (0 without groups).
Currency LargestMaxSum(TLwQuery& query);
