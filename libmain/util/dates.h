#pragma once

#include "platform/datetime.h"

#include <QString>
#include <functional>

// Date arithmetic on TDateTime values (days since 30.12.1899, the fraction
// being the time of day). Results that name a day carry no time of day.

// The current date (no time) as this family sees it: the system's local
// date, unless a clock was set.
TDateTime Today();

// The current date and time as this family sees it: the system's local
// time, unless a clock was set. Every read of the wall clock goes through
// Today() or Now(), so that a test that sets the clock sees one day however
// long it runs (scripts/check holds to it); durations are measured with a
// monotonic timer (QElapsedTimer) instead.
TDateTime Now();

// Makes Today() and Now() answer clock(); an empty function returns to the
// system clock. Meant for tests; set it before, not while, other threads read
// dates.
void SetTodayClock(std::function<TDateTime()> clock);

TDateTime FirstDayOfMonth(TDateTime d);
TDateTime LastDayOfMonth(TDateTime d); // 0 for d = 0
TDateTime FirstDayOfYear(TDateTime d);
TDateTime LastDayOfYear(TDateTime d);
TDateTime FirstDayOfPrevMonth(TDateTime d);
TDateTime LastDayOfPrevMonth(TDateTime d);

// The number of days of the month (leap years counted); 0 for a month
// outside 1..12.
int DaysInMonthOf(int year, int month);

// The first day of month `month` of `year`, plus day - 1 days. Months beyond
// 12 (or below 1) run into later (earlier) years: month 14 of 2023 is
// February 2024; days beyond the month run into the next months. Throws
// Exception when the resulting year lies outside 1..9999.
TDateTime MakeDate(int year, int month, int day);

// d moved by `months` months (negative goes back): the last day of a month
// stays the last day; any other day is kept, or cut to the last day of a
// shorter month. The time of day is dropped; months = 0 returns d unchanged.
TDateTime IncMonthEx(int months, TDateTime d);

// By code, in any case: "yy" the year, "mm" the month, "dd" the day, "qq" the
// quarter 1..4; 0 for any other code.
int DatePart(const QString& code, TDateTime d);

// (year2 × 12 + month2) - (year1 × 12 + month1).
int MonthDiff(TDateTime d1, TDateTime d2);

// MonthDiff when both dates fall on the same day of the month or both are
// the last days of their months; else 0.
int MonthsBetween(TDateTime d1, TDateTime d2);

// The length of the span between two dates (in either order) in years,
// months and days; a borrowed month counts as many days as the start's month.
// 31.01.2024 to 01.03.2024 is 0 years, 1 month, 1 day.
void DateDiffYMD(TDateTime d1, TDateTime d2, int& years, int& months, int& days);
