/*
 * Sets up what the suite needs on a PostgreSQL server: scripts are read from the program's
 * resources and each runs in a transaction of its own. EnsureSuiteTemplate ties the steps
 * together. The roles come first, because the template database is created with one of them as its
 * owner; the role maker's functions come last and over a second connection, because a PostgreSQL
 * connection works in one database only.
 */
#include "libmain/db/serverroles.h"

#include "platform/exception.h"
#include "platform/pg/pgerror.h"

#include <QFile>

namespace {

QString ServerScript(const QString& name)
{
    QFile file(QStringLiteral(":/serverschema/") + name);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Не удалось прочитать файл схемы %1").arg(file.fileName()));
    return QString::fromUtf8(file.readAll());
}

// Runs a script of the server's part in one transaction.
void RunServerScript(PgConnection& db, const QString& name)
{
    PgTransaction transaction(db);
    db.Exec(ServerScript(name));
    // Reached only when the whole script succeeded: an exception from Exec skips the commit.
    transaction.Commit();
}

} // namespace

bool IsServerSuperuser(PgConnection& db)
{
    // session_user is the login that connected, so a SET ROLE does not change the answer.
    return db.Exec(QStringLiteral("SELECT rolsuper FROM pg_roles WHERE rolname = session_user")).TextAt(0, 0)
           == QLatin1String("t");
}

void InstallSuiteRoles(PgConnection& db)
{
    RunServerScript(db, QStringLiteral("roles.sql"));
}

void InstallRoleMaker(PgConnection& db)
{
    RunServerScript(db, QStringLiteral("rolemaker.sql"));
}

bool HasRoleMaker(PgConnection& db)
{
    // Tests for one function by schema and name, so true does not mean that the functions are up
    // to date.
    return db.ExecParams(QStringLiteral("SELECT 1 FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace "
                                        "WHERE n.nspname = $1 AND p.proname = 'create_login'"),
                         {QString::fromLatin1(kRoleMakerSchema)})
               .RowCount()
           > 0;
}

void EnsureSuiteTemplate(PgConnection& super)
{
    InstallSuiteRoles(super);
    const QString name = QString::fromLatin1(kSuiteTemplate);
    if (super.ExecParams(QStringLiteral("SELECT 1 FROM pg_database WHERE datname = $1"), {name}).RowCount() == 0) {
        try {
            // Run outside PgTransaction, since PostgreSQL refuses CREATE DATABASE inside a
            // transaction block. Copying template0 keeps out whatever was added to template1 on
            // this server.
            super.Exec(QStringLiteral("CREATE DATABASE %1 OWNER %2 TEMPLATE template0")
                           .arg(PgQuoteIdent(name), QString::fromLatin1(kSchemaOwnerRole)));
        } catch (const EPgError& e) {
            // Another program made it at the same moment.
            if (e.SqlState() != QLatin1String("42P04"))
                throw;
        }
    }
    // Only the superuser connects to it; any login that may create
    // databases copies it.
    super.Exec(QStringLiteral("ALTER DATABASE %1 IS_TEMPLATE true").arg(PgQuoteIdent(name)));
    super.Exec(QStringLiteral("REVOKE ALL ON DATABASE %1 FROM PUBLIC").arg(PgQuoteIdent(name)));
    PgParams params = super.Params();
    params[QStringLiteral("dbname")] = name;
    PgConnection base;
    base.Open(params);
    InstallRoleMaker(base);
}
