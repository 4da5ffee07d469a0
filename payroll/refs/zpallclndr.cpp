/*
 * Keeps the holiday lists, the monthly minimum wages and the work calendars in memory for the
 * program. A Refresh compares the change marker with the one of the last load and, when they
 * differ, rebuilds everything: first the holidays, then each calendar with its years. Wages and
 * lists belong to TYearPraz entries, which the calendars reach through this registry. A reload
 * destroys the old objects, so references and pointers to calendars or year entries do not outlive
 * it.
 */
#include "payroll/refs/zpallclndr.h"

#include "libmain/db/lwquery.h"
#include "libmain/db/querycloser.h"
#include "libmain/db/runquery.h"
#include "libmain/util/sqltext.h"

namespace {

std::unique_ptr<TZpAllClndr>& Registry()
{
    // Built at the first call, so it does not depend on the order in which static objects are set
    // up.
    static std::unique_ptr<TZpAllClndr> registry;
    return registry;
}

} // namespace

// TYearPraz

bool TYearPraz::HolidaysChanged() const
{
    return Holidays.GetCommaText() != StoredDays;
}

bool TYearPraz::MinZpChanged(int month) const
{
    // The month must be 1..12; it is not checked here.
    return MinZp[size_t(month - 1)] != StoredMinZp[size_t(month - 1)];
}

bool TYearPraz::Changed() const
{
    if (HolidaysChanged())
        return true;
    for (int m = 1; m <= 12; ++m)
        if (MinZpChanged(m))
            return true;
    return false;
}

void TYearPraz::MarkStored()
{
    HasRow = true;
    // Taken from the list, not from the text read, so that an equal list spelled differently in
    // the database does not later count as a change.
    StoredDays = Holidays.GetCommaText();
    StoredMinZp = MinZp;
}

// TZpAllClndr

TZpAllClndr::TZpAllClndr(const QString& databaseName)
    : databaseName_(databaseName), query_(std::make_unique<TLwQuery>(databaseName))
{}

// Defined here because the header only declares TLwQuery, and unique_ptr needs the full type to
// delete it.
TZpAllClndr::~TZpAllClndr() = default;

QString TZpAllClndr::BuiltInHolidayText()
{
    static const QString text = [] {
        TIntArray list;
        const int days[][2] = {{1, 1}, {1, 2},  {1, 3}, {1, 4}, {1, 5}, {1, 6},  {1, 7},
                               {1, 8}, {2, 23}, {3, 8}, {5, 1}, {5, 9}, {6, 12}, {11, 4}};
        for (const auto& d : days)
            list.Add(HolidayCode(d[0], d[1]));
        return list.GetCommaText();
    }();
    return text;
}

bool TZpAllClndr::IsCurrent()
{
    RunQueryLines(query_.get(), true, {QStringLiteral("SELECT zpSetsMarker('ZpHClnd')")});
    TQueryCloser closer(*query_);
    // A missing marker counts as 0, which still differs from the initial -1, so the first Refresh
    // loads.
    seenChange_ = query_->Field(0).IsNull() ? 0 : query_->Field(0).AsLargeInt();
    return seenChange_ == lastChange_;
}

void TZpAllClndr::Refresh()
{
    if (IsCurrent())
        return;
    // The marker read before the reload: a change made meanwhile is read by
    // the next Refresh.
    const qint64 marker = seenChange_;
    calendars_.clear();
    // Holidays first: the years of the calendars are marked from them.
    ReloadHolidays();
    RunQueryLines(query_.get(), true, {QStringLiteral("SELECT ID, Shifr, Name, Mask FROM ZpHClnd ORDER BY ID")});
    struct Header {
        int id;
        QString shifr, name, mask;
    };
    QList<Header> headers;
    {
        TQueryCloser closer(*query_);
        for (query_->First(); !query_->Eof(); query_->Next())
            headers.append({query_->Field(0).AsInteger(), query_->Field(1).AsString(), query_->Field(2).AsString(),
                            query_->Field(3).AsString()});
    }
    for (const Header& h : headers) {
        auto calendar = std::make_unique<TZpClndr>(this, databaseName_);
        calendar->ID = h.id;
        calendar->Shifr = h.shifr;
        calendar->Name = h.name;
        // A mask that does not parse leaves the default template: the
        // calendar stays usable and its card shows the text to correct.
        calendar->SetTemplate(h.mask);
        // Comes after ID and the template: LoadYears selects by ID, and a year is filled from the
        // template before its stored months are laid over it.
        calendar->LoadYears();
        calendars_.push_back(std::move(calendar));
    }
    // Set last: if a step above throws, the old marker stays and the next Refresh loads again.
    lastChange_ = marker;
}

TZpClndr& TZpAllClndr::FindByCode(int code)
{
    // Only loaded calendars are searched, so before the first Refresh every code throws.
    for (const auto& c : calendars_)
        if (c->ID == code)
            return *c;
    throw EZpClndrExcept(QStringLiteral("Не найден календарь с кодом %1").arg(code));
}

void TZpAllClndr::ReloadHolidays()
{
    years_.clear();
    defaultHolidays_.Clear();
    RunQueryLines(query_.get(), true,
                  {QStringLiteral("SELECT cYear, days, minzp1, minzp2, minzp3, minzp4, minzp5, minzp6, minzp7, minzp8,"
                                  " minzp9, minzp10, minzp11, minzp12"),
                   QStringLiteral("FROM ZpHoliday ORDER BY cYear")});
    TQueryCloser closer(*query_);
    for (query_->First(); !query_->Eof(); query_->Next()) {
        const int year = query_->Field(0).AsInteger();
        const QString days = query_->Field(1).AsString();
        // The row of year 0 holds the default list, not a year.
        if (year == 0) {
            defaultHolidays_.SetCommaText(days);
            continue;
        }
        auto entry = std::make_unique<TYearPraz>(year);
        entry->Holidays.SetCommaText(days);
        // Column 0 is the year and column 1 the days, so month m is column 1 + m: January 2,
        // December 13.
        for (int m = 1; m <= 12; ++m)
            entry->MinZp[size_t(m - 1)] = query_->Field(1 + m).AsCurrency();
        entry->MarkStored();
        years_.push_back(std::move(entry));
    }
    if (defaultHolidays_.Count() == 0)
        defaultHolidays_.SetCommaText(BuiltInHolidayText());
}

TYearPraz* TZpAllClndr::FindYear(int year) const
{
    for (const auto& y : years_)
        if (y->Year == year)
            return y.get();
    return nullptr;
}

TYearPraz& TZpAllClndr::EnsureYear(int year)
{
    if (TYearPraz* y = FindYear(year))
        return *y;
    auto entry = std::make_unique<TYearPraz>(year);
    entry->Holidays.Assign(defaultHolidays_);
    // What the year had before: the default list and no wages, so a save
    // writes only what is changed from that.
    entry->StoredDays = entry->Holidays.GetCommaText();
    years_.push_back(std::move(entry));
    return *years_.back();
}

TIntArray& TZpAllClndr::GetHolidays(int year)
{
    if (TYearPraz* y = FindYear(year))
        return y->Holidays;
    // A change made through this return alters the default for every year without an entry;
    // EnsureYear gives a year its own list.
    return defaultHolidays_;
}

Currency TZpAllClndr::GetMinZp(int year, int month) const
{
    const TYearPraz* y = FindYear(year);
    if (!y || month < 1 || month > 12)
        return Currency();
    return y->MinZp[size_t(month - 1)];
}

void TZpAllClndr::SetMinZp(int year, int month, Currency value)
{
    if (month < 1 || month > 12)
        return;
    EnsureYear(year).MinZp[size_t(month - 1)] = value;
}

Currency TZpAllClndr::GetYearMinZpSum(int year) const
{
    Currency sum;
    if (const TYearPraz* y = FindYear(year))
        for (const Currency& amount : y->MinZp)
            sum += amount;
    return sum;
}

TZpAllClndr* ZpAllClndr()
{
    return Registry().get();
}

TZpAllClndr& CreateAllCalendars(const QString& databaseName)
{
    // An earlier registry is destroyed here, with the calendars handed out from it.
    Registry() = std::make_unique<TZpAllClndr>(databaseName);
    Registry()->ReloadHolidays();
    return *Registry();
}

void FreeAllCalendars()
{
    Registry().reset();
}
