#pragma once

#include <QString>

class TLwQuery;

// The next number of a key column: MAX(column) + step (0 + step for no rows)
// over the rows that
// where selects (all when empty), at least minimum (so minimum for an empty
// table). The table is locked first (SHARE ROW EXCLUSIVE, which conflicts
// with itself and with every write), so the caller must be inside the
// transaction that inserts the row: the lock holds until it ends and no
// other session can take the same number meanwhile. Runs through RunQuery
// and throws EQueryException on error (never answers a made-up number).
qint64 ReadNextKey(TLwQuery& query, const QString& table, const QString& column, const QString& where, int step,
                   int minimum);
