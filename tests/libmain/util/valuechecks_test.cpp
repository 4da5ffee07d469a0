/*
 * Checks the functions that validate what a user typed into a text, mask, number or date field.
 * Each parameterised suite feeds a table of inputs to one check and compares the verdict, the
 * value handed back and the exact message, which is empty on success. The output variables start
 * with values that no accepted case expects, so the tables also show what a refusal leaves
 * untouched and what it resets. Date cases run under a fixed clock, because a date typed without a
 * year depends on today. The plain tests at the end cover required dates and date ranges.
 */
#include "libmain/util/valuechecks.h"

#include "libmain/util/dates.h"
#include "tests/support/casenames.h"

#include <gtest/gtest.h>
#include <ostream>

namespace {

struct StrCase {
    const char* input;
    bool required;
    int maxLen;
    bool accepted;
    // The text left in the argument after the call. It is trimmed even when the check refuses it,
    // as with three blanks that come back as an empty string.
    const char* result;
    const char* msg;
};

// The case as CTest lists it.
void PrintTo(const StrCase& c, std::ostream* os)
{
    *os << CaseText(c.input) << (c.required ? " required" : "") << " max " << c.maxLen
        << (c.accepted ? " accepted" : " refused");
}

class CheckStrValueCases : public ::testing::TestWithParam<StrCase> {};

TEST_P(CheckStrValueCases, trims_and_checks_required_and_length)
{
    const StrCase& c = GetParam();
    // The check reads and rewrites this string, so each case works on its own copy of the input.
    QString s = QString::fromUtf8(c.input);
    QString msg;
    EXPECT_EQ(CheckStrValue(s, msg, c.required, c.maxLen), c.accepted);
    EXPECT_EQ(s, QString::fromUtf8(c.result));
    EXPECT_EQ(msg, QString::fromUtf8(c.msg));
}

// A maximum of 0 means no limit: "abcdef" passes with it and fails with 5. Trimming comes first,
// so "  abcde  " with its 9 characters fits into 5, and three blanks count as missing when the
// value is required. The length is counted in characters and not in UTF-8 bytes: "Иванов" is 6
// letters but 12 bytes.
INSTANTIATE_TEST_SUITE_P(CheckStrValue, CheckStrValueCases,
                         ::testing::Values(StrCase{"   ", true, 0, false, "", "Обязательный ввод!"},
                                           StrCase{"   ", false, 0, true, "", ""},
                                           StrCase{"abcdef", false, 5, false, "abcdef", "Длина строки больше 5"},
                                           StrCase{"  abcde  ", true, 5, true, "abcde", ""},
                                           StrCase{"abcdef", true, 0, true, "abcdef", ""},
                                           StrCase{"\tИванов\r\n", true, 6, true, "Иванов", ""}),
                         PrintedCaseName());

struct MaskCase {
    const char* input;
    // When false, a star is refused wherever it stands, with one message that names no position.
    bool allowTrailingStar;
    int maxLen;
    bool required;
    bool accepted;
    const char* msg;
};

// The case as CTest lists it.
void PrintTo(const MaskCase& c, std::ostream* os)
{
    *os << CaseText(c.input) << (c.allowTrailingStar ? " star" : "") << " max " << c.maxLen
        << (c.accepted ? " accepted" : " refused");
}

class CheckMaskValueCases : public ::testing::TestWithParam<MaskCase> {};

TEST_P(CheckMaskValueCases, allows_a_star_only_where_asked)
{
    const MaskCase& c = GetParam();
    QString s = QString::fromUtf8(c.input);
    QString msg;
    EXPECT_EQ(CheckMaskValue(s, msg, c.allowTrailingStar, c.maxLen, c.required), c.accepted) << c.input;
    EXPECT_EQ(msg, QString::fromUtf8(c.msg)) << c.input;
}

// A star may be the last character, and a lone "*" passes because its first character is also its
// last. In "**" the first star already breaks the rule, hence the message about the start; in
// "AB**" the third character is a star that is not last, hence the one about the middle. The star
// counts towards the length, so "ABCD*" has 5 characters and exceeds 4.
INSTANTIATE_TEST_SUITE_P(
    CheckMaskValue, CheckMaskValueCases,
    ::testing::Values(MaskCase{"AB*", true, 0, false, true, ""},
                      MaskCase{"*AB", true, 0, false, false, "Недопустимая звездочка в начале строки"},
                      MaskCase{"A*B", true, 0, false, false, "Недопустимая звездочка в середине строки"},
                      MaskCase{"*", true, 0, false, true, ""},
                      MaskCase{"AB**", true, 0, false, false, "Недопустимая звездочка в середине строки"},
                      MaskCase{"**", true, 0, false, false, "Недопустимая звездочка в начале строки"},
                      MaskCase{"AB*", false, 0, false, false, "Недопустимая звездочка"},
                      MaskCase{"*", false, 0, false, false, "Недопустимая звездочка"},
                      MaskCase{"ABC", false, 0, false, true, ""},
                      MaskCase{"ABCD*", true, 4, false, false, "Длина строки больше 4"},
                      MaskCase{"  ", true, 0, true, false, "Обязательный ввод!"},
                      MaskCase{"  ", true, 0, false, true, ""}),
    PrintedCaseName());

TEST(CheckMaskValue, returns_the_trimmed_mask)
{
    QString s = QStringLiteral("  Ив*  ");
    QString msg;
    // The limit of 3 is exactly the length of "Ив*", so the mask passes only if the four outer
    // blanks are cut before the length is checked.
    EXPECT_TRUE(CheckMaskValue(s, msg, true, 3, false));
    EXPECT_EQ(s, QStringLiteral("Ив*"));
}

struct FloatCase {
    const char* input;
    int decimals;
    bool required;
    bool accepted;
    // The expected number after the call; -777 means that the check left the variable alone.
    double x;
    // The text after the call: the rounded number written back, or the input as typed when it
    // could not be read.
    const char* shown;
    const char* msg;
};

// The case as CTest lists it.
void PrintTo(const FloatCase& c, std::ostream* os)
{
    *os << CaseText(c.input) << " dec " << c.decimals << (c.accepted ? " accepted" : " refused");
}

class CheckFloatValueCases : public ::testing::TestWithParam<FloatCase> {};

TEST_P(CheckFloatValueCases, rounds_to_the_decimals_and_writes_the_system_separator)
{
    const FloatCase& c = GetParam();
    QString s = QString::fromUtf8(c.input);
    // Tells the two kinds of refusal apart: unreadable text leaves this value in place, while a
    // missing required number sets it to 0.
    double x = -777;
    QString msg;
    EXPECT_EQ(CheckFloatValue(s, x, msg, c.decimals, c.required), c.accepted) << c.input;
    EXPECT_DOUBLE_EQ(x, c.x) << c.input;
    EXPECT_EQ(s, QString::fromUtf8(c.shown)) << c.input;
    EXPECT_EQ(msg, QString::fromUtf8(c.msg)) << c.input;
}

// Halves go away from zero: -0,125 becomes -0,13 and 12,5 without decimals becomes 13, where
// rounding to even would give -0,12 and 12. Ordinary and no-break blanks between digits are
// skipped, and trailing zeros are not written, so 2,0001 with 3 decimals shows as "2". Rounding
// comes before the required check: 0,001 with 2 decimals becomes 0 and is refused as missing. A
// point is not taken for the comma.
INSTANTIATE_TEST_SUITE_P(CheckFloatValue, CheckFloatValueCases,
                         ::testing::Values(FloatCase{"1 234,567", 2, false, true, 1234.57, "1234,57", ""},
                                           FloatCase{"1\u00A0234,565", 2, true, true, 1234.57, "1234,57", ""},
                                           FloatCase{"-0,125", 2, false, true, -0.13, "-0,13", ""},
                                           FloatCase{"12,5", 0, false, true, 13, "13", ""},
                                           FloatCase{"2,0001", 3, false, true, 2, "2", ""},
                                           FloatCase{"", 2, false, true, 0, "0", ""},
                                           FloatCase{"", 2, true, false, 0, "0", "Обязательное значение"},
                                           FloatCase{"0,001", 2, true, false, 0, "0", "Обязательное значение"},
                                           FloatCase{"12.5", 2, false, false, -777, "12.5", "Недопустимое значение!"},
                                           FloatCase{"abc", 2, true, false, -777, "abc", "Недопустимое значение!"}),
                         PrintedCaseName());

struct IntCase {
    const char* input;
    bool required;
    bool accepted;
    int n;
    const char* msg;
};

// The case as CTest lists it.
void PrintTo(const IntCase& c, std::ostream* os)
{
    *os << CaseText(c.input) << (c.required ? " required" : "") << (c.accepted ? " accepted" : " refused");
}

class CheckIntValueCases : public ::testing::TestWithParam<IntCase> {};

TEST_P(CheckIntValueCases, converts_strictly)
{
    const IntCase& c = GetParam();
    // No case expects this value back: unlike the check for fractions, this one sets 0 even when
    // the text cannot be read.
    int n = -777;
    QString msg;
    // Blanks inside the number are removed before the call, so the check itself gets "1234" for "1
    // 234".
    EXPECT_EQ(CheckIntValue(RemoveNumberBlanks(QString::fromUtf8(c.input)), n, msg, c.required), c.accepted) << c.input;
    EXPECT_EQ(n, c.n) << c.input;
    EXPECT_EQ(msg, QString::fromUtf8(c.msg)) << c.input;
}

// A typed "0" counts as missing when the value is required, just like an empty field. The tab in
// "\t12" is not among the blanks removed beforehand, so the text is refused. 99999999999 is
// refused because it does not fit a 32-bit int, whose largest value is 2147483647.
INSTANTIATE_TEST_SUITE_P(CheckIntValue, CheckIntValueCases,
                         ::testing::Values(IntCase{"1 234", true, true, 1234, ""},
                                           IntCase{"1\u00A0234", false, true, 1234, ""},
                                           IntCase{"-15", false, true, -15, ""}, IntCase{"", false, true, 0, ""},
                                           IntCase{"   ", true, false, 0, "Обязательное значение"},
                                           IntCase{"0", true, false, 0, "Обязательное значение"},
                                           IntCase{"12,5", false, false, 0, "Недопустимое значение!"},
                                           IntCase{"12a", false, false, 0, "Недопустимое значение!"},
                                           IntCase{"\t12", false, false, 0, "Недопустимое значение!"},
                                           IntCase{"99999999999", false, false, 0, "Недопустимое значение!"}),
                         PrintedCaseName());

struct DateCase {
    const char* input;
    bool required;
    bool accepted;
    int year, month, day; // 0: no date
    const char* msg;
};

// The case as CTest lists it.
void PrintTo(const DateCase& c, std::ostream* os)
{
    *os << CaseText(c.input) << (c.required ? " required" : "") << (c.accepted ? " accepted" : " refused");
}

class CheckDateValueCases : public ::testing::TestWithParam<DateCase> {};

TEST_P(CheckDateValueCases, reads_day_first_dates_and_treats_an_empty_mask_as_no_date)
{
    // Fixes today at 15 June 2024, so that "05.03" without a year reads as 5 March 2024 whenever
    // the test runs.
    SetTodayClock([] { return TDateTime::FromDate(2024, 6, 15); });
    const DateCase& c = GetParam();
    // Differs from an empty date, so the comparison below also proves that a refused input resets
    // the variable to no date.
    TDateTime d(-1);
    QString msg;
    EXPECT_EQ(CheckDateValue(QString::fromUtf8(c.input), d, msg, c.required), c.accepted) << c.input;
    const TDateTime expected = c.year ? TDateTime::FromDate(c.year, c.month, c.day) : TDateTime();
    EXPECT_EQ(d, expected) << c.input;
    EXPECT_EQ(msg, QString::fromUtf8(c.msg)) << c.input;
    // Removes the fixed clock so that it does not reach later tests. The checks above are EXPECT
    // ones, which do not leave the test early when they fail.
    SetTodayClock({});
}

// An edit mask with nothing filled in arrives as dots and blanks, or as zeros, and both mean no
// date: accepted when optional, refused as missing when required. A partly filled mask such as
// "12.  .  " is a wrong date and not an empty one, and so is a day that does not exist, such as
// 31.02. Blanks after a complete date do no harm.
INSTANTIATE_TEST_SUITE_P(
    CheckDateValue, CheckDateValueCases,
    ::testing::Values(DateCase{"05.03.24", true, true, 2024, 3, 5, ""},
                      DateCase{"5.3.2024", true, true, 2024, 3, 5, ""},
                      DateCase{"05.03.2024  ", true, true, 2024, 3, 5, ""},
                      DateCase{"05.03", false, true, 2024, 3, 5, ""}, DateCase{"  .  .  ", false, true, 0, 0, 0, ""},
                      DateCase{"  .  .    ", false, true, 0, 0, 0, ""}, DateCase{"..", false, true, 0, 0, 0, ""},
                      DateCase{"00.00.00", false, true, 0, 0, 0, ""}, DateCase{"", false, true, 0, 0, 0, ""},
                      DateCase{"  .  .  ", true, false, 0, 0, 0, "Обязательное значение"},
                      DateCase{"00.00.0000", true, false, 0, 0, 0, "Обязательное значение"},
                      DateCase{"31.02.24", false, false, 0, 0, 0, "Неправильная дата!"},
                      DateCase{"12.  .  ", false, false, 0, 0, 0, "Неправильная дата!"},
                      DateCase{"abc", true, false, 0, 0, 0, "Неправильная дата!"}),
    PrintedCaseName());

TEST(CheckDateRequiredValue, refuses_only_a_missing_required_date)
{
    QString msg;
    EXPECT_TRUE(CheckDateRequiredValue(TDateTime(), false, msg));
    EXPECT_TRUE(CheckDateRequiredValue(TDateTime::FromDate(2024, 1, 1), true, msg));
    // The same empty date passed above while it was optional; only the flag differs.
    EXPECT_FALSE(CheckDateRequiredValue(TDateTime(), true, msg));
    EXPECT_EQ(msg, QStringLiteral("Обязательная дата!"));
}

TEST(CheckDateRangeValue, refuses_a_start_after_the_end_and_accepts_open_ends)
{
    const TDateTime march = TDateTime::FromDate(2024, 3, 1);
    const TDateTime april = TDateTime::FromDate(2024, 4, 1);
    QString msg;
    EXPECT_TRUE(CheckDateRangeValue(march, april, msg));
    // A range of one day is valid, so only a start strictly later than the end is refused.
    EXPECT_TRUE(CheckDateRangeValue(march, march, msg));
    EXPECT_TRUE(CheckDateRangeValue(march, TDateTime(), msg));
    EXPECT_TRUE(CheckDateRangeValue(TDateTime(), april, msg));
    // One message variable serves the four accepted calls, so this shows that none of them wrote
    // to it.
    EXPECT_TRUE(msg.isEmpty());
    EXPECT_FALSE(CheckDateRangeValue(april, march, msg));
    EXPECT_EQ(msg, QStringLiteral("Начальная дата больше конечной!"));
}

} // namespace
