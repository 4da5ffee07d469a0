// A login becomes a user of the suite by one server call, LwAddUser: it gets
// the tables through the users' group role and a row in UsrList with its
// display name; a login of the same server without it reads nothing of ours.
#include "libmain/arm/customarm.h"
#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/schema.h"
#include "platform/schemaupdater.h"
#include "tests/support/recordingdialogs.h"
#include "tests/support/testdatabase.h"

#include <QAtomicInt>
#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {

// Roles in PostgreSQL belong to the whole server and not to one database, so login names must
// differ between tests. The counter does that within a process, and the process id in the name
// does it between processes running at once.
QAtomicInt g_logins;

// The program id is set for each test because a start is recorded in LwProgramLog only with one.
class UserGroupTest : public ::testing::Test {
protected:
    void SetUp() override { ProgramId() = QStringLiteral("wgbk"); }
    void TearDown() override
    {
        ProgramId().clear();
        FreeCurDatabase();
        // Dropping the test database would leave the roles on the server, so they are dropped one
        // by one. A role that cannot be dropped must not keep the others from their turn, hence
        // the catch inside the loop.
        for (const QString& login : logins_) {
            try {
                db_.Connection().Exec(QStringLiteral("DROP ROLE IF EXISTS %1").arg(PgQuoteIdent(login)));
            } catch (...) {
            }
        }
    }

    // The name is noted before any role exists, so TearDown removes the role even if the test
    // stops halfway; IF EXISTS covers a name that was never used.
    QString NewLoginName()
    {
        logins_ << QStringLiteral("lwt_add_%1_%2")
                       .arg(QCoreApplication::applicationPid())
                       .arg(g_logins.fetchAndAddOrdered(1));
        return logins_.last();
    }

    // Runs as the administrator of the test database and returns the user's code in UsrList.
    int AddUser(const QString& login, const QString& displayName)
    {
        return db_.Connection()
            .ExecParams(QStringLiteral("SELECT LwAddUser($1, $2)"), {login, displayName})
            .ValueAt(0, 0)
            .toInt();
    }

    // Starts the payroll program's workstation as the login.
    bool StartAs(const QString& login)
    {
        FreeCurDatabase();
        TCustomArm arm({QStringLiteral("wagebook")});
        arm.SetCurrent();
        // A copy of the administrator's parameters with only the user changed, so the login
        // reaches the same test database.
        PgParams p = db_.Params();
        p[QStringLiteral("user")] = login;
        arm.GetDatabase()->SetConnectParams(p);
        const bool started = arm.Run();
        // Code and display name are copied out while the workstation still lives. After a refused
        // start both keep their former values, so they mean something only when the result is
        // true.
        if (started) {
            userCode_ = arm.GetUsrCode();
            userComm_ = arm.GetDatabase()->GetUserComm();
            arm.Finish();
        }
        return started;
    }

    TestDatabase db_;
    RecordingDialogs dialogs_;
    ScopedDialogs scope_{dialogs_};
    QStringList logins_;
    int userCode_ = 0;
    QString userComm_;
};

TEST_F(UserGroupTest, a_login_added_by_lw_add_user_starts_the_program_and_records_its_start)
{
    const QString login = NewLoginName();
    // No role is created beforehand: the server call has to make the login itself, or the start
    // below could not connect.
    const int code = AddUser(login, QStringLiteral("Иванова Мария Петровна"));
    EXPECT_GT(code, 0);
    ASSERT_TRUE(StartAs(login)) << dialogs_.MessageTexts().join(u'\n').toStdString();
    EXPECT_TRUE(dialogs_.Calls().isEmpty());
    EXPECT_EQ(userCode_, code);
    EXPECT_EQ(userComm_, QStringLiteral("Иванова Мария Петровна"));
    // Counted through the administrator's connection, with the login as the user's name: one start
    // leaves one row.
    EXPECT_EQ(db_.Connection()
                  .ExecParams(QStringLiteral("SELECT count(*)::int FROM LwProgramLog WHERE ProgID = 'wgbk' "
                                             "AND UsrName = $1::varchar"),
                              {login})
                  .ValueAt(0, 0)
                  .toInt(),
              1);
}

TEST_F(UserGroupTest, adding_a_user_again_keeps_the_code_restores_a_deleted_one_and_takes_the_new_name)
{
    const QString login = NewLoginName();
    const int code = AddUser(login, QStringLiteral("Петров"));
    // Del = 1 marks the user as deleted while the row stays, so adding the login again can find it
    // and give back the same code.
    db_.Connection().ExecParams(QStringLiteral("UPDATE UsrList SET Del = 1 WHERE UsrCode = $1"), {code});
    EXPECT_EQ(AddUser(login, QStringLiteral("Петров Пётр")), code);
    const PgResult row =
        db_.Connection().ExecParams(QStringLiteral("SELECT Del, Comm::text FROM UsrList WHERE UsrCode = $1"), {code});
    EXPECT_EQ(row.ValueAt(0, 0).toInt(), 0);
    EXPECT_EQ(row.ValueAt(0, 1).toString(), QStringLiteral("Петров Пётр"));
    // A different login must get a code of its own, which shows that the equal code above was not
    // just a constant.
    const QString second = NewLoginName();
    EXPECT_NE(AddUser(second, QStringLiteral("Сидоров")), code);
}

TEST_F(UserGroupTest, a_login_of_the_server_that_is_no_user_of_the_suite_is_refused_in_russian_with_the_reason)
{
    const QString login = NewLoginName();
    db_.Connection().Exec(QStringLiteral("CREATE ROLE %1 LOGIN").arg(PgQuoteIdent(login)));
    // The login has a row in UsrList but was not added through LwAddUser, so the row alone must
    // not be enough to start.
    db_.Connection().ExecParams(QStringLiteral("INSERT INTO UsrList (UsrCode, UsrName) VALUES (77, $1)"), {login});
    EXPECT_FALSE(StartAs(login));
    ASSERT_EQ(dialogs_.Calls().size(), 1);
    EXPECT_TRUE(dialogs_.Calls()[0].text.startsWith(QStringLiteral("Нет связи с базой")))
        << dialogs_.Calls()[0].text.toStdString();
    EXPECT_EQ(dialogs_.Calls()[0].type, TMsgDlgType::Error);
    EXPECT_FALSE(dialogs_.Calls()[0].detail.isEmpty());
    // The refused start must not have left a row in the log.
    EXPECT_EQ(db_.Connection().Exec(QStringLiteral("SELECT count(*) FROM LwProgramLog")).ValueAt(0, 0).toInt(), 0);
}

TEST_F(UserGroupTest, the_users_a_database_had_before_the_group_role_keep_their_work)
{
    const QString login = NewLoginName();
    PgConnection& admin = db_.Connection();
    admin.Exec(QStringLiteral("CREATE ROLE %1 LOGIN").arg(PgQuoteIdent(login)));
    admin.ExecParams(QStringLiteral("INSERT INTO UsrList (UsrCode, UsrName) VALUES (78, $1)"), {login});
    // The database as it was before: the file that brings the role not applied yet.
    admin.Exec(QStringLiteral("DELETE FROM LwSchemaVersion WHERE FileName = '080_core_usergroup.sql'"));
    // With its record gone, the updater takes that one file as not applied and runs it again, so
    // the count is 1. This run is what lets the login in: the same role and row without it are
    // refused in the test above.
    EXPECT_EQ(SchemaUpdater(SchemaFolder()).Apply(admin), 1);
    ASSERT_TRUE(StartAs(login)) << dialogs_.MessageTexts().join(u'\n').toStdString();
    EXPECT_EQ(userCode_, 78);
}

} // namespace
