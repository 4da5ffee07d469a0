#pragma once

#include <QList>
#include <QVariant>

#include <functional>

class TCustomRef;
class TTableRec;

// Shows where the record of the book is used (the rows of the tables that
// LwDepend lists holding its key; only the first of each with onlyFirst) and
// answers true; false when no use was found. What cannot be checked counts
// as a use and is said: a book without dependencies, a record without a key,
// a dependency whose statement fails (its error is shown).
bool ShowUsage(TCustomRef& book, TTableRec& rec, bool onlyFirst);

// The keys of the book's rows that no dependent row holds; empty when the
// book has no dependents or its key is neither integer nor uuid. Throws the
// statement's error when a dependency cannot be read: a partial answer would
// count used rows as unused.
QList<QVariant> UnusedKeys(TCustomRef& book);

// Removes the read record for good (deletion mark 2, through the book's
// write hook) in one transaction that locks its row. Refused, with the
// reason shown, when the record is used (the usage is shown), when a
// dependency cannot be checked, when its key is empty or no row has it,
// and when it is a group that still has members; false then, as when the
// record cannot be written. A row another user removed first counts as done.
bool PurgeRecord(TCustomRef& book, TTableRec& rec);
// The checks of PurgeRecord without the write.
bool CanPurge(TCustomRef& book, TTableRec& rec);

// The SQL literal of the value as the record's key field writes it.
QString RefKeyLiteral(TTableRec& rec, const QVariant& value);

// True when the value written as the record's key gives the key the record
// has (the same SQL literal).
bool IsOwnKey(TTableRec& rec, const QVariant& key);

// Makes every dependent row that holds the read record's key hold newKey
// instead, and removes the record for good, in one transaction that first
// locks both rows. Throws Exception "Запись на саму себя не меняем" for its
// own key, and refuses (Exception) unless the old entry is still there and
// not a group with members and the new one exists and is active; any
// failing statement throws its error and leaves the database and the record
// as they were.
void ReplaceInDependents(TCustomRef& book, TTableRec& rec, const QVariant& newKey);

// A column that refers to a book's keys, as LwDepend lists it and as it
// stands in this database.
struct TDependItem {
    QString DstTbl;
    QString DstCol;
    QString DstWhere; // the administrator's own SQL condition, used as written
};

// The book's dependencies whose table and column exist in this database, in
// table and column order; the others are left out, as they hold nothing.
QList<TDependItem> ExistingDependencies(TCustomRef& book);

class TLwQuery;

// The number of active members of the book's row when it is a group, 0 for
// an entry or a row not there; the row is locked on the caller's transaction.
int LockedGroupMembers(TCustomRef& book, const QString& keyLiteral);

// Marks the book's row removed for good (deletion mark 2), or deletes it
// where the book keeps no mark; on the caller's query and transaction. A
// group with members is refused (members would be left under a path no group
// has): `what` names the operation in the message, e.g. "Объединить".
void RemoveRowForGood(TCustomRef& book, TLwQuery& query, const QString& keyLiteral,
                      const QString& what = QStringLiteral("Навсегда удалить"));

// One audit row of LwTablesLink: the book's row srcCode (with its guid or
// null) went to dstTable's row dstCode (null for none), by this program and
// user, now.
void InsertTablesLink(TCustomRef& book, TLwQuery& query, const QVariant& srcCode, const QVariant& srcGuid,
                      const QString& dstTable, const QVariant& dstCode, const QVariant& dstGuid);

// One field of the receiver that takes the value of a duplicate.
struct TMergeChoice {
    QString FieldName;
    QVariant SourceKey;
};

// Copies each chosen field of its duplicate into the receiver, all in one
// transaction (every field or none). Throws the statement's error.
void MergeRefFields(TCustomRef& book, const QVariant& receiverKey, const QList<TMergeChoice>& choices);

struct TRefDuplicate {
    QVariant Key;
    QString Name;
    QVariant Guid; // null when the book has no guid
};

// Told "(Код: <key>) <name>" before each duplicate; false stops the
// consolidation, which then changes nothing.
using TConsolidateProgress = std::function<bool(const QString& line)>;

// Folds the duplicates into the receiver in one transaction that first
// locks every row involved: the receiver takes the chosen fields of its
// duplicates (each choice's source must be one of them), each dependency's rows holding a duplicate's key
// are made to hold the receiver's, the duplicate is marked removed (del 2)
// or deleted when the book has no del column, and one LwTablesLink row per
// duplicate records the fold. Answers true once committed; false when the
// progress stopped it (nothing changed). Throws when a row is gone or
// removed, or when a statement fails; nothing is changed then either.
bool ConsolidateRefs(TCustomRef& book, const QVariant& receiverKey, const QVariant& receiverGuid,
                     const QList<TRefDuplicate>& duplicates, const TConsolidateProgress& progress,
                     const QList<TMergeChoice>& choices = {});
