/*
 * Holds the Russian wording of sums, plain numbers and weights to exact strings, down to trailing
 * blanks and a closing full stop. A table of decimal texts is parsed into Currency and run through
 * SumInWords, and shorter tests cover the variants with other kopeck and zero rules. The later
 * tests take the pieces on their own: one group of up to three digits, the ending a count calls
 * for, and the name of a group. Reading those first explains the blanks and genders in the longer
 * texts.
 */
#include "libmain/util/numwords.h"

#include "platform/exception.h"
#include "tests/support/casenames.h"

#include <gtest/gtest.h>
#include <ostream>

namespace {

// The amount is kept as text so that it reaches Currency::Parse digit by digit; a double could not
// hold a value such as 99.995 exactly, and the half-kopeck rows depend on it.
struct WordsCase {
    const char* amount;
    const char* words;
};

// The case as CTest lists it.
void PrintTo(const WordsCase& c, std::ostream* os)
{
    *os << c.amount;
}

// Adds nothing to the fixture; TEST_P needs a named class that carries the parameter type.
class SumInWordsTable : public ::testing::TestWithParam<WordsCase> {};

TEST_P(SumInWordsTable, writes_roubles_in_words_and_kopecks_in_digits)
{
    const WordsCase& c = GetParam();
    EXPECT_EQ(SumInWords(Currency::Parse(QString::fromUtf8(c.amount))), QString::fromUtf8(c.words)) << c.amount;
}

INSTANTIATE_TEST_SUITE_P(
    SumInWords, SumInWordsTable,
    ::testing::Values(
        WordsCase{"0", "Ноль рублей 00 копеек."}, WordsCase{"1", "Один рубль 00 копеек"},
        WordsCase{"2", "Два рубля 00 копеек"}, WordsCase{"5", "Пять рублей 00 копеек"},
        WordsCase{"11", "Одиннадцать рублей 00 копеек"}, WordsCase{"12", "Двенадцать рублей 00 копеек"},
        WordsCase{"21", "Двадцать один рубль 00 копеек"}, WordsCase{"22", "Двадцать два рубля 00 копеек"},
        WordsCase{"101", "Сто один рубль 00 копеек"}, WordsCase{"111", "Сто одиннадцать рублей 00 копеек"},
        WordsCase{"1000", "Одна тысяча рублей 00 копеек"}, WordsCase{"1001", "Одна тысяча один рубль 00 копеек"},
        WordsCase{"2000", "Две тысячи рублей 00 копеек"}, WordsCase{"5000", "Пять тысяч рублей 00 копеек"},
        WordsCase{"11000", "Одиннадцать тысяч рублей 00 копеек"},
        WordsCase{"21000", "Двадцать одна тысяча рублей 00 копеек"},
        WordsCase{"1000000", "Один миллион рублей 00 копеек"}, WordsCase{"2000000", "Два миллиона рублей 00 копеек"},
        WordsCase{"5000000", "Пять миллионов рублей 00 копеек"},
        WordsCase{"1000001", "Один миллион один рубль 00 копеек"},
        WordsCase{"3000000000", "Три миллиарда рублей 00 копеек"},
        WordsCase{"1000000000000", "Один триллион рублей 00 копеек"},
        WordsCase{"1234.56", "Одна тысяча двести тридцать четыре рубля 56 копеек"},
        WordsCase{"1.01", "Один рубль 01 копейка"}, WordsCase{"0.50", "Ноль рублей 50 копеек"},
        WordsCase{"0.03", "Ноль рублей 03 копейки"}, WordsCase{"0.11", "Ноль рублей 11 копеек"},
        WordsCase{"0.21", "Ноль рублей 21 копейка"}, WordsCase{"0.005", "Ноль рублей 01 копейка"},
        WordsCase{"0.004", "Ноль рублей 00 копеек"}, WordsCase{"0.0001", "Ноль рублей 00 копеек"},
        WordsCase{"99.995", "Сто рублей 00 копеек"}, WordsCase{"-5", "Минус пять рублей 00 копеек"},
        WordsCase{"-1234.56", "Минус одна тысяча двести тридцать четыре рубля 56 копеек"},
        WordsCase{"-0.5", "Минус ноль рублей 50 копеек"}, WordsCase{"-0.004", "Ноль рублей 00 копеек"},
        WordsCase{"999999999.99", "Девятьсот девяносто девять миллионов девятьсот девяносто девять тысяч "
                                  "девятьсот девяносто девять рублей 99 копеек"}),
    PrintedCaseName());

TEST(SumInWords, variants_differ_in_kopecks_and_zero_text)
{
    EXPECT_EQ(SumInWordsRub(Currency::Parse("15")), QStringLiteral("Пятнадцать рублей"));
    // A default Currency counts as zero and gets the same full stop as in the table.
    EXPECT_EQ(SumInWordsRub(Currency()), QStringLiteral("Ноль рублей."));
    // With false, kopecks appear only when there are some: 15 has none, while 15.2 below writes
    // 20. With true, a whole sum still gets its 00.
    EXPECT_EQ(SumInWordsAuto(false, Currency::Parse("15")), QStringLiteral("Пятнадцать рублей"));
    EXPECT_EQ(SumInWordsAuto(true, Currency::Parse("15")), QStringLiteral("Пятнадцать рублей 00 копеек"));
    EXPECT_EQ(SumInWordsAuto(false, Currency::Parse("15.2")), QStringLiteral("Пятнадцать рублей 20 копеек"));
    // The rouble word is left out here, yet the kopecks keep two digits and their own ending, 02
    // giving "копейки". The dash is the text for zero, so it shows up only in the next check.
    EXPECT_EQ(SumInWordsEx(QStringLiteral("-"), true, false, Currency::Parse("3.02")),
              QStringLiteral("Три 02 копейки"));
    EXPECT_EQ(SumInWordsEx(QStringLiteral("-"), false, false, Currency()), QStringLiteral("-"));
}

TEST(SumInWords, refuses_amounts_beyond_the_words_it_has)
{
    // The limit lies in the count of thousands: 2147483648000 is 2147483648 thousands, one more
    // than a signed 32-bit integer holds. The next check is the whole amount just below it,
    // 2147483647 thousands and 999.
    EXPECT_THROW(SumInWords(Currency::Parse("2147483648000")), Exception);
    EXPECT_NO_THROW(SumInWords(Currency::Parse("2147483647999")));
}

TEST(NumberInWords, chooses_gender_and_keeps_the_group_blank)
{
    const QString zero = QStringLiteral("ноль");
    // Gender reaches just the last one or two: 21 turns into "Двадцать одна", and the neuter
    // differs from the masculine for 1 but not for 2.
    EXPECT_EQ(NumberInWords(kFeminine, zero, 21), QStringLiteral("Двадцать одна"));
    EXPECT_EQ(NumberInWords(kNeuter, zero, 1), QStringLiteral("Одно"));
    EXPECT_EQ(NumberInWords(kNeuter, zero, 2), QStringLiteral("Два"));
    EXPECT_EQ(NumberInWords(kFeminine, zero, 2), QStringLiteral("Две"));
    EXPECT_EQ(NumberInWords(kMasculine, zero, 1234), QStringLiteral("Одна тысяча двести тридцать четыре"));
    // The trailing blank comes with the group name and stays when the units group is empty.
    // Callers that append a word must not add a second one.
    EXPECT_EQ(NumberInWords(kMasculine, zero, 11000), QStringLiteral("Одиннадцать тысяч "));
    EXPECT_EQ(NumberInWords(kMasculine, zero, 2000000), QStringLiteral("Два миллиона "));
    // GroupName ends in a blank and HundredsInWords starts a small group with one, but the joined
    // text may have just one between them.
    EXPECT_EQ(NumberInWords(kMasculine, zero, 2002000), QStringLiteral("Два миллиона две тысячи "));
    // The fraction is not simply cut off, as 12.999 reads as thirteen.
    EXPECT_EQ(NumberInWords(kMasculine, zero, 12.999), QStringLiteral("Тринадцать"));
    EXPECT_EQ(NumberInWords(kMasculine, zero, -5), QStringLiteral("Минус пять"));
}

TEST(NumberInWords, gives_the_zero_text_for_zero_and_for_a_bare_fraction)
{
    // The caller's zero text comes back as it was given.
    EXPECT_EQ(NumberInWords(kMasculine, QStringLiteral("Ноль"), 0), QStringLiteral("Ноль"));
    EXPECT_EQ(NumberInWords(kMasculine, QStringLiteral("Ноль"), 1e-11), QStringLiteral("Ноль"));
    EXPECT_EQ(NumberInWords(kMasculine, QStringLiteral("Ноль"), 0.004), QStringLiteral("Ноль"));
    // No minus is written here, unlike SumInWords for -0.5, which still has 50 kopecks to show.
    EXPECT_EQ(NumberInWords(kMasculine, QStringLiteral("Ноль"), -0.5), QStringLiteral("Ноль"));
    // 3e12 is above the limit tested for SumInWords, so the empty zero text plays no part.
    EXPECT_THROW(NumberInWords(kMasculine, QString(), 3e12), Exception);
}

TEST(HundredsInWords, writes_hundreds_tens_and_teens)
{
    EXPECT_EQ(HundredsInWords(0, kMasculine), QString());
    // A leading blank appears when there is no hundreds word before the rest; 200 and 999 start
    // without one.
    EXPECT_EQ(HundredsInWords(7, kMasculine), QStringLiteral(" семь"));
    EXPECT_EQ(HundredsInWords(13, kMasculine), QStringLiteral(" тринадцать"));
    EXPECT_EQ(HundredsInWords(40, kMasculine), QStringLiteral(" сорок"));
    EXPECT_EQ(HundredsInWords(200, kMasculine), QStringLiteral("двести"));
    EXPECT_EQ(HundredsInWords(999, kMasculine), QStringLiteral("девятьсот девяносто девять"));
    // Teens have no gender, so the feminine leaves "двенадцать" unchanged.
    EXPECT_EQ(HundredsInWords(512, kFeminine), QStringLiteral("пятьсот двенадцать"));
    // Values outside 0 to 999 give an empty string, the same result as an empty group, and do not
    // throw.
    EXPECT_EQ(HundredsInWords(1000, kMasculine), QString());
    EXPECT_EQ(HundredsInWords(-1, kMasculine), QString());
}

TEST(CountEndings, follow_the_russian_count_rule)
{
    // The first three texts are suffixes to a fixed stem, so an empty one is a real form: "тысяч"
    // for many, "миллион" for one. The ton column holds the whole word.
    struct Row {
        qint64 n;
        const char* thousand;
        const char* million;
        const char* kopeck;
        const char* ton;
    };
    // The last two digits decide first: 11 to 14 take the plural, so 111 behaves like 11.
    // Otherwise the last digit counts, so 1021 behaves like 1. A negative count goes by its size,
    // -3 like 3.
    const Row rows[] = {
        {0, "", "ов", "ек", "тонн"},    {1, "а", "", "йка", "тонна"},  {2, "и", "а", "йки", "тонны"},
        {4, "и", "а", "йки", "тонны"},  {5, "", "ов", "ек", "тонн"},   {11, "", "ов", "ек", "тонн"},
        {14, "", "ов", "ек", "тонн"},   {21, "а", "", "йка", "тонна"}, {101, "а", "", "йка", "тонна"},
        {111, "", "ов", "ек", "тонн"},  {112, "", "ов", "ек", "тонн"}, {1021, "а", "", "йка", "тонна"},
        {-3, "и", "а", "йки", "тонны"},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(ThousandEnding(r.n), QString::fromUtf8(r.thousand)) << r.n;
        EXPECT_EQ(MillionEnding(r.n), QString::fromUtf8(r.million)) << r.n;
        EXPECT_EQ(KopeckEnding(r.n), QString::fromUtf8(r.kopeck)) << r.n;
        EXPECT_EQ(TonEnding(r.n), QString::fromUtf8(r.ton)) << r.n;
    }
}

TEST(GroupName, names_the_group_with_blanks_around)
{
    // Group 0 is the units and has no name; group 4, the trillions, is the last one named, and 5
    // gives an empty string.
    EXPECT_EQ(GroupName(5, 0), QString());
    EXPECT_EQ(GroupName(2, 1), QStringLiteral(" тысячи "));
    EXPECT_EQ(GroupName(1, 2), QStringLiteral(" миллион "));
    EXPECT_EQ(GroupName(3, 3), QStringLiteral(" миллиарда "));
    EXPECT_EQ(GroupName(7, 4), QStringLiteral(" триллионов "));
    EXPECT_EQ(GroupName(7, 5), QString());
}

TEST(WeightInWords, writes_tonnes_in_words_and_kilograms_in_digits)
{
    const QString zero = QStringLiteral("Ноль");
    EXPECT_EQ(WeightInWords(zero, true, true, 2.5), QStringLiteral("Две тонны 500 килограмм"));
    EXPECT_EQ(WeightInWords(zero, true, true, 0.012), QStringLiteral("12 килограмм"));
    // Kilograms are not padded, unlike kopecks: 0.002 of a tonne is written as 2.
    EXPECT_EQ(WeightInWords(zero, true, true, 1.002), QStringLiteral("Одна тонна 2 килограмма"));
    EXPECT_EQ(WeightInWords(zero, true, true, 1.112), QStringLiteral("Одна тонна 112 килограмм"));
    EXPECT_EQ(WeightInWords(zero, true, true, 1.122), QStringLiteral("Одна тонна 122 килограмма"));
    // 0.0305 of a tonne is 30.5 kg, which rounds up to 31. The third argument picks the full word
    // or the short "кг".
    EXPECT_EQ(WeightInWords(zero, true, false, 111.0305), QStringLiteral("Сто одиннадцать тонн 31 кг"));
    // Without kilograms the tonnes are cut, not rounded, so 21.7 stays at 21.
    EXPECT_EQ(WeightInWords(zero, false, false, 21.7), QStringLiteral("Двадцать одна тонна"));
    // The sign is dropped, unlike in NumberInWords.
    EXPECT_EQ(WeightInWords(zero, true, false, -3), QStringLiteral("Три тонны"));
    EXPECT_EQ(WeightInWords(zero, true, false, 2000), QStringLiteral("Две тысячи тонн"));
}

TEST(WeightInWords, gives_the_zero_text_when_nothing_is_left_to_write)
{
    const QString zero = QStringLiteral("Ноль");
    EXPECT_EQ(WeightInWords(zero, true, true, 0), zero);
    // 0.0004 of a tonne is 0.4 kg, which rounds to nothing.
    EXPECT_EQ(WeightInWords(zero, true, true, 0.0004), zero);
    // Half a tonne has no whole tonnes, and with kilograms switched off nothing remains to write.
    EXPECT_EQ(WeightInWords(zero, false, true, 0.5), zero);
}

} // namespace
