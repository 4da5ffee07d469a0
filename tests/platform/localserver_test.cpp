/*
 * Drives LocalServer with real PostgreSQL programs, each test on a server folder of its own that
 * is stopped and deleted afterwards. The usual path is to bring the folder into some state, call
 * Ensure, and then connect to see that the server runs, holds its data and is reachable through
 * its private socket alone. The states include a half-made cluster, a stale lock file, a read-only
 * folder, missing programs and processes killed at various moments. Run as root, the tests hand
 * server work to another account, so several steps have two forms. Environment changes apply to
 * the whole process and are undone before a test ends.
 */
#include "platform/exception.h"
#include "platform/localserver.h"
#include "platform/pg/pgerror.h"
#include "tests/support/freeport.h"
#include "tests/support/testpaths.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <locale.h>
#include <pwd.h>
#include <unistd.h>

namespace {

// The effective user decides, as that is what the system checks when files are opened and owners
// changed.
bool IsRoot()
{
    return geteuid() == 0;
}

// Makes the folder the server account's, as the private server does when
// it runs under "postgres" for root.
void GiveToServerAccount(const QString& path)
{
    // An ordinary user can't give files away and runs the server itself, so nothing has to change.
    if (!IsRoot())
        return;
    const struct passwd* pw = getpwnam("postgres");
    // In a helper these assertions end just the helper; the caller has to ask HasFatalFailure if
    // it must not go on.
    ASSERT_NE(pw, nullptr);
    ASSERT_EQ(chown(QFile::encodeName(path).constData(), pw->pw_uid, pw->pw_gid), 0);
}

// Runs a server program under the server's account; its exit code.
int RunServerTool(const QString& tool, const QStringList& args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    const QString program = LocalServer::BinFolder() + u'/' + tool;
    if (IsRoot())
        p.start(QStringLiteral("runuser"),
                QStringList{QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--"), program} + args);
    else
        p.start(program, args);
    if (!p.waitForFinished(180000))
        return -1;
    return p.exitCode();
}

// What another user of the machine could reach of the server: nothing but
// the private socket, in a folder only its owner enters.
void ExpectPrivate(const LocalServer& server)
{
    ASSERT_TRUE(server.IsRunning());
    PgConnection c;
    // The connection itself is part of the check: it uses the parameters LocalServer hands out,
    // and the settings are then asked from the running server, not read from its files.
    c.Open(server.Params(QStringLiteral("postgres")));
    EXPECT_EQ(c.Exec(QStringLiteral("SHOW listen_addresses")).TextAt(0, 0), QString());
    QString sockets = c.Exec(QStringLiteral("SHOW unix_socket_directories")).TextAt(0, 0);
    // The server may show the folder in double quotes, so they are dropped before the plain paths
    // are compared.
    sockets.remove(u'"');
    EXPECT_EQ(sockets, server.SocketDir());
    EXPECT_EQ(c.Exec(QStringLiteral("SHOW unix_socket_permissions")).TextAt(0, 0), QStringLiteral("0700"));
    // Rules of type "local" concern Unix sockets. Any other type would admit network connections,
    // even if nothing listens at present.
    EXPECT_EQ(
        c.Exec(QStringLiteral("SELECT count(*) FROM pg_hba_file_rules WHERE type <> 'local'")).ValueAt(0, 0).toInt(),
        0);
    // Masks out the owner's rights and expects nothing to remain for group and others.
    EXPECT_EQ(QFileInfo(server.SocketDir()).permissions()
                  & (QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther | QFileDevice::ReadGroup
                     | QFileDevice::WriteGroup | QFileDevice::ExeGroup),
              QFileDevice::Permissions());
}

// The server's own process, from its lock file.
qint64 Postmaster(const LocalServer& server)
{
    // The first line of postmaster.pid is the process number. Without the file, or with a line
    // that isn't a number, the answer is 0, so callers check for a value above 0 before sending a
    // signal.
    QFile f(server.DataDir() + QStringLiteral("/postmaster.pid"));
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readLine()).trimmed().toLongLong() : 0;
}

// A private server folder outside the user's data folder.
class LocalServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the chosen name over the X characters of this buffer, which is why the
        // name is taken from it afterwards.
        QByteArray tmpl = QDir::tempPath().toLocal8Bit() + "/lwls-XXXXXX";
        ASSERT_TRUE(mkdtemp(tmpl.data()));
        folder = QString::fromLocal8Bit(tmpl);
    }
    void TearDown() override
    {
        // No folder was made (a full disk): an empty path is the working
        // folder, which must not be removed.
        if (folder.isEmpty())
            return;
        // A new object on the same folder is enough to find the server, whatever the test did with
        // its own. Processes that outlive Stop are killed before the files go, so that nothing
        // still writes there during the removal.
        LocalServer server(folder);
        server.Stop();
        for (qint64 pid : server.ServerProcesses())
            kill(static_cast<pid_t>(pid), SIGKILL);
        QDir(folder).removeRecursively();
    }
    QString folder;
};

TEST_F(LocalServerTest, creates_the_server_on_first_use_and_reuses_it_after)
{
    LocalServer server(folder);
    server.Ensure();
    EXPECT_TRUE(server.IsRunning());
    // The callback gets a connection to the database, which lets the table be looked for later
    // through another object.
    server.EnsureDatabase(QStringLiteral("probe"), [](PgConnection& db) {
        db.Exec(QStringLiteral("CREATE TABLE IF NOT EXISTS marker (a int)"));
    });
    // This session stays open to the end of the test. Two live sessions can't share a process
    // number, so the comparison below proves that the second one is a different session.
    PgConnection first;
    first.Open(server.Params(QStringLiteral("probe")));
    int pid = first.BackendPid();

    LocalServer again(folder);
    again.Ensure(); // finds the running server
    // With no callback given, the marker table can come only from the first call.
    again.EnsureDatabase(QStringLiteral("probe"), nullptr);
    PgConnection second;
    second.Open(again.Params(QStringLiteral("probe")));
    EXPECT_EQ(second.Exec(QStringLiteral("SELECT to_regclass('marker') IS NOT NULL")).ValueAt(0, 0).toBool(), true);
    EXPECT_NE(second.BackendPid(), pid);
    // Nothing listens on the network.
    EXPECT_EQ(second.Exec(QStringLiteral("SHOW listen_addresses")).TextAt(0, 0), QString());
}

// A test run's server reached as a central server is: over TCP with a login
// and its password, while the superuser, who has none, keeps the socket.
TEST_F(LocalServerTest, a_server_told_to_listen_also_takes_password_logins_there_only)
{
    const int port = FreeLoopbackPort();
    ASSERT_GT(port, 0);
    LocalServer server(folder);
    // Has to come before Ensure, which starts the server with the address.
    server.AlsoListen(QStringLiteral("127.0.0.1"), port);
    server.Ensure();
    EXPECT_EQ(server.Port(), port);
    PgConnection admin;
    admin.Open(server.Params(QStringLiteral("postgres")));
    EXPECT_EQ(admin.Exec(QStringLiteral("SHOW listen_addresses")).TextAt(0, 0), QStringLiteral("127.0.0.1"));
    admin.Exec(QStringLiteral("CREATE ROLE clerk LOGIN PASSWORD 'secret'"));

    // Builds its parameters by hand rather than from Params, which leads to the socket. The query
    // returns the client's address; over a socket that would be null and the whole text empty, so
    // the answer also proves the route taken.
    const auto over_tcp = [&](const QString& user, const QString& password) {
        PgParams p{{QStringLiteral("host"), QStringLiteral("127.0.0.1")},
                   {QStringLiteral("port"), QString::number(port)},
                   {QStringLiteral("dbname"), QStringLiteral("postgres")},
                   {QStringLiteral("user"), user},
                   {QStringLiteral("connect_timeout"), QStringLiteral("10")}};
        // An empty password is left out altogether, to try a login that offers none.
        if (!password.isEmpty())
            p[QStringLiteral("password")] = password;
        PgConnection c;
        c.Open(p);
        return c.Exec(QStringLiteral("SELECT current_user || ' ' || host(inet_client_addr())")).TextAt(0, 0);
    };
    EXPECT_EQ(over_tcp(QStringLiteral("clerk"), QStringLiteral("secret")), QStringLiteral("clerk 127.0.0.1"));
    struct Refused {
        const char* user;
        const char* password;
    };
    // A wrong password, no password, and the superuser over TCP: all must be refused, although the
    // superuser got in through the socket above.
    for (const Refused& r : {Refused{"clerk", "wrong"}, Refused{"clerk", ""}, Refused{"postgres", ""}})
        EXPECT_THROW(over_tcp(QString::fromLatin1(r.user), QString::fromLatin1(r.password)), EPgError)
            << r.user << "/" << r.password;

    // Found running so by a second start, it is used as it is.
    LocalServer again(folder);
    again.AlsoListen(QStringLiteral("127.0.0.1"), port);
    again.Ensure();
    // The same process number means that the second start neither restarted nor replaced the
    // server.
    EXPECT_EQ(Postmaster(again), Postmaster(server));
}

TEST_F(LocalServerTest, reports_a_missing_server_program_in_russian)
{
    // Redirects the search for server programs to a folder that doesn't exist. It is unset on both
    // ways out before anything can leave the test, since TearDown needs the real programs to stop
    // a server.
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

TEST_F(LocalServerTest, a_missing_program_folder_for_an_existing_server_names_the_package_to_install)
{
    LocalServer made(folder);
    // The cluster must exist first: the message for a known version names a package, which the
    // case without a cluster above does not test.
    made.Ensure();
    ASSERT_TRUE(made.Stop());
    const QString nowhere = folder + QStringLiteral("/nowhere");
    qputenv("LW_PG_BINDIR", QFile::encodeName(nowhere));
    QString message;
    try {
        LocalServer(folder).Ensure();
    } catch (const Exception& e) {
        message = e.Message();
    }
    qunsetenv("LW_PG_BINDIR");
    EXPECT_TRUE(message.contains(QStringLiteral("Установите пакет postgresql-"))) << message.toStdString();
    EXPECT_TRUE(message.contains(nowhere)) << message.toStdString();
}

TEST_F(LocalServerTest, reports_a_server_that_fails_to_start_with_its_log)
{
    LocalServer server(folder);
    server.Ensure();
    // Ensure leaves a running server alone, so the broken setting would go unnoticed without this
    // stop.
    server.Stop();
    QFile conf(server.DataDir() + QStringLiteral("/postgresql.conf"));
    ASSERT_TRUE(conf.open(QIODevice::Append));
    // PostgreSQL refuses to start on a parameter name it doesn't know and says so in its log.
    // Finding the name in the message shows that the log was passed on.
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

TEST_F(LocalServerTest, is_stopped_by_the_scripts_stop_command_and_started_again_by_the_next_program)
{
    LocalServer server(folder);
    server.Ensure();
    // Runs the script as a user would, with the environment variable pointing it at this test's
    // folder instead of the usual one. The output is merged so that a failure shows all of it.
    auto stop = [&] {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LW_LOCAL_SERVER_DIR"), folder);
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(TestSourceDir() + QStringLiteral("/scripts/stop-server"), {});
        EXPECT_TRUE(p.waitForFinished(120000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAll().toStdString();
    };
    stop();
    EXPECT_FALSE(server.IsRunning());
    // The server has stopped; its processes may still be on their way out
    // of the process table for a moment after the stop command returns.
    QDeadlineTimer gone(30000);
    // Ends as soon as the list is empty; 30 seconds is just the limit, and the check after the
    // loop decides.
    while (!server.ServerProcesses().isEmpty() && !gone.hasExpired())
        QThread::msleep(20);
    EXPECT_TRUE(server.ServerProcesses().isEmpty());
    stop(); // a stopped server is no error
    server.Ensure();
    // A restart must come back with the same private settings as the first start.
    ExpectPrivate(server);
}

TEST_F(LocalServerTest, names_a_folder_it_cannot_write_instead_of_calling_it_busy)
{
    QString message;
    if (IsRoot()) {
        // root writes everywhere: an ordinary account tries the folder.
        QProcess p;
        // The folder was made by mkdtemp for its owner alone, so "nobody" has no access to it. The
        // message is read from the helper program's error output.
        p.start(QStringLiteral("runuser"), {QStringLiteral("-u"), QStringLiteral("nobody"), QStringLiteral("--"),
                                            TestServerProgram(), QStringLiteral("ensure"), folder});
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_NE(p.exitCode(), 0);
        message = QString::fromUtf8(p.readAllStandardError());
    } else {
        // The folder stays readable and can be entered, so writing is the one right that is
        // missing.
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        try {
            LocalServer(folder).Ensure();
        } catch (const Exception& e) {
            message = e.Message();
        }
        // Given back before the checks, or TearDown could not delete what is inside.
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    EXPECT_TRUE(message.contains(QStringLiteral("Нет права записи"))) << message.toStdString();
    EXPECT_TRUE(message.contains(folder)) << message.toStdString();
    EXPECT_FALSE(message.contains(QStringLiteral("занят"))) << message.toStdString();
}

// Takes the right to write in a folder from everyone, root too, while it lives.
class ReadOnlyFolder {
public:
    // Permission bits don't hold root back, so root sets the immutable attribute instead. A file
    // system without that attribute makes chattr fail, and Done then reports false.
    explicit ReadOnlyFolder(const QString& folder) : folder_(folder)
    {
        if (IsRoot())
            done_ = QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), folder_}) == 0;
        else
            done_ = QFile::setPermissions(folder_, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }
    // The block has to be lifted before TearDown runs, which the end of the test body ensures for
    // a local object, also when an assertion leaves early.
    ~ReadOnlyFolder()
    {
        if (IsRoot())
            QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), folder_});
        else
            QFile::setPermissions(folder_, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    bool Done() const { return done_; }

private:
    QString folder_;
    bool done_ = false;
};

TEST_F(LocalServerTest, a_running_server_serves_from_a_folder_made_read_only_since)
{
    LocalServer server(folder);
    server.Ensure();
    {
        // Lives in a block of its own so that the folder can be written again when the server is
        // stopped below; stopping removes files.
        ReadOnlyFolder readOnly(folder);
        ASSERT_TRUE(readOnly.Done());
        // Confirms that the block works for this very user; otherwise the test would pass without
        // testing anything.
        ASSERT_NE(access(QFile::encodeName(folder).constData(), W_OK), 0);
        LocalServer again(folder);
        EXPECT_NO_THROW(again.Ensure());
        PgConnection c;
        c.Open(again.Params(QStringLiteral("postgres")));
        EXPECT_EQ(c.Exec(QStringLiteral("SELECT 1")).ValueAt(0, 0).toInt(), 1);
    }
    ASSERT_TRUE(server.Stop());
    // From here the server is down and would have to write in order to start, so the same folder
    // must now lead to an error that gives both the missing right and the fact that no server
    // runs.
    ReadOnlyFolder readOnly(folder);
    try {
        LocalServer(folder).Ensure();
        ADD_FAILURE() << "a stopped server started in a read-only folder";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("Нет права записи"))) << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains(QStringLiteral("не запущен"))) << e.Message().toStdString();
    }
}

TEST_F(LocalServerTest, starts_when_the_lock_file_names_a_live_process_of_another_program)
{
    LocalServer server(folder);
    server.Ensure();
    QFile pidFile(server.DataDir() + QStringLiteral("/postmaster.pid"));
    ASSERT_TRUE(pidFile.open(QIODevice::ReadOnly));
    // Copied while the server runs, because a clean stop deletes the file.
    QList<QByteArray> lines = pidFile.readAll().split('\n');
    pidFile.close();
    ASSERT_TRUE(server.Stop());

    // The number the server had now belongs to another program.
    QProcess other;
    other.start(QStringLiteral("sleep"), {QStringLiteral("300")});
    ASSERT_TRUE(other.waitForStarted());
    // Just the first line changes; the rest still describes this cluster, so the file looks like
    // one left after a crash whose process number was given to someone else.
    lines[0] = QByteArray::number(other.processId());
    ASSERT_TRUE(pidFile.open(QIODevice::WriteOnly));
    pidFile.write(lines.join('\n'));
    pidFile.close();
    // The lock beside the socket gets the same foreign number, since the server checks both files
    // when it starts. Its first lines are the process number and the data folder.
    QFile socketLock(server.SocketDir() + QStringLiteral("/.s.PGSQL.5432.lock"));
    ASSERT_TRUE(socketLock.open(QIODevice::WriteOnly));
    socketLock.write(QByteArray::number(other.processId()) + '\n' + QFile::encodeName(server.DataDir()) + '\n');
    socketLock.close();

    EXPECT_NO_THROW(LocalServer(folder).Ensure());
    ExpectPrivate(server);
    // The foreign process must be neither killed nor mistaken for the server.
    EXPECT_EQ(other.state(), QProcess::Running) << "the other program is left alone";
    other.kill();
    other.waitForFinished();
}

TEST_F(LocalServerTest, uses_the_server_version_that_made_the_cluster_or_says_which_to_install)
{
    // An imitation of the folder that holds installed versions. 14 has a bin folder without
    // pg_ctl, as a removed package might leave, and so must not count as installed.
    QTemporaryDir installed;
    for (const char* version : {"14", "15", "17"})
        ASSERT_TRUE(QDir().mkpath(installed.filePath(QString::fromLatin1(version) + QStringLiteral("/bin"))));
    for (const char* version : {"15", "17"}) {
        QFile tool(installed.filePath(QString::fromLatin1(version) + QStringLiteral("/bin/pg_ctl")));
        ASSERT_TRUE(tool.open(QIODevice::WriteOnly));
    }
    // Version 0 asks for no particular one and gets the highest usable, 17. Asking for 15 gives
    // exactly that, not something newer, and 13 gives an empty text.
    EXPECT_EQ(LocalServer::BinFolder(0, installed.path()), installed.filePath(QStringLiteral("17/bin")));
    EXPECT_EQ(LocalServer::BinFolder(15, installed.path()), installed.filePath(QStringLiteral("15/bin")));
    EXPECT_EQ(LocalServer::BinFolder(13, installed.path()), QString());

    // A cluster made by a version that is not installed here.
    LocalServer server(folder);
    ASSERT_TRUE(QDir().mkpath(server.DataDir()));
    // Two small files are enough to pose as a finished cluster of version 9: the version file and
    // the marker that a completed first start leaves. The test must get as far as choosing the
    // programs, which never run.
    for (const char* file : {"/PG_VERSION", "/lwsuite.ready"}) {
        QFile f(server.DataDir() + QLatin1String(file));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("9\n");
    }
    try {
        server.Ensure();
        FAIL() << "started";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("PostgreSQL 9"))) << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains(QStringLiteral("postgresql-9"))) << e.Message().toStdString();
    }
    EXPECT_TRUE(QFileInfo::exists(server.DataDir() + QStringLiteral("/PG_VERSION"))) << "the cluster is kept";
}

TEST_F(LocalServerTest, speaks_russian_where_the_machine_has_the_russian_locale)
{
    // newlocale gives null where the locale isn't installed, so the expectations below follow the
    // machine and the test holds on both kinds.
    locale_t russian = newlocale(LC_MESSAGES_MASK, "ru_RU.UTF-8", locale_t(nullptr));
    if (russian)
        freelocale(russian);
    EXPECT_EQ(LocalServer::MessagesLocale(), russian ? QStringLiteral("ru_RU.UTF-8") : QStringLiteral("C"));

    LocalServer server(folder);
    server.Ensure();
    PgConnection c;
    c.Open(server.Params(QStringLiteral("postgres")));
    EXPECT_EQ(c.Exec(QStringLiteral("SHOW lc_messages")).TextAt(0, 0), LocalServer::MessagesLocale());
    try {
        // This text comes from the server, not from the client, so it shows that the setting
        // really takes effect.
        c.Exec(QStringLiteral("SELECT * FROM no_such_table"));
        FAIL() << "no error";
    } catch (const EPgError& e) {
        EXPECT_TRUE(e.Message().contains(russian ? QStringLiteral("не существует") : QStringLiteral("does not exist")))
            << e.Message().toStdString();
    }
}

TEST_F(LocalServerTest, starts_with_english_messages_once_the_russian_locale_is_gone)
{
    // The cluster is made with the locales the machine has, so its settings may name the Russian
    // one. The second start then has to cope with its absence.
    LocalServer server(folder);
    server.Ensure();
    ASSERT_TRUE(server.Stop());
    // The machine's locales, without Russian.
    const QString locales = folder + QStringLiteral("/locales");
    ASSERT_TRUE(QDir().mkpath(locales));
    ASSERT_TRUE(QFile::link(QStringLiteral("/usr/lib/locale/C.utf8"), locales + QStringLiteral("/C.utf8")));
    // The C library looks for locales in this folder first, and programs started from here inherit
    // it. The link provides C.UTF-8, which the cluster itself needs.
    qputenv("LOCPATH", QFile::encodeName(locales));
    const QString chosen = LocalServer::MessagesLocale();
    QString started;
    try {
        server.Ensure();
        PgConnection c;
        c.Open(server.Params(QStringLiteral("postgres")));
        started = c.Exec(QStringLiteral("SHOW lc_messages")).TextAt(0, 0);
    } catch (const Exception& e) {
        // An exception is kept as text instead of ending the test, so that the server is stopped
        // and the variable removed first. The final comparison then fails and shows the message.
        started = e.Message();
    }
    server.Stop();
    qunsetenv("LOCPATH");
    EXPECT_EQ(chosen, QStringLiteral("C"));
    EXPECT_EQ(started, QStringLiteral("C"));
}

// A first start left unfinished in one of the states an interruption leaves.
struct Interruption {
    const char* name;
    // Receives a server object whose Ensure has not been called; it is used for its paths and user
    // name.
    void (*leave)(const LocalServer& server);
};

void PrintTo(const Interruption& c, std::ostream* os)
{
    *os << c.name;
}

// initdb as the suite ran it before its settings were written.
void MakeBareCluster(const LocalServer& server)
{
    // Under root the folder belongs to root, and initdb running as the server account could not
    // create the cluster in it.
    GiveToServerAccount(server.Folder());
    ASSERT_EQ(RunServerTool(QStringLiteral("initdb"),
                            {QStringLiteral("-D"), server.DataDir(), QStringLiteral("-U"), server.SuperUser(),
                             QStringLiteral("--auth=trust"), QStringLiteral("-E"), QStringLiteral("UTF8"),
                             QStringLiteral("--locale=C.UTF-8")}),
              0);
}

class InterruptedFirstStart : public LocalServerTest, public ::testing::WithParamInterface<Interruption> {};

TEST_P(InterruptedFirstStart, is_finished_into_a_private_server)
{
    LocalServer server(folder);
    GetParam().leave(server);
    // An assertion that fails inside the callback ends only the callback, so the broken
    // preparation is noticed here.
    if (HasFatalFailure())
        return;
    ASSERT_NO_THROW(LocalServer(folder).Ensure());
    ExpectPrivate(server);
    EXPECT_TRUE(QFileInfo::exists(server.DataDir() + QStringLiteral("/lwsuite.ready")));
    // A server left in the shared folder would still be open to other users, even with the new one
    // private.
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/shared/.s.PGSQL.5432")))
        << "nothing is left in the shared socket folder";
}

INSTANTIATE_TEST_SUITE_P(
    States, InterruptedFirstStart,
    ::testing::Values(
        Interruption{"initdb_done_but_settings_not_written", MakeBareCluster},
        Interruption{"initdb_stopped_half_way",
                     [](const LocalServer& server) {
                         // Looks like a cluster at first sight, with a version file and a base
                         // folder, but can't be started. What tells it from a finished one is the
                         // missing marker file.
                         ASSERT_TRUE(QDir().mkpath(server.DataDir() + QStringLiteral("/base")));
                         QFile f(server.DataDir() + QStringLiteral("/PG_VERSION"));
                         ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                         f.write("15\n");
                     }},
        Interruption{"started_without_private_settings_in_a_shared_socket_folder",
                     [](const LocalServer& server) {
                         MakeBareCluster(server);
                         if (::testing::Test::HasFatalFailure())
                             return;
                         // Not on the network (other tests run beside), but in a
                         // folder that every user can reach, as by default.
                         const QString shared = server.Folder() + QStringLiteral("/shared");
                         ASSERT_TRUE(QDir().mkpath(shared));
                         // Qt writes these flags as hexadecimal digits: 7 in each of the four
                         // places means read, write and enter for owner, user, group and others.
                         QFile::setPermissions(shared, QFileDevice::Permissions(0x7777));
                         // "-w" makes pg_ctl wait until the server accepts connections, so the
                         // socket is sure to exist for the check that follows. The server is left
                         // running on purpose: Ensure has to deal with it.
                         ASSERT_EQ(
                             RunServerTool(QStringLiteral("pg_ctl"),
                                           {QStringLiteral("-D"), server.DataDir(), QStringLiteral("-w"),
                                            QStringLiteral("-l"), server.Folder() + QStringLiteral("/old.log"),
                                            QStringLiteral("-o"),
                                            QStringLiteral("-c listen_addresses= -c unix_socket_directories=") + shared,
                                            QStringLiteral("start")}),
                             0);
                         ASSERT_TRUE(QFileInfo::exists(shared + QStringLiteral("/.s.PGSQL.5432")));
                     }}),
    [](const ::testing::TestParamInfo<Interruption>& info) { return std::string(info.param.name); });

// The server found in the middle of going away: killed, or shutting down
// while a program still holds a session.
struct Ending {
    const char* name;
    // PostgreSQL gives each signal a meaning: SIGTERM waits for sessions to end, SIGINT ends them
    // and shuts down, SIGQUIT stops at once without a clean shutdown. SIGKILL leaves no chance to
    // remove lock files.
    int signal;
};

void PrintTo(const Ending& c, std::ostream* os)
{
    *os << c.name;
}

class EndedServer : public LocalServerTest, public ::testing::WithParamInterface<Ending> {};

TEST_P(EndedServer, is_started_again_at_once_with_its_data)
{
    LocalServer server(folder);
    server.Ensure();
    server.EnsureDatabase(QStringLiteral("kept"), nullptr);
    // Stays open beyond the signal. In the SIGTERM case this keeps the server in its shutdown,
    // where it accepts no new sessions and doesn't end by itself.
    PgConnection session;
    session.Open(server.Params(QStringLiteral("kept")));
    const qint64 pid = Postmaster(server);
    ASSERT_GT(pid, 0);
    // There is no wait after the signal, so Ensure meets the server while it is going away.
    ASSERT_EQ(kill(static_cast<pid_t>(pid), GetParam().signal), 0);

    ASSERT_NO_THROW(LocalServer(folder).Ensure());
    ExpectPrivate(server);
    PgConnection again;
    // Opening the database made before the signal shows that the old cluster was started and not a
    // new one created.
    EXPECT_NO_THROW(again.Open(server.Params(QStringLiteral("kept"))));
}

INSTANTIATE_TEST_SUITE_P(Signals, EndedServer,
                         ::testing::Values(Ending{"killed", SIGKILL}, Ending{"quit_at_once", SIGQUIT},
                                           Ending{"shutting_down_fast", SIGINT},
                                           Ending{"waiting_for_its_sessions_to_end", SIGTERM}),
                         [](const ::testing::TestParamInfo<Ending>& info) { return std::string(info.param.name); });

// A first start killed after a delay: the program alone (a crash, a kill),
// or the whole machine with the server (a power loss).
struct Kill {
    const char* name;
    // The longest time the program gets before the kill; one that finishes sooner is not waited
    // for any further.
    int delayMs;
    bool machine;
};

void PrintTo(const Kill& c, std::ostream* os)
{
    *os << c.name;
}

class KilledFirstStart : public LocalServerTest, public ::testing::WithParamInterface<Kill> {};

TEST_P(KilledFirstStart, leads_to_a_private_server_or_a_clear_message)
{
    QProcess start;
    // Makes the program the leader of a process group of its own. The negative number in the kill
    // below then reaches the program and its children but not the test.
    start.setChildProcessModifier([] { setsid(); });
    start.start(TestServerProgram(), {QStringLiteral("ensure"), folder});
    ASSERT_TRUE(start.waitForStarted());
    const pid_t group = static_cast<pid_t>(start.processId());
    start.waitForFinished(GetParam().delayMs);
    kill(-group, SIGKILL);
    start.waitForFinished();
    LocalServer server(folder);
    // A server that has moved to a session of its own escapes the kill of the group. That is the
    // very situation of the "program" cases, while the "machine" cases end those processes too.
    if (GetParam().machine)
        for (qint64 pid : server.ServerProcesses())
            kill(static_cast<pid_t>(pid), SIGKILL);
    // Whatever runs after the kill is private already.
    if (server.IsRunning())
        ExpectPrivate(server);

    try {
        LocalServer(folder).Ensure();
        ExpectPrivate(server);
    } catch (const Exception& e) {
        // An error is an accepted outcome if it is worded for the user: four Cyrillic letters in a
        // row tell it from a bare system or library message.
        EXPECT_TRUE(e.Message().contains(QRegularExpression(QStringLiteral("[А-Яа-я]{4}"))))
            << e.Message().toStdString();
        // A server the killed program had set going may be still starting
        // or stopping on its own: what is judged is where it settles.
        QDeadlineTimer settled(30000);
        // Ends when the server runs, when none of its processes is left, or after 30 seconds.
        // Either it then runs privately or nothing of it may remain.
        while (!server.IsRunning() && !server.ServerProcesses().isEmpty() && !settled.hasExpired())
            QThread::msleep(50);
        if (server.IsRunning())
            ExpectPrivate(server);
        else
            EXPECT_TRUE(server.ServerProcesses().isEmpty());
    }
}

// The same five delays for both kinds of kill. They are spread because how far a first start gets
// in a given time depends on the machine.
INSTANTIATE_TEST_SUITE_P(Moments, KilledFirstStart,
                         ::testing::Values(Kill{"program_at_once", 0, false}, Kill{"program_after_300ms", 300, false},
                                           Kill{"program_after_1s", 1000, false},
                                           Kill{"program_after_2500ms", 2500, false},
                                           Kill{"program_after_5s", 5000, false}, Kill{"machine_at_once", 0, true},
                                           Kill{"machine_after_300ms", 300, true}, Kill{"machine_after_1s", 1000, true},
                                           Kill{"machine_after_2500ms", 2500, true},
                                           Kill{"machine_after_5s", 5000, true}),
                         [](const ::testing::TestParamInfo<Kill>& info) { return std::string(info.param.name); });

} // namespace
