#pragma once

#include "libmain/rights/actionset.h"
#include "platform/datetime.h"

#include <QString>

class PgConnection;

// What reopening a sheet depends on besides the sheet: the user's actions
// on sheets and on the card-transfer registries, and whether employees
// carry bank accounts (only then are registries read); the user's code for
// the registries he makes. The code the sheet pays with (the role
// "GetByLS") and the user's code of its results the server reads itself.
struct TSheetContext {
    int UserCode = 0;
    TActionSet SheetActions;
    TActionSet CardActions;
    bool HasEmpAccount = false;
};

// The workstation's context: the user, the rights of section "LS" and of
// the payroll, the workstation's accounts.
TSheetContext CurrentSheetContext();

// Appends the closing statements of sheet key at date: every line's paid
// sum becomes its sum to pay less the deponent, the header gets the date
// and the paid total, and, with the role set, each line with a non-zero
// paid sum becomes a result of the role's code in the sheet's month; with
// marks, the calculations of the sheet's employees are marked paid by it.
void BuildCloseSheetSql(QString& sql, int key, TDateTime date, bool marks);

// The outcome of an operation: done, or refused with the message the user
// is shown.
struct TSheetResult {
    bool Done = false;
    QString Message;
};

// Closes an open sheet in one transaction: the closing statements, and the
// employees' calculations of the sheet's month marked closed by the sheet
// where no sheet marks them yet, so that the month can move on. Refused
// ("Ведомость уже закрыта") when another clerk closed it meanwhile.
TSheetResult CloseSheet(PgConnection& connection, int key, TDateTime date);

// Reopens a closed sheet in one transaction: clears the closing date and
// deletes the role's results of the sheet's employees, month and
// calculation. Refused without the change right ("Нет доступа на изменение
// плат.ведомостей"), when a registry holds the sheet (a closed one without
// the registries' change right, an open one unless forced), and when the
// sheet is open already. A missing key (0) is done at once.
TSheetResult ReopenSheet(PgConnection& connection, int key, bool force, const TSheetContext& context);

// The whole-sheet deponent: with a deponent on the sheet every line's
// deponent is cleared, otherwise it becomes the sum to pay less the paid
// sum; the header's deponent total follows. One transaction; refused for a
// closed sheet.
TSheetResult ToggleSheetDeponent(PgConnection& connection, int key);

// Deletes a sheet and the sheets made for its child calculations, with
// their lines, payment orders and the employees' calculation marks, in one
// transaction.
void DeleteSheet(PgConnection& connection, int key);
