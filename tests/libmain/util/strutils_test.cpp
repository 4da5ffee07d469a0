/*
 * Pins the exact results of the string helpers: splitting separated lists, joining and repeating
 * text, parenthesised prefixes, OEM conversion, code templates and a few named values. The list
 * tests reach the same tokens by counting, by index, by position and by filling a list, and a
 * separator at the very end opens no further token. Character positions count from 1 with 0 for
 * not found, while token indexes count from 0 with -1 for not found. Most tests are plain calls on
 * literals; the last one works on settings that outlive a single call.
 */
#include "libmain/util/strutils.h"

#include <gtest/gtest.h>

namespace {

// Starts from a new list because SplitToStrings appends to what the list already holds.
QStringList Tokens(const QString& text, const QString& sep, bool quoteAware = false)
{
    QStringList list;
    SplitToStrings(text, list, sep, quoteAware);
    return list;
}

} // namespace

TEST(TokenList, counts_tokens_without_a_trailing_empty_one)
{
    struct Case {
        QString text;
        QString sep;
        int count;
    };
    // "a,b," counts 2 because the last separator closes "b" and opens nothing, while ",a" counts 2
    // because the empty token before a separator is real. By the same rule "," alone holds one
    // empty token.
    const Case cases[] = {
        {"a,b", ",", 2},  {"a,b,", ",", 2}, {",a", ",", 2},   {"", ",", 0},
        {"a,,b", ",", 3}, {"a,b", "", 1},   {"a,b", ",,", 1}, // a longer separator never matches
        {",", ",", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TokenCount(c.text, c.sep), c.count) << qPrintable(c.text) << " sep " << qPrintable(c.sep);
}

TEST(TokenList, reads_tokens_by_index_and_gives_empty_past_the_end)
{
    EXPECT_EQ(GetToken("a,b", ",", 0), "a");
    EXPECT_EQ(GetToken("a,b", ",", 1), "b");
    EXPECT_EQ(GetToken("a,b", ",", 5), "");
    // An empty token and an index past the end give the same empty string, so the result alone
    // cannot tell them apart.
    EXPECT_EQ(GetToken(",x", ",", 0), "");
    EXPECT_EQ(Tokens("a b;c", ";"), QStringList({"a b", "c"}));
}

TEST(TokenList, keeps_quoted_separators_and_the_quotes_in_quote_aware_mode)
{
    const QString text = "'x,y',z";
    // The quoted token takes characters 1 to 5 and its separator is character 6, so the next
    // position is 7. After "z" the position is 8, one past the 7 characters.
    int pos = 1;
    QString token;
    NextToken(text, ",", pos, token, true);
    EXPECT_EQ(token, "'x,y'");
    EXPECT_EQ(pos, 7);
    NextToken(text, ",", pos, token, true);
    EXPECT_EQ(token, "z");
    EXPECT_EQ(pos, 8);
    // The apostrophe inside the double quotes neither opens nor closes anything; the double quote
    // ends at its own kind.
    EXPECT_EQ(Tokens("\"a,'b\",c", ",", true), QStringList({"\"a,'b\"", "c"}));
    EXPECT_EQ(Tokens("'x,y',z", ","), QStringList({"'x", "y'", "z"}));
}

TEST(TokenList, takes_the_whole_text_for_an_empty_separator_wherever_pos_is)
{
    int pos = 3;
    QString token;
    NextToken("abcd", "", pos, token);
    EXPECT_EQ(token, "abcd");
    // Four characters plus one: the position lands past the end, as it does after the last token
    // of a list.
    EXPECT_EQ(pos, 5);
}

TEST(TokenList, finds_tokens_ignoring_case_but_not_blanks)
{
    EXPECT_EQ(TokenIndex("Abc,Где,x", ",", "гДЕ"), 1);
    // The second token is " b" with its blank, which differs from "b".
    EXPECT_EQ(TokenIndex("a, b", ",", "b"), -1);
    EXPECT_EQ(TokenIndex("a,,b", ",", ""), 1);
    EXPECT_TRUE(TokenInList("ёлка,x", ",", "ЁЛКА"));
    EXPECT_FALSE(TokenInList("", ",", "a"));
}

TEST(TokenList, appends_to_a_list_without_clearing_it_unless_asked)
{
    QStringList list{"old"};
    SplitToStrings("a,b", list, ",");
    EXPECT_EQ(list, QStringList({"old", "a", "b"}));
    AddStringArray(list, {"SELECT 1", "FROM x"}, false);
    EXPECT_EQ(list.size(), 5);
    AddStringArray(list, {"SELECT 2"}, true);
    EXPECT_EQ(list, QStringList({"SELECT 2"}));
}

TEST(StrUtils, appends_with_a_separator_only_between_non_empty_items)
{
    QString s;
    // The first call adds no separator because s is still empty, the second adds nothing because
    // the item is.
    AppendSep(s, ", ", "a");
    AppendSep(s, ", ", "");
    AppendSep(s, ", ", "b");
    EXPECT_EQ(s, "a, b");
}

TEST(StrUtils, repeats_text_and_finds_positions)
{
    EXPECT_EQ(DupeStr("ab", 3), "ababab");
    EXPECT_EQ(DupeStr("ab", 0), "");
    EXPECT_EQ(DupeStr("ab", -2), "");
    EXPECT_EQ(PosEx("b", "abcb"), 2);
    // The search starts at character 3, so the "b" at 2 is passed over and the one at 4 is found.
    EXPECT_EQ(PosEx("b", "abcb", 3), 4);
    EXPECT_EQ(PosEx("cb", "abcb", 4), 0); // must lie wholly inside
    EXPECT_EQ(PosEx("x", "abc", 10), 0);
    EXPECT_EQ(LastDelimiterPos("\\/", "a/b\\c"), 4);
    EXPECT_EQ(LastDelimiterPos(".", "abc"), 0);
}

TEST(StrUtils, splits_at_the_last_character)
{
    QString left, right;
    SplitAtLast("a.b.c", u'.', left, right);
    EXPECT_EQ(left, "a.b");
    EXPECT_EQ(right, "c");
    // Without the separator everything goes to the right part, and the left one is cleared of the
    // "a.b" from the call before.
    SplitAtLast("abc", u'.', left, right);
    EXPECT_EQ(left, "");
    EXPECT_EQ(right, "abc");
}

TEST(StrUtils, joins_paths_and_frames_values)
{
    EXPECT_EQ(JoinWithChar(u'\\', "", "b"), "b");
    // A separator already at the end of the left part is not doubled.
    EXPECT_EQ(JoinWithChar(u'\\', "a\\", "b"), "a\\b");
    EXPECT_EQ(JoinWithChar(u'\\', "a", "b"), "a\\b");
    EXPECT_EQ(Slashed("x"), "/ x /");
    EXPECT_EQ(Slashed(""), "");
}

TEST(StrUtils, joins_lines_with_a_cr_and_its_next_character_as_one_blank)
{
    EXPECT_EQ(JoinLines("a\r\nb"), "a b");
    EXPECT_EQ(JoinLines("a\r\nb\r\nc"), "a b c");
    EXPECT_EQ(JoinLines("a\nb"), "ab");
    EXPECT_EQ(JoinLines("a\rb"), "a "); // a lone CR takes the next character with it
    EXPECT_EQ(JoinLines("a\r\n"), "a ");
    EXPECT_EQ(JoinLines("a\r"), "a ");
    EXPECT_EQ(JoinLines("\r\r\nb"), " b"); // the second CR went with the first; the LF alone is dropped
}

TEST(StrUtils, splits_and_joins_a_parenthesised_prefix)
{
    struct Case {
        QString text, a, b;
    };
    // An unclosed parenthesis takes the rest of the text as the prefix. Text that does not begin
    // with one goes whole into the first part, even with "(1)" further on.
    const Case cases[] = {
        {" ( 12 ) Иванов ", "12", "Иванов"}, {"(12", "12", ""}, {"( 12 ", "12", ""},
        {"abc (1)", "abc (1)", ""},          {"", "", ""},
    };
    for (const Case& c : cases) {
        QString a, b;
        SplitParenPrefix(c.text, a, b);
        EXPECT_EQ(a, c.a) << qPrintable(c.text);
        EXPECT_EQ(b, c.b) << qPrintable(c.text);
    }
    EXPECT_EQ(JoinParenPrefix(" 12 ", " x "), "(12)x");
    // With nothing after the prefix the parentheses are left out too.
    EXPECT_EQ(JoinParenPrefix("12", " "), "12");
    EXPECT_EQ(JoinParenPrefix("", ""), "");
}

TEST(StrUtils, converts_to_the_oem_page_and_back_one_byte_per_character)
{
    const QString text = "Ёлка АЯ ая №";
    const QByteArray oem = CharToOemStr(text);
    EXPECT_EQ(oem.size(), text.size());
    // The cast is needed where char is signed: 0xF0 would otherwise compare as -16.
    EXPECT_EQ(static_cast<unsigned char>(oem[0]), 0xF0);
    EXPECT_EQ(static_cast<unsigned char>(oem[5]), 0x80);
    EXPECT_EQ(OemToCharStr(oem), text);
    EXPECT_TRUE(CharToOemStr("").isEmpty());
}

TEST(StrUtils, upper_cases_letter_by_letter_keeping_the_length)
{
    EXPECT_EQ(UpperChars("abcёя"), "ABCЁЯ");
    // Full Unicode upper-casing turns "ß" into "SS", which would break the kept length.
    EXPECT_EQ(UpperChars("ß").size(), 1);
    EXPECT_EQ(TrimBlanks(QString("\t a\u00A0 \r\n")), QString("a\u00A0"));
}

TEST(StrUtils, matches_code_templates)
{
    struct Case {
        QString text, templ;
        bool match;
    };
    // In these cases N takes a digit, R a Russian letter (ё but not Ї), L a Latin letter and S a
    // letter of either alphabet, while "-" stands for itself. Text and template must be equally
    // long: "1" fails "NN".
    const Case cases[] = {
        {"12АБ", "NNRR", true}, {"12АБ", "NNLL", false}, {"", "", true},   {"aЁ", "SS", true}, {"1", "NN", false},
        {"A-1", "L-N", true},   {"A+1", "L-N", false},   {"ё", "R", true}, {"Ї", "R", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchPattern(c.text, c.templ), c.match) << qPrintable(c.text) << " " << qPrintable(c.templ);
}

TEST(StrUtils, names_list_window_operations)
{
    EXPECT_EQ(AccessKindName(1), "Добавление");
    EXPECT_EQ(AccessKindName(8), "Добавление");
    EXPECT_EQ(AccessKindName(7), "Печать");
    EXPECT_EQ(AccessKindName(13), "Обновление");
    // A code without a name gives an empty string, not an error.
    EXPECT_EQ(AccessKindName(11), "");
    EXPECT_EQ(AccessKindName(0), "");
}

TEST(StrUtils, keeps_the_current_place_and_the_export_option)
{
    SetCurPlace("07");
    EXPECT_EQ(GetCurPlace(), "07");
    SetCurPlace("");
    EXPECT_TRUE(GetGridCanExport());
    SetGridCanExport(false);
    EXPECT_FALSE(GetGridCanExport());
    // Restores the value that the first export check expects, so the test can run again in the
    // same process.
    SetGridCanExport(true);
}
