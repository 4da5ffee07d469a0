/*
 * Holds one PostgreSQL session together with its settings and what depends on it: the object's own
 * query, the rights tree, reference books and document locks. Settings are taken while the
 * connection is closed; Open merges them through EffectiveParams, connects and runs DoConnect.
 * When a statement finds the connection lost, the handler set in the constructor offers a
 * reconnect and tells whether that statement may run again. Reconnect builds the new session in a
 * fixed order: connect step, kept session tables, document locks.
 */
#include "libmain/db/lwvirtualdatabase.h"

#include "libmain/db/doclocks.h"
#include "libmain/db/equeryexception.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/querywatch.h"
#include "libmain/db/runquery.h"
#include "libmain/db/schema.h"
#include "platform/dialogs.h"
#include "platform/exception.h"
#include "platform/pg/pgerror.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMutex>

namespace {

QMutex g_resolverLock;
TAliasResolver g_resolver;

// An empty alias and "Default" in any letter case pass, so "default" works while "Sales" throws.
PgParams DefaultResolver(const QString& alias, int& commandTimeout, int& connectTimeout)
{
    if (!alias.isEmpty() && alias.compare(QLatin1String("Default"), Qt::CaseInsensitive) != 0)
        throw Exception(QStringLiteral("Алиас \"%1\" не найден").arg(alias));
    commandTimeout = 300;
    connectTimeout = 60;
    return EnsureDefaultDatabase();
}

// Returns a copy taken under the lock, so the resolver itself runs with the lock released. One
// that calls SetAliasResolver therefore does not deadlock on this non-recursive mutex.
TAliasResolver CurrentResolver()
{
    QMutexLocker lock(&g_resolverLock);
    return g_resolver ? g_resolver : TAliasResolver(&DefaultResolver);
}

// Clears the flag also when an exception leaves the scope. It sets false rather than the earlier
// value, so two scopes on one flag must not nest.
struct FlagScope {
    explicit FlagScope(bool& flag) : flag_(flag) { flag_ = true; }
    ~FlagScope() { flag_ = false; }
    bool& flag_;
};

} // namespace

TAliasResolver SetAliasResolver(TAliasResolver resolver)
{
    QMutexLocker lock(&g_resolverLock);
    TAliasResolver old = std::move(g_resolver);
    g_resolver = std::move(resolver);
    return old;
}

TLwVirtualDatabase::TLwVirtualDatabase()
{
    DatabaseList().Add(this);
    query_ = std::make_unique<TLwQuery>(this);
    // The hooks get an object whose query_ already exists but whose derived part does not: virtual
    // calls made from them reach this class's versions.
    if (RightsHooks.Make)
        Rights.reset(RightsHooks.Make(this));
    if (RefListHooks.Make)
        RefList = RefListHooks.Make(this);
    // Every statement of the session, BEGIN included, meets a lost
    // connection on this one road.
    connection_.SetLostHandler([this] {
        // Only the main thread may ask the user.
        if (Reconnecting || Lost || !InMainThread())
            return false;
        // The test above turns away losses met by Reconnect's own statements, which would
        // otherwise start a second reconnect inside the first.
        OfferReconnect(*this);
        // A statement may run again only where every document lock of the
        // old session came back: otherwise someone else may be editing.
        return !locksTakenByOthers_;
    });
}

TLwVirtualDatabase::~TLwVirtualDatabase()
{
    // Books save their settings and leave the rights tree before it goes;
    // the tree's query detaches from this connection, so it goes next.
    if (RefList && RefListHooks.Free)
        RefListHooks.Free(RefList);
    RefList = nullptr;
    Rights.reset();
    if (TableRecList && FreeTableRecList)
        FreeTableRecList(TableRecList);
    TableRecList = nullptr;
    query_.reset();
    // Queries still attached are not owned and may outlive this object; a null database_ keeps
    // them from following a dangling pointer.
    for (TLwQuery* q : queries_)
        q->database_ = nullptr;
    queries_.clear();
    // Closes the connection directly, since Close() would use query_, which is already gone.
    connection_.Close();
    DatabaseList().Remove(this);
    ForgetCurDatabase(this);
}

void TLwVirtualDatabase::FreeRights(TUsrRights* rights)
{
    if (rights && RightsHooks.Free)
        RightsHooks.Free(rights);
}

void TLwVirtualDatabase::CheckInactive() const
{
    if (Connected())
        throw EQueryException(QStringLiteral("Невозможно сменить состояние при открытой базе"), 0, databaseName_);
}

// The resolver runs before any member changes, so an unknown alias leaves the earlier settings
// whole.
void TLwVirtualDatabase::SetAliasName(const QString& alias)
{
    CheckInactive();
    int commandTimeout = 300;
    int connectTimeout = 60;
    PgParams params = CurrentResolver()(alias, commandTimeout, connectTimeout);
    commandTimeout_ = commandTimeout;
    connectionTimeout_ = connectTimeout;
    query_->CommandTimeout = commandTimeout;
    aliasName_ = alias;
    TakeParams(params);
}

void TLwVirtualDatabase::SetConnectParams(const PgParams& params)
{
    CheckInactive();
    TakeParams(params);
}

// Copies login and password outright, where TakeParams would keep those already set here. Alias,
// database name and the rights switch stay this object's own.
void TLwVirtualDatabase::ConnectLike(const TLwVirtualDatabase& other)
{
    CheckInactive();
    params_ = other.params_;
    loginName_ = other.loginName_;
    password_ = other.password_;
    connectionTimeout_ = other.connectionTimeout_;
    commandTimeout_ = other.commandTimeout_;
}

// A login already set wins: with loginName_ "clerk" and a "user" of "app", loginName_ stays
// "clerk", and EffectiveParams sends "clerk".
void TLwVirtualDatabase::TakeParams(const PgParams& params)
{
    params_ = params;
    if (loginName_.isEmpty())
        loginName_ = params_.value(QStringLiteral("user"));
    if (password_.isEmpty())
        password_ = params_.value(QStringLiteral("password"));
}

void TLwVirtualDatabase::SetLoginName(const QString& login)
{
    CheckInactive();
    loginName_ = login;
}

void TLwVirtualDatabase::SetPassword(const QString& password)
{
    CheckInactive();
    password_ = password;
}

void TLwVirtualDatabase::SetWithRights(bool on)
{
    CheckInactive();
    withRights_ = on;
}

bool TLwVirtualDatabase::IsIntegratedSecurity() const
{
    const QString host = params_.value(QStringLiteral("host"));
    // A host starting with a slash is a socket directory: "/tmp" without a password gives true,
    // "db1" gives false.
    return password_.isEmpty() && (host.isEmpty() || host.startsWith(u'/'));
}

PgParams TLwVirtualDatabase::EffectiveParams() const
{
    PgParams p = params_;
    if (!loginName_.isEmpty())
        p[QStringLiteral("user")] = loginName_;
    if (!password_.isEmpty())
        p[QStringLiteral("password")] = password_;
    if (connectionTimeout_ > 0)
        p[QStringLiteral("connect_timeout")] = QString::number(connectionTimeout_);
    if (p.value(QStringLiteral("application_name")).isEmpty()) {
        // The server sees this name for the session. The fallback drops only the last suffix of
        // the program file: "tool.v2.exe" gives "tool.v2".
        QString app = QCoreApplication::applicationName();
        if (app.isEmpty())
            app = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
        p[QStringLiteral("application_name")] = app;
    }
    return p;
}

void TLwVirtualDatabase::Open()
{
    if (Connected())
        return;
    try {
        connection_.Open(EffectiveParams());
    } catch (const EPgError& e) {
        throw EQueryException(e.Message(), e.NativeCode(), databaseName_, QStringList(), e.SqlState());
    }
    // Must precede DoConnect: its statements go through query_, and a query refuses a connection
    // that was given up.
    Lost = false;
    try {
        DoConnect();
    } catch (...) {
        // Without this a failed connect step would leave the handle open, and the next Open would
        // return at once as if all were set up.
        connection_.Close();
        throw;
    }
}

void TLwVirtualDatabase::Close()
{
    if (!connection_.Handle())
        return;
    // The query and the rights tree let go of their data before the session ends.
    query_->Close();
    if (Rights && RightsHooks.Deactivate)
        RightsHooks.Deactivate(*Rights);
    DoDisconnect();
}

bool TLwVirtualDatabase::Connected() const
{
    return connection_.Handle() != nullptr;
}

void TLwVirtualDatabase::Reconnect()
{
    FlagScope reconnecting(Reconnecting);
    query_->Close();
    // The new session is set up first; a transaction the caller had open
    // stays lost (PgConnection::Reset), so none of its later statements
    // runs autocommitted on the new session.
    if (!connection_.Reset([this] {
            Lost = false;
            DoConnect();
            // Tables made later than others may be made from them.
            for (const auto& [name, statements] : sessionTables_) {
                try {
                    RunQueryLines(query_.get(), false, statements);
                } catch (const EQueryException&) {
                    // Its next use says what is wrong; the others are made.
                }
            }
            // The old session's document locks ended with it.
            const QStringList taken = RetakeDocLocks(*this);
            // Read by the lost-connection handler: one document locked by someone else makes it
            // refuse to run the interrupted statement again.
            locksTakenByOthers_ = !taken.isEmpty();
            if (locksTakenByOthers_)
                ShowMessage(QStringLiteral("Пока соединение было потеряно, другие пользователи заблокировали "
                                           "документы:\n%1\nИзменения этих документов не будут сохранены")
                                .arg(taken.join(u'\n')));
        }))
        throw EQueryException(QStringLiteral("Не удалось соединиться с сервером базы данных"),
                              NativeError::kConnectionLost, databaseName_, QStringList(),
                              QString::fromLatin1(kSqlStateClientLost));
}

void TLwVirtualDatabase::KeepSessionTable(const QString& name, const QStringList& statements)
{
    // Keeping a name again replaces its entry and moves it to the end: "A", "B", then "a" leaves
    // "B", "a", which is the order Reconnect runs them in.
    ForgetSessionTable(name);
    sessionTables_.append({name, statements});
}

void TLwVirtualDatabase::ForgetSessionTable(const QString& name)
{
    sessionTables_.removeIf([&](const auto& table) { return table.first.compare(name, Qt::CaseInsensitive) == 0; });
}

// Runs for a first connect and for each reconnect, so an override must suit both.
void TLwVirtualDatabase::DoConnect()
{
    RunSessionPrologue();
}

void TLwVirtualDatabase::DoDisconnect()
{
    connection_.Close();
}

// Seconds become milliseconds, 300 giving 300000; the 64-bit product avoids int overflow. A
// time-out changed on an open connection reaches the server only when this runs again.
void TLwVirtualDatabase::RunSessionPrologue()
{
    // Date literals are read month first by every session already (the
    // connection sets DateStyle); the command time-out is the session's.
    RunQueryLines(query_.get(), false,
                  {QStringLiteral("SET statement_timeout = %1").arg(qint64(commandTimeout_) * 1000)});
}

// Looks at the object, not the session: a database not yet opened also gives 3, and only null
// gives 0.
int SqlServerGeneration(const TLwVirtualDatabase* database)
{
    return database && database->IsSqlOleDb() ? 3 : 0;
}
