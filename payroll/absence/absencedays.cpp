/*
 * Derives the end of an absence from its days or the days from its end, and finds the calendar to
 * count on. RecountAbsence picks the direction from the changed field and leaves the counting to
 * AbsenceEndDate or AbsenceDays. Both take their flags from the same two helpers, so a sick leave
 * overrides the vacation settings in either direction.
 */
#include "payroll/absence/absencedays.h"

#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/util/sqltext.h"
#include "payroll/calc/codesets.h"
#include "payroll/refs/zpallclndr.h"
#include "payroll/work/zdnrules.h"

#include <cmath>

namespace {

// A sick leave runs over every calendar day.
bool WorkDaysOnly(const TAbsenceCount& count)
{
    return !count.SickLeave && count.WorkDays;
}

bool HolidaysCount(const TAbsenceCount& count)
{
    return count.SickLeave || count.CountHolidays;
}

} // namespace

TDateTime AbsenceEndDate(TZpClndr& calendar, const TAbsenceCount& count, int days, TDateTime start)
{
    return calendar.DateAfterDays(days, WorkDaysOnly(count), HolidaysCount(count), start);
}

int AbsenceDays(const TAbsenceCount& count)
{
    return CountTaskDays(count.Calendar, WorkDaysOnly(count), HolidaysCount(count), count.Beg, count.End);
}

TAbsenceRecount RecountAbsence(TAbsenceField field, const TAbsenceCount& count)
{
    TAbsenceRecount result;
    if (!count.Calendar)
        return result;
    // Parts of a day do not count: the days are whole.
    const int days = int(std::floor(count.Days + 1e-9));
    switch (field) {
    case TAbsenceField::BegDate:
    case TAbsenceField::Days:
        if (count.Beg.IsZero() || days <= 0)
            break;
        // Changed days do not move an end that is already filled in; a changed start does.
        if (field == TAbsenceField::Days && !count.End.IsZero())
            break;
        result.EndSet = true;
        result.End = AbsenceEndDate(*count.Calendar, count, days, count.Beg);
        break;
    case TAbsenceField::DayType:
        if (count.SickLeave)
            break;
        // For a vacation the end stays and the days are counted again, as after a change of the
        // end.
        [[fallthrough]];
    case TAbsenceField::EndDate:
        result.DaysSet = true;
        result.Days = AbsenceDays(count);
        break;
    }
    return result;
}

TZpClndr* AbsenceCalendar(TLwQuery* query, bool sickLeave, int code, TZpAllClndr& calendars, bool& countHolidays)
{
    // Stays false for a sick leave, whose holidays are counted through HolidaysCount instead.
    countHolidays = false;
    if (!sickLeave) {
        int clnd = 0;
        return GetOtpCalendar(query, code, clnd, countHolidays, calendars);
    }
    RunQueryLines(query, true,
                  {QStringLiteral("SELECT"), QStringLiteral("Clnd"), QStringLiteral("FROM ZpBolSet"),
                   QStringLiteral("WHERE NuCode=") + SqlInt(code)});
    const int clnd = query->IsEmpty() ? 0 : query->Field(0).AsInteger();
    query->Close();
    if (clnd < 1)
        return nullptr;
    calendars.Refresh();
    return &calendars.FindByCode(clnd);
}

void DefaultAbsencePeriod(TDateTime currentMonth, TDateTime& from, TDateTime& to)
{
    to = MonthOf(currentMonth);
    // A zero month is passed on to both ends unshifted; January 2024 gives December 2023 to
    // January 2024.
    from = to.IsZero() ? to : TDateTime::FromQDate(to.ToQDate().addMonths(-1));
}
