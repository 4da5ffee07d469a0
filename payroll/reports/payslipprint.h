#pragma once

#include "payroll/reports/payslipdata.h"

#include <QList>
#include <QString>

class TLwQuery;

// The ways pay slips are printed: for the employees of a calculation place,
// for chosen employees, and the data of the users' Excel pay slip. Each way
// makes its own session table of employees and drops it afterwards,
// whatever happens; errors are shown to the user and answer false.

struct TPaySlipRun {
    TPaySlipOptions Options;
    // "Один расчетный листок на лист": the single layout, else the double.
    bool OneByList = false;
    // "Просмотр" (true) or "Печать".
    bool Preview = true;
};

// Builds and prints the slips of the employees in the session table.
bool PrintPaySlips(TLwQuery& work, const QString& empTable, const TPaySlipRun& run);
// The employees of the calculation place, narrowed by a condition on ZpEmp
// Emp (the dialog's subdivision field; empty: none).
bool PrintPaySlipsOfPlace(TLwQuery& work, int placeCode, const QString& employeeCondition, const TPaySlipRun& run);
// The given employees; none prints nothing and shows nothing.
bool PrintPaySlipsOfEmployees(TLwQuery& work, const QList<int>& keys, const TPaySlipRun& run);

// The Excel way: builds the slip data of the employees into the session
// tables TmpEmp and Dtl, which stay for the users' report "RaschListok"
// (earlier ones of this session are replaced). noLines tells that Dtl has
// no line. A failure drops both and leaves the exception.
void PreparePaySlipForExcel(TLwQuery& work, const QList<int>& keys, const TPaySlipOptions& options, bool& noLines);
// The message the caller shows when there are no lines.
QString NoPaySlipLinesMessage();
