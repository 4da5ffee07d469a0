#pragma once

#include <QDate>
#include <QDateTime>
#include <QMetaType>
#include <QTime>

// A point in time as the system computes with it: days since 30.12.1899 with
// the time of day as the fraction. 0 means "no date". A value that means a day
// has no fraction.
class TDateTime {
public:
    constexpr TDateTime() = default;
    constexpr explicit TDateTime(double days) : days_(days) {}

    // Day count of the calendar date; throws Exception for an invalid date.
    static TDateTime FromDate(int year, int month, int day);
    // The same without the exception: false (out untouched) for an invalid date.
    static bool TryFromDate(int year, int month, int day, TDateTime& out);
    static TDateTime FromTime(int hour, int minute, int second = 0, int msec = 0);
    static TDateTime FromQDate(const QDate& date);          // invalid date → 0
    static TDateTime FromQDateTime(const QDateTime& value); // local wall time; invalid → 0

    constexpr double Value() const { return days_; }
    constexpr bool IsZero() const { return days_ == 0; }

    // The calendar day (time dropped) and the time of day (date dropped).
    TDateTime DatePart() const;
    TDateTime TimePart() const;

    // A value with a day: finite and within some hundred million years of
    // the epoch. Others (read from a damaged file) give an invalid QDate,
    // QTime and QDateTime.
    bool IsValid() const;
    QDate ToQDate() const;         // the day of the value (the zero date is 30.12.1899)
    QTime ToQTime() const;         // rounded to the millisecond
    QDateTime ToQDateTime() const; // wall time, no zone conversion

    void Decode(int& year, int& month, int& day) const;
    void DecodeTime(int& hour, int& minute, int& second, int& msec) const;

    friend constexpr TDateTime operator+(TDateTime a, double days) { return TDateTime(a.days_ + days); }
    friend constexpr TDateTime operator-(TDateTime a, double days) { return TDateTime(a.days_ - days); }
    friend constexpr double operator-(TDateTime a, TDateTime b) { return a.days_ - b.days_; }
    friend constexpr auto operator<=>(TDateTime a, TDateTime b) = default;

private:
    double days_ = 0;
};

Q_DECLARE_METATYPE(TDateTime)
