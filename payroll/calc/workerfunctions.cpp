#include "payroll/calc/workerfunctions.h"

#include "platform/exception.h"

#include <cmath>
#include <limits>

TWorkerFunctionTable::TWorkerFunctionTable(std::initializer_list<Row> rows)
{
    for (const Row& row : rows)
        handlers_.insert(QString::fromUtf16(row.Name).toUpper(), row.Handler);
}

TWorkerFunction FindWorkerFunction(const QString& shortName)
{
    for (const TWorkerFunctionTable* table :
         {&CalendarFunctions(), &TaskFunctions(), &EmployeeFunctions(), &IntermediateFunctions()})
        if (TWorkerFunction f = table->Find(shortName))
            return f;
    return nullptr;
}

TDateTime DateArg(const TCallArg& arg)
{
    return TDateTime(std::floor(arg.Number));
}

int IntArg(const TCallArg& arg)
{
    // One reading of a fractional count for every built-in: the nearest
    // whole number, a half going to the even neighbour. Written out rather
    // than left to the floating-point rounding mode, which a library called
    // by the process could have changed.
    double v = std::round(arg.Number);
    if (std::fabs(v - arg.Number) == 0.5)
        v = 2 * std::round(arg.Number / 2);
    if (!(v >= double(std::numeric_limits<int>::min()) && v <= double(std::numeric_limits<int>::max())))
        throw Exception(QStringLiteral("Число %1 вне диапазона целых чисел").arg(arg.Number));
    return int(v);
}
