/*
 * Checks an editor that shows one timestamp field as a date part and a time part and joins them
 * again when it is stored. Each test starts from a visit row at 05.03.2024 14:30:45, changes a
 * part by typing, stepping or the calendar, and calls ValidateAndStore to bring the result into
 * the field; rec->Update() then takes it to the database. The seconds in the row matter, because
 * the time part hides them at first and they must survive as long as the time is not retyped. Two
 * parameterized suites cover refused input and the Up and Down keys.
 */
#include "libmain/comp/datetimeedit.h"

#include "libmain/comp/customdateedit.h"
#include "libmain/comp/customtimeedit.h"
#include "libmain/comp/formcalendar.h"
#include "libmain/comp/lwcalendar.h"
#include "libmain/util/dates.h"
#include "platform/exception.h"
#include "tests/libmain/comp/editorform.h"
#include "tests/libmain/forms/modaldriver.h"

namespace {

// Adds the value of the day and the value of the time into one moment. Seconds default to zero, as
// in a time typed as hours and minutes.
TDateTime At(int y, int mo, int d, int h, int mi, int s = 0)
{
    return TDateTime(TDateTime::FromDate(y, mo, d).Value() + TDateTime::FromTime(h, mi, s).Value());
}

// A date-time editor on column stamp of a visit (05.03.2024 14:30:45), and
// a name editor to leave it for.
class DateTimeEditForm : public EditorForm {
protected:
    void SetUp() override
    {
        EditorForm::SetUp();
        admin.Exec(QStringLiteral("CREATE TABLE visit (id integer PRIMARY KEY, stamp timestamp, name varchar(20))"));
        admin.Exec(QStringLiteral("INSERT INTO visit VALUES (1, '2024-03-05 14:30:45', 'Иван')"));
        // Replaces the record of the base fixture, so that Build binds the editors to the visit
        // row.
        rec = std::make_unique<TTableRec>(QStringLiteral("EdDb"), QStringLiteral("visit"), QStringLiteral("id"));
        ASSERT_TRUE(rec->ReadByKey(1));
        SetTodayClock([] { return TDateTime::FromDate(2024, 5, 20); });
    }
    void TearDown() override
    {
        SetTodayClock(nullptr);
        FreeFormCalendar();
        EditorForm::TearDown();
    }
    void Build()
    {
        edit = Add<TDateTimeEdit>();
        edit->SetFldRecName(QStringLiteral("stamp"));
        other = Add<TFldEdit>();
        other->SetFieldName(QStringLiteral("name"));
        BindControls(&form, rec.get());
        Show();
    }
    // The part takes the focus first, because Key and Type are not told which widget to use. The
    // caret then goes to the start so that the digits fill the mask from its first place.
    static void Retype(QLineEdit* part, const QString& digits)
    {
        part->setFocus();
        part->selectAll();
        Key(Qt::Key_Delete);
        part->setCursorPosition(0);
        Type(digits);
    }
    TDateTime FieldValue()
    {
        return Field(QStringLiteral("stamp"))->IsNull() ? TDateTime() : Field(QStringLiteral("stamp"))->GetAsDateTime();
    }
    // Reads the row with a query of its own, so it shows what Update wrote and not what the record
    // holds in memory.
    QVariant StoredValue() { return admin.Exec(QStringLiteral("SELECT stamp FROM visit WHERE id = 1")).ValueAt(0, 0); }
    TDateTime StoredStamp() { return StoredValue().value<TDateTime>(); }

    TDateTimeEdit* edit = nullptr;
    TFldEdit* other = nullptr;
    ModalDriver driver;
};

} // namespace

TEST_F(DateTimeEditForm, shows_the_field_in_both_parts)
{
    Build();
    EXPECT_EQ(edit->DateEdit()->displayText(), QStringLiteral("05.03.2024"));
    // The seconds are only hidden: switching them on brings back the 45 from the field.
    EXPECT_EQ(edit->TimeEdit()->displayText(), QStringLiteral("14:30"));
    edit->SetWithSeconds(true);
    EXPECT_EQ(edit->TimeEdit()->displayText(), QStringLiteral("14:30:45"));
}

TEST_F(DateTimeEditForm, a_time_the_user_did_not_change_keeps_its_seconds)
{
    Build();
    Retype(edit->DateEdit(), QStringLiteral("06032024"));
    ASSERT_TRUE(edit->ValidateAndStore());
    // Only the date was retyped, so the hidden 45 seconds are kept although the editor shows just
    // 14:30.
    EXPECT_EQ(FieldValue(), At(2024, 3, 6, 14, 30, 45));
    ASSERT_TRUE(rec->Update());
    EXPECT_EQ(StoredStamp(), At(2024, 3, 6, 14, 30, 45));
}

TEST_F(DateTimeEditForm, a_time_the_user_typed_has_no_seconds)
{
    Build();
    Retype(edit->TimeEdit(), QStringLiteral("0915"));
    Leave();
    ASSERT_TRUE(edit->ValidateAndStore());
    ASSERT_TRUE(rec->Update());
    // Typing 0915 replaces the whole time, so the old 45 seconds are dropped and 09:15:00 is
    // stored.
    EXPECT_EQ(StoredStamp(), At(2024, 3, 5, 9, 15));
    EXPECT_TRUE(dialogs.Calls().isEmpty());
}

TEST_F(DateTimeEditForm, blank_or_zero_parts_store_no_value)
{
    Build();
    Retype(edit->DateEdit(), QStringLiteral("00000000"));
    Retype(edit->TimeEdit(), QString());
    ASSERT_TRUE(edit->ValidateAndStore());
    EXPECT_TRUE(FieldValue().IsZero());
    ASSERT_TRUE(rec->Update());
    // FieldValue gives zero for a null field too, so only the stored value proves that null was
    // written.
    EXPECT_TRUE(StoredValue().isNull());
    // With an input mask, text() leaves out the blank places, so an empty time is just its
    // separator.
    EXPECT_TRUE(edit->TimeEdit()->text() == QStringLiteral(":"));
}

// One refused input: the part typed into, the digits, which parts are required, and the message
// expected for it.
struct EditRefusalCase {
    const char* name;
    bool date; // the part typed into
    const char* digits;
    bool requiredDate;
    bool requiredTime;
    const char* message;
};

class DateTimeRefusal : public DateTimeEditForm, public ::testing::WithParamInterface<EditRefusalCase> {};

TEST_P(DateTimeRefusal, is_shown_and_the_part_keeps_the_focus)
{
    Build();
    const EditRefusalCase& c = GetParam();
    edit->SetRequiredDate(c.requiredDate);
    edit->SetRequiredTime(c.requiredTime);
    // The cast gives both branches of the conditional a common type, as the two parts are of
    // different classes.
    QLineEdit* part = c.date ? static_cast<QLineEdit*>(edit->DateEdit()) : edit->TimeEdit();
    Retype(part, QString::fromUtf8(c.digits));
    EXPECT_FALSE(edit->ValidateAndStore());
    EXPECT_EQ(dialogs.MessageTexts(), QStringList{QString::fromUtf8(c.message)});
    EXPECT_TRUE(part->hasFocus());
    // A refusal must leave the whole old value in the field, down to its seconds.
    EXPECT_EQ(FieldValue(), At(2024, 3, 5, 14, 30, 45));
}

// A required date is refused both when blank and when all zeros. 31.02.2024 and 25:00 are refused
// although nothing is required.
INSTANTIATE_TEST_SUITE_P(
    Refusals, DateTimeRefusal,
    ::testing::Values(EditRefusalCase{"bad_date", true, "31022024", false, false, "Недопустимая дата!"},
                      EditRefusalCase{"empty_required_date", true, "", true, false, "Обязательная дата!"},
                      EditRefusalCase{"zero_required_date", true, "00000000", true, false, "Обязательная дата!"},
                      EditRefusalCase{"bad_time", false, "2500", false, false, "Недопустимое время!"},
                      EditRefusalCase{"empty_required_time", false, "", false, true, "Обязательное время!"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DateTimeEditForm, leaving_a_part_with_a_bad_date_keeps_the_focus_there)
{
    Build();
    Retype(edit->DateEdit(), QStringLiteral("99999999"));
    Leave();
    // No label is set for this editor, so the message has no second line.
    EXPECT_EQ(dialogs.MessageTexts(), QStringList{QStringLiteral("Недопустимая дата!")});
    EXPECT_TRUE(edit->DateEdit()->hasFocus());
}

struct EditStepCase {
    const char* name;
    const char* time;
    // The caret position counts in the text with seconds, such as 10:10:10, where the separators
    // take a place too.
    int caret;
    bool up;
    const char* expected;
};

class TimeSteps : public DateTimeEditForm, public ::testing::WithParamInterface<EditStepCase> {};

TEST_P(TimeSteps, change_the_part_under_the_caret_within_the_clock)
{
    Build();
    const EditStepCase& c = GetParam();
    // Seconds are switched on before typing, because the cases give six digits.
    edit->SetWithSeconds(true);
    Retype(edit->TimeEdit(), QString::fromUtf8(c.time));
    // Typing moves the caret, so it is placed after the digits are in.
    edit->TimeEdit()->setCursorPosition(c.caret);
    Key(c.up ? Qt::Key_Up : Qt::Key_Down);
    EXPECT_EQ(edit->TimeEdit()->displayText(), QString::fromUtf8(c.expected));
}

// Carets 1, 4 and 7 step the hour, the minute and the second, while 3 and 6 change nothing. A step
// stops at the limit and does not wrap or carry: Up leaves 23:10:10 and 10:59:10 as they are, and
// Down leaves 00:10:10.
INSTANTIATE_TEST_SUITE_P(Steps, TimeSteps,
                         ::testing::Values(EditStepCase{"hour_up", "101010", 1, true, "11:10:10"},
                                           EditStepCase{"hour_up_at_23", "231010", 2, true, "23:10:10"},
                                           EditStepCase{"hour_down_at_0", "001010", 0, false, "00:10:10"},
                                           EditStepCase{"minute_down", "101010", 4, false, "10:09:10"},
                                           EditStepCase{"minute_past_59", "105910", 5, true, "10:59:10"},
                                           EditStepCase{"second_up", "101059", 7, false, "10:10:58"},
                                           EditStepCase{"caret_on_separator", "101010", 3, true, "10:10:10"},
                                           EditStepCase{"caret_on_second_separator", "101010", 6, true, "10:10:10"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DateTimeEditForm, midnight_shows_an_empty_time_part)
{
    Build();
    edit->SetDateTime(At(2024, 3, 5, 0, 0));
    // Midnight has a time value of zero, which is shown the same way as no time at all; the date
    // part still shows its day.
    EXPECT_EQ(edit->TimeEdit()->text(), QStringLiteral(":"));
    EXPECT_EQ(edit->DateEdit()->displayText(), QStringLiteral("05.03.2024"));
    EXPECT_EQ(FieldValue(), At(2024, 3, 5, 0, 0));
}

TEST_F(DateTimeEditForm, a_null_field_shows_today_but_stays_null_until_stored)
{
    admin.Exec(QStringLiteral("UPDATE visit SET stamp = NULL WHERE id = 1"));
    ASSERT_TRUE(rec->ReadByKey(1));
    edit = Add<TDateTimeEdit>();
    edit->SetUseCurrentDate(true);
    edit->SetFldRecName(QStringLiteral("stamp"));
    BindControls(&form, rec.get());
    EXPECT_EQ(edit->DateEdit()->displayText(), QStringLiteral("20.05.2024"));
    // Today is only displayed at this point. The field gets it, without a time of day, when
    // ValidateAndStore runs.
    EXPECT_TRUE(Field(QStringLiteral("stamp"))->IsNull());
    ASSERT_TRUE(edit->ValidateAndStore());
    EXPECT_EQ(FieldValue(), TDateTime::FromDate(2024, 5, 20));
}

TEST_F(DateTimeEditForm, reports_typed_changes_with_their_part_but_not_values_put_in)
{
    Build();
    QList<QObject*> parts;
    // Collects the part named by each report, so the test can tell that nothing came from
    // SetDatePart and SetTimePart.
    edit->OnChange = [&parts](QObject* part) { parts << part; };
    edit->SetDatePart(TDateTime::FromDate(2024, 1, 1));
    edit->SetTimePart(TDateTime::FromTime(8, 0));
    EXPECT_TRUE(parts.isEmpty());
    edit->TimeEdit()->setFocus();
    // The caret is put on the first hour place so that the typed digit is taken by the mask.
    edit->TimeEdit()->setCursorPosition(0);
    Type(QStringLiteral("1"));
    ASSERT_FALSE(parts.isEmpty());
    EXPECT_EQ(parts.last(), edit->TimeEdit());
}

TEST_F(DateTimeEditForm, down_opens_the_calendar_and_ok_takes_its_date)
{
    Build();
    driver.SetDrive([](QDialog&) {
        ModalDriver::Key(Qt::Key_Right);
        ModalDriver::Key(Qt::Key_Return);
    });
    edit->DateEdit()->setFocus();
    Key(Qt::Key_Down);
    EXPECT_EQ(driver.Runs(), 1);
    EXPECT_EQ(edit->DateEdit()->displayText(), QStringLiteral("06.03.2024"));
    ASSERT_TRUE(edit->ValidateAndStore());
    // The step from 5 to 6 March changes the date alone; the time keeps its 45 seconds.
    EXPECT_EQ(FieldValue(), At(2024, 3, 6, 14, 30, 45));
}

TEST_F(DateTimeEditForm, lays_out_the_parts_by_style_and_percent)
{
    Build();
    edit->resize(200, edit->height());
    edit->SetPercent(60);
    // The height of the single row is kept as the measure for the stacked layout below.
    const int one = edit->height();
    // 60 percent of a width of 200 is 120, so the date part is 120 wide and the time part begins
    // at x 120.
    EXPECT_EQ(edit->DateEdit()->width(), 120);
    EXPECT_EQ(edit->TimeEdit()->x(), 120);
    EXPECT_THROW(edit->SetPercent(101), Exception);
    // A refused percentage leaves the last accepted one in force.
    EXPECT_EQ(edit->Percent(), 60);
    try {
        edit->SetPercent(-1);
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Процент от 0 до 100"));
    }
    edit->SetDrawStyle(1);
    // Style 1 puts the time under the date: two rows high, the date over the full width, and the
    // time starting one row down.
    EXPECT_EQ(edit->height(), 2 * one);
    EXPECT_EQ(edit->DateEdit()->width(), edit->width());
    EXPECT_EQ(edit->TimeEdit()->y(), one);
}
