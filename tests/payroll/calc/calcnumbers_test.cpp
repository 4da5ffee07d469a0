/*
 * Checks the number rules of the payroll formulas: rounding to 15 significant digits, reading
 * literals and printing amounts. The rounding is compared with a slow reference, ThroughText,
 * which writes a number as text and reads it back, so the expected values need no table. The
 * literal tests pin down which spellings convert and which are refused. They matter because the
 * scanner lets some texts through as numbers, such as "1e", that the conversion then has to
 * refuse.
 */
#include "payroll/calc/calcnumbers.h"

#include "tests/support/casenames.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <random>

namespace {

// Precision 14 in scientific form counts the digits after the point; with the one before it that
// makes 15 significant digits.
double ThroughText(double x)
{
    char buf[64];
    const auto end = std::to_chars(buf, buf + sizeof(buf), x, std::chars_format::scientific, 14).ptr;
    double r = 0;
    std::from_chars(buf, end, r);
    return r;
}

TEST(FormulaNumbers, round_to_15_digits_as_writing_and_reading_back_would)
{
    // The fixed seed repeats the same engine sequence in each run, so a failure can be reproduced;
    // hexfloat then shows the exact bits of x.
    std::mt19937_64 random(20261212);
    std::uniform_real_distribution<double> mantissa(1.0, 10.0);
    std::uniform_int_distribution<int> exponent(-8, 30);
    for (int n = 0; n < 200000; ++n) {
        const double x = mantissa(random) * std::pow(10.0, exponent(random)) * (n % 2 ? -1 : 1);
        ASSERT_EQ(RoundTo15Digits(x), ThroughText(x)) << std::hexfloat << x;
    }
    // Values that lie near a half of the last digit, and sums that end in ...9999.
    for (int n = 1; n < 20000; ++n) {
        const double x = n * 0.1 + n * 0.01 + 1e-15 * n;
        ASSERT_EQ(RoundTo15Digits(x), ThroughText(x)) << std::hexfloat << x;
        // Between 1 and 10 the fifteenth digit is worth 1e-14, so n + 0.5 of them lands next to a
        // rounding border: n = 1 gives about 1.000000000000015.
        const double half = (n + 0.5) * 1e-14 + 1;
        ASSERT_EQ(RoundTo15Digits(half), ThroughText(half)) << std::hexfloat << half;
    }
    // Exact halves of the fifteenth digit, scaled up and down.
    for (double tie : {12345678901234.25, 1234567890123455.0, 1234567890123465.0, -98765432109876.75}) {
        EXPECT_EQ(RoundTo15Digits(tie), ThroughText(tie)) << std::hexfloat << tie;
    }
    EXPECT_EQ(RoundTo15Digits(1e300 / 3), ThroughText(1e300 / 3));
    // Infinity is compared with a literal because ThroughText would read "inf" back as infinity,
    // while the rounding has to give 0.
    EXPECT_EQ(RoundTo15Digits(std::numeric_limits<double>::infinity()), 0.0);
    EXPECT_EQ(RoundTo15Digits(0.0), 0.0);
}

TEST(FormulaNumbers, an_expression_value_below_a_millionth_is_zero)
{
    EXPECT_EQ(ExpressionValue(1.0 / 3), 0.333333333333333);
    EXPECT_EQ(ExpressionValue(0.0000005), 0.0);
    EXPECT_EQ(ExpressionValue(-0.0000009999), 0.0);
    // -0.0 == 0.0 holds, so EXPECT_EQ cannot see a negative zero; only the sign bit shows it.
    EXPECT_FALSE(std::signbit(ExpressionValue(-0.0000005)));
    EXPECT_EQ(ExpressionValue(0.000001), 0.000001);
    EXPECT_EQ(ExpressionValue(0.1 + 0.2), 0.3);
}

struct LiteralCase {
    const char* name;
    const char* text;
    bool valid;
    double value;
};

// The case as CTest lists it.
void PrintTo(const LiteralCase& c, std::ostream* os)
{
    *os << CaseText(c.name);
}

class NumberLiterals : public ::testing::TestWithParam<LiteralCase> {};

TEST_P(NumberLiterals, convert_or_refuse)
{
    const LiteralCase& c = GetParam();
    // No valid case expects -1, so a conversion that returns true without storing a value fails.
    double value = -1;
    EXPECT_EQ(ParseNumberLiteral(QString::fromLatin1(c.text), value), c.valid) << c.text;
    if (c.valid) {
        EXPECT_EQ(value, c.value) << c.text;
    }
}

// Overflow is refused but underflow is a valid 0. The exponent -4294967296 is -2^32: cut to 32
// bits it would become 0 and the literal would read as -0.5 instead of 0.
INSTANTIATE_TEST_SUITE_P(
    FormulaNumbers, NumberLiterals,
    ::testing::Values(LiteralCase{"integer", "12", true, 12}, LiteralCase{"negative", "-7", true, -7},
                      LiteralCase{"plus_sign", "+7", true, 7}, LiteralCase{"trailing_point", "1.", true, 1},
                      LiteralCase{"leading_point", ".5", true, 0.5},
                      LiteralCase{"negative_leading_point", "-.5", true, -0.5},
                      LiteralCase{"exponent", "2.5E-3", true, 0.0025},
                      LiteralCase{"exponent_without_point", "1e5", true, 1e5}, LiteralCase{"lone_point", ".", false, 0},
                      LiteralCase{"empty_exponent", "1e", false, 0}, LiteralCase{"two_signs", "+-5", false, 0},
                      LiteralCase{"hexadecimal", "$1F", false, 0}, LiteralCase{"too_large", "1e999", false, 0},
                      LiteralCase{"empty", "", false, 0}, LiteralCase{"too_small", "1e-999", true, 0},
                      LiteralCase{"an_exponent_beyond_32_bits_too_small", "1e-99999999999", true, 0},
                      LiteralCase{"an_exponent_beyond_32_bits_too_large", "1e99999999999", false, 0},
                      LiteralCase{"a_fraction_with_a_huge_negative_exponent", "-0.5e-4294967296", true, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FormulaNumbers, code_literals_take_hexadecimals_and_one_sign)
{
    int code = 0;
    EXPECT_TRUE(ParseIntegerLiteral(u"$1F", code));
    EXPECT_EQ(code, 31);
    EXPECT_TRUE(ParseIntegerLiteral(u"-12", code));
    EXPECT_EQ(code, -12);
    EXPECT_FALSE(ParseIntegerLiteral(u"+-5", code));
    EXPECT_FALSE(ParseIntegerLiteral(u"99999999999", code));
    EXPECT_FALSE(ParseIntegerLiteral(u"1a", code));
}

// An amount that rounds to zero loses its minus: -0.001 prints as "0,00", not "-0,00".
TEST(FormulaNumbers, print_with_two_decimals_and_a_comma)
{
    EXPECT_EQ(FormatPrintValue(2.5), "2,50");
    EXPECT_EQ(FormatPrintValue(-1234.567), "-1234,57");
    EXPECT_EQ(FormatPrintValue(-0.001), "0,00");
}

} // namespace
