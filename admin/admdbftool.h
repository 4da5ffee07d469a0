#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class TLwQuery;
class TMTable;
class TScriptTable;

// dBase files of a folder of this computer: their list, their records in
// an in-memory table for viewing and scripting, and the load of a file into
// the table of the connected database named after it.

// The names of the folder's "*.dbf" files (any case of the extension; not
// those of subfolders), sorted by name.
QStringList DbfFileNames(const QString& folder);

// The file's path in the folder (one separator between).
QString DbfFilePath(const QString& folder, const QString& name);

// The table a file goes into: its name without folder and extension, as
// the server names an unquoted identifier (Latin letters in lower case),
// written quoted, so that any name is one identifier and nothing else.
QString DbfTableName(const QString& fileName);

// What a file became in memory: the record of the file behind each row
// (deleted records are left out), from 1.
struct TDbfLoaded {
    QString Path;
    QList<int> Records;
};

// Reads the file into the closed table, whose fields are replaced by the
// file's (names in lower case, the file's names as labels): character as
// text, numbers as whole numbers or floats, dates, logical values and memo
// texts from the memo file beside it. Throws Exception naming the file and,
// for a bad value, the record and the field: a file cut short, a code page
// other than 866 or 1251, a number, date or logical value that cannot be
// read, a missing memo file. The table holds no rows then.
TDbfLoaded LoadDbfFile(const QString& path, TMTable& table);

// "Файл :<path> не существует!" for a missing file; true when it is there.
bool CheckDbfExists(const QString& path);

// Takes, for the query's transaction, the right to replace the rows of the
// table (its name as written in SQL, one lock for every way of writing the
// name of an existing table) from a file or another database; empty when
// taken, else the login of the session that is loading it.
QString TakeTableLoadLock(TLwQuery& query, const QString& tableName);

// Loads the rows of the table (read from the file by LoadDbfFile) into the
// database through the script (its DataSet, TableName and options set by
// the caller): the user chooses the fields and the target table first, then
// in one transaction the load lock on the chosen table, the old rows removed
// and every row inserted, or nothing at all. A value
// longer than its column is refused naming the file, record and field. False
// when the user cancelled the fields or another session holds the lock (a
// message names it).
bool LoadDbfIntoDatabase(TScriptTable& script, TLwQuery& query, const TDbfLoaded& loaded);
