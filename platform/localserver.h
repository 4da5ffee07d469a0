#pragma once

#include "platform/pg/pgconnection.h"

#include <QList>
#include <QString>

#include <functional>

// A private PostgreSQL server of one user, kept in a folder of its own and
// reached only through a Unix socket in that folder (no TCP listener).
// Ensure() creates it with initdb on first use, starts it with pg_ctl when it
// is not running, and waits until it answers; a second program that finds it
// running uses it as it is. Running as root, the server runs under the
// "postgres" account, which must be able to reach the folder.
//
// The server is never started without the settings that keep it private:
// they are given on its command line at every start and also written into
// its files, and only the owner's socket is accepted (no host lines). A
// cluster counts as made only once a marker file is written after
// everything else; a half-made one is made again. A start that fails stops
// what it started, and a server of the folder found running in any other way
// (not private, shutting down) is stopped and started again.
//
// Failures throw Exception with a Russian message that names the cause and
// what to do, with the tail of the server's log; no step waits without a limit.
class LocalServer {
public:
    // dataFolder empty: DefaultFolder().
    explicit LocalServer(QString dataFolder = QString());

    // The folder a user's private server lives in: $LW_LOCAL_SERVER_DIR, the
    // user's data folder, or for root a folder under /var/lib that the
    // "postgres" account can reach. (scripts/stop-server finds it the same way.)
    static QString DefaultFolder();
    // The folder of the server programs (initdb, pg_ctl) of a major version
    // (0: the newest installed): $LW_PG_BINDIR when set, else
    // <installed>/N/bin, else for the newest the folder of pg_ctl on PATH.
    // Empty when that version is not installed.
    static QString BinFolder(int majorVersion = 0, const QString& installed = QStringLiteral("/usr/lib/postgresql"));
    // The locale of the server's messages: Russian where the machine has the
    // Russian locale, otherwise C (English).
    static QString MessagesLocale();

    const QString& Folder() const { return folder_; }
    QString DataDir() const;
    QString SocketDir() const;
    QString SuperUser() const { return QStringLiteral("postgres"); }
    static constexpr int kPort = 5432;
    // The port of the server, its socket's as well: kPort unless
    // AlsoListen() gave another.
    int Port() const { return port_; }
    // For the throwaway server of a test run alone, set before Ensure():
    // besides its private socket the server listens on the address (an IPv4
    // address such as 127.0.0.1) at the port and takes password logins from
    // there, as a central server does; the superuser, who has no password,
    // still comes in only through the socket.
    void AlsoListen(const QString& address, int port);
    // The major version the cluster was made with; 0 when there is none.
    int ClusterVersion() const;
    // The processes that run in the cluster's folder (the server and its
    // children, also those of a server that was killed and is going away).
    QList<qint64> ServerProcesses() const;

    void Ensure();
    // True when the server answers on its private socket.
    bool IsRunning() const;
    // Stops the server (fast shutdown; immediate when that fails); false when
    // it was not running.
    bool Stop();

    // Connection parameters for a database of this server.
    PgParams Params(const QString& database) const;

    // Creates the database when it does not exist; prepare() then runs on a
    // connection to it, whether it was just created or found (the schema
    // routine is idempotent).
    void EnsureDatabase(const QString& database, const std::function<void(PgConnection&)>& prepare);

private:
    void CheckFolder() const;
    void PrepareCluster();
    void InitCluster(const QString& bin);
    void WritePrivateSettings() const;
    QString ServerBin() const;
    // Stops a server of this folder that is still running but not as it must
    // (not private, shutting down), waits for a killed one to go away, and
    // removes a lock file that no server of this folder holds.
    void ClearOldServer(const QString& bin);
    void Start(const QString& bin);
    bool StopWith(const QString& bin, const QString& mode);
    // Empty when the running server is reachable only through its private
    // socket; otherwise what is wrong. Throws when it takes no session.
    QString PrivacyFault() const;
    // True when a server runs here that may be used as it is.
    bool RunsPrivately() const;
    QString LogTail() const;

    QString folder_;
    QString address_;
    int port_ = kPort;
};
