#pragma once

#include "platform/datetime.h"

class TLwQuery;
class TZpAllClndr;
class TZpClndr;

// How the days of a sick-leave certificate or a vacation are counted on the
// work calendar of its code. A sick leave counts every calendar day, public
// holidays included; a vacation counts either the working days of its
// calendar ("Рабочие") or its calendar days ("Календарные"), the public
// holidays only when its settings say so.
struct TAbsenceCount {
    bool SickLeave = true;
    // Not owned; null: the code counts on no calendar and the user types
    // dates and days himself.
    TZpClndr* Calendar = nullptr;
    bool WorkDays = false;
    bool CountHolidays = false;
    TDateTime Beg;
    TDateTime End;
    double Days = 0;
};

// The field of the card whose change counts again.
enum class TAbsenceField { BegDate, Days, EndDate, DayType };

// What the change makes of the other fields: a new end, new days, or neither.
struct TAbsenceRecount {
    bool EndSet = false;
    TDateTime End;
    bool DaysSet = false;
    int Days = 0;
};

// The day on which `days` counted days starting at `start` are used up;
// the calendar's next years are generated as the walk reaches them.
TDateTime AbsenceEndDate(TZpClndr& calendar, const TAbsenceCount& count, int days, TDateTime start);
// The counted days from begin to end, both included; 0 without a calendar,
// with a missing date or an end before the begin.
int AbsenceDays(const TAbsenceCount& count);
// The card's reaction to a change of the field:
// - the start date, with days: the end follows from the days;
// - the days, while the end is empty: the end follows from the days;
// - the end date or (vacation) the type of days: the days are counted anew.
// Without a calendar nothing is recomputed.
TAbsenceRecount RecountAbsence(TAbsenceField field, const TAbsenceCount& count);

// The calendar a code counts on: for a sick-leave code the calendar of its
// row of ZpBolSet, for a vacation code that of ZpOtpSet with its holiday
// mark; null (and no holidays) when the code has no row or a calendar below
// 1. The calendars refuse an unknown code with "Не найден календарь с кодом
// <code>". The query runs on the given database query.
TZpClndr* AbsenceCalendar(TLwQuery* query, bool sickLeave, int code, TZpAllClndr& calendars, bool& countHolidays);

// The default period of the registers: from the month before the current
// calculation month to that month.
void DefaultAbsencePeriod(TDateTime currentMonth, TDateTime& from, TDateTime& to);
