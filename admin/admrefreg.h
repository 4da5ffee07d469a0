#pragma once

#include "libmain/refs/refclass.h"

#include <QString>
#include <QStringList>

class TLwQuery;
class TRefListClass;

// The registry of the reference books (RegRef): for each book its number,
// caption, table, the identifier of its rows in a shared table and its name.
// The administrator keeps it as a book of its own, made by name when the
// workstation starts; the reference browser builds its tree from it.

// "Регистрация справочников": the number (RefKey) as the book's integer
// shifr, the caption (RefCaption) as its name; a number or a caption once.
class TRefReg : public TRefClass {
public:
    explicit TRefReg(TRefListClass* list);
    void AfterInit() override;
    TTableRec* CreateRec() override;
    void SetupColumns() override;
};

// The book "RegRef" of the list, made when the database has the table;
// nullptr without it.
TRefReg* RegRefBook(TRefListClass* list);

// The number a new registration is proposed: the largest one plus 1 (1 for
// an empty registry). Throws the statement's error.
int NextRegRefKey(TLwQuery& query);

// The columns that travel in the files of the registry and of the
// dependencies, in the files' order.
const QStringList& RegRefFileColumns();
const QStringList& DependFileColumns();

// Writes the table's rows (the columns given, in key order) into a rowset
// file. A name ending in ".adtg" (any case) asks for the binary format of
// another platform and is refused with Exception naming the file.
void ExportTableRows(TLwQuery& query, const QString& table, const QStringList& columns, const QString& orderBy,
                     const QString& path);
// Replaces every row of the table by the rows of a rowset file in one
// transaction: a file that cannot be read or lacks one of the columns
// throws Exception naming it, a row the table refuses throws the
// statement's error, and the table stays as it was. The rows get new keys.
// Answers the rows loaded.
int ImportTableRows(TLwQuery& query, const QString& table, const QStringList& columns, const QString& path);
