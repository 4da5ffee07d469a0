#pragma once

#include <QList>
#include <QString>

// The task settings of incoming certificates (IncDocSet): which payroll
// accrual/deduction code receives which figures of a certificate when it
// becomes payroll tasks. A tick is written at once, one row per ticked item.

// What an IncDocSet row sets up.
inline constexpr int kDocSetIncome = 0;          // income kind of section-3 lines
inline constexpr int kDocSetIncomeDeduction = 1; // deduction kind attached to section-3 lines
inline constexpr int kDocSetStdDeduction = 2;    // deduction kind of section-4 lines
inline constexpr int kDocSetTotal = 50;          // a certificate total, IncCode below

// The certificate totals of kind 50.
inline constexpr int kDocSetBasicInc = -1;
inline constexpr int kDocSetBasicTaxBase = -2;
inline constexpr int kDocSetTaxCalc = -3;
inline constexpr int kDocSetTax = -4;

// The condition that keeps column to the members of the configuration group
// of that code, asked of the database as it stands: a group the database
// does not have restricts nothing ("TRUE"), a group without members takes
// no row.
QString DocSetGroupCondition(const QString& groupShifr, const QString& column);

// The catalogue kind and the configuration group a page of kind 0, 1 or 2
// offers (incomes of "SovIncSums", deductions of "SovIncDdc_", standard
// deductions of "StDeduct__").
int DocSetCatalogueKind(int kind);
QString DocSetGroup(int kind);

// The page list of a kind for a payroll code: IncKey, Shifr, Name and
// IncCode (the row's own key when it is ticked for the code, else NULL),
// in Shifr order.
QStringList DocSetPageSql(int kind, int nuCode);

// Ticks (on) or unticks an item of a kind for the payroll code; with code 0
// nothing is written and false comes back. Two clerks ticking the same item
// leave one row.
bool SetDocSetItem(int nuCode, int incCode, int kind, bool on);
// The items of one kind ticked for the code, ascending.
QList<int> DocSetItems(int nuCode, int kind);
// Whether the code has any setting of the kinds 0, 1, 2 and 50: the code of
// a card can then no longer be changed.
bool DocSetCodeUsed(int nuCode);
// Removes every setting of the code; answers how many rows went.
int DeleteDocSetCode(int nuCode);
