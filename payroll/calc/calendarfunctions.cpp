// The built-in functions of work calendars: norms of days and hours, day
// counts, unworked days and the minimum wage.

#include "libmain/util/dates.h"
#include "payroll/calc/calcinputs.h"
#include "payroll/calc/workerfunctions.h"
#include "payroll/calc/zdntable.h"
#include "payroll/calc/zpcalculator.h"
#include "payroll/calc/zpcalcworker.h"
#include "payroll/refs/zpclndr.h"

#include <QStringList>

#include <cmath>

namespace {

using W = TZpCalcWorker;
using Args = TZpCallArgs;

// Working days (or hours) of the month of the date by the calendar.
double MonthNorm(TZpClndr& calendar, TDateTime date, bool hours)
{
    // GetMonthNorm returns the days and writes the hours through its last argument, so one call
    // serves both norms.
    int y = 0, m = 0, d = 0;
    date.Decode(y, m, d);
    double h = 0;
    const int days = calendar.GetMonthNorm(y, m, h);
    return hours ? h : days;
}

void CalendarDays(W& w, const Args& a, double& r)
{
    const TDateTime from = DateArg(a[0]), to = DateArg(a[1]);
    // With a zero date or an empty range r keeps the value the caller gave it. Equal dates count
    // as empty here, while WorkDays counts them as one day's range.
    if (from.IsZero() || to.IsZero() || !(from < to))
        return;
    r = w.Calendar().CountDays(IntArg(a[2]) != 0, from, to);
}

void WorkDays(W& w, const Args& a, double& r)
{
    const TDateTime from = DateArg(a[0]), to = DateArg(a[1]);
    // Non-zero takes the calendar of the code, 0 the one the worker uses otherwise.
    const bool ofCode = IntArg(a[2]) != 0;
    if (!(to < from))
        r = (ofCode ? w.CodeCalendar() : w.Calendar()).CountWorkDays(from, to);
}

void DayNorm(W& w, const Args&, double& r)
{
    r = MonthNorm(w.Calendar(), w.TaskMonth(), false);
}
void HourNorm(W& w, const Args&, double& r)
{
    r = MonthNorm(w.Calendar(), w.TaskMonth(), true);
}
void DayNormOfMonth(W& w, const Args& a, double& r)
{
    r = MonthNorm(IntArg(a[1]) != 0 ? w.CodeCalendar() : w.Calendar(), DateArg(a[0]), false);
}
void HourNormOfMonth(W& w, const Args& a, double& r)
{
    r = MonthNorm(w.Calendar(), DateArg(a[0]), true);
}

// The day norms of the n months before the task month.
void DayNormSum(W& w, const Args& a, double& r)
{
    const int n = IntArg(a[0]);
    int y = 0, m = 0, d = 0;
    w.TaskMonth().Decode(y, m, d);
    // Whole years and the remaining months are taken off separately. With n = 14 in February 2024
    // the year becomes 2023 and the month 0, which the wrap below turns into December 2022.
    int year = y - (n >= 12 ? n / 12 : 0);
    int month = m - n % 12;
    if (month <= 0) {
        month += 12;
        --year;
    }
    TZpClndr& calendar = w.Calendar();
    double sum = 0;
    // Months are numbered in one row as year * 12 + month - 1, so the loop crosses a year's end
    // without a special case. The task month itself is left out: December 2022 to January 2024
    // makes 14 rounds. An n of 0 or less makes none and gives 0.
    for (int k = year * 12 + month - 1; k < y * 12 + m - 1; ++k) {
        double hours = 0;
        sum += calendar.GetMonthNorm(k / 12, k % 12 + 1, hours);
    }
    r = sum;
}

// Counts through FreeDays, so the separate list in FixedDays takes no part in what a formula asks
// for.
void UnworkedDays(W& w, const TCallArg& from, const TCallArg& to, const QString& codes, const TCallArg& calendarDays,
                  const TCallArg& holidays, double& r)
{
    r = w.Period.FreeDays.CountDays(&w.Query(), w.Owner().RunCalculation(), 0, DateArg(from), DateArg(to),
                                    IntArg(calendarDays) != 0, IntArg(holidays) != 0, codes);
}
void Unworked(W& w, const Args& a, double& r)
{
    UnworkedDays(w, a[0], a[1], QString(), a[2], a[3], r);
}
void UnworkedOfList(W& w, const Args& a, double& r)
{
    QString codes;
    // Without a list the codes stay empty, which makes the same call as Unworked.
    if (a[2].List)
        codes = KeyList(a[2].List->Codes);
    UnworkedDays(w, a[0], a[1], codes, a[3], a[4], r);
}

double MinimumWage(W& w, TDateTime date)
{
    int y = 0, m = 0, d = 0;
    date.Decode(y, m, d);
    // The calendar keeps the wage in ten-thousandths: 12345678 gives 1234.5678.
    return double(w.Calendar().YearOf(y).GetMinZp(m)) / 10000.0;
}
void MinWage(W& w, const Args&, double& r)
{
    r = MinimumWage(w, w.TaskMonth());
}
void MinWageOfMonth(W& w, const Args& a, double& r)
{
    r = MinimumWage(w, DateArg(a[0]));
}

void MonthCount(W& w, const Args&, double& r)
{
    // The worker may have no current task; the count is then 0.
    r = w.Task() ? w.Task()->MonthCnt : 0;
}

} // namespace

const TWorkerFunctionTable& CalendarFunctions()
{
    // Built once, on the first call, and shared by reference afterwards. The keys are the names by
    // which formulas call the functions.
    static const TWorkerFunctionTable table{
        {u"КалендДней", CalendarDays},
        {u"РабДн", WorkDays},
        {u"НРД", DayNorm},
        {u"НРЧ", HourNorm},
        {u"НРДМ", DayNormOfMonth},
        {u"НРЧМ", HourNormOfMonth},
        {u"СНРД", DayNormSum},
        {u"НеотрабДней", Unworked},
        {u"НеотрабДнейПоСписку", UnworkedOfList},
        {u"МинЗрп", MinWage},
        {u"МинЗрпМ", MinWageOfMonth},
        {u"КМ", MonthCount},
    };
    return table;
}
