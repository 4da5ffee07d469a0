#pragma once

#include <QList>
#include <QVariant>

class TCustomRef;
class TTableRec;

// Shows where the record of the book is used (the rows of the tables that
// LwDepend lists holding its key; only the first of each with onlyFirst) and
// answers true; false when no use was found. A book without dependencies
// says so and answers true: nothing shows its entries unused.
bool ShowUsage(TCustomRef& book, TTableRec& rec, bool onlyFirst);

// The keys of the book's rows that no dependent row holds; empty when the
// book has no dependents or its key is neither integer nor uuid. Throws the
// statement's error when a dependency cannot be read: a partial answer would
// count used rows as unused.
QList<QVariant> UnusedKeys(TCustomRef& book);

// Removes the read record for good (deletion mark 2, through the book's
// write hook) unless it is used: a use is shown and the answer is false, as
// it is when the record cannot be written.
bool PurgeRecord(TCustomRef& book, TTableRec& rec);

// True when the value written as the record's key gives the key the record
// has (the same SQL literal).
bool IsOwnKey(TTableRec& rec, const QVariant& key);

// Makes every dependent row that holds the read record's key hold newKey
// instead, and removes the record for good, in one transaction. Throws
// Exception "Запись на саму себя не меняем" for its own key; any failing
// statement throws its error and leaves the database and the record as
// they were.
void ReplaceInDependents(TCustomRef& book, TTableRec& rec, const QVariant& newKey);
