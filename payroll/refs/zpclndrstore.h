#pragma once

#include "payroll/refs/zpclndr.h"
#include "platform/currency.h"

#include <QList>
#include <QMap>
#include <QString>

class TLwQuery;
class TTableRec;
class TYearPraz;

// The calendars' statements. Every one runs through the query wrapper and
// throws its error; writes run in one transaction each.

// The calendar's key from its header record (field ID).
int CalendarKeyOf(const TTableRec& headerRecord);

// The stored months of the calendar by year, in ascending order.
QMap<int, QList<TZpMonthRow>> ReadCalendarMonths(const QString& databaseName, int calendarId);

// Writes the calendar's changed years and the changed holidays and minimum
// wages of those years, all or nothing. See TZpClndr::Save.
void SaveCalendar(TZpClndr& calendar, const QString& databaseName);

// Deletes the stored months of the years, all or nothing.
void DeleteCalendarYears(const QString& databaseName, int calendarId, const QList<int>& years);

// Writes the year's changed holidays and minimum wages on the query, inside
// the caller's transaction; throws EZpClndrExcept when another user changed
// one of them since this program read it.
void WriteYearPraz(TLwQuery& query, const TYearPraz& year);

// Amounts are written with two decimals, halves away from zero.
QString MinZpLiteral(Currency amount);
