/*
 * Decides what the task windows let the user do with a task, from the row's state and the list's
 * context. CanEditRow is the centre: the buttons here and the store's delete and date change all
 * ask it. The virtual-child test feeds both it and the choice of operation. The remaining
 * functions build flags, count days and find a month's first day, and nothing is kept between
 * calls.
 */
#include "payroll/work/zdnrules.h"

#include "libmain/records/operationcodes.h"
#include "payroll/refs/zpclndr.h"

bool IsChildVirtual(const TZdnRowState& row)
{
    return row.ParentCalc != 0 && (row.ZdPrz & ZdnFlag::Virtual) != 0;
}

bool CanEditRow(const TZdnRowState& row, const TZdnEditContext& context)
{
    if (!context.CurrentPeriod || row.VedCode != 0 || IsChildVirtual(row))
        return false;
    if (context.ChecksPlace && row.Place != context.CurPlace)
        return false;
    return !context.CouRight || context.CouRight(row.Reg);
}

int EffectiveTaskOperation(int operation, const TZdnRowState& row)
{
    if (IsChildVirtual(row) && (operation == kOpChange || operation == kOpDelete || operation == kOpCopy))
        return kOpView;
    return operation;
}

TZdnButtonStates ZdnButtonStates(bool hasRow, const TZdnRowState& row, const TZdnEditContext& context, bool allCalcs)
{
    TZdnButtonStates states;
    if (!context.CurrentPeriod)
        return states;
    // With one calculation chosen, a closed row gives Change false, allCalcs false and hasRow
    // true, so Add goes off too.
    states.Change = hasRow && CanEditRow(row, context);
    // A new task goes into the month shown; with one calculation chosen it
    // takes that calculation, which must not be closed for the row's employee.
    states.Add = states.Change || allCalcs || !hasRow;
    states.Copy = states.Change;
    states.Delete = states.Change;
    return states;
}

int TransferZdPrz(bool virtualTask, bool postFee)
{
    return (virtualTask ? ZdnFlag::Virtual : 0) | (postFee ? ZdnFlag::PostFee : 0);
}

int CountTaskDays(TZpClndr* calendar, bool workDays, bool countHolidays, TDateTime begin, TDateTime end)
{
    // Equal dates pass, so a one-day period reaches the calendar.
    if (!calendar || begin.IsZero() || end.IsZero() || begin > end)
        return 0;
    return workDays ? calendar->CountWorkDays(begin, end) : calendar->CountDays(countHolidays, begin, end);
}

TDateTime MonthOf(TDateTime date)
{
    if (date.IsZero())
        return date;
    const QDate day = date.ToQDate();
    return TDateTime::FromQDate(QDate(day.year(), day.month(), 1));
}
