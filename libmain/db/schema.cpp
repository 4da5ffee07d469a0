#include "libmain/db/schema.h"

#include "platform/localserver.h"
#include "platform/schemaupdater.h"

QString SchemaFolder()
{
    return QStringLiteral(":/schema");
}

int PrepareDatabase(PgConnection& db)
{
    return SchemaUpdater(SchemaFolder()).Apply(db);
}

PgParams EnsureDefaultDatabase()
{
    LocalServer server;
    server.Ensure();
    const QString name = QString::fromLatin1(kDefaultDatabaseName);
    server.EnsureDatabase(name, [](PgConnection& db) { PrepareDatabase(db); });
    return server.Params(name);
}
