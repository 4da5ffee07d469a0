/*
 * Checks two validators that answer yes or no: one for the layout and check number of a SNILS, one
 * for whether a house number belongs to a list of numbers and ranges.
 */
#include "libmain/util/snilscheck.h"

#include <gtest/gtest.h>

TEST(CheckSnils, the_check_number_is_the_weighted_sum_modulo_101_with_100_as_00)
{
    struct Case {
        const char* number;
        bool whenEmpty;
        bool expected;
    };
    // The nine digits are weighted 9 down to 1: 112-233-445 gives 9+8+14+12+15+12+12+8+5 = 95.
    // Outer blanks are ignored, but the dashes and the inner blank are required. Blank input
    // returns whenEmpty.
    const Case cases[] = {
        {"112-233-445 95", false, true},
        {"112-233-445 96", false, false},
        {"112-233-44595", false, false},
        {"112 233 445 95", false, false},
        {"  112-233-445 95  ", false, true},
        // Weighted sum 101 (9 weighted 9, 8 weighted 2, 4 weighted 1) needs "00".
        {"900-000-084 00", false, true},
        // Weighted sum 100 needs "00" as well.
        {"900-000-083 00", false, true},
        {"900-000-083 99", false, false},
        {"11a-233-445 95", false, false},
        {"112-233-445 9x", false, false},
        {"", true, true},
        {"   ", false, false},
        {"   ", true, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckSnils(QString::fromUtf8(c.number), c.whenEmpty), c.expected) << c.number;
}

TEST(CheckWorkCodeList, houses_match_single_numbers_ranges_and_odd_or_even_ranges)
{
    struct Case {
        const char* list;
        const char* house;
        bool expected;
    };
    // Н takes odd numbers and Ч even ones, both ends included, and Latin H works like the Cyrillic
    // letter. A range without its second number matches nothing, nor does a single number in
    // brackets. Letters compare without case, and "x-y" must not be read as 0 to 0.
    const Case cases[] = {
        {"Н(1-21),Ч(2-30)", "7", true},
        {"Н(1-21),Ч(2-30)", "10", true},
        // 22 is even and within 2-30: the even range takes it.
        {"Н(1-21),Ч(2-30)", "22", true},
        {"Н(1-21),Ч(2-30)", "23", false},
        {"Н(1-21),Ч(2-30)", "31", false},
        {"H(1-21)", "9", true},
        {"Ч(2-30)", "9", false},
        {"5-9", "5", true},
        {"5-9", "9", true},
        {"5-9", "10", false},
        {"5-9", "4", false},
        {"5-", "7", false},
        {" 12 , 14 ", "14", true},
        {"12,14", "12", true},
        {"12,14", "14", true},
        {"12,14", "13", false},
        {"Н(5)", "5", false},
        {"12А,14", "12а", true},
        {"x-y", "0", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckWorkCodeList(QString::fromUtf8(c.list), QString::fromUtf8(c.house)), c.expected)
            << c.list << " " << c.house;
}
