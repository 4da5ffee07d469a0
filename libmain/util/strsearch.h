#pragma once

#include <QString>
#include <bitset>

// Substring search with whole-word and case options. Word characters are the
// digits, the Latin letters, the underscore and the Russian letters (Ё, ё and
// А..я); a search object may add its own. Positions are 1-based, 0 = none.

// Fills the process-wide word-character table. Called at start; calling it
// again (or never) is harmless, the table is built on first use anyway.
void InitWordChars();

class TLwStrSearch {
public:
    TLwStrSearch(); // copies the process-wide table

    // Marks every character of chars as a word character in this object only.
    void AddWordChars(const QString& chars);
    bool IsWordChar(QChar ch) const { return wordChars_[ch.unicode()]; }
    // True when a non-empty text consists of word characters only.
    bool IsWord(const QString& text) const;

    // Position of pattern in text, searching from position from (0 or less:
    // from the start). A match at from counts as having nothing before it.
    // With wholeWord the pattern must consist of word characters and the
    // characters around a match must not be word characters; a match that
    // fails is skipped and the search goes on after its end. 0 when text or
    // pattern is empty, from < 0 or from beyond the end.
    int Find(const QString& text, const QString& pattern, bool wholeWord, bool caseSensitive, int from = 0) const;

private:
    std::bitset<0x10000> wordChars_;
};

// Replaces pattern by newText (the first match, or all with replaceAll). With
// wholeWord the pattern's own characters count as word characters too. The
// inserted text is never searched again; an empty pattern changes nothing.
QString ReplaceSubstr(const QString& text, const QString& pattern, const QString& newText, bool wholeWord,
                      bool caseSensitive, bool replaceAll);
// TLwStrSearch::Find on a fresh search object.
int FindSubstr(const QString& text, const QString& pattern, int from, bool caseSensitive, bool wholeWord);

// The grid search's match test: kind 1 s contains pattern, 2 equals it,
// 3 ends with it, any other kind starts with it. An empty pattern never
// matches; a pattern that begins with a blank compares with s trimmed;
// non-breaking spaces in s count as blanks.
bool TextMatches(const QString& pattern, const QString& s, int kind, bool caseSensitive);
