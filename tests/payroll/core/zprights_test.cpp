/*
 * Checks the payroll rights flags in two states: as constructed, and after they are loaded from an
 * opened database. The second test writes its own rights catalogue, opens the database with rights
 * switched on, and compares flags whose rows say yes, say no or are absent.
 */
#include "payroll/core/zprights.h"

#include "libmain/db/lwdatabase.h"
#include "libmain/rights/usrrights.h"
#include "tests/support/recordingdialogs.h"
#include "tests/support/testdatabase.h"

#include <gtest/gtest.h>

namespace {

TEST(ZpRights, nothing_is_allowed_before_the_rights_are_read_and_bank_export_shows)
{
    TZpRights rights;
    for (int i = 0; i < TZpRights::kCount; ++i)
        EXPECT_FALSE(rights.Value(TZpRights::Index(i))) << i;
    // Index 4 is set before any rights are read, and the load in the next test leaves it set.
    EXPECT_TRUE(rights.CardTransferActions.test(4));
    EXPECT_FALSE(rights.CardTransferActions.test(6));
    EXPECT_EQ(QString::fromUtf16(TZpRights::kNames[TZpRights::SettingsRestore]),
              QStringLiteral("Восстановление системных настр"));
}

TEST(ZpRights, the_payroll_group_of_the_catalogue_gives_the_flags_and_absent_ones_read_false)
{
    TestDatabase db;
    RecordingDialogs dialogs;
    ScopedDialogs scoped{dialogs};
    db.Connection().Exec(
        QStringLiteral("INSERT INTO UsrList (UsrCode, UsrName) VALUES (1, user_name());"
                       // The catalogue of this test is only what it names.
                       "DELETE FROM DefRights WHERE Path='Вагебук' OR (Name='Вагебук' AND Path IS NULL);"
                       "INSERT INTO DefRights (Name, Path, Kind, IsGrp) VALUES ('Вагебук', NULL, 0, 1);"
                       "INSERT INTO DefRights (Name, Path, Kind, DefVal, IsGrp) VALUES"
                       " ('Настройка расчетов', 'Вагебук', 1, 'Да', 0), ('Запуск расчета', 'Вагебук', 1, 'Нет', 0),"
                       " ('Восстановление системных настр', 'Вагебук', 1, 'Да', 0)"));
    TLwDatabase database;
    database.SetDatabaseName(QStringLiteral("RightsDb"));
    // Rights are switched on and the connection parameters given before Open(), since
    // LoadFromRights needs the rights that are active after it.
    database.UsrExist = true;
    database.SetWithRights(true);
    database.SetConnectParams(db.Params());
    database.Open();
    ASSERT_TRUE(database.Rights->Active());

    TZpRights rights;
    rights.LoadFromRights(*database.Rights);
    EXPECT_TRUE(rights.GetCalcSettings());
    EXPECT_TRUE(rights.Value(TZpRights::SettingsRestore));
    EXPECT_TRUE(rights.CanRestoreSettings());
    // Two ways to false: the catalogue has a row for the first with the default 'Нет', and no row
    // at all for the second.
    EXPECT_FALSE(rights.Value(TZpRights::CalcRun));
    EXPECT_FALSE(rights.Value(TZpRights::GeneralAccess));
    EXPECT_TRUE(rights.CardTransferActions.test(4));
}

} // namespace
