#pragma once

#include <QString>
#include <QStringList>

class TLwQuery;

// The structure description of a database: its tables' columns (kind "U",
// with type name and size), its routines ("P"), its triggers ("TR", with
// their tables) and its user types ("UT"). StructDBOut holds this
// database's own, prepared for export; StructDBIn one imported from a
// rowset file of another installation, which the comparisons hold against
// the live catalogue.

// Rebuilds StructDBOut from the catalogue in one transaction, then lets the
// database's own routine PrStructDBOut add to it when exactly one routine
// has that name.
void PrepareStructDBOut(TLwQuery& query);
// Writes StructDBOut into a rowset file (prepared first when it is empty).
// A name ending in ".adtg" (any case) asks for the binary format of another
// platform, which is refused with Exception naming the file.
void ExportStructDB(TLwQuery& query, const QString& path);
// Replaces StructDBIn by the rows of a rowset file, in one transaction: a
// file that cannot be read, lacks a column or holds a text too long for its
// column throws Exception naming the file (and the row), and StructDBIn
// stays as it was. StructDBIn is made first where the database lacks it.
// Answers the rows imported.
int ImportStructDB(TLwQuery& query, const QString& path);
// Whether StructDBIn describes columns of the table.
bool TableInStructDB(TLwQuery& query, const QString& table);

// The checks of the objects' comparison.
enum class TObjCompKind { Tables, Procedures, Triggers, Types };
// missing: what the description has and the database lacks; else what the
// database has and the description lacks. One column "Наименование".
QStringList ObjCompareSql(TObjCompKind kind, bool missing);

// The checks of the tables' comparison: 0 columns of the description
// missing in the database (of tables the database has), 1 columns whose
// type or size differ, 2 columns the description lacks (of tables it has).
// An empty table means every table. Columns "Таблица", "Колонка", then
// "Тип", "Размер" (the description's for 0 and 1, the database's for 2) and
// for 1 first "Текущий_тип", "Текущий_размер" of the database.
QStringList TblCompareSql(int check, const QString& table);

// The statement that adds a missing column of the description's type and
// size; an empty text for a type it does not handle.
QString AddColumnSql(const QString& table, const QString& column, const QString& type, int size);
// Adds the column; a type it does not handle gives "Извините Тип:<type> мы
// не обрабатываем!" as Exception and nothing is changed.
void AddMissingColumn(TLwQuery& query, const QString& table, const QString& column, const QString& type, int size);
