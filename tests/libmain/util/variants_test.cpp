/*
 * Pins how variant values are classified, emptied, tested for blank and compared. VarKind sorts
 * types into a few kinds, and VarEmptyOfKind gives the empty value for a kind. The two comparisons
 * differ on purpose in strictness: VarEqual wants the same type and exact text, while VarInValues
 * looks a value up in a list across integer widths, float types, date types and letter case. In
 * all of them an empty variant and a null one stay two different things.
 */
#include "libmain/util/variants.h"

#include "platform/currency.h"
#include "platform/datetime.h"
#include "platform/variant.h"

#include <gtest/gtest.h>

namespace {

struct KindCase {
    // Printed on failure, since all cases run in one loop and the line number would not tell them
    // apart.
    const char* name;
    QVariant value;
    int kind;
};

TEST(VarKind, classifies_every_platform_type)
{
    // Only short, int and 64-bit signed integers are of the integer kind; signed char and the
    // unsigned types fall under other. Currency belongs with the floats, and the Qt date types
    // share a kind with TDateTime.
    const KindCase cases[] = {
        {"empty", QVariant(), kVarOther},
        {"null", VarNull(), kVarNull},
        {"short", QVariant::fromValue<short>(1), kVarInteger},
        {"int", QVariant(1), kVarInteger},
        {"int64", QVariant::fromValue<qlonglong>(1), kVarInteger},
        {"signed char", QVariant::fromValue<signed char>(1), kVarOther},
        {"uchar", QVariant::fromValue<uchar>(1), kVarOther},
        {"ushort", QVariant::fromValue<ushort>(1), kVarOther},
        {"uint", QVariant::fromValue<uint>(1), kVarOther},
        {"uint64", QVariant::fromValue<qulonglong>(1), kVarOther},
        {"float", QVariant::fromValue<float>(1.5f), kVarFloat},
        {"double", QVariant(1.5), kVarFloat},
        {"currency", QVariant::fromValue(Currency::FromInt(3)), kVarFloat},
        {"TDateTime", QVariant::fromValue(TDateTime(45000)), kVarDate},
        {"QDate", QVariant(QDate(2024, 3, 5)), kVarDate},
        {"QDateTime", QVariant(QDateTime(QDate(2024, 3, 5), QTime(10, 0))), kVarDate},
        {"string", QVariant(QStringLiteral("x")), kVarString},
        {"bool", QVariant(true), kVarBoolean},
        {"bytes", QVariant(QByteArray("x")), kVarOther},
        {"list", QVariant(QVariantList{1}), kVarOther},
    };
    for (const KindCase& c : cases)
        EXPECT_EQ(VarKind(c.value), c.kind) << c.name;
}

TEST(VarEmptyOfKind, gives_empty_string_false_or_zero)
{
    // Starts as a non-zero int, so both the type and the value have to be replaced.
    QVariant v(5);
    VarEmptyOfKind(v, kVarString);
    EXPECT_EQ(v.metaType().id(), QMetaType::QString);
    EXPECT_TRUE(v.toString().isEmpty());
    VarEmptyOfKind(v, kVarBoolean);
    EXPECT_EQ(v, QVariant(false));
    // Kinds without an empty value of their own, dates and null included, become an int 0.
    for (int kind : {kVarOther, kVarInteger, kVarFloat, kVarDate, kVarNull}) {
        VarEmptyOfKind(v, kind);
        EXPECT_EQ(v.metaType().id(), QMetaType::Int) << kind;
        EXPECT_EQ(v.toInt(), 0);
    }
}

TEST(VarIsBlank, treats_zero_values_and_empty_strings_as_blank)
{
    EXPECT_TRUE(VarIsBlank(QVariant()));
    EXPECT_TRUE(VarIsBlank(VarNull()));
    EXPECT_TRUE(VarIsBlank(QVariant(0)));
    EXPECT_TRUE(VarIsBlank(QVariant::fromValue<short>(0)));
    EXPECT_TRUE(VarIsBlank(QVariant::fromValue<qlonglong>(0)));
    // Blank although VarKind puts this type under other: the zero counts here, not the kind.
    EXPECT_TRUE(VarIsBlank(QVariant::fromValue<uchar>(0)));
    EXPECT_TRUE(VarIsBlank(QVariant(false)));
    // This is 1e-11 and counts as zero, while 1e-9 in the next test does not, so the tolerance
    // lies between them.
    EXPECT_TRUE(VarIsBlank(QVariant(0.00000000001)));
    EXPECT_TRUE(VarIsBlank(QVariant::fromValue(Currency())));
    EXPECT_TRUE(VarIsBlank(QVariant::fromValue(TDateTime())));
    EXPECT_TRUE(VarIsBlank(QVariant(QDate())));
    EXPECT_TRUE(VarIsBlank(QVariant(QString())));
}

TEST(VarIsBlank, keeps_values_and_blank_text_not_blank)
{
    EXPECT_FALSE(VarIsBlank(QVariant(QStringLiteral(" "))));
    EXPECT_FALSE(VarIsBlank(QVariant(1e-9)));
    EXPECT_FALSE(VarIsBlank(QVariant::fromValue<qlonglong>(7)));
    EXPECT_FALSE(VarIsBlank(QVariant(true)));
    // One raw unit is 0.0001, as 125000 raw units equal 12.5 further down; even that is not blank.
    EXPECT_FALSE(VarIsBlank(QVariant::fromValue(Currency::FromRaw(1))));
    EXPECT_FALSE(VarIsBlank(QVariant(QDate(2024, 1, 1))));
    // Unlike an empty string, an empty byte array is not blank.
    EXPECT_FALSE(VarIsBlank(QVariant(QByteArray())));
}

TEST(VarEqual, needs_the_same_type_not_only_the_same_kind)
{
    // Both are of the integer kind and hold 1, yet the differing types make them unequal.
    EXPECT_FALSE(VarEqual(QVariant(1), QVariant::fromValue<short>(1)));
    EXPECT_FALSE(VarEqual(QVariant(1), QVariant(1.0)));
    EXPECT_FALSE(VarEqual(QVariant(), VarNull()));
    EXPECT_TRUE(VarEqual(QVariant(), QVariant()));
    EXPECT_TRUE(VarEqual(VarNull(), VarNull()));
    EXPECT_TRUE(VarEqual(QVariant(1), QVariant(1)));
    EXPECT_FALSE(VarEqual(QVariant(QStringLiteral("a")), QVariant(QStringLiteral("A"))));
}

TEST(VarEqual, compares_money_and_dates_by_value)
{
    EXPECT_TRUE(VarEqual(QVariant::fromValue(Currency::FromRaw(12345)), QVariant::fromValue(Currency::FromRaw(12345))));
    EXPECT_FALSE(
        VarEqual(QVariant::fromValue(Currency::FromRaw(12345)), QVariant::fromValue(Currency::FromRaw(12346))));
    EXPECT_TRUE(VarEqual(QVariant::fromValue(TDateTime(45000)), QVariant::fromValue(TDateTime(45000))));
    EXPECT_FALSE(VarEqual(QVariant::fromValue(TDateTime(45000)), QVariant::fromValue(TDateTime(45001))));
}

TEST(VarEqual, compares_lists_element_by_element)
{
    EXPECT_FALSE(VarEqual(QVariant(QVariantList{1}), QVariant(QVariantList{2})));
    EXPECT_FALSE(VarEqual(QVariant(QVariantList{1}), QVariant(QVariantList{1, 2})));
    EXPECT_TRUE(VarEqual(QVariant(QVariantList{1, QStringLiteral("a"), VarNull()}),
                         QVariant(QVariantList{1, QStringLiteral("a"), VarNull()})));
    // The type rule holds inside lists too: int 1 against short 1.
    EXPECT_FALSE(VarEqual(QVariant(QVariantList{1}), QVariant(QVariantList{QVariant::fromValue<short>(1)})));
}

TEST(VarInValues, matches_integers_of_any_width)
{
    const QVariantList values{QVariant::fromValue<short>(3), QVariant::fromValue<qulonglong>(7)};
    EXPECT_TRUE(VarInValues(QVariant(3), values));
    EXPECT_TRUE(VarInValues(QVariant::fromValue<uchar>(7), values));
    // Both have the same 32 bits, so the match has to compare the numbers and not the bit
    // patterns.
    EXPECT_FALSE(VarInValues(QVariant(-1), {QVariant::fromValue<uint>(0xFFFFFFFFu)}));
    // An integer matches neither a float nor a string of the same number.
    EXPECT_FALSE(VarInValues(QVariant(3), {QVariant(3.0), QVariant(QStringLiteral("3"))}));
}

TEST(VarInValues, matches_floats_within_tolerance_and_strings_without_case)
{
    // In binary floating point 0.1 + 0.2 is slightly more than 0.3, so an exact comparison would
    // miss it. The difference of 0.000001 below is already too large.
    EXPECT_TRUE(VarInValues(QVariant(0.1 + 0.2), {QVariant(0.3)}));
    EXPECT_TRUE(VarInValues(QVariant(12.5), {QVariant::fromValue(Currency::FromRaw(125000))}));
    EXPECT_FALSE(VarInValues(QVariant(12.5), {QVariant(12.500001)}));
    EXPECT_TRUE(VarInValues(QVariant(QStringLiteral("привет")), {QVariant(QStringLiteral("ПРИВЕТ"))}));
    EXPECT_FALSE(VarInValues(QVariant(QStringLiteral("1")), {QVariant(1)}));
}

TEST(VarInValues, matches_dates_exactly_across_date_types)
{
    const TDateTime d = TDateTime::FromDate(2024, 3, 5);
    EXPECT_TRUE(VarInValues(QVariant::fromValue(d), {QVariant(QDate(2024, 3, 5))}));
    // The plain number behind a TDateTime matches a date as well.
    EXPECT_TRUE(VarInValues(QVariant(QDate(2024, 3, 5)), {QVariant(d.Value())}));
    // Half a day later on the same date: the time part counts.
    EXPECT_FALSE(VarInValues(QVariant::fromValue(d), {QVariant::fromValue(d + 0.5)}));
}

TEST(VarInValues, matches_other_types_by_value_and_empty_list_never)
{
    EXPECT_FALSE(VarInValues(QVariant(1), {}));
    EXPECT_TRUE(VarInValues(VarNull(), {QVariant(1), VarNull()}));
    // Null finds null, but not an empty variant.
    EXPECT_FALSE(VarInValues(VarNull(), {QVariant()}));
    EXPECT_TRUE(VarInValues(QVariant(true), {QVariant(true)}));
}

} // namespace
