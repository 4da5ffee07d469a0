/*
 * Checks the window that edits a list of strings as lines of text, both for editing and for
 * viewing only. Each test creates a ModalDriver before calling EditStringsDialog, because the
 * driver's callback has to play the user and close the window while that call is running.
 * Afterwards the test judges the returned flag and the list passed in.
 */
#include "libmain/forms/editstrings.h"

#include "tests/libmain/forms/modaldriver.h"

#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// The cast is not checked at run time, so it holds only for windows that EditStringsDialog opened.
TFormEditStrings& Form(QDialog& d)
{
    return static_cast<TFormEditStrings&>(d);
}

} // namespace

TEST(TextWindow, the_list_takes_the_edited_lines_on_ok)
{
    ModalDriver driver([](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Список"));
        EXPECT_EQ(Form(d).Memo()->toPlainText(), QStringLiteral("один\nдва"));
        EXPECT_EQ(Form(d).BtnOk()->text(), QStringLiteral("ОК"));
        // With the cursor at the end, Return starts a third line after "два" instead of breaking
        // the text elsewhere.
        Form(d).Memo()->moveCursor(QTextCursor::End);
        Form(d).Memo()->setFocus();
        ModalDriver::Key(Qt::Key_Return);
        ModalDriver::Type(QStringLiteral("три"));
        QTest::mouseClick(Form(d).BtnOk(), Qt::LeftButton);
    });
    QStringList list{QStringLiteral("один"), QStringLiteral("два")};
    EXPECT_TRUE(EditStringsDialog(QStringLiteral("Список"), list, true));
    EXPECT_EQ(list, (QStringList{QStringLiteral("один"), QStringLiteral("два"), QStringLiteral("три")}));
}

TEST(TextWindow, a_blanked_memo_gives_an_empty_list)
{
    ModalDriver driver([](QDialog& d) {
        // The memo holds only spaces, a tab and line breaks; the list must come back empty, not
        // with three blank entries.
        Form(d).Memo()->setPlainText(QStringLiteral("  \n\t\n"));
        Form(d).BtnOk()->click();
    });
    QStringList list{QStringLiteral("a")};
    EXPECT_TRUE(EditStringsDialog(QStringLiteral("Список"), list, true));
    EXPECT_TRUE(list.isEmpty());
}

TEST(TextWindow, view_mode_has_no_ok_button_and_leaves_the_list)
{
    ModalDriver driver([](QDialog& d) {
        EXPECT_FALSE(Form(d).BtnOk()->isVisible());
        EXPECT_EQ(Form(d).BtnCancel()->text(), QStringLiteral("Выход"));
        EXPECT_TRUE(Form(d).Memo()->isReadOnly());
        Form(d).BtnCancel()->click();
    });
    QStringList list{QStringLiteral("строка")};
    EXPECT_FALSE(EditStringsDialog(QStringLiteral("Текст"), list, false));
    EXPECT_EQ(list, QStringList{QStringLiteral("строка")});
}

TEST(TextWindow, a_blank_list_opens_an_empty_memo)
{
    ModalDriver driver([](QDialog& d) {
        EXPECT_TRUE(Form(d).Memo()->toPlainText().isEmpty());
        d.reject();
    });
    // Joined by a line break, these entries would give two spaces and a break, yet the memo must
    // open with no text at all.
    QStringList list{QStringLiteral("  "), QString()};
    EXPECT_FALSE(EditStringsDialog(QStringLiteral("Текст"), list, true));
}
