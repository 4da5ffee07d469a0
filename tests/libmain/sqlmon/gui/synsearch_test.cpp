/*
 * Checks search and replace in the SQL editor, both through the dialogs and by direct calls of
 * SynSearchNext. The options are one program-wide object: the dialog fills them in, the search
 * reads them, and the histories are kept there too, so the fixture resets them before each test.
 * Drive stands in for the user: it answers the replace questions from the answers queue and passes
 * other dialogs to fill. The last test needs no editor and only checks where the question is
 * placed.
 */
#include "libmain/comp/modalrunner.h"
#include "libmain/sqlmon/gui/searchdialogs.h"
#include "libmain/sqlmon/gui/sqledit.h"
#include "libmain/sqlmon/gui/synsearch.h"
#include "tests/support/recordingdialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

// An editor, the search options of a fresh program run, and dialogs that
// the test drives instead of a user.
class SynSearch : public ::testing::Test {
protected:
    SynSearch()
    {
        // These options outlive a test, so without the reset the texts and flags of one test would
        // steer the next.
        SynSearchOptions() = TSynSearchOptions();
        previous = SetModalRunner([this](QDialog& d) { return Drive(d); });
    }
    ~SynSearch() override { SetModalRunner(previous); }

    int Drive(QDialog& d)
    {
        d.show();
        // A replace opens the search dialog first and the questions after it, all through this one
        // runner. Questions are picked out by type so that fill does not get them.
        if (auto* confirm = qobject_cast<TConfirmReplaceDialog*>(&d)) {
            questions << confirm->Question();
            // An empty queue answers with cancel, so a replace that asks more often than planned
            // stops.
            const int answer = answers.isEmpty() ? mrCancel : answers.takeFirst();
            const char* button = answer == mrYes        ? "btnReplace"
                                 : answer == mrNo       ? "btnSkip"
                                 : answer == mrYesToAll ? "btnReplaceAll"
                                                        : "btnCancel";
            QTest::mouseClick(d.findChild<QPushButton*>(QString::fromLatin1(button)), Qt::LeftButton);
        } else if (fill) {
            fill(d);
        }
        return d.result();
    }
    void SetText(const QString& text, int caret = 0)
    {
        editor.setPlainText(text);
        QTextCursor c = editor.textCursor();
        c.setPosition(caret);
        editor.setTextCursor(c);
    }
    // Types the search text into the open dialog and presses OK.
    static void TypeAndConfirm(QDialog& d, const QString& text, bool backward = false)
    {
        auto* combo = d.findChild<QComboBox*>(QStringLiteral("cbSearchText"));
        // The box can open with a text already in it, and the typed keys would be added to that.
        combo->clearEditText();
        QTest::keyClicks(combo, text);
        if (backward)
            QTest::mouseClick(d.findChild<QRadioButton*>(QStringLiteral("rbBackward")), Qt::LeftButton);
        QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("btnOK")), Qt::LeftButton);
    }
    QString Selected() const { return editor.textCursor().selectedText(); }

    RecordingDialogs dialogs;
    // Declared after dialogs, so it is destroyed first, while the object it refers to still
    // exists.
    ScopedDialogs scoped{dialogs};
    TSqlEdit editor;
    std::function<void(QDialog&)> fill;
    QList<int> answers;
    QStringList questions;
    TModalRunner previous;
};

TEST_F(SynSearch, a_miss_reports_the_text_and_leaves_the_caret_at_the_selection_end)
{
    SetText(QStringLiteral("SELECT 1 FROM t"));
    QTextCursor c = editor.textCursor();
    c.setPosition(0);
    c.setPosition(6, QTextCursor::KeepAnchor);
    editor.setTextCursor(c);
    fill = [](QDialog& d) { TypeAndConfirm(d, QStringLiteral("xyz")); };
    // True means that the dialog was confirmed, not that something was found: this search misses
    // and still returns true.
    EXPECT_TRUE(SynShowSearchDialog(&editor, false));
    EXPECT_EQ(dialogs.MessageTexts(), QStringList{QStringLiteral("Искомая строка 'xyz' не найдена")});
    EXPECT_FALSE(editor.textCursor().hasSelection());
    EXPECT_EQ(editor.textCursor().position(), 6);
}

TEST_F(SynSearch, finds_the_next_match_and_find_again_goes_forward_after_a_backward_search)
{
    SetText(QStringLiteral("a x b x c x"), 6);
    fill = [](QDialog& d) { TypeAndConfirm(d, QStringLiteral("x"), true); };
    // Set before the dialog opens, as the helper does not touch this option. With the caret at 6,
    // right before the second x, a backward search finds the x at 2.
    SynSearchOptions().FromCaret = true;
    ASSERT_TRUE(SynShowSearchDialog(&editor, false));
    EXPECT_TRUE(SynSearchOptions().Backward);
    EXPECT_EQ(editor.textCursor().selectionStart(), 2);
    // Backward is still set in the options, yet this call goes forward, from the match at 2 to 6
    // and then to 10.
    EXPECT_EQ(SynSearchNext(&editor, false, false), 1);
    EXPECT_EQ(editor.textCursor().selectionStart(), 6);
    EXPECT_EQ(SynSearchNext(&editor, false, false), 1);
    EXPECT_EQ(editor.textCursor().selectionStart(), 10);
    EXPECT_TRUE(dialogs.MessageTexts().isEmpty());
}

TEST_F(SynSearch, without_from_cursor_the_search_starts_at_the_top)
{
    // The caret stands behind the last x, so a forward search from the caret would have nothing
    // left to find. The match at 0 shows a start from the top.
    SetText(QStringLiteral("x y x"), 5);
    fill = [](QDialog& d) { TypeAndConfirm(d, QStringLiteral("x")); };
    ASSERT_TRUE(SynShowSearchDialog(&editor, false));
    EXPECT_EQ(editor.textCursor().selectionStart(), 0);
}

TEST_F(SynSearch, whole_words_case_and_regular_expressions_are_the_options_of_the_search)
{
    SetText(QStringLiteral("Code code CodeX"));
    SynSearchOptions().SearchText = QStringLiteral("code");
    SynSearchOptions().MatchCase = true;
    SynSearchNext(&editor, false, false);
    // With case respected, "Code" at 0 is passed over and "code" at 5 is the first match.
    EXPECT_EQ(editor.textCursor().selectionStart(), 5);
    SynSearchOptions().MatchCase = false;
    SynSearchOptions().WholeWordOnly = true;
    SynSearchOptions().SearchText = QStringLiteral("codex");
    // With this off the search does not carry on from the match at 5.
    SynSearchOptions().ContinueFromCaret = false;
    SynSearchNext(&editor, false, false);
    EXPECT_EQ(Selected(), QStringLiteral("CodeX"));
    SynSearchOptions().WholeWordOnly = false;
    SynSearchOptions().RegularExpression = true;
    SynSearchOptions().SearchText = QStringLiteral("c[a-z]+e ");
    SynSearchNext(&editor, false, false);
    // Case is ignored here, so the small c of the pattern matches the capital. The blank at its
    // end rules out "CodeX".
    EXPECT_EQ(Selected(), QStringLiteral("Code "));
}

TEST_F(SynSearch, replace_asks_for_each_match_and_yes_to_all_replaces_the_rest)
{
    SetText(QStringLiteral("a1 a2 a3 a4"));
    SynSearchOptions().SearchText = QStringLiteral("a");
    SynSearchOptions().ReplaceText = QStringLiteral("bb");
    // Yes turns a1 into bb1, no leaves a2, and yes to all replaces a3 and a4 without asking again.
    // That makes three questions, while the result of 4 also counts the skipped match.
    answers = {mrYes, mrNo, mrYesToAll};
    EXPECT_EQ(SynSearchNext(&editor, true, false), 4);
    EXPECT_EQ(editor.toPlainText(), QStringLiteral("bb1 a2 bb3 bb4"));
    ASSERT_EQ(questions.size(), 3);
    EXPECT_EQ(questions[0], QStringLiteral("Заменить этот текст \"a\"?"));
}

TEST_F(SynSearch, cancelling_the_question_stops_the_replace)
{
    SetText(QStringLiteral("a a a"));
    SynSearchOptions().SearchText = QStringLiteral("a");
    SynSearchOptions().ReplaceText = QStringLiteral("b");
    answers = {mrYes, mrCancel};
    SynSearchNext(&editor, true, false);
    // Cancel ends the run but does not take back the replacement already made.
    EXPECT_EQ(editor.toPlainText(), QStringLiteral("b a a"));
}

TEST_F(SynSearch, the_replace_dialog_keeps_both_texts_for_the_next_time)
{
    SetText(QStringLiteral("old old"));
    answers = {mrYesToAll};
    fill = [](QDialog& d) {
        auto* replace = d.findChild<QComboBox*>(QStringLiteral("cbReplaceText"));
        // The replacement has to be typed first, because TypeAndConfirm ends by pressing OK.
        QTest::keyClicks(replace, QStringLiteral("new"));
        TypeAndConfirm(d, QStringLiteral("old"));
    };
    ASSERT_TRUE(SynShowSearchDialog(&editor, true));
    EXPECT_EQ(editor.toPlainText(), QStringLiteral("new new"));
    EXPECT_EQ(SynSearchOptions().ReplaceHistory, QStringList{QStringLiteral("new")});
    EXPECT_TRUE(SynSearchOptions().ContinueFromCaret);
}

TEST_F(SynSearch, an_eleventh_search_text_pushes_the_oldest_out_of_the_history)
{
    SetText(QStringLiteral("text"));
    for (int i = 1; i <= 11; ++i) {
        fill = [i](QDialog& d) { TypeAndConfirm(d, QStringLiteral("w%1").arg(i)); };
        SynShowSearchDialog(&editor, false);
    }
    const QStringList& history = SynSearchOptions().SearchHistory;
    // The history holds ten texts with the newest first, so the eleventh search pushes out w1 and
    // leaves w2 at the end.
    ASSERT_EQ(history.size(), 10);
    EXPECT_EQ(history.first(), QStringLiteral("w11"));
    EXPECT_EQ(history.last(), QStringLiteral("w2"));
}

TEST_F(SynSearch, the_text_is_taken_from_the_editor_when_asked)
{
    // Position 8 lies inside "Name", which runs from 7 to 11, and nothing is selected, so the word
    // at the caret is offered.
    SetText(QStringLiteral("SELECT Name FROM\nUsrList"), 8);
    SynSearchOptions().TakeFromEditor = true;
    QString offered;
    fill = [&offered](QDialog& d) {
        offered = d.findChild<QComboBox*>(QStringLiteral("cbSearchText"))->currentText();
        d.reject();
    };
    EXPECT_FALSE(SynShowSearchDialog(&editor, false));
    EXPECT_EQ(offered, QStringLiteral("Name"));
    QTextCursor c = editor.textCursor();
    c.setPosition(0);
    c.setPosition(6, QTextCursor::KeepAnchor);
    editor.setTextCursor(c);
    EXPECT_EQ(EditorSearchText(editor), QStringLiteral("SELECT"));
    // A selection over two lines gives the word at the caret instead.
    c.setPosition(14);
    // The selection runs from inside "FROM" over the line break into "UsrList", and the caret is
    // at its moving end, position 20.
    c.setPosition(20, QTextCursor::KeepAnchor);
    editor.setTextCursor(c);
    EXPECT_EQ(EditorSearchText(editor), QStringLiteral("UsrList"));
}

TEST(ConfirmReplaceDialog, stays_near_the_match_inside_the_editor_area)
{
    TConfirmReplaceDialog dialog;
    const QRect area(100, 100, 800, 600);
    dialog.PlaceNearMatch(area, 880, 200, 215, QStringLiteral("x"));
    EXPECT_LE(dialog.x() + dialog.width(), area.right());
    // The question goes 4 pixels below the bottom of the match: 215 + 4 = 219. Near the right edge
    // it is moved left to stay inside the area.
    EXPECT_EQ(dialog.y(), 219);
    // A line low in the area puts the question above it.
    dialog.PlaceNearMatch(area, 120, 600, 615, QStringLiteral("x"));
    EXPECT_EQ(dialog.y(), 600 - dialog.height() - 4);
    EXPECT_EQ(dialog.x(), 120);
    // An area narrower than the dialog centres it.
    const QRect narrow(100, 100, 50, 600);
    dialog.PlaceNearMatch(narrow, 120, 200, 215, QStringLiteral("x"));
    // The result can lie left of the area: a dialog 300 wide would get 100 + (50 - 300) / 2 = -25.
    EXPECT_EQ(dialog.x(), 100 + (50 - dialog.width()) / 2);
}

} // namespace
