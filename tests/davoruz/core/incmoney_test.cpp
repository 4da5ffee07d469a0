/*
 * Checks the rounding of money to whole roubles, both for a percentage of an amount and for an
 * amount by itself. Amounts and expected results are written as text and parsed into Currency, so
 * the tests contain no floating-point literals. A flag picks the rule for an exact half, and the
 * cases sit on a half or close to one, on both sides of zero.
 */
#include "davoruz/core/incmoney.h"

#include <gtest/gtest.h>

namespace {

struct PercentCase {
    const char* amount;
    int percent;
    // Changes the result only at an exact half: -2.5 becomes -3 when false and -2 when true.
    bool toEven;
    const char* roubles;
};

class PercentInRoublesTest : public ::testing::TestWithParam<PercentCase> {};

// The rounding has to happen once, on the exact percentage. For 0.4999 at 100 % a first step to
// two decimals would give 0.50 and then 1, while 0 is expected.
TEST_P(PercentInRoublesTest, rounds_the_exact_percentage_to_whole_roubles)
{
    const PercentCase& c = GetParam();
    EXPECT_EQ(PercentInRoubles(Currency::Parse(QString::fromLatin1(c.amount)), c.percent, c.toEven),
              Currency::Parse(QString::fromLatin1(c.roubles)))
        << c.amount << " at " << c.percent << "%";
}

INSTANTIATE_TEST_SUITE_P(Rules, PercentInRoublesTest,
                         ::testing::Values(
                             // 13 %: 149.5 -> 150, 148.993 -> 149, 148.46 -> 148; halves away from zero.
                             PercentCase{"1150.00", 13, false, "150"}, PercentCase{"1146.10", 13, false, "149"},
                             PercentCase{"1142.00", 13, false, "148"}, PercentCase{"0", 13, false, "0"},
                             PercentCase{"-1150.00", 13, false, "-150"},
                             // 6 %: 70.5 -> 71 away from zero, 70 to the even rouble; 73.5 -> 74 both ways.
                             PercentCase{"1175.00", 6, false, "71"}, PercentCase{"1175.00", 6, true, "70"},
                             PercentCase{"1225.00", 6, false, "74"}, PercentCase{"1225.00", 6, true, "74"},
                             // 35 %: 35.35 -> 35; 10.5 -> 11 away, 10 to the even rouble; 3.5 -> 4 both.
                             PercentCase{"101.00", 35, false, "35"}, PercentCase{"30.00", 35, false, "11"},
                             PercentCase{"30.00", 35, true, "10"}, PercentCase{"10.00", 35, true, "4"},
                             // The money grid's last digit decides a half: 0.49995 * 100 % is not a half.
                             PercentCase{"0.4999", 100, false, "0"}, PercentCase{"0.5", 100, false, "1"},
                             PercentCase{"2.5", 100, true, "2"}, PercentCase{"3.5", 100, true, "4"},
                             PercentCase{"-2.5", 100, true, "-2"}, PercentCase{"-2.5", 100, false, "-3"}));

TEST(RoundToRoubles, halves_go_away_from_zero_or_to_the_even_rouble)
{
    // Called without the flag, a half goes away from zero, so the default has to mean the same as
    // false.
    EXPECT_EQ(RoundToRoubles(Currency::Parse(QStringLiteral("10.5"))), Currency::FromInt(11));
    EXPECT_EQ(RoundToRoubles(Currency::Parse(QStringLiteral("10.5")), true), Currency::FromInt(10));
    EXPECT_EQ(RoundToRoubles(Currency::Parse(QStringLiteral("-10.5"))), Currency::FromInt(-11));
    // Just under the half: cutting to two decimals first would make it 10.50 and then 11.
    EXPECT_EQ(RoundToRoubles(Currency::Parse(QStringLiteral("10.4999"))), Currency::FromInt(10));
}

} // namespace
