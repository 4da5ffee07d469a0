/*
 * Builds the exception from a caught error and the query it arose on, copying everything it needs
 * from both. The wrapping constructor also reports the failure through QueryFailed; the one that
 * takes a ready message does not.
 */
#include "libmain/db/equeryexception.h"

#include "libmain/db/lwquery.h"
#include "libmain/db/querywatch.h"
#include "platform/pg/pgerror.h"

EQueryException::EQueryException(const std::exception* e, const TLwQuery* query) : Exception(QString())
{
    // The query's data must come first: ReadErrors may replace the SQL lines and the native code
    // set here.
    SetQuery(query);
    ReadErrors(e);
    QueryFailed(query, Message());
}

EQueryException::EQueryException(const QString& message, int nativeCode, const QString& databaseName,
                                 const QStringList& sql, const QString& sqlState)
    : Exception(message), nativeCode_(nativeCode), sqlState_(sqlState), databaseName_(databaseName), sql_(sql)
{}

void EQueryException::SetQuery(const TLwQuery* query)
{
    nativeCode_ = 0;
    databaseName_ = query ? query->DatabaseName() : QString();
    sql_ = query ? query->Sql() : QStringList();
}

void EQueryException::ReadErrors(const std::exception* e)
{
    if (!e)
        return;
    // The specific types are tested before Exception: an EQueryException is an Exception too, and
    // that branch would keep only its message. The database name and SQL lines stay those of the
    // query passed in.
    if (const auto* q = dynamic_cast<const EQueryException*>(e)) {
        nativeCode_ = q->NativeCode();
        sqlState_ = q->SqlState();
        SetMessage(q->Message());
    } else if (const auto* pg = dynamic_cast<const EPgError*>(e)) {
        nativeCode_ = pg->NativeCode();
        sqlState_ = pg->SqlState();
        SetMessage(pg->Message());
        // The statement that failed, which need not be the query's own text
        // (a transaction's BEGIN or COMMIT fails on the query's connection).
        if (!pg->Statement().isEmpty())
            sql_ = pg->Statement().split(u'\n');
    } else if (const auto* ex = dynamic_cast<const Exception*>(e)) {
        SetMessage(ex->Message());
    } else {
        SetMessage(QString::fromUtf8(e->what()));
    }
}
