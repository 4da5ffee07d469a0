/*
 * Cuts one line of formula text into tokens and sorts its words by the built-in and supplied word
 * lists. Each Set method stores its list and rebuilds the shared lookup table, which Tokenize
 * consults through KindOf. The tokens follow each other without gaps, blanks included, and
 * together cover the line. Nothing is carried over from one line to the next.
 */
#include "payroll/defs/formulatokens.h"

namespace {

bool IsCyrillicInRange(QChar c)
{
    const char16_t u = c.unicode();
    // Ё and ё lie outside the Unicode run from А to я and have to be named separately.
    return (u >= u'А' && u <= u'я') || u == u'Ё' || u == u'ё';
}

bool IsDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool IsHexDigit(QChar c)
{
    return IsDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

bool IsQuote(QChar c)
{
    return c == u'\'' || c == u'"';
}

// The two- and three-character operators, longest first where they share a
// start.
const char16_t* const kLongSymbols[] = {u"<<=", u"&&", u"&=", u"++", u"+=", u"||", u"|=",
                                        u"<<",  u"<=", u"==", u"=>", u">=", u">>"};

} // namespace

bool IsFormulaLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || IsCyrillicInRange(c);
}

bool IsFormulaIdentChar(QChar c)
{
    return IsFormulaLetter(c) || IsDigit(c) || c == u'_';
}

TWgbkKeywords::TWgbkKeywords()
{
    Rebuild();
}

void TWgbkKeywords::SetProcWords(const QStringList& words)
{
    proc_ = words;
    Rebuild();
}

void TWgbkKeywords::SetVarWords(const QStringList& words)
{
    var_ = words;
    Rebuild();
}

void TWgbkKeywords::SetExtWords(const QStringList& words)
{
    ext_ = words;
    Rebuild();
}

void TWgbkKeywords::Rebuild()
{
    table_.clear();
    const auto add = [this](const QStringList& words, TWgbkTokenKind kind) {
        for (const QString& word : words) {
            const QString key = word.toUpper();
            // The first kind entered for a word wins, so the order of the add calls below is the
            // priority: a variable called "если" stays a Keyword, and a name that is both
            // procedure and variable is a Procedure.
            if (!key.isEmpty() && !table_.contains(key))
                table_.insert(key, kind);
        }
    };
    add({QStringLiteral("ЕСЛИ"), QStringLiteral("ТО"), QStringLiteral("ИНАЧЕ"), QStringLiteral("НАЧАЛО"),
         QStringLiteral("КОНЕЦ"), QStringLiteral("ПОВТОРИТЬ")},
        TWgbkTokenKind::Keyword);
    add(proc_, TWgbkTokenKind::Procedure);
    add(var_, TWgbkTokenKind::Variable);
    add(ext_, TWgbkTokenKind::External);
}

TWgbkTokenKind TWgbkKeywords::KindOf(QStringView word) const
{
    // The keys are stored in upper case, so the word is raised too and case does not matter; an
    // unlisted word is an Identifier.
    return table_.value(word.toString().toUpper(), TWgbkTokenKind::Identifier);
}

QList<TWgbkToken> TWgbkKeywords::Tokenize(const QString& line) const
{
    QList<TWgbkToken> tokens;
    const int n = int(line.size());
    // Past the end this gives the null character, which is no digit, letter or underscore, so
    // loops built on it stop there without a bounds test.
    const auto at = [&](int i) { return i < n ? line[i] : QChar(); };
    int i = 0;
    // Each branch must move i on by at least one character, or this loop would not end.
    while (i < n) {
        const int start = i;
        const QChar c = line[i];
        TWgbkTokenKind kind = TWgbkTokenKind::Symbol;
        if (c.unicode() <= 32) {
            while (i < n && line[i].unicode() <= 32)
                ++i;
            kind = TWgbkTokenKind::Space;
        } else if (IsFormulaLetter(c)) {
            while (i < n && IsFormulaIdentChar(line[i]))
                ++i;
            kind = KindOf(QStringView(line).mid(start, i - start));
        } else if (c == u'_') {
            ++i;
            if (IsDigit(at(i))) {
                while (IsDigit(at(i)))
                    ++i;
                kind = TWgbkTokenKind::CodeRef;
                // "_125" is a CodeRef, while "_125a" is taken whole as an Identifier.
                if (IsFormulaIdentChar(at(i))) {
                    while (IsFormulaIdentChar(at(i)))
                        ++i;
                    kind = TWgbkTokenKind::Identifier;
                }
            } else {
                if (i < n)
                    ++i;
                kind = TWgbkTokenKind::Identifier;
            }
        } else if (IsDigit(c)) {
            while (i < n && (IsDigit(line[i]) || line[i] == u'-' || line[i] == u'.')) {
                // Two dots end the number: "1..5" gives 1, two dot symbols and 5, whereas "1.5"
                // and "2024-01-15" are one token each.
                if (line[i] == u'.' && at(i + 1) == u'.')
                    break;
                ++i;
            }
            kind = TWgbkTokenKind::Number;
        } else if (c == u'$') {
            ++i;
            while (IsHexDigit(at(i)))
                ++i;
            kind = TWgbkTokenKind::Number;
        } else if (c == u'/' && at(i + 1) == u'/') {
            i = n;
            kind = TWgbkTokenKind::Comment;
        } else if (IsQuote(c)) {
            ++i;
            // A quote in the first column is a token of its own.
            if (start > 0) {
                while (i < n && !IsQuote(line[i]))
                    ++i;
                if (i < n)
                    ++i;
            }
            kind = TWgbkTokenKind::String;
        } else if (c == u'{' || c == u'}' || c == u'#' || c == u'?' || c == u'@') {
            ++i;
            kind = TWgbkTokenKind::Keyword;
        } else if (c == u':' || c == u'\\' || c == u'`' || c == u'~' || (c.unicode() >= 127 && c.unicode() <= 191)
                   || c.unicode() > 255) {
            // Cyrillic letters lie above 255 as well but were taken by the letter branch, so that
            // branch must stay ahead of this one.
            ++i;
            kind = TWgbkTokenKind::Other;
        } else {
            int length = 1;
            // The first match wins: "<<=" stands before "<<" in the list, so it is taken as three
            // characters and not split. Without a match the symbol is a single character.
            for (const char16_t* symbol : kLongSymbols) {
                const QStringView s(symbol);
                if (QStringView(line).mid(i).startsWith(s)) {
                    length = int(s.size());
                    break;
                }
            }
            i += length;
        }
        tokens.append({kind, start, i - start});
    }
    return tokens;
}
