/*
 * Checks when a memo passes its text to the record: typing changes only the widget, and leaving it
 * writes the field, unless the memo is required and empty. Entering loads the text from the field
 * again, so a value set by code in between is shown.
 */
#include "libmain/comp/fldmemoedit.h"

#include "tests/libmain/comp/editorform.h"

namespace {

class MemoForm : public EditorForm {
protected:
    void Build()
    {
        memo = Add<TFldMemoEdit>(QStringLiteral("Примечание"));
        // A refusal message adds this label's text on its second line.
        memo->SetLabelControl(lastLabel);
        memo->SetFieldName(QStringLiteral("note"));
        next = Add<QLineEdit>();
        BindControls(&form, rec.get());
        Show();
        memo->setFocus();
    }

    TFldMemoEdit* memo = nullptr;
    QLineEdit* next = nullptr;
};

} // namespace

TEST_F(MemoForm, typed_lines_reach_the_database_when_the_memo_is_left)
{
    Build();
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("заметка"));
    // The cursor goes to the end first, so that the new line follows the existing text.
    Key(Qt::Key_End, Qt::ControlModifier);
    Key(Qt::Key_Return);
    Type(QStringLiteral("вторая строка"));
    EXPECT_EQ(Field(QStringLiteral("note"))->GetAsString(), QStringLiteral("заметка"));
    Leave();
    EXPECT_EQ(Field(QStringLiteral("note"))->GetAsString(), QStringLiteral("заметка\nвторая строка"));
    ASSERT_TRUE(rec->Update());
    EXPECT_EQ(Stored(QStringLiteral("note")).toString(), QStringLiteral("заметка\nвторая строка"));
}

TEST_F(MemoForm, a_required_empty_memo_is_refused_and_keeps_the_focus)
{
    Build();
    memo->Required = true;
    Key(Qt::Key_A, Qt::ControlModifier);
    Key(Qt::Key_Delete);
    Leave();
    EXPECT_EQ(dialogs.MessageTexts(), QStringList{QStringLiteral("Обязательный ввод!\r\nПримечание")});
    EXPECT_TRUE(memo->hasFocus());
    EXPECT_EQ(Field(QStringLiteral("note"))->GetAsString(), QStringLiteral("заметка"));
}

TEST_F(MemoForm, entering_shows_the_field_as_it_is_now)
{
    Build();
    next->setFocus();
    Field(QStringLiteral("note"))->SetAsString(QStringLiteral("из кода"));
    memo->setFocus();
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("из кода"));
    // Without a record the memo empties and Apply still answers true, as there is no field left to
    // write.
    rec.reset();
    EXPECT_EQ(memo->toPlainText(), QString());
    EXPECT_TRUE(memo->Apply());
}
