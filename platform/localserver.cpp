#include "platform/localserver.h"

#include "platform/exception.h"
#include "platform/pg/pgerror.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <libpq-fe.h>
#include <locale.h>
#include <pwd.h>
#include <unistd.h>

namespace {

constexpr int kStepTimeoutMs = 120000;
// Written last when a cluster is made: a cluster without it is half-made.
const char* const kReadyMarker = "lwsuite.ready";
const char* const kSettingsHeader = "# The suite's private server: only its owner's socket, no network.";
const char* const kRussianMessages = "ru_RU.UTF-8";
// The longest path of a Unix socket, with its closing zero.
constexpr int kSocketPathMax = 108;

bool IsRoot()
{
    return geteuid() == 0;
}

QString CurrentUserName()
{
    const struct passwd* pw = getpwuid(geteuid());
    return pw ? QString::fromLocal8Bit(pw->pw_name) : QString::number(geteuid());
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

bool Succeeded(const RunResult& r)
{
    return r.started && !r.timedOut && r.exitCode == 0;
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

// pg_ctl hands the server's options to /bin/sh.
QString ShellQuote(const QString& s)
{
    QString q = s;
    q.replace(u'\'', QStringLiteral("'\\''"));
    return u'\'' + q + u'\'';
}

// Writes the file and forces it, and the folder's entry of it, to the disk:
// what the next start relies on must survive a power loss.
void WriteDurably(const QString& path, const QByteArray& text, bool append)
{
    QFile f(path);
    if (!f.open(append ? QIODevice::Append : (QIODevice::WriteOnly | QIODevice::Truncate))
        || f.write(text) != text.size() || !f.flush() || fsync(f.handle()) != 0)
        throw Exception(QStringLiteral("Не удалось записать файл локального сервера базы данных: %1 (%2)")
                            .arg(path, f.errorString()));
    f.close();
    const int dir = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        fsync(dir);
        ::close(dir);
    }
}

// Written last, once everything the cluster needs is on the disk.
void MarkReady(const QString& dataDir)
{
    const QString marker = dataDir + u'/' + QLatin1String(kReadyMarker);
    WriteDurably(marker, "made\n", false);
    GiveToPostgres(marker);
}

bool ProcessAlive(qint64 pid)
{
    return pid > 0 && (kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

QString ProcessLink(qint64 pid, const char* which)
{
    char buf[4096];
    const QByteArray link = "/proc/" + QByteArray::number(pid) + '/' + which;
    const ssize_t n = readlink(link.constData(), buf, sizeof buf - 1);
    return n > 0 ? QFile::decodeName(QByteArray(buf, static_cast<int>(n))) : QString();
}

// True for a server process (the postmaster or one of its children) that
// runs in the folder: the server works in its data folder. Other programs
// that merely stand in the folder (a shell) are none of its.
bool IsServerOf(qint64 pid, const QString& dataDir)
{
    return ProcessLink(pid, "cwd") == dataDir && QFileInfo(ProcessLink(pid, "exe")).fileName() == u"postgres";
}

// The server process named in the folder's lock file; 0 when there is none.
qint64 PidFileProcess(const QString& dataDir)
{
    QFile f(dataDir + QStringLiteral("/postmaster.pid"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    return QString::fromLatin1(f.readLine()).trimmed().toLongLong();
}

// The major version of the server programs in a folder, from postgres --version.
int ToolMajor(const QString& bin)
{
    QProcess p;
    p.start(bin + QStringLiteral("/postgres"), {QStringLiteral("--version")});
    if (!p.waitForFinished(10000))
        return 0;
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("\\)\\s+(\\d+)")).match(QString::fromLatin1(p.readAll()));
    return m.hasMatch() ? m.captured(1).toInt() : 0;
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

QString LocalServer::BinFolder(int majorVersion, const QString& installed)
{
    QByteArray env = qgetenv("LW_PG_BINDIR");
    if (!env.isEmpty())
        return QString::fromLocal8Bit(env);
    QDir base(installed);
    auto hasTools = [&](int v) {
        return QFileInfo::exists(base.filePath(QString::number(v) + QStringLiteral("/bin/pg_ctl")));
    };
    int chosen = -1;
    if (majorVersion > 0) {
        // A cluster runs only under the version that made it: a newer one
        // installed beside it refuses its files.
        if (hasTools(majorVersion))
            chosen = majorVersion;
    } else {
        for (const QString& d : base.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            bool ok = false;
            int v = d.toInt(&ok);
            if (ok && v > chosen && hasTools(v))
                chosen = v;
        }
    }
    if (chosen >= 0)
        return base.filePath(QString::number(chosen) + QStringLiteral("/bin"));
    QString onPath = QStandardPaths::findExecutable(QStringLiteral("pg_ctl"));
    if (onPath.isEmpty())
        return QString();
    QString folder = QFileInfo(onPath).absolutePath();
    if (majorVersion > 0 && ToolMajor(folder) != majorVersion)
        return QString();
    return folder;
}

QString LocalServer::MessagesLocale()
{
    // Asked of the C library, as the server asks it: a locale named in the
    // server's settings that the machine lacks would stop it from starting.
    locale_t russian = newlocale(LC_MESSAGES_MASK, kRussianMessages, locale_t(nullptr));
    if (!russian)
        return QStringLiteral("C");
    freelocale(russian);
    return QString::fromLatin1(kRussianMessages);
}

QString LocalServer::DataDir() const
{
    return folder_ + QStringLiteral("/data");
}

QString LocalServer::SocketDir() const
{
    return folder_ + QStringLiteral("/run");
}

int LocalServer::ClusterVersion() const
{
    QFile f(DataDir() + QStringLiteral("/PG_VERSION"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    return QString::fromLatin1(f.readLine()).trimmed().toInt();
}

QList<qint64> LocalServer::ServerProcesses() const
{
    QList<qint64> found;
    const QString data = QFileInfo(DataDir()).canonicalFilePath();
    if (data.isEmpty())
        return found;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool ok = false;
        const qint64 pid = entry.toLongLong(&ok);
        if (ok && IsServerOf(pid, data))
            found.append(pid);
    }
    return found;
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
                              .arg(port_)
                              .arg(SuperUser())
                              .toUtf8();
    return PQping(conninfo.constData()) == PQPING_OK;
}

QString LocalServer::PrivacyFault() const
{
    PgConnection c;
    c.Open(Params(QStringLiteral("postgres")));
    const QString listen = c.Exec(QStringLiteral("SHOW listen_addresses")).TextAt(0, 0).trimmed();
    QString sockets = c.Exec(QStringLiteral("SHOW unix_socket_directories")).TextAt(0, 0).trimmed();
    const QString mode = c.Exec(QStringLiteral("SHOW unix_socket_permissions")).TextAt(0, 0).trimmed();
    if (sockets.size() > 1 && sockets.startsWith(u'"') && sockets.endsWith(u'"'))
        sockets = sockets.mid(1, sockets.size() - 2);
    if (listen != address_)
        return QStringLiteral("сервер принимает соединения по сети (%1)").arg(listen);
    if (QDir::cleanPath(sockets) != SocketDir())
        return QStringLiteral("сервер открыт в общей папке сокетов (%1)").arg(sockets);
    if (mode != QLatin1String("0700"))
        return QStringLiteral("сокет сервера доступен другим пользователям (%1)").arg(mode);
    return QString();
}

void LocalServer::CheckFolder() const
{
    const QString user = CurrentUserName();
    if (!QDir().mkpath(folder_))
        throw Exception(QStringLiteral("Не удалось создать папку локального сервера базы данных: %1. "
                                       "Проверьте, что у учётной записи %2 есть право записи в неё.")
                            .arg(folder_, user));
    if (access(QFile::encodeName(folder_).constData(), W_OK | X_OK) != 0)
        throw Exception(QStringLiteral("Нет права записи в папку локального сервера базы данных: %1 (%2). "
                                       "Сервер в ней не запущен, а запустить его без этого права нельзя. "
                                       "Дайте учётной записи %3 право записи в эту папку.")
                            .arg(folder_, QString::fromLocal8Bit(strerror(errno)), user));
}

void LocalServer::WritePrivateSettings() const
{
    // The same settings go on the server's command line at every start; in
    // the files they keep a server started by hand private as well.
    const QString conf = DataDir() + QStringLiteral("/postgresql.conf");
    QFile existing(conf);
    const bool written = existing.open(QIODevice::ReadOnly) && existing.readAll().contains(kSettingsHeader);
    existing.close();
    if (!written)
        WriteDurably(conf,
                     QStringLiteral("\n%1\nlisten_addresses = %4\nunix_socket_directories = %2\nport = %3\n"
                                    "unix_socket_permissions = 0700\nfsync = on\n")
                         .arg(QLatin1String(kSettingsHeader), ConfQuote(SocketDir()))
                         .arg(port_)
                         .arg(ConfQuote(address_))
                         .toUtf8(),
                     true);
    // Only the owner's socket, whose folder nobody else can enter; no host
    // line, so that nothing is accepted over the network whatever listens.
    QByteArray hba("# Only the Unix socket in the private folder (mode 0700) reaches this server.\n"
                   "local all all trust\n"
                   "local replication all trust\n");
    if (!address_.isEmpty())
        hba += QStringLiteral("host all all %1/32 scram-sha-256\n").arg(address_).toUtf8();
    WriteDurably(DataDir() + QStringLiteral("/pg_hba.conf"), hba, false);
}

void LocalServer::PrepareCluster()
{
    const QString data = DataDir();
    if (QFileInfo::exists(data + u'/' + QLatin1String(kReadyMarker)))
        return;
    if (QFileInfo::exists(data + QStringLiteral("/PG_VERSION"))
        && QFileInfo::exists(data + QStringLiteral("/postmaster.opts"))) {
        // A cluster that has run but bears no marker was made by an earlier
        // version of the suite: it holds the user's data, so it is kept and
        // given the private settings.
        WritePrivateSettings();
        MarkReady(data);
        return;
    }
    // Anything else was left by a first start that did not finish: nothing
    // of the user's is in it, and nothing says it is complete.
    if (QFileInfo::exists(data) && !QDir(data).removeRecursively())
        throw Exception(
            QStringLiteral("Не удалось удалить недоделанный локальный сервер базы данных: %1. Удалите эту папку.")
                .arg(data));
    const QString bin = BinFolder();
    if (bin.isEmpty() || !QFileInfo::exists(bin + QStringLiteral("/initdb")))
        throw Exception(QStringLiteral("Не найдены программы сервера PostgreSQL (initdb, pg_ctl)%1. "
                                       "Установите пакет postgresql.")
                            .arg(bin.isEmpty() ? QString() : QStringLiteral(" в папке ") + bin));
    InitCluster(bin);
}

void LocalServer::InitCluster(const QString& bin)
{
    RunResult r = RunTool(bin + QStringLiteral("/initdb"),
                          {QStringLiteral("-D"), DataDir(), QStringLiteral("-E"), QStringLiteral("UTF8"),
                           QStringLiteral("--locale=C.UTF-8"), QStringLiteral("--lc-messages=C"), QStringLiteral("-U"),
                           SuperUser(), QStringLiteral("--auth-local=trust"), QStringLiteral("--auth-host=reject")});
    if (!Succeeded(r)) {
        QDir(DataDir()).removeRecursively();
        throw Exception(QStringLiteral("Не удалось создать локальный сервер базы данных (initdb) в папке %1:\n%2")
                            .arg(DataDir(), r.timedOut ? QStringLiteral("программа не ответила вовремя") : r.output));
    }
    WritePrivateSettings();
    MarkReady(DataDir());
}

QString LocalServer::ServerBin() const
{
    const int version = ClusterVersion();
    const QString bin = BinFolder(version);
    // A folder named by LW_PG_BINDIR is taken as it is written: a wrong one
    // must say what is missing rather than fail to start a program there.
    if (!bin.isEmpty() && QFileInfo::exists(bin + QStringLiteral("/pg_ctl")))
        return bin;
    const QString where = bin.isEmpty() ? QString() : QStringLiteral(" в папке ") + bin;
    if (version <= 0)
        throw Exception(QStringLiteral("Не найдены программы сервера PostgreSQL (initdb, pg_ctl)%1. Установите пакет "
                                       "postgresql.")
                            .arg(where));
    throw Exception(QStringLiteral("Локальный сервер базы данных в папке %1 создан PostgreSQL %2, а программы этой "
                                   "версии не найдены%3. Установите пакет postgresql-%2.")
                        .arg(DataDir())
                        .arg(version)
                        .arg(where));
}

bool LocalServer::StopWith(const QString& bin, const QString& mode)
{
    return Succeeded(RunTool(bin + QStringLiteral("/pg_ctl"),
                             {QStringLiteral("-D"), DataDir(), QStringLiteral("-m"), mode, QStringLiteral("-w"),
                              QStringLiteral("-t"), QStringLiteral("60"), QStringLiteral("stop")},
                             90000));
}

void LocalServer::ClearOldServer(const QString& bin)
{
    const QString data = QFileInfo(DataDir()).canonicalFilePath();
    const qint64 pid = PidFileProcess(DataDir());
    if (ProcessAlive(pid) && IsServerOf(pid, data)) {
        // A server of this folder that does not answer privately: not
        // private, still starting, or shutting down. It is started anew.
        if (!StopWith(bin, QStringLiteral("fast")))
            StopWith(bin, QStringLiteral("immediate"));
    }
    // A killed server's processes take a moment to notice and end; the new
    // server could not start while they hold the old shared memory.
    QDeadlineTimer deadline(30000);
    QList<qint64> left = ServerProcesses();
    while (!left.isEmpty() && !deadline.hasExpired()) {
        QThread::msleep(100);
        left = ServerProcesses();
    }
    if (!left.isEmpty()) {
        QStringList pids;
        for (qint64 pid : left)
            pids << QString::number(pid);
        throw Exception(QStringLiteral("В папке %1 ещё работают процессы прежнего сервера базы данных (%2). "
                                       "Завершите их или перезагрузите компьютер.")
                            .arg(DataDir(), pids.join(QStringLiteral(", "))));
    }
    // Nothing runs in the folder now: the lock files are stale, whoever has
    // their process number today.
    QFile::remove(DataDir() + QStringLiteral("/postmaster.pid"));
    const QString socket = SocketDir() + QStringLiteral("/.s.PGSQL.") + QString::number(port_);
    QFile::remove(socket + QStringLiteral(".lock"));
    QFile::remove(socket);
}

void LocalServer::Start(const QString& bin)
{
    const QString socket = SocketDir() + QStringLiteral("/.s.PGSQL.") + QString::number(port_);
    if (QFile::encodeName(socket).size() >= kSocketPathMax)
        throw Exception(QStringLiteral("Путь к папке локального сервера базы данных слишком длинный для его сокета "
                                       "(не более %1 байт): %2. Задайте более короткую папку в LW_LOCAL_SERVER_DIR.")
                            .arg(kSocketPathMax - 1)
                            .arg(socket));
    if (SocketDir().contains(u'"'))
        throw Exception(QStringLiteral("В пути к папке локального сервера базы данных не должно быть кавычек: %1")
                            .arg(SocketDir()));
    // Given on the command line, these win over anything in the server's
    // files: the server is private from its first instant.
    const QStringList settings{QStringLiteral("listen_addresses=%1").arg(address_),
                               QStringLiteral("unix_socket_directories=\"%1\"").arg(SocketDir()),
                               QStringLiteral("port=%1").arg(port_), QStringLiteral("unix_socket_permissions=0700"),
                               QStringLiteral("lc_messages=%1").arg(MessagesLocale())};
    QStringList options;
    for (const QString& s : settings)
        options << QStringLiteral("-c") << ShellQuote(s);
    const QString log = folder_ + QStringLiteral("/server.log");
    RunResult r =
        RunTool(bin + QStringLiteral("/pg_ctl"),
                {QStringLiteral("-D"), DataDir(), QStringLiteral("-l"), log, QStringLiteral("-w"), QStringLiteral("-t"),
                 QStringLiteral("120"), QStringLiteral("-o"), options.join(u' '), QStringLiteral("start")},
                150000);
    auto fail = [&](const QString& what) {
        // Whatever did start must not stay behind unwatched.
        if (!ServerProcesses().isEmpty() && !StopWith(bin, QStringLiteral("fast")))
            StopWith(bin, QStringLiteral("immediate"));
        throw Exception(QStringLiteral("Не удалось запустить локальный сервер базы данных (%1):\n%2\n%3")
                            .arg(DataDir(), what, LogTail()));
    };
    if (!Succeeded(r))
        fail(r.timedOut ? QStringLiteral("сервер не ответил вовремя") : r.output);
    for (int i = 0; i < 100 && !IsRunning(); ++i)
        QThread::msleep(100);
    if (!IsRunning())
        fail(QStringLiteral("сервер не отвечает"));
    QString fault;
    try {
        fault = PrivacyFault();
    } catch (const Exception& e) {
        fault = e.Message();
    }
    if (!fault.isEmpty())
        fail(fault);
}

bool LocalServer::RunsPrivately() const
{
    if (!IsRunning())
        return false;
    try {
        return PrivacyFault().isEmpty();
    } catch (const Exception&) {
        // It answers on the private socket but takes no session now (all
        // slots taken, say): it was started private, and stopping it
        // would end the sessions of the user's other programs. The
        // program's own connection reports what is wrong.
        return true;
    }
}

void LocalServer::Ensure()
{
    // A server that already runs needs nothing written in its folder: it
    // serves even when the folder has become read-only since it started.
    if (access(QFile::encodeName(folder_).constData(), W_OK | X_OK) != 0 && RunsPrivately())
        return;
    CheckFolder();
    // Two programs starting at once must not both create or start the server.
    QLockFile lock(folder_ + QStringLiteral("/.lock"));
    lock.setStaleLockTime(0);
    if (!lock.tryLock(180000)) {
        if (lock.error() == QLockFile::LockFailedError) {
            qint64 pid = 0;
            QString host;
            QString app;
            lock.getLockInfo(&pid, &host, &app);
            throw Exception(QStringLiteral("Локальный сервер базы данных занят другой программой (%1, процесс %2): "
                                           "%3. Дождитесь её завершения или закройте её.")
                                .arg(app.isEmpty() ? QStringLiteral("?") : app)
                                .arg(pid)
                                .arg(folder_));
        }
        throw Exception(QStringLiteral("Не удалось занять папку локального сервера базы данных: %1. "
                                       "Проверьте, что у учётной записи %2 есть право записи в неё.")
                            .arg(folder_, CurrentUserName()));
    }
    if (RunsPrivately())
        return;
    GiveToPostgres(folder_);
    if (!QDir().mkpath(SocketDir()))
        throw Exception(QStringLiteral("Не удалось создать папку %1").arg(SocketDir()));
    QFile::setPermissions(SocketDir(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    GiveToPostgres(SocketDir());
    PrepareCluster();
    const QString bin = ServerBin();
    ClearOldServer(bin);
    Start(bin);
}

bool LocalServer::Stop()
{
    if (!QFileInfo::exists(DataDir() + QStringLiteral("/postmaster.pid")))
        return false;
    QString bin = BinFolder(ClusterVersion());
    if (bin.isEmpty())
        bin = BinFolder();
    return StopWith(bin, QStringLiteral("fast")) || StopWith(bin, QStringLiteral("immediate"));
}

void LocalServer::AlsoListen(const QString& address, int port)
{
    address_ = address;
    port_ = port;
}

PgParams LocalServer::Params(const QString& database) const
{
    return PgParams{{QStringLiteral("host"), SocketDir()},
                    {QStringLiteral("port"), QString::number(port_)},
                    {QStringLiteral("dbname"), database},
                    {QStringLiteral("user"), SuperUser()},
                    {QStringLiteral("connect_timeout"), QStringLiteral("10")}};
}

void LocalServer::EnsureDatabase(const QString& database, const std::function<void(PgConnection&)>& prepare)
{
    // Every start passes here: the database's own session answers whether
    // it exists, and the maintenance session is opened only to create it.
    PgConnection db;
    try {
        db.Open(Params(database));
    } catch (const EPgError&) {
        {
            PgConnection admin;
            admin.Open(Params(QStringLiteral("postgres")));
            PgResult found =
                admin.ExecParams(QStringLiteral("SELECT 1 FROM pg_database WHERE datname = $1"), {database});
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
        db.Open(Params(database));
    }
    if (prepare)
        prepare(db);
}
