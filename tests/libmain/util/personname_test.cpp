/*
 * Checks how a full name in one string is split into family name, name and patronymic, shortened
 * to initials, and joined again. Two tables drive the splitting and the short forms, and plain
 * tests cover joining and the capital first letter. Words are separated by blanks, and extra
 * blanks must never yield an empty part or a double blank in the result.
 */
#include "libmain/util/personname.h"
#include "tests/support/casenames.h"

#include <gtest/gtest.h>
#include <ostream>

namespace {

// Decodes the table text as UTF-8, so the compiler has to store narrow literals in that encoding
// for the Cyrillic to match.
QString U(const char* s)
{
    return QString::fromUtf8(s);
}

struct NameSplitCase {
    const char* full;
    const char* family;
    const char* name;
    const char* patronymic;
};

// The case as CTest lists it.
void PrintTo(const NameSplitCase& c, std::ostream* os)
{
    *os << CaseText(c.full);
}

class SplitFullNameCases : public ::testing::TestWithParam<NameSplitCase> {};

TEST_P(SplitFullNameCases, splits_into_three_parts)
{
    const NameSplitCase& c = GetParam();
    // The outputs start as "x" to prove that each one is overwritten: a missing part has to come
    // back empty and not keep what the caller had there.
    QString family = "x", name = "x", patronymic = "x";
    SplitFullName(U(c.full), family, name, patronymic);
    EXPECT_EQ(family, U(c.family)) << c.full;
    EXPECT_EQ(name, U(c.name)) << c.full;
    EXPECT_EQ(patronymic, U(c.patronymic)) << c.full;
}

// A run of blanks counts as one separator, a hyphen does not split a family name, and words after
// the third are dropped.
INSTANTIATE_TEST_SUITE_P(Names, SplitFullNameCases,
                         ::testing::Values(NameSplitCase{"Иванов Петр Сергеевич", "Иванов", "Петр", "Сергеевич"},
                                           NameSplitCase{"Иванов  Иван Третий", "Иванов", "Иван", "Третий"},
                                           NameSplitCase{"  Сидоров ", "Сидоров", "", ""},
                                           NameSplitCase{"Петров Пётр", "Петров", "Пётр", ""},
                                           NameSplitCase{"Римский-Корсаков Николай Андреевич Лишний",
                                                         "Римский-Корсаков", "Николай", "Андреевич"},
                                           NameSplitCase{"", "", "", ""}),
                         PrintedCaseName());

struct ShortCase {
    const char* full;
    const char* familyInitials;
    const char* shortName;
};

// The case as CTest lists it.
void PrintTo(const ShortCase& c, std::ostream* os)
{
    *os << CaseText(c.full);
}

class NameShortForms : public ::testing::TestWithParam<ShortCase> {};

TEST_P(NameShortForms, give_initials)
{
    const ShortCase& c = GetParam();
    EXPECT_EQ(FamilyInitials(U(c.full)), U(c.familyInitials)) << c.full;
    EXPECT_EQ(ShortFullName(U(c.full)), U(c.shortName)) << c.full;
}

// The two forms part ways on "Иванов И.И.". FamilyInitials takes "И.И." as a name and keeps its
// first letter, giving "И."; ShortFullName leaves the ready initials as they are. Initials keep
// their case, so "ёж" gives "ё.", and a lone family name gets no full stop.
INSTANTIATE_TEST_SUITE_P(Names, NameShortForms,
                         ::testing::Values(ShortCase{"Иванов Петр Сергеевич", "Иванов П. С.", "Иванов П. С."},
                                           ShortCase{"Петров Пётр", "Петров П.", "Петров П."},
                                           ShortCase{"Сидоров", "Сидоров", "Сидоров"},
                                           ShortCase{"Иванов И.И.", "Иванов И.", "Иванов И.И."},
                                           ShortCase{"Салтыков-Щедрин   Михаил  Евграфович", "Салтыков-Щедрин М. Е.",
                                                     "Салтыков-Щедрин М. Е."},
                                           ShortCase{" Ёлкин ёж ", "Ёлкин ё.", "Ёлкин ё."},
                                           ShortCase{"Ли Цзы Вэй Четвёртый", "Ли Ц. В.", "Ли Ц. В."}),
                         PrintedCaseName());

TEST(JoinFullName, trims_parts_and_skips_empty_ones)
{
    // The empty middle part must not leave a second blank between the other two.
    EXPECT_EQ(JoinFullName(U(" Иванов "), "", U("Сергеевич ")), U("Иванов Сергеевич"));
    EXPECT_EQ(JoinFullName("", "", ""), "");
}

TEST(UpperFirst, drops_leading_blanks_and_capitalises_cyrillic)
{
    // Ё lies outside the contiguous А to Я range in Unicode, so a conversion by range would miss
    // it.
    EXPECT_EQ(UpperFirst(U("  ёлка зелёная")), U("Ёлка зелёная"));
    EXPECT_EQ(UpperFirst("   "), "");
    EXPECT_EQ(UpperFirst(""), "");
}

} // namespace
