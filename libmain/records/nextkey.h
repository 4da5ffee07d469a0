#pragma once

#include <QString>

class TLwQuery;
class TTableRec;

// The next number of a key column: MAX(column) + step (0 + step for no rows)
// over the rows that where selects (all when empty), at least minimum (so
// minimum for an empty table). The next-code lock is taken first
// (BeginNextCode), so the caller must be inside the transaction that inserts
// the row: the lock holds until it ends and no other session can take the
// same number meanwhile. Runs through RunQuery and throws EQueryException on
// error, and outside a transaction (never answers a made-up number).
qint64 ReadNextKey(TLwQuery& query, const QString& table, const QString& column, const QString& where, int step,
                   int minimum);

// Stores the next code of the record's field into it as text: TakeNextCode on
// the record's query and table with the field as column, numeric-only when
// the field is a string field (codes that are not whole numbers skipped), the
// record's PrimaryFields as order column when byOrder is set, cond (may be
// empty) limiting the rows, and with belowMaxInt codes of 2147483647 and more
// skipped.
//
// The code is taken under a lock of the table, so the caller must be inside
// the transaction that inserts the record (on the record's connection): the
// lock holds until that transaction ends, and another session asking for a
// code of the table waits until then and gets the next number. Throws
// Exception outside a transaction and for a field the record lacks,
// EQueryException for a statement error; the field is then left unchanged.
void SetNextCodeValue(TTableRec& rec, const QString& fieldName, const QString& cond, bool byOrder, bool belowMaxInt);
