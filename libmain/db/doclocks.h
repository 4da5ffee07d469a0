#pragma once

#include "platform/datetime.h"

#include <QList>
#include <QString>
#include <QStringList>

class TLwQuery;
class TLwVirtualDatabase;

// One document this program has locked: a table name and a document id,
// with what the lock was taken on and with, so that it can be taken again
// on a new session after a reconnect.
struct TLwLockItem {
    QString TableName;
    QString DocId;
    QString DatabaseName;
    QString Description;
    QString User;
    QString Workstation;
    // The server and database the lock was taken on (DocLockPlace): the same
    // table and id in another database of the process is another document.
    QString Place;
};

// Where a connection's documents live: its server (host and port) and
// database, the same for every session of one database; empty without a
// connection object.
QString DocLockPlace(const TLwVirtualDatabase* database);

// The documents this program holds locked (program-wide, main thread only),
// each under the place of its database. Table names and ids are compared
// without regard to case.
class TLwLockList {
public:
    int Count() const { return items_.size(); }
    const TLwLockItem& Items(int index) const { return items_.at(index); }
    // -1 when the pair is not in the list for that place.
    int IndexOf(const QString& place, const QString& tableName, const QString& docId) const;
    // Adds the item unless its pair is there already for its place.
    void Add(const TLwLockItem& item);
    void Remove(const QString& place, const QString& tableName, const QString& docId);
    void RemoveAt(int index) { items_.removeAt(index); }
    void Clear() { items_.clear(); }

private:
    QList<TLwLockItem> items_;
};

TLwLockList& LockList();

// The program's entry for the pair in the database of database; nullptr
// when it holds no such lock. The pointer is valid until the list changes.
const TLwLockItem* FindLockItem(const TLwVirtualDatabase* database, const QString& tableName, const QString& docId);
bool IsDocLockedHere(const TLwVirtualDatabase* database, const QString& tableName, const QString& docId);
// The same in the current database (FindDatabase of an empty name).
const TLwLockItem* FindLockItem(const QString& tableName, const QString& docId);
bool IsDocLockedHere(const QString& tableName, const QString& docId);

// What LockDoc learned. Anything but ldNotLocked refuses the edit, so a test
// "if (LockDoc(...))" stays on the safe side.
enum TLockDocResult : int {
    ldNotLocked = 0,     // nobody else holds the document (with lock: we hold it now)
    ldLockedByOther = 1, // another live session holds it: user, workstation, date say who
    ldLockFailed = 2,    // the statement failed; the error has been shown
};

// Locks (lock true) or only tests the document docId of tableName through the
// server function LwLockDoc, on query (its text is replaced). user and
// workstation go in as the caller's own login name and workstation label and
// come back, with lockDate, as the holder's whenever the statement ran (the
// caller's own when nobody else holds it). With lock and ldNotLocked the pair
// joins the program's lock list under the place of query's database. A failing statement is shown in the error
// window and answers ldLockFailed with lockDate 0: a failure is never taken
// for a free document. A lock taken inside an open transaction is seen by
// others only when it commits (until then their LockDoc for the same
// document waits), so lock before a long transaction, not inside it.
TLockDocResult LockDoc(TLwQuery* query, const QString& tableName, const QString& docId, const QString& description,
                       bool lock, QString& user, QString& workstation, TDateTime& lockDate);
// Releases the document through LwUnlockDoc. The pair leaves the lock list
// only when the server released it; on failure the error is shown, the pair
// stays listed (the server may still hold the lock) and the answer is false.
bool UnlockDoc(TLwQuery* query, const QString& tableName, const QString& docId);
// Takes again, on the (new) session of database, every lock the list holds
// for it (its DatabaseName at its place). A document that another user locked meanwhile leaves the list;
// the answer names each such document and its holder, one line each.
QStringList RetakeDocLocks(TLwVirtualDatabase& database);
