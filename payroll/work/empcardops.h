#pragma once

#include "platform/datetime.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class TFldsRec;
class TLwQuery;
class TTableRec;

// What the employee card does to the database besides saving its row:
// the deletion check, the calculations it offers to run, transfers and
// their return, the change of the person's data and the property list.

// Runs work in one transaction of the record's connection: committed when
// work answers true, rolled back when it answers false or on a server error
// (shown).
bool RunInTransaction(TTableRec& rec, const std::function<bool()>& work);

// The card columns a transfer keeps in ZpEmpMove and a return puts back.
QStringList EmpMoveFields();

// Empty when the card may go; otherwise "Удаление невозможно: " and, each on
// a line of its own, the tasks and this year's tax cards that refer to it.
QString EmpDeleteRefusal(int keyEmp, int calcYear);

struct TEmpCalcChoice {
    int ID = 0;
    QString Name;
};
// The calculations of the month that hold tasks of the employee, are not
// closed for him and are no child calculations, in the order of their keys.
QList<TEmpCalcChoice> EmpCalcChoices(int keyEmp, TDateTime calcMY);

enum class TTransferRefusal { None, NothingChanged, OtherMonth, BeforePrevious, BeforeStart };
// Why a transfer of the card (edited, against its values before) dated
// dateMove may not be made in the calculation month calcMY.
TTransferRefusal CheckEmpTransfer(const TFldsRec& emp, const TFldsRec& before, TDateTime dateMove, TDateTime calcMY);
QString TransferRefusalText(TTransferRefusal refusal);
// Whether a transfer dated dateMove falls before the card (its values
// before the transfer) started: its history row would tell of a time the
// card did not exist.
bool TransferBeforeStart(const TFldsRec& before, TDateTime dateMove);
// Writes the history row with the values before and the changed card, and
// moves the person of the employees book to the new subdivision, in one
// transaction; false (shown) when any of it failed, and then nothing is
// written.
bool WriteEmpTransfer(TTableRec& emp, const TFldsRec& before, TDateTime dateMove);
// The person of the employees book follows the card to its subdivision;
// false when the card's person is not in the book. Cards of another book
// change nothing (true).
bool MovePersonToSubdivision(TLwQuery& q, const TFldsRec& emp);
// Sets a date column (BegDate or EndDate) of the person's tax card of the
// year; false, with the error shown, when the statement failed.
bool UpdateTaxCardDate(const QString& column, TDateTime value, int year, int mainCode, int mainSpr);

// Undoes the transfer of the history row: the card gets its values back, the
// row and the order that made it go, the person of the employees book goes
// back to the subdivision. One transaction: when the card is missing nothing
// changes and message says so; false with nothing written on any failure.
bool ApplyEmpReturn(TTableRec& move, QString& message);

// The statements that carry a change of the person's data (name, numbers,
// dates, sex) from the card into the person's book and all tax cards.
QStringList ChgEmpStatements(const TFldsRec& before, const TFldsRec& after);

struct TEmpProperty {
    QString Field;
    QString Caption;
    QString Value;
};
// The card's properties as the record page lists them.
QList<TEmpProperty> BuildEmpProperties(const TFldsRec& rec, bool withAccount);
