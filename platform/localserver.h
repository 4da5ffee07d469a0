#pragma once

#include "platform/pg/pgconnection.h"

#include <QString>

#include <functional>

// A private PostgreSQL server of one user, kept in a folder of its own and
// reached only through a Unix socket in that folder (no TCP listener).
// Ensure() creates it with initdb on first use, starts it with pg_ctl when it
// is not running, and waits until it answers; a second program that finds it
// running uses it as it is. Running as root, the server runs under the
// "postgres" account, which must be able to reach the folder.
// Failures throw Exception with a Russian message and the tail of the
// server's log; no step waits without a limit.
class LocalServer {
public:
    // dataFolder empty: DefaultFolder().
    explicit LocalServer(QString dataFolder = QString());

    // The folder a user's private server lives in: the user's data folder, or
    // for root a folder under /var/lib that the "postgres" account can reach.
    static QString DefaultFolder();
    // The folder of the server programs (initdb, pg_ctl): $LW_PG_BINDIR, the
    // newest /usr/lib/postgresql/N/bin, or the folder of pg_ctl on PATH.
    static QString BinFolder();

    const QString& Folder() const { return folder_; }
    QString DataDir() const;
    QString SocketDir() const;
    QString SuperUser() const { return QStringLiteral("postgres"); }
    static constexpr int kPort = 5432;

    void Ensure();
    bool IsRunning() const;
    // Stops the server (fast shutdown); false when it was not running.
    bool Stop();

    // Connection parameters for a database of this server.
    PgParams Params(const QString& database) const;

    // Creates the database when it does not exist; prepare() then runs on a
    // connection to it, whether it was just created or found (the schema
    // routine is idempotent).
    void EnsureDatabase(const QString& database, const std::function<void(PgConnection&)>& prepare);

private:
    void InitCluster();
    void Start();
    QString LogTail() const;

    QString folder_;
};
