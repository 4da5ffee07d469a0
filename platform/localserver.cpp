#include "platform/localserver.h"

#include "platform/exception.h"
#include "platform/pg/pgerror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <libpq-fe.h>
#include <pwd.h>
#include <unistd.h>

namespace {

constexpr int kStepTimeoutMs = 120000;

bool IsRoot()
{
    return geteuid() == 0;
}

struct RunResult {
    int exitCode = -1;
    QString output;
    bool timedOut = false;
    bool started = true;
};

// Runs a server program, as "postgres" when we are root (PostgreSQL refuses
// to run as root).
RunResult RunTool(const QString& program, const QStringList& args, int timeoutMs = kStepTimeoutMs)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    // pg_ctl keeps the server's output on the log file; the child must not
    // hold our pipes open, or reading would wait for the server to end.
    if (IsRoot())
        p.start(QStringLiteral("runuser"),
                QStringList{QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--"), program} + args);
    else
        p.start(program, args);
    RunResult r;
    if (!p.waitForStarted(10000)) {
        r.started = false;
        r.output = p.errorString();
        return r;
    }
    if (!p.waitForFinished(timeoutMs)) {
        r.timedOut = true;
        p.kill();
        p.waitForFinished(5000);
    }
    r.output = QString::fromLocal8Bit(p.readAll()).trimmed();
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return r;
}

void GiveToPostgres(const QString& path)
{
    if (!IsRoot())
        return;
    struct passwd* pw = getpwnam("postgres");
    if (!pw)
        throw Exception(
            QStringLiteral("Нет учётной записи postgres: локальный сервер базы данных не может быть запущен от root"));
    if (chown(QFile::encodeName(path).constData(), pw->pw_uid, pw->pw_gid) != 0)
        throw Exception(QStringLiteral("Не удалось передать папку %1 учётной записи postgres").arg(path));
}

QString ConfQuote(const QString& s)
{
    QString q = s;
    q.replace(u'\'', QStringLiteral("''"));
    return u'\'' + q + u'\'';
}

} // namespace

LocalServer::LocalServer(QString dataFolder) : folder_(dataFolder.isEmpty() ? DefaultFolder() : dataFolder)
{
    folder_ = QDir::cleanPath(QDir(folder_).absolutePath());
}

QString LocalServer::DefaultFolder()
{
    QByteArray env = qgetenv("LW_LOCAL_SERVER_DIR");
    if (!env.isEmpty())
        return QString::fromLocal8Bit(env);
    if (IsRoot())
        return QStringLiteral("/var/lib/lwsuite/root");
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/lwsuite/server");
}

QString LocalServer::BinFolder()
{
    QByteArray env = qgetenv("LW_PG_BINDIR");
    if (!env.isEmpty())
        return QString::fromLocal8Bit(env);
    QDir base(QStringLiteral("/usr/lib/postgresql"));
    int best = -1;
    for (const QString& d : base.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool ok = false;
        int v = d.toInt(&ok);
        if (ok && v > best && QFileInfo::exists(base.filePath(d + QStringLiteral("/bin/pg_ctl"))))
            best = v;
    }
    if (best >= 0)
        return base.filePath(QString::number(best) + QStringLiteral("/bin"));
    QString onPath = QStandardPaths::findExecutable(QStringLiteral("pg_ctl"));
    return onPath.isEmpty() ? QString() : QFileInfo(onPath).absolutePath();
}

QString LocalServer::DataDir() const
{
    return folder_ + QStringLiteral("/data");
}

QString LocalServer::SocketDir() const
{
    return folder_ + QStringLiteral("/run");
}

QString LocalServer::LogTail() const
{
    QFile f(folder_ + QStringLiteral("/server.log"));
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    qint64 size = f.size();
    if (size > 4000)
        f.seek(size - 4000);
    QStringList lines = QString::fromLocal8Bit(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    return lines.mid(qMax(0, lines.size() - 15)).join(u'\n');
}

bool LocalServer::IsRunning() const
{
    QByteArray conninfo = QStringLiteral("host=%1 port=%2 dbname=postgres user=%3 connect_timeout=5")
                              .arg(SocketDir())
                              .arg(kPort)
                              .arg(SuperUser())
                              .toUtf8();
    return PQping(conninfo.constData()) == PQPING_OK;
}

void LocalServer::InitCluster()
{
    QString bin = BinFolder();
    if (bin.isEmpty())
        throw Exception(
            QStringLiteral("Не найдены программы сервера PostgreSQL (initdb, pg_ctl). Установите пакет postgresql."));
    RunResult r =
        RunTool(bin + QStringLiteral("/initdb"), {QStringLiteral("-D"), DataDir(), QStringLiteral("-E"),
                                                  QStringLiteral("UTF8"), QStringLiteral("--locale=C.UTF-8"),
                                                  QStringLiteral("-U"), SuperUser(), QStringLiteral("--auth=trust")});
    if (!r.started || r.timedOut || r.exitCode != 0) {
        QDir(DataDir()).removeRecursively();
        throw Exception(QStringLiteral("Не удалось создать локальный сервер базы данных (initdb) в папке %1:\n%2")
                            .arg(DataDir(), r.timedOut ? QStringLiteral("программа не ответила вовремя") : r.output));
    }
    // Only the Unix socket of the server's own folder: nothing listens on the network.
    QFile conf(DataDir() + QStringLiteral("/postgresql.conf"));
    if (!conf.open(QIODevice::Append))
        throw Exception(QStringLiteral("Не удалось записать настройки локального сервера: %1").arg(conf.fileName()));
    conf.write(QStringLiteral("\nlisten_addresses = ''\nunix_socket_directories = %1\nport = %2\n"
                              "unix_socket_permissions = 0700\nfsync = on\n")
                   .arg(ConfQuote(SocketDir()))
                   .arg(kPort)
                   .toUtf8());
}

void LocalServer::Start()
{
    QString bin = BinFolder();
    QString log = folder_ + QStringLiteral("/server.log");
    RunResult r = RunTool(bin + QStringLiteral("/pg_ctl"),
                          {QStringLiteral("-D"), DataDir(), QStringLiteral("-l"), log, QStringLiteral("-w"),
                           QStringLiteral("-t"), QStringLiteral("60"), QStringLiteral("start")},
                          90000);
    if (!r.started || r.timedOut || r.exitCode != 0) {
        throw Exception(
            QStringLiteral("Не удалось запустить локальный сервер базы данных (%1):\n%2\n%3")
                .arg(DataDir(), r.timedOut ? QStringLiteral("сервер не ответил вовремя") : r.output, LogTail()));
    }
    for (int i = 0; i < 100 && !IsRunning(); ++i)
        QThread::msleep(100);
    if (!IsRunning())
        throw Exception(QStringLiteral("Локальный сервер базы данных не отвечает:\n%1").arg(LogTail()));
}

void LocalServer::Ensure()
{
    if (!QDir().mkpath(folder_))
        throw Exception(QStringLiteral("Не удалось создать папку локального сервера базы данных: %1").arg(folder_));
    // Two programs starting at once must not both create or start the server.
    QLockFile lock(folder_ + QStringLiteral("/.lock"));
    lock.setStaleLockTime(0);
    if (!lock.tryLock(180000))
        throw Exception(QStringLiteral("Локальный сервер базы данных занят другой программой: %1").arg(folder_));
    if (IsRunning())
        return;
    GiveToPostgres(folder_);
    if (!QDir().mkpath(SocketDir()))
        throw Exception(QStringLiteral("Не удалось создать папку %1").arg(SocketDir()));
    QFile::setPermissions(SocketDir(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    GiveToPostgres(SocketDir());
    if (!QFileInfo::exists(DataDir() + QStringLiteral("/PG_VERSION")))
        InitCluster();
    Start();
}

bool LocalServer::Stop()
{
    if (!QFileInfo::exists(DataDir() + QStringLiteral("/postmaster.pid")))
        return false;
    RunResult r = RunTool(BinFolder() + QStringLiteral("/pg_ctl"),
                          {QStringLiteral("-D"), DataDir(), QStringLiteral("-m"), QStringLiteral("fast"),
                           QStringLiteral("-w"), QStringLiteral("-t"), QStringLiteral("60"), QStringLiteral("stop")},
                          90000);
    return r.exitCode == 0;
}

PgParams LocalServer::Params(const QString& database) const
{
    return PgParams{{QStringLiteral("host"), SocketDir()},
                    {QStringLiteral("port"), QString::number(kPort)},
                    {QStringLiteral("dbname"), database},
                    {QStringLiteral("user"), SuperUser()},
                    {QStringLiteral("connect_timeout"), QStringLiteral("10")}};
}

void LocalServer::EnsureDatabase(const QString& database, const std::function<void(PgConnection&)>& prepare)
{
    {
        PgConnection admin;
        admin.Open(Params(QStringLiteral("postgres")));
        PgResult found = admin.ExecParams(QStringLiteral("SELECT 1 FROM pg_database WHERE datname = $1"), {database});
        if (found.RowCount() == 0) {
            try {
                admin.Exec(QStringLiteral("CREATE DATABASE %1").arg(PgQuoteIdent(database)));
            } catch (const EPgError& e) {
                // Another program created it at the same moment.
                if (e.SqlState() != QLatin1String("42P04"))
                    throw;
            }
        }
    }
    if (prepare) {
        PgConnection db;
        db.Open(Params(database));
        prepare(db);
    }
}
