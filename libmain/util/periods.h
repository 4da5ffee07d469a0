#pragma once

#include "platform/datetime.h"

#include <QString>

// Month and week-day names, and dates and periods written as Russian text.
// A date counts as "no date" when its whole part is 0; the texts of such a
// date are empty unless a function says otherwise.

// Names; empty for a number outside the range.
QString MonthName(int month);      // 1..12: "Январь"
QString MonthNameGen(int month);   // 1..12: "января"
QString MonthShortName(int month); // 1..12: "Янв.", "Март", "Сент."
QString WeekDayName(int day);      // 1 = Monday .. 7: "Понедельник"
QString WeekDayShortName(int day); // 1 = Monday .. 7: "Пн"
QString DayTwoDigits(int day);     // 1..31: "05"

// "05.03.2024"; empty for no date.
QString DateToStrDMY(TDateTime d);

// A date typed day first, "." between the parts: "5.3.2024", "05.03.24"
// (two-digit years as StrToDateMDY reads them) or "05.03" (the year of
// Today()). 0 for an empty text or one that is not such a date.
TDateTime StrToDateDMY(const QString& text);

// The month-first literal form "mm/dd/yyyy...": month from characters 1-2,
// day from 4-5, year from 7-10 (the separators are not checked, the rest of
// the text is ignored). A part that is not a number, or a month, day or
// year of 0, gives 0, as does a day that does not exist.
// Two-digit years follow one century window: 00-49 are 2000-2049, 50-99 are
// 1950-1999; a year written with three or four digits is taken as written.
TDateTime StrToDateMDY(const QString& text);

// "Март 2024"; empty for no date.
QString MonthYearStr(TDateTime d);
// "05 марта 2024г."; empty for no date.
QString DateToLongStr(TDateTime d);
// "\"05\" марта 2024г."; empty for no date.
QString DateToQuotedStr(TDateTime d);
// As DateToQuotedStr; for no date a form to fill in by hand:
// "\"    \"" + 18 blanks + yearText + "г.".
QString DateToQuotedStrOr(const QString& yearText, TDateTime d);
// "« 05 » марта 2024 г."; for no date a form to fill in by hand:
// "«    »" + 12 blanks + the century of Today() ("20") + 4 blanks + "г.".
QString DateToDocStr(TDateTime d);

// The period of a report heading, from dateFrom to dateTo (either may be
// no date): "за март 2024 г.", "за 2024 г.", "с февраля по апрель 2024 г.",
// "с ноября 2023 г. по февраль 2024 г.", "на май 2024 г.", "с 05.03.2024",
// "с 05.03.2024 по 20.03.2024", ... With monthsOnly the days are ignored and
// only months are written; without it a period that is not made of whole
// months is written with its dates. Empty when neither date is given.
QString PeriodToStr(bool monthsOnly, TDateTime dateFrom, TDateTime dateTo);
