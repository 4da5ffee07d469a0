#pragma once

#include "payroll/sheets/sheetclosing.h"
#include "platform/currency.h"
#include "platform/datetime.h"

#include <QList>
#include <QString>

class PgConnection;

// What the sheet list and the lines window do to the sheets besides
// closing: each operation is one transaction that locks the sheets it
// touches first, so that a clerk closing a sheet meanwhile is either
// waited for or waits, and the second one works on what the first left.

// The sheets made for the child calculations of a sheet (TblToTbl links
// 'LSHPVed' → 'LSHPVed'), and whether the sheet is itself such a child.
int ChildSheetCount(PgConnection& connection, int key);
// The child sheets of a sheet (its child calculations'), each with its
// budget, by key.
QList<std::pair<int, int>> ChildSheetBudgets(PgConnection& connection, int key);

// Whether a sheet may be deleted from the list by a user: open, and of a
// period not before the current calculation month unless the user holds
// "Удал. пл.вед. в закр.периоде".
struct TSheetDeleteRules {
    TDateTime CalcMonth;
    bool DeleteInClosedPeriod = false;
};

// Deletes a sheet with its lines, payment orders, the employees'
// calculation marks and its links; withChildren deletes the sheets of its
// child calculations too. A sheet of a month before the current one takes
// with it the results its closing wrote (plain results of the code of the
// role "GetByLS" as the server reads it, of its month, calculation, budget
// and place, of its lines' employees), and no other result. Refused, with nothing deleted, when the sheet is
// gone ("Ведомость не найдена"), closed ("Ведомость закрыта"), of an
// earlier period without the right ("Нет права на удаление ведомости в
// закрытом периоде"), or when a child sheet to delete is closed
// ("Дочерняя ведомость № <n> закрыта").
TSheetResult DeleteSheetFromList(PgConnection& connection, int key, bool withChildren, const TSheetDeleteRules& rules);

// "Свод" of the open sheets among keys set on or off; answers how many
// sheets changed.
int SetSheetsSvod(PgConnection& connection, const QList<int>& keys, bool on);
// Flips "Свод" or "InKas" (column "Svod" or "InKas") of one open sheet;
// false when the sheet is closed or gone.
bool ToggleSheetFlag(PgConnection& connection, int key, const QString& column);

// The expense item of the results of the sheet's employees in the month
// and calculation of their marks (the first found; 0 without one).
int SheetExpenseItem(PgConnection& connection, int key);
// Writes newItem into all those results; answers how many changed.
int ChangeSheetExpenseItem(PgConnection& connection, int key, int newItem);

// What the lines window does to a line: pay it out, put it on deponent, or
// undo either.
enum class TLineOperation { Pay, Deponent, UndoPay, UndoDeponent };

// Applies the operation to the lines (ikey) in one transaction: lines of
// closed sheets are left untouched, a line already in the wanted state is
// not written, and the totals of every sheet whose lines changed follow
// its lines. Answers the number of lines changed.
int ApplyLineOperation(PgConnection& connection, const QList<int>& lineKeys, TLineOperation operation);

// One row of a line's analytics: an accrual, deduction or transfer code
// of the employee in the sheet's month and calculation, with its sum under
// "Начислено" (accruals) or "Удержано" (deductions and transfers); the
// last row is "ИТОГО", accrued less withheld (a negative total shown under
// "Удержано").
struct TLineAnalyticsRow {
    int Code = 0;
    QString Name;
    QString SbdName;
    Currency Nach;
    Currency Ud;
};
QList<TLineAnalyticsRow> SheetLineAnalytics(PgConnection& connection, int sheetKey, int empCode);
