/*
 * Checks how TIncRights turns the rights stored for a user into levels and yes-or-no answers.
 * Open() writes the user and the test's own SQL first and connects TLwDatabase afterwards;
 * LoadFromRights then reads from its Rights object. A test therefore passes its changes to the
 * rights through Open().
 */
#include "davoruz/core/incrights.h"

#include "libmain/db/lwdatabase.h"
#include "libmain/rights/usrrights.h"
#include "tests/support/recordingdialogs.h"
#include "tests/support/testdatabase.h"

#include <gtest/gtest.h>

namespace {

class IncRightsTest : public ::testing::Test {
protected:
    // Needs a void return type for ASSERT_TRUE, which on failure leaves only this helper and not
    // the calling test.
    void Open(const QString& userValues)
    {
        db_.Connection().Exec(QStringLiteral("INSERT INTO UsrList (UsrCode, UsrName) VALUES (1, user_name());")
                              + userValues);
        database_.SetDatabaseName(QStringLiteral("IncRightsDb"));
        database_.UsrExist = true;
        database_.SetWithRights(true);
        database_.SetConnectParams(db_.Params());
        database_.Open();
        ASSERT_TRUE(database_.Rights->Active());
    }
    // Selects the key from DefRights by name, so a misspelt name inserts no row and raises no
    // error.
    QString SetRight(const QString& name, const QString& value)
    {
        return QStringLiteral("INSERT INTO UsrRights (Usr, DefCode, Value) SELECT 1, RKey, '%2' FROM DefRights"
                              " WHERE Path='Фискарта' AND Name='%1';")
            .arg(name, value);
    }

    // Declaration order matters: database_ is destroyed before db_, which it connects to, and
    // scoped_ before the dialogs_ it refers to.
    TestDatabase db_;
    RecordingDialogs dialogs_;
    ScopedDialogs scoped_{dialogs_};
    TLwDatabase database_;
};

TEST_F(IncRightsTest, a_new_installation_opens_certificates_cards_and_reports_but_not_the_configuration)
{
    Open(QString());
    TIncRights rights;
    rights.LoadFromRights(*database_.Rights);
    EXPECT_TRUE(rights.CanDocs(0));
    EXPECT_TRUE(rights.CanCards(2));
    EXPECT_TRUE(rights.CanEsnAdvance(0));
    EXPECT_FALSE(rights.CanConfig(0));
    EXPECT_FALSE(rights.CanLinks(0));
    EXPECT_FALSE(rights.CanChangeZpData());
}

TEST_F(IncRightsTest, the_users_levels_are_the_ordinals_of_his_values)
{
    Open(SetRight(QStringLiteral("Справка о доходах"), QStringLiteral("Нет"))
         + SetRight(QStringLiteral("Налоговая карточка"), QStringLiteral("Просмотр"))
         + SetRight(QStringLiteral("Общая настройка"), QStringLiteral("Изменение"))
         + SetRight(QStringLiteral("Изменение данных из \"Вагебука\""), QStringLiteral("Да")));
    TIncRights rights;
    rights.LoadFromRights(*database_.Rights);
    // The values count from zero: "Нет" is 0, "Просмотр" is 1, "Изменение" is 2.
    EXPECT_EQ(rights.DocsLevel, 0);
    EXPECT_EQ(rights.CardsLevel, 1);
    EXPECT_EQ(rights.ConfigLevel, 2);
    // The level has to be greater than the argument: level 1 passes for 0 and fails for 1.
    EXPECT_TRUE(rights.CanCards(0));
    EXPECT_FALSE(rights.CanCards(1));
    EXPECT_TRUE(rights.CanChangeZpData());
}

TEST_F(IncRightsTest, a_right_missing_from_the_catalogue_is_a_rights_error)
{
    // Removes the definition itself, not a user's value; loading has to throw instead of falling
    // back to some level.
    Open(QStringLiteral("DELETE FROM DefRights WHERE Path='Фискарта' AND Name='Настройка Ссылок';"));
    TIncRights rights;
    EXPECT_ANY_THROW(rights.LoadFromRights(*database_.Rights));
}

} // namespace
