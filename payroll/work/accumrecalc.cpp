/*
 * Checks the start month of an accumulator recalculation and repeats the monthly carry over a
 * range.
 */
#include "payroll/work/accumrecalc.h"

QString AccumRecalcRefusal(TDateTime start, TDateTime calcMonth)
{
    if (start.Value() > calcMonth.Value())
        return QStringLiteral("Начальный период больше текущего");
    return QString();
}

bool RecalcAccumulatorsOver(PgConnection& connection, const QList<int>& employees, TDateTime start, TDateTime last,
                            int placeCode, const TMonthCarryCodes& codes, int userCode, const QString& userName,
                            const std::function<bool()>& cancelled)
{
    // The months must go in ascending order, as each one is carried into the next. A start after
    // last does nothing and returns true.
    for (TDateTime m = start; m.Value() <= last.Value(); m = NextMonthStart(m)) {
        if (cancelled && cancelled())
            return false;
        RecalcAccumulators(connection, employees, m, placeCode, codes, userCode, userName);
    }
    return true;
}
