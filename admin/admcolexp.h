#pragma once

#include <QStringList>

class TSqlColumn;
class TSqlTable;

// The columns of the table that can be widened: CHAR and VARCHAR of the
// type table, in column order.
QList<const TSqlColumn*> WidenableColumns(const TSqlTable& table);

// The script that gives the column the new length: the reminder of a
// backup, the session options and one ALTER TABLE … ALTER COLUMN … TYPE
// that keeps the column's collation (and, as the server does, its NOT
// NULL, default and data).
QStringList ColumnWideningScript(const TSqlTable& table, const TSqlColumn& column, int newLength);
