#pragma once

#include "libmain/records/rowversion.h"
#include "payroll/work/zdnrules.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

class TFldRec;
class TLwDataSet;
class TLwQuery;
class TTableRec;

// A zero date is stored as NULL (no date given).
void SetDateOrNull(TFldRec& field, TDateTime date);

// The task rows the task lists show: every ZpZdn column, with the transfer
// codes' FixSum standing in pSum, and what the lists add: the employee, the
// code's type, format, flags and name, the calculation's name, the payment
// sheet that closed the employee's calculation (VedCode), the parent and the
// child calculation, the place with its branch. where and orderBy are the
// list's conditions on the aliases Zdn, NU, Emp, Clc, Plc (either may be empty).
// table: where the rows are read (an order's gathered tasks live in a table
// of the session).
QStringList ZdnRowsSql(const QString& where, const QString& orderBy, const QString& table = QStringLiteral("ZpZdn"));
// The task's version as the row was read: a list that writes a row back
// passes it to UpdateTaskFields.
inline constexpr char kTaskRowVersion[] = "RowVer";

// Writes back what the user changed in a task list's row: only the named
// fields of task (read by key), with their values (a transfer's pSum goes to
// FixSum), stamped, and only while the task is as the list read it
// (rowVersion): a task saved by someone else since is refused, naming him,
// and nothing is written. On Written rowVersion is the task's new version.
TRowWriteResult UpdateTaskFields(TTableRec& task, QString& rowVersion, const QList<QPair<QString, QVariant>>& values,
                                 bool transfer);

// The named fields of a list's row with their values, for UpdateTaskFields.
QList<QPair<QString, QVariant>> TaskRowValues(const TLwDataSet& rows, int row, const QStringList& fields);

// The state of the query's current row.
TZdnRowState ZdnRowStateOf(const TLwQuery& rows);

// Deletes the rows the user marked (the current one when none is marked)
// after asking "Удалить их?"; rows that may not be changed are skipped, and
// a row that was closed meanwhile is kept by the statement itself. True when
// the DELETE ran. Messages go through the dialog seam.
bool DeleteMarkedTasks(TLwQuery* query, const QList<TZdnRowState>& marked, const TZdnRowState& current,
                       const TZdnEditContext& context);

// Gives a task new dates: refused (and said) when the end precedes the
// start, when the employee's calculation of the task is closed, or when the
// user may not change the task's place or branch; the change is stamped.
bool ChangeTaskDates(const QString& databaseName, int keyZdn, TDateTime begin, TDateTime end,
                     const TZdnEditContext& context);

// The codes a new task may take: accruals, deductions, transfers and other
// codes that allow task input and are not deleted (a condition on alias NU).
QString TaskCodeCondition();
// The code's type and name when a task may take it; false otherwise.
bool FindTaskCode(int code, int& nuType, QString& name);
// The employee's key by personnel number within the place (any place for
// 0); 0 when none or several.
int FindEmpByTabNum(const QString& tabNum, int place);
// The employee's personnel number and name; false when there is no card.
bool FindEmp(int keyEmp, QString& tabNum, QString& fio);
// The accounting attributes of a new task (subdivision, category, group,
// payment system, budget) from the employee card; false without a card.
bool TakeEmpAttributes(TTableRec& task, int keyEmp);
// The calculations closed for the employee in the month (a payment sheet in
// ZpClcEmp), ascending.
QList<int> ClosedCalcs(int keyEmp, TDateTime month);

// The employee and code of the last task added, offered to the next add
// while the program runs.
struct TLastTaskChoice {
    int EmpCode = 0;
    int NuCode = 0;
};
TLastTaskChoice& LastTaskChoice();

// The titles of a code's three parameters for the cards (full) or the grids
// (short): "-" for a parameter the code does not take; a transfer code shows
// "%", "-", "сумма" in the grids.
void TaskParamTitles(int nuType, int zdFmt, bool full, QString titles[3]);

// The footer of the task cards: the date of the last change (when there is
// one), "; ", the name of the user who added the task with the name of the
// employee bound to that user in parentheses.
QString TaskChangeText(int usrCode, TDateTime chgDate);
