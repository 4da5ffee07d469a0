#pragma once

#include <QString>
#include <QStringList>

class TLwQuery;

// The databases of the server the program is connected to: the list, a new
// empty database, dropping one and its size. Names are identifiers quoted
// whole, never glued into a statement as they stand. What the server refuses
// (no right to create, sessions on a database dropped) travels as the query's
// error.

// The list: Name, and ServerOwn (1 on the server's own databases, 0 on the
// organisation's), the filter's clause and the sort after it; the server's
// own databases come last whatever the sort.
QStringList DatabasesSql(const QString& whereClause, const QString& orderClause);

// The server's own databases, which the list neither drops, backs up nor
// restores: postgres, template0 and template1 (any case).
bool IsSystemDatabase(const QString& name);

// Creates the empty database; the programs lay out their tables in it at
// their first start. Throws the query's error.
void CreateDatabase(TLwQuery& query, const QString& name);

// Drops the database after "Вы хотите удалить базу <name>?" (No by default);
// the database the program works on (connected, compared in any case) is
// refused with "Нельзя удалить используемую базу". True when dropped.
bool DropDatabase(TLwQuery& query, const QString& name, const QString& connected);

// "Размер базы: <size>", the size as the server writes it.
QString DatabaseSizeText(TLwQuery& query, const QString& name);
