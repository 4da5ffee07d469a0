/*
 * Checks the functions that read a form's controls into variables, refuse bad input with a message
 * and bring the control to the front. The fixture shows a window with two tab pages and leaves the
 * focus on the first, while the controls under test sit on the second; a refusal can thus be seen
 * to switch the page and move the focus, and an acceptance to leave both alone. Messages go to a
 * recording object, so no dialog waits for a user. Controls that cannot be reached are treated
 * differently by the different checks.
 */
#include "libmain/comp/validate.h"

#include "tests/libmain/forms/fakeeditors.h"
#include "tests/support/recordingdialogs.h"

#include <QCheckBox>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// A card: a field on the first page, and on the second page (not current) a
// field editor with its label, a date range and a plain edit.
class Card : public ::testing::Test {
protected:
    // The widgets are made without a parent and get one from the tab pages and layouts, so the
    // window deletes them all. The window has to be active before the focus is set, or the focus
    // checks would prove nothing.
    void SetUp() override
    {
        auto* layout = new QVBoxLayout(&window);
        tabs = new QTabWidget;
        layout->addWidget(tabs);
        auto* front = new QWidget;
        auto* back = new QWidget;
        auto* backLayout = new QVBoxLayout(back);
        tabs->addTab(front, QStringLiteral("Общие"));
        tabs->addTab(back, QStringLiteral("Прочее"));
        other = new QLineEdit(front);
        label = new QLabel(QStringLiteral("Фамилия"));
        field = new FakeFieldEdit;
        field->label = label;
        from = new FakeDateEdit;
        to = new FakeDateEdit;
        plain = new QLineEdit;
        for (QWidget* w : std::initializer_list<QWidget*>{label, field, from, to, plain})
            backLayout->addWidget(w);
        tabs->setCurrentIndex(0);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        other->setFocus();
    }

    // The refusal was shown once with text, and the control is in front with
    // the focus.
    void ExpectRefusalAt(QWidget* control, const QString& text)
    {
        // Compares the whole list, so a second message also fails. A test that expects another
        // refusal must call dialogs.Clear() in between. The page index is fixed at 1, so this
        // suits only controls on the second page.
        EXPECT_EQ(dialogs.MessageTexts(), QStringList{text});
        EXPECT_EQ(tabs->currentIndex(), 1);
        EXPECT_TRUE(control->hasFocus());
    }

    RecordingDialogs dialogs;
    // Refers to dialogs, so it is declared after it and destroyed before it.
    ScopedDialogs scope{dialogs};
    QWidget window;
    QTabWidget* tabs = nullptr;
    QLineEdit* other = nullptr;
    QLabel* label = nullptr;
    FakeFieldEdit* field = nullptr;
    FakeDateEdit* from = nullptr;
    FakeDateEdit* to = nullptr;
    QLineEdit* plain = nullptr;
};

// Trimming reaches both the variable and the control. The page is not switched, although the field
// lies on the hidden one.
TEST_F(Card, str_validator_writes_back_the_trimmed_text_and_accepts)
{
    field->setText(QStringLiteral("  Иванов  "));
    QString s;
    EXPECT_TRUE(ValidateStrControl(s, field, true, 10));
    EXPECT_EQ(s, QStringLiteral("Иванов"));
    EXPECT_EQ(field->text(), QStringLiteral("Иванов"));
    EXPECT_TRUE(dialogs.Calls().isEmpty());
    EXPECT_EQ(tabs->currentIndex(), 0);
}

// The blanks are trimmed first and the empty result is then refused, so the variable loses its old
// value even though the answer is false. The label's text is added to the message on a line of its
// own.
TEST_F(Card, str_validator_refusal_shows_the_label_and_focuses_the_field_on_its_page)
{
    field->setText(QStringLiteral("   "));
    QString s = QStringLiteral("old");
    EXPECT_FALSE(ValidateStrControl(s, field, true, 10));
    EXPECT_EQ(s, QString());
    EXPECT_EQ(field->text(), QString());
    ExpectRefusalAt(field, QStringLiteral("Обязательный ввод!\r\nФамилия"));
}

// A disabled control cannot be corrected by the user, so even a required one passes. The variable
// and the text stay as they were, and the caller must not take true to mean that the variable was
// filled.
TEST_F(Card, str_validator_accepts_an_unreachable_control_without_reading_it)
{
    field->setText(QStringLiteral("   "));
    field->setEnabled(false);
    QString s = QStringLiteral("old");
    EXPECT_TRUE(ValidateStrControl(s, field, true, 10));
    EXPECT_EQ(s, QStringLiteral("old"));
    EXPECT_EQ(field->text(), QStringLiteral("   "));
    EXPECT_TRUE(dialogs.Calls().isEmpty());
}

// The trimmed text is written back before the star is checked, so it stays in the control after
// the refusal.
TEST_F(Card, mask_validator_refuses_a_star_in_the_middle)
{
    plain->setText(QStringLiteral(" Ив*ан "));
    QString s;
    EXPECT_FALSE(ValidateMaskControl(s, plain, true, 0, false));
    EXPECT_EQ(plain->text(), QStringLiteral("Ив*ан"));
    ExpectRefusalAt(plain, QStringLiteral("Недопустимая звездочка в середине строки"));
}

TEST_F(Card, float_validator_rounds_and_writes_back_the_amount)
{
    // The blank between thousands is accepted and the comma is the decimal sign. 1234.567 is
    // rounded to two places, and the rounded amount is written back without the blank.
    plain->setText(QStringLiteral("1 234,567"));
    double x = 0;
    EXPECT_TRUE(ValidateFloatControl(x, plain, 2, true));
    EXPECT_DOUBLE_EQ(x, 1234.57);
    EXPECT_EQ(plain->text(), QStringLiteral("1234,57"));
    // 2.00049 rounds to 2, and the text written back has no trailing zeros.
    plain->setText(QStringLiteral("2,00049"));
    EXPECT_TRUE(ValidateFloatControl3(x, plain, true));
    EXPECT_DOUBLE_EQ(x, 2);
    EXPECT_EQ(plain->text(), QStringLiteral("2"));
    EXPECT_TRUE(dialogs.Calls().isEmpty());
}

// The value is not required here, yet wrong text is still refused. It stays in the control for the
// user to correct.
TEST_F(Card, float_validator_refuses_text_that_is_not_a_number)
{
    plain->setText(QStringLiteral("12р50"));
    double x = 5;
    EXPECT_FALSE(ValidateFloatControl(x, plain, 2, false));
    EXPECT_EQ(plain->text(), QStringLiteral("12р50"));
    ExpectRefusalAt(plain, QStringLiteral("Недопустимое значение!"));
}

// The required check comes after rounding: 0.001 at two places is 0 and counts as missing. Unlike
// the string check, this one refuses a hidden control too, but then leaves the page and the focus
// where they are.
TEST_F(Card, float_validator_refuses_a_required_zero_without_focusing_an_unreachable_control)
{
    plain->setText(QStringLiteral("0,001"));
    plain->hide();
    double x = 5;
    EXPECT_FALSE(ValidateFloatControl(x, plain, 2, true));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(dialogs.MessageTexts(), QStringList{QStringLiteral("Обязательное значение")});
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_TRUE(other->hasFocus());
}

TEST_F(Card, int_validator_reads_check_boxes_and_numbers_with_blanks)
{
    // A local object with a parent: it is destroyed at the end of the test, before the page, and
    // takes itself off the page's children.
    QCheckBox box(tabs->widget(0));
    box.setChecked(true);
    int n = 0;
    EXPECT_TRUE(ValidateIntControl(n, &box, true));
    EXPECT_EQ(n, 1);

    plain->setText(QStringLiteral("1 234"));
    EXPECT_TRUE(ValidateIntControl(n, plain, true));
    EXPECT_EQ(n, 1234);
    // The blank inside the number stays, since only the outer white space is removed: "1 234" is
    // left alone and the tabs around 42 go.
    EXPECT_EQ(plain->text(), QStringLiteral("1 234"));

    plain->setText(QStringLiteral("\t42\t"));
    EXPECT_TRUE(ValidateIntControl(n, plain, true));
    EXPECT_EQ(n, 42);
    EXPECT_EQ(plain->text(), QStringLiteral("42"));
    EXPECT_TRUE(dialogs.Calls().isEmpty());
}

TEST_F(Card, int_validator_refuses_a_fraction_and_a_required_empty_text)
{
    plain->setText(QStringLiteral("1,5"));
    int n = 7;
    EXPECT_FALSE(ValidateIntControl(n, plain, false));
    ExpectRefusalAt(plain, QStringLiteral("Недопустимое значение!"));

    // Needed because the recorder still holds the first refusal. The second page is already in
    // front by now, so only the message and the value are compared.
    dialogs.Clear();
    plain->clear();
    EXPECT_FALSE(ValidateIntControl(n, plain, true));
    EXPECT_EQ(n, 0);
    EXPECT_EQ(dialogs.MessageTexts(), QStringList{QStringLiteral("Обязательное значение")});
}

TEST_F(Card, date_validator_takes_an_empty_mask_as_no_date)
{
    // With a mask set, the text of an empty edit still contains the separating dots, so "no date"
    // cannot be told by an empty string.
    plain->setInputMask(QStringLiteral("99.99.99"));
    // Starts from a date that is not zero, so that the check below proves it was cleared.
    TDateTime d(5);
    EXPECT_TRUE(ValidateDateControl(d, plain, false));
    EXPECT_TRUE(d.IsZero());
    EXPECT_FALSE(ValidateDateControl(d, plain, true));
    ExpectRefusalAt(plain, QStringLiteral("Обязательное значение"));
}

TEST_F(Card, date_validator_reads_a_typed_date_and_refuses_a_wrong_one)
{
    plain->setInputMask(QStringLiteral("99.99.9999"));
    // The mask puts in the dots, giving 05.03.2024, read as day, month, year. The later 31022024
    // fits the mask as well but names 31 February, so the refusal comes from the calendar.
    plain->setText(QStringLiteral("05032024"));
    TDateTime d;
    EXPECT_TRUE(ValidateDateControl(d, plain, true));
    EXPECT_EQ(d, TDateTime::FromDate(2024, 3, 5));
    plain->setText(QStringLiteral("31022024"));
    EXPECT_FALSE(ValidateDateControl(d, plain, true));
    ExpectRefusalAt(plain, QStringLiteral("Неправильная дата!"));
}

// The text is deliberately unreadable: a date editor is asked for its date and its text is not
// parsed.
TEST_F(Card, date_validator_takes_a_date_editors_own_date)
{
    from->date = TDateTime::FromDate(2024, 1, 31);
    from->setText(QStringLiteral("garbage"));
    TDateTime d;
    EXPECT_TRUE(ValidateDateControl(d, from, true));
    EXPECT_EQ(d, from->date);
}

TEST_F(Card, required_date_editor_without_a_date_is_refused_with_its_label)
{
    // Brings the date editors' page to the front first, so that they can take the focus.
    tabs->setCurrentIndex(1);
    from->required = true;
    from->label = label;
    // The other editor has no date either, but it is not required and so passes.
    EXPECT_TRUE(CheckDateRequired(to));
    EXPECT_FALSE(CheckDateRequired(from));
    ExpectRefusalAt(from, QStringLiteral("Обязательная дата!\r\nФамилия"));

    dialogs.Clear();
    from->date = TDateTime::FromDate(2024, 1, 1);
    EXPECT_TRUE(CheckDateRequired(from));
    // Again required and without a date, but disabled, so it is accepted without a message.
    from->date = TDateTime();
    from->setEnabled(false);
    EXPECT_TRUE(CheckDateRequired(from));
    EXPECT_TRUE(dialogs.Calls().isEmpty());
}

// Both dates are valid by themselves; only their order is wrong. The focus goes to the start, not
// to the end.
TEST_F(Card, date_range_refuses_a_start_after_the_end)
{
    tabs->setCurrentIndex(1);
    from->date = TDateTime::FromDate(2024, 5, 1);
    to->date = TDateTime::FromDate(2024, 4, 30);
    EXPECT_FALSE(ValidateDateRange(from, to));
    ExpectRefusalAt(from, QStringLiteral("Начальная дата больше конечной!"));
}

// A missing end leaves the range open and nothing is compared. Equal dates make a range of one
// day, so only a later start is refused.
TEST_F(Card, date_range_accepts_an_open_end_and_equal_dates)
{
    tabs->setCurrentIndex(1);
    from->date = TDateTime::FromDate(2024, 5, 1);
    EXPECT_TRUE(ValidateDateRange(from, to));
    to->date = from->date;
    EXPECT_TRUE(ValidateDateRange(from, to));
    EXPECT_TRUE(dialogs.Calls().isEmpty());
}

// The range check also applies each editor's own required flag. No label was given to this editor,
// so the message has no second line.
TEST_F(Card, date_range_requires_a_required_end)
{
    tabs->setCurrentIndex(1);
    from->date = TDateTime::FromDate(2024, 5, 1);
    to->required = true;
    EXPECT_FALSE(ValidateDateRange(from, to));
    ExpectRefusalAt(to, QStringLiteral("Обязательная дата!"));
}

TEST_F(Card, date_range_is_not_checked_while_its_start_cannot_take_the_focus)
{
    // The range sits on the page that is not in front.
    from->date = TDateTime::FromDate(2024, 5, 1);
    // The same two dates are refused when their page is in front, so the page alone makes the
    // difference.
    to->date = TDateTime::FromDate(2024, 4, 30);
    EXPECT_TRUE(ValidateDateRange(from, to));
    EXPECT_TRUE(dialogs.Calls().isEmpty());
}

// Each lookup counts how often it was asked. The refusing ones that are hidden or disabled would
// fail the second pass if they were asked at all.
TEST_F(Card, container_asks_reachable_reference_lookups_and_stops_at_the_first_refusal)
{
    auto* inner = new QWidget(tabs->widget(0));
    auto* refused = new FakeRefLook(inner);
    refused->accept = false;
    auto* later = new FakeRefLook(inner);
    auto* hidden = new FakeRefLook(inner);
    hidden->accept = false;
    hidden->hide();
    auto* disabled = new FakeRefLook(tabs->widget(0));
    disabled->accept = false;
    disabled->setEnabled(false);

    // The lookups are found at any depth below the window, here inside a widget on a page. The
    // refusal of the first ends the search, so the next one is not asked.
    EXPECT_FALSE(ValidateContainer(&window));
    EXPECT_EQ(refused->checks, 1);
    EXPECT_EQ(later->checks, 0);
    EXPECT_EQ(hidden->checks, 0);

    refused->accept = true;
    EXPECT_TRUE(ValidateContainer(&window));
    EXPECT_EQ(later->checks, 1);
    EXPECT_EQ(hidden->checks, 0);
    EXPECT_EQ(disabled->checks, 0);
}

TEST(ValidateContainer, accepts_a_window_without_reference_lookups)
{
    QWidget window;
    new QLineEdit(&window);
    EXPECT_TRUE(ValidateContainer(&window));
    // A null container has nothing to check and is accepted, so the caller needs no test of its
    // own.
    EXPECT_TRUE(ValidateContainer(nullptr));
}

} // namespace
