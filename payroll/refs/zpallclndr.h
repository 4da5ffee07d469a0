#pragma once

#include "libmain/containers/intarray.h"
#include "payroll/refs/zpclndr.h"
#include "platform/currency.h"

#include <QString>

#include <array>
#include <memory>
#include <vector>

class TLwQuery;

// The holidays and the minimum wage of each month of one year, with the
// values last read from the database, so that a save writes only what this
// program changed and can tell when another user changed the same values.
class TYearPraz {
public:
    explicit TYearPraz(int year) : Year(year) {}
    int Year;
    TIntArray Holidays;
    std::array<Currency, 12> MinZp{};

    // What the database held at the last read or save; HasRow false: no row.
    bool HasRow = false;
    QString StoredDays;
    std::array<Currency, 12> StoredMinZp{};
    bool HolidaysChanged() const;
    bool MinZpChanged(int month) const;
    bool Changed() const;
    void MarkStored();
};

// All work calendars of the program, with the holidays and minimum wages of
// the years. Reloaded from the database only when the calendars' change
// marker (ZpSetChg, tag "ZpHClnd") moved, so callers refresh before use.
// Main thread only.
class TZpAllClndr {
public:
    // The database it reads (empty: the current one).
    explicit TZpAllClndr(const QString& databaseName = QString());
    ~TZpAllClndr();
    TZpAllClndr(const TZpAllClndr&) = delete;
    TZpAllClndr& operator=(const TZpAllClndr&) = delete;

    const QString& DatabaseName() const { return databaseName_; }

    // Reloads every calendar unless IsCurrent.
    void Refresh();
    // Reads the change marker; true when it has not moved since the
    // calendars were last loaded. Asking does not count as loading, so a
    // Refresh after it still reloads.
    bool IsCurrent();
    // Throws EZpClndrExcept "Не найден календарь с кодом <code>".
    TZpClndr& FindByCode(int code);
    int Count() const { return int(calendars_.size()); }
    TZpClndr& Item(int index) const { return *calendars_[size_t(index)]; }

    // Re-reads the years' holidays and minimum wages and the default list.
    // A days text that is no list of numbers throws.
    void ReloadHolidays();
    const TIntArray& DefaultHolidays() const { return defaultHolidays_; }
    // The year's list, or the default list when the year has no entry: the
    // registry's own, so a change reaches the registry.
    TIntArray& GetHolidays(int year);
    // The year's entry (nullptr when none) / created with a copy of the
    // default list.
    TYearPraz* FindYear(int year) const;
    TYearPraz& EnsureYear(int year);
    int YearEntryCount() const { return int(years_.size()); }

    // Minimum wage of a month (1..12) as a money amount; 0 without an entry.
    Currency GetMinZp(int year, int month) const;
    // A year without an entry gets one with a copy of the default list.
    void SetMinZp(int year, int month, Currency value);
    Currency GetYearMinZpSum(int year) const;

    // The text of the built-in default holiday list.
    static QString BuiltInHolidayText();

private:
    QString databaseName_;
    std::unique_ptr<TLwQuery> query_;
    qint64 lastChange_ = -1;
    qint64 seenChange_ = -1;
    TIntArray defaultHolidays_;
    std::vector<std::unique_ptr<TZpClndr>> calendars_;
    std::vector<std::unique_ptr<TYearPraz>> years_;
};

// The program's registry: created by CreateAllCalendars after the connection
// (holidays loaded, calendars at the first Refresh), freed by
// FreeAllCalendars. nullptr before.
TZpAllClndr* ZpAllClndr();
TZpAllClndr& CreateAllCalendars(const QString& databaseName = QString());
void FreeAllCalendars();
