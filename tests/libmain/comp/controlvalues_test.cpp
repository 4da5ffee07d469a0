/*
 * Checks the helpers that read, write and limit the value of a control whatever its class, word a
 * message about it and decide whether the user can get to it. The first tests use single widgets
 * and fake field editors. The TabbedWindow fixture then builds pages with editors to check
 * IsControlReachable and FocusControlShowPages against hidden tabs, disabled pages and a window
 * that is not yet shown.
 */
#include "libmain/comp/controlvalues.h"

#include "tests/libmain/forms/fakeeditors.h"
#include "tests/support/recordingdialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

TEST(GetControlText, reads_each_kind_of_control)
{
    QLineEdit edit(QStringLiteral("  Иванов "));
    EXPECT_EQ(GetControlText(&edit), QStringLiteral("  Иванов "));

    QLineEdit mask;
    mask.setInputMask(QStringLiteral("99.99.99"));
    mask.setText(QStringLiteral("050324"));
    // The mask's dots belong to the text that is returned, not just the six digits that were set.
    EXPECT_EQ(GetControlText(&mask), QStringLiteral("05.03.24"));

    QComboBox combo;
    combo.addItems({QStringLiteral("Январь"), QStringLiteral("Февраль")});
    combo.setCurrentIndex(1);
    EXPECT_EQ(GetControlText(&combo), QStringLiteral("Февраль"));

    QLabel label(QStringLiteral("Фамилия"));
    EXPECT_EQ(GetControlText(&label), QStringLiteral("Фамилия"));

    QCheckBox box(QStringLiteral("Флаг"));
    box.setChecked(true);
    QSpinBox spin;
    // A check box gives an empty text although it has a caption and is checked; a spin box and
    // null do the same.
    EXPECT_EQ(GetControlText(&box), QString());
    EXPECT_EQ(GetControlText(&spin), QString());
    EXPECT_EQ(GetControlText(nullptr), QString());
}

TEST(GetControlText, joins_memo_lines_unless_the_memo_editor_keeps_hard_breaks)
{
    const QString text = QStringLiteral("  первая  \n\n   \nвторая\t\nтретья");
    // Blank lines drop out, blanks at line ends are cut and the lines are joined by one blank; the
    // blanks before the first word stay.
    const QString joined = QStringLiteral("  первая вторая третья");

    QPlainTextEdit plain(text);
    EXPECT_EQ(GetControlText(&plain), joined);
    QTextEdit rich;
    rich.setPlainText(text);
    EXPECT_EQ(GetControlText(&rich), joined);

    FakeMemoEdit field(text);
    EXPECT_EQ(GetControlText(&field), text);
    // The fake field keeps its text as it is until this flag asks for hard breaks to be removed.
    field.removeHard = true;
    EXPECT_EQ(GetControlText(&field), joined);
}

TEST(SetControlValue, checks_a_check_box_for_any_non_zero_integer)
{
    struct Case {
        const char* text;
        bool checked;
    };
    for (const Case& c : {Case{"2", true}, Case{"-1", true}, Case{"abc", false}, Case{"0", false}, Case{"", false},
                          Case{" 1 ", true}}) {
        QCheckBox box;
        // The box starts in the opposite state, so a call that did nothing would fail the check. A
        // negative number checks it, blanks around the number are allowed, and text that is no
        // number clears it.
        box.setChecked(!c.checked);
        SetControlValue(&box, QString::fromUtf8(c.text));
        EXPECT_EQ(box.isChecked(), c.checked) << c.text;
    }
}

// 5 means checked, which the box already is, so nobody listening to toggled may be told of a
// change.
TEST(SetControlValue, leaves_an_unchanged_check_box_alone)
{
    QCheckBox box;
    box.setChecked(true);
    QSignalSpy toggled(&box, &QCheckBox::toggled);
    SetControlValue(&box, QStringLiteral("5"));
    EXPECT_EQ(toggled.count(), 0);
}

TEST(SetControlValue, selects_a_list_item_ignoring_case_and_keeps_the_choice_otherwise)
{
    QComboBox list;
    list.addItems({QStringLiteral("Январь"), QStringLiteral("Февраль"), QStringLiteral("февраль")});
    list.setCurrentIndex(0);
    SetControlValue(&list, QStringLiteral("ФЕВРАЛЬ"));
    // Items 1 and 2 both match when case is ignored, and the first of them is taken. The unknown
    // Март below leaves the choice where it is.
    EXPECT_EQ(list.currentIndex(), 1);
    SetControlValue(&list, QStringLiteral("Март"));
    EXPECT_EQ(list.currentIndex(), 1);

    QComboBox editable;
    editable.setEditable(true);
    editable.addItem(QStringLiteral("Январь"));
    // An editable combo box takes a text its list does not have.
    SetControlValue(&editable, QStringLiteral("Март"));
    EXPECT_EQ(editable.currentText(), QStringLiteral("Март"));
}

TEST(SetControlValue, writes_edits_memos_and_labels)
{
    QLineEdit edit;
    QPlainTextEdit memo;
    QLabel label;
    QSpinBox spin;
    spin.setValue(3);
    for (QWidget* w : std::initializer_list<QWidget*>{&edit, &memo, &label, &spin})
        SetControlValue(w, QStringLiteral("7"));
    EXPECT_EQ(edit.text(), QStringLiteral("7"));
    EXPECT_EQ(memo.toPlainText(), QStringLiteral("7"));
    EXPECT_EQ(label.text(), QStringLiteral("7"));
    // A spin box is not among the controls written to, so it keeps its 3.
    EXPECT_EQ(spin.value(), 3);
}

TEST(SetControlMaxLength, limits_edits_combo_boxes_and_memos)
{
    QLineEdit edit;
    SetControlMaxLength(&edit, 5);
    edit.setText(QStringLiteral("abcdefgh"));
    EXPECT_EQ(edit.text(), QStringLiteral("abcde"));
    // A length of 0 lifts the limit; it does not forbid input.
    SetControlMaxLength(&edit, 0);
    edit.setText(QStringLiteral("abcdefgh"));
    EXPECT_EQ(edit.text(), QStringLiteral("abcdefgh"));

    QComboBox combo;
    combo.setEditable(true);
    SetControlMaxLength(&combo, 3);
    EXPECT_EQ(combo.lineEdit()->maxLength(), 3);

    QPlainTextEdit memo(QStringLiteral("abcdef"));
    SetControlMaxLength(&memo, 4);
    // Setting a limit cuts the text already there. At 4 of 4 an insert at the start is then
    // refused whole and pushes nothing out at the end.
    EXPECT_EQ(memo.toPlainText(), QStringLiteral("abcd"));
    memo.moveCursor(QTextCursor::Start);
    memo.insertPlainText(QStringLiteral("XY"));
    EXPECT_EQ(memo.toPlainText(), QStringLiteral("abcd"));
    SetControlMaxLength(&memo, 6);
    memo.moveCursor(QTextCursor::End);
    memo.insertPlainText(QStringLiteral("123"));
    // Two places were free under the limit of 6, so just 12 of the inserted 123 gets in.
    EXPECT_EQ(memo.toPlainText(), QStringLiteral("abcd12"));
}

TEST(ControlMessageText, adds_the_field_editors_label_on_a_new_line)
{
    const QString msg = QStringLiteral("Обязательный ввод!");
    QLabel label(QStringLiteral("Фамилия"));
    FakeFieldEdit field;
    // No label yet, and the message stays as it is; a label with an empty text, further down,
    // gives the same result with no stray line break.
    EXPECT_EQ(ControlMessageText(msg, &field), msg);
    field.label = &label;
    EXPECT_EQ(ControlMessageText(msg, &field), msg + QStringLiteral("\r\nФамилия"));
    label.clear();
    EXPECT_EQ(ControlMessageText(msg, &field), msg);

    QLineEdit plain;
    EXPECT_EQ(ControlMessageText(msg, &plain), msg);

    RecordingDialogs dialogs;
    // While the scope lives, messages go to the recorder and not to the screen. It is declared
    // after the recorder, so it ends first.
    ScopedDialogs scope(dialogs);
    label.setText(QStringLiteral("Имя"));
    ShowControlMessage(msg, &field);
    EXPECT_EQ(dialogs.MessageTexts(), QStringList{msg + QStringLiteral("\r\nИмя")});
}

// A window with two tab pages, each with an edit, and a third page whose tab
// is hidden.
class TabbedWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto* layout = new QVBoxLayout(&window);
        tabs = new QTabWidget;
        layout->addWidget(tabs);
        // Goes over the addresses of the members, so that each new editor is stored in its own
        // pointer.
        for (QLineEdit** edit : {&first, &second, &hiddenTab}) {
            auto* page = new QWidget;
            *edit = new QLineEdit(page);
            tabs->addTab(page, QStringLiteral("Страница"));
        }
        // A tab can be hidden by index once it has been added. The first page is then made
        // current, so the hidden one is not in front.
        tabs->setTabVisible(2, false);
        tabs->setCurrentIndex(0);
    }

    // Kept apart from SetUp because some tests need the window before it is shown. Focus checks
    // need it active, hence the wait.
    void Show()
    {
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    QWidget window;
    QTabWidget* tabs = nullptr;
    QLineEdit* first = nullptr;
    QLineEdit* second = nullptr;
    QLineEdit* hiddenTab = nullptr;
};

// The window has not been shown, so isVisible would be false for all three editors; the answer has
// to come from the tabs and the controls themselves.
TEST_F(TabbedWindow, reaches_controls_on_visible_tabs_of_a_window_being_set_up)
{
    EXPECT_TRUE(IsControlReachable(first));
    EXPECT_TRUE(IsControlReachable(second));
    EXPECT_FALSE(IsControlReachable(hiddenTab));
}

TEST_F(TabbedWindow, does_not_reach_hidden_or_disabled_controls)
{
    Show();
    EXPECT_TRUE(IsControlReachable(second));
    // Disables the page and not the editor: the state of a parent counts here.
    second->parentWidget()->setEnabled(false);
    EXPECT_FALSE(IsControlReachable(second));
    second->parentWidget()->setEnabled(true);
    first->hide();
    EXPECT_FALSE(IsControlReachable(first));
    EXPECT_TRUE(IsControlReachable(second));
    // After being shown, a window that is hidden again makes its controls unreachable, unlike one
    // that was never shown.
    window.hide();
    EXPECT_FALSE(IsControlReachable(second));

    QLabel label(QStringLiteral("Фамилия"), tabs->widget(0));
    EXPECT_FALSE(IsControlReachable(&label));
    EXPECT_FALSE(IsControlReachable(nullptr));
}

// Page 2 is already in front, so no tab is needed to get to its editor.
TEST_F(TabbedWindow, reaches_the_current_page_even_when_its_tab_is_hidden)
{
    tabs->setCurrentIndex(2);
    EXPECT_TRUE(IsControlReachable(hiddenTab));
}

TEST_F(TabbedWindow, brings_the_page_to_the_front_and_focuses_the_control)
{
    Show();
    QSignalSpy changed(tabs, &QTabWidget::currentChanged);
    FocusControlShowPages(second);
    EXPECT_EQ(tabs->currentWidget(), second->parentWidget());
    // One change of page means the tabs went straight to the second page.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(second->hasFocus());
    EXPECT_EQ(QApplication::focusWidget(), second);
}

// The tab cannot be chosen by the user, so the call must change neither the page nor the focus.
TEST_F(TabbedWindow, does_not_focus_a_control_on_a_hidden_tab)
{
    Show();
    first->setFocus();
    FocusControlShowPages(hiddenTab);
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_FALSE(hiddenTab->hasFocus());
    EXPECT_TRUE(first->hasFocus());
}

} // namespace
