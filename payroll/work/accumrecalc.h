#pragma once

#include "payroll/work/monthtransition.h"

#include <functional>

// Why the accumulators may not be recalculated from start ("" when they
// may): a start after the calculation month.
QString AccumRecalcRefusal(TDateTime start, TDateTime calcMonth);

// Recarries the accumulators of the employees month by month, from start
// through last (each month into the next one, each whole or not at all).
// cancelled is asked before every month: a stop leaves the months done
// recarried; false then.
bool RecalcAccumulatorsOver(PgConnection& connection, const QList<int>& employees, TDateTime start, TDateTime last,
                            int placeCode, const TMonthCarryCodes& codes, int userCode = 0,
                            const QString& userName = QString(), const std::function<bool()>& cancelled = {});
