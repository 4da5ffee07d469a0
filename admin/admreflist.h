#pragma once

#include "admin/admdepend.h"

#include <QList>
#include <QString>
#include <QVariant>

class TLwDataSet;
class TLwQuery;

// The reference browser's work on the entries of a registered book: the
// tree of registered books, the replacement of an entry's code in every
// dependent table, and the cleaning of entries nothing refers to.

// One registered book as the browser's tree shows it.
struct TRegRefNode {
    int RefKey = 0;
    QString TblName;
    QString RefCaption;
    int RefKind = 0;
    QString RefName;
    bool Exists = false; // the book's table is in the database
    bool HasDel = false; // the table has the column "del"
    // The caption, or the table's name when the caption is blank.
    QString Text() const { return RefCaption.trimmed().isEmpty() ? TblName : RefCaption; }
};

// The registered books in number order. Throws the statement's error.
QList<TRegRefNode> ReadRegRefNodes(TLwQuery& query);

// The dependencies of the book's table, in column and key order.
QList<TDependRow> ReadBookDependencies(TLwQuery& query, const QString& table);

// One code column of an entry: its value and the value that replaces it
// (0 for none).
struct TCodeChange {
    QString SrcCol;
    int SrcValue = 0;
    int DstValue = 0;
};

// The book's code columns (as LwDepend lists them) that the entry has, each
// with the entry's value and no replacement.
QList<TCodeChange> CodeChangeRows(TLwQuery& query, const QString& table, const TRefEntry& entry);

// Replaces each code whose replacement is neither 0 nor the code itself in
// every dependent table (depend_cng_code), all in one transaction: a
// failing replacement leaves every code as it was. Answers the number of
// replacements sent.
int ReplaceRefCodes(TLwQuery& query, const QString& table, const QList<TCodeChange>& changes);

// Deletes the entry, in one transaction that locks its row and checks again
// that nothing refers to it. The row is found by the book's code columns
// (every field of the entry when the book has no dependency; an empty field
// matches an empty column, NULL or, for text, ''); refused with
// Exception "Невозможно удалить позицию!" unless exactly one row matches,
// and with "Позиция справочника используется" when a use appeared
// meanwhile.
void DeleteRefEntry(TLwQuery& query, const QString& table, const TRefEntry& entry);

// The rows of the dataset (indexes) whose codes no dependent table holds.
// A dependency that cannot be read throws its error: an entry in use must
// never be offered as unused. Dependencies whose table or column is not in
// the database hold nothing.
QList<int> UnusedRows(TLwQuery& query, const QString& table, const TLwDataSet& data);

// Deletes the entries of the rows given (indexes of the dataset) that no
// dependent table holds, in one transaction that locks them first; the
// ones in use stay, without a message. Refused (Exception) when the book
// has no code column ("У справочника нет уникальных полей"), several ("У
// справочника много уникальных полей"), or one the dataset lacks or holds
// as other than a whole number. Answers the rows deleted.
int DeleteUnusedRows(TLwQuery& query, const QString& table, const TLwDataSet& data, const QList<int>& rows);
