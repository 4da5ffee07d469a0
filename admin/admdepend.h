#pragma once

#include "libmain/util/fieldtype.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

class TLwDataSet;
class TLwQuery;

// The dependencies of the reference books (LwDepend: SrcTbl.SrcCol is the
// book's code column, DstTbl.DstCol a column that holds its codes, DstWhere
// an optional condition on DstTbl's rows), their registration script and the
// usage check of one entry.

// One dependency as its list shows it.
struct TDependRow {
    QString SrcTbl;
    QString SrcCol;
    QString DstTbl;
    QString DstCol;
    QString DstWhere;
};

// The registration script: the framed header (program, creation time,
// server, database), the session's options and "GO", then one
// "SELECT ref_add_depend(…);" per row in the given order.
QStringList DependScript(const QList<TDependRow>& rows, const QString& server, const QString& database,
                         const QDateTime& created);

// One field of an entry of a book: its name, kind and value.
struct TRefEntryField {
    QString Name;
    TFieldType Type = ftUnknown;
    QVariant Value;
};
using TRefEntry = QList<TRefEntryField>;

// The fields of the dataset's row.
TRefEntry RefEntryOfRow(const TLwDataSet& data, int row);
// The field of that name (case ignored); nullptr when the entry lacks it.
const TRefEntryField* FindEntryField(const TRefEntry& entry, const QString& name);

// The value of a field as an SQL literal by its kind: texts quoted, whole
// numbers as such ("0" when null), fractions as numbers ("0.0" when null),
// dates as date literals ("NULL" when null), GUIDs quoted (NULL when empty).
// Another kind gives an empty text and ok false.
QString FieldSqlLiteral(const TRefEntryField& field, bool* ok = nullptr);

// The lines of the usage check of the entry of the book's table, and
// whether a use (or a dependency that could not be checked) was found. The
// progress is told each dependent table before it is counted.
struct TRefUsage {
    QStringList Lines;
    bool Used = false;
};
TRefUsage CheckRefUsage(TLwQuery& query, const QString& table, const TRefEntry& entry,
                        const std::function<void(const QString& dstTbl)>& progress = {});

// The database's tables (of the schemas searched), by name; the columns of
// one of them in name order (none for a table not there).
QStringList UserTableNames(TLwQuery& query);
QStringList TableColumnNames(TLwQuery& query, const QString& table);
