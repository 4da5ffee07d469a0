#pragma once

#include <QString>

class TLwQuery;

// The tasks an order gathers in the session's task table before it is
// written, with a copy kept here. The server forgets a temporary table with
// its session: when the connection was lost and opened again, the copy
// fills the new session's table, so that the list shows them again and the
// order is never written without them.
//
// Whoever changes the table on the current session takes the copy afterwards
// (Take); whoever reads it first makes sure it is this session's (Ensure).
class TSessionTasks {
public:
    // Empties the table and the copy: the order starts with no task.
    void Clear(TLwQuery& query);
    // The table as it is now becomes the copy: the caller has just changed
    // it on this session.
    void Take(TLwQuery& query);
    // On a session other than the one the copy came from, the table is made
    // and filled from the copy.
    void Ensure(TLwQuery& query);
    // Fills the table from the copy, whatever it holds. The order's write
    // calls it inside its transaction before it copies the rows: a session
    // opened again at any moment before gives them back. Whether that
    // transaction commits is not known here, so the next Ensure fills the
    // table again.
    void Restore(TLwQuery& query);
    // The rows of the copy.
    int Count() const { return count_; }

private:
    void Fill(TLwQuery& query);

    // The rows as a JSON array of the table's records.
    QString rows_ = QStringLiteral("[]");
    int count_ = 0;
    // The server process of the session the table last held the copy on;
    // -1 none.
    int session_ = -1;
};
