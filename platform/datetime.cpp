#include "platform/datetime.h"

#include "platform/exception.h"

#include <cmath>

namespace {

// 30 December 1899, made at compile time: a date constant of another source,
// made while the program starts, may be made before this one would be.
constexpr QDate kEpoch = QDate::fromJulianDay(2415019);
constexpr qint64 kMsecPerDay = 86400000;

// The days a value may count either way: far beyond any calendar date the
// system shows (QDate ends in year 5874898 or so), and small enough that the
// milliseconds fit 64 bits. Values from files (a damaged date, 1e300, not a
// number) lie outside and have no day.
constexpr double kMaxDays = 1e11;

bool HasDay(double days)
{
    return std::isfinite(days) && std::fabs(days) < kMaxDays;
}

// Milliseconds since the epoch, as the system splits a value: the integral
// part counts days (negative before the epoch), the fraction's absolute value
// is the time of day. Only for a value that HasDay.
qint64 ToMsec(double days)
{
    double whole = std::trunc(days);
    double frac = std::fabs(days - whole);
    qint64 ms = static_cast<qint64>(std::llround(frac * kMsecPerDay));
    qint64 d = static_cast<qint64>(whole);
    if (ms >= kMsecPerDay) {
        ms -= kMsecPerDay;
        d += days < 0 ? -1 : 1;
    }
    return d * kMsecPerDay + (days < 0 ? -ms : ms);
}

// The days of years 1 to 9999, where the calendar is reckoned here by day
// numbers (the proleptic Gregorian calendar, as QDate's) instead of through
// QDate: a calculation converts dates by the hundred thousand. Other years
// (QDate counts no year 0) go through QDate.
constexpr int kFirstYear = 1;
constexpr int kLastYear = 9999;
constexpr qint64 kFirstDay = -693593; // 1 January 1
constexpr qint64 kLastDay = 2958465;  // 31 December 9999
// Days from 1 March of year 0 (of the proleptic count) to 30 December 1899.
constexpr qint64 kEpochFromMarch0 = 693899;

int DaysInMonth(int year, int month)
{
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && QDate::isLeapYear(year) ? 29 : kDays[month - 1];
}

// The day count of a date of years 1 to 9999 (valid): the year counted from
// March, so that the leap day ends it, in 400-year cycles of 146097 days.
qint64 DayNumber(int year, int month, int day)
{
    const int y = month <= 2 ? year - 1 : year;
    const int cycle = y / 400;
    const int yearOfCycle = y - cycle * 400;
    const int dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const int dayOfCycle = yearOfCycle * 365 + yearOfCycle / 4 - yearOfCycle / 100 + dayOfYear;
    return qint64(cycle) * 146097 + dayOfCycle - kEpochFromMarch0;
}

// The date of a day count between kFirstDay and kLastDay.
void DateOfDay(qint64 days, int& year, int& month, int& day)
{
    const qint64 fromMarch0 = days + kEpochFromMarch0;
    const int cycle = int(fromMarch0 / 146097);
    const int dayOfCycle = int(fromMarch0 - qint64(cycle) * 146097);
    const int yearOfCycle = (dayOfCycle - dayOfCycle / 1460 + dayOfCycle / 36524 - dayOfCycle / 146096) / 365;
    const int dayOfYear = dayOfCycle - (365 * yearOfCycle + yearOfCycle / 4 - yearOfCycle / 100);
    const int monthFromMarch = (5 * dayOfYear + 2) / 153;
    day = dayOfYear - (153 * monthFromMarch + 2) / 5 + 1;
    month = monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9;
    year = yearOfCycle + cycle * 400 + (month <= 2 ? 1 : 0);
}

} // namespace

TDateTime TDateTime::FromDate(int year, int month, int day)
{
    TDateTime date;
    if (!TryFromDate(year, month, day, date))
        throw Exception(QStringLiteral("Неверная дата: %1.%2.%3").arg(day).arg(month).arg(year));
    return date;
}

bool TDateTime::TryFromDate(int year, int month, int day, TDateTime& out)
{
    if (year >= kFirstYear && year <= kLastYear) {
        if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month))
            return false;
        out = TDateTime(static_cast<double>(DayNumber(year, month, day)));
        return true;
    }
    const QDate date(year, month, day);
    if (!date.isValid())
        return false;
    out = TDateTime(static_cast<double>(kEpoch.daysTo(date)));
    return true;
}

TDateTime TDateTime::FromTime(int hour, int minute, int second, int msec)
{
    QTime time(hour, minute, second, msec);
    if (!time.isValid())
        throw Exception(QStringLiteral("Неверное время: %1:%2:%3").arg(hour).arg(minute).arg(second));
    return TDateTime(time.msecsSinceStartOfDay() / double(kMsecPerDay));
}

TDateTime TDateTime::FromQDate(const QDate& date)
{
    if (!date.isValid())
        return TDateTime();
    return TDateTime(static_cast<double>(kEpoch.daysTo(date)));
}

TDateTime TDateTime::FromQDateTime(const QDateTime& value)
{
    if (!value.isValid())
        return TDateTime();
    double days = static_cast<double>(kEpoch.daysTo(value.date()));
    double frac = value.time().msecsSinceStartOfDay() / double(kMsecPerDay);
    // Before the epoch the fraction still counts forward from midnight,
    // and the integral part carries the sign.
    return TDateTime(days < 0 ? days - frac : days + frac);
}

TDateTime TDateTime::DatePart() const
{
    return TDateTime(std::trunc(days_));
}

TDateTime TDateTime::TimePart() const
{
    return TDateTime(std::fabs(days_ - std::trunc(days_)));
}

bool TDateTime::IsValid() const
{
    return HasDay(days_);
}

QDate TDateTime::ToQDate() const
{
    if (!HasDay(days_))
        return QDate();
    qint64 ms = ToMsec(days_);
    qint64 d = ms / kMsecPerDay;
    return kEpoch.addDays(d);
}

QTime TDateTime::ToQTime() const
{
    if (!HasDay(days_))
        return QTime();
    qint64 ms = ToMsec(days_);
    qint64 rest = ms % kMsecPerDay;
    if (rest < 0)
        rest = -rest;
    return QTime::fromMSecsSinceStartOfDay(static_cast<int>(rest));
}

QDateTime TDateTime::ToQDateTime() const
{
    return QDateTime(ToQDate(), ToQTime());
}

void TDateTime::Decode(int& year, int& month, int& day) const
{
    if (HasDay(days_)) {
        const qint64 d = ToMsec(days_) / kMsecPerDay;
        if (d >= kFirstDay && d <= kLastDay) {
            DateOfDay(d, year, month, day);
            return;
        }
    }
    ToQDate().getDate(&year, &month, &day);
}

void TDateTime::DecodeTime(int& hour, int& minute, int& second, int& msec) const
{
    QTime t = ToQTime();
    hour = t.hour();
    minute = t.minute();
    second = t.second();
    msec = t.msec();
}
