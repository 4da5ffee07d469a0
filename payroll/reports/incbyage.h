#pragma once

#include <QString>

class TLwQuery;

// Incomes by age categories: the paid incomes of the staff split by year of
// birth (1966 and earlier, 1967 and later, by the year alone) and by staff
// kind (trainees, whose result category is the trainees' one, and civilian
// staff), per top-level subdivision and, by names, per employee. Only the
// results of months paid through a payment sheet count. Two report modes:
// 1 the incomes and the amounts above the contribution base limit (code
// 1216), 2 the incomes with the pension contributions computed from them:
// 20 % for the older group, P % funded and 20 − P % insurance for the
// younger.
//
// Everything runs on the server in two session tables of the query's
// connection, made and filled by one fill:
//   IncByAge    — NN 1 incomes, 2 deductions; IsStager, Podr, EmpCode, Is66,
//                 Rez, Rez1216;
//   IncByAgeEnd — the list rows (NN, AllNN): employee (1, 0), subdivision
//                 total (2, 0) or, without names, subdivision (0, 0),
//                 subdivision heading (0, 0, by names only, no sums), the
//                 count row (3, 3) and the grand total (4, 4).
struct TIncByAgeParams {
    // The list's condition on the results (Res), their employee (Emp), his
    // place (Plc) and branch (Reg).
    QString Where;
    // The conditions on Res.NuCode of the additional accruals and of the
    // amounts above the base limit: incomes besides the accrual codes;
    // empty: off.
    QString ExtraWhere;
    QString ExcessWhere;
    // The deductions that reduce the incomes; empty: none.
    QString DeductWhere;
    // The trainees' category.
    int StagerKat = 0;
    bool ByNames = true;
};

// The employees with incomes in each group and the rows with an excess.
struct TIncByAgeCounts {
    int Stager66 = 0;
    int Stager67 = 0;
    int Volno66 = 0;
    int Volno67 = 0;
    int Excess = 0;
};

inline const QString kIncByAgeRows = QStringLiteral("IncByAgeEnd");
// The code of amounts above the contribution base limit.
inline constexpr int kExcessCode = 1216;

// The fixed part of the list's condition: employees with a birthday,
// results with a subdivision, and neither of the two command categories.
QString IncByAgeFixedWhere(int katV_S, int katMlN_S);
// Makes both tables anew and fills them in one transaction (a failure
// leaves none behind); answers the counts.
TIncByAgeCounts FillIncByAge(TLwQuery& query, const TIncByAgeParams& params);
// Tables already gone are no error.
void DropIncByAge(TLwQuery& query);
// The list over IncByAgeEnd: AllNN, NN, Podr, SbdName, the mode's columns
// and, by names, EmpCode and EmpName; fundedPercent is P.
QString IncByAgeListSql(int mode, int fundedPercent, bool byNames);
// The list's columns (caption;field;width) of the mode; the captions carry
// the header groups over the column's own heading, a line each.
QStringList IncByAgeColumnDefs(int mode, int fundedPercent);
