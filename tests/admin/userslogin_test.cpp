/*
 * Tests the login answers that InstallUnattendedLogin places in the shared LoginWindows(), for
 * runs with nobody to type. The fixture installs them before a test and puts the earlier windows
 * and two PostgreSQL variables back after it. Tests ask through Ask, which hands back user and
 * password in its arguments; the last test also opens real connections with them, so that libpq
 * has to find the password itself.
 */
#include "admin/userslogin.h"

#include "libmain/settings/programsettings.h"
#include "tests/support/testdatabase.h"
#include "tests/support/testrole.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The login windows of the framework, put back after each test; the
// environment the test sets, restored.
class UnattendedLogin : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Saved before the install, otherwise TearDown would put the unattended windows back.
        saved_ = LoginWindows();
        user_ = qgetenv("PGUSER");
        passFile_ = qgetenv("PGPASSFILE");
        InstallUnattendedLogin();
    }
    void TearDown() override
    {
        LoginWindows() = saved_;
        Restore("PGUSER", user_);
        Restore("PGPASSFILE", passFile_);
    }
    static void Restore(const char* name, const QByteArray& value)
    {
        // qgetenv gives a null array for an unset variable, so that one is removed again instead
        // of staying set but empty.
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    bool Ask(QString& names, QString& password)
    {
        QString alias = QStringLiteral("Центр");
        return LoginWindows().ShowLoginDialog(false, alias, QString(), password, names);
    }

    TLoginWindows saved_;
    QByteArray user_;
    QByteArray passFile_;
};

TEST_F(UnattendedLogin, takes_the_login_of_the_environment_and_no_password_and_gives_up_when_refused)
{
    qputenv("PGUSER", "backup");
    QString names = QStringLiteral("ivanov,petrov");
    QString password = QStringLiteral("typed");
    EXPECT_TRUE(Ask(names, password));
    EXPECT_EQ(names, QStringLiteral("backup"));
    // The typed password must be cleared: libpq looks into the password file only when it is given
    // none.
    EXPECT_TRUE(password.isEmpty());
    // The server refused it: asking again would wait for nobody.
    EXPECT_FALSE(Ask(names, password));
}

TEST_F(UnattendedLogin, without_the_environment_takes_the_last_user_and_chooses_no_missing_alias)
{
    qunsetenv("PGUSER");
    QString names = QStringLiteral("ivanov, petrov");
    QString password;
    EXPECT_TRUE(Ask(names, password));
    EXPECT_EQ(names, QStringLiteral("ivanov"));
    QString alias = QStringLiteral("Нет такого");
    EXPECT_FALSE(LoginWindows().SelectAlias(alias, true, false));
}

TEST_F(UnattendedLogin, the_password_comes_from_the_owner_only_password_file)
{
    TestDatabase db;
    TestRole login(db.Connection(), QStringLiteral("backup"), QStringLiteral("LOGIN PASSWORD 'Пароль:1'"));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("pgpass"));
    QFile pass(file);
    ASSERT_TRUE(pass.open(QIODevice::WriteOnly));
    // A colon separates the fields of this file, so the one inside the password is written with a
    // backslash; libpq reads Пароль:1.
    pass.write(QStringLiteral("*:*:*:%1:Пароль\\:1\n").arg(login.Name()).toUtf8());
    pass.close();
    // On Unix libpq ignores a password file that the group or others can access.
    pass.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    qputenv("PGPASSFILE", file.toLocal8Bit());
    QString names = login.Name();
    QString password;
    ASSERT_TRUE(Ask(names, password));
    PgConnection c;
    EXPECT_NO_THROW(c.Open(db.NetworkParams(names, password)));
    // Without the file the server refuses the same login.
    qputenv("PGPASSFILE", dir.filePath(QStringLiteral("none")).toLocal8Bit());
    // Same user, same empty password: the refusal shows that the first connection needed the file.
    PgConnection refused;
    EXPECT_THROW(refused.Open(db.NetworkParams(names, password)), EPgError);
}

} // namespace
