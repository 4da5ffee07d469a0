/*
 * Covers rounding, number parsing and number formatting. Rounding gets the most care: a table of
 * written-out cases, then a comparison with a slow reference that rounds decimal text, over a
 * large set of repeatable values. Money has tests of its own, as it is rounded exactly and can
 * overflow. The rest fixes which texts each parser takes and what the formatters print, with the
 * display patterns in a table at the end.
 */
#include "libmain/util/numbers.h"

#include "platform/exception.h"
#include "tests/support/casenames.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iomanip>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace {

struct RoundCase {
    double x;
    int digits;
    bool truncate;
    double expected;
};

// The case as CTest lists it.
void PrintTo(const RoundCase& c, std::ostream* os)
{
    *os << c.x << " to " << c.digits << (c.truncate ? " truncated" : "");
}

class RoundDigitsTable : public ::testing::TestWithParam<RoundCase> {};

TEST_P(RoundDigitsTable, rounds_as_the_decimal_was_written)
{
    const RoundCase& c = GetParam();
    EXPECT_EQ(RoundDigits(c.x, c.digits, c.truncate), c.expected)
        << c.x << " to " << c.digits << (c.truncate ? " truncated" : "");
}

// As a double, 2.675 lies slightly below its decimal value, yet it must round to 2.68 as written.
// Truncation has a tolerance as well: 1.29999999 counts as 1.30 with computation noise, while
// 1.239 is cut to 1.23. Negative digits round to tens and hundreds, so 1235 to -1 gives 1240.
INSTANTIATE_TEST_SUITE_P(RoundDigits, RoundDigitsTable,
                         ::testing::Values(RoundCase{2.345, 2, false, 2.35}, RoundCase{-2.345, 2, false, -2.35},
                                           RoundCase{2.675, 2, false, 2.68}, RoundCase{1.005, 2, false, 1.01},
                                           RoundCase{1234567.675, 2, false, 1234567.68},
                                           RoundCase{0.285, 2, false, 0.29}, RoundCase{2.344, 2, false, 2.34},
                                           RoundCase{0.1 * 3, 1, false, 0.3}, RoundCase{1234.5, -1, false, 1230},
                                           RoundCase{1235, -1, false, 1240}, RoundCase{-1235, -1, false, -1240},
                                           RoundCase{149.99, -2, false, 100}, RoundCase{150, -2, false, 200},
                                           RoundCase{2.5, 0, false, 3}, RoundCase{-2.5, 0, false, -3},
                                           RoundCase{1.239, 2, true, 1.23}, RoundCase{1.29999999, 2, true, 1.30},
                                           RoundCase{-1.29999999, 2, true, -1.30}, RoundCase{-1.239, 2, true, -1.23},
                                           RoundCase{1299, -2, true, 1200}, RoundCase{7.0, 2, false, 7.0},
                                           RoundCase{0.004, 2, false, 0.0}, RoundCase{0.005, 2, false, 0.01},
                                           RoundCase{99999999.995, 2, false, 100000000.0}),
                         PrintedCaseName());

// Rounding as it is defined: the value's text of 15 significant digits,
// rounded as text, read back as a double. The program rounds without the
// text; both must give the same double for every value.
double RoundThroughText(double x, int digits, bool truncate)
{
    // The work is done on the magnitude and the sign put back at the end, so halves go away from
    // zero on both sides.
    const bool negative = std::signbit(x);
    // Values within 1e-10 of a half go up before the text is looked at. For 2.675 to 2 digits the
    // scaled value is about 267.5, the whole part 267, and the result is read from "268e-2".
    if (!truncate) {
        const double scaled = std::fabs(x) * std::pow(10.0, digits);
        // From 1e15 on, fifteen significant digits no longer reach the units, so there is no half
        // to look for.
        if (scaled < 1e15) {
            const double whole = std::floor(scaled);
            if (std::fabs(scaled - whole - 0.5) <= 1e-10) {
                const double v = std::strtod(
                    (std::to_string(static_cast<unsigned long long>(whole) + 1) + "e" + std::to_string(-digits))
                        .c_str(),
                    nullptr);
                return negative ? -v : v;
            }
        }
    }
    char buf[64];
    // One digit before the point and 14 after it make fifteen significant digits.
    std::snprintf(buf, sizeof buf, "%.14e", std::fabs(x));
    const std::string text(buf);
    const std::size_t e = text.find('e');
    std::string mantissa = text.substr(0, e);
    mantissa.erase(1, 1); // the point
    // With the point removed the mantissa is a whole number, so the exponent drops by the 14
    // digits that stood behind it: 2.344 becomes 234400000000000 × 10^-14.
    const int exponent = std::stoi(text.substr(e + 1)) - 14;
    // mantissa × 10^exponent rounded to digits decimals: cut the digits
    // beyond, then round by what was cut.
    const int cut = -(exponent + digits);
    // For 2.344 to 2 digits the cut is 14 - 2 = 12, which keeps "234" and drops "400000000000". A
    // cut of zero or less means that the digits already end at or before the wanted place.
    std::string kept = mantissa;
    std::string dropped;
    if (cut > 0) {
        if (cut >= int(mantissa.size())) {
            kept = "0";
            // The zeros in front keep the place value: 0.0004 to 2 digits drops "04...", whose
            // first digit is 0, so it does not go up as a bare 5 or more might.
            dropped = std::string(size_t(cut) - mantissa.size(), '0') + mantissa;
        } else {
            kept = mantissa.substr(0, mantissa.size() - size_t(cut));
            dropped = mantissa.substr(mantissa.size() - size_t(cut));
        }
    }
    bool up = false;
    if (!dropped.empty()) {
        if (truncate) // up when the cut part is at least 0.9999 of a unit
            up = (dropped + "000").substr(0, 4) == "9999";
        else
            up = dropped[0] >= '5';
    }
    unsigned long long units = std::stoull(kept) + (up ? 1 : 0);
    // A zero result has no minus, whatever the sign of the value. The comparison by bits relies on
    // this.
    if (units == 0)
        return 0;
    // When nothing was cut, the units are still the whole mantissa and keep its own exponent.
    const int scale = cut > 0 ? digits : -exponent;
    // Reading the decimal text gives the double nearest to it; multiplying by a power of ten could
    // miss by the last bit.
    const double v = std::strtod((std::to_string(units) + "e" + std::to_string(-scale)).c_str(), nullptr);
    return negative ? -v : v;
}

// Values of every kind the calculation meets: exact kopecks and halves at
// each decimal, sums of many terms, products with rates, large and tiny
// magnitudes, both signs; deterministic.
std::vector<double> ValuesToRound()
{
    std::vector<double> values{0.0,
                               -0.0,
                               1.0,
                               -1.0,
                               0.5,
                               -0.5,
                               1e-9,
                               1e-8,
                               9.99999999e-9,
                               999999999999999.0,
                               1e15,
                               1e15 + 2,
                               123456789012344.5,
                               123456789012345.5,
                               4503599627370495.5,
                               1e300};
    for (int d = 0; d <= 8; ++d)
        for (long long n : {0LL, 1LL, 2LL, 7LL, 12LL, 99LL, 1234LL, 99999LL, 123456789LL, 999999999999LL})
            for (double sign : {1.0, -1.0}) {
                const double scale = std::pow(10.0, d);
                // Four points around each n: exactly a half, 1e-11 below a half, which is within
                // the tolerance and goes up, just below the next unit, which truncation lifts, and
                // n itself. For the largest n a double can no longer hold such small differences.
                values.push_back(sign * (double(n) + 0.5) / scale);
                values.push_back(sign * (double(n) + 0.49999999999) / scale);
                values.push_back(sign * (double(n) + 0.999999) / scale);
                values.push_back(sign * double(n) / scale);
            }
    // A small generator with a fixed start, so a failure repeats on the next run. Unsigned
    // overflow wraps by definition. The shift drops the low bits, the weakest of this kind of
    // generator, and leaves 53, as many as a double holds exactly.
    std::uint64_t state = 183;
    auto next = [&state] {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return state >> 11;
    };
    for (int i = 0; i < 20000; ++i) {
        const double kopecks = double(next() % 100000000000ULL) / 100.0;
        values.push_back(kopecks);
        values.push_back(-kopecks * 0.13);
        values.push_back(kopecks * 1.5 / 22.0);
        // A fraction from 0 up to 1, scaled by a power of ten from -12 to 17.
        values.push_back(double(next()) / double(1ULL << 53) * std::pow(10.0, int(next() % 30) - 12));
        // A double with every bit of its fraction set at random.
        const double raw =
            std::bit_cast<double>((next() & ((1ULL << 52) - 1)) | (std::uint64_t(1023 + int(next() % 80) - 40) << 52));
        // The exponent bits put the magnitude between 2^-40 and 2^40; odd rounds are positive,
        // even ones negative.
        values.push_back(i % 2 ? raw : -raw);
    }
    // Each partial sum is kept, because errors that build up over many additions are what the
    // tolerances are meant for.
    double sum = 0;
    for (int i = 0; i < 1000; ++i) {
        sum += 0.1 * i + 1234.56 / 7;
        values.push_back(sum);
    }
    return values;
}

TEST(RoundDigits, gives_what_rounding_the_decimal_text_gives)
{
    int compared = 0;
    for (double x : ValuesToRound())
        for (int digits = -3; digits <= 10; ++digits)
            for (bool truncate : {false, true}) {
                const double expected = RoundThroughText(x, digits, truncate);
                const double got = RoundDigits(x, digits, truncate);
                // Comparing the bits also tells 0.0 from -0.0, which compare equal as doubles.
                ASSERT_EQ(std::bit_cast<std::uint64_t>(got), std::bit_cast<std::uint64_t>(expected))
                    << std::setprecision(17) << x << " to " << digits << (truncate ? " truncated: " : ": ") << got
                    << " against " << expected;
                ++compared;
            }
    // The 101736 values by 14 digit counts by 2 modes make 2848608 comparisons; the limit catches
    // a value set that has shrunk by accident.
    EXPECT_GT(compared, 2000000);
}

// RoundToInt sends halves to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. The two functions
// cannot replace each other.
TEST(RoundHalfUp, rounds_halves_away_from_zero_unlike_the_processor)
{
    EXPECT_EQ(RoundHalfUp(2.5), 3);
    EXPECT_EQ(RoundHalfUp(-2.5), -3);
    EXPECT_EQ(RoundHalfUp(2.4999999999999), 3); // a half up to computation noise
    EXPECT_EQ(RoundHalfUp(2.49), 2);
    EXPECT_EQ(RoundHalfUp(-0.4), 0);
    EXPECT_EQ(RoundToInt(2.5), 2.0);
    EXPECT_EQ(RoundToInt(-2.5), -2.0);
    EXPECT_EQ(RoundToInt(3.5), 4.0);
}

// 10^1000 does not fit a double, so scaling by it directly would give infinity or NaN. A thousand
// decimals leave the value as it is, and rounding to 10^1000 leaves zero.
TEST(RoundDigits, survives_extreme_digit_counts)
{
    EXPECT_EQ(RoundDigits(1.5, 1000, false), 1.5);
    EXPECT_EQ(RoundDigits(1.5, -1000, false), 0.0);
    EXPECT_EQ(RoundDigits(1e300, -299, false), 1e300);
    EXPECT_EQ(RoundDigits(1e-300, 300, false), 1e-300);
}

// A signed 64-bit integer ends near 9.22e18. NaN is refused as well, since it has no integer to
// stand for it.
TEST(RoundHalfUp, refuses_values_outside_the_64_bit_range)
{
    EXPECT_THROW(RoundHalfUp(1e19), Exception);
    EXPECT_THROW(RoundHalfUp(std::numeric_limits<double>::quiet_NaN()), Exception);
}

TEST(RoundDigits, rounds_money_exactly_with_halves_away_from_zero)
{
    EXPECT_EQ(RoundDigits(Currency::Parse("2.675"), 2, false), Currency::Parse("2.68"));
    EXPECT_EQ(RoundDigits(Currency::Parse("-2.675"), 2, false), Currency::Parse("-2.68"));
    EXPECT_EQ(RoundDigits(Currency::Parse("2.6749"), 2, false), Currency::Parse("2.67"));
    EXPECT_EQ(RoundDigits(Currency::Parse("1234.5"), -1, false), Currency::Parse("1230"));
    EXPECT_EQ(RoundDigits(Currency::Parse("1235"), -1, false), Currency::Parse("1240"));
    EXPECT_EQ(RoundDigits(Currency::Parse("1.2399"), 2, true), Currency::Parse("1.23"));
    EXPECT_EQ(RoundDigits(Currency::Parse("-1.2399"), 2, true), Currency::Parse("-1.23"));
    EXPECT_EQ(RoundDigits(Currency::Parse("1.2345"), 4, false), Currency::Parse("1.2345"));
    // Sixteen digits are one more than the rounding of doubles looks at, so money has to be
    // rounded in its own integer form.
    EXPECT_EQ(RoundDigits(Currency::Parse("900000000000000.5"), 0, false), Currency::Parse("900000000000001"));
}

TEST(RoundDigits, reports_money_that_overflows_when_rounded_up)
{
    // The largest amount is 922337203685477.5807. Rounding it to whole units, or to 10^15, would
    // go above that and throws, while truncating goes down and fits.
    const Currency max = Currency::FromRaw(std::numeric_limits<std::int64_t>::max());
    EXPECT_THROW(RoundDigits(max, 0, false), Exception);
    EXPECT_THROW(RoundDigits(max, -15, false), Exception);
    EXPECT_EQ(RoundDigits(max, 0, true), Currency::Parse("922337203685477"));
}

// 1.004 and 0.996 both round to 1.00, but 1.005 becomes 1.01. SameFloat compares by a tolerance
// instead, which the third argument can widen: 0.001 apart is the same within 0.01.
TEST(SameRounded, compares_values_after_rounding)
{
    EXPECT_TRUE(SameRounded(2, 1.004, 0.996));
    EXPECT_FALSE(SameRounded(2, 1.005, 1.004));
    EXPECT_TRUE(SameFloat(0.1 + 0.2, 0.3));
    EXPECT_FALSE(SameFloat(1.0, 1.001));
    EXPECT_TRUE(SameFloat(1.0, 1.001, 0.01));
}

// Blanks at the ends and an exponent are accepted. A wrong separator, an inner blank and empty
// text throw, so bad input does not turn into a number unnoticed.
TEST(StrToFloatSep, converts_strictly_with_the_given_separator)
{
    EXPECT_DOUBLE_EQ(StrToFloatSep(QStringLiteral("12,5")), 12.5);
    EXPECT_DOUBLE_EQ(StrToFloatSep(QStringLiteral("12.5"), u'.'), 12.5);
    EXPECT_DOUBLE_EQ(StrToFloatSep(QStringLiteral(" -1,5E2 ")), -150.0);
    EXPECT_THROW(StrToFloatSep(QStringLiteral("12.5")), Exception);
    EXPECT_THROW(StrToFloatSep(QStringLiteral("")), Exception);
    EXPECT_THROW(StrToFloatSep(QStringLiteral("1,2,3")), Exception);
    EXPECT_THROW(StrToFloatSep(QStringLiteral("1 000")), Exception);
    EXPECT_THROW(StrToFloatSep(QStringLiteral("abc")), Exception);
}

// Bad text gives 0 without an error, so the caller cannot tell it from a written zero.
TEST(StrToFloatDot, reads_a_point_and_gives_zero_for_bad_text)
{
    EXPECT_DOUBLE_EQ(StrToFloatDot(QStringLiteral("3.25")), 3.25);
    EXPECT_DOUBLE_EQ(StrToFloatDot(QStringLiteral("-0.5")), -0.5);
    EXPECT_EQ(StrToFloatDot(QStringLiteral("3,25")), 0.0);
    EXPECT_EQ(StrToFloatDot(QStringLiteral("")), 0.0);
}

// Stricter than the conversion: no blanks, no exponent, and a minus only in front.
TEST(IsFloatText, accepts_digits_minus_and_the_decimal_comma_only)
{
    EXPECT_TRUE(IsFloatText(QStringLiteral("12,5")));
    EXPECT_TRUE(IsFloatText(QStringLiteral("-3")));
    EXPECT_FALSE(IsFloatText(QStringLiteral("")));
    EXPECT_FALSE(IsFloatText(QStringLiteral("12.5")));
    EXPECT_FALSE(IsFloatText(QStringLiteral("1e5")));
    EXPECT_FALSE(IsFloatText(QStringLiteral("1-2")));
    EXPECT_FALSE(IsFloatText(QStringLiteral(" 1")));
}

// Blanks go, inner and no-break ones included, as does a closing "р."; if nothing remains the
// amount is 0. Other words, such as "руб", throw.
TEST(ParseAmount, drops_blanks_group_separators_and_the_currency)
{
    EXPECT_DOUBLE_EQ(ParseAmount(QStringLiteral("1 234,56")), 1234.56);
    EXPECT_DOUBLE_EQ(ParseAmount(QStringLiteral("1\u00A0234,56р.")), 1234.56);
    EXPECT_DOUBLE_EQ(ParseAmount(QStringLiteral(" -12 р. ")), -12.0);
    EXPECT_EQ(ParseAmount(QStringLiteral("  ")), 0.0);
    EXPECT_EQ(ParseAmount(QStringLiteral("р.")), 0.0);
    EXPECT_THROW(ParseAmount(QStringLiteral("12 руб")), Exception);
}

// The value is rounded first, so 2.675 prints as 2.68 and -0.001 as a plain 0. Without padding the
// trailing zeros go, and infinity gives an empty text.
TEST(FloatToStrDot, formats_with_a_point_and_optional_zero_padding)
{
    EXPECT_EQ(FloatToStrDot(2.675, 2, false), QStringLiteral("2.68"));
    EXPECT_EQ(FloatToStrDot(2.5, 3, false), QStringLiteral("2.5"));
    EXPECT_EQ(FloatToStrDot(2.5, 3, true), QStringLiteral("2.500"));
    EXPECT_EQ(FloatToStrDot(3.0, 2, false), QStringLiteral("3"));
    EXPECT_EQ(FloatToStrDot(-0.001, 2, false), QStringLiteral("0"));
    EXPECT_EQ(FloatToStrDot(-1234567.891, 2, true), QStringLiteral("-1234567.89"));
    EXPECT_EQ(FloatToStrDot(0.05, 1, false), QStringLiteral("0.1"));
    EXPECT_EQ(FloatToStrDot(1e20, 0, false), QStringLiteral("100000000000000000000"));
    EXPECT_EQ(FloatToStrDot(std::numeric_limits<double>::infinity(), 2, false), QString());
    EXPECT_EQ(FloatToStrDot3(1.23456), QStringLiteral("1.235"));
}

// Semicolons divide the pattern into positive, negative and zero sections. The empty second one
// lets negatives use the first with a minus, and the blank third one prints a space for zero.
TEST(FormatMoneyDisplay, builds_the_money_column_pattern_from_the_system_currency)
{
    EXPECT_EQ(FormatMoneyDisplay(), QStringLiteral("#,##0.00\"р.\";; "));
    EXPECT_EQ(FormatFloatDisplay(), QStringLiteral("#,##0.###;; "));
}

// The amount is rounded to kopecks, which take two digits. -0.004 rounds to zero and loses its
// sign. The closing blank is part of the text.
TEST(SumRubKop, writes_roubles_and_kopecks_in_digits)
{
    EXPECT_EQ(SumRubKop(Currency::Parse("1234.567")), QStringLiteral("1234 руб. 57 коп. "));
    EXPECT_EQ(SumRubKop(Currency::Parse("0.05")), QStringLiteral("0 руб. 05 коп. "));
    EXPECT_EQ(SumRubKop(Currency::Parse("-3.5")), QStringLiteral("-3 руб. 50 коп. "));
    EXPECT_EQ(SumRubKop(Currency::Parse("-0.004")), QStringLiteral("0 руб. 00 коп. "));
}

// Rounding comes before the check for zero kopecks: 0.995 becomes 1.00 and prints as "1" with its
// empty suffix.
TEST(SumToStrShort, replaces_zero_kopecks_by_the_suffix)
{
    EXPECT_EQ(SumToStrShort(u'-', QStringLiteral("="), Currency::Parse("12")), QStringLiteral("12="));
    EXPECT_EQ(SumToStrShort(u'-', QStringLiteral("="), Currency::Parse("12.5")), QStringLiteral("12-50"));
    EXPECT_EQ(SumToStrShort(u',', QString(), Currency::Parse("0.995")), QStringLiteral("1"));
}

} // namespace

namespace {

struct DisplayCase {
    const char* pattern;
    double value;
    const char* text;
};

// The case as CTest lists it.
void PrintTo(const DisplayCase& c, std::ostream* os)
{
    *os << CaseText(c.pattern) << " " << c.value;
}

class FormatDisplayNumberTable : public ::testing::TestWithParam<DisplayCase> {};

TEST_P(FormatDisplayNumberTable, lays_the_number_out_by_the_pattern)
{
    const DisplayCase& c = GetParam();
    EXPECT_EQ(FormatDisplayNumber(QString::fromUtf8(c.pattern), c.value), QString::fromUtf8(c.text)) << c.pattern;
}

// The section is chosen after rounding, so 0.004 prints as zero. A negative section of its own
// drops the minus: -3.456 gives "(3,46)". A # prints no digit for a missing place, so 0.5 becomes
// ",5", while each 0 forces one, and quoted text is copied as it stands.
INSTANTIATE_TEST_SUITE_P(
    Patterns, FormatDisplayNumberTable,
    ::testing::Values(DisplayCase{"#,##0.00\"р.\";; ", 1234567.005, "1\u00a0234\u00a0567,01р."},
                      DisplayCase{"#,##0.00\"р.\";; ", -1234.5, "-1\u00a0234,50р."},
                      DisplayCase{"#,##0.00\"р.\";; ", 0.004, " "}, // rounds to zero: the zero section
                      DisplayCase{"#,##0.###;; ", 2.5, "2,5"}, DisplayCase{"#,##0.###;; ", 0.0004, " "},
                      DisplayCase{"0.00", 0, "0,00"}, DisplayCase{"0.00;(0.00)", -3.456, "(3,46)"},
                      DisplayCase{"#.##", 0.5, ",5"}, DisplayCase{"000", 7, "007"}, DisplayCase{"'№ '0", 12, "№ 12"},
                      DisplayCase{"0;;\"нет\"", 0, "нет"}, DisplayCase{"0.0", -0.04, "0,0"}),
    PrintedCaseName()); // no sign on a zero

} // namespace
