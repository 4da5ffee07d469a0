/*
 * Finds, replaces and tests substrings by table lookup and plain index search. One process-wide
 * table of word characters is built on first use, and each search object works on its own copy, so
 * characters added to one object don't affect another. Replacement and the free search function
 * both go through Find, which folds case with UpperChars.
 */
#include "libmain/util/strsearch.h"

#include "libmain/util/strutils.h"

namespace {

std::bitset<0x10000> BuildWordChars()
{
    std::bitset<0x10000> table;
    for (char16_t c = u'0'; c <= u'9'; ++c)
        table.set(c);
    for (char16_t c = u'A'; c <= u'Z'; ++c)
        table.set(c);
    for (char16_t c = u'a'; c <= u'z'; ++c)
        table.set(c);
    table.set(u'_');
    // Ё and ё lie outside the contiguous Unicode range А..я, so the loop below would miss them.
    table.set(u'Ё');
    table.set(u'ё');
    for (char16_t c = u'А'; c <= u'я'; ++c)
        table.set(c);
    return table;
}

const std::bitset<0x10000>& GlobalWordChars()
{
    static const std::bitset<0x10000> table = BuildWordChars();
    return table;
}

} // namespace

void InitWordChars()
{
    GlobalWordChars();
}

TLwStrSearch::TLwStrSearch() : wordChars_(GlobalWordChars())
{}

void TLwStrSearch::AddWordChars(const QString& chars)
{
    for (QChar ch : chars)
        wordChars_.set(ch.unicode());
}

bool TLwStrSearch::IsWord(const QString& text) const
{
    if (text.isEmpty())
        return false;
    for (QChar ch : text) {
        if (!IsWordChar(ch))
            return false;
    }
    return true;
}

int TLwStrSearch::Find(const QString& text, const QString& pattern, bool wholeWord, bool caseSensitive, int from) const
{
    if (text.isEmpty() || pattern.isEmpty() || from < 0 || from > text.size())
        return 0;
    // Both 0 and 1 start at the first character. With from = 3 two characters are cut off, so a
    // hit at index 1 of the rest is reported as 1 + 2 + 1 = 4.
    const qsizetype start = from > 0 ? from - 1 : 0;
    const QString sub = caseSensitive ? text.mid(start) : UpperChars(text.mid(start));
    const QString pat = caseSensitive ? pattern : UpperChars(pattern);
    if (wholeWord && !IsWord(pat))
        return 0;
    qsizetype p = sub.indexOf(pat);
    // Looking for the whole word "cat" in "concat cat", the hit at index 3 fails because "n"
    // precedes it; the search resumes at 6, accepts index 7 and returns 8.
    while (p >= 0 && wholeWord) {
        const qsizetype end = p + pat.size();
        const bool freeBefore = p == 0 || !IsWordChar(sub[p - 1]);
        const bool freeAfter = end >= sub.size() || !IsWordChar(sub[end]);
        if (freeBefore && freeAfter)
            break;
        p = sub.indexOf(pat, end);
    }
    if (p < 0)
        return 0;
    return static_cast<int>(p + start) + 1;
}

QString ReplaceSubstr(const QString& text, const QString& pattern, const QString& newText, bool wholeWord,
                      bool caseSensitive, bool replaceAll)
{
    TLwStrSearch search;
    if (wholeWord)
        search.AddWordChars(pattern);
    QString result;
    // Searching from restStart sees the rest of the text as a text of its
    // own: what lies before restStart is not looked at.
    int restStart = 1;
    // Ends because Find answers 0 once restStart is past the text, and also for an empty pattern.
    while (true) {
        const int p = search.Find(text, pattern, wholeWord, caseSensitive, restStart);
        if (p == 0)
            break;
        result += QStringView(text).mid(restStart - 1, p - restStart);
        result += newText;
        restStart = p + static_cast<int>(pattern.size());
        if (!replaceAll)
            break;
    }
    if (restStart <= text.size())
        result += QStringView(text).mid(restStart - 1);
    return result;
}

int FindSubstr(const QString& text, const QString& pattern, int from, bool caseSensitive, bool wholeWord)
{
    return TLwStrSearch().Find(text, pattern, wholeWord, caseSensitive, from);
}

bool TextMatches(const QString& pattern, const QString& s, int kind, bool caseSensitive)
{
    if (pattern.isEmpty())
        return false;
    const QString pat = caseSensitive ? pattern : UpperChars(pattern);
    QString str = caseSensitive ? s : UpperChars(s);
    if (pat.startsWith(u' '))
        str = TrimBlanks(str);
    // Done after the trim, which keeps non-breaking spaces, so those at the ends of s survive as
    // blanks.
    str.replace(QChar(0xA0), u' ');
    switch (kind) {
    case 1:
        return str.contains(pat);
    case 2:
        return str == pat;
    case 3:
        return str.endsWith(pat);
    default:
        return str.startsWith(pat);
    }
}
