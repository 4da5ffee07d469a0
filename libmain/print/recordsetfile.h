#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class TLwDataSet;
class TMTable;

// Rows in files: a rowset file of our own (XML, UTF-8) holds the fields of
// a dataset (name, kind, width, required) and its rows. Saved reports keep
// their rows in one; any dataset can be written to one and such a file
// loaded into a database table.

// The extension of rowset files.
QString RecordsetFileExt();

// Writes the rows of the fields (all fields when empty) under the names
// (the fields' own when empty) into a rowset file, replacing it whole
// (written aside and renamed, so a failure leaves the previous file).
// The dataset's cursor does not move. Throws Exception when the file
// cannot be written.
void WriteRowsetFile(const QString& path, const TLwDataSet& data, const QList<int>& fields = {},
                     const QStringList& names = {});
// Reads a rowset file into the table (closed, its fields replaced; open
// with the rows afterwards). A file of another kind, the binary recordset
// files of other programs among them, throws Exception with a message that
// names it.
void ReadRowsetFile(const QString& path, TMTable& table);

// Writes a dataset with rows into a file: the extension RecordsetFileExt is
// added to a name without one and the folder, when given, put in front.
// Answers the file written; nothing (an empty text) for a dataset without
// rows.
QString SaveDataSetToFile(const TLwDataSet& data, const QString& fileName, const QString& folder = QString());

// Replaces the rows of a table of the database (the file's name without
// folder and extension when tableName is empty) by the rows of a rowset
// file, in one transaction: the table is emptied and the rows inserted with
// the values of the file's fields that the table has (identity values
// too); an identity column then continues after its largest value. A
// missing table throws Exception "Таблица <name> не существует" and nothing
// is written; any failure leaves the table as it was.
void LoadTableFromFile(const QString& fileName, const QString& tableName = QString(),
                       const QString& databaseName = QString());
// The same inside the caller's transaction (none of its own), for the rows
// that meet where (a condition the program writes; empty: every row, the
// table emptied by TRUNCATE): they are removed and the file's rows
// inserted. Throws the database's error or Exception; the caller rolls back.
void ReplaceTableRowsFromFile(const QString& fileName, const QString& tableName, const QString& where,
                              const QString& databaseName = QString());
