/*
 * Checks how a bracket beside the caret is paired, first by the plain search over a document and
 * then by the matcher attached to an editor. The table cases call FindBracketMatch directly and
 * compare positions. The fixture joins an editor, an SQL highlighter and a matcher, moves the
 * caret and looks at the match and at the editor's extra selections, which also shows that
 * brackets in strings and comments are passed over.
 */
#include "libmain/comp/bracketmatcher.h"
#include "libmain/comp/sqlhighlighter.h"
#include "tests/support/casenames.h"

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QTextDocument>

#include <gtest/gtest.h>
#include <ostream>

namespace {

// "|" marks the caret; the expected positions are those of the text
// without it.
struct BracketCase {
    const char* text;
    // Position of the bracket found at the caret, or -1 when none touches it.
    int bracket;
    // Position of the other bracket of the pair, or -1 when it has none.
    int partner;
};

// The case as CTest lists it.
void PrintTo(const BracketCase& c, std::ostream* os)
{
    *os << CaseText(c.text);
}

class FindBracketMatchCases : public ::testing::TestWithParam<BracketCase> {};

TEST_P(FindBracketMatchCases, picks_the_bracket_at_the_caret_and_its_partner)
{
    const BracketCase& c = GetParam();
    QString text = QString::fromUtf8(c.text);
    // Text before the mark does not move when the mark is taken out, so its index is the caret
    // position. In "f(|)" it is 2, between the brackets at 1 and 2, and the right one is taken.
    const int caret = static_cast<int>(text.indexOf(u'|'));
    text.remove(caret, 1);
    QTextDocument doc;
    doc.setPlainText(text);
    const TBracketMatch m = FindBracketMatch(doc, caret);
    EXPECT_EQ(m.Bracket, c.bracket) << c.text;
    EXPECT_EQ(m.Partner, c.partner) << c.text;
}

INSTANTIATE_TEST_SUITE_P(Caret, FindBracketMatchCases,
                         ::testing::Values(BracketCase{"|(a)", 0, 2},          // right of the caret
                                           BracketCase{"(a)|", 2, 0},          // left of the caret
                                           BracketCase{"(|a)", 0, 2},          // left, the right one is no bracket
                                           BracketCase{"f(|)", 2, 1},          // both: the right one wins
                                           BracketCase{"|(a (b) [c])", 0, 10}, // nested
                                           BracketCase{"(a (b) [c]|)", 10, 0}, BracketCase{"(a (b|) [c])", 5, 3},
                                           BracketCase{"|([)]", 0, 2}, // other pairs do not count
                                           BracketCase{"x |{ [ ] }", 2, 8}, BracketCase{"|<a<b>>", 0, 5},
                                           BracketCase{"(\na\n|)", 4, 0}, // across lines
                                           BracketCase{"|((a)", 0, -1},   // unmatched
                                           BracketCase{"(a))|", 3, -1},
                                           BracketCase{"a|b", -1, -1},     // no bracket at the caret
                                           BracketCase{"(a\n|b)", -1, -1}, // the line break is no neighbour
                                           BracketCase{"|", -1, -1}),
                         PrintedCaseName());

class BracketMatcherTest : public ::testing::Test {
protected:
    void SetCaretText(const QString& marked)
    {
        QString text = marked;
        const int caret = static_cast<int>(text.indexOf(u'|'));
        text.remove(caret, 1);
        editor.setPlainText(text);
        // A highlighter that has just met its document paints on the next
        // turn of the event loop.
        QCoreApplication::processEvents();
        // The caret is moved last, once the highlighter has painted, so that the match is made
        // with strings and comments already known.
        QTextCursor c = editor.textCursor();
        c.setPosition(caret);
        editor.setTextCursor(c);
    }

    // The editor has to be declared first: members are built in this order, and the highlighter
    // needs its document, the matcher both of them.
    QPlainTextEdit editor;
    TSqlHighlighter* highlighter = new TSqlHighlighter(editor.document());
    TBracketMatcher* matcher = new TBracketMatcher(&editor, highlighter);
};

TEST_F(BracketMatcherTest, passes_over_brackets_in_strings_and_comments)
{
    SetCaretText(QStringLiteral("coalesce|(a, ')', /* ( */ b)"));
    // The opening bracket stands at 8. The one at 13 is inside the string and the one at 20 inside
    // the comment, so the partner is the last character, at 26.
    EXPECT_EQ(matcher->Current().Bracket, 8);
    EXPECT_EQ(matcher->Current().Partner, 26);
}

// The caret touches a bracket, but inside a string; it is not taken as one, and the pair outside
// the string is not picked instead.
TEST_F(BracketMatcherTest, a_bracket_inside_a_string_is_not_matched)
{
    SetCaretText(QStringLiteral("select '|(' || (1)"));
    EXPECT_EQ(matcher->Current().Bracket, -1);
    EXPECT_TRUE(editor.extraSelections().isEmpty());
}

TEST_F(BracketMatcherTest, marks_both_brackets_in_red_and_clears_when_the_caret_leaves)
{
    SetCaretText(QStringLiteral("select (1 + |(2))"));
    ASSERT_EQ(editor.extraSelections().size(), 2);
    for (const QTextEdit::ExtraSelection& s : editor.extraSelections()) {
        EXPECT_EQ(s.format.foreground().color(), QColor(Qt::red));
        EXPECT_EQ(s.cursor.selectedText().size(), 1);
    }
    // The inner pair is marked, at 12 and 14; the outer brackets at 7 and 15 stay plain.
    EXPECT_EQ(editor.extraSelections()[0].cursor.selectionStart(), 12);
    EXPECT_EQ(editor.extraSelections()[1].cursor.selectionStart(), 14);
    editor.moveCursor(QTextCursor::Start);
    EXPECT_TRUE(editor.extraSelections().isEmpty());
}

TEST_F(BracketMatcherTest, an_unmatched_bracket_is_marked_alone)
{
    SetCaretText(QStringLiteral("select (1|"));
    // Two steps left take the caret from 9 to 7, just before the bracket, which nothing closes.
    editor.moveCursor(QTextCursor::Left);
    editor.moveCursor(QTextCursor::Left);
    EXPECT_EQ(matcher->Current().Bracket, 7);
    EXPECT_EQ(matcher->Current().Partner, -1);
    EXPECT_EQ(editor.extraSelections().size(), 1);
}

} // namespace
