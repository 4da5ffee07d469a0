#pragma once

#include <QList>
#include <QRecursiveMutex>
#include <QString>

class TLwVirtualDatabase;
class TLwDatabase;

// Every live connection object of the process. Each operation holds the
// list's lock: the message listener registers its own connection from a
// background thread while the main thread looks connections up. The list
// does not own the connections.
class TLwDatabaseList {
public:
    TLwDatabaseList() = default;
    ~TLwDatabaseList();
    TLwDatabaseList(const TLwDatabaseList&) = delete;
    TLwDatabaseList& operator=(const TLwDatabaseList&) = delete;

    void Add(TLwVirtualDatabase* database);
    void Remove(TLwVirtualDatabase* database);
    int Count() const;
    TLwVirtualDatabase* Items(int index) const;
    TLwVirtualDatabase* First() const; // nullptr for an empty list
    // By DatabaseName without regard to case; an empty name gives First().
    TLwVirtualDatabase* FindByName(const QString& name) const;
    // Closes every connection, the last first.
    void CloseAll();

private:
    mutable QRecursiveMutex lock_;
    QList<TLwVirtualDatabase*> items_;
};

// The process's list.
TLwDatabaseList& DatabaseList();

// The program's current database. Created on first use (component
// "VarCurDatabase", DatabaseName "Database", users looked up, rights loaded)
// and owned by the framework until FreeCurDatabase.
TLwDatabase* CurDatabase();
// Makes database (not owned) the current one, e.g. for a section's call;
// returns the previous current database (may be nullptr).
TLwDatabase* SetCurDatabase(TLwDatabase* database);
// Frees the framework's own current database object (program end).
void FreeCurDatabase();
// Called by a database that goes: the current database is cleared when it
// was that one.
void ForgetCurDatabase(const TLwVirtualDatabase* database);

// The connection a data-access object binds to: the one named so, the
// current database for an empty name (the first of the list when there is no
// current one); nullptr when none.
TLwVirtualDatabase* FindDatabase(const QString& name);
// The database named so (see FindByName); nullptr when none. Throws
// Exception when the connection of that name is not a TLwDatabase.
TLwDatabase* DatabaseByName(const QString& name);
// DatabaseName, alias and login of the current database; empty when none.
QString GetCurDatabaseName();
QString GetCurAliasName();
QString CurLoginName();
