#pragma once

#include "platform/datetime.h"

#include <QString>

// What a sick-leave or vacation register lists: the tasks of the absence
// codes with the amount the calculation accrued for each, its paid days and
// the payment sheet that paid it.
struct TAbsenceRegisterQuery {
    bool SickLeave = true;
    // 2: the printable register, which ends with a total row, a row
    // "В том числе:" and one total row per code.
    int Mode = 0;
    // One row per document and payment sheet that paid it (the registers of
    // marked sheets); SheetKeys is the comma list of those sheets.
    bool BySheet = false;
    QString SheetKeys;
    // The comma list of the absence codes; empty gives no row.
    QString Codes;
    // The filter's code field is on: its own condition chooses the codes.
    bool CodeFilterOn = false;
    TDateTime From;
    TDateTime To;
    // One employee's documents (the employee card's page, the choice of a
    // continuation); 0 shows every employee.
    int MasterEmp = 0;
    // A document left out (the one whose continuation is chosen).
    int ExcludeKey = 0;
    // The filter's own conditions, the branch condition on Plc.Reg and the
    // place of a user outside the head branch (0: any); all may be empty.
    QString FilterWhere;
    QString CouWhere;
    int OwnPlace = 0;
    // The condition of the payment-sheet field on VedCode, applied after the
    // documents are marked with their sheets.
    QString SheetWhere;
    bool HasMonthCnt = true;
    // The code whose results give the sick leave's paid days; 0: none.
    int BolDaysCode = 0;
    QString OrderBy;
};

// Row kinds of the register (column NN).
namespace AbsenceRow {
enum : int { Document = 0, Total = 1, Breakdown = 2, CodeTotal = 3 };
} // namespace AbsenceRow

// The register's condition on the tasks (alias Zdn, the place Plc).
QString AbsenceRegisterWhere(const TAbsenceRegisterQuery& query);
// The statement that lists the register: one row per document (or document
// and sheet), the links of its calculation (ChildClc, ParentCalc), and in
// mode 2 the totals. The special rows carry their texts in TabNum and FIO.
QString AbsenceRegisterSql(const TAbsenceRegisterQuery& query);
