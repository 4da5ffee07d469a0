/*
 * Checks how the days and the end date of a sick leave or vacation are recounted, which default
 * period is offered, and which calendar an absence code counts on. The counting test needs no
 * database: it fills a TAbsenceCount, names the field that changed and looks at what
 * RecountAbsence reports as set. The calendar test writes settings rows first and then asks
 * AbsenceCalendar for them by code. Between them the tests cover the calendar as a pointer that
 * may be null, which means that nothing is counted.
 */
#include "payroll/absence/absencedays.h"

#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/lwquery.h"
#include "payroll/refs/zpallclndr.h"
#include "payroll/refs/zpclndr.h"
#include "tests/payroll/paydatabase.h"
#include "tests/support/literals.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// A five-day calendar (1 January 2024 a Monday) with 12 June 2024 and
// 23 February 2024 public holidays.
class FiveDays {
public:
    FiveDays()
    {
        // A holiday is no working day either.
        TZpYear& year = calendar.YearOf(2024);
        // The year is a reference into the calendar, so these changes remain in it after the
        // constructor.
        for (int day : {year.DayOfYear(6, 12), year.DayOfYear(2, 23)}) {
            year.SetHoliday(day, true);
            year.SetNorm(day, TZpDayNorm{});
        }
    }
    TZpClndr calendar;
};

} // namespace

// Every rule of counting the days of a certificate or a vacation, as the
// card applies it when a field changes.
TEST(AbsenceDayCounting, each_field_change_recounts_by_the_rules_of_its_kind)
{
    // One state of the card after a change. An empty end is one not given yet, and 0 days means
    // that none are given.
    struct Case {
        const char* what;
        bool sick;
        bool calendar;
        // Matters to vacations only: a sick leave with this flag set recounts nothing when the
        // type of days changes.
        bool workDays;
        bool countHolidays;
        // Decides what is recounted. A new start moves the end by the given days, replacing an end
        // already there; typed days set the end only while it is empty; a new end recounts the
        // days. A new type of days recounts them between the given dates, for a vacation.
        TAbsenceField field;
        TDateTime beg, end;
        double days;
        // Without a value here or in newDays, the recount must leave that field alone, which is
        // not the same as setting 0: an end before the start does expect 0 days.
        std::optional<TDateTime> newEnd;
        std::optional<int> newDays;
    };
    // The first and last day both count, so 5 days from 30 December end on 3 January. A vacation
    // of 5 calendar days from 10 June skips the holiday on the 12th and takes 10, 11, 13, 14 and
    // 15. Three working days from Friday 1 March are the 1st, 4th and 5th. Between 10 and 16 June
    // there are 4 working days, since the holiday and the weekend of the 15th and 16th drop out.
    const Case cases[] = {
        {"sick leave from 30 December for 5 days ends on 3 January of the next year",
         true,
         true,
         false,
         false,
         TAbsenceField::Days,
         D(2024, 12, 30),
         {},
         5,
         D(2025, 1, 3),
         {}},
        {"the start moved: the end follows the days",
         true,
         true,
         false,
         false,
         TAbsenceField::BegDate,
         D(2024, 12, 30),
         D(2024, 12, 31),
         5,
         D(2025, 1, 3),
         {}},
        {"sick leave counts the holidays: 10..14 June over the 12th is 5 days",
         true,
         true,
         false,
         false,
         TAbsenceField::EndDate,
         D(2024, 6, 10),
         D(2024, 6, 14),
         0,
         {},
         5},
        {"one day: start equal to end counts 1",
         true,
         true,
         false,
         false,
         TAbsenceField::EndDate,
         D(2024, 3, 4),
         D(2024, 3, 4),
         0,
         {},
         1},
        {"days typed while the end is given leave the end",
         true,
         true,
         false,
         false,
         TAbsenceField::Days,
         D(2024, 3, 4),
         D(2024, 3, 8),
         9,
         {},
         {}},
        {"vacation, calendar days, holidays not counted: the 12th moves the end a day",
         false,
         true,
         false,
         false,
         TAbsenceField::BegDate,
         D(2024, 6, 10),
         {},
         5,
         D(2024, 6, 15),
         {}},
        {"vacation, calendar days: counted back the holiday is left out",
         false,
         true,
         false,
         false,
         TAbsenceField::EndDate,
         D(2024, 6, 10),
         D(2024, 6, 15),
         0,
         {},
         5},
        {"vacation, calendar days with holidays counted: start + days - 1",
         false,
         true,
         false,
         true,
         TAbsenceField::Days,
         D(2024, 6, 10),
         {},
         5,
         D(2024, 6, 14),
         {}},
        {"vacation, working days: the weekend neither uses up days nor counts",
         false,
         true,
         true,
         false,
         TAbsenceField::Days,
         D(2024, 3, 1),
         {},
         3,
         D(2024, 3, 5),
         {}},
        {"vacation, working days counted back over a weekend",
         false,
         true,
         true,
         false,
         TAbsenceField::EndDate,
         D(2024, 3, 1),
         D(2024, 3, 5),
         0,
         {},
         3},
        {"the type of days changed to working days recounts",
         false,
         true,
         true,
         false,
         TAbsenceField::DayType,
         D(2024, 6, 10),
         D(2024, 6, 16),
         7,
         {},
         4},
        {"end before start: 0 days",
         true,
         true,
         false,
         false,
         TAbsenceField::EndDate,
         D(2024, 3, 8),
         D(2024, 3, 4),
         0,
         {},
         0},
        {"vacation end before start: 0 days",
         false,
         true,
         true,
         false,
         TAbsenceField::EndDate,
         D(2024, 3, 8),
         D(2024, 3, 4),
         0,
         {},
         0},
        {"no calendar: the end is not computed",
         true,
         false,
         false,
         false,
         TAbsenceField::Days,
         D(2024, 3, 4),
         {},
         5,
         {},
         {}},
        {"no calendar: the days are not counted",
         false,
         false,
         false,
         false,
         TAbsenceField::EndDate,
         D(2024, 3, 4),
         D(2024, 3, 8),
         2,
         {},
         {}},
        {"no days: the start moves no end",
         false,
         true,
         false,
         false,
         TAbsenceField::BegDate,
         D(2024, 3, 4),
         {},
         0,
         {},
         {}},
        {"the type of days means nothing to a sick leave",
         true,
         true,
         true,
         false,
         TAbsenceField::DayType,
         D(2024, 3, 4),
         D(2024, 3, 8),
         2,
         {},
         {}},
    };
    for (const Case& c : cases) {
        // Built anew for each case, so nothing done to the calendar by one case reaches the next.
        // The count below points into it, so it has to live until the recount is done.
        FiveDays five;
        TAbsenceCount count;
        count.SickLeave = c.sick;
        count.Calendar = c.calendar ? &five.calendar : nullptr;
        count.WorkDays = c.workDays;
        count.CountHolidays = c.countHolidays;
        count.Beg = c.beg;
        count.End = c.end;
        count.Days = c.days;
        const TAbsenceRecount got = RecountAbsence(c.field, count);
        EXPECT_EQ(got.EndSet, c.newEnd.has_value()) << c.what;
        // Reading an empty optional is undefined, so the value is compared only when both sides
        // have one. A mismatch has already been reported by the line above, and the loop goes on
        // to the next case.
        if (c.newEnd && got.EndSet) {
            EXPECT_EQ(got.End.ToQDate(), c.newEnd->ToQDate()) << c.what;
        }
        EXPECT_EQ(got.DaysSet, c.newDays.has_value()) << c.what;
        if (c.newDays && got.DaysSet) {
            EXPECT_EQ(got.Days, *c.newDays) << c.what;
        }
    }
}

TEST(AbsenceDayCounting, the_default_period_runs_from_the_month_before)
{
    struct Case {
        // Both ends are first days of a month: 15 March gives 1 February to 1 March. January has
        // to step back into December of the year before.
        TDateTime current, from, to;
    } const cases[] = {
        {D(2024, 1, 1), D(2023, 12, 1), D(2024, 1, 1)},
        {D(2024, 3, 15), D(2024, 2, 1), D(2024, 3, 1)},
    };
    for (const Case& c : cases) {
        TDateTime from, to;
        DefaultAbsencePeriod(c.current, from, to);
        EXPECT_EQ(from.ToQDate(), c.from.ToQDate());
        EXPECT_EQ(to.ToQDate(), c.to.ToQDate());
    }
}

class AbsenceCalendarTest : public PayrollDatabaseTest {};

// The code's calendar comes from its settings row; a code without one, or
// with a calendar below 1, counts on none; an unknown calendar is refused.
TEST_F(AbsenceCalendarTest, the_code_finds_its_calendar_in_its_settings)
{
    // Only calendar 2 exists, so 77 is the unknown one. Codes 500 and 501 share that calendar and
    // differ in whether holidays count.
    Exec(QStringLiteral("INSERT INTO ZpHClnd(ID, Shifr, Name) VALUES (2, 'П', 'Пятидневка');"
                        "INSERT INTO ZpBolSet(NuCode, Clnd) VALUES (400, 2), (401, 0), (402, 77);"
                        "INSERT INTO ZpOtpSet(NuCode, Clnd, IncHoliday) VALUES (500, 2, 1), (501, 2, 0);"));
    struct Case {
        bool sick;
        int code;
        int calendar; // -1: refused
        bool holidays;
    } const cases[] = {
        {true, 400, 2, false}, {true, 401, 0, false},  {true, 499, 0, false},  {true, 402, -1, false},
        {false, 500, 2, true}, {false, 501, 2, false}, {false, 400, 0, false},
    };
    TZpAllClndr calendars;
    TLwQuery query(QString{});
    for (const Case& c : cases) {
        // Starts as true, so the cases that expect false prove that the call writes the flag, also
        // for a sick leave and for a code without settings.
        bool holidays = true;
        if (c.calendar < 0) {
            try {
                AbsenceCalendar(&query, c.sick, c.code, calendars, holidays);
                // Reached only when the call returns without throwing, which is the failure here.
                ADD_FAILURE() << c.code;
            } catch (const EZpClndrExcept& e) {
                // The message names the missing calendar, 77, and not the absence code 402 that
                // led to it.
                EXPECT_EQ(e.Message(), QStringLiteral("Не найден календарь с кодом 77"));
            }
            continue;
        }
        TZpClndr* found = AbsenceCalendar(&query, c.sick, c.code, calendars, holidays);
        // A null pointer is turned into 0, so an expected 0 stands for a code that counts on no
        // calendar.
        EXPECT_EQ(found ? found->ID : 0, c.calendar) << c.code;
        EXPECT_EQ(holidays, c.holidays) << c.code;
    }
}
