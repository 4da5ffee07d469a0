#pragma once

#include <QString>
#include <QStringList>

#include <exception>
#include <functional>

class TLwQuery;
class TLwVirtualDatabase;
class EQueryException;

// The one way every statement of the system runs.
//
// RunQuery runs the query's SQL text (a table component: the reading of its
// table): opens it (open true) or executes it. An empty text (a table
// component without a table name) is first handed to the query's BeforeOpen
// handler; a text still empty then is no error. Server errors leave as
// EQueryException. A lost connection is offered to reopen (OfferReconnect)
// by the connection itself, for every statement of it, opens and the
// transaction statements included. A null query shows "Переменная
// запроса=Nil!" and returns.
void RunQuery(TLwQuery* query, bool open);
// RunQueryBatch (asBatch) or RunQuery; false on failure, never throws: an
// EQueryException is shown through ShowQueryError, anything else swallowed.
bool TryRunQuery(TLwQuery* query, bool open, bool asBatch = false);
// Runs the text as a script split at its "GO" lines (SplitSqlBatches: never
// inside a literal or a comment). The last piece gets the open flag, the
// others are executed; the first failure stops the script. Unless the query
// stays open, its text is put back as it was.
void RunQueryBatch(TLwQuery* query, bool open);
// Replaces the SQL text by the lines, then RunQuery.
void RunQueryLines(TLwQuery* query, bool open, const QStringList& lines);
// Appends a statement to the query's text, executing the text first when the
// result would pass 35000 characters. The caller executes what is left.
void AppendSqlToBatch(TLwQuery* query, const QString& statement);
inline constexpr int kSqlBatchLimit = 35000;
void CloseQuery(TLwQuery* query);

// After a lost connection the user is asked "Соединимся снова?": No marks
// the database Lost and throws EAbort (silent); Yes reopens the connection
// in place (the statement's error still leaves, the statement is not run
// again); a reopening that fails throws its EQueryException.
void OfferReconnect(TLwVirtualDatabase& db);
// True when the error means a lost connection to the server.
bool IsConnectionLost(const std::exception& e);

// Reports an error to the user: database errors with a native code below
// 60000 in the SQL error window (through the installed hook), every other
// error as a message box (the dialog seam). EAbort shows nothing.
void ShowQueryError(const std::exception& e);
// The window that shows a database error; the GUI layer installs the SQL
// error window. nullptr restores the default, a message box with the text.
using TQueryErrorWindow = std::function<void(const EQueryException& e)>;
TQueryErrorWindow SetQueryErrorWindow(TQueryErrorWindow window);

// Called with true before a statement runs and false after it (the GUI layer
// shows the SQL-wait cursor). nullptr: nothing.
using TSqlWaitCursor = std::function<void(bool busy)>;
TSqlWaitCursor SetSqlWaitCursor(TSqlWaitCursor hook);
