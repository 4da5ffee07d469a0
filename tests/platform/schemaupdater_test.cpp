#include "platform/pg/pgerror.h"
#include "platform/schemaupdater.h"
#include "tests/support/testdatabase.h"
#include "tests/support/testpaths.h"
#include "tests/support/testrole.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <utility>

namespace {

void WriteFile(const QString& path, const char* text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

TEST(SchemaUpdater, changes_nothing_on_an_up_to_date_database)
{
    TestDatabase db;
    SchemaUpdater updater(TestSchemaSourceDir());
    EXPECT_TRUE(updater.Pending(db.Connection()).isEmpty());
    EXPECT_EQ(updater.Apply(db.Connection()), 0);
    EXPECT_EQ(updater.Version(db.Connection()), updater.Files().last());
}

TEST(SchemaUpdater, applies_files_in_order_of_their_number_and_records_each)
{
    TestDatabase db;
    QTemporaryDir dir;
    // Numbered after every file of the real schema, which the database has;
    // by the alphabet 10000_ would come before 9999_.
    WriteFile(dir.filePath(QStringLiteral("10000_zz_c.sql")), "INSERT INTO t VALUES (3);");
    WriteFile(dir.filePath(QStringLiteral("9999_zz_b.sql")), "INSERT INTO t VALUES (2);");
    WriteFile(dir.filePath(QStringLiteral("9999_zz_a.sql")),
              "CREATE TABLE t (a int, n serial); INSERT INTO t VALUES (1);");
    SchemaUpdater updater(dir.path());
    EXPECT_EQ(updater.Files(), QStringList({QStringLiteral("9999_zz_a.sql"), QStringLiteral("9999_zz_b.sql"),
                                            QStringLiteral("10000_zz_c.sql")}));
    EXPECT_EQ(updater.Apply(db.Connection()), 3);
    EXPECT_EQ(updater.Apply(db.Connection()), 0);
    EXPECT_EQ(db.Connection().Exec(QStringLiteral("SELECT string_agg(a::text, ',' ORDER BY n) FROM t")).TextAt(0, 0),
              QStringLiteral("1,2,3"));
    EXPECT_EQ(updater.Version(db.Connection()), QStringLiteral("10000_zz_c.sql"));
}

TEST(SchemaUpdater, a_failing_file_leaves_no_trace_and_names_itself)
{
    TestDatabase db;
    QTemporaryDir dir;
    WriteFile(dir.filePath(QStringLiteral("001_a.sql")), "CREATE TABLE t (a int);");
    WriteFile(dir.filePath(QStringLiteral("002_b.sql")), "CREATE TABLE u (a int); SELECT no_such_function();");
    SchemaUpdater updater(dir.path());
    try {
        updater.Apply(db.Connection());
        FAIL() << "no error";
    } catch (const EPgError& e) {
        EXPECT_TRUE(e.Statement().contains(QStringLiteral("002_b.sql")));
    }
    EXPECT_EQ(updater.Pending(db.Connection()), QStringList{QStringLiteral("002_b.sql")});
    EXPECT_EQ(db.Connection().Exec(QStringLiteral("SELECT to_regclass('u') IS NULL")).ValueAt(0, 0).toBool(), true);
}

// Until the process waits for a lock (a server that never gets there fails
// the test after 30 s instead of hanging it).
bool AwaitLockWait(PgConnection& watcher, int pid)
{
    const QDeadlineTimer deadline(30000);
    while (!deadline.hasExpired()) {
        if (watcher
                .ExecParams(QStringLiteral("SELECT count(*) FROM pg_stat_activity"
                                           " WHERE pid = $1 AND wait_event_type = 'Lock'"),
                            {pid})
                .ValueAt(0, 0)
                .toInt()
            > 0)
            return true;
        QThread::msleep(5);
    }
    return false;
}

// A user of the database holding the old advisory key of upgrades, in a
// session of his own, stops no upgrade; nor can he take the upgrades' lock.
TEST(SchemaUpdater, a_users_advisory_lock_stops_no_upgrade_and_the_upgrades_lock_is_out_of_his_reach)
{
    TestDatabase db;
    TestRole clerkLogin{db.Connection(), QStringLiteral("lwt_upgclerk")};
    PgConnection clerk;
    PgParams params = db.Params();
    params[QStringLiteral("user")] = clerkLogin.Name();
    clerk.Open(params);
    clerk.Exec(QStringLiteral("SELECT pg_advisory_lock(%1)").arg(0x4c77536368656d61LL));
    clerk.Exec(QStringLiteral("BEGIN"));
    try {
        clerk.Exec(QStringLiteral("LOCK TABLE LwSchemaVersion IN SHARE ROW EXCLUSIVE MODE"));
        ADD_FAILURE() << "a user locked the upgrades";
    } catch (const EPgError& e) {
        EXPECT_EQ(e.SqlState(), QStringLiteral("42501"));
    }
    clerk.Exec(QStringLiteral("ROLLBACK"));
    // What he may do, reading the table, keeps nobody waiting either.
    clerk.Exec(QStringLiteral("BEGIN"));
    clerk.Exec(QStringLiteral("SELECT count(*) FROM LwSchemaVersion"));

    QTemporaryDir dir;
    WriteFile(dir.filePath(QStringLiteral("999_a.sql")), "CREATE TABLE t (a int);");
    db.Connection().Exec(QStringLiteral("SET lock_timeout = '30s'"));
    EXPECT_EQ(SchemaUpdater(dir.path()).Apply(db.Connection()), 1);
    clerk.Exec(QStringLiteral("ROLLBACK"));
}

// Two programs upgrading one database at once: the second waits for the
// first's file and then finds it applied, and runs it no second time.
TEST(SchemaUpdater, a_second_upgrader_waits_for_the_first_and_does_not_apply_its_file_again)
{
    TestDatabase db;
    PgConnection first;
    first.Open(db.Params());
    first.Exec(QStringLiteral("BEGIN"));
    first.Exec(QStringLiteral("LOCK TABLE LwSchemaVersion IN SHARE ROW EXCLUSIVE MODE"));
    first.Exec(QStringLiteral("CREATE TABLE t (a int); INSERT INTO t VALUES (1);"
                              "INSERT INTO LwSchemaVersion (FileName) VALUES ('999_a.sql')"));
    QTemporaryDir dir;
    WriteFile(dir.filePath(QStringLiteral("999_a.sql")), "INSERT INTO t VALUES (2);");
    PgConnection second;
    second.Open(db.Params());
    const int secondPid = second.BackendPid();
    std::atomic<bool> done{false};
    int applied = -1;
    QString error;
    std::thread upgrade([&] {
        try {
            applied = SchemaUpdater(dir.path()).Apply(second);
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        }
        done = true;
    });
    const bool waited = AwaitLockWait(db.Connection(), secondPid);
    const bool doneBeforeCommit = done.load();
    first.Exec(QStringLiteral("COMMIT"));
    upgrade.join();
    EXPECT_TRUE(waited);
    EXPECT_FALSE(doneBeforeCommit);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(applied, 0);
    EXPECT_EQ(db.Connection().Exec(QStringLiteral("SELECT string_agg(a::text, ',') FROM t")).TextAt(0, 0),
              QStringLiteral("1"));
}

// A clerk's program on the database (a login of its own that may read t,
// its workstation registered) left idle in a transaction after a plain read
// of t.
class IdleReader {
public:
    IdleReader(TestDatabase& db, const QString& workstation) : login_(db.Connection(), QStringLiteral("lwt_upgidle"))
    {
        db.Connection().Exec(QStringLiteral("GRANT SELECT ON t TO %1").arg(PgQuoteIdent(login_.Name())));
        PgParams params = db.Params();
        params[QStringLiteral("user")] = login_.Name();
        connection_.Open(params);
        connection_.ExecParams(QStringLiteral("SELECT LwRegisterSession('1', localtimestamp, $1)"), {workstation});
        connection_.Exec(QStringLiteral("BEGIN"));
        connection_.Exec(QStringLiteral("SELECT count(*) FROM t"));
    }
    QString Login() const { return login_.Name(); }
    PgConnection& Connection() { return connection_; }

private:
    TestRole login_;
    PgConnection connection_;
};

// The upgrade of one file that changes t, stopped by a session in the
// way: the sessions it named and its message.
std::pair<QStringList, QString> StoppedUpgrade(TestDatabase& db, SchemaUpdater& updater)
{
    try {
        updater.Apply(db.Connection());
        ADD_FAILURE() << "the upgrade went past the idle transaction";
    } catch (const ESchemaBusy& e) {
        return {e.Sessions(), e.Message()};
    }
    return {};
}

// A clerk's program left idle in a transaction after a plain read holds
// the table an upgrade changes: the upgrade waits its bounded time, names
// him (by his login and workstation, where the users' book does not list
// him) and leaves the database as it was, and a reader behind it is not
// kept waiting past that time.
TEST(SchemaUpdater, an_idle_readers_transaction_stops_the_upgrade_a_bounded_time_and_is_named)
{
    TestDatabase db;
    db.Connection().Exec(QStringLiteral("CREATE TABLE t (a int); INSERT INTO t VALUES (1)"));
    IdleReader clerk(db, QStringLiteral("БУХ-7"));

    QTemporaryDir dir;
    WriteFile(dir.filePath(QStringLiteral("999_a.sql")), "CREATE TABLE u (a int); ALTER TABLE t ADD COLUMN b int;");
    SchemaUpdater updater(dir.path());
    updater.SetLockWait(300);
    const auto [named, message] = StoppedUpgrade(db, updater);
    EXPECT_EQ(named, QStringList{clerk.Login() + QStringLiteral(" (БУХ-7)")});
    EXPECT_TRUE(message.contains(clerk.Login() + QStringLiteral(" (БУХ-7)"))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("999_a.sql"))) << message.toStdString();
    // Nothing of the file stays, and it is still to be applied.
    EXPECT_EQ(updater.Pending(db.Connection()), QStringList{QStringLiteral("999_a.sql")});
    EXPECT_TRUE(db.Connection().Exec(QStringLiteral("SELECT to_regclass('u') IS NULL")).ValueAt(0, 0).toBool());
    EXPECT_EQ(db.Connection()
                  .Exec(QStringLiteral("SELECT count(*) FROM pg_attribute"
                                       " WHERE attrelid = 't'::regclass AND attname = 'b'"))
                  .ValueAt(0, 0)
                  .toInt(),
              0);
    // The clerk's transaction is untouched; once it ends the upgrade goes.
    EXPECT_EQ(clerk.Connection().Exec(QStringLiteral("SELECT count(*) FROM t")).ValueAt(0, 0).toInt(), 1);
    clerk.Connection().Exec(QStringLiteral("COMMIT"));
    EXPECT_EQ(updater.Apply(db.Connection()), 1);
}

// A clerk the users' book lists is named by it, as every wait and refusal
// of the programs names a holder: his full name and his workstation, never
// his login.
TEST(SchemaUpdater, a_session_in_the_way_is_named_as_the_users_book_knows_its_user)
{
    TestDatabase db;
    db.Connection().Exec(QStringLiteral("CREATE TABLE t (a int); INSERT INTO t VALUES (1)"));
    IdleReader clerk(db, QStringLiteral("БУХ-7"));
    db.Connection().ExecParams(QStringLiteral("INSERT INTO UsrList (UsrCode, UsrName, ShrName, Comm)"
                                              " VALUES (61, $1, 'klerk', 'Клеркова Ольга Ивановна')"),
                               {clerk.Login()});
    QTemporaryDir dir;
    WriteFile(dir.filePath(QStringLiteral("999_a.sql")), "ALTER TABLE t ADD COLUMN b int;");
    SchemaUpdater updater(dir.path());
    updater.SetLockWait(300);
    const auto [named, message] = StoppedUpgrade(db, updater);
    EXPECT_EQ(named, QStringList{QStringLiteral("Клеркова Ольга Ивановна (БУХ-7)")});
    EXPECT_FALSE(message.contains(clerk.Login())) << message.toStdString();
    clerk.Connection().Exec(QStringLiteral("COMMIT"));
}

TEST(SchemaUpdater, creates_the_case_insensitive_collation)
{
    TestDatabase db;
    PgResult r = db.Connection().Exec(
        QStringLiteral("SELECT 'Ёлка' = 'ёЛКА' COLLATE ci, 'abc' = 'ABC' COLLATE ci, 'a' = 'b' COLLATE ci, "
                       "'Путь\\А\\' COLLATE \"C.utf8\" ILIKE 'путь!\\%' ESCAPE '!'"));
    EXPECT_TRUE(r.ValueAt(0, 0).toBool());
    EXPECT_TRUE(r.ValueAt(0, 1).toBool());
    EXPECT_FALSE(r.ValueAt(0, 2).toBool());
}

} // namespace
