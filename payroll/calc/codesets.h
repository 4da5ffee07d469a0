#pragma once

#include <QString>

class TLwQuery;
class TZpAllClndr;
class TZpClndr;

// Which accrual codes are sick-leave pay and which vacation pay: the codes of
// the settings tables ZpBolSet and ZpOtpSet. Each runs one statement on the
// query given, or on the current database's own query when it is null;
// database errors leave as EQueryException.

// The comma list of the distinct NuCode of the table, in the server's order;
// empty when the table has no row.
QString GetCodeSetList(const QString& table, TLwQuery* query = nullptr);
QString GetBolCodes(TLwQuery* query = nullptr);
QString GetOtpCodes(TLwQuery* query = nullptr);

// The work calendar a vacation code counts its days on: clnd and
// includeHolidays (IncHoliday = 1) from the code's row (0 and false without
// one). True when the code names a calendar (clnd > 0); the caller finds it
// among the work calendars, which refuse an unknown code.
bool GetOtpCalendar(TLwQuery* query, int code, int& clnd, bool& includeHolidays);
// The same, with the calendar itself: refreshed among the work calendars
// and found by its code (EZpClndrExcept "Не найден календарь с кодом …" when
// there is none); null when the code names no calendar.
TZpClndr* GetOtpCalendar(TLwQuery* query, int code, int& clnd, bool& includeHolidays, TZpAllClndr& calendars);
