/*
 * Exercises the value editor of the grid: its drop-down list, stepping by double click, pasting,
 * and refusal of characters. The list never takes the focus in these tests; keys are sent to the
 * editor, which passes them on while the list is open. OpenChoices prepares the text field and
 * opens the list, and each test then compares the list state, the editor text and the value stored
 * in the field.
 */
#include "libmain/filter/gui/fltinplace.h"

#include "tests/libmain/filter/gui/fltgridfixture.h"

#include <QClipboard>

namespace {

class FltInplaceTest : public FltGridTest {
protected:
    // The name field offers the choices; the editor opens them.
    TFltInplace* OpenChoices(const QStringList& choices)
    {
        // The rows are rebuilt after the choices change, and only then is the line made current,
        // so that the editor comes up in list style. Alt+Down opens nothing useful to these tests
        // unless that style is in force.
        name->SetChoiceList(choices);
        grid->RebuildRows();
        GoTo(QStringLiteral("Фамилия"));
        TFltInplace* editor = grid->Editor();
        EXPECT_EQ(editor->EditStyle(), fesList);
        QTest::keyClick(editor, Qt::Key_Down, Qt::AltModifier);
        EXPECT_TRUE(editor->ListVisible());
        return editor;
    }
    // The list is 4 pixels taller than its lines. With lines of 16 pixels, a height of 52 gives
    // (52 - 4) / 16 = 3.
    static int Lines(const TFltPopupListbox* list) { return (list->height() - 4) / list->sizeHintForRow(0); }
};

// Numbers start at 1 while list rows start at 0, so "Пункт 2" sits in row 1.
QStringList Numbered(int count)
{
    QStringList items;
    for (int i = 1; i <= count; ++i)
        items << QStringLiteral("Пункт %1").arg(i);
    return items;
}

} // namespace

TEST_F(FltInplaceTest, the_list_opens_at_most_eight_lines_high_under_the_editor)
{
    TFltInplace* editor = OpenChoices(Numbered(20));
    TFltPopupListbox* list = editor->List();
    EXPECT_EQ(list->count(), 20);
    EXPECT_EQ(list->height(), 8 * list->sizeHintForRow(0) + 4);
    EXPECT_EQ(list->width(), editor->width());
    // The list's position is compared in screen coordinates, so the editor's lower edge has to be
    // mapped to them first.
    EXPECT_EQ(list->geometry().top(), editor->mapToGlobal(QPoint(0, editor->height())).y());
    EXPECT_TRUE(editor->hasFocus()) << "the editor keeps the keyboard";
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_FALSE(editor->ListVisible());
    EXPECT_FALSE(name->IsOn()) << "Esc takes nothing";

    // Opened again with fewer choices, the list must shrink to fit them instead of keeping eight
    // lines.
    editor = OpenChoices(Numbered(3));
    EXPECT_EQ(Lines(editor->List()), 3);
}

TEST_F(FltInplaceTest, the_list_starts_on_the_current_value_and_enter_takes_the_choice)
{
    // Set before the list opens, because the starting row comes from the field's value. Down then
    // moves from row 1 to row 2, which is "Пункт 3".
    name->SetRowText(0, QStringLiteral("Пункт 2"));
    TFltInplace* editor = OpenChoices(Numbered(5));
    EXPECT_EQ(editor->List()->currentRow(), 1);
    QTest::keyClick(editor, Qt::Key_Down);
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_FALSE(editor->ListVisible());
    EXPECT_EQ(name->Value(), QStringLiteral("Пункт 3"));
    EXPECT_EQ(editor->text(), QStringLiteral("Пункт 3"));
}

TEST_F(FltInplaceTest, typing_in_the_open_list_searches_it_and_a_pause_starts_a_new_search)
{
    TFltInplace* editor = OpenChoices({QStringLiteral("Андреев"), QStringLiteral("Васильев"), QStringLiteral("Иванов"),
                                       QStringLiteral("Ивашкин"), QStringLiteral("Иглин"), QStringLiteral("Вишняков")});
    // A hand-driven clock replaces waiting. "Ив" is typed at 10000 and "аш" at 11500, which still
    // extends the search to "Иваш"; "в" comes at 13501, 2001 later, and starts a new one.
    qint64 now = 10000;
    editor->List()->Clock = [&now] { return now; };
    TypeText(editor, QStringLiteral("Ив"));
    EXPECT_EQ(editor->List()->currentItem()->text(), QStringLiteral("Иванов"));
    EXPECT_EQ(editor->text(), QString()) << "the keys went to the list";
    now += 1500;
    TypeText(editor, QStringLiteral("аш"));
    EXPECT_EQ(editor->List()->currentItem()->text(), QStringLiteral("Ивашкин"));
    now += 2001;
    TypeText(editor, QStringLiteral("в"));
    EXPECT_EQ(editor->List()->SearchText(), QStringLiteral("в"));
    // The lower-case letter finds a capitalised name, so the search ignores case, and Васильев
    // wins over Вишняков by standing earlier in the list.
    EXPECT_EQ(editor->List()->currentItem()->text(), QStringLiteral("Васильев"));
    QTest::keyClick(editor, Qt::Key_Backspace);
    EXPECT_EQ(editor->List()->SearchText(), QString());
}

TEST_F(FltInplaceTest, a_click_on_a_list_item_takes_it)
{
    TFltInplace* editor = OpenChoices(Numbered(5));
    TFltPopupListbox* list = editor->List();
    // The item's rectangle is in viewport coordinates, so the click must go to the viewport too.
    // Item 3 is the fourth line.
    const QRect item = list->visualItemRect(list->item(3));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, item.center());
    EXPECT_FALSE(editor->ListVisible());
    EXPECT_EQ(name->Value(), QStringLiteral("Пункт 4"));
}

TEST_F(FltInplaceTest, a_double_click_steps_to_the_next_choice)
{
    name->SetChoiceList(Numbered(3));
    // Starts on the last choice, so the step has to wrap round to the first.
    name->SetRowText(0, QStringLiteral("Пункт 3"));
    grid->RebuildRows();
    GoTo(QStringLiteral("Фамилия"));
    QTest::mouseDClick(grid->Editor(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 5));
    EXPECT_EQ(name->Value(), QStringLiteral("Пункт 1"));
}

TEST_F(FltInplaceTest, pasted_lines_become_one_value_joined_by_the_fields_separator)
{
    GoTo(QStringLiteral("Фамилия"));
    // Mixes both kinds of line break and ends with one: the final break must not add an empty
    // fourth value. The joining ";" is the separator the fixture gave the field.
    QApplication::clipboard()->setText(QStringLiteral("a\r\nb\nc\n"));
    grid->Editor()->setFocus();
    QTest::keyClick(grid->Editor(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(grid->Editor()->text(), QStringLiteral("a;b;c"));
    // The clipboard text itself is rewritten, not just the pasted copy.
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("a;b;c"));
    QTest::keyClick(grid->Editor(), Qt::Key_Return);
    EXPECT_EQ(name->Value(), QStringLiteral("a;b;c"));
    EXPECT_TRUE(name->IsOn());
}

TEST_F(FltInplaceTest, characters_the_field_refuses_are_not_typed)
{
    GoTo(QStringLiteral("Сумма"));
    // Zooming gives the range its own lines for the bounds; "Минимум" can be found only after the
    // rows are rebuilt.
    sum->SetZoomed(true);
    grid->RebuildRows();
    GoTo(QStringLiteral("Минимум"));
    // The letter is dropped with a beep while the digits around it go in, leaving "12".
    Type(QStringLiteral("1a2"));
    EXPECT_EQ(grid->Editor()->text(), QStringLiteral("12"));
    EXPECT_GE(dialogs.Beeps(), 1);
}
