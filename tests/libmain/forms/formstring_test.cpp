/*
 * Checks the dialog that edits one string: its keys, its modes, the refusal of an empty required
 * value and the list of choices. Most tests set a callback that plays the user, then make the
 * blocking call and compare both its result and the string passed by reference. That string may
 * change only when the call returns true. The mode table works on a form shown without a modal
 * wait, so it needs no callback.
 */
#include "libmain/forms/formstring.h"

#include "libmain/comp/listoperations.h"
#include "libmain/comp/lwfldlookup.h"
#include "libmain/comp/lwspeedbutton.h"
#include "tests/libmain/forms/modaldriver.h"
#include "tests/support/recordingdialogs.h"

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

class StringDialog : public ::testing::Test {
protected:
    // The cast is unchecked, so it may be used only where the dialog handed to the callback is a
    // TFormString.
    static TFormString& Form(QDialog& d) { return static_cast<TFormString&>(d); }

    RecordingDialogs dialogs;
    ScopedDialogs scoped{dialogs};
    ModalDriver driver;
};

} // namespace

TEST_F(StringDialog, returns_what_the_user_typed_on_enter)
{
    driver.SetDrive([](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Папка"));
        EXPECT_EQ(Form(d).LValue()->text(), QStringLiteral("Название"));
        EXPECT_TRUE(Form(d).EValue()->hasFocus());
        EXPECT_EQ(Form(d).EValue()->Button(), nullptr);
        // End puts the caret behind "один", so the typed text is added to the value: "один" and "
        // два" give "один два".
        ModalDriver::Key(Qt::Key_End);
        ModalDriver::Type(QStringLiteral(" два"));
        ModalDriver::Key(Qt::Key_Return);
    });
    QString value = QStringLiteral("один");
    EXPECT_TRUE(
        EditStringDialog(QStringLiteral("Папка"), QStringLiteral("Название"), nullptr, value, false, kOpChange));
    EXPECT_EQ(value, QStringLiteral("один два"));
}

TEST_F(StringDialog, view_mode_has_no_ok_button_and_escape_closes_it)
{
    driver.SetDrive([](QDialog& d) {
        EXPECT_FALSE(Form(d).BtnOk()->isVisible());
        EXPECT_FALSE(Form(d).EValue()->isEnabled());
        // With the OK button hidden, Enter must not accept the dialog by another way. It stays
        // open until Escape closes it, and the call then returns false.
        ModalDriver::Key(Qt::Key_Return);
        EXPECT_TRUE(d.isVisible());
        ModalDriver::Key(Qt::Key_Escape);
    });
    QString value = QStringLiteral("текст");
    EXPECT_FALSE(EditStringDialog(QStringLiteral("Просмотр"), QStringLiteral("Текст"), nullptr, value, true, kOpView));
    EXPECT_EQ(value, QStringLiteral("текст"));
}

TEST_F(StringDialog, a_required_value_of_blanks_is_refused_and_the_dialog_stays)
{
    driver.SetDrive([this](QDialog& d) {
        // F2 works as OK. The value is three blanks and the fifth argument of the call below is
        // true, so it is refused with a message.
        ModalDriver::Key(Qt::Key_F2);
        EXPECT_EQ(dialogs.MessageTexts(), QStringList{QStringLiteral("Обязательное значение")});
        EXPECT_TRUE(d.isVisible());
        // A result of 0 means the refusal has neither accepted nor rejected the dialog.
        EXPECT_EQ(d.result(), 0);
        EXPECT_TRUE(Form(d).EValue()->hasFocus());
        ModalDriver::Type(QStringLiteral("Я"));
        ModalDriver::Key(Qt::Key_F2);
    });
    QString value = QStringLiteral("   ");
    EXPECT_TRUE(EditStringDialog(QStringLiteral("Ввод"), QStringLiteral("Имя"), nullptr, value, true, kOpAdd));
    // The blanks count as empty for the check but are not cut from the result: three blanks and
    // the typed letter come back as four characters.
    EXPECT_EQ(value, QStringLiteral("   Я"));
}

TEST_F(StringDialog, a_value_of_blanks_that_is_not_required_comes_back_with_its_blanks)
{
    // The same kind of input as above, but with false as the fifth argument: it is accepted at
    // once, with no message and no trimming.
    driver.SetDrive([](QDialog&) { ModalDriver::Key(Qt::Key_Return); });
    QString value = QStringLiteral("  ");
    EXPECT_TRUE(EditStringDialog(QStringLiteral("Ввод"), QStringLiteral("Имя"), nullptr, value, false, kOpAdd));
    EXPECT_EQ(value, QStringLiteral("  "));
    EXPECT_TRUE(dialogs.Calls().isEmpty());
}

TEST_F(StringDialog, f10_cancels_and_leaves_the_value)
{
    // Text is typed before F10, so the test shows that an edit already made is dropped and not
    // merely that an untouched value stays.
    driver.SetDrive([](QDialog&) {
        ModalDriver::Type(QStringLiteral("новое"));
        ModalDriver::Key(Qt::Key_F10);
    });
    QString value = QStringLiteral("старое");
    EXPECT_FALSE(EditStringDialog(QStringLiteral("Ввод"), QStringLiteral("Имя"), nullptr, value, false, kOpChange));
    EXPECT_EQ(value, QStringLiteral("старое"));
}

// One row of the mode table: the operation, the caption of the OK button in UTF-8, and whether the
// button is visible and the editor enabled.
struct StringModeCase {
    int mode;
    const char* ok;
    bool okVisible;
    bool editorEnabled;
};

class StringDialogMode : public ::testing::TestWithParam<StringModeCase> {};

TEST_P(StringDialogMode, sets_the_ok_button_and_the_editor_by_the_operation)
{
    TFormString form;
    // The form must be shown before the checks, as a child of a hidden window is never reported as
    // visible.
    form.show();
    form.SetMode(GetParam().mode);
    EXPECT_EQ(form.BtnOk()->text(), QString::fromUtf8(GetParam().ok));
    EXPECT_EQ(form.BtnOk()->isVisible(), GetParam().okVisible);
    EXPECT_EQ(form.EValue()->isEnabled(), GetParam().editorEnabled);
}

// In view mode the hidden button still carries the "Сохранить" caption, so caption and visibility
// are checked separately. The number of the mode goes into the test name, so two rows with the
// same mode would clash.
INSTANTIATE_TEST_SUITE_P(Modes, StringDialogMode,
                         ::testing::Values(StringModeCase{kOpAdd, "Добавить", true, true},
                                           StringModeCase{kOpCopy, "Добавить", true, true},
                                           StringModeCase{kOpChange, "Сохранить", true, true},
                                           StringModeCase{kOpDelete, "Удалить", true, false},
                                           StringModeCase{kOpView, "Сохранить", false, false},
                                           StringModeCase{kOpPrint, "Печать", true, true}),
                         [](const auto& info) { return "mode_" + std::to_string(info.param.mode); });

TEST_F(StringDialog, delete_mode_returns_the_initial_value_from_a_disabled_editor)
{
    // The editor is disabled in this mode, so OK is clicked directly. The value must still come
    // back whole, although it could not be edited.
    driver.SetDrive([](QDialog& d) { Form(d).BtnOk()->click(); });
    QString value = QStringLiteral("запись");
    EXPECT_TRUE(EditStringDialog(QStringLiteral("Удаление"), QStringLiteral("Имя"), nullptr, value, true, kOpDelete));
    EXPECT_EQ(value, QStringLiteral("запись"));
}

TEST_F(StringDialog, a_given_dialog_is_used_and_left_to_the_caller)
{
    // The form lives on the stack, so the call must neither make another dialog nor delete this
    // one. Its Value is read after the call to show that it is still there.
    TFormString form;
    driver.SetDrive([&form](QDialog& d) {
        EXPECT_EQ(&d, &form);
        ModalDriver::Key(Qt::Key_Return);
    });
    QString value = QStringLiteral("a");
    EXPECT_TRUE(EditStringDialog(QStringLiteral("Ввод"), QStringLiteral("Имя"), &form, value, false, kOpChange));
    EXPECT_EQ(form.Value, QStringLiteral("a"));
    EXPECT_EQ(driver.Runs(), 1);
}

TEST_F(StringDialog, choices_drop_down_and_enter_takes_a_choice_before_ok)
{
    driver.SetDrive([](QDialog& d) {
        TLwFldLookup* editor = Form(d).EValue();
        // A failed ASSERT leaves only the callback, not the test, so the checks after the blocking
        // call still run.
        ASSERT_NE(editor->Button(), nullptr);
        EXPECT_TRUE(editor->Button()->isVisible());
        EXPECT_EQ(editor->DropDownStrings(), (QStringList{QStringLiteral("Январь"), QStringLiteral("Февраль")}));
        editor->Button()->click();
        ASSERT_TRUE(editor->Dropped());
        // The list opens at the current value, "Январь", so one step down reaches "Февраль". The
        // first Enter only closes the list with that choice, and the dialog needs a second Enter
        // to be accepted.
        ModalDriver::Key(Qt::Key_Down);
        ModalDriver::Key(Qt::Key_Return);
        EXPECT_FALSE(editor->Dropped());
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(editor->text(), QStringLiteral("Февраль"));
        ModalDriver::Key(Qt::Key_Return);
    });
    QString value = QStringLiteral("Январь");
    EXPECT_TRUE(EditStringWithChoices(QStringLiteral("Месяц"), QStringLiteral("Месяц"), value,
                                      {QStringLiteral("Январь"), QStringLiteral("Февраль")}, true, kOpChange));
    EXPECT_EQ(value, QStringLiteral("Февраль"));
}
