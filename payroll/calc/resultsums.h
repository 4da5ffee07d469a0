#pragma once

#include "payroll/core/zpdeffunctions.h"
#include "platform/datetime.h"

#include <QString>

#include <vector>

class TZpAllRes;
class TLwQuery;
class TZpParser;
class TZpRefTbl;

// What the result sums read of the employee being calculated: the stores,
// the run's calculation and its relatives, the current task and the run's
// totals. The calculator's worker builds it for every call.
struct TResultSumScope {
    TZpAllRes& Results;
    TZpAllRes& OtherResults;
    // The code evaluated counts the results of all the employee's cards.
    bool AllCards = false;
    TDateTime CalcMonth;
    int EmpKey = 0;
    int ClcID = 0;
    int ParentClcID = 0;
    int ChildClcID = 0;
    const std::vector<int>& ChildCalcs;
    int TaskKey = 0;
    double Accrued = 0;
    double Deducted = 0;
    TLwQuery& Query;
    TZpParser& Parser;
    // The category tree, for sums over a category and every one below it.
    const TZpRefTbl& Categories;
    // The category of ТекКат with the categories below it (empty: every
    // one), that category alone, and the group of ТекГрп (0: every one).
    const std::vector<int>& Kats;
    int Kat = 0;
    int Grp = 0;
    // The month's results of the calculation RelativeClcID read with the
    // employee's block; null: the sums of another calculation are asked of
    // the server.
    const std::vector<struct TRelativeResult>* Relatives = nullptr;
    int RelativeClcID = 0;
};

using TResultSumHandler = void (*)(const TResultSumScope& scope, const TZpCallArgs& args, double& result);

// The result sum of that short name (any letter case), or null when the
// name is not one of them.
TResultSumHandler FindResultSum(const QString& shortName);

// The sum reads what the run has computed so far for the task month, so a
// code of a later step of the order is not there yet when it is read.
bool ReadsRunResults(TResultSumHandler handler);
