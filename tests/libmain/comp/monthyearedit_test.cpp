/*
 * Checks an editor with a month part and a year part that is bound either to one date column or to
 * two integer columns. Keys go through the real focus and tab handling of the person form, and
 * what the editor shows is compared with the record's field and, after an update, with the stored
 * row. Options such as field names and year bounds are set before the controls are bound. The
 * clock is fixed at 10.05.2024, so values filled in from the current date are known in advance.
 */
#include "libmain/comp/monthyearedit.h"

#include "libmain/util/dates.h"
#include "libmain/util/periods.h"
#include "tests/libmain/comp/editorform.h"
#include "tests/support/casenames.h"

#include <QAction>

namespace {

// The month-year editor on the person form: the date column day
// (05.03.2024 in row 1), or the integer columns cnt as the month and flag as
// the year. Today is 10.05.2024.
class MonthYearForm : public EditorForm {
protected:
    void SetUp() override
    {
        EditorForm::SetUp();
        SetTodayClock([] { return TDateTime::FromDate(2024, 5, 10); });
    }
    void TearDown() override
    {
        // The clock is global, so it is reset here or later tests would still see the fixed day.
        SetTodayClock(nullptr);
        EditorForm::TearDown();
    }
    // Shown and focused on the month part; setup runs before binding.
    TMonthYearEdit* Build(const std::function<void(TMonthYearEdit&)>& setup = nullptr)
    {
        edit = Add<TMonthYearEdit>(QStringLiteral("Период"));
        edit->SetLabelControl(lastLabel);
        if (setup)
            setup(*edit);
        // A field after the editor gives Tab somewhere to go, and leaving the editor is what
        // triggers clamping and filling in.
        next = Add<QLineEdit>();
        BindControls(&form, rec.get());
        Show();
        edit->MonthEdit()->setFocus();
        return edit;
    }
    static QStringList TwelveMonths()
    {
        QStringList names;
        for (int m = 1; m <= 12; ++m)
            names << MonthName(m);
        return names;
    }
    // The text goes in as key presses, so the editor can refuse single characters. An empty text
    // just leaves the year cleared.
    void TypeYear(const QString& text)
    {
        edit->YearEdit()->setFocus();
        edit->YearEdit()->selectAll();
        Key(Qt::Key_Delete);
        Type(text);
    }
    // Reads the column through SQL, so it shows what was saved and not what the record holds in
    // memory.
    QString StoredDay() { return Stored(QStringLiteral("to_char(day, 'DD.MM.YYYY')")).toString(); }

    TMonthYearEdit* edit = nullptr;
    QLineEdit* next = nullptr;
};

struct WrapCase {
    const char* name;
    int year;
    int month;
    int wantYear;
    int wantMonth;
};

// GoogleTest finds this overload by the type of its argument, so it has to stay in the namespace
// of WrapCase.
void PrintTo(const WrapCase& c, std::ostream* os)
{
    *os << CaseText(c.name);
}

// The form fixture already derives from the GoogleTest base class, so only the parameter interface
// is added; TestWithParam would bring in that base a second time.
class Wrapping : public MonthYearForm, public ::testing::WithParamInterface<WrapCase> {};

} // namespace

TEST_P(Wrapping, carries_months_beyond_the_year_into_the_next_or_previous_year)
{
    const WrapCase& c = GetParam();
    Build([](TMonthYearEdit& e) {
        e.Wrapable = true;
        e.SetFirstMonth(1);
        e.SetMonthList(TwelveMonths());
    });
    // The year goes in first, because a month beyond the year changes it.
    edit->SetYear(c.year);
    edit->SetMonth(c.month);
    EXPECT_EQ(edit->GetYear(), c.wantYear);
    EXPECT_EQ(edit->GetMonth(), c.wantMonth);
    EXPECT_EQ(edit->MonthEdit()->currentText(), MonthName(c.wantMonth));
}

// Month 25 of 2009 is two full years and one month, so it becomes January 2011; month 0 is the one
// before January, so 2010 turns into December 2009.
INSTANTIATE_TEST_SUITE_P(MonthYear, Wrapping,
                         ::testing::Values(WrapCase{"month_13_of_2009", 2009, 13, 2010, 1},
                                           WrapCase{"month_12_of_2009", 2009, 12, 2009, 12},
                                           WrapCase{"month_25_of_2009", 2009, 25, 2011, 1},
                                           WrapCase{"month_0_of_2010", 2010, 0, 2009, 12}),
                         PrintedCaseName());

// The row holds 05.03.2024. Once the year is changed, the day comes from the default and not from
// the old value, which gives 15.03.2010.
TEST_F(MonthYearForm, shows_the_bound_date_and_stores_the_chosen_month_on_the_default_day)
{
    Build([](TMonthYearEdit& e) {
        e.SetDefaultDay(15);
        e.SetFldRecName(QStringLiteral("day"));
    });
    EXPECT_EQ(edit->MonthEdit()->currentText(), MonthName(3));
    EXPECT_EQ(edit->YearEdit()->text(), QStringLiteral("2024"));
    TypeYear(QStringLiteral("2010"));
    Key(Qt::Key_Tab);
    QApplication::processEvents();
    EXPECT_TRUE(next->hasFocus());
    EXPECT_EQ(DateToStrDMY(Field(QStringLiteral("day"))->GetAsDateTime()), QStringLiteral("15.03.2010"));
    ASSERT_TRUE(rec->Update());
    EXPECT_EQ(StoredDay(), QStringLiteral("15.03.2010"));
}

TEST_F(MonthYearForm, after_clearing_a_month_and_year_chosen_again_keep_the_default_day)
{
    Build([](TMonthYearEdit& e) {
        e.SetDefaultDay(15);
        e.SetFldRecName(QStringLiteral("day"));
    });
    edit->ClearAction()->trigger();
    EXPECT_TRUE(edit->MonthEdit()->currentText().isEmpty());
    EXPECT_TRUE(edit->YearEdit()->text().isEmpty());
    EXPECT_TRUE(edit->MonthEdit()->hasFocus());
    // The month is empty after clearing, so three steps down lead to March.
    Key(Qt::Key_Down);
    Key(Qt::Key_Down);
    Key(Qt::Key_Down);
    ASSERT_EQ(edit->MonthEdit()->currentText(), MonthName(3));
    Key(Qt::Key_Tab); // leaving the month part fills in this year
    QApplication::processEvents();
    EXPECT_EQ(edit->YearEdit()->text(), QStringLiteral("2024"));
    EXPECT_EQ(edit->MonthEdit()->currentText(), MonthName(3));
    TypeYear(QStringLiteral("2010"));
    Key(Qt::Key_Tab);
    QApplication::processEvents();
    // Neither clearing nor the filled-in year may replace the default day, or the stored date
    // would lose its 15.
    EXPECT_EQ(edit->DefaultDay(), 15);
    EXPECT_EQ(DateToStrDMY(Field(QStringLiteral("day"))->GetAsDateTime()), QStringLiteral("15.03.2010"));
}

TEST_F(MonthYearForm, a_required_editor_names_the_missing_month_or_year_and_the_card_is_not_saved)
{
    // Zero counts as no value in the integer columns, so both parts start out missing.
    Field(QStringLiteral("cnt"))->SetAsInteger(0);
    Field(QStringLiteral("flag"))->SetAsInteger(0);
    Build([](TMonthYearEdit& e) {
        e.Required = true;
        e.SetFldMonthName(QStringLiteral("cnt"));
        e.SetFldYearName(QStringLiteral("flag"));
    });
    // The month is checked before the year, and each failed check puts the focus on the part it
    // names. Only one message comes at a time, so the year is reported once the month is set.
    EXPECT_FALSE(ValidateFieldControls(&form));
    EXPECT_EQ(dialogs.MessageTexts(), QStringList{QStringLiteral("Обязательный месяц!\r\nПериод")});
    EXPECT_TRUE(edit->MonthEdit()->hasFocus());
    edit->SetMonth(4);
    dialogs.Clear();
    EXPECT_FALSE(ValidateFieldControls(&form));
    EXPECT_EQ(dialogs.MessageTexts(), QStringList{QStringLiteral("Обязательный год!\r\nПериод")});
    EXPECT_TRUE(edit->YearEdit()->hasFocus());
    edit->SetYear(2011);
    EXPECT_TRUE(ValidateFieldControls(&form));
    ASSERT_TRUE(rec->Update());
    EXPECT_EQ(Stored(QStringLiteral("cnt")).toInt(), 4);
    EXPECT_EQ(Stored(QStringLiteral("flag")).toInt(), 2011);
}

TEST_F(MonthYearForm, a_typed_year_beyond_the_bounds_is_clamped_when_left_and_letters_never_get_in)
{
    Build([](TMonthYearEdit& e) {
        e.SetMinYear(1990);
        e.SetMaxYear(2100);
    });
    // The x is refused with one beep and the digits stay, giving 2500. The upper bound is applied
    // only on leaving, so a year can pass through values out of range while it is typed.
    TypeYear(QStringLiteral("25x00"));
    EXPECT_EQ(edit->YearEdit()->text(), QStringLiteral("2500"));
    EXPECT_EQ(dialogs.Beeps(), 1);
    Key(Qt::Key_Tab);
    QApplication::processEvents();
    EXPECT_EQ(edit->YearEdit()->text(), QStringLiteral("2100"));
    EXPECT_EQ(edit->GetYear(), 2100);
}

TEST_F(MonthYearForm, stepping_the_year_stops_at_its_bounds)
{
    Build([](TMonthYearEdit& e) {
        e.SetMinYear(1990);
        e.SetMaxYear(2100);
    });
    edit->SetYear(1990);
    edit->YearEdit()->setFocus();
    // At 1990 a step down changes nothing, while a step up still works; the same holds the other
    // way round at 2100.
    Key(Qt::Key_Down);
    EXPECT_EQ(edit->GetYear(), 1990);
    Key(Qt::Key_Up);
    EXPECT_EQ(edit->GetYear(), 1991);
    edit->SetYear(2100);
    Key(Qt::Key_Up);
    EXPECT_EQ(edit->GetYear(), 2100);
}

TEST_F(MonthYearForm, with_twelve_names_from_january_month_zero_reads_as_january)
{
    Build([](TMonthYearEdit& e) {
        e.SetFirstMonth(1);
        e.SetMonthList(TwelveMonths());
    });
    // Wrapable is not set here, so 0 does not carry into the previous year but falls on the first
    // name.
    edit->SetMonth(0);
    EXPECT_EQ(edit->MonthEdit()->currentText(), MonthName(1));
    EXPECT_EQ(edit->GetMonth(), 1);
    edit->SetMonth(12);
    EXPECT_EQ(edit->MonthEdit()->currentText(), MonthName(12));
}

TEST_F(MonthYearForm, leaving_the_year_fills_in_the_current_month_and_an_empty_year_empties_the_month)
{
    Build();
    ASSERT_TRUE(edit->MonthEdit()->currentText().isEmpty());
    TypeYear(QStringLiteral("2012"));
    // Leaving a filled year with no month takes May from the fixed clock. Leaving an empty year
    // clears the month again, so no half-filled pair remains.
    Key(Qt::Key_Tab);
    QApplication::processEvents();
    EXPECT_EQ(edit->MonthEdit()->currentText(), MonthName(5));
    EXPECT_EQ(edit->GetYear(), 2012);
    TypeYear(QString());
    Key(Qt::Key_Tab);
    QApplication::processEvents();
    EXPECT_TRUE(edit->MonthEdit()->currentText().isEmpty());
}

// The current month and year are only displayed at first: binding leaves the field null.
// ValidateAndStore then writes them, on day 1 since no default day was set.
TEST_F(MonthYearForm, an_empty_date_shows_the_current_month_but_stays_empty_until_stored)
{
    Field(QStringLiteral("day"))->SetNull();
    Build([](TMonthYearEdit& e) {
        e.SetUseCurrentMonth(true);
        e.SetUseCurrentYear(true);
        e.SetFldRecName(QStringLiteral("day"));
    });
    EXPECT_EQ(edit->MonthEdit()->currentText(), MonthName(5));
    EXPECT_EQ(edit->YearEdit()->text(), QStringLiteral("2024"));
    EXPECT_TRUE(Field(QStringLiteral("day"))->IsNull());
    EXPECT_TRUE(edit->ValidateAndStore());
    EXPECT_EQ(DateToStrDMY(Field(QStringLiteral("day"))->GetAsDateTime()), QStringLiteral("01.05.2024"));
}

TEST_F(MonthYearForm, side_by_side_the_ratio_shares_the_width_between_month_and_year)
{
    Build();
    edit->SetRatio(2.0);
    // The frame is added on both sides so that 300 pixels remain inside; a ratio of 2 to 1 splits
    // them into 200 and 100.
    edit->resize(300 + 2 * edit->frameWidth(), edit->height());
    EXPECT_EQ(edit->MonthEdit()->width(), 200);
    EXPECT_EQ(edit->YearEdit()->width(), 100);
    // Draw style 1 puts the year below the month, each at the full width, so the ratio no longer
    // matters.
    edit->SetDrawStyle(1);
    edit->resize(300, 2 * edit->MonthEdit()->height());
    EXPECT_EQ(edit->MonthEdit()->width(), 300);
    EXPECT_EQ(edit->YearEdit()->width(), 300);
    EXPECT_EQ(edit->YearEdit()->y(), edit->MonthEdit()->height());
}
