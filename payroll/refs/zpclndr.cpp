/*
 * Turns a calendar's repeating template of day lengths into years of day norms and answers
 * questions on working time from them. TZpClndr owns the years, and YearOf creates one that is
 * missing, so counting days or asking for a norm can add years. A new year is filled from the
 * template, joined to the cycle of a neighbouring year, and LoadYears then lays the stored months
 * over it. Holidays are flags kept apart from the norms; their lists and the wages come from the
 * registry, which must hold them before years are built.
 */
#include "payroll/refs/zpclndr.h"

#include "libmain/containers/intarray.h"
#include "payroll/refs/zpallclndr.h"
#include "payroll/refs/zpclndrstore.h"

#include <QDate>

#include <algorithm>

const QString TZpClndr::kDefaultTemplate = QStringLiteral("8:12;8:12;8:12;8:12;8:12;0;0");

namespace {

int WeekDayOf(int year, int month, int day)
{
    return QDate(year, month, day).dayOfWeek();
}

// Positions run 1..n around the cycle.
int WrapPosition(int position, int n)
{
    // C++ keeps the sign of the remainder, so n is added before the second one: in a cycle of 7,
    // position 0 gives 7 and 8 gives 1. n must not be 0, which ParseClndrTemplate ensures by
    // refusing an empty list.
    return ((position - 1) % n + n) % n + 1;
}

// Throws for a day outside the year: a caller's fault, never silent.
void CheckDay(const TZpYear& year, int dayOfYear)
{
    if (dayOfYear < 1 || dayOfYear > year.DayCount())
        throw EZpClndrExcept(QStringLiteral("Неверный день %1 года %2").arg(dayOfYear).arg(year.Year()));
}

} // namespace

// Reads one character at a time, gathering digits until ':' ends the hours or ';' ends an item:
// "8:12;0" gives 8 h 12 min and then 0 h. The work is done on a local list, so items is untouched
// on failure.
bool ParseClndrTemplate(const QString& text, std::vector<TZpDayNorm>& items)
{
    std::vector<TZpDayNorm> parsed;
    TZpDayNorm current;
    QString digits;
    bool inMinutes = false;
    auto take = [&digits](quint8& target) {
        // An empty number, as in ";8", and one over 255, which the byte could not hold, are
        // refused.
        if (digits.isEmpty())
            return false;
        bool ok = false;
        const int value = digits.toInt(&ok);
        if (!ok || value > 255)
            return false;
        target = quint8(value);
        digits.clear();
        return true;
    };
    for (QChar c : text) {
        if (c.isDigit() && c.unicode() < 128) {
            digits += c;
        } else if (c == u':') {
            if (!take(current.Hours))
                return false;
            inMinutes = true;
        } else if (c == u';') {
            if (!take(inMinutes ? current.Mins : current.Hours))
                return false;
            parsed.push_back(current);
            current = TZpDayNorm();
            inMinutes = false;
        } else {
            return false;
        }
    }
    if (!digits.isEmpty()) {
        if (!take(inMinutes ? current.Mins : current.Hours))
            return false;
        parsed.push_back(current);
    }
    // A text of no item would leave the cycle empty.
    if (parsed.empty())
        return false;
    items = std::move(parsed);
    return true;
}

// TZpMonth

int TZpMonth::DaysInMonth() const
{
    return year_.MonthStart(month_ + 1) - year_.MonthStart(month_);
}

int TZpMonth::FirstWeekDay() const
{
    return WeekDayOf(year_.Year(), month_, 1);
}

void TZpMonth::GetDay(int day, TZpDay& out) const
{
    if (day < 1 || day > DaysInMonth())
        throw EZpClndrExcept(QStringLiteral("Неверный день %1 месяца %2").arg(day).arg(month_));
    const int d = year_.DayOfYear(month_, day);
    const TZpDayNorm norm = year_.Norm(d);
    // Holiday comes from the flags and DayOff from the norm, so a day can be either, both or
    // neither.
    out.Holiday = year_.IsHoliday(d);
    out.WeekDay = quint8(WeekDayOf(year_.Year(), month_, day));
    out.DayOff = !norm.IsWorkDay();
    out.Hours = norm.Hours;
    out.Mins = norm.Mins;
}

void TZpMonth::SetDay(int day, const TZpDay& value)
{
    if (day < 1 || day > DaysInMonth())
        throw EZpClndrExcept(QStringLiteral("Неверный день %1 месяца %2").arg(day).arg(month_));
    const int d = year_.DayOfYear(month_, day);
    year_.SetNorm(d, TZpDayNorm{value.Hours, value.Mins});
    year_.SetHoliday(d, value.Holiday);
}

// TZpYear

TZpYear::TZpYear(TZpClndr& calendar, int year) : calendar_(calendar), year_(year)
{
    Init();
}

void TZpYear::Init()
{
    maskOf_.fill(0);
    maskOf_[1] = WeekDayOf(year_, 1, 1);
    start_[1] = 0;
    // start_[m] is the number of days before month m: 0, 31, then 59 or 60. The extra entry 13
    // gives December its end and the year its length.
    for (int m = 1; m <= 12; ++m)
        start_[size_t(m + 1)] = start_[size_t(m)] + QDate(year_, m, 1).daysInMonth();
    dayCount_ = start_[13];
    norms_.assign(size_t(dayCount_), TZpDayNorm());
    holidays_.assign(size_t(dayCount_), false);
    FillFromTemplate(0);
    ClearNormCache();
}

TZpMonth& TZpYear::Month(int month)
{
    if (month < 1 || month > 12)
        throw EZpClndrExcept(QStringLiteral("Неверный месяц %1").arg(month));
    // One object is moved from month to month, so a reference kept from an earlier call now shows
    // the new month.
    month_.SetMonth(month);
    return month_;
}

void TZpYear::SetNorm(int dayOfYear, TZpDayNorm norm)
{
    CheckDay(*this, dayOfYear);
    if (norms_[size_t(dayOfYear - 1)] == norm)
        return;
    norms_[size_t(dayOfYear - 1)] = norm;
    modified_ = true;
    ClearNormCache();
}

void TZpYear::SetHoliday(int dayOfYear, bool on)
{
    CheckDay(*this, dayOfYear);
    // The norm cache stays valid, since GetMonthNorm does not look at holidays.
    holidays_[size_t(dayOfYear - 1)] = on;
}

// Walks the cycle over the year. A startPosition above 0 is the template position of 1 January; 0
// works it out from a neighbouring year or, failing that, from maskOf_[1], which Init sets to the
// weekday, so the first item of a seven-day template falls on Monday.
void TZpYear::FillFromTemplate(int startPosition)
{
    const std::vector<TZpDayNorm>& items = calendar_.Template();
    const int n = int(items.size());
    int position = startPosition;
    int day = 1;
    int step = 1;
    if (startPosition == 0) {
        const TZpYear* before = calendar_.FindYear(year_ - 1);
        const TZpYear* after = calendar_.FindYear(year_ + 1);
        if (!before && after) {
            // Only the next year exists: the walk goes back from 31 December, which takes the
            // position before that year's 1 January.
            day = dayCount_;
            step = -1;
            position = after->maskOf_[1] - 1;
        } else if (before) {
            // maskOf_[12] is the position of 30 November, 32 days before the next 1 January. In a
            // cycle of 7 with 30 November 2023 at 4 (Thursday), (4 + 31) % 7 + 1 = 1, so 2024
            // starts on Monday's item.
            position = (before->maskOf_[12] + 31) % n + 1;
        } else {
            position = maskOf_[1];
        }
    }
    for (int walked = 0; walked < dayCount_; ++walked, day += step, position += step) {
        position = WrapPosition(position, n);
        norms_[size_t(day - 1)] = items[size_t(position - 1)];
        if (day == 1)
            maskOf_[1] = position;
        // start_[m] is also the last day of the month before m, so for months 2..12 maskOf_ holds
        // that day's position, while maskOf_[1] is that of 1 January itself. The start taken from
        // the previous year relies on this difference.
        for (int m = 2; m <= 12; ++m)
            if (start_[size_t(m)] == day)
                maskOf_[size_t(m)] = position;
    }
    std::fill(holidays_.begin(), holidays_.end(), false);
    if (TZpAllClndr* registry = calendar_.Registry())
        MarkHolidays(registry->GetHolidays(year_));
    modified_ = true;
    ClearNormCache();
}

void TZpYear::MarkHolidays(const TIntArray& list)
{
    for (int i = 0; i < list.Count(); ++i) {
        const int code = list[i];
        // A code is month * 65536 + day: 131095 gives 2 and 23, that is 23 February.
        const int month = code / 65536;
        const int day = code % 65536;
        // A code that names no day of this year (29 February of a common
        // year, a mistyped code) marks nothing.
        if (month < 1 || month > 12 || day < 1 || day > start_[size_t(month + 1)] - start_[size_t(month)])
            continue;
        holidays_[size_t(DayOfYear(month, day) - 1)] = true;
    }
}

int TZpYear::GetMonthNorm(int month, int firstDay, double& hours)
{
    if (month < 1 || month > 12)
        throw EZpClndrExcept(QStringLiteral("Неверный месяц %1").arg(month));
    if (firstDay <= 0)
        firstDay = 1;
    // One result is kept; whatever changes a norm must call ClearNormCache, or this returns the
    // old sum.
    if (cacheValid_ && cacheMonth_ == month && cacheFirstDay_ == firstDay) {
        hours = cacheHours_;
        return cacheCount_;
    }
    int count = 0;
    int sumHours = 0;
    int sumMins = 0;
    const int days = start_[size_t(month + 1)] - start_[size_t(month)];
    for (int d = firstDay; d <= days; ++d) {
        const TZpDayNorm norm = norms_[size_t(DayOfYear(month, d) - 1)];
        if (!norm.IsWorkDay())
            continue;
        ++count;
        sumHours += norm.Hours;
        sumMins += norm.Mins;
    }
    cacheValid_ = true;
    cacheMonth_ = month;
    cacheFirstDay_ = firstDay;
    cacheCount_ = count;
    // Minutes are summed whole and divided once: two days of 8:12 give 16 + 24 / 60 = 16.4.
    cacheHours_ = sumHours + sumMins / 60.0;
    hours = cacheHours_;
    return count;
}

qint64 TZpYear::GetMinZp(int month) const
{
    TZpAllClndr* registry = calendar_.Registry();
    if (!registry || month < 1 || month > 12)
        return 0;
    return registry->GetMinZp(year_, month).Raw();
}

void TZpYear::SetMinZp(int month, qint64 value)
{
    TZpAllClndr* registry = calendar_.Registry();
    if (!registry || month < 1 || month > 12)
        return;
    registry->SetMinZp(year_, month, Currency::FromRaw(value));
}

void TZpYear::ReadMonths(const QList<TZpMonthRow>& rows)
{
    for (const TZpMonthRow& row : rows) {
        // Months outside 1..12 cannot be placed in the year: they are skipped.
        if (row.Month < 1 || row.Month > 12)
            continue;
        maskOf_[size_t(row.Month)] = row.MaskOf;
        const int days = start_[size_t(row.Month + 1)] - start_[size_t(row.Month)];
        for (int d = 1; d <= days; ++d) {
            const int i = DayOfYear(row.Month, d) - 1;
            // value gives 0 for a day the row's list is too short for, and clamp keeps a number
            // out of range from wrapping round in the byte.
            norms_[size_t(i)].Hours = quint8(std::clamp(row.Hours.value(d - 1), 0, 255));
            norms_[size_t(i)].Mins = quint8(std::clamp(row.Mins.value(d - 1), 0, 255));
            // Bit 0 is day 1: a Hol of 5 marks days 1 and 3.
            holidays_[size_t(i)] = (row.Hol >> (d - 1)) & 1;
        }
    }
    if (TZpAllClndr* registry = calendar_.Registry())
        MarkHolidays(registry->GetHolidays(year_));
    modified_ = false;
    ClearNormCache();
}

TZpMonthRow TZpYear::MonthRow(int month) const
{
    TZpMonthRow row;
    row.Month = month;
    row.MaskOf = maskOf_[size_t(month)];
    for (int d = 1; d <= start_[size_t(month + 1)] - start_[size_t(month)]; ++d) {
        const TZpDayNorm norm = norms_[size_t(DayOfYear(month, d) - 1)];
        row.Hours.append(norm.Hours);
        row.Mins.append(norm.Mins);
    }
    return row;
}

// TZpClndr

TZpClndr::TZpClndr(TZpAllClndr* registry, const QString& databaseName)
    : registry_(registry), databaseName_(databaseName.isEmpty() && registry ? registry->DatabaseName() : databaseName)
{
    SetTemplate(QString());
}

TZpClndr::~TZpClndr() = default;

// Years already built are not refilled: a new template reaches them only through FillFromTemplate.
bool TZpClndr::SetTemplate(const QString& text)
{
    const QString source = text.trimmed().isEmpty() ? kDefaultTemplate : text.trimmed();
    if (source == templateText_ && !template_.empty())
        return true;
    std::vector<TZpDayNorm> items;
    if (!ParseClndrTemplate(source, items))
        return false;
    templateText_ = source;
    template_ = std::move(items);
    return true;
}

void TZpClndr::ClearYears()
{
    years_.clear();
    lastYear_ = nullptr;
}

TZpYear* TZpClndr::FindYear(int year) const
{
    if (lastYear_ && lastYear_->Year() == year)
        return lastYear_;
    for (const auto& y : years_)
        if (y->Year() == year) {
            lastYear_ = y.get();
            return lastYear_;
        }
    return nullptr;
}

TZpYear& TZpClndr::AddYear(int year)
{
    auto same = std::find_if(years_.begin(), years_.end(), [year](const auto& y) { return y->Year() == year; });
    if (same != years_.end()) {
        // The constructor called below looks up the neighbouring years through FindYear, which
        // reads lastYear_, so it must not point at the erased year.
        if (lastYear_ == same->get())
            lastYear_ = nullptr;
        years_.erase(same);
    }
    years_.push_back(std::make_unique<TZpYear>(*this, year));
    lastYear_ = years_.back().get();
    return *lastYear_;
}

TZpYear& TZpClndr::YearOf(int year)
{
    if (TZpYear* y = FindYear(year))
        return *y;
    return AddYear(year);
}

void TZpClndr::LoadYears()
{
    ClearYears();
    const QMap<int, QList<TZpMonthRow>> stored = ReadCalendarMonths(databaseName_, ID);
    // Months without a stored row keep the norms that AddYear filled from the template.
    for (auto it = stored.begin(); it != stored.end(); ++it)
        AddYear(it.key()).ReadMonths(it.value());
}

int TZpClndr::GetMonthNorm(int year, int month, double& hours, int firstDay)
{
    return YearOf(year).GetMonthNorm(month, firstDay, hours);
}

int TZpClndr::GetDateMonthNorm(int firstDay, double& hours, TDateTime date)
{
    int y, m, d;
    date.Decode(y, m, d);
    // The day of the date is not used; firstDay alone sets where the sum begins.
    return GetMonthNorm(y, m, hours, firstDay);
}

void TZpClndr::GetDayNorm(TDateTime date, TZpDay& day)
{
    int y, m, d;
    date.Decode(y, m, d);
    YearOf(y).Month(m).GetDay(d, day);
}

namespace {

// Walks the days from..to inclusive year by year and counts those the
// predicate accepts (given the year and the day of the year).
template <class Pred>
int CountOver(TZpClndr& calendar, TDateTime from, TDateTime to, Pred counts)
{
    const QDate first = from.ToQDate();
    const QDate last = to.ToQDate();
    int total = 0;
    for (int y = first.year(); y <= last.year(); ++y) {
        TZpYear& year = calendar.YearOf(y);
        // From 30 December 2023 to 2 January 2024 the walk takes days 364..365 and then 1..2: 4
        // days.
        const int d1 = y == first.year() ? first.dayOfYear() : 1;
        const int d2 = y == last.year() ? last.dayOfYear() : year.DayCount();
        for (int d = d1; d <= d2; ++d)
            if (counts(year, d))
                ++total;
    }
    return total;
}

} // namespace

int TZpClndr::CountDays(bool countHolidays, TDateTime from, TDateTime to)
{
    if (from.IsZero() || to.IsZero() || to.DatePart() < from.DatePart())
        return 0;
    return CountOver(*this, from, to,
                     [countHolidays](const TZpYear& y, int d) { return countHolidays || !y.IsHoliday(d); });
}

int TZpClndr::CountWorkDays(TDateTime from, TDateTime to)
{
    if (to.DatePart() < from.DatePart())
        return 0;
    // Only the norm decides: a holiday whose norm is that of a working day counts.
    return CountOver(*this, from, to, [](const TZpYear& y, int d) { return y.Norm(d).IsWorkDay(); });
}

TDateTime TZpClndr::DateAfterDays(int count, bool workDaysOnly, bool countHolidays, TDateTime from)
{
    if (count <= 0)
        return from;
    // The start day itself can be counted: in a Monday-to-Friday calendar, 2 working days from a
    // Friday end on Monday.
    QDate date = from.ToQDate();
    int counted = 0;
    int sinceCounted = 0;
    // A calendar without a day that counts would never reach the count.
    constexpr int kGiveUpAfter = 2 * 366;
    while (true) {
        TZpYear& year = YearOf(date.year());
        const int d = date.dayOfYear();
        const bool counts = workDaysOnly ? year.Norm(d).IsWorkDay() : (countHolidays || !year.IsHoliday(d));
        if (counts) {
            sinceCounted = 0;
            if (++counted == count)
                return TDateTime::FromQDate(date);
        } else if (++sinceCounted > kGiveUpAfter) {
            // Reached at the 733rd day in a row that does not count; a counted day starts the run
            // again.
            throw EZpClndrExcept(QStringLiteral("В календаре %1 нет дней для отсчета").arg(Shifr));
        }
        date = date.addDays(1);
    }
}

void TZpClndr::Save(const TTableRec& headerRecord)
{
    SaveById(CalendarKeyOf(headerRecord));
}

void TZpClndr::SaveById(int id)
{
    ID = id;
    // If this throws, the years keep their modified marks.
    SaveCalendar(*this, databaseName_);
    for (const auto& y : years_)
        y->SetModified(false);
    // The registry's year entries are replaced here; holiday flags already set in the loaded years
    // stay as they are.
    if (registry_)
        registry_->ReloadHolidays();
}

void TZpClndr::DeleteYears(const TTableRec& headerRecord)
{
    DeleteYearsById(CalendarKeyOf(headerRecord));
}

void TZpClndr::DeleteYearsById(int id)
{
    ID = id;
    QList<int> years;
    // Only the years loaded in this object are named for deletion, and they stay in memory
    // afterwards.
    for (const auto& y : years_)
        years.append(y->Year());
    DeleteCalendarYears(databaseName_, id, years);
    if (registry_)
        registry_->ReloadHolidays();
}
