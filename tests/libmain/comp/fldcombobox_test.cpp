/*
 * Drives a combo box bound to one record field and checks what its choice lines turn into on
 * screen, in the field and in the database. The fixture builds a card with the box and a plain
 * line edit after it, so a test can press keys, move the focus away and then save the record to
 * read the column back. A line has the form item;value;code: numeric boxes store the code, other
 * boxes the value text. A second group tests the line parser alone, with neither form nor record.
 */
#include "libmain/comp/fldcombobox.h"

#include "platform/exception.h"
#include "tests/libmain/comp/editorform.h"
#include "tests/support/casenames.h"

#include <QAbstractItemView>

namespace {

class ComboForm : public EditorForm {
protected:
    TFldComboBox* Build(const QString& field, const QStringList& lines, bool numeric)
    {
        combo = Add<TFldComboBox>(QStringLiteral("Признак"));
        // The numeric flag decides how a line is parsed, so it is set before the list, and the
        // field name is given before BindControls ties the box to the record.
        combo->SetIsNumeric(numeric);
        combo->SetChoiceList(lines);
        combo->SetFieldName(field);
        next = Add<QLineEdit>();
        BindControls(&form, rec.get());
        Show();
        combo->setFocus();
        return combo;
    }

    TFldComboBox* combo = nullptr;
    QLineEdit* next = nullptr;
};

struct ComboCase {
    const char* name;
    const char* field;
    QStringList lines;
    bool numeric;
    QString before; // the field's text before
    int downs;      // Down keys pressed from no choice
    QString stored; // the column's text afterwards
};

void PrintTo(const ComboCase& c, std::ostream* os)
{
    *os << CaseText(c.name);
}

class ComboChoice : public ComboForm, public ::testing::WithParamInterface<ComboCase> {};

} // namespace

TEST_P(ComboChoice, stores_the_choice_made_with_the_keys)
{
    const ComboCase& c = GetParam();
    const QString field = QString::fromLatin1(c.field);
    TFldRec* f = Field(field);
    // An empty starting text means NULL here, not an empty string.
    if (c.before.isEmpty())
        f->SetNull();
    else
        f->SetAsString(c.before);
    Build(field, c.lines, c.numeric);
    // No line matches NULL or "Смит", so each case starts at -1: one Down gives index 0 and two
    // give index 1.
    EXPECT_EQ(combo->currentIndex(), -1);
    for (int i = 0; i < c.downs; ++i)
        Key(Qt::Key_Down);
    Leave();
    EXPECT_TRUE(next->hasFocus());
    ASSERT_TRUE(rec->Update());
    // The cast to text lets integer and character columns be compared with the same expected
    // string.
    EXPECT_EQ(Stored(field + QStringLiteral("::text")).toString(), c.stored);
    EXPECT_TRUE(dialogs.Calls().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ComboChoice,
    ::testing::Values(
        ComboCase{"numeric no on an integer field", "flag", {"Нет;;0", "Да;;1"}, true, "", 1, "0"},
        ComboCase{"numeric yes on an integer field", "flag", {"Нет;;0", "Да;;1"}, true, "", 2, "1"},
        ComboCase{"numeric no on a text field", "code", {"Нет;;0", "Да;;1"}, true, "", 1, "0"},
        ComboCase{"numeric yes on a text field", "code", {"Нет;;0", "Да;;1"}, true, "", 2, "1"},
        ComboCase{"item texts only store the item text", "name", {"Иванов", "Петров"}, false, "Смит", 2, "Петров"},
        ComboCase{
            "a value text is stored in place of the item", "code", {"Первый;P1", "Второй;P2"}, false, "", 1, "P1"}),
    PrintedCaseName());

TEST_F(ComboForm, shows_the_line_of_the_field_value_and_nothing_for_a_value_without_a_line)
{
    Field(QStringLiteral("flag"))->SetAsInteger(1);
    Build(QStringLiteral("flag"), {QStringLiteral("Нет;;0"), QStringLiteral("Да;;1")}, true);
    EXPECT_EQ(combo->currentText(), QStringLiteral("Да"));
    EXPECT_EQ(combo->GetCode(), 1);
    // A value the list lacks must clear the choice; keeping "Да" would show 1 while the field
    // holds 5.
    Field(QStringLiteral("flag"))->SetAsInteger(5);
    EXPECT_EQ(combo->currentIndex(), -1);
    // The lower-case p2 still finds the P2 line, and GetValueText answers with the list's spelling
    // rather than the field's.
    Field(QStringLiteral("code"))->SetAsString(QStringLiteral("p2"));
    auto* texts = Add<TFldComboBox>();
    texts->SetChoiceList({QStringLiteral("Первый;P1"), QStringLiteral("Второй;P2")});
    texts->SetFieldName(QStringLiteral("code"));
    texts->SetTableRecord(rec.get());
    EXPECT_EQ(texts->currentText(), QStringLiteral("Второй"));
    EXPECT_EQ(texts->GetValueText(), QStringLiteral("P2"));
}

TEST_F(ComboForm, a_value_without_a_line_survives_the_check_of_the_card)
{
    Field(QStringLiteral("flag"))->SetAsInteger(5);
    Field(QStringLiteral("name"))->SetAsString(QStringLiteral("Смит"));
    Build(QStringLiteral("flag"), {QStringLiteral("Нет;;0"), QStringLiteral("Да;;1")}, true);
    auto* names = Add<TFldComboBox>();
    names->SetChoiceList({QStringLiteral("Иванов"), QStringLiteral("Петров")});
    names->SetFieldName(QStringLiteral("name"));
    names->SetTableRecord(rec.get());
    // The assignments above are cleared from the modified flag, so a true answer later could only
    // come from the validation writing into the record.
    rec->SetModified(false);
    EXPECT_TRUE(ValidateFieldControls(&form));
    EXPECT_FALSE(rec->Modified());
    EXPECT_EQ(Field(QStringLiteral("flag"))->GetAsInteger(), 5);
    EXPECT_EQ(Field(QStringLiteral("name"))->GetAsString(), QStringLiteral("Смит"));
}

TEST_F(ComboForm, a_date_field_is_refused_with_its_type)
{
    Build(QStringLiteral("day"), {QStringLiteral("Нет;;0"), QStringLiteral("Да;;1")}, true);
    Key(Qt::Key_Down);
    EXPECT_FALSE(ValidateFieldControls(&form));
    EXPECT_EQ(dialogs.MessageTexts(), QStringList{QStringLiteral("Недопустимый тип=9 Name=day")});
    EXPECT_TRUE(combo->hasFocus());
}

TEST_F(ComboForm, a_required_box_without_a_choice_is_refused_and_takes_the_user_back)
{
    Field(QStringLiteral("flag"))->SetNull();
    Build(QStringLiteral("flag"), {QStringLiteral("Нет;;0"), QStringLiteral("Да;;1")}, true);
    combo->Required = true;
    Leave();
    EXPECT_EQ(dialogs.MessageTexts(), QStringList{QStringLiteral("Обязательный ввод!")});
    EXPECT_TRUE(combo->hasFocus());
    EXPECT_TRUE(Field(QStringLiteral("flag"))->IsNull());
}

TEST_F(ComboForm, a_required_text_box_needs_a_code_or_a_value_text)
{
    auto* box = Add<TFldComboBox>();
    box->SetStyle(TComboBoxStyle::csDropDown);
    box->SetFieldName(QStringLiteral("code"));
    box->SetTableRecord(rec.get());
    box->Required = true;
    // Blanks alone count as no value, so the check has to throw although the edit text is not
    // empty.
    box->setEditText(QStringLiteral("  "));
    try {
        box->CheckValue();
        FAIL() << "no refusal";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Обязательное значение!"));
    }
}

TEST_F(ComboForm, a_bad_code_in_the_lines_is_shown_and_leaves_the_items)
{
    Build(QStringLiteral("flag"), {QStringLiteral("Нет;;0"), QStringLiteral("Да;;1")}, true);
    // The lines must all be parsed before an item is replaced: the bad x comes second, after a
    // valid line, and the old list still has to stay whole.
    EXPECT_THROW(combo->SetChoiceList({QStringLiteral("Нет;;0"), QStringLiteral("Да;;x")}), Exception);
    EXPECT_EQ(dialogs.MessageTexts(), QStringList{QStringLiteral("Неверно задан код x!")});
    EXPECT_EQ(combo->count(), 2);
    // Both lists have two lines, so the count alone would not tell the old one from the new.
    EXPECT_EQ(combo->ChoiceList(), (QStringList{QStringLiteral("Нет;;0"), QStringLiteral("Да;;1")}));
}

TEST_F(ComboForm, a_drop_down_list_stores_the_choice_at_once_unless_a_change_handler_is_set)
{
    Field(QStringLiteral("flag"))->SetNull();
    Build(QStringLiteral("flag"), {QStringLiteral("Нет;;0"), QStringLiteral("Да;;1")}, true);
    Key(Qt::Key_Down);
    EXPECT_EQ(Field(QStringLiteral("flag"))->GetAsInteger(), 0);
    EXPECT_FALSE(Field(QStringLiteral("flag"))->IsNull());
    int changes = 0;
    // With a handler set, storing is left to it: the second Down moves to "Да", code 1, but the
    // field keeps 0 because this handler only counts.
    combo->OnChange = [&](QObject*) { ++changes; };
    Key(Qt::Key_Down);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(Field(QStringLiteral("flag"))->GetAsInteger(), 0);
}

struct ParseCase {
    const char* name;
    QString line;
    bool numeric;
    QString item;
    QString value;
    int code;
};

void PrintTo(const ParseCase& c, std::ostream* os)
{
    *os << CaseText(c.name);
}

class ChoiceLine : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ChoiceLine, splits_into_item_value_and_code)
{
    const ParseCase& c = GetParam();
    const TFldComboBox::TChoice choice = TFldComboBox::ParseChoice(c.line, c.numeric);
    EXPECT_EQ(choice.item, c.item);
    EXPECT_EQ(choice.value, c.value);
    EXPECT_EQ(choice.code, c.code);
}

// Missing parts fall back on the others: in "Нет;;0" the blank value takes the item text, in
// "Три;3" the second part serves as value and code, and a lone 7 is all three. In a text list the
// trailing 1 is ignored and the code is -1.
INSTANTIATE_TEST_SUITE_P(Lines, ChoiceLine,
                         ::testing::Values(ParseCase{"three parts", "Да;Y;1", true, "Да", "Y", 1},
                                           ParseCase{"blank value text", "Нет;;0", true, "Нет", "Нет", 0},
                                           ParseCase{"two parts give value and code", "Три;3", true, "Три", "3", 3},
                                           ParseCase{"a line without a separator is its own code", "7", true, "7", "7",
                                                     7},
                                           ParseCase{"text lists have no codes", "Да;Y;1", false, "Да", "Y", -1}),
                         PrintedCaseName());
