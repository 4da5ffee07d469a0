/*
 * Runs a COPY text directly on the query's connection: each line goes to the caller's callback,
 * with the watch told of the start and the finish, and connection errors are turned into the
 * query's exception.
 */
#include "libmain/db/querycopyout.h"

#include "libmain/db/equeryexception.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/lwvirtualdatabase.h"
#include "libmain/db/querywatch.h"
#include "platform/exception.h"
#include "platform/pg/pgconnection.h"

void ReadCopyOutLines(TLwQuery& query, const std::function<void(int copy, char* line, int size)>& onLine)
{
    query.Close();
    TLwVirtualDatabase* database = query.Database();
    if (!database)
        throw Exception(QStringLiteral("Запрос не связан с базой данных"));
    // Tested before QueryStarting, so a known loss is never announced as a started statement.
    if (database->Lost)
        throw EQueryException(QStringLiteral("Соединение с базой данных потеряно"), NativeError::kConnectionLost,
                              query.DatabaseName(), query.Sql(), QString::fromLatin1(kSqlStateClientLost));
    QueryStarting(&query);
    try {
        database->Connection().ExecCopyOutLines(query.SqlText(), onLine);
    } catch (const EPgError& e) {
        // Only EPgError is converted; other exceptions leave unchanged.
        throw EQueryException(&e, &query);
    }
    QueryFinished(&query);
}
