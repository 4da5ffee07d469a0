#pragma once

#include <QString>
#include <QtGlobal>

class TLwQuery;
struct TQueryRec;

// What watches the statements of every connection (the SQL monitor). The
// watcher installs itself from above when the program starts; the query
// wrapper only tells it around each statement and knows nothing more of it.
// A hook left null is not called; none of them may throw.
struct TQueryWatcher {
    // Before every statement, with or without a query: the watcher may decide
    // to start watching.
    void (*Starting)() = nullptr;
    // A statement of the main thread is about to run, with the context its
    // caller filled in QueryRec (already cleared for the next statement).
    void (*Before)(const TLwQuery& query, const TQueryRec& context) = nullptr;
    // The statement failed with the message (never empty).
    void (*Failed)(const TLwQuery& query, const QString& message) = nullptr;
    // The statement has run.
    void (*After)(const TLwQuery& query) = nullptr;
};

// Installs the watcher (one at a time) and returns the one it replaces.
TQueryWatcher SetQueryWatcher(const TQueryWatcher& watcher);

// The wrapper's calls around a statement. QueryStarting counts the statement
// and takes QueryRec's context for it (in the main thread), watched or not.
void QueryStarting(const TLwQuery* query);
void QueryFailed(const TLwQuery* query, const QString& message);
void QueryFinished(const TLwQuery* query);

// True on the application's main thread, and where no application runs
// yet: the thread that the windows, the cursor, the caller's context and the
// questions to the user belong to.
bool InMainThread();

// Statements started since the process began, on every connection and
// thread (the cost of an operation in statements is the difference of two
// counts).
quint64 QueryStatementCount();
