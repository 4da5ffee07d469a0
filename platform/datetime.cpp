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

} // namespace

TDateTime TDateTime::FromDate(int year, int month, int day)
{
    QDate date(year, month, day);
    if (!date.isValid())
        throw Exception(QStringLiteral("Неверная дата: %1.%2.%3").arg(day).arg(month).arg(year));
    return TDateTime(static_cast<double>(kEpoch.daysTo(date)));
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
