#pragma once

#include "payroll/core/zpdeffunctions.h"

#include <QHash>
#include <QString>

#include <initializer_list>

class TZpCalcWorker;

// A built-in function that works on the employee a calculator's worker is
// calculating: its tasks, calendar, card and characteristics.
using TWorkerFunction = void (*)(TZpCalcWorker& worker, const TZpCallArgs& args, double& result);

// The handlers of one family of functions by short name (any letter case).
class TWorkerFunctionTable {
public:
    struct Row {
        const char16_t* Name;
        TWorkerFunction Handler;
    };
    TWorkerFunctionTable(std::initializer_list<Row> rows);
    TWorkerFunction Find(const QString& shortName) const { return handlers_.value(shortName.toUpper(), nullptr); }

private:
    QHash<QString, TWorkerFunction> handlers_;
};

// The families: calendars and norms; tasks and calculations; the employee,
// characteristics and grade tables; intermediate values and the global reset.
const TWorkerFunctionTable& CalendarFunctions();
const TWorkerFunctionTable& TaskFunctions();
const TWorkerFunctionTable& EmployeeFunctions();
const TWorkerFunctionTable& IntermediateFunctions();

// The handler of that short name in any family, or null.
TWorkerFunction FindWorkerFunction(const QString& shortName);

// A whole number argument (a day, month, count, code or flag): the nearest
// integer, halves to the even neighbour (2.5 months are 2, 3.5 are 4, in
// every built-in); outside the 32-bit range it throws.
int IntArg(const TCallArg& arg);
// A day argument: the date part of the number, any time of day dropped.
TDateTime DateArg(const TCallArg& arg);
