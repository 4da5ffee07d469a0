#include "platform/exception.h"
#include "platform/localserver.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A private server folder outside the user's data folder.
class LocalServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QByteArray tmpl = QDir::tempPath().toLocal8Bit() + "/lwls-XXXXXX";
        ASSERT_TRUE(mkdtemp(tmpl.data()));
        folder = QString::fromLocal8Bit(tmpl);
    }
    void TearDown() override
    {
        LocalServer(folder).Stop();
        QDir(folder).removeRecursively();
    }
    QString folder;
};

TEST_F(LocalServerTest, creates_the_server_on_first_use_and_reuses_it_after)
{
    LocalServer server(folder);
    server.Ensure();
    EXPECT_TRUE(server.IsRunning());
    server.EnsureDatabase(QStringLiteral("probe"), [](PgConnection& db) {
        db.Exec(QStringLiteral("CREATE TABLE IF NOT EXISTS marker (a int)"));
    });
    PgConnection first;
    first.Open(server.Params(QStringLiteral("probe")));
    int pid = first.BackendPid();

    LocalServer again(folder);
    again.Ensure(); // finds the running server
    again.EnsureDatabase(QStringLiteral("probe"), nullptr);
    PgConnection second;
    second.Open(again.Params(QStringLiteral("probe")));
    EXPECT_EQ(second.Exec(QStringLiteral("SELECT to_regclass('marker') IS NOT NULL")).ValueAt(0, 0).toBool(), true);
    EXPECT_NE(second.BackendPid(), pid);
    // Nothing listens on the network.
    EXPECT_EQ(second.Exec(QStringLiteral("SHOW listen_addresses")).TextAt(0, 0), QString());
}

TEST_F(LocalServerTest, reports_a_missing_server_program_in_russian)
{
    qputenv("LW_PG_BINDIR", QFile::encodeName(folder + QStringLiteral("/nowhere")));
    try {
        LocalServer(folder).Ensure();
        qunsetenv("LW_PG_BINDIR");
        FAIL() << "no error";
    } catch (const Exception& e) {
        qunsetenv("LW_PG_BINDIR");
        EXPECT_TRUE(e.Message().contains(QStringLiteral("initdb"))) << e.Message().toStdString();
    }
}

TEST_F(LocalServerTest, reports_a_server_that_fails_to_start_with_its_log)
{
    LocalServer server(folder);
    server.Ensure();
    server.Stop();
    QFile conf(server.DataDir() + QStringLiteral("/postgresql.conf"));
    ASSERT_TRUE(conf.open(QIODevice::Append));
    conf.write("no_such_setting_here = 1\n");
    conf.close();
    try {
        LocalServer(folder).Ensure();
        FAIL() << "started";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("Не удалось запустить"))) << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains(QStringLiteral("no_such_setting_here"))) << e.Message().toStdString();
    }
}

} // namespace
