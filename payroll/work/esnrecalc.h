#pragma once

#include "payroll/work/monthtransition.h"
#include "payroll/work/storedsql.h"
#include "platform/datetime.h"

#include <QString>

#include <functional>

class PgConnection;

// What the tax recalculation runs over: a range of months, the branch, the
// current place (when ByPlace) and one employee (when EmpKey > 0).
struct TEsnRecalcRange {
    TDateTime MinMY;
    TDateTime MaxMY;
    bool ByPlace = true;
    int PlaceCode = 0;
    int Cou = 0;
    int EmpKey = 0;
};

// The code whose results mark the employees whose accumulators are recarried.
constexpr int kEsnNuCode = 1200;

// Why the recalculation may not run ("" when it may): no closed year known,
// a range that starts in a closed year, no stored text.
// What the refusals below add to say what to set and where.
extern const QString kEsnClosedYearHint;
extern const QString kEsnSqlHint;
QString EsnRecalcRefusal(const TEsnRecalcRange& range, int closedYear, const QString& body);

// The stored text's parameters: COU, MinMY, MaxMY (with the place condition
// when ByPlace) and EmpWhere.
TStoredSqlParams EsnRecalcParams(const TEsnRecalcRange& range);

// Recarries month by month the accumulators of the employees with tax
// results in the range (each month whole or not at all), then runs the
// stored text. cancelled is asked before every month: a stop leaves the
// months done recarried and runs nothing more; false then.
bool RunEsnRecalc(PgConnection& connection, const TEsnRecalcRange& range, const QString& body,
                  const TMonthCarryCodes& codes, int userCode = 0, const std::function<bool()>& cancelled = {});
