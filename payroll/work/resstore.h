#pragma once

#include "platform/datetime.h"

#include <QList>
#include <QString>
#include <QStringList>

// The results of a run as the result windows show and change them.

// What the list of all results shows: each result with its task's
// parameters (a transfer code shows the task's fixed sum as its sum), the
// employee, the code, the calculation mark and the shifrs of the
// accounting attributes; summed, one row per code, employee, months,
// calculation and attributes with the total and no key. where holds the
// conditions on the aliases res, nu, emp, Zdn, Clc, Plc; orderBy the output
// columns, rows it leaves equal then by key (summed: by what they sum).
// pack > 0 keeps the results of the tasks of that pack (inverted: of every
// other pack); it is ignored when summed.
struct TResListQuery {
    bool Summed = false;
    QString Where;
    QString OrderBy;
    int Pack = 0;
    bool PackInverted = false;
};
QStringList ResListSql(const TResListQuery& query);
// The FROM clause the list of all results reads its rows through, with the
// aliases its conditions use (res, emp, nu, Zdn, Clc, Plc, Reg, Shz): a
// statement that sums what the list shows takes the list's condition as it
// is.
QStringList ResListSource();

// The results of one employee in one month (where on the aliases Res, Zdn,
// NU, Clc) with their task, code and calculation names.
QStringList EmpResRowsSql(const QString& where, const QString& orderBy);

// The calculations of the employee's results of the month with whether a
// payment sheet closed each: "ID", "Name", "VedCode", by name.
QStringList EmpResCalcsSql(int keyEmp, TDateTime month);

// After a result was added by hand: the employee's calculation of the month
// gets its mark unless it has one, closed (VedCode 1) so that a new run
// keeps the hand-made result. Statements for the caller's transaction.
QStringList HandResultMarkSql(int keyEmp, TDateTime month, int clcID, int userCode);
// After a result was deleted: the mark goes when no result of the
// employee, month and calculation is left.
QStringList LastResultMarkSql(int keyEmp, TDateTime month, int clcID);

// Moves results to another employee: each whole result (the new employee's
// subdivision, category, group, payment system and budget with it) and the
// calculation marks, in one transaction that takes turns with a run of
// either employee. Refused (nothing moved) when a calculation the results
// belong to is closed for either employee, when another user has either
// employee's card open, or when a result is gone; Refusal then says why.
struct TMoveResults {
    int Moved = 0;
    QString Refusal;
};
TMoveResults MoveResults(const QList<int>& keys, int newEmp);

// Switches the employee's calculation of the month between open and closed
// by hand; a missing mark is made open. Refused (false, the reason in
// refusal) without the right to run calculations. closed gets the new state.
bool ToggleCalcClosed(int keyEmp, TDateTime month, int clcID, bool& closed, QString& refusal);
