/*
 * Checks how a masked date text is read and how a date editor carries a date between its text, a
 * record field, the calendar dialog and the database. Most tests call Build, retype the digits and
 * leave the editor, then look at the field, the focus and the messages shown. Today is fixed at
 * 20.05.2024 through the replaceable clock, which is put back after each test. Calendar tests hand
 * the driver a function first, and it acts on the dialog while the click or key that opened it is
 * still running.
 */
#include "libmain/comp/dateedit.h"

#include "libmain/comp/formcalendar.h"
#include "libmain/comp/lwcalendar.h"
#include "libmain/comp/lwspeedbutton.h"
#include "libmain/util/dates.h"
#include "tests/libmain/comp/editorform.h"
#include "tests/libmain/forms/modaldriver.h"
#include "tests/support/literals.h"

namespace {

// The date is compared only for a readable case, so the unreadable rows just carry a zero date.
struct MaskedCase {
    const char* shown;
    bool readable;
    TDateTime date;
};

class MaskedDate : public ::testing::TestWithParam<MaskedCase> {};

// A date editor on column day of the test row (05.03.2024), and a name
// editor to leave it for.
class DateEditForm : public EditorForm {
protected:
    void SetUp() override
    {
        EditorForm::SetUp();
        // A fixed day makes the expected texts and dates for today independent of when the tests
        // run.
        SetTodayClock([] { return TDateTime::FromDate(2024, 5, 20); });
    }
    void TearDown() override
    {
        SetTodayClock(nullptr);
        FreeFormCalendar();
        EditorForm::TearDown();
    }
    void Build(bool required = false)
    {
        edit = Add<TDateEdit>(QStringLiteral("Дата приема"));
        edit->SetFieldName(QStringLiteral("day"));
        // The text of this label is expected as the second line of the refusal messages.
        edit->SetLabelControl(lastLabel);
        edit->Required = required;
        other = Add<TFldEdit>(QStringLiteral("Фамилия"));
        other->SetFieldName(QStringLiteral("name"));
        // Field names are set before this call, so that both editors can be bound to their columns
        // of the record.
        BindControls(&form, rec.get());
        Show();
        edit->setFocus();
    }
    // Empties the mask and puts the caret at its start, so that the digits fill it from the first
    // place: 17112023 becomes 17.11.2023. An empty string leaves the editor blank.
    void Retype(const QString& digits)
    {
        edit->selectAll();
        Key(Qt::Key_Delete);
        edit->setCursorPosition(0);
        Type(digits);
    }
    TDateTime FieldDate()
    {
        // A null field is returned as a zero date, so IsZero holds for both and a test for null
        // has to look at the stored value.
        return Field(QStringLiteral("day"))->IsNull() ? TDateTime() : Field(QStringLiteral("day"))->GetAsDateTime();
    }

    TDateEdit* edit = nullptr;
    TFldEdit* other = nullptr;
    ModalDriver driver;
};

} // namespace

TEST_P(MaskedDate, is_read_as_the_user_means_it)
{
    SetTodayClock([] { return TDateTime::FromDate(2024, 5, 20); });
    // Starting from -1 shows that a blank text really sets the result to zero and does not just
    // leave it alone.
    TDateTime d(-1);
    EXPECT_EQ(ReadMaskedDate(QString::fromUtf8(GetParam().shown), d), GetParam().readable);
    if (GetParam().readable) {
        EXPECT_EQ(d, GetParam().date);
    }
    SetTodayClock(nullptr);
}

// Wholly blank or zero texts mean no date and are readable. A day with one digit, 5_.03.2024, is
// the 5th, and a missing year is taken from the clock, so 05.03.____ is in 2024. A single blank or
// zero part among filled ones is refused, as is 31.02.
INSTANTIATE_TEST_SUITE_P(
    Texts, MaskedDate,
    ::testing::Values(MaskedCase{"__.__.____", true, TDateTime()}, MaskedCase{"  .  .    ", true, TDateTime()},
                      MaskedCase{"00.00.0000", true, TDateTime()}, MaskedCase{"05.03.2024", true, D(2024, 3, 5)},
                      MaskedCase{"5_.03.2024", true, D(2024, 3, 5)}, MaskedCase{"05.03.____", true, D(2024, 3, 5)},
                      MaskedCase{"31.02.2024", false, TDateTime()}, MaskedCase{"00.03.2024", false, TDateTime()},
                      MaskedCase{"05.__.2024", false, TDateTime()}, MaskedCase{"99.99.9999", false, TDateTime()}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST_F(DateEditForm, shows_the_field_and_a_typed_date_reaches_the_database)
{
    Build();
    EXPECT_EQ(edit->displayText(), QStringLiteral("05.03.2024"));
    EXPECT_EQ(edit->Date(), D(2024, 3, 5));
    Retype(QStringLiteral("17112023"));
    Leave();
    EXPECT_TRUE(other->hasFocus());
    EXPECT_EQ(FieldDate(), D(2023, 11, 17));
    ASSERT_TRUE(rec->Update());
    EXPECT_EQ(Stored(QStringLiteral("day")).value<TDateTime>(), D(2023, 11, 17));
    EXPECT_TRUE(dialogs.Calls().isEmpty());
}

TEST_F(DateEditForm, blanks_and_zeros_mean_no_date)
{
    for (const QString& digits : {QString(), QStringLiteral("00000000")}) {
        Build();
        Retype(digits);
        Leave();
        EXPECT_TRUE(other->hasFocus());
        EXPECT_TRUE(FieldDate().IsZero());
        EXPECT_TRUE(edit->Date().IsZero());
        ASSERT_TRUE(rec->Update());
        EXPECT_TRUE(Stored(QStringLiteral("day")).isNull());
        // Both editors are removed because the next round calls Build again on the same form.
        delete edit;
        delete other;
        // The field gets its date back, so the second round cannot pass merely on the empty value
        // left by the first.
        Field(QStringLiteral("day"))->SetAsDateTime(D(2024, 3, 5));
    }
    EXPECT_TRUE(dialogs.Calls().isEmpty());
}

TEST_F(DateEditForm, a_required_empty_date_is_refused_with_its_label)
{
    Build(true);
    Retype(QStringLiteral("00000000"));
    Leave();
    EXPECT_EQ(dialogs.MessageTexts(), QStringList{QStringLiteral("Обязательная дата!\r\nДата приема")});
    EXPECT_TRUE(edit->hasFocus());
}

TEST_F(DateEditForm, a_text_that_is_no_date_is_refused_and_the_field_keeps_its_date)
{
    Build();
    Retype(QStringLiteral("31022024"));
    Leave();
    EXPECT_EQ(dialogs.MessageTexts(), QStringList{QStringLiteral("Недопустимая дата!\r\nДата приема")});
    EXPECT_TRUE(edit->hasFocus());
    // The refused 31.02.2024 does not reach the field, which still holds the date from the row.
    EXPECT_EQ(FieldDate(), D(2024, 3, 5));
}

TEST_F(DateEditForm, the_button_opens_the_calendar_on_the_typed_date_and_ok_takes_its_choice)
{
    Build();
    Retype(QStringLiteral("10042024"));
    // The calendar must open on the typed 10.04.2024 and not on the row's 05.03.2024. One step to
    // the right and Return then give 11.04.2024 in both the text and the field.
    driver.SetDrive([](QDialog& d) {
        auto& calendar = static_cast<TFormCalendar&>(d);
        EXPECT_EQ(calendar.Calendar()->Date(), D(2024, 4, 10));
        ModalDriver::Key(Qt::Key_Right);
        ModalDriver::Key(Qt::Key_Return);
    });
    edit->Button()->click();
    EXPECT_EQ(driver.Runs(), 1);
    EXPECT_EQ(edit->displayText(), QStringLiteral("11.04.2024"));
    EXPECT_EQ(FieldDate(), D(2024, 4, 11));
    EXPECT_EQ(form.focusWidget(), edit);
}

TEST_F(DateEditForm, down_on_an_unreadable_date_opens_the_calendar_on_the_last_date_without_a_message)
{
    Build();
    Retype(QStringLiteral("99999999"));
    TDateTime opened;
    // The date is kept in a variable outside, because the dialog can be asked only while this
    // function runs.
    driver.SetDrive([&opened](QDialog& d) {
        opened = static_cast<TFormCalendar&>(d).Calendar()->Date();
        d.reject();
    });
    Key(Qt::Key_Down);
    // 99.99.9999 cannot be read, so the calendar falls back to the 5 March still in the field.
    EXPECT_EQ(opened, D(2024, 3, 5));
    EXPECT_TRUE(dialogs.Calls().isEmpty());
}

TEST_F(DateEditForm, with_auto_change_the_field_follows_the_calendar_and_cancel_keeps_the_last_date)
{
    Build();
    edit->AutoChange = true;
    TDateTime whileOpen;
    driver.SetDrive([this, &whileOpen](QDialog&) {
        ModalDriver::Key(Qt::Key_Right);
        ModalDriver::Key(Qt::Key_Right);
        // Read while the dialog is still open: two steps from 5 March have already put 7 March
        // into the field. Escape does not take them back.
        whileOpen = FieldDate();
        ModalDriver::Key(Qt::Key_Escape);
    });
    edit->Button()->click();
    EXPECT_EQ(whileOpen, D(2024, 3, 7));
    EXPECT_EQ(FieldDate(), D(2024, 3, 7));
    EXPECT_EQ(edit->Date(), D(2024, 3, 7));
}

TEST_F(DateEditForm, a_double_click_writes_today_into_the_field)
{
    Build();
    QTest::mouseDClick(edit, Qt::LeftButton);
    // Checked without leaving the editor, since the double click alone has to write the field.
    EXPECT_EQ(FieldDate(), D(2024, 5, 20));
    EXPECT_EQ(edit->displayText(), QStringLiteral("20.05.2024"));
}

TEST_F(DateEditForm, a_null_field_shows_today_with_use_current_date)
{
    admin.Exec(QStringLiteral("UPDATE person SET day = NULL WHERE id = 1"));
    // The row was changed behind the record's back, so it is read again before the editor is
    // bound.
    ASSERT_TRUE(rec->ReadByKey(1));
    edit = Add<TDateEdit>();
    edit->SetUseCurrentDate(true);
    edit->SetFieldName(QStringLiteral("day"));
    BindControls(&form, rec.get());
    EXPECT_EQ(edit->displayText(), QStringLiteral("20.05.2024"));
    // The field itself takes today's date here, not only the text on the screen.
    EXPECT_EQ(FieldDate(), D(2024, 5, 20));
}

TEST_F(DateEditForm, the_check_event_runs_after_the_date_was_taken)
{
    Build();
    QList<bool> calls;
    edit->OnCheck = [&calls](TCustomSelEdit* sender, bool select) {
        calls << select;
        // The answer depends on the new date, so it proves that Date() is up to date when the
        // event runs: 01.01.2025 lies past the limit and holds the focus, while 01.01.2024 passes.
        return static_cast<TDateEdit*>(sender)->Date() <= TDateTime::FromDate(2024, 12, 31);
    };
    Retype(QStringLiteral("01012025"));
    Leave();
    EXPECT_EQ(calls, QList<bool>{false});
    EXPECT_TRUE(edit->hasFocus());
    Retype(QStringLiteral("01012024"));
    Leave();
    EXPECT_TRUE(other->hasFocus());
    EXPECT_EQ(FieldDate(), D(2024, 1, 1));
}
