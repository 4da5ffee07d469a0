/*
 * Does calendar arithmetic on TDateTime values. Many functions turn their argument into a QDate,
 * compute there and turn the result back, so the time of day falls away; FirstDayOfMonth and
 * LastDayOfMonth work from the decoded value instead. Today and Now share one replaceable clock, a
 * function in a static slot that SetTodayClock fills.
 */
#include "libmain/util/dates.h"

#include "platform/exception.h"

#include <QDate>
#include <QDateTime>

namespace {

// Being local to the function, the slot is built on first use, so a date asked for during static
// initialisation finds it ready.
std::function<TDateTime()>& ClockSlot()
{
    static std::function<TDateTime()> clock;
    return clock;
}

QDate DayOf(TDateTime d)
{
    return d.ToQDate();
}

TDateTime FromDay(const QDate& date)
{
    return TDateTime::FromQDate(date);
}

bool IsLastDayOfMonth(const QDate& date)
{
    return date.day() == date.daysInMonth();
}

} // namespace

TDateTime Today()
{
    return Now().DatePart();
}

TDateTime Now()
{
    const auto& clock = ClockSlot();
    if (clock)
        return clock();
    return TDateTime::FromQDateTime(QDateTime::currentDateTime());
}

void SetTodayClock(std::function<TDateTime()> clock)
{
    ClockSlot() = std::move(clock);
}

TDateTime FirstDayOfMonth(TDateTime d)
{
    // By the day count, not through QDate: the calculation asks it for
    // every result it reads. A value without a day gives 0.
    int year = 0, month = 0, day = 0;
    d.Decode(year, month, day);
    TDateTime first;
    TDateTime::TryFromDate(year, month, 1, first);
    return first;
}

TDateTime LastDayOfMonth(TDateTime d)
{
    if (d.IsZero())
        return TDateTime();
    int year = 0, month = 0, day = 0;
    d.Decode(year, month, day);
    TDateTime last;
    TDateTime::TryFromDate(year, month, DaysInMonthOf(year, month), last);
    return last;
}

TDateTime FirstDayOfYear(TDateTime d)
{
    return FromDay(QDate(DayOf(d).year(), 1, 1));
}

TDateTime LastDayOfYear(TDateTime d)
{
    return FromDay(QDate(DayOf(d).year(), 12, 31));
}

TDateTime FirstDayOfPrevMonth(TDateTime d)
{
    // Going to the first day before stepping back leaves no day to cut: 31.03 becomes 01.03, then
    // 01.02.
    return FromDay(DayOf(FirstDayOfMonth(d)).addMonths(-1));
}

TDateTime LastDayOfPrevMonth(TDateTime d)
{
    return FirstDayOfMonth(d) - 1;
}

int DaysInMonthOf(int year, int month)
{
    if (month < 1 || month > 12)
        return 0;
    return QDate(year, month, 1).daysInMonth();
}

TDateTime MakeDate(int year, int month, int day)
{
    // Floor division, so that month 0 is December of the year before.
    const int m0 = month - 1;
    // Month 0 gives m0 = -1, a shift of -(12 / 12) = -1 and m = 12; month -12 gives m0 = -13, a
    // shift of -2 and again m = 12. Plain division would round towards zero and leave m below 1.
    const int yearShift = m0 >= 0 ? m0 / 12 : -((-m0 + 11) / 12);
    const long long y = static_cast<long long>(year) + yearShift;
    const int m = m0 - yearShift * 12 + 1;
    if (y >= 1 && y <= 9999) {
        QDate result = QDate(static_cast<int>(y), m, 1).addDays(static_cast<qint64>(day) - 1);
        // The year is checked again because the days can carry the date over either end of the
        // range.
        if (result.year() >= 1 && result.year() <= 9999)
            return FromDay(result);
    }
    throw Exception(QStringLiteral("Неверная дата: год %1, месяц %2, день %3").arg(year).arg(month).arg(day));
}

TDateTime IncMonthEx(int months, TDateTime d)
{
    if (months == 0)
        return d;
    const QDate q = DayOf(d);
    const QDate first = QDate(q.year(), q.month(), 1).addMonths(months);
    const int len = first.daysInMonth();
    // 30.04 is a last day, so one month on it becomes 31.05; 30.01 is not, so in a common year it
    // is cut to min(30, 28), giving 28.02.
    const int day = IsLastDayOfMonth(q) ? len : std::min(q.day(), len);
    return FromDay(QDate(first.year(), first.month(), day));
}

int DatePart(const QString& code, TDateTime d)
{
    const QDate q = DayOf(d);
    const QString c = code.toLower();
    if (c == u"yy")
        return q.year();
    if (c == u"mm")
        return q.month();
    if (c == u"dd")
        return q.day();
    if (c == u"qq")
        return (q.month() - 1) / 3 + 1;
    return 0;
}

int MonthDiff(TDateTime d1, TDateTime d2)
{
    const QDate a = DayOf(d1);
    const QDate b = DayOf(d2);
    return (b.year() * 12 + b.month()) - (a.year() * 12 + a.month());
}

int MonthsBetween(TDateTime d1, TDateTime d2)
{
    const QDate a = DayOf(d1);
    const QDate b = DayOf(d2);
    if (a.day() == b.day() || (IsLastDayOfMonth(a) && IsLastDayOfMonth(b)))
        return MonthDiff(d1, d2);
    // A caller cannot tell this 0 from that of two dates that line up within one month.
    return 0;
}

void DateDiffYMD(TDateTime d1, TDateTime d2, int& years, int& months, int& days)
{
    QDate s = DayOf(d1);
    QDate e = DayOf(d2);
    if (e < s)
        std::swap(s, e);
    years = e.year() - s.year();
    months = 0;
    days = 0;
    // From 15.11.2023 to 10.02.2024: the year difference 1 drops to 0 and months become 12 + 2 -
    // 11 = 3; day 10 is before 15, so a month is lent, leaving 2 months and 30 - 5 = 25 days.
    if (e.month() < s.month()) {
        months = 12;
        --years;
    }
    months += e.month() - s.month();
    if (e.day() < s.day()) {
        days = s.daysInMonth();
        // Here both dates share a month and the end has the earlier day, so it lies in a later
        // year and years is at least 1 before the loan.
        if (months == 0) {
            --years;
            months = 11;
        } else {
            --months;
        }
    }
    days += e.day() - s.day();
}
