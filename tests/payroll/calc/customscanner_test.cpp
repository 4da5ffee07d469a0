/*
 * Checks how formula text is cut into tokens and how the scanner moves about in it. ScanAll turns
 * a text into pairs of kind and text for the table of cases; the later tests drive one scanner by
 * hand, with NextToken, StepBack, GotoLine and GotoOffset, and check that token, line and offset
 * stay in step. The last part covers the ZpScan helpers that tell number texts apart and find
 * separators.
 */
#include "payroll/calc/customscanner.h"

#include "tests/support/casenames.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using Tokens = std::vector<std::pair<int, QString>>;

// The constructor already stands on the first token, so the loop reads before it advances. The
// guard stops a scanner that never reaches End; the list then lacks the End pair that the cases
// expect, and the comparison fails.
Tokens ScanAll(const QString& text)
{
    TCustomScanner scanner(text);
    Tokens tokens;
    for (int guard = 0; guard < 100; ++guard) {
        tokens.emplace_back(scanner.Token(), scanner.Text());
        if (scanner.Token() == ZpToken::End)
            break;
        scanner.NextToken();
    }
    return tokens;
}

// The text is UTF-16 because keywords and names are Cyrillic. The expected tokens include the
// closing End.
struct ScanCase {
    const char* name;
    const char16_t* text;
    Tokens tokens;
};

void PrintTo(const ScanCase& c, std::ostream* os)
{
    *os << c.name;
}

class ScannerReads : public ::testing::TestWithParam<ScanCase> {};

TEST_P(ScannerReads, the_tokens_of_the_text)
{
    const ScanCase& c = GetParam();
    EXPECT_EQ(ScanAll(QString::fromUtf16(c.text)), c.tokens);
}

const QString E;
// Single characters need no name here: their kind is the character code itself, as with '=' or
// u'Ё'.
constexpr int Id = ZpToken::Identifier, Int = ZpToken::Integer, Real = ZpToken::Real, Str = ZpToken::String,
              End = ZpToken::End;

// A sign directly before a digit belongs to the number even after another number: 5-3 gives 5 and
// -3 with no operator between them, so whoever reads the tokens must expect that, while "a - 1"
// keeps its minus. Keywords match as whole words in any case and keep their spelling, hence ЕслиБы
// is a name. Ё lies outside the Unicode run from А to я and becomes a token of its own. String
// tokens come without their quotes.
INSTANTIATE_TEST_SUITE_P(
    Scanner, ScannerReads,
    ::testing::Values(
        ScanCase{"a_signed_number_after_a_number_is_a_number",
                 u"РЕЗ=5-3;",
                 {{Id, "РЕЗ"}, {'=', "="}, {Int, "5"}, {Int, "-3"}, {';', ";"}, {End, E}}},
        ScanCase{"a_sign_before_white_space_is_an_operator", u"a - 1", {{Id, "a"}, {'-', "-"}, {Int, "1"}, {End, E}}},
        ScanCase{"a_sign_before_a_name_is_an_operator", u"-x", {{'-', "-"}, {Id, "x"}, {End, E}}},
        ScanCase{"the_longest_real_prefix_wins", u"1.2.3", {{Real, "1.2"}, {Real, ".3"}, {End, E}}},
        ScanCase{"exponents_and_hexadecimals_are_numbers",
                 u"1e5 $1F 2.5E-3 5$",
                 {{Real, "1e5"}, {Int, "$1F"}, {Real, "2.5E-3"}, {Int, "5"}, {'$', "$"}, {End, E}}},
        ScanCase{"a_lone_point_and_1e_pass_as_reals", u". 1e", {{Real, "."}, {Real, "1e"}, {End, E}}},
        ScanCase{"yo_is_no_letter", u"ЁЛКА", {{u'Ё', "Ё"}, {Id, "ЛКА"}, {End, E}}},
        ScanCase{"keywords_in_any_letter_case",
                 u"если ТО Иначе начало КОНЕЦ повторить ЕслиБы",
                 {{ZpToken::If, "если"},
                  {ZpToken::Then, "ТО"},
                  {ZpToken::Else, "Иначе"},
                  {ZpToken::Begin, "начало"},
                  {ZpToken::Finish, "КОНЕЦ"},
                  {ZpToken::Repeat, "повторить"},
                  {Id, "ЕслиБы"},
                  {End, E}}},
        ScanCase{
            "braces_are_begin_and_end",
            u"{ x = 1; }",
            {{ZpToken::Begin, "{"}, {Id, "x"}, {'=', "="}, {Int, "1"}, {';', ";"}, {ZpToken::Finish, "}"}, {End, E}}},
        ScanCase{"an_unterminated_string_runs_to_the_end", u"'abc", {{Str, "abc"}, {End, E}}},
        ScanCase{"a_string_keeps_its_blanks", u"'a b' x", {{Str, "a b"}, {Id, "x"}, {End, E}}},
        ScanCase{"a_comment_on_the_last_line_ends_the_text", u"x // конец", {{Id, "x"}, {End, E}}},
        ScanCase{
            "a_comment_ends_at_its_line", u"a // c\nb / 2", {{Id, "a"}, {Id, "b"}, {'/', "/"}, {Int, "2"}, {End, E}}},
        ScanCase{"unknown_characters_are_single_tokens",
                 u"№ a[1]",
                 {{u'№', "№"}, {Id, "a"}, {'[', "["}, {Int, "1"}, {']', "]"}, {End, E}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Scanner, counts_every_line_feed_the_user_sees)
{
    TCustomScanner scanner(QStringLiteral("a // one\n'x\ny'\n  b"));
    scanner.NextToken();
    EXPECT_EQ(scanner.Token(), ZpToken::String);
    EXPECT_EQ(scanner.Line(), 1);
    scanner.NextToken();
    EXPECT_EQ(scanner.Text(), "b");
    EXPECT_EQ(scanner.Line(), 3);
    EXPECT_EQ(scanner.Column(), 2);
    EXPECT_EQ(scanner.TokenStart(), 17);
}

TEST(Scanner, step_back_on_the_first_token_leaves_it_current)
{
    // The second text starts with blanks and a comment, so its first token is at offset 12:
    // stepping back must stop there and not at the start of the text.
    for (const QString& text : {QStringLiteral("a b"), QStringLiteral("  // note\n  a b")}) {
        TCustomScanner scanner(text);
        const int start = scanner.TokenStart();
        EXPECT_EQ(scanner.StepBack(), ZpToken::Identifier) << text.toStdString();
        EXPECT_EQ(scanner.TokenStart(), start);
        EXPECT_EQ(scanner.Text(), "a");
    }
}

TEST(Scanner, steps_back_over_several_tokens_and_multi_line_strings)
{
    TCustomScanner scanner(QStringLiteral("a 'x\ny\nz' b\nc"));
    while (scanner.Text() != "c")
        scanner.NextToken();
    scanner.StepBack();
    EXPECT_EQ(scanner.Text(), "b");
    EXPECT_EQ(scanner.Line(), 2);
    scanner.StepBack();
    EXPECT_EQ(scanner.Token(), ZpToken::String);
    EXPECT_EQ(scanner.Text(), "x\ny\nz");
    EXPECT_EQ(scanner.Line(), 0);
    scanner.StepBack();
    EXPECT_EQ(scanner.Text(), "a");
    EXPECT_EQ(scanner.StepBack(), ZpToken::Identifier);
    scanner.NextToken();
    EXPECT_EQ(scanner.Token(), ZpToken::String);
}

// The jumps go forward and backward from wherever the scanner stands, and a line past the end
// gives End.
TEST(Scanner, goes_to_a_line_and_a_negative_line_is_the_first)
{
    TCustomScanner scanner(QStringLiteral("a\n'b\nc' d\ne"));
    scanner.GotoLine(3);
    EXPECT_EQ(scanner.Text(), "e");
    scanner.GotoLine(-1);
    EXPECT_EQ(scanner.Text(), "a");
    EXPECT_EQ(scanner.Line(), 0);
    // Line 2 begins inside the string: the first token that starts on it is d.
    scanner.GotoLine(2);
    EXPECT_EQ(scanner.Text(), "d");
    EXPECT_EQ(scanner.GotoLine(9), ZpToken::End);
}

TEST(Scanner, goes_to_the_token_at_an_offset_also_when_tokens_are_glued)
{
    const QString text = QStringLiteral("ПОВТОРИТЬ (3\n)НАЧАЛО x = 1; КОНЕЦ");
    TCustomScanner scanner(text);
    // НАЧАЛО begins at offset 14, right after the bracket at 13. Offset 16 lies inside the word
    // and finds the whole word, 13 finds the bracket, a negative offset the first token, and the
    // length of the text End.
    const int begin = int(text.indexOf(QStringLiteral("НАЧАЛО")));
    EXPECT_EQ(scanner.GotoOffset(begin), ZpToken::Begin);
    EXPECT_EQ(scanner.TokenStart(), begin);
    EXPECT_EQ(scanner.Line(), 1);
    EXPECT_EQ(scanner.GotoOffset(begin + 2), ZpToken::Begin);
    EXPECT_EQ(scanner.GotoOffset(begin - 1), ')');
    EXPECT_EQ(scanner.GotoOffset(-5), ZpToken::Repeat);
    EXPECT_EQ(scanner.GotoOffset(int(text.size())), ZpToken::End);
    EXPECT_EQ(scanner.TokenStart(), int(text.size()));
}

// The two answers are independent: "12" is both an integer and a real, "$1F" only an integer,
// "1.5" only a real.
struct NumberTextCase {
    const char* name;
    const char* text;
    bool integer;
    bool real;
};

// The case as CTest lists it.
void PrintTo(const NumberTextCase& c, std::ostream* os)
{
    *os << CaseText(c.name);
}

class NumberRules : public ::testing::TestWithParam<NumberTextCase> {};

TEST_P(NumberRules, tell_integers_and_reals)
{
    const NumberTextCase& c = GetParam();
    const QString text = QString::fromLatin1(c.text);
    EXPECT_EQ(ZpScan::IsIntegerText(text), c.integer) << c.text;
    EXPECT_EQ(ZpScan::IsFloatText(text), c.real) << c.text;
}

// These rules are looser than the conversion: "+-5" passes as an integer, "." and "1e" as reals,
// though ParseIntegerLiteral and ParseNumberLiteral refuse them. A second point is refused, which
// fits the scanner's split of 1.2.3 into 1.2 and .3.
INSTANTIATE_TEST_SUITE_P(
    Scanner, NumberRules,
    ::testing::Values(
        NumberTextCase{"digits", "12", true, true}, NumberTextCase{"signed_digits", "-7", true, true},
        NumberTextCase{"two_signs", "+-5", true, false}, NumberTextCase{"hexadecimal", "$1F", true, false},
        NumberTextCase{"sign_alone", "+", false, false}, NumberTextCase{"dollar_alone", "$", false, false},
        NumberTextCase{"dollar_last", "5$", false, false}, NumberTextCase{"decimal", "1.5", false, true},
        NumberTextCase{"trailing_point", "1.", false, true}, NumberTextCase{"leading_point", ".5", false, true},
        NumberTextCase{"signed_leading_point", "-.5", false, true}, NumberTextCase{"exponent", "2.5E-3", false, true},
        NumberTextCase{"empty_exponent", "1e", false, true}, NumberTextCase{"lone_point", ".", false, true},
        NumberTextCase{"second_point", "1.2.", false, false}, NumberTextCase{"second_exponent", "1e5e", false, false},
        NumberTextCase{"sign_before_blank", "- 5", false, false}, NumberTextCase{"empty", "", false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Positions count from 1, which leaves 0 for no match. A separator at position 301 also gives 0,
// so in a long text 0 does not prove that there is none.
TEST(Scanner, finds_the_first_character_of_a_set)
{
    EXPECT_EQ(ZpScan::CharPosInSet(u"ab,c", u",;"), 3);
    EXPECT_EQ(ZpScan::CharPosInSet(u"abc", u",;"), 0);
    EXPECT_EQ(ZpScan::CharPosInSet(QString(300, u'a') + u',', u","), 0);
}

} // namespace
