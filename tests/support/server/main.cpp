// Starts and stops the throwaway database server of a test run.
//   lw_testserver start <info-file>   creates a server in a fresh temporary
//                                     folder, builds the template database
//                                     from the schema, writes <info-file>
//   lw_testserver stop <info-file>    stops that server and removes its folder
//   lw_testserver ensure <folder>     creates or starts a private server in
//                                     folder, as a program does at its start
//                                     (tests interrupt it there)
#include "libmain/db/schema.h"
#include "libmain/db/serverroles.h"
#include "platform/exception.h"
#include "platform/localserver.h"
#include "platform/pg/pgconnection.h"
#include "tests/support/freeport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <cstdio>
#include <cstdlib>
#include <linux/magic.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace {

const char* const kTemplate = "lw_template";
// Tests that reach a database as a user of a central server does come in
// over TCP on the loopback address with a login and password.
const char* const kNetworkHost = "127.0.0.1";

QString ReadFolder(const QString& info)
{
    QSettings s(info, QSettings::IniFormat);
    return s.value(QStringLiteral("folder")).toString();
}

// Where the server's folder goes: the machine's shared-memory file system
// when it has room, else the temporary folder. Every test's database is a
// copy of the template's some 860 files, made and removed again, and on a
// disk's file system creating and removing them costs the server's kernel
// 60–70 % more processor than in memory. Nothing of the server need
// outlive the run.
QString ServerParent()
{
    constexpr unsigned long long kRoomNeeded = 2ULL << 30; // a run of six jobs held some 130 MB
    const char* const shm = "/dev/shm";
    struct statfs fs {};
    if (statfs(shm, &fs) == 0 && fs.f_type == TMPFS_MAGIC
        && static_cast<unsigned long long>(fs.f_bavail) * fs.f_bsize >= kRoomNeeded && access(shm, W_OK | X_OK) == 0)
        return QString::fromLatin1(shm);
    return QDir::tempPath();
}

void StopAt(const QString& folder)
{
    if (folder.isEmpty() || !QFileInfo::exists(folder))
        return;
    LocalServer(folder).Stop();
    QDir(folder).removeRecursively();
}

// The server lives for one test run and its folder goes after it: nothing it
// writes need survive a crash of the machine. Without waiting for the disk,
// creating and dropping a database per test costs a fraction of what it did
// (dropping one forces a checkpoint). Its dates are those of the test
// processes, whose zone is pinned (isolation.h): a server on the machine's
// own zone would give another CURRENT_DATE in the hours around midnight.
// The server's work in a run is making and dropping a database per test
// (a third to a half of it) and starting a few sessions in each; what each
// session pays is cut where the tests lose nothing:
// - no autovacuum: its workers start sessions of their own in the tests'
//   databases, which live for seconds and are dropped unvacuumed anyway;
// - small shared buffers: a session faults in every page of shared memory
//   it touches, and the tables it looks buffers up in grow with the pool;
//   a test's database is some 11 MB, and the machine's file cache holds
//   what the pool does not;
// - no JIT compiling: no test's statement is worth it, and loading the
//   compiler would cost the session that first tries;
// - PL/pgSQL loaded once by the server at its start: every session of the
//   program calls a function in it at once (its registration), and loading
//   it into each new process cost that call a third of its processor time.
// The server is restarted once for these to take effect.
void MakeThrowaway(LocalServer& server)
{
    {
        PgConnection admin;
        admin.Open(server.Params(QStringLiteral("postgres")));
        for (const char* setting :
             {"fsync = off", "full_page_writes = off", "synchronous_commit = off", "timezone = 'Europe/Moscow'",
              "autovacuum = off", "shared_buffers = '16MB'", "jit = off", "shared_preload_libraries = 'plpgsql'"})
            admin.Exec(QStringLiteral("ALTER SYSTEM SET %1").arg(QLatin1String(setting)));
    }
    server.Stop();
    server.Ensure();
}

int Start(const QString& info)
{
    StopAt(ReadFolder(info)); // a server left over by an interrupted run
    QByteArray tmpl = ServerParent().toLocal8Bit() + "/lwtest-XXXXXX";
    if (!mkdtemp(tmpl.data())) {
        std::fprintf(stderr, "cannot create a temporary folder\n");
        return 1;
    }
    QString folder = QString::fromLocal8Bit(tmpl);
    LocalServer server(folder);
    const int port = FreeLoopbackPort();
    if (port <= 0) {
        std::fprintf(stderr, "no free port on %s\n", kNetworkHost);
        return 1;
    }
    server.AlsoListen(QString::fromLatin1(kNetworkHost), port);
    server.Ensure();
    MakeThrowaway(server);
    // As the superuser of an organisation's server does once: the suite's
    // roles and template; the tests' template is a database made from it,
    // owned by the schema's owner as the administrators make theirs.
    {
        PgConnection admin;
        admin.Open(server.Params(QStringLiteral("postgres")));
        EnsureSuiteTemplate(admin);
        admin.Exec(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2 OWNER %3")
                       .arg(QString::fromLatin1(kTemplate), QString::fromLatin1(kSuiteTemplate),
                            QString::fromLatin1(kSchemaOwnerRole)));
    }
    server.EnsureDatabase(QString::fromLatin1(kTemplate), [](PgConnection& db) { PrepareDatabase(db); });
    QDir().mkpath(QFileInfo(info).absolutePath());
    QSettings s(info, QSettings::IniFormat);
    s.setValue(QStringLiteral("folder"), folder);
    s.setValue(QStringLiteral("host"), server.SocketDir());
    s.setValue(QStringLiteral("port"), server.Port());
    s.setValue(QStringLiteral("networkhost"), QString::fromLatin1(kNetworkHost));
    s.setValue(QStringLiteral("user"), server.SuperUser());
    s.setValue(QStringLiteral("template"), QString::fromLatin1(kTemplate));
    s.sync();
    std::printf("test database server at %s, and %s:%d\n", qPrintable(server.SocketDir()), kNetworkHost, port);
    return 0;
}

int Stop(const QString& info)
{
    StopAt(ReadFolder(info));
    QFile::remove(info);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: lw_testserver start|stop <info-file> | ensure <folder>\n");
        return 2;
    }
    QString cmd = QString::fromLocal8Bit(argv[1]);
    QString info = QString::fromLocal8Bit(argv[2]);
    try {
        if (cmd == QLatin1String("start"))
            return Start(info);
        if (cmd == QLatin1String("stop"))
            return Stop(info);
        if (cmd == QLatin1String("ensure")) {
            LocalServer(info).Ensure();
            return 0;
        }
    } catch (const Exception& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.Message()));
        return 1;
    }
    std::fprintf(stderr, "unknown command %s\n", argv[1]);
    return 2;
}
