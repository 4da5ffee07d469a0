#pragma once

#include "payroll/core/zpdeffunctions.h"
#include "platform/datetime.h"

#include <QString>

class TZpParser;

// What the date and rounding functions read: the month being calculated and
// the parser that takes a failed call's detail.
struct TDateFunctionScope {
    TDateTime CalcMonth;
    TZpParser& Parser;
};

using TDateFunctionHandler = void (*)(const TDateFunctionScope& scope, const TZpCallArgs& args, double& result);

// The date or rounding function of that short name (any letter case), or
// null when the name is not one of them.
TDateFunctionHandler FindDateFunction(const QString& shortName);
