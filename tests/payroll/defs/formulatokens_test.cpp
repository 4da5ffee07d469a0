/*
 * Splits formula lines into tokens with a small vocabulary and checks the kind, text and position
 * of the pieces. Vocabulary supplies the words, Tokens turns the result of Tokenize into readable
 * "kind:text" strings through KindName, and KindOf is asked directly where two word lists claim
 * the same word.
 */
#include "payroll/defs/formulatokens.h"

#include <gtest/gtest.h>

namespace {

QString KindName(TWgbkTokenKind kind)
{
    switch (kind) {
    case TWgbkTokenKind::Space:
        return QStringLiteral("space");
    case TWgbkTokenKind::Comment:
        return QStringLiteral("comment");
    case TWgbkTokenKind::Keyword:
        return QStringLiteral("keyword");
    case TWgbkTokenKind::Identifier:
        return QStringLiteral("ident");
    case TWgbkTokenKind::Symbol:
        return QStringLiteral("symbol");
    case TWgbkTokenKind::String:
        return QStringLiteral("string");
    case TWgbkTokenKind::Number:
        return QStringLiteral("number");
    case TWgbkTokenKind::CodeRef:
        return QStringLiteral("code");
    case TWgbkTokenKind::Variable:
        return QStringLiteral("var");
    case TWgbkTokenKind::Procedure:
        return QStringLiteral("proc");
    case TWgbkTokenKind::External:
        return QStringLiteral("ext");
    case TWgbkTokenKind::Other:
        return QStringLiteral("other");
    }
    // Reached just for a value outside the listed kinds; the empty name then shows up as a
    // mismatch in the expected list.
    return QString();
}

// "kind:text" of every token but blanks.
QStringList Tokens(const TWgbkKeywords& words, const QString& line)
{
    QStringList out;
    // The text is cut from the line by Start and Length, so it keeps the case in which it was
    // written and a wrong position shows at once.
    for (const TWgbkToken& t : words.Tokenize(line))
        if (t.Kind != TWgbkTokenKind::Space)
            out << KindName(t.Kind) + u':' + line.mid(t.Start, t.Length);
    return out;
}

// A word that is a built-in function and a global variable at once (ОКЛ),
// a variable (РЕЗ), a characteristic (СТАЖ).
TWgbkKeywords Vocabulary()
{
    TWgbkKeywords words;
    words.SetProcWords({QStringLiteral("День"), QStringLiteral("Окл")});
    // "если" is also a keyword of the language and "рез" stands again among the characteristics
    // below, so the order of precedence can be tested. The mixed case checks that words match
    // regardless of it.
    words.SetVarWords({QStringLiteral("ОКЛ"), QStringLiteral("Рез"), QStringLiteral("если")});
    words.SetExtWords({QStringLiteral("Стаж"), QStringLiteral("рез")});
    return words;
}

} // namespace

TEST(FormulaTokens, each_kind_of_token_is_told_apart)
{
    const TWgbkKeywords words = Vocabulary();
    struct Case {
        const char* text;
        QStringList tokens;
    };
    // A dot belongs to a number when a digit follows: "1.5" is one token, "1..5" is four. "$1Fg"
    // ends its number at g, the first letter that is no hexadecimal digit. An underscore makes a
    // code reference when digits alone follow it, so "_12a" is an identifier. Operators take the
    // longest match: "<<=" is one symbol.
    const Case cases[] = {
        {"_12", {"code:_12"}},
        {"_12a", {"ident:_12a"}},
        {"_a+", {"ident:_a", "symbol:+"}},
        {"_", {"ident:_"}},
        {"1..5", {"number:1", "symbol:.", "symbol:.", "number:5"}},
        {"1.5", {"number:1.5"}},
        {"$1Fg", {"number:$1F", "ident:g"}},
        {"если х то", {"keyword:если", "ident:х", "keyword:то"}},
        {"ЁЛКА", {"ident:ЁЛКА"}},
        {"окл(день)", {"proc:окл", "symbol:(", "proc:день", "symbol:)"}},
        {"РЕЗ = стаж", {"var:РЕЗ", "symbol:=", "ext:стаж"}},
        {"a // б c", {"ident:a", "comment:// б c"}},
        {"a / b", {"ident:a", "symbol:/", "ident:b"}},
        {"x='ab\" + 1", {"ident:x", "symbol:=", "string:'ab\"", "symbol:+", "number:1"}},
        {"x = 'open", {"ident:x", "symbol:=", "string:'open"}},
        {"'ab'", {"string:'", "ident:ab", "string:'"}},
        {"{ # ? @ }", {"keyword:{", "keyword:#", "keyword:?", "keyword:@", "keyword:}"}},
        {"a<<=b>=c==d", {"ident:a", "symbol:<<=", "ident:b", "symbol:>=", "ident:c", "symbol:==", "ident:d"}},
        {"a&&b||c=>d", {"ident:a", "symbol:&&", "ident:b", "symbol:||", "ident:c", "symbol:=>", "ident:d"}},
        {"a:\\`~§", {"ident:a", "other::", "other:\\", "other:`", "other:~", "other:§"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Tokens(words, QString::fromUtf8(c.text)), c.tokens) << c.text;
}

TEST(FormulaTokens, keywords_win_over_procedures_and_procedures_over_variables_in_any_case)
{
    const TWgbkKeywords words = Vocabulary();
    EXPECT_EQ(words.KindOf(u"ОКЛ"), TWgbkTokenKind::Procedure);
    EXPECT_EQ(words.KindOf(u"окл"), TWgbkTokenKind::Procedure);
    EXPECT_EQ(words.KindOf(u"ЕСЛИ"), TWgbkTokenKind::Keyword);
    // "рез" is in the variable and the characteristic list, and the variable wins. "повторить"
    // below is in no list of the vocabulary, so keywords come with the class itself.
    EXPECT_EQ(words.KindOf(u"рез"), TWgbkTokenKind::Variable);
    EXPECT_EQ(words.KindOf(u"повторить"), TWgbkTokenKind::Keyword);
    EXPECT_EQ(words.KindOf(u"прочее"), TWgbkTokenKind::Identifier);
}

TEST(FormulaTokens, blanks_and_tokens_cover_the_line_without_gaps)
{
    const TWgbkKeywords words = Vocabulary();
    const QString line = QStringLiteral("  если _10 > 1.5 то Рез := День(_12a) - 1; // итог\t");
    int next = 0;
    for (const TWgbkToken& t : words.Tokenize(line)) {
        // A token must begin where the one before it ended: after "если" at 2 with length 4, the
        // next has to start at 6. Positive lengths rule out empty tokens, and the final comparison
        // catches a tail that was dropped.
        EXPECT_EQ(t.Start, next);
        EXPECT_GT(t.Length, 0);
        next = t.Start + t.Length;
    }
    EXPECT_EQ(next, line.size());
}
