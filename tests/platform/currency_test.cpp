#include "platform/currency.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

struct TextCase {
    std::int64_t raw; // ten-thousandths of a rouble
    const char* full; // with all four decimals
    const char* shortened;
};

class CurrencyText : public testing::TestWithParam<TextCase> {};

} // namespace

// The server, the files and the copy rows all read these texts: one writer
// gives every form of them.
TEST_P(CurrencyText, is_written_exactly_with_and_without_trailing_zeros)
{
    const TextCase& tc = GetParam();
    const Currency amount = Currency::FromRaw(tc.raw);
    EXPECT_EQ(amount.ToString(), QLatin1String(tc.full));
    EXPECT_EQ(amount.ToShortString(), QLatin1String(tc.shortened));
    char text[Currency::kMaxText + 1];
    text[Currency::kMaxText] = 'x';
    const char* end = amount.WriteText(text, false);
    EXPECT_EQ(QByteArray(text, end - text), QByteArray(tc.full));
    end = amount.WriteText(text, true);
    EXPECT_EQ(QByteArray(text, end - text), QByteArray(tc.shortened));
    EXPECT_EQ(text[Currency::kMaxText], 'x') << "written past its room";
    // What is written reads back as the same amount, the least of all too.
    EXPECT_EQ(Currency::Parse(QLatin1String(tc.shortened)), amount);
    EXPECT_EQ(Currency::Parse(QLatin1String(tc.full)), amount);
}

INSTANTIATE_TEST_SUITE_P(
    Amounts, CurrencyText,
    testing::Values(TextCase{0, "0.0000", "0"}, TextCase{1, "0.0001", "0.0001"}, TextCase{-1, "-0.0001", "-0.0001"},
                    TextCase{5000, "0.5000", "0.5"}, TextCase{-5000, "-0.5000", "-0.5"}, TextCase{10000, "1.0000", "1"},
                    TextCase{-123456, "-12.3456", "-12.3456"}, TextCase{123400, "12.3400", "12.34"},
                    TextCase{-70010, "-7.0010", "-7.001"}, TextCase{100000000, "10000.0000", "10000"},
                    TextCase{1000000010, "100000.0010", "100000.001"},
                    TextCase{std::numeric_limits<std::int64_t>::max(), "922337203685477.5807", "922337203685477.5807"},
                    TextCase{std::numeric_limits<std::int64_t>::min(), "-922337203685477.5808",
                             "-922337203685477.5808"},
                    TextCase{-9223372036854770000LL, "-922337203685477.0000", "-922337203685477"}));

// An amount beyond either end is refused, not wrapped round to the other.
TEST(CurrencyRange, an_amount_beyond_either_end_is_refused)
{
    for (const char* text :
         {"922337203685477.5808", "-922337203685477.5809", "1000000000000000", "-1000000000000000"}) {
        SCOPED_TRACE(text);
        Currency c;
        EXPECT_FALSE(Currency::TryParse(QLatin1String(text), c));
    }
}
