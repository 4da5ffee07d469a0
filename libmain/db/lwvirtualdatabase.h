#pragma once

#include "platform/pg/pgconnection.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class TLwQuery;
class TLwDatabase;
class TLwVirtualDatabase;
// What the layers above keep on every connection. Each layer installs the
// hooks that make and free its part as the program starts; this layer only
// holds the pointers and never looks inside.
class TUsrRights;    // the user's rights tree
class TRefListClass; // the connection's reference books
class TTableRecList; // the connection's table-record templates

// Finds the connection parameters and time-outs (seconds) of an alias.
// Throws Exception when the alias is unknown.
using TAliasResolver = std::function<PgParams(const QString& alias, int& commandTimeout, int& connectTimeout)>;
// Installs the resolver SetAliasName uses (nullptr: the built-in one, which
// knows only the alias "" or "Default": the private local server). Returns the
// previous one.
TAliasResolver SetAliasResolver(TAliasResolver resolver);

// What the rights layer does for every connection, installed by it as the
// program starts; without it a connection has no rights tree.
struct TConnectionRightsHooks {
    TUsrRights* (*Make)(TLwVirtualDatabase* database) = nullptr;
    void (*Free)(TUsrRights* rights) = nullptr;
    // Loads the user's rights after the connect step read the user.
    void (*Load)(TUsrRights& rights, const TLwDatabase& database) = nullptr;
    // Empties the tree when the connection closes.
    void (*Deactivate)(TUsrRights& rights) = nullptr;
};

// What the reference-book layer does for every connection, installed by it
// as the program starts; without it a connection has no book list.
struct TConnectionRefListHooks {
    TRefListClass* (*Make)(TLwVirtualDatabase* database) = nullptr;
    void (*Free)(TRefListClass* list) = nullptr;
};

// A connection to the database, found by queries and settings through its
// DatabaseName. It joins DatabaseList when created and leaves it when
// destroyed. Not thread-safe: one thread uses a connection.
class TLwVirtualDatabase {
public:
    TLwVirtualDatabase();
    virtual ~TLwVirtualDatabase();
    TLwVirtualDatabase(const TLwVirtualDatabase&) = delete;
    TLwVirtualDatabase& operator=(const TLwVirtualDatabase&) = delete;

    const QString& ComponentName() const { return componentName_; }
    void SetComponentName(const QString& name) { componentName_ = name; }
    const QString& DatabaseName() const { return databaseName_; }
    void SetDatabaseName(const QString& name) { databaseName_ = name; }

    // Connection settings; each setter throws Exception "Невозможно сменить
    // состояние при открытой базе" while the connection is open.
    const QString& AliasName() const { return aliasName_; }
    void SetAliasName(const QString& alias);
    void SetConnectParams(const PgParams& params);
    const PgParams& Params() const { return params_; }
    const QString& LoginName() const { return loginName_; }
    void SetLoginName(const QString& login);
    const QString& Password() const { return password_; }
    void SetPassword(const QString& password);
    // Takes the connection settings of another database object (parameters,
    // login, password the user typed, time-outs): a second session of the
    // same user, to the same server under the same login.
    void ConnectLike(const TLwVirtualDatabase& other);
    bool WithRights() const { return withRights_; }
    void SetWithRights(bool on);
    void CheckInactive() const;

    // Seconds: statement time-out of the session (0 none) and connect time-out.
    int CommandTimeout() const { return commandTimeout_; }
    void SetCommandTimeout(int seconds) { commandTimeout_ = seconds; }
    int ConnectionTimeout() const { return connectionTimeout_; }
    void SetConnectionTimeout(int seconds) { connectionTimeout_ = seconds; }

    // Opens the connection and runs the connect step (DoConnect); on failure
    // the connection is closed again and the error passes on.
    void Open();
    void Close();
    bool Connected() const;
    void SetConnected(bool on) { on ? Open() : Close(); }
    // Reopens a lost connection in place: only the session prologue runs and
    // the session is registered again and the document locks this program
    // held on it are taken again. Throws EQueryException when the server
    // does not answer. Reconnecting is set meanwhile.
    void Reconnect();

    // The temporary tables that later statements of the session expect (a
    // window's working table, a session's list): the statements that make
    // one, kept under its name, run again on the new session after a
    // reconnect, as the old session's tables went with it. Forget it when
    // the table is dropped.
    void KeepSessionTable(const QString& name, const QStringList& statements);
    void ForgetSessionTable(const QString& name);

    // The connection as such. Facts and statements go through Query().
    PgConnection& Connection() { return connection_; }
    TLwQuery& Query() { return *query_; }

    // Always true: a PostgreSQL connection is the server connection whose
    // facts are read (the role the old OLE DB provider check tested for).
    bool IsSqlOleDb() const { return true; }
    // Integrated security is a connection without a password over the local
    // socket, the server trusting the operating-system user (peer or trust).
    bool IsIntegratedSecurity() const;

    // Set when the user declined to reconnect after a lost connection.
    bool Lost = false;
    // Set while a lost connection is being reopened.
    bool Reconnecting = false;
    QString ServerVersionText;
    QString ServerName;
    QString DbName;

    static inline TConnectionRightsHooks RightsHooks;
    static inline TConnectionRefListHooks RefListHooks;

    // The user's rights tree, owned; created with the connection, loaded by
    // the connect step of TLwDatabase and emptied when the connection closes.
    std::unique_ptr<TUsrRights, void (*)(TUsrRights*)> Rights{nullptr, &FreeRights};
    // The connection's reference books; created with the connection, owned
    // and freed by it.
    TRefListClass* RefList = nullptr;
    TTableRecList* TableRecList = nullptr;
    // Frees TableRecList when the connection object goes; installed by the
    // record layer when it creates a list.
    static inline void (*FreeTableRecList)(TTableRecList* list) = nullptr;

protected:
    virtual void DoConnect();
    virtual void DoDisconnect();
    // The statements every session runs first (statement time-out).
    void RunSessionPrologue();

private:
    friend class TLwQuery;
    static void FreeRights(TUsrRights* rights);
    void AttachQuery(TLwQuery* q) { queries_.append(q); }
    void DetachQuery(TLwQuery* q) { queries_.removeAll(q); }
    PgParams EffectiveParams() const;
    // Keeps the parameters; an empty login or password is taken from them.
    void TakeParams(const PgParams& params);

    QString componentName_;
    QString databaseName_;
    QString aliasName_;
    QString loginName_;
    QString password_;
    bool withRights_ = false;
    int commandTimeout_ = 300;
    int connectionTimeout_ = 60;
    PgParams params_;
    PgConnection connection_;
    QList<TLwQuery*> queries_;
    std::unique_ptr<TLwQuery> query_;
    bool locksTakenByOthers_ = false;                  // at the last reconnect
    QList<QPair<QString, QStringList>> sessionTables_; // in the order they were made
};

// The server generation of the connection: 0 without a server connection,
// 3 (the current generation) for PostgreSQL.
int SqlServerGeneration(const TLwVirtualDatabase* database);
