/*
 * Computes the date and rounding functions of a formula. FindDateFunction picks a handler from a
 * table by its short name; the handler is then run with the scope and the arguments and writes its
 * one result into r. Dates travel as day numbers in a double, and Parts turns them into year,
 * month and day. Handlers index the arguments without counting them, so the caller has to pass as
 * many as the function reads.
 */
#include "payroll/calc/datefunctions.h"

#include "libmain/util/dates.h"
#include "libmain/util/numbers.h"
#include "payroll/calc/workerfunctions.h"
#include "payroll/calc/zpparser.h"
#include "platform/exception.h"

#include <QHash>

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

using Scope = TDateFunctionScope;
using Args = TZpCallArgs;

struct Ymd {
    int y = 0, m = 0, d = 0;
};
Ymd Parts(double date)
{
    Ymd p;
    TDateTime(std::floor(date)).Decode(p.y, p.m, p.d);
    return p;
}

void Today(const Scope& s, const Args&, double& r)
{
    // The month being calculated, not the clock's day.
    r = s.CalcMonth.Value();
}
void Day(const Scope&, const Args& a, double& r)
{
    r = Parts(a[0].Number).d;
}
void Month(const Scope&, const Args& a, double& r)
{
    r = Parts(a[0].Number).m;
}
void Year(const Scope&, const Args& a, double& r)
{
    r = Parts(a[0].Number).y;
}

void MakeDate(const Scope& s, const Args& a, double& r)
{
    const int day = int16_t(IntArg(a[0]));
    const int month = int16_t(IntArg(a[1]));
    const int year = IntArg(a[2]);
    // Set before FromDate, which may refuse the parts: the detail then stays for the error
    // message, and only a good date clears it.
    s.Parser.CallDetail = QStringLiteral("День: %1, Месяц: %2, Год: %3").arg(day).arg(month).arg(year);
    r = TDateTime::FromDate(year, month, day).Value();
    s.Parser.CallDetail.clear();
}

void FirstDay(const Scope&, const Args& a, double& r)
{
    r = FirstDayOfMonth(TDateTime(std::floor(a[0].Number))).Value();
}

void NewDate(const Scope&, const Args& a, double& r)
{
    // Counts from the first of the month, so the day in the argument has no effect.
    r = IncMonthEx(IntArg(a[1]), FirstDayOfMonth(TDateTime(std::floor(a[0].Number)))).Value();
}

void DaysBetween(const Scope&, const Args& a, double& r)
{
    r = a[0].Number - a[1].Number;
}

void MonthsBetween(const Scope&, const Args& a, double& r)
{
    const Ymd p1 = Parts(a[0].Number), p2 = Parts(a[1].Number);
    int months = (p1.y * 12 + p1.m) - (p2.y * 12 + p2.m);
    // A begun month does not count: 10 March less 15 January is 2 by month numbers, and 10 < 15
    // makes it 1. Two dates in one month give 0 whatever their days.
    if (months != 0 && p1.d < p2.d)
        --months;
    r = months;
}

void YearsBetween(const Scope&, const Args& a, double& r)
{
    r = Parts(a[0].Number).y - Parts(a[1].Number).y;
}

void Min(const Scope&, const Args& a, double& r)
{
    r = a[1].Number < a[0].Number ? a[1].Number : a[0].Number;
}
void Max(const Scope&, const Args& a, double& r)
{
    r = a[1].Number > a[0].Number ? a[1].Number : a[0].Number;
}

void Round(const Scope&, const Args& a, double& r)
{
    // The arguments come as digits, flag, number.
    r = RoundDigits(a[2].Number, IntArg(a[0]), IntArg(a[1]) != 0);
}
// Any fraction of about a thousandth or more raises the sum to the next rouble.
void RoundUpRoubles(const Scope&, const Args& a, double& r)
{
    // 10 becomes 10.499 and stays 10; 10.25 becomes 10.749 and gives 11.
    r = RoundDigits(a[0].Number + 0.499, 0, false);
}

const QHash<QString, TDateFunctionHandler>& Handlers()
{
    static const QHash<QString, TDateFunctionHandler> handlers = [] {
        const std::pair<const char16_t*, TDateFunctionHandler> rows[] = {
            {u"Дата", Today},
            {u"День", Day},
            {u"Месяц", Month},
            {u"Год", Year},
            {u"СозДату", MakeDate},
            {u"ПервЧисло", FirstDay},
            {u"НовДата", NewDate},
            {u"ЧисДней", DaysBetween},
            {u"ЧисМес", MonthsBetween},
            {u"ЧисЛет", YearsBetween},
            {u"Мин", Min},
            {u"Макс", Max},
            {u"Окр", Round},
            {u"ОкрРуб", RoundUpRoubles},
        };
        // Names are put in upper case here and in FindDateFunction alike; a second row with the
        // same name would replace the first.
        QHash<QString, TDateFunctionHandler> h;
        for (const auto& [name, handler] : rows)
            h.insert(QString::fromUtf16(name).toUpper(), handler);
        return h;
    }();
    return handlers;
}

} // namespace

TDateFunctionHandler FindDateFunction(const QString& shortName)
{
    return Handlers().value(shortName.toUpper(), nullptr);
}
