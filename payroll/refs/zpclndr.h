#pragma once

#include "platform/datetime.h"
#include "platform/exception.h"

#include <QList>
#include <QString>

#include <array>
#include <memory>
#include <vector>

class TIntArray;
class TTableRec;
class TZpAllClndr;
class TZpClndr;
class TZpYear;

// The calendar error: an unknown calendar, a failed save.
class EZpClndrExcept : public Exception {
public:
    using Exception::Exception;
};

// The working-time norm of a day. A day is a working day when either part is
// not zero.
struct TZpDayNorm {
    quint8 Hours = 0;
    quint8 Mins = 0;
    bool IsWorkDay() const { return Hours != 0 || Mins != 0; }
    friend bool operator==(TZpDayNorm, TZpDayNorm) = default;
};

// A day as callers see it.
struct TZpDay {
    bool Holiday = false;
    quint8 WeekDay = 0;  // 1 Monday .. 7 Sunday
    bool DayOff = false; // no norm
    quint8 Hours = 0;
    quint8 Mins = 0;
};

// Holiday codes: month * 65536 + day.
inline constexpr int HolidayCode(int month, int day)
{
    return month * 65536 + day;
}

// The stored rows of one month of a calendar year.
struct TZpMonthRow {
    int Month = 0;
    int Hol = 0; // bit d-1: day d is a holiday
    QList<int> Hours;
    QList<int> Mins;
    int MaskOf = 0;
};

// A view of one month of a year: read and write its days.
class TZpMonth {
public:
    explicit TZpMonth(TZpYear& year) : year_(year) {}
    int Month() const { return month_; }
    void SetMonth(int month) { month_ = month; }
    TZpYear& Year() const { return year_; }

    int DaysInMonth() const;
    int FirstWeekDay() const;
    // Days 1..DaysInMonth; others throw EZpClndrExcept.
    void GetDay(int day, TZpDay& out) const;
    // Stores the holiday mark, hours and minutes; the other members are ignored.
    void SetDay(int day, const TZpDay& value);

private:
    TZpYear& year_;
    int month_ = 1;
};

// One year of a calendar: the norm and holiday mark of every day, and the
// template positions that let neighbouring years continue the template.
class TZpYear {
public:
    TZpYear(TZpClndr& calendar, int year);
    TZpYear(const TZpYear&) = delete;
    TZpYear& operator=(const TZpYear&) = delete;

    int Year() const { return year_; }
    int DayCount() const { return dayCount_; }
    TZpClndr& Calendar() const { return calendar_; }
    // Days of the year before the month (MonthStart(1) = 0).
    int MonthStart(int month) const { return start_[size_t(month)]; }
    // The template position of 1 January (month 1), or of the last day of the
    // month before (months 2..12).
    int MaskOf(int month) const { return maskOf_[size_t(month)]; }

    // The shared month view, set to the month.
    TZpMonth& Month(int month);

    // Day of the year 1..DayCount.
    TZpDayNorm Norm(int dayOfYear) const { return norms_[size_t(dayOfYear - 1)]; }
    void SetNorm(int dayOfYear, TZpDayNorm norm);
    bool IsHoliday(int dayOfYear) const { return holidays_[size_t(dayOfYear - 1)]; }
    void SetHoliday(int dayOfYear, bool on);
    int DayOfYear(int month, int day) const { return MonthStart(month) + day; }

    // Fills every day from the template. A start position (1..N) is the
    // position of 1 January; 0 continues the neighbouring year the calendar
    // holds (the one before, else backwards from the one after), else starts
    // at the weekday of 1 January. Then the year's holidays are marked anew.
    void FillFromTemplate(int startPosition);
    // Sets the holiday marks of the codes (month * 65536 + day); never clears.
    void MarkHolidays(const TIntArray& list);
    void ClearNormCache() { cacheValid_ = false; }
    // Working days of the month from the first day (0 is taken as 1) to the
    // month's end; hours = hours + minutes / 60 of those days.
    int GetMonthNorm(int month, int firstDay, double& hours);

    // The minimum wage of the month in the registry; 0 for a month outside
    // 1..12 or without a registry. Setting does nothing then.
    qint64 GetMinZp(int month) const;
    void SetMinZp(int month, qint64 value);

    // The stored rows of the year replace the template's days.
    void ReadMonths(const QList<TZpMonthRow>& rows);
    // The month's stored row as the save writes it.
    TZpMonthRow MonthRow(int month) const;

    // True when the days differ from what the database holds (never stored,
    // filled anew or a day set since the last read or save).
    bool Modified() const { return modified_; }
    void SetModified(bool on) { modified_ = on; }

private:
    void Init();
    TZpClndr& calendar_;
    int year_;
    int dayCount_ = 365;
    std::vector<TZpDayNorm> norms_;
    std::vector<bool> holidays_;
    std::array<int, 14> start_{};
    std::array<int, 13> maskOf_{};
    TZpMonth month_{*this};
    bool cacheValid_ = false;
    int cacheMonth_ = 0;
    int cacheFirstDay_ = 0;
    int cacheCount_ = 0;
    double cacheHours_ = 0;
    bool modified_ = true;
    friend class TZpClndr;
};

// A work calendar: its template of day norms and the years it holds. Years
// are read from ZpLClnd by LoadYears; any other year a date operation needs is
// generated from the template (and not stored until the calendar is saved).
class TZpClndr {
public:
    static const QString kDefaultTemplate; // "8:12;8:12;8:12;8:12;8:12;0;0"

    // The registry gives the holidays and minimum wages (none: no holidays);
    // the database is where the calendar reads and writes (empty: current).
    explicit TZpClndr(TZpAllClndr* registry = nullptr, const QString& databaseName = QString());
    ~TZpClndr();
    TZpClndr(const TZpClndr&) = delete;
    TZpClndr& operator=(const TZpClndr&) = delete;

    int ID = 0;
    QString Shifr;
    QString Name;
    TZpAllClndr* Registry() const { return registry_; }

    const QString& TemplateText() const { return templateText_; }
    const std::vector<TZpDayNorm>& Template() const { return template_; }
    int TemplateLength() const { return int(template_.size()); }
    // Installs the template text ("h" or "h:m" items separated by ";"; empty
    // means the default); false leaves the template as it was.
    bool SetTemplate(const QString& text);

    // Reads the calendar's stored years (all years held before are dropped).
    void LoadYears();
    void ClearYears();
    int YearCount() const { return int(years_.size()); }
    TZpYear* YearAt(int index) const { return years_[size_t(index)].get(); }
    // The held year or nullptr; never loads.
    TZpYear* FindYear(int year) const;
    // Adds the year generated from the template (replacing a held one).
    TZpYear& AddYear(int year);
    // The held year, or one generated from the template.
    TZpYear& YearOf(int year);

    // Working days of the month and their hours.
    int GetMonthNorm(int year, int month, double& hours, int firstDay = 1);
    int GetDateMonthNorm(int firstDay, double& hours, TDateTime date);
    void GetDayNorm(TDateTime date, TZpDay& day);
    // Days from..to inclusive (holidays only when countHolidays); 0 when a
    // date is empty or to is before from.
    int CountDays(bool countHolidays, TDateTime from, TDateTime to);
    // Working days from..to inclusive; 0 when to is before from.
    int CountWorkDays(TDateTime from, TDateTime to);
    // The date of the count-th counted day, from itself the first candidate:
    // working days only, or every day but (unless countHolidays) holidays.
    // count <= 0 gives from. Throws EZpClndrExcept when two years pass
    // without a day that counts.
    TDateTime DateAfterDays(int count, bool workDaysOnly, bool countHolidays, TDateTime from);

    // Writes, in one transaction, the held years whose days changed (or were
    // never stored) and, for those years, the holidays and minimum wages that
    // this program changed; then the registry reloads its holidays. The key
    // comes from the record's ID. Throws EZpClndrExcept when another user
    // changed the same holidays or minimum wages meanwhile (nothing is
    // written), and the query wrapper's error on a database failure.
    void Save(const TTableRec& headerRecord);
    void SaveById(int id);
    // Deletes the stored months of every held year, in one transaction.
    void DeleteYears(const TTableRec& headerRecord);
    void DeleteYearsById(int id);

private:
    TZpAllClndr* registry_;
    QString databaseName_;
    QString templateText_;
    std::vector<TZpDayNorm> template_;
    std::vector<std::unique_ptr<TZpYear>> years_;
    mutable TZpYear* lastYear_ = nullptr;
};

// Parses a template text; false when it does not parse.
bool ParseClndrTemplate(const QString& text, std::vector<TZpDayNorm>& items);
