/*
 * Checks text search, replacement and matching by kind, with attention to word limits and Cyrillic
 * letters. Positions count from 1, and 0 means not found. A whole word needs a non-word character
 * or the edge of the searched text on both sides. Each TLwStrSearch has its own set of word
 * characters, which AddWordChars widens and which Find and IsWord then use.
 */
#include "libmain/util/strsearch.h"

#include <gtest/gtest.h>

TEST(StrSearch, finds_whole_words_only_between_non_word_characters)
{
    struct Case {
        QString text;
        int pos;
    };
    // Cyrillic letters and the underscore count as word characters, so they spoil a match next to
    // them. In "abab ab" the first two hits touch each other, and only the one at 6 stands free.
    const Case cases[] = {
        {"xab", 0}, {"ab_", 0}, {"abЁ", 0}, {"x ab", 3}, {"ab", 1}, {"abab ab", 6}, {"(ab)", 2}, {"яab", 0},
    };
    TLwStrSearch search;
    for (const Case& c : cases)
        EXPECT_EQ(search.Find(c.text, "ab", true, true), c.pos) << qPrintable(c.text);
}

TEST(StrSearch, skips_a_match_right_after_a_skipped_one)
{
    // "ab" at 1 is followed by a word character; the next match at 3 begins
    // right after it and is skipped too.
    EXPECT_EQ(FindSubstr("abab", "ab", 0, true, true), 0);
}

TEST(StrSearch, does_not_look_before_the_start_position)
{
    // The start position acts as the left edge: the x before it is not seen, so the match at 2
    // counts as a whole word.
    EXPECT_EQ(FindSubstr("xab", "ab", 2, true, true), 2);
    EXPECT_EQ(FindSubstr("ab ab", "ab", 2, true, false), 4);
    // A start past the end or below zero finds nothing, and so does an empty text or pattern.
    EXPECT_EQ(FindSubstr("ab", "ab", 3, true, false), 0);
    EXPECT_EQ(FindSubstr("ab", "ab", -1, true, false), 0);
    EXPECT_EQ(FindSubstr("", "ab", 0, true, false), 0);
    EXPECT_EQ(FindSubstr("ab", "", 0, true, false), 0);
}

TEST(StrSearch, ignores_case_of_cyrillic_letters)
{
    EXPECT_EQ(FindSubstr("Сумма ИТОГО", "итого", 0, false, true), 7);
    EXPECT_EQ(FindSubstr("Сумма ИТОГО", "итого", 0, true, true), 0);
    // Upper-casing ß to SS would lengthen the text and move the x from 8 to 9.
    EXPECT_EQ(FindSubstr("straße x", "X", 0, false, false), 8); // ß keeps its length
}

TEST(StrSearch, refuses_whole_word_patterns_with_non_word_characters)
{
    TLwStrSearch search;
    // The pattern itself has to consist of word characters. Once "-" is one of them, the same call
    // finds it at 3.
    EXPECT_EQ(search.Find("a b-c d", "b-c", true, true), 0);
    search.AddWordChars("-");
    EXPECT_EQ(search.Find("a b-c d", "b-c", true, true), 3);
    EXPECT_TRUE(search.IsWord("b-c"));
    EXPECT_FALSE(search.IsWord(""));
    EXPECT_FALSE(TLwStrSearch().IsWord("b-c")); // the global table is not changed
}

TEST(StrSearch, replaces_whole_words_or_any_occurrence)
{
    struct Case {
        QString text, pattern, newText;
        bool wholeWord, caseSensitive, all;
        QString result;
    };
    // Unlike Find, replacing whole words accepts patterns with other characters, such as the colon
    // in ":p1". The character after the match still counts, so ":p10" stays as it is.
    const Case cases[] = {
        {"cat concat", "cat", "dog", true, true, true, "dog concat"},
        {"cat concat", "cat", "dog", false, true, true, "dog condog"},
        {"cat cat", "cat", "dog", false, true, false, "dog cat"},
        {"Cat cat", "CAT", "dog", false, false, true, "dog dog"},
        {"Cat cat", "CAT", "dog", false, true, true, "Cat cat"},
        {"aaa", "a", "aa", false, true, true, "aaaaaa"}, // inserted text is not searched
        {"x", "", "y", false, true, true, "x"},
        {"a.b+a.b", "a.b", "Z", true, true, true, "Z+Z"},
        {":p1, :p10", ":p1", "5", true, true, true, "5, :p10"},
        {"", "a", "b", false, true, true, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReplaceSubstr(c.text, c.pattern, c.newText, c.wholeWord, c.caseSensitive, c.all), c.result)
            << qPrintable(c.text) << " / " << qPrintable(c.pattern);
}

TEST(TextMatches, matches_by_kind)
{
    struct Case {
        QString pattern, s;
        // 0 compares the start, 1 looks anywhere, 2 wants the whole text and 3 compares the end.
        int kind;
        bool caseSensitive, match;
    };
    const Case cases[] = {
        {"ив", "Иванов", 0, false, true},
        {"ив", "Иванов", 0, true, false},
        {"ано", "Иванов", 1, false, true},
        {"иванов", "ИВАНОВ", 2, false, true},
        {"нов", "Иванов", 3, false, true},
        {"Иванов Иван", "Иванов", 3, false, false}, // longer than the text
        {"", "x", 1, false, false},
        {" ив", "  Иванов", 0, false, false},        // trimmed s does not start with a blank
        {"ив", "  Иванов", 0, false, false},         // not trimmed
        {"a b", QString("a\u00A0b"), 2, true, true}, // NBSP counts as a blank
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextMatches(c.pattern, c.s, c.kind, c.caseSensitive), c.match)
            << qPrintable(c.pattern) << " / " << qPrintable(c.s) << " kind " << c.kind;
}
