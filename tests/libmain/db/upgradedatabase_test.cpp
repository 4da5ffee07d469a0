/*
 * Runs UpgradeDatabase on live connections in three situations: an empty database opened by an
 * administrator, an empty one opened by an ordinary login, and a database whose schema is already
 * current. Connect opens the TLwDatabase first, and the tests then judge the outcome by the return
 * value and, depending on the case, by the user fields, the schema and the recorded dialogs.
 */
#include "libmain/db/lwdatabase.h"
#include "libmain/db/schema.h"
#include "platform/schemaupdater.h"
#include "tests/support/emptydatabase.h"
#include "tests/support/recordingdialogs.h"
#include "tests/support/testdatabase.h"
#include "tests/support/testrole.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {

std::unique_ptr<TLwDatabase> Connect(const PgParams& params)
{
    auto db = std::make_unique<TLwDatabase>();
    db->SetDatabaseName(QStringLiteral("Upgrade"));
    // Preset to true, so a false after Open shows that opening an empty database really cleared
    // the flag.
    db->UsrExist = true;
    db->SetConnectParams(params);
    db->Open();
    return db;
}

TEST(UpgradeDatabase, an_administrator_creates_the_schema_and_becomes_the_first_user)
{
    EmptyDatabase empty;
    RecordingDialogs dialogs;
    ScopedDialogs scope(dialogs);
    auto db = Connect(empty.Params());
    EXPECT_FALSE(db->UsrExist);
    ASSERT_TRUE(UpgradeDatabase(*db));
    EXPECT_TRUE(db->Connected());
    EXPECT_TRUE(db->UsrExist);
    EXPECT_EQ(db->UsrCode, 1);
    PgConnection check;
    check.Open(empty.Params());
    EXPECT_TRUE(SchemaUpdater(SchemaFolder()).Pending(check).isEmpty());
    // Only its users and the administrators may connect to it, not every
    // login of the server.
    const PgResult connect = check.Exec(
        QStringLiteral("SELECT EXISTS (SELECT 1 FROM pg_database d, aclexplode(d.datacl) a"
                       " WHERE d.datname = current_database() AND a.privilege_type = 'CONNECT' AND a.grantee = 0),"
                       " has_database_privilege('lw_admins', current_database(), 'CONNECT'),"
                       " has_database_privilege('lw_users', current_database(), 'CONNECT')"));
    // The booleans arrive as t or f in select order. The first is f when no CONNECT entry has
    // grantee 0, which is PUBLIC in PostgreSQL; the other two are t for the two roles.
    EXPECT_EQ(connect.TextAt(0, 0) + connect.TextAt(0, 1) + connect.TextAt(0, 2), QStringLiteral("ftf"));
    // Up to date now: nothing more to do.
    EXPECT_TRUE(UpgradeDatabase(*db));
    EXPECT_TRUE(dialogs.Calls().isEmpty());
}

TEST(UpgradeDatabase, any_other_login_is_told_to_ask_the_administrator)
{
    EmptyDatabase empty;
    TestRole clerk(empty.Admin(), QStringLiteral("clerk"));
    RecordingDialogs dialogs;
    ScopedDialogs scope(dialogs);
    auto db = Connect(empty.Params(clerk.Name()));
    EXPECT_FALSE(db->IsAdmin);
    EXPECT_FALSE(UpgradeDatabase(*db));
    // Fatal on a mismatch, because the next line reads entry 0.
    ASSERT_EQ(dialogs.Calls().size(), 1);
    EXPECT_TRUE(dialogs.Calls()[0].text.contains(QStringLiteral("администратор")));
    db->Close();
}

TEST(UpgradeDatabase, an_up_to_date_database_is_left_alone_for_every_login)
{
    TestDatabase current;
    // Code 7 differs from the 1 that a newly created schema gives its first user, so reading it
    // back shows that the existing row was used.
    current.Connection().Exec(QStringLiteral("INSERT INTO UsrList (UsrCode, UsrName) VALUES (7, user_name())"));
    auto db = Connect(current.Params());
    EXPECT_TRUE(UpgradeDatabase(*db));
    EXPECT_EQ(db->UsrCode, 7);
}

} // namespace
