/*
 * Checks conversion between integers and signed base-32 text, for single numbers and
 * comma-separated lists, including the messages for bad input.
 */
#include "libmain/util/base32.h"

#include "platform/exception.h"

#include <climits>
#include <gtest/gtest.h>

// Digits run from 0 to 9 and then A to V, so 33 = 1*32 + 1 gives "11". INT_MIN is -2 * 32^6, hence
// a 2 and six zeros; its positive value does not fit in an int.
TEST(Base32, writes_digits_most_significant_first)
{
    EXPECT_EQ(IntToBase32(33), "11");
    EXPECT_EQ(IntToBase32(31), "V");
    EXPECT_EQ(IntToBase32(0), "0");
    EXPECT_EQ(IntToBase32(-32), "-10");
    EXPECT_EQ(IntToBase32(INT_MIN), "-2000000");
}

TEST(Base32, reads_trimmed_signed_text)
{
    EXPECT_EQ(Base32ToInt("11"), 33);
    EXPECT_EQ(Base32ToInt(" -V "), -31);
    EXPECT_EQ(Base32ToInt("+"), 0);
    EXPECT_EQ(Base32ToInt(""), 0);
    EXPECT_EQ(Base32ToInt("-2000000"), INT_MIN);
    for (int n : {1, 100, 123456789, -987654, INT_MAX})
        EXPECT_EQ(Base32ToInt(IntToBase32(n)), n);
}

TEST(Base32, refuses_lower_case_and_foreign_characters)
{
    // W is the first letter past V, and a blank is accepted only at the ends, not between digits.
    for (const QString& text : {QString("v"), QString("1W"), QString("1 2")}) {
        try {
            Base32ToInt(text);
            ADD_FAILURE() << qPrintable(text);
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), text + ": неверно задано спец.представление.");
        }
    }
}

TEST(Base32, converts_lists_both_ways)
{
    EXPECT_EQ(IntListToBase32(" 33,31,0,-1 "), "11,V,0,-1");
    // With true the list is converted from base 32 back to decimal.
    EXPECT_EQ(ConvertBase32List("11,V,0,-1", true), "33,31,0,-1");
    EXPECT_EQ(ConvertBase32List("  ", true), "");
    try {
        IntListToBase32("1,x2");
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "x2: неверно задано целое выражение.");
    }
}
