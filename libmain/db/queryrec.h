#pragma once

#include <QString>

// What runs the next statement, for the SQL monitor's record of it. Whoever
// runs a statement may fill it first; the monitor copies it into the
// statement's record when it registers the statement and clears it, so the
// context applies to that one statement.
struct TQueryRec {
    QString Kind;   // what kind of object runs it ("TableRec" for the active records)
    QString Name;   // which object (a table name)
    QString Action; // what it does ("Добавление" …)

    void Clear() { *this = TQueryRec(); }
    bool IsEmpty() const { return Kind.isEmpty() && Name.isEmpty() && Action.isEmpty(); }
};

// The one instance of the program (statements are registered in the main
// thread only).
TQueryRec& QueryRec();

// Fills QueryRec for the life of the object and empties it afterwards.
class TQueryContext {
public:
    TQueryContext(const QString& kind, const QString& name, const QString& action);
    ~TQueryContext();
    TQueryContext(const TQueryContext&) = delete;
    TQueryContext& operator=(const TQueryContext&) = delete;
};
