#include "tests/admin/backupfixture.h"

#include "admin/backupdatabases.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

#include <cstdio>

namespace {

constexpr const char* kDatabaseVariable = "LW_DYING_DATABASE";
constexpr const char* kFileVariable = "LW_DYING_FILE";
constexpr const char* kLoginVariable = "LW_DYING_LOGIN";

// The server as the dying run's administrator reaches it.
PgParams DyingLogin()
{
    PgParams params = TestDatabase::ServerParams();
    params[QStringLiteral("user")] = qEnvironmentVariable(kLoginVariable);
    return params;
}

// The run that dies: at its tenth line of progress it says so on its output
// and waits, working no further, until it is killed.
bool ReadyToBeKilled(int& lines)
{
    if (++lines == 10) {
        std::fputs("ready\n", stdout);
        std::fflush(stdout);
        for (;;)
            if (std::fgetc(stdin) == EOF)
                std::abort();
    }
    return true;
}

// A backup and a restore in processes of their own, each killed in the
// middle by the test that starts it (hence disabled in any other run).
TEST(DISABLED_DyingRun, backs_up)
{
    RecordingDialogs dialogs;
    ScopedDialogs scoped(dialogs);
    int lines = 0;
    BackupDatabase(DyingLogin(), qEnvironmentVariable(kDatabaseVariable), qEnvironmentVariable(kFileVariable), false,
                   [&lines](const QString&) { return ReadyToBeKilled(lines); });
}

TEST(DISABLED_DyingRun, restores)
{
    RecordingDialogs dialogs;
    ScopedDialogs scoped(dialogs);
    int lines = 0;
    TRestoreSteps steps;
    steps.Progress = [&lines](const QString&) { return ReadyToBeKilled(lines); };
    RestoreDatabase(DyingLogin(), qEnvironmentVariable(kDatabaseVariable), qEnvironmentVariable(kFileVariable), false,
                    steps);
}

// The runs are the administrator's who is no superuser, as are the ones
// after them that clear what the dead ones left.
class DeadRunTest : public AdministratorBackupTest {
protected:
    // Starts the run of the test named and waits until it stands in the
    // middle of its work.
    void StartDying(QProcess& run, const char* test, const QString& database, const QString& file)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kDatabaseVariable), database);
        env.insert(QString::fromLatin1(kFileVariable), file);
        env.insert(QString::fromLatin1(kLoginVariable), adminLogin_.Name());
        run.setProcessEnvironment(env);
        run.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--gtest_also_run_disabled_tests"),
                   QStringLiteral("--gtest_filter=DISABLED_DyingRun.") + QString::fromLatin1(test)});
        ASSERT_TRUE(run.waitForStarted(-1));
        QByteArray said;
        while (!said.contains("ready\n") && run.state() == QProcess::Running)
            if (run.waitForReadyRead(-1))
                said += run.readAllStandardOutput();
        ASSERT_TRUE(said.contains("ready\n")) << said.constData() << run.readAllStandardError().constData();
    }
    // Kills the run and asserts that the kill, not the run's own end,
    // stopped it.
    static void Kill(QProcess& run)
    {
        run.kill();
        ASSERT_TRUE(run.waitForFinished(-1));
        EXPECT_EQ(run.exitStatus(), QProcess::CrashExit);
    }
    QStringList Parts() const { return QDir(dir_.path()).entryList({QStringLiteral("*.part")}, QDir::Files); }
    // The server ends a dead client's session a moment after it died.
    void AwaitSessionGone(int pid)
    {
        const QDeadlineTimer deadline(60000);
        while (Admin().Exec(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE pid = %1").arg(pid))
                       .ValueAt(0, 0)
                       .toInt()
                   > 0
               && !deadline.hasExpired())
            QThread::msleep(20);
    }
};

TEST_F(DeadRunTest, a_killed_backups_part_stays_while_it_runs_and_goes_with_the_next_backup)
{
    const PgParams administrator = AsAdministrator(adminLogin_);
    const QByteArray bytes = HisBackup();
    ASSERT_FALSE(bytes.isEmpty());
    QFile earlier(file_);
    // Someone else's file of the same shape that is no dump stays whatever
    // happens.
    const QString foreign = dir_.filePath(QStringLiteral("Отчет.xlsx.a1B2c3.part"));
    QFile other(foreign);
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("PK\x03\x04 чужой файл");
    other.close();

    QProcess dying;
    StartDying(dying, "backs_up", db_.Name(), file_);
    const QStringList live = Parts();
    ASSERT_EQ(live.size(), 2) << live.join(u' ').toStdString();
    // Another backup into the folder meanwhile leaves the running one's part.
    const QString second = dir_.filePath(QStringLiteral("Второй.bak"));
    ASSERT_TRUE(BackupDatabase(administrator, db_.Name(), second, false));
    EXPECT_EQ(Parts(), live);

    Kill(dying);
    // The kill left the part, and the earlier file as it was.
    EXPECT_EQ(Parts(), live);
    ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
    EXPECT_EQ(earlier.readAll(), bytes);
    earlier.close();

    ASSERT_TRUE(BackupDatabase(administrator, db_.Name(), second, false));
    EXPECT_EQ(Parts(), QStringList{QFileInfo(foreign).fileName()});
    EXPECT_EQ(QDir(dir_.path()).entryList({QStringLiteral("*.bak")}, QDir::Files),
              (QStringList{QFileInfo(file_).fileName(), QStringLiteral("Второй.bak")}));
}

TEST_F(DeadRunTest, a_killed_restores_database_is_never_listed_and_goes_at_the_next_start)
{
    const PgParams administrator = AsAdministrator(adminLogin_);
    ASSERT_TRUE(BackupDatabase(administrator, db_.Name(), file_, false));
    const QString target = HisDatabase(adminLogin_, db_.Name() + QStringLiteral("_target"));
    Exec(target, QStringLiteral("CREATE TABLE before_restore (x int); INSERT INTO before_restore VALUES (7)"));

    QProcess dying;
    StartDying(dying, "restores", target, file_);
    // The dying run's copy, by the session that holds the restore's lock.
    const PgResult holder =
        Admin().ExecParams(QStringLiteral("SELECT pid FROM pg_locks WHERE locktype = 'advisory' AND objsubid = 2 "
                                          "AND objid::bigint = (hashtext($1)::bigint & 4294967295)"),
                           {target});
    ASSERT_EQ(holder.RowCount(), 1);
    const QString copy = QStringLiteral("lw_restore_") + holder.TextAt(0, 0);
    ASSERT_TRUE(server_.Exists(copy));
    const auto listed = [this] {
        const PgResult names = Admin().Exec(DatabasesSql(QString(), QString()).join(u'\n'));
        QStringList all;
        for (int row = 0; row < names.RowCount(); ++row)
            all << names.TextAt(row, 0);
        return all;
    };
    EXPECT_TRUE(listed().contains(target));
    EXPECT_FALSE(listed().contains(copy));

    Kill(dying);
    AwaitSessionGone(holder.ValueAt(0, 0).toInt());
    // The kill left the half-loaded copy; the list still does not offer it.
    ASSERT_TRUE(server_.Exists(copy));
    EXPECT_FALSE(listed().contains(copy));

    // The next start of his Gatehouse.
    PgConnection maintenance;
    OpenMaintenance(maintenance, administrator);
    DropDeadRestores(maintenance);
    EXPECT_FALSE(server_.Exists(copy));
    EXPECT_EQ(Scalar(target, QStringLiteral("SELECT x FROM before_restore")), QStringLiteral("7"));
    EXPECT_EQ(Leftovers(), 0);
}

} // namespace
