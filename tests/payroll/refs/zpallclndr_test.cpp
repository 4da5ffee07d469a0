/*
 * Checks how work calendars, their holidays and minimum wages pass between memory and the
 * database. A TZpAllClndr registry holds the calendars along with the holidays and wages of each
 * year; a TZpClndr bound to it takes its days from a template or from stored rows, and saving the
 * calendar also writes what was changed in the registry's year. A registry sees later changes by
 * others only after it reads again. What was stored is checked through admin or a second registry,
 * not through the object that saved it.
 */
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "payroll/refs/zpallclndr.h"
#include "payroll/refs/zpclndrstore.h"
#include "payroll/refs/zptablerecs.h"
#include "tests/libmain/db/twoconnections.h"
#include "tests/support/literals.h"

#include <gtest/gtest.h>

namespace {

class ZpAllClndrDb : public TwoConnections {
protected:
    // Goes through admin, not the connections of the registries, so it sees only what a save has
    // committed.
    QVariant Scalar(const QString& sql) { return admin.Exec(sql).ValueAt(0, 0); }

    int AddCalendar(const QString& shifr, const QString& mask)
    {
        return Scalar(QStringLiteral("INSERT INTO ZpHClnd (Shifr, Name, Mask) VALUES ('%1', 'Календарь %1', '%2')"
                                     " RETURNING ID")
                          .arg(shifr, mask))
            .toInt();
    }

    // A day's stored hours.
    int StoredHours(int calendar, int year, int month, int day)
    {
        // PostgreSQL arrays count from 1 by default, so the day of the month is the subscript as
        // it is.
        return Scalar(QStringLiteral("SELECT Hours[%4] FROM ZpLClnd WHERE HdrCode=%1 AND cYear=%2 AND cMonth=%3")
                          .arg(calendar)
                          .arg(year)
                          .arg(month)
                          .arg(day))
            .toInt();
    }
};

void SetHours(TZpClndr& calendar, TDateTime date, int hours)
{
    int y, m, d;
    date.Decode(y, m, d);
    TZpDay day;
    // The day is read first so that its other fields keep their values when it is written back.
    calendar.YearOf(y).Month(m).GetDay(d, day);
    day.Hours = quint8(hours);
    day.Mins = 0;
    calendar.YearOf(y).Month(m).SetDay(d, day);
}

} // namespace

TEST_F(ZpAllClndrDb, a_save_writes_the_years_rows_and_the_changed_holiday_row)
{
    UseB();
    const int id = AddCalendar(QStringLiteral("ПЯТИД"), QStringLiteral("8:12;8:12;8:12;8:12;8:12;0;0"));
    TZpAllClndr registry(QStringLiteral("A"));
    registry.Refresh();
    TZpClndr calendar(&registry);
    calendar.ID = id;
    calendar.AddYear(2024);
    // 9 March 2024 is a Saturday with no hours in this template, so the 5 can only come from the
    // change; Monday the 11th keeps the template's 8.
    SetHours(calendar, D(2024, 3, 9), 5);
    // The extra decimals are rounded on saving: 19242.3456 is stored as 19242.35, which the column
    // shows as 19242.3500.
    registry.SetMinZp(2024, 1, Currency::Parse(QStringLiteral("19242.3456")));
    registry.GetHolidays(2024).Add(HolidayCode(12, 31));
    TZpClndRec header;
    ASSERT_TRUE(header.ReadByKey(id));
    calendar.Save(header);

    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM ZpLClnd WHERE HdrCode=%1 AND cYear=2024").arg(id)).toInt(),
              12);
    EXPECT_EQ(StoredHours(id, 2024, 3, 9), 5);
    EXPECT_EQ(StoredHours(id, 2024, 3, 11), 8);
    // 2024 is a leap year, so the February array has 29 elements.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT array_length(Hours,1) FROM ZpLClnd WHERE HdrCode=%1 AND cYear=2024"
                                    " AND cMonth=2")
                         .arg(id))
                  .toInt(),
              29);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT minzp1::text FROM ZpHoliday WHERE cYear=2024")).toString(),
              QStringLiteral("19242.3500"));
    EXPECT_TRUE(Scalar(QStringLiteral("SELECT days FROM ZpHoliday WHERE cYear=2024"))
                    .toString()
                    .endsWith(QString::number(HolidayCode(12, 31))));

    // Another program reads back what was stored.
    TZpAllClndr other(QStringLiteral("B"));
    other.Refresh();
    TZpClndr& read = other.FindByCode(id);
    TZpDay day;
    read.GetDayNorm(D(2024, 3, 9), day);
    EXPECT_EQ(day.Hours, 5);
    read.GetDayNorm(D(2024, 12, 31), day);
    EXPECT_TRUE(day.Holiday);
    EXPECT_EQ(other.GetMinZp(2024, 1), Currency::Parse(QStringLiteral("19242.35")));
}

TEST_F(ZpAllClndrDb, an_unchanged_calendar_save_writes_nothing)
{
    const int id = AddCalendar(QStringLiteral("A"), QString());
    TZpAllClndr registry(QStringLiteral("A"));
    registry.Refresh();
    TZpClndr calendar(&registry);
    calendar.ID = id;
    calendar.AddYear(2024);
    calendar.SaveById(id);
    // The marker moves with a stored change, so an equal marker after the second save means that
    // it wrote nothing. Adding a year alone does not count as a change of its holidays, and
    // ZpHoliday stays empty.
    const QString marker = Scalar(QStringLiteral("SELECT zpSetsMarker()")).toString();
    calendar.SaveById(id);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT zpSetsMarker()")).toString(), marker);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM ZpHoliday")).toInt(), 0);
}

TEST_F(ZpAllClndrDb, a_change_by_another_connection_moves_the_marker_and_refresh_reloads)
{
    const int id = AddCalendar(QStringLiteral("A"), QStringLiteral("8;0"));
    TZpAllClndr registry(QStringLiteral("A"));
    // A registry that has read nothing yet counts as out of date.
    EXPECT_FALSE(registry.IsCurrent());
    registry.Refresh();
    EXPECT_TRUE(registry.IsCurrent());
    EXPECT_EQ(registry.FindByCode(id).TemplateLength(), 2);

    admin.Exec(QStringLiteral("UPDATE ZpHClnd SET Mask='12;0;0', Name='Сменный' WHERE ID=%1").arg(id));
    EXPECT_FALSE(registry.IsCurrent());
    registry.Refresh();
    EXPECT_EQ(registry.FindByCode(id).TemplateLength(), 3);
    EXPECT_EQ(registry.FindByCode(id).Name, QStringLiteral("Сменный"));
}

TEST_F(ZpAllClndrDb, an_unknown_code_names_the_code)
{
    TZpAllClndr registry(QStringLiteral("A"));
    registry.Refresh();
    try {
        registry.FindByCode(77);
        FAIL() << "no error";
    } catch (const EZpClndrExcept& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Не найден календарь с кодом 77"));
    }
}

TEST_F(ZpAllClndrDb, holidays_come_from_the_default_row_or_the_built_in_list)
{
    TZpAllClndr registry(QStringLiteral("A"));
    // ZpHoliday is still empty here, so the built-in list is used.
    registry.ReloadHolidays();
    EXPECT_EQ(registry.DefaultHolidays().GetCommaText(), TZpAllClndr::BuiltInHolidayText());
    EXPECT_TRUE(TZpAllClndr::BuiltInHolidayText().startsWith(QStringLiteral("65537,65538,")));
    // The row of year 0 is the default for years without a row, such as 2023. The row of 2024
    // replaces it whole: the second default holiday does not appear there.
    admin.Exec(QStringLiteral("INSERT INTO ZpHoliday (cYear, days) VALUES (0, '65537,131095')"));
    admin.Exec(QStringLiteral("INSERT INTO ZpHoliday (cYear, days, minzp3) VALUES (2024, '65537', 100.5)"));
    registry.ReloadHolidays();
    EXPECT_EQ(registry.GetHolidays(2023).GetCommaText(), QStringLiteral("65537,131095"));
    EXPECT_EQ(registry.GetHolidays(2024).GetCommaText(), QStringLiteral("65537"));
    EXPECT_EQ(registry.GetMinZp(2024, 3), Currency::Parse(QStringLiteral("100.5")));
}

TEST_F(ZpAllClndrDb, two_users_saving_calendars_lose_neither_holidays_nor_days)
{
    UseB();
    const int five = AddCalendar(QStringLiteral("ПЯТИД"), QString());
    const int shift = AddCalendar(QStringLiteral("СМЕН"), QStringLiteral("12;0;0"));
    TZpAllClndr registryA(QStringLiteral("A"));
    TZpAllClndr registryB(QStringLiteral("B"));
    // Both registries read before either saves, so B knows nothing of A's holiday when it saves.
    registryA.Refresh();
    registryB.Refresh();

    // A adds a holiday to 2024 and saves the five-day calendar.
    TZpClndr calendarA(&registryA);
    calendarA.ID = five;
    calendarA.AddYear(2024);
    registryA.EnsureYear(2024).Holidays.Add(HolidayCode(7, 1));
    calendarA.SaveById(five);

    // B, who read the holidays before, changes only a day of the shift
    // calendar: A's holiday stays.
    TZpClndr calendarB(&registryB);
    calendarB.ID = shift;
    calendarB.AddYear(2024);
    SetHours(calendarB, D(2024, 2, 2), 11);
    // B's holidays are unchanged since they were read, so this save leaves the holiday row alone
    // and writes only the days.
    calendarB.SaveById(shift);
    EXPECT_TRUE(Scalar(QStringLiteral("SELECT days FROM ZpHoliday WHERE cYear=2024"))
                    .toString()
                    .contains(QString::number(HolidayCode(7, 1))));
    EXPECT_EQ(StoredHours(shift, 2024, 2, 2), 11);

    // A third user changes the 2024 holidays after B read them: B's change of
    // the same holidays is refused, and nothing of B's save is written.
    TZpAllClndr stale(QStringLiteral("B"));
    stale.ReloadHolidays();
    admin.Exec(QStringLiteral("UPDATE ZpHoliday SET days = days || ',%1' WHERE cYear=2024").arg(HolidayCode(8, 1)));
    TZpClndr late(&stale);
    late.ID = shift;
    late.LoadYears();
    SetHours(late, D(2024, 2, 2), 3);
    // The changed day and the changed holiday go into one save. The refusal must hold back both,
    // so the hours stay 11, not 3, and the third user's holiday is found while this one is not.
    stale.EnsureYear(2024).Holidays.Add(HolidayCode(9, 1));
    try {
        late.SaveById(shift);
        FAIL() << "the stale save went through";
    } catch (const EZpClndrExcept& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("изменены другим пользователем"))) << e.Message().toStdString();
    }
    EXPECT_EQ(StoredHours(shift, 2024, 2, 2), 11);
    const QString days = Scalar(QStringLiteral("SELECT days FROM ZpHoliday WHERE cYear=2024")).toString();
    EXPECT_TRUE(days.contains(QString::number(HolidayCode(8, 1))));
    EXPECT_FALSE(days.contains(QString::number(HolidayCode(9, 1))));
}

TEST_F(ZpAllClndrDb, deleting_years_removes_the_held_years_only)
{
    const int id = AddCalendar(QStringLiteral("A"), QString());
    TZpAllClndr registry(QStringLiteral("A"));
    TZpClndr calendar(&registry);
    calendar.ID = id;
    calendar.AddYear(2023);
    calendar.AddYear(2024);
    calendar.SaveById(id);
    // ClearYears empties memory only. With 2024 alone added again, the delete removes the rows of
    // that year and leaves those of 2023.
    calendar.ClearYears();
    calendar.AddYear(2024);
    calendar.DeleteYearsById(id);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(DISTINCT cYear::text, ',') FROM ZpLClnd")).toString(),
              QStringLiteral("2023"));
}

TEST(ZpClndrStore, minimum_wages_are_written_with_two_decimals)
{
    // Halves round away from zero, so -1.005 becomes -1.01, and an amount that rounds to nothing
    // loses its minus sign.
    const std::pair<const char*, const char*> cases[] = {
        {"19242.3456", "19242.35"}, {"0", "0.00"}, {"-1.005", "-1.01"}, {"-0.004", "0.00"}, {"12.1", "12.10"}};
    for (const auto& [amount, text] : cases)
        EXPECT_EQ(MinZpLiteral(Currency::Parse(QString::fromLatin1(amount))), QString::fromLatin1(text)) << amount;
}
