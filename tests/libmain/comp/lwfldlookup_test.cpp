/*
 * Exercises a lookup editor whose list comes from fixed strings of the form "display;value", from
 * opening the list to the value stored in the database. Build() makes the lookup, binds it to a
 * field of the record and gives it the focus; the tests then send keys and clicks and look at the
 * editor, the list and the field. Typing in the open list searches by prefix against a clock that
 * a test can replace. The last tests need no form: they check how a string is split, and a lookup
 * that fills its list from a global register of books.
 */
#include "libmain/comp/lwfldlookup.h"

#include "libmain/comp/lwspeedbutton.h"
#include "libmain/refs/refreglist.h"
#include "tests/libmain/comp/editorform.h"
#include "tests/support/casenames.h"

namespace {

// A lookup on the form, bound and focused, and a plain editor after it.
class LookupForm : public EditorForm {
protected:
    // Fields set before the call are what the lookup first shows. A read-only lookup shows the
    // display part of the matching item, an editable one the value itself: for "Да;1" that is "Да"
    // or "1".
    TLwFldLookup* Build(const QString& field, const QStringList& strings, bool readOnly)
    {
        lookup = Add<TLwFldLookup>(QStringLiteral("Выбор"));
        // The label's text becomes the second line of a refusal message, as in "Обязательный
        // ввод!" followed by "Выбор".
        lookup->SetLabelControl(lastLabel);
        lookup->setReadOnly(readOnly);
        lookup->SetDropDownStrings(strings);
        lookup->SetFieldName(field);
        next = Add<QLineEdit>();
        BindControls(&form, rec.get());
        Show();
        lookup->setFocus();
        return lookup;
    }
    TDropDownList* List() const { return lookup->List(); }

    TLwFldLookup* lookup = nullptr;
    QLineEdit* next = nullptr;
};

struct ChoiceCase {
    const char* name;
    // Converted with fromLatin1(), so the column name must stay within Latin-1; the QString
    // members may hold Cyrillic.
    const char* field;
    QStringList strings;
    bool readOnly;
    QString before; // the field's text before
    QString typed;  // typed into the open list
    QString shown;  // the editor's text after Enter
    QString stored; // the column's text in the database
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as
// ChoiceCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const ChoiceCase& c, std::ostream* os)
{
    *os << CaseText(c.name);
}

// LookupForm already brings in the test base class, so only the parameter interface is added; that
// is what lets TEST_P use the fixture's Build() and List().
class LookupChoice : public LookupForm, public ::testing::WithParamInterface<ChoiceCase> {};

} // namespace

TEST_P(LookupChoice, writes_the_value_of_the_item_chosen_in_the_open_list)
{
    const ChoiceCase& c = GetParam();
    const QString field = QString::fromLatin1(c.field);
    // In each case the starting value differs from the one expected in the table, so a choice that
    // wrote nothing would be noticed.
    Field(field)->SetAsString(c.before);
    Build(field, c.strings, c.readOnly);
    Key(Qt::Key_Down);
    ASSERT_TRUE(lookup->Dropped());
    EXPECT_TRUE(List()->isVisible());
    // The focus stays in the editor while the list is open; the list is worked from there.
    EXPECT_TRUE(lookup->hasFocus());
    Type(c.typed);
    Key(Qt::Key_Return);
    EXPECT_FALSE(lookup->Dropped());
    EXPECT_FALSE(List()->isVisible());
    EXPECT_EQ(lookup->text(), c.shown);
    ASSERT_TRUE(rec->Update());
    // The cast to text lets one comparison serve both integer and character columns.
    EXPECT_EQ(Stored(field + QStringLiteral("::text")).toString(), c.stored);
    EXPECT_TRUE(dialogs.Calls().isEmpty());
}

// The cases differ in what is shown and what is stored. "Да;1" stores 1 and shows "Да" when
// read-only, but "1" when editable. "Петров" has no separator and is both text and value. "Б;" has
// nothing after its separator, so the whole item, semicolon included, is stored.
INSTANTIATE_TEST_SUITE_P(
    Strings, LookupChoice,
    ::testing::Values(ChoiceCase{"no on an integer field", "flag", {"Нет;0", "Да;1"}, true, "1", "Н", "Нет", "0"},
                      ChoiceCase{"yes on an integer field", "flag", {"Нет;0", "Да;1"}, true, "0", "Д", "Да", "1"},
                      ChoiceCase{
                          "an editable lookup shows the value", "flag", {"Нет;0", "Да;1"}, false, "0", "Д", "1", "1"},
                      ChoiceCase{"an item without a separator is its own value",
                                 "name",
                                 {"Иванов", "Петров"},
                                 false,
                                 "Иван",
                                 "П",
                                 "Петров",
                                 "Петров"},
                      ChoiceCase{"an item ending in a separator has the whole item as value",
                                 "code",
                                 {"А;", "Б;"},
                                 false,
                                 "",
                                 "Б",
                                 "Б;",
                                 "Б;"},
                      ChoiceCase{"a read only text lookup stores the value part",
                                 "code",
                                 {"Первый;P1", "Второй;P2"},
                                 true,
                                 "P1",
                                 "В",
                                 "Второй",
                                 "P2"}),
    PrintedCaseName());

TEST_F(LookupForm, a_field_value_without_an_item_clears_a_read_only_lookup)
{
    Field(QStringLiteral("flag"))->SetAsInteger(7);
    Build(QStringLiteral("flag"), {QStringLiteral("Нет;0"), QStringLiteral("Да;1")}, true);
    EXPECT_EQ(lookup->text(), QString());
    EXPECT_EQ(lookup->ItemIndex(), -1);
    // Setting the field is enough for the bound lookup to follow: 7 had no item and gave index -1,
    // while 1 finds "Да;1".
    Field(QStringLiteral("flag"))->SetAsInteger(1);
    EXPECT_EQ(lookup->text(), QStringLiteral("Да"));
    EXPECT_EQ(lookup->GetValueText(), QStringLiteral("1"));
}

TEST_F(LookupForm, a_required_read_only_lookup_without_a_choice_is_refused)
{
    Field(QStringLiteral("flag"))->SetAsInteger(7);
    Build(QStringLiteral("flag"), {QStringLiteral("Нет;0"), QStringLiteral("Да;1")}, true);
    // The focus is moved away before Required is set, so leaving happens without the requirement
    // in force, and the later focus check shows that validation brought the user back.
    next->setFocus();
    lookup->Required = true;
    EXPECT_FALSE(ValidateFieldControls(&form));
    EXPECT_EQ(dialogs.MessageTexts(), QStringList{QStringLiteral("Обязательный ввод!\r\nВыбор")});
    EXPECT_TRUE(lookup->hasFocus());
}

TEST_F(LookupForm, escape_closes_the_list_without_a_change)
{
    Build(QStringLiteral("flag"), {QStringLiteral("Нет;0"), QStringLiteral("Да;1")}, true);
    // Building and binding may touch the flag, so it is cleared here; the check below then speaks
    // for the keys alone.
    rec->SetModified(false);
    Key(Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(lookup->Dropped());
    Key(Qt::Key_Up);
    Key(Qt::Key_Escape);
    EXPECT_FALSE(lookup->Dropped());
    EXPECT_EQ(lookup->text(), QStringLiteral("Да"));
    EXPECT_FALSE(rec->Modified());
    EXPECT_TRUE(lookup->hasFocus());
}

TEST_F(LookupForm, enter_in_the_open_list_moves_on_with_enter_as_tab)
{
    GlbOptions().GlbControlEnterAsTab = true;
    Build(QStringLiteral("flag"), {QStringLiteral("Нет;0"), QStringLiteral("Да;1")}, true);
    Key(Qt::Key_Down, Qt::ControlModifier);
    // flag starts at 1, which is the second item, so one Up reaches "Нет;0". The single Enter that
    // follows both writes 0 and moves to the next editor.
    Key(Qt::Key_Up);
    Key(Qt::Key_Return);
    EXPECT_EQ(Field(QStringLiteral("flag"))->GetAsInteger(), 0);
    EXPECT_TRUE(next->hasFocus());
}

TEST_F(LookupForm, the_button_opens_and_closes_the_list_and_a_click_on_an_item_takes_it)
{
    Build(QStringLiteral("name"), {QStringLiteral("Иванов"), QStringLiteral("Петров")}, false);
    QTest::mouseClick(lookup->Button(), Qt::LeftButton);
    ASSERT_TRUE(lookup->Dropped());
    QTest::mouseClick(lookup->Button(), Qt::LeftButton);
    EXPECT_FALSE(lookup->Dropped());
    // The second click closed the list, so it has to be opened again before an item can be
    // clicked.
    QTest::mouseClick(lookup->Button(), Qt::LeftButton);
    const QRect second = List()->visualItemRect(List()->item(1));
    QTest::mouseClick(List()->viewport(), Qt::LeftButton, Qt::NoModifier, second.center());
    EXPECT_FALSE(lookup->Dropped());
    EXPECT_EQ(Field(QStringLiteral("name"))->GetAsString(), QStringLiteral("Петров"));
}

TEST_F(LookupForm, leaving_the_editor_or_a_click_elsewhere_closes_the_list_without_a_choice)
{
    Build(QStringLiteral("name"), {QStringLiteral("Иванов"), QStringLiteral("Петров")}, false);
    Key(Qt::Key_Down);
    ASSERT_TRUE(lookup->Dropped());
    QTest::mouseClick(next, Qt::LeftButton);
    EXPECT_FALSE(lookup->Dropped());
    // The click moved the focus to the plain editor; the lookup needs it back before Down can open
    // the list a second time.
    lookup->setFocus();
    std::cerr << "dbg " << lookup->Dropped() << " " << (Focused() == lookup) << " " << lookup->hasFocus() << "\n";
    Key(Qt::Key_Down);
    ASSERT_TRUE(lookup->Dropped());
    Key(Qt::Key_Tab);
    EXPECT_FALSE(lookup->Dropped());
    EXPECT_EQ(Field(QStringLiteral("name"))->GetAsString(), QStringLiteral("Иван"));
}

TEST_F(LookupForm, a_prefix_typed_within_two_seconds_selects_and_a_pause_starts_again)
{
    Build(QStringLiteral("name"),
          {QStringLiteral("Абрикос"), QStringLiteral("Банан"), QStringLiteral("Бобы"), QStringLiteral("Вишня")}, false);
    qint64 now = 10000;
    // Times run from 10000. "о" comes 1500 ms after "Б" and extends the search to "Бо", moving
    // from "Банан" to "Бобы". "в" comes 2500 ms later, beyond the two seconds, and starts a new
    // search that finds "Вишня" whatever the case.
    List()->Clock = [&] { return now; };
    Key(Qt::Key_Down);
    Type(QStringLiteral("Б"));
    EXPECT_EQ(List()->currentRow(), 1);
    now += 1500;
    Type(QStringLiteral("о"));
    EXPECT_EQ(List()->SearchText(), QStringLiteral("Бо"));
    EXPECT_EQ(List()->currentRow(), 2);
    now += 2500;
    Type(QStringLiteral("в"));
    EXPECT_EQ(List()->SearchText(), QStringLiteral("в"));
    EXPECT_EQ(List()->currentRow(), 3);
    Key(Qt::Key_Backspace);
    EXPECT_EQ(List()->SearchText(), QString());
    EXPECT_EQ(lookup->text(), QStringLiteral("Иван"));
}

TEST_F(LookupForm, the_search_text_never_grows_beyond_32_characters)
{
    Build(QStringLiteral("name"), {QStringLiteral("Иванов")}, false);
    // A clock that stands still rules out a restart by pause, so the 40 letters form one search,
    // of which 32 are kept. No item starts with them, so the text is held even without a match.
    List()->Clock = [] { return qint64(5000); };
    Key(Qt::Key_Down);
    Type(QString(40, u'я'));
    EXPECT_EQ(List()->SearchText(), QString(32, u'я'));
}

TEST_F(LookupForm, a_list_as_wide_as_the_editor_grows_for_long_items_but_to_twice_the_editor_at_most)
{
    Build(QStringLiteral("name"), {QStringLiteral("Иванов"), QString(300, u'Ш')}, false);
    lookup->setFixedWidth(120);
    Key(Qt::Key_Down);
    EXPECT_EQ(List()->width(), 240);
    Key(Qt::Key_Escape);
    // An explicit width is taken as it is, even when narrower than the editor's 120 pixels.
    lookup->DropDownWidth = 90;
    Key(Qt::Key_Down);
    EXPECT_EQ(List()->width(), 90);
}

TEST_F(LookupForm, a_display_label_just_right_of_the_editor_widens_the_list_over_both)
{
    Build(QStringLiteral("name"), {QStringLiteral("Иванов")}, false);
    auto* owner = new QWidget(&form);
    layout->addWidget(owner);
    auto* editor = new TLwFldLookup(owner);
    auto* label = new QLabel(owner);
    editor->SetDisplayControl(label);
    // The editor spans 10 to 110, so the label at 115 begins 5 pixels after it and sits 1 pixel
    // lower, which still counts as beside it. The list then gets 115 + 200 - 10 - 2 = 303 pixels.
    editor->setGeometry(10, 10, 100, 24);
    label->setGeometry(115, 11, 200, 24);
    editor->BeforeDropDown();
    EXPECT_EQ(editor->DropDownWidth, 115 + 200 - 10 - 2);
    // BeforeDropDown() stores its result in the property, so the 303 must be cleared or the next
    // checks would see the old width.
    editor->DropDownWidth = 0;
    label->setGeometry(125, 11, 200, 24); // 15 pixels away
    editor->BeforeDropDown();
    EXPECT_EQ(editor->DropDownWidth, 0);
    label->setGeometry(115, 14, 200, 24); // 4 pixels lower
    editor->BeforeDropDown();
    EXPECT_EQ(editor->DropDownWidth, 0);
}

// The split is at the first separator, so "Да;1;2" has the value "1;2". When nothing follows the
// separator the display part drops it, but the value is the whole string.
TEST(LookupStrings, split_into_display_text_and_value)
{
    EXPECT_EQ(TLwFldLookupCustom::DisplayPart(QStringLiteral("Да;1")), QStringLiteral("Да"));
    EXPECT_EQ(TLwFldLookupCustom::ValuePart(QStringLiteral("Да;1")), QStringLiteral("1"));
    EXPECT_EQ(TLwFldLookupCustom::ValuePart(QStringLiteral("Да;1;2")), QStringLiteral("1;2"));
    EXPECT_EQ(TLwFldLookupCustom::DisplayPart(QStringLiteral("Да")), QStringLiteral("Да"));
    EXPECT_EQ(TLwFldLookupCustom::ValuePart(QStringLiteral("Да")), QStringLiteral("Да"));
    EXPECT_EQ(TLwFldLookupCustom::DisplayPart(QStringLiteral("Да;")), QStringLiteral("Да"));
    EXPECT_EQ(TLwFldLookupCustom::ValuePart(QStringLiteral("Да;")), QStringLiteral("Да;"));
}

TEST(LwFldCorRef, offers_the_registered_books_among_the_first_three)
{
    RefRegList().Register(1, QStringLiteral("Podr"), QStringLiteral("Подразделения"));
    RefRegList().Register(3, QStringLiteral("Dolg"), QStringLiteral("Должности"));
    TLwFldCorRef ref;
    // The register is global, so the books are taken out before the checks. The lookup still lists
    // both, because it collected them when it was constructed; number 2 was not registered and
    // leaves no gap.
    RefRegList().Unregister(1);
    RefRegList().Unregister(3);
    EXPECT_TRUE(ref.isReadOnly());
    EXPECT_EQ(ref.DropDownStrings(), (QStringList{QStringLiteral("Подразделения;1"), QStringLiteral("Должности;3")}));
    // The value is matched to the part after the separator, so "3" selects "Должности;3".
    ref.SetValueText(QStringLiteral("3"));
    EXPECT_EQ(ref.text(), QStringLiteral("Должности"));
}
