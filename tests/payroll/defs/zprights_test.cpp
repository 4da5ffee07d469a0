/*
 * Checks a TZpRights nobody has filled: its kCount values all read false, while
 * CardTransferActions already has bit 4 set and bit 6 clear.
 */
#include "payroll/defs/zprights.h"

#include <gtest/gtest.h>

namespace {

TEST(ZpRights, nothing_is_allowed_before_the_rights_are_read_and_bank_export_shows)
{
    TZpRights rights;
    for (int i = 0; i < TZpRights::kCount; ++i)
        EXPECT_FALSE(rights.Value(TZpRights::Index(i))) << i;
    EXPECT_TRUE(rights.CardTransferActions.test(4));
    EXPECT_FALSE(rights.CardTransferActions.test(6));
    EXPECT_EQ(QString::fromUtf16(TZpRights::kNames[TZpRights::SettingsRestore]),
              QStringLiteral("Восстановление системных настр"));
}

} // namespace
