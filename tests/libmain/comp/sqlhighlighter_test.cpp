/*
 * Checks how SQL text is split into token kinds and painted, and how the colours, styles and table
 * names behind that painting are stored in a settings file. The painting tests give each kind its
 * own colour, set a text in an editor and turn the colour found at a character back into a kind.
 * The settings tests use a highlighter with no document and a file in a temporary directory, going
 * from defaults through single keys to a full save and load.
 */
#include "libmain/comp/sqlhighlighter.h"
#include "libmain/settings/gui/fontsettings.h"
#include "libmain/settings/lwinifile.h"
#include "tests/support/casenames.h"

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <gtest/gtest.h>
#include <ostream>

namespace {

using K = TSqlTokenKind;

// Every kind painted in a colour of its own, so a block's formats name the
// kind the highlighter gave each character.
class HighlightedText {
public:
    // The kind's number is hidden in the red part of its colour: kind 3 is painted with red 13,
    // and KindAt() subtracts the 10 again. The loop takes Space as the last kind, so a kind
    // declared after it would get no colour of its own.
    explicit HighlightedText(const QStringList& tables = {})
    {
        for (int i = 0; i <= static_cast<int>(K::Space); ++i)
            highlighter.Attribute(static_cast<K>(i)).Foreground = QColor(10 + i, 20, 30);
        highlighter.SetTableNames(tables);
        // A highlighter paints a new document only from the next turn of
        // the event loop on.
        QCoreApplication::processEvents();
    }

    // Replaces the whole text; the formats can be read right after the call, without another turn
    // of the event loop.
    void Set(const QString& text) { editor.setPlainText(text); }

    // The kind whose colour the character at line:column has; Space for an
    // unformatted character.
    K KindAt(int line, int column) const
    {
        const QTextBlock block = document.findBlockByNumber(line);
        // The layout keeps formats as ranges of start and length, so the end is exclusive: start 7
        // with length 1 covers column 7 only.
        for (const QTextLayout::FormatRange& r : block.layout()->formats()) {
            if (column >= r.start && column < r.start + r.length)
                return static_cast<K>(r.format.foreground().color().red() - 10);
        }
        return K::Space;
    }

    // The order of these members matters. The reference needs the editor to exist, and the
    // highlighter is built on the document and destroyed before the editor that owns it.
    QPlainTextEdit editor;
    QTextDocument& document = *editor.document();
    TSqlHighlighter highlighter{&document};
};

struct KindCase {
    const char* text;
    // Counted from 0, as blocks are numbered in the document.
    int line;
    const char* at; // the character is the first of this text on the line
    K kind;
};

// The case as CTest lists it.
void PrintTo(const KindCase& c, std::ostream* os)
{
    *os << CaseText(c.at) << " in " << CaseText(c.text);
}

class SqlHighlighterKinds : public ::testing::TestWithParam<KindCase> {};

TEST_P(SqlHighlighterKinds, paints_the_token_at_the_character)
{
    const KindCase& c = GetParam();
    HighlightedText h({QStringLiteral("UsrList"), QStringLiteral("Сотрудники")});
    h.Set(QString::fromUtf8(c.text));
    // The column is searched in the block and not in the whole text, so it counts from the start
    // of that line. In "select 'it''s (' + b" the text "s (" gives column 12, while a bare "s"
    // would hit the first letter of select.
    const QString line = h.document.findBlockByNumber(c.line).text();
    const int column = static_cast<int>(line.indexOf(QString::fromUtf8(c.at)));
    // A mistyped case would give -1, which KindAt() would quietly report as Space, so it is
    // stopped here.
    ASSERT_GE(column, 0) << c.at;
    EXPECT_EQ(h.KindAt(c.line, column), c.kind) << c.text << " at " << c.at;
    // The highlighter's own answer must agree with what was painted, since callers can ask for the
    // kind without looking at colours.
    EXPECT_EQ(h.highlighter.TokenKindAt(h.document.findBlockByNumber(c.line), column), c.kind);
}

INSTANTIATE_TEST_SUITE_P(
    Tokens, SqlHighlighterKinds,
    ::testing::Values(
        KindCase{"select a from UsrList where x = 1", 0, "select", K::ReservedWord},
        KindCase{"select a from UsrList where x = 1", 0, "a ", K::Identifier},
        KindCase{"select a from usrlist where x = 1", 0, "usrlist", K::TableName},
        KindCase{"SELECT * FROM сотрудники", 0, "сотрудники", K::TableName},
        KindCase{"select a from UsrList where x = 1", 0, "=", K::Symbol},
        KindCase{"select a from UsrList where x = 1", 0, "1", K::Number},
        KindCase{"x::numeric(19,4)", 0, "numeric", K::DataType},
        KindCase{"select coalesce(a, 0)", 0, "coalesce", K::Function},
        KindCase{"select 'it''s (' + b", 0, "s (", K::String}, KindCase{"select 'it''s (' + b", 0, "+", K::Symbol},
        KindCase{"select E'a\\'b' qq", 0, "b'", K::String}, KindCase{"select E'a\\'b' qq", 0, "qq", K::Identifier},
        KindCase{"select \"Odd \"\"name\"\"\" from t", 0, "name", K::DelimitedIdentifier},
        KindCase{"select 1.5e-3, .7", 0, "e-3", K::Number}, KindCase{"select 1.5e-3, .7", 0, ".7", K::Number},
        KindCase{"where id = $1", 0, "$1", K::Variable}, KindCase{"select 1 -- a (comment", 0, "(comment", K::Comment},
        KindCase{"select 'a\nb' from t", 1, "b'", K::String},
        KindCase{"select 'a\nb' from t", 1, "from", K::ReservedWord},
        KindCase{"select 1 /* open\nstill (\nend */ 2", 1, "still", K::Comment},
        KindCase{"select 1 /* open\nstill (\nend */ 2", 2, "*/", K::Comment},
        KindCase{"select 1 /* open\nstill (\nend */ 2", 2, "2", K::Number},
        KindCase{"/* a /* nested */ still\n*/ x", 0, "still", K::Comment},
        KindCase{"/* a /* nested */ still\n*/ x", 1, "x", K::Identifier},
        KindCase{"as $body$\nbegin return 'x'; end\n$body$ language plpgsql", 1, "begin", K::String},
        KindCase{"as $body$\nbegin return $$x$$; end\n$body$ language plpgsql", 1, "end", K::String},
        KindCase{"as $body$\nbegin return 'x'; end\n$body$ language plpgsql", 2, "$body$", K::String},
        KindCase{"as $body$\nbegin return 'x'; end\n$body$ language plpgsql", 2, "language", K::ReservedWord},
        KindCase{"do $$ select 1 $$; select 2", 0, "2", K::Number}),
    PrintedCaseName());

TEST(SqlHighlighter, repaints_when_a_comment_is_closed_above)
{
    HighlightedText h;
    h.Set(QStringLiteral("/* open\nselect 1"));
    EXPECT_EQ(h.KindAt(1, 0), K::Comment);
    QTextCursor c(h.document.findBlockByNumber(0));
    c.movePosition(QTextCursor::EndOfBlock);
    c.insertText(QStringLiteral(" */"));
    EXPECT_EQ(h.KindAt(1, 0), K::ReservedWord);
}

TEST(SqlHighlighter, table_names_take_effect_at_once)
{
    HighlightedText h;
    h.Set(QStringLiteral("select * from Orders"));
    // Column 14 is the "O" of Orders: "select * from " takes columns 0 to 13. The name is later
    // given in lower case and still matches.
    EXPECT_EQ(h.KindAt(0, 14), K::Identifier);
    h.highlighter.SetTableNames({QStringLiteral("orders")});
    EXPECT_EQ(h.KindAt(0, 14), K::TableName);
}

// Nothing has been written to the file, so each value read here is a default. An invalid colour
// means that none is set, which differs from black.
TEST(SqlHighlighterSettings, defaults_follow_the_attribute_names)
{
    QTemporaryDir dir;
    TLwIniFile ini(dir.filePath(QStringLiteral("u.usr")));
    TSqlHighlighter h;
    h.LoadSettings(ini, QStringLiteral("SQLHLSets"));
    EXPECT_EQ(h.Attribute(K::Comment).Foreground, QColor(0, 0, 0x80));
    EXPECT_EQ(h.Attribute(K::Comment).Style, fsItalic);
    EXPECT_EQ(h.Attribute(K::Number).Foreground, QColor(0, 0, 0xFF));
    EXPECT_EQ(h.Attribute(K::String).Foreground, QColor(0xFF, 0, 0));
    EXPECT_EQ(h.Attribute(K::ReservedWord).Style, fsBold);
    EXPECT_EQ(h.Attribute(K::DataType).Style, fsBold);
    EXPECT_FALSE(h.Attribute(K::Identifier).Foreground.isValid());
    EXPECT_FALSE(h.Attribute(K::String).Background.isValid());
    // Defaults are found by attribute name, so they can be asked for without a highlighter.
    EXPECT_EQ(DefaultHighlighterAttribute(QStringLiteral("Exception")).Style, fsItalic);
    EXPECT_EQ(DefaultHighlighterAttribute(QStringLiteral("SQL*Plus Command")).Style, fsBold);
}

TEST(SqlHighlighterSettings, reads_the_keys_of_each_attribute_and_the_table_list)
{
    QTemporaryDir dir;
    TLwIniFile ini(dir.filePath(QStringLiteral("u.usr")));
    const QString s = QStringLiteral("SQLHLSets");
    // Blanks around names and empty parts are dropped, and the names come back in lower case and
    // sorted.
    ini.WriteString(s, QStringLiteral("TableNamesList"), QStringLiteral("UsrList; DefRights;;"));
    // A stored colour has blue in the high byte and red in the low one: 0x00FF8000 splits into
    // blue FF, green 80 and red 00.
    ini.WriteInteger(s, QStringLiteral("Reserved Word_Foreground"), 0x00FF8000); // blue 255, green 128
    // This value stands for no colour. It overrides the default navy of comments instead of
    // falling back to it.
    ini.WriteInteger(s, QStringLiteral("Comment_Foreground"), 0x1FFFFFFF);
    ini.WriteInteger(s, QStringLiteral("String_Background"), 0x000000FF);
    ini.WriteString(s, QStringLiteral("Symbol_Style"), QStringLiteral("fsBold,FSUNDERLINE"));
    // An empty style that is present counts as no style; only a missing key brings the default
    // italic back.
    ini.WriteString(s, QStringLiteral("Comment_Style"), QString());
    TSqlHighlighter h;
    h.LoadSettings(ini, s);
    EXPECT_EQ(h.TableNames(), (QStringList{QStringLiteral("defrights"), QStringLiteral("usrlist")}));
    EXPECT_EQ(h.Attribute(K::ReservedWord).Foreground, QColor(0, 0x80, 0xFF));
    EXPECT_FALSE(h.Attribute(K::Comment).Foreground.isValid());
    EXPECT_EQ(h.Attribute(K::Comment).Style, 0);
    EXPECT_EQ(h.Attribute(K::String).Background, QColor(0xFF, 0, 0));
    EXPECT_EQ(h.Attribute(K::Symbol).Style, fsBold | fsUnderline);
}

TEST(SqlHighlighterSettings, saved_attributes_load_back_unchanged)
{
    QTemporaryDir dir;
    TLwIniFile ini(dir.filePath(QStringLiteral("u.usr")));
    TSqlHighlighter saved;
    saved.SetTableNames({QStringLiteral("UsrList"), QStringLiteral("Сотрудники")});
    // The counter mixes set and unset values so that they do not always coincide: 1 sets both
    // colours, 2 leaves out the background, 3 the foreground and 6 both. The style runs through
    // the values 0 to 15.
    int n = 0;
    for (TSqlHighlighterAttribute* a : saved.Attributes()) {
        ++n;
        // Attributes() hands out pointers into the highlighter, so these assignments change what
        // is saved. Unset colours have to be written too, or loading would put the defaults in
        // their place.
        a->Foreground = n % 3 == 0 ? QColor() : QColor(n, 2 * n, 3 * n);
        a->Background = n % 2 == 0 ? QColor() : QColor(200, n, 7);
        a->Style = n % 16;
    }
    saved.SaveSettings(ini, QStringLiteral("SQLHLSets"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("SQLHLSets"), QStringLiteral("Function_Style"), QString()),
              FontStyleToStr(saved.Attribute(K::Function).Style));

    TSqlHighlighter loaded;
    loaded.LoadSettings(ini, QStringLiteral("SQLHLSets"));
    EXPECT_EQ(loaded.TableNames(), saved.TableNames());
    const auto a = saved.Attributes();
    const auto b = loaded.Attributes();
    // Checked before the loop because both lists are indexed together.
    ASSERT_EQ(a.size(), b.size());
    for (int i = 0; i < a.size(); ++i) {
        EXPECT_EQ(b[i]->Name, a[i]->Name);
        EXPECT_EQ(b[i]->Foreground, a[i]->Foreground) << a[i]->Name.toStdString();
        EXPECT_EQ(b[i]->Background, a[i]->Background) << a[i]->Name.toStdString();
        EXPECT_EQ(b[i]->Style, a[i]->Style) << a[i]->Name.toStdString();
    }
}

TEST(SqlHighlighterSettings, keys_are_the_attribute_name_and_a_suffix)
{
    QTemporaryDir dir;
    TLwIniFile ini(dir.filePath(QStringLiteral("u.usr")));
    SaveHighlighterAttribute(ini, QStringLiteral("S"), DefaultHighlighterAttribute(QStringLiteral("Comment")));
    // The default navy (0, 0, 0x80) lands in the blue byte. The fallback 0 differs from both
    // expected numbers, so a key under another name would show up as a failure. Style names are
    // written in capitals.
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("S"), QStringLiteral("Comment_Foreground"), 0), 0x00800000);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("S"), QStringLiteral("Comment_Background"), 0), 0x1FFFFFFF);
    EXPECT_EQ(ini.ReadString(QStringLiteral("S"), QStringLiteral("Comment_Style"), QString()),
              QStringLiteral("FSITALIC"));
}

} // namespace
