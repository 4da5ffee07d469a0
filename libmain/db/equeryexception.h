#pragma once

#include "platform/exception.h"

#include <QString>
#include <QStringList>

#include <exception>

class TLwQuery;

// The one database-error kind of the system. It carries copies of what it
// reports (message, native code, SQLSTATE, database name, SQL lines), never a
// pointer to the query, so it stays valid after the query is gone.
//
// Native codes follow platform/pg/pgerror.h: 11 a lost connection, codes
// below 60000 go to the SQL error window, 60000 + nnn the business errors
// LWnnn of our server functions.
class EQueryException : public Exception {
public:
    // Wraps e (may be null) raised on query (may be null). With e the message
    // is e's; the native code is e's when e is an EQueryException or a server
    // error (EPgError), else 0. Without e the message is empty and the code 0.
    // The database name and SQL lines are copied from the query; a server
    // error's own statement, when it names one, replaces the lines.
    EQueryException(const std::exception* e, const TLwQuery* query);
    EQueryException(const QString& message, int nativeCode, const QString& databaseName = QString(),
                    const QStringList& sql = QStringList(), const QString& sqlState = QString());

    int NativeCode() const { return nativeCode_; }
    const QString& SqlState() const { return sqlState_; }
    const QString& DatabaseName() const { return databaseName_; }
    const QStringList& Sql() const { return sql_; }
    void SetSql(const QStringList& lines) { sql_ = lines; }

private:
    void SetQuery(const TLwQuery* query);
    void ReadErrors(const std::exception* e);

    int nativeCode_ = 0;
    QString sqlState_;
    QString databaseName_;
    QStringList sql_;
};
