/*
 * Checks the helpers for type sets, packed formats and code flags against literal results, with no
 * database behind them.
 */
#include "payroll/core/zpnutypes.h"

#include <gtest/gtest.h>

namespace {

TEST(NuTypes, a_type_condition_names_only_a_real_restriction)
{
    // The full set and the empty set both give no condition, so an empty set does not filter
    // everything out.
    struct Case {
        TNuTypeSet types;
        const char* cond;
    } cases[] = {
        {NuTypeBit(1), "=1"},
        {NuTypeBit(1) | NuTypeBit(3), " IN (1,3)"},
        {NonSystemNuTypes, " IN (1,2,3,4)"},
        {AllNuTypes, ""},
        {0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MakeNuTypeCond(c.types), QString::fromUtf8(c.cond)) << c.types;
}

TEST(NuTypes, a_task_format_packs_three_nibbles)
{
    // The first argument lands in the lowest nibble: 3 + 1*16 + 2*256 = 0x213.
    EXPECT_EQ(MakeZdFmt(3, 1, 2), 0x213);
    EXPECT_EQ(ZdFmtIndex(0x213, 0), 3);
    EXPECT_EQ(ZdFmtIndex(0x213, 1), 1);
    EXPECT_EQ(ZdFmtIndex(0x213, 2), 2);
    EXPECT_EQ(MakeZdFmt(15, 15, 15), 0xFFF);
}

TEST(NuTypes, a_new_transfer_starts_long_term_optional_printed_and_never_negative)
{
    // 1345 = 1 + 64 + 256 + 1024, the last being the value listed at index 10 below.
    EXPECT_EQ(NewCodeFlags(NuType::Transfer), 1345);
    EXPECT_EQ(NewCodeFlags(NuType::Accrual), 0);
    EXPECT_EQ(NuTypeName(3), QStringLiteral("Перечисление"));
    EXPECT_EQ(NuTypeName(6), QString());
    QStringList flags;
    GetNuFlagChoices(flags);
    ASSERT_EQ(flags.size(), 13);
    EXPECT_EQ(flags[10], QStringLiteral("Обнулять отрицательное;1024"));
}

} // namespace
