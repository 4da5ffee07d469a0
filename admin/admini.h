#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class TLwQuery;

// The settings values the programs keep in the database (LwSqlIniFile rows
// of kind 2), with the computer and file of their file row.

// Id, Kind, FileId, Section, Ident, Value, Comm of the value rows, and Host
// and FileName of their file rows (empty when the file row is missing).
// extraWhere: the filter's conditions (joined by AND), or "".
QStringList IniSelectSql(const QString& extraWhere, const QString& orderClause);

// Sets the value of the rows in one transaction: all are changed or none.
// The statements go in batches of at most 35000 characters. Throws the
// query's error.
void SetIniValues(TLwQuery& query, const QList<int>& ids, const QString& value);
