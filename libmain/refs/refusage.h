#pragma once

#include <QList>
#include <QVariant>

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
