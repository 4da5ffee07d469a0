/*
 * Checks the date, period and time filter fields in two ways: by the exact condition text they
 * build, and by the row ids a server table returns when that condition is run. Tests on EventTable
 * do both, while the plain tests look at texts, values, dialogs and saved state and need no table.
 * Today is fixed first, then a filter and its fields are made, then rows are typed in or days
 * picked from a scripted calendar. The clock, the calendar and the options are shared by the whole
 * process, so a test that changes one must put it back before the next test runs.
 */
#include "libmain/filter/fltdate.h"

#include "libmain/filter/fltdatelist.h"
#include "libmain/filter/flttime.h"
#include "libmain/settings/programsettings.h"
#include "libmain/util/dates.h"
#include "tests/libmain/filter/filtertable.h"
#include "tests/support/literals.h"

#include <functional>

namespace {

// Today is 10 December 2026 for every test here.
class FixedToday {
public:
    FixedToday()
    {
        SetTodayClock([] { return D(2026, 12, 10); });
    }
    // An empty function takes the fixed clock out again, also when a test has meanwhile installed
    // another day with SetTodayClock.
    ~FixedToday() { SetTodayClock({}); }
    // Not copyable: the copy's destructor would remove the clock while the first object still
    // counts on it.
    FixedToday(const FixedToday&) = delete;
    FixedToday& operator=(const FixedToday&) = delete;
};

// Events on the real server:
//
//  Id | D          | Ts                     | Tm       | EndD
//   1 | 2026-11-30 | 2026-11-30 23:59:59    | 21:59:59 | NULL
//   2 | 2026-12-01 | 2026-12-01 00:00:00    | 22:00:00 | 2026-12-31
//   3 | 2026-12-15 | 2026-12-15 13:45:00    | 23:30:00 | NULL
//   4 | 2026-12-31 | 2026-12-31 23:59:59.5  | 00:00:00 | NULL
//   5 | 2027-01-01 | 2027-01-01 00:00:00    | 05:59:59 | 2026-12-10
//   6 | 2027-02-28 | 2027-02-28 10:00:00    | 06:00:00 | NULL
//   7 | 2027-03-01 | 2027-03-01 00:00:00    | 06:00:30 | NULL
//   8 | 2026-12-10 | 2026-12-10 08:30:00    | 08:30:00 | 2026-12-11
//   9 | NULL       | NULL                   | NULL     | NULL
class EventTable : public FilterTable {
protected:
    void SetUp() override
    {
        // The base set-up comes first, since query is used right after it. The flag false goes
        // with statements that return no rows; EventIds passes true for its SELECT.
        FilterTable::SetUp();
        RunQueryLines(
            query.get(), false,
            {QStringLiteral("CREATE TABLE ev (Id int PRIMARY KEY, D date, Ts timestamp(3), Tm time, EndD date);"),
             QStringLiteral("INSERT INTO ev VALUES"
                            " (1, '2026-11-30', '2026-11-30 23:59:59', '21:59:59', NULL),"
                            " (2, '2026-12-01', '2026-12-01 00:00:00', '22:00:00', '2026-12-31'),"
                            " (3, '2026-12-15', '2026-12-15 13:45:00', '23:30:00', NULL),"
                            " (4, '2026-12-31', '2026-12-31 23:59:59.5', '00:00:00', NULL),"
                            " (5, '2027-01-01', '2027-01-01 00:00:00', '05:59:59', '2026-12-10'),"
                            " (6, '2027-02-28', '2027-02-28 10:00:00', '06:00:00', NULL),"
                            " (7, '2027-03-01', '2027-03-01 00:00:00', '06:00:30', NULL),"
                            " (8, '2026-12-10', '2026-12-10 08:30:00', '08:30:00', '2026-12-11'),"
                            " (9, NULL, NULL, NULL, NULL)")});
    }
    // Runs the field's own SQL as the whole WHERE clause and returns the matching ids. ORDER BY
    // makes the result comparable with a fixed list. Row 9 is NULL in each filtered column, so it
    // turns up in no expected list.
    QList<int> EventIds(TFltField* field)
    {
        const QString where = field->GetSql();
        RunQueryLines(query.get(), true,
                      {QStringLiteral("SELECT Id FROM ev WHERE ") + where + QStringLiteral(" ORDER BY Id")});
        QList<int> ids;
        for (query->First(); !query->Eof(); query->Next())
            ids << query->FieldByName(QStringLiteral("Id")).AsInteger();
        return ids;
    }

    // Declared before filter, so the day is already fixed when the filter and its fields are made
    // and stays fixed until they are gone.
    FixedToday today;
    TDBFlt filter;
};

// Makes a field bound to one column of the filter. The column name is plain Latin text and need
// not exist in the table: tests that compare only the condition text use "E", which ev lacks. The
// tests do not delete the returned field.
template <class T>
T* Field(TDBFlt& filter, const char* column)
{
    auto* field = new T(&filter);
    field->SetFieldName(QString::fromLatin1(column));
    field->SetFilter(&filter);
    return field;
}

TEST_F(EventTable, a_month_selects_exactly_the_rows_of_that_month_with_and_without_times_of_day)
{
    // No dates are entered, so the range is the month of today, 1 to 31 December. Rows 1 (30
    // November) and 5 (1 January) lie one day outside on either side.
    auto* onDate = Field<TFltDate>(filter, "D");
    onDate->SetIsOn(true);
    EXPECT_EQ(onDate->GetCondition(), QStringLiteral("((D>='12/01/2026') AND (D<='12/31/2026'))"));
    EXPECT_EQ(EventIds(onDate), (QList<int>{2, 3, 4, 8}));

    // With times of day the upper bound becomes "before the first day of the next month". A bound
    // of Ts<='12/31/2026' would mean midnight and lose row 4, stamped 23:59:59.5 on that day.
    auto* onStamp = Field<TFltDate>(filter, "Ts");
    onStamp->WithTime = true;
    onStamp->SetIsOn(true);
    EXPECT_EQ(onStamp->GetCondition(), QStringLiteral("(Ts>='12/01/2026' AND Ts<'01/01/2027')"));
    EXPECT_EQ(EventIds(onStamp), (QList<int>{2, 3, 4, 8}));

    // A period needs no WithTime: its condition is half-open for both kinds of column, which picks
    // the same days from a plain date as from a timestamp.
    for (const char* column : {"D", "Ts"}) {
        auto* period = Field<TFltPeriodSimple>(filter, column);
        period->SetIsOn(true);
        EXPECT_EQ(EventIds(period), (QList<int>{2, 3, 4, 8})) << column;
    }
    auto* period = Field<TFltPeriodSimple>(filter, "E");
    period->SetIsOn(true);
    EXPECT_EQ(period->GetCondition(), QStringLiteral("((E>='12/01/2026' AND E<'01/01/2027'))"));
}

TEST_F(EventTable, a_period_range_ends_before_the_first_day_after_its_last_month)
{
    // Row 0 shows the whole range in words, row 1 is the lower bound and row 2 the upper one.
    // Typing text into a row also switches its bound on, so SetIsOn is not called here. Row 6 (28
    // February, 10:00) is in, row 7 (1 March, midnight) is out.
    auto* period = Field<TFltPeriod>(filter, "Ts");
    period->SetRowText(1, QStringLiteral("11.2026"));
    period->SetRowText(2, QStringLiteral("02.2027"));
    EXPECT_EQ(period->GetCondition(), QStringLiteral("(Ts>='11/01/2026' AND Ts<'03/01/2027')"));
    EXPECT_EQ(EventIds(period), (QList<int>{1, 2, 3, 4, 5, 6, 8}));
    EXPECT_EQ(period->GetRowText(0), QStringLiteral("от 11.2026 до 02.2027"));

    // Excluding the bounds drops whole months, not single days: of November to February only
    // December and January stay, so rows 1 and 6 go.
    period->IncBounds = false;
    EXPECT_EQ(EventIds(period), (QList<int>{2, 3, 4, 5, 8})) << "the bound months themselves left out";
}

TEST_F(EventTable, date_bounds_select_the_rows_whose_span_covers_the_day_open_ends_included)
{
    // A row matches when it starts on or before the day and ends after it, or has no end. Row 8
    // runs from 10 to 11 December and matches because 10 is less than 11; a span ending on the day
    // itself would not.
    auto* field = Field<TFltDateBounds>(filter, "D");
    field->SetPrefix(QStringLiteral("ev"));
    field->EndFieldName = QStringLiteral("EndD");
    field->SetDateValue(0, D(2026, 12, 10));
    field->SetIsOn(true);
    EXPECT_EQ(field->GetCondition(),
              QStringLiteral("ev.D<='12/10/2026' AND ('12/10/2026'<ev.EndD OR ev.EndD IS NULL)"));
    EXPECT_EQ(EventIds(field), (QList<int>{1, 2, 8}));
    EXPECT_FALSE(field->CanInvert);

    // Without an end column only the start is compared. WithTime turns "on or before 10 December"
    // into "before 11 December", which keeps row 8, stamped 08:30 on the 10th.
    field->EndFieldName.clear();
    field->SetPrefix(QString());
    field->SetFieldName(QStringLiteral("Ts"));
    field->WithTime = true;
    EXPECT_EQ(field->GetCondition(), QStringLiteral("Ts<'12/11/2026'"));
    EXPECT_EQ(EventIds(field), (QList<int>{1, 2, 8}));
}

TEST_F(EventTable, the_last_days_run_up_to_today)
{
    auto* field = Field<TFltLast>(filter, "D");
    // Seven days are subtracted from today, 10 - 7 = 3, and both ends count, so the range spans
    // eight calendar days. Row 2, on 1 December, is too early.
    field->SetRowText(0, QStringLiteral("7"));
    EXPECT_EQ(field->GetCondition(), QStringLiteral("(D >= '12/03/2026' AND D <= '12/10/2026')"));
    EXPECT_EQ(EventIds(field), (QList<int>{8}));
}

TEST_F(EventTable, a_time_range_runs_across_midnight_and_takes_in_its_bounds)
{
    auto* field = Field<TFltTime>(filter, "Tm");
    // One text in row 0 sets and switches on both bounds. As 22:00 is later than 06:00, a time
    // matches from 22:00 on or up to 06:00. Row 1 misses by one second and row 7 by thirty.
    field->SetRowText(0, QStringLiteral("с 22:00 до 06:00"));
    EXPECT_TRUE(field->GetByIndex(0) && field->GetByIndex(1));
    EXPECT_EQ(field->GetRowText(0), QStringLiteral("с 22:00 до 06:00"));
    EXPECT_EQ(EventIds(field), (QList<int>{2, 3, 4, 5, 6}));

    // Only the upper bound changes and 22:00 stays, so the range no longer crosses midnight. Row 2
    // stands at exactly 22:00 and shows the difference IncBounds makes.
    field->SetRowText(2, QStringLiteral("23:59"));
    EXPECT_EQ(EventIds(field), (QList<int>{2, 3})) << "a row at exactly the lower bound";
    field->IncBounds = false;
    EXPECT_EQ(EventIds(field), (QList<int>{3}));

    auto* stamp = Field<TFltTime>(filter, "Ts");
    stamp->SetRowText(1, QStringLiteral("8:30"));
    stamp->SetRowText(2, QStringLiteral("13:45"));
    EXPECT_EQ(EventIds(stamp), (QList<int>{3, 6, 8})) << "the time of day of a date-and-time column";

    // Midnight is a real value here, not an empty one: the field finds row 4 at 00:00:00.
    auto* single = Field<TFltTimeSimple>(filter, "Tm");
    single->SetRowText(0, QStringLiteral("0:00"));
    single->SetIsOn(true);
    EXPECT_EQ(EventIds(single), (QList<int>{4}));
}

TEST_F(EventTable, an_exclusive_time_range_across_midnight_keeps_the_first_and_last_second_of_the_day)
{
    // Rows 2, 5 and 7 are stamped at midnight, rows 1 and 4 in the last second of the day. A range
    // cut in two at midnight with strict comparisons on both sides would lose such rows. No stamp
    // falls on 22:00 or 06:00, so both settings give the same list.
    auto* stamp = Field<TFltTime>(filter, "Ts");
    stamp->IncBounds = false;
    stamp->SetRowText(0, QStringLiteral("с 22:00 до 06:00"));
    EXPECT_EQ(EventIds(stamp), (QList<int>{1, 2, 4, 5, 7})) << stamp->GetSql().toStdString();
    stamp->IncBounds = true;
    EXPECT_EQ(EventIds(stamp), (QList<int>{1, 2, 4, 5, 7}));

    // This column does hold the bounds themselves, row 2 at 22:00 and row 6 at 06:00, and both
    // drop out, while midnight in row 4 stays.
    auto* time = Field<TFltTime>(filter, "Tm");
    time->IncBounds = false;
    time->SetRowText(0, QStringLiteral("с 22:00 до 06:00"));
    EXPECT_EQ(EventIds(time), (QList<int>{3, 4, 5})) << "the bounds themselves stay out";
}

TEST(FltTime, writes_midnight_bare_and_other_times_with_milliseconds)
{
    TDBFlt filter;
    auto* field = Field<TFltTime>(filter, "E");
    EXPECT_EQ(field->FormatSqlTime(TDateTime()), QStringLiteral("'00:00:00'"));
    EXPECT_EQ(field->FormatSqlTime(TDateTime::FromTime(8, 30)), QStringLiteral("'08:30:00.000'"));
    // The bounds are switched on with their initial values, 00:00 and 23:59. Inverting swaps the
    // words, so the text names the time before the lower bound and after the upper one.
    field->SetByIndex(0, true);
    field->SetByIndex(1, true);
    field->SetInverted(true);
    EXPECT_EQ(field->GetRowText(0), QStringLiteral("до 00:00 и c 23:59"));
    EXPECT_EQ(field->GetRowTitle(1), QStringLiteral("Мин.время "));
    field->SetWithSeconds(true);
    EXPECT_EQ(field->EditMask, QStringLiteral("90:00:00;1; "));
    EXPECT_EQ(field->GetRowText(2), QStringLiteral("23:59:00"));
    field->SetWithSeconds(false);
    EXPECT_EQ(field->EditMask, QStringLiteral("90:00;1; "));
}

TEST(FltDate, renders_an_upper_bound_alone_and_equal_bounds_as_one_day)
{
    FixedToday today;
    TDBFlt filter;
    auto* field = Field<TFltDate>(filter, "E");
    // The lower bound is off, so a single strict comparison remains.
    field->IncBounds = false;
    field->SetRowText(2, QStringLiteral("31.12.2026"));
    field->SetChecked(2, true);
    EXPECT_EQ(field->GetCondition(), QStringLiteral("((E<'12/31/2026'))"));
    // Equal bounds mean that one day even with IncBounds off; two strict comparisons with the same
    // date would match nothing. With WithTime the day becomes a half-open range up to the next
    // midnight.
    field->SetRowText(1, QStringLiteral("31.12.2026"));
    EXPECT_EQ(field->GetCondition(), QStringLiteral("(E='12/31/2026')"));
    field->WithTime = true;
    EXPECT_EQ(field->GetCondition(), QStringLiteral("(E>='12/31/2026' AND E<'01/01/2027')"));
    EXPECT_EQ(field->GetRowTitle(2), QStringLiteral("Макс.дата"));
}

// The calendar of a test: answers with the day set here.
class ScriptedCalendar {
public:
    // Replaces the process-wide calendar for the life of the object. The installed function holds
    // this object's address, so the destructor puts the earlier calendar back and copying is
    // forbidden.
    explicit ScriptedCalendar(TDateTime answer, bool ok = true)
    {
        previous_ = SetFltCalendar([this, answer, ok](const QPoint&, TDateTime& date) {
            shown = date;
            // The date is overwritten even when ok is false, so a caller that took it over after a
            // cancel would be caught.
            date = answer;
            return ok;
        });
    }
    ~ScriptedCalendar() { SetFltCalendar(std::move(previous_)); }
    ScriptedCalendar(const ScriptedCalendar&) = delete;
    ScriptedCalendar& operator=(const ScriptedCalendar&) = delete;

    // The day the calendar was opened with; it stays zero if no chooser was opened.
    TDateTime shown;

private:
    TFltCalendar previous_;
};

TEST(FltDateSync, a_new_lower_day_moves_the_upper_one_by_as_many_months)
{
    FixedToday today;
    TDBFlt filter;
    auto* chosen = Field<TFltDate>(filter, "E");
    {
        // The lower bound goes from 1 December to 1 February, two months on. The upper one follows
        // from 31 December to 28 February, the last day of its new month, not to a day that does
        // not exist.
        ScriptedCalendar calendar(D(2027, 2, 1));
        chosen->EditButtonClick(1, QPoint(10, 10), QString());
        EXPECT_EQ(calendar.shown, D(2026, 12, 1)) << "the calendar shows the row's day";
    }
    EXPECT_EQ(chosen->DateValue(0), D(2027, 2, 1));
    EXPECT_EQ(chosen->DateValue(1), D(2027, 2, 28)) << "a month end stays a month end";
    EXPECT_TRUE(chosen->GetByIndex(0));

    auto* typed = Field<TFltDate>(filter, "E");
    typed->SetRowText(1, QStringLiteral("01.02.2027"));
    EXPECT_EQ(typed->DateValue(1), D(2027, 2, 28));
    // From 1 to 15 February the month difference is zero, so the upper bound does not move.
    typed->SetRowText(1, QStringLiteral("15.02.2027"));
    EXPECT_EQ(typed->DateValue(1), D(2027, 2, 28)) << "another day of the month keeps the upper bound";

    auto* period = Field<TFltPeriod>(filter, "E");
    {
        // A period takes just the month of the chosen day. Its lower bound moves from December to
        // March, and the upper one goes along.
        ScriptedCalendar calendar(D(2027, 3, 17));
        period->EditButtonClick(1, QPoint(), QString());
    }
    EXPECT_EQ(period->GetRowText(2), QStringLiteral("03.2027"));

    // The option counts when the field is made, so it is off just around that step. It must be on
    // again for later tests, and this field still keeps its upper bound at 31 December.
    GlbOptions().VarFltSynchroDates = false;
    auto* free = Field<TFltDate>(filter, "E");
    GlbOptions().VarFltSynchroDates = true;
    free->SetRowText(1, QStringLiteral("01.02.2027"));
    EXPECT_EQ(free->DateValue(1), D(2026, 12, 31));
}

TEST(FltDateChooser, a_cleared_day_switches_the_row_off_and_cancel_changes_nothing)
{
    FixedToday today;
    TDBFlt filter;
    auto* field = Field<TFltDate>(filter, "E");
    field->SetIsOn(true);
    {
        // An accepted but empty day. Braces are needed: with round brackets this line would
        // declare a function.
        ScriptedCalendar calendar{TDateTime()};
        field->EditButtonClick(2, QPoint(), QString());
    }
    EXPECT_TRUE(field->GetByIndex(0));
    EXPECT_FALSE(field->GetByIndex(1));
    {
        // The calendar offers 5 January but reports a cancel, so the lower bound must stay at 1
        // December.
        ScriptedCalendar calendar(D(2027, 1, 5), false);
        field->EditButtonClick(1, QPoint(), QString());
    }
    EXPECT_EQ(field->DateValue(0), D(2026, 12, 1));
    {
        ScriptedCalendar calendar(D(2027, 1, 5));
        field->EditButtonClick(0, QPoint(), QString());
        EXPECT_TRUE(calendar.shown.IsZero()) << "row 0 of a range has no chooser";
    }
    // A field with one date does have a chooser on row 0, and the chosen day is kept at index 1,
    // where a range keeps its upper bound.
    auto* single = Field<TFltDateSimple>(filter, "E");
    {
        ScriptedCalendar calendar(D(2027, 1, 5));
        single->EditButtonClick(0, QPoint(), QString());
    }
    EXPECT_EQ(single->DateValue(1), D(2027, 1, 5));
    EXPECT_EQ(single->GetCondition(), QStringLiteral("(E='01/05/2027')"));
}

struct BadTextCase {
    const char* name;
    // A function and not a ready field, because the field needs the filter that lives inside the
    // test. The common base type lets one test body serve the three kinds.
    std::function<TFltNumeric*(TDBFlt&)> make;
    const char* text;
    const char* message;
};

// Googletest finds this by overload and prints the case name in place of the raw bytes of the
// struct.
void PrintTo(const BadTextCase& c, std::ostream* os)
{
    *os << c.name;
}

class FltDateBadText : public ::testing::TestWithParam<BadTextCase> {};

TEST_P(FltDateBadText, is_refused_with_its_message_and_the_value_stays)
{
    FixedToday today;
    RecordingDialogs dialogs;
    ScopedDialogs scoped(dialogs);
    TDBFlt filter;
    TFltNumeric* field = GetParam().make(filter);
    const QString before = field->GetRowText(1);
    // Valid text would set the lower bound and switch it on. Refused text must give exactly one
    // message, leave the shown text as it was and leave the bound off.
    field->SetRowText(1, QString::fromUtf8(GetParam().text));
    EXPECT_EQ(dialogs.MessageTexts(), QStringList{QString::fromUtf8(GetParam().message)});
    EXPECT_EQ(field->GetRowText(1), before);
    EXPECT_FALSE(field->GetByIndex(0));
}

const BadTextCase kBadTexts[] = {
    {"date", [](TDBFlt& f) { return Field<TFltDate>(f, "E"); }, "32.13.2026", "Неверная дата"},
    {"time", [](TDBFlt& f) { return Field<TFltTime>(f, "E"); }, "25:99", "Неверное время!"},
    {"period", [](TDBFlt& f) { return Field<TFltPeriod>(f, "E"); }, "13.2026", "Неверный период"},
};

INSTANTIATE_TEST_SUITE_P(Cases, FltDateBadText, ::testing::ValuesIn(kBadTexts),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FltDateList, renders_the_relative_days_of_the_day_of_use)
{
    FixedToday today;
    TDBFlt filter;
    auto* field = Field<TFltDateList>(filter, "E");
    EXPECT_EQ(field->GetRowText(1), QString());
    // Typed in lower case and shown with a capital afterwards: the text is matched to a list entry
    // without regard to case, and the entry is what the row shows.
    field->SetRowText(1, QStringLiteral("первый день месяца"));
    field->SetRowText(2, QStringLiteral("Текущая дата"));
    EXPECT_EQ(field->GetCondition(), QStringLiteral("((E>='12/01/2026') AND (E<='12/10/2026'))"));
    EXPECT_EQ(field->GetRowText(1), QStringLiteral("Первый день месяца"));
    EXPECT_TRUE(field->HasPickList(1));
    EXPECT_EQ(field->ChoiceList().size(), 9);
    field->SetChoiceList({QStringLiteral("x")});
    EXPECT_EQ(field->ChoiceList().size(), 9) << "the list cannot be replaced";

    QStringList lines;
    // The position in the list is saved, not a date: 0 is the first day of the month and 8 is
    // today. That is why the restored field gives other dates once the clock moves to 5 March.
    ASSERT_TRUE(field->SaveState(lines));
    EXPECT_TRUE(lines.contains(QStringLiteral("MinValue=0")));
    EXPECT_TRUE(lines.contains(QStringLiteral("MaxValue=8")));
    auto* restored = Field<TFltDateList>(filter, "E");
    bool partial = false;
    ASSERT_TRUE(restored->LoadState(lines, partial));
    EXPECT_FALSE(partial);
    SetTodayClock([] { return D(2027, 3, 5); });
    EXPECT_EQ(restored->GetCondition(), QStringLiteral("((E>='03/01/2027') AND (E<='03/05/2027'))"))
        << "a saved \"Текущая дата\" means the day of use";

    struct Expected {
        int index;
        TDateTime day;
    };
    SetTodayClock([] { return D(2026, 12, 10); });
    // Positions 1 to 7, with 0 and 8 covered above. As today is in December, 1 and 7 give the same
    // day, and 4 and 5 cross into the next year. A position of -1 gives a zero date.
    for (const Expected& e : {Expected{1, D(2026, 12, 31)}, Expected{2, D(2026, 11, 1)}, Expected{3, D(2026, 11, 30)},
                              Expected{4, D(2027, 1, 1)}, Expected{5, D(2027, 1, 31)}, Expected{6, D(2026, 1, 1)},
                              Expected{7, D(2026, 12, 31)}, Expected{-1, TDateTime()}})
        EXPECT_EQ(RelativeDate(e.index), e.day) << e.index;

    // Unknown text is kept as position -1, whose zero date is written as IS NULL.
    auto* unknown = Field<TFltDateListSimple>(filter, "E");
    unknown->SetRowText(0, QStringLiteral("Позавчера"));
    EXPECT_EQ(unknown->IndexValue(0), -1);
    unknown->SetIsOn(true);
    EXPECT_EQ(unknown->GetCondition(), QStringLiteral("(E IS NULL)"));
}

TEST(FltDateState, dates_and_times_are_saved_as_days_and_times_and_read_back)
{
    FixedToday today;
    TDBFlt filter;
    auto* date = Field<TFltDate>(filter, "D");
    date->SetName(QStringLiteral("FltD"));
    date->SetRowText(2, QStringLiteral("05.01.2027"));
    auto* time = Field<TFltTime>(filter, "T");
    time->SetName(QStringLiteral("FltT"));
    time->SetRowText(1, QStringLiteral("8:30"));
    QStringList lines;
    ASSERT_TRUE(filter.SaveState(lines));
    EXPECT_TRUE(lines.contains(QStringLiteral("FltD.TFltDate.LeftValue=01.12.2026")));
    EXPECT_TRUE(lines.contains(QStringLiteral("FltD.TFltDate.RightValue=05.01.2027")));
    EXPECT_TRUE(lines.contains(QStringLiteral("FltT.TFltTime.LeftValue=08:30:00")));
    EXPECT_TRUE(lines.contains(QStringLiteral("FltT.TFltTime.RightValue=23:59:00")));

    // Both fields are changed after saving, so the checks below can pass only if loading brings
    // the saved values and switches back.
    date->SetRowText(2, QStringLiteral("06.06.2027"));
    time->SetIsOn(false);
    QStringList failed;
    ASSERT_TRUE(filter.LoadState(lines, &failed, QString(), nullptr));
    EXPECT_TRUE(failed.isEmpty());
    EXPECT_EQ(date->DateValue(1), D(2027, 1, 5));
    // The upper time 23:59:00 was saved too, but its bound was never switched on, so the text
    // names the lower one alone.
    EXPECT_EQ(time->GetRowText(0), QStringLiteral("с 08:30"));
}

} // namespace
