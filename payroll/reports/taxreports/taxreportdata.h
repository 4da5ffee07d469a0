#pragma once

#include "platform/datetime.h"

#include <QList>
#include <QString>

class TLwQuery;

// The data of the income-tax reports: seven columns, each filled from the
// results of a year by the codes of one list of the report settings
// (section "Отч_Налог"), summed per month (one employee) or per employee
// (the check report); then the base (income less non-taxable income and
// deductions; the non-taxable income before 2000 does not enter it) and the
// tax computed at 13 % in whole roubles.

struct TTaxColumn {
    QString Column;   // the column of rRep
    QString ListName; // the name of the list in "Отч_Налог"
    QString Label;    // the caption of its edit in the settings
    QString EditName; // the edit's object name
};
// In the order the procedures are called: income first.
const QList<TTaxColumn>& TaxColumns();
QString TaxSettingsSection(); // "Отч_Налог"

// The work tables of a run (rNu, rRep, rRes; with employees also TmpEmp),
// created by the constructor and dropped by the destructor, whatever
// happened in between.
class TTaxRunTables {
public:
    // byEmployee: rows per employee (the check report) rather than per month.
    TTaxRunTables(TLwQuery& query, bool byEmployee);
    ~TTaxRunTables();
    TTaxRunTables(const TTaxRunTables&) = delete;
    TTaxRunTables& operator=(const TTaxRunTables&) = delete;

private:
    TLwQuery& query_;
    bool byEmployee_;
};

// One employee's months of the year into rRes (tables of a TTaxRunTables
// made without byEmployee); one statement text, one transaction.
void FillTaxEmpRows(TLwQuery& query, int empCode, int year);

// The employees of the place (and of the extra condition on ZpEmp Emp,
// "AND ..." or empty) into TmpEmp, with their staff-ordering columns under
// the subdivision topSubdivision (0: the whole tree).
void FillTaxCheckEmployees(TLwQuery& query, int place, const QString& condition, int topSubdivision);
// The rows of the check report in staff order and by name.
QString TaxCheckSelect();

// Every employee of TmpEmp (filled by the caller) into rRes; with
// onlyDifferences the rows whose computed tax equals the tax withheld are
// removed. One statement text, one transaction.
void FillTaxCheckRows(TLwQuery& query, int year, bool onlyDifferences);
