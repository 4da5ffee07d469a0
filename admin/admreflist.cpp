/*
 * Reads the registered books and their dependencies, and changes or deletes book entries without
 * leaving references behind. Everything rests on the LwDepend rows: they name the book's code
 * columns and the tables and columns that hold those codes. All functions work through the
 * caller's one query object, closing it before its next statement, so a result the caller had open
 * there is lost. Each writing function collects its conditions first, then opens a transaction and
 * commits as its last database step, so an exception on the way leaves before the commit.
 */
#include "admin/admreflist.h"

#include "libmain/data/dataset.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/lwvirtualdatabase.h"
#include "libmain/db/queryutils.h"
#include "libmain/db/runquery.h"
#include "libmain/util/sqltext.h"
#include "platform/exception.h"
#include "platform/pg/pgconnection.h"

#include <QSet>

namespace {

// Pass open as true for a statement whose rows are read afterwards; the DELETE statements leave it
// false.
void RunRefLines(TLwQuery& query, const QStringList& lines, bool open = false)
{
    query.Close();
    query.SetSql(lines);
    RunQuery(&query, open);
}

// DeleteUnusedRows passes codes as an array of integers, so it accepts only these field types as a
// key.
bool IsWholeKind(TFieldType type)
{
    return type == ftSmallint || type == ftInteger || type == ftWord || type == ftAutoInc || type == ftLargeint;
}

// The distinct code columns of the book's dependencies.
QStringList BookCodeColumns(const QList<TDependRow>& deps)
{
    // Compared without letter case, first spelling kept: dependencies on "Code", "CODE" and "Kind"
    // give "Code" and "Kind". The size of this list is what DeleteUnusedRows judges.
    QStringList columns;
    for (const TDependRow& dep : deps)
        if (!columns.contains(dep.SrcCol, Qt::CaseInsensitive))
            columns << dep.SrcCol;
    return columns;
}

// The dependencies whose table and column are in the database: the others
// hold no codes.
QList<TDependRow> ReadableDependencies(TLwQuery& query, const QString& table)
{
    QList<TDependRow> readable;
    for (const TDependRow& dep : ReadBookDependencies(query, table))
        if (TableExists(dep.DstTbl, query.DatabaseName()) && ColumnExists(query.DatabaseName(), dep.DstTbl, dep.DstCol))
            readable << dep;
    return readable;
}

// "d.DstCol = <book>.col [AND (DstWhere)]": a row of the dependent table
// that refers to the book's row.
QString RefersCond(const TDependRow& dep, const QString& bookColumn)
{
    // The text is only half a query: it refers to lwbook, so the statement around it must give the
    // book's table that alias.
    QString cond = QStringLiteral("SELECT 1 FROM ") + dep.DstTbl + QStringLiteral(" lwdst WHERE lwdst.") + dep.DstCol
                   + QStringLiteral("=lwbook.") + bookColumn;
    // The parentheses keep an OR inside DstWhere from bypassing the comparison of the codes.
    if (!dep.DstWhere.isEmpty())
        cond += QStringLiteral(" AND (") + dep.DstWhere + u')';
    return cond;
}

void RequireBook(const QString& table, const QString& database)
{
    if (table.trimmed().isEmpty() || !TableExists(table, database))
        throw Exception(QStringLiteral("Таблица справочника ") + table + QStringLiteral(" не найдена"));
}

} // namespace

// Rows are first copied into the list and the query closed; the table and column checks follow in
// a second pass. i_key settles the order of books that share a RefKey.
QList<TRegRefNode> ReadRegRefNodes(TLwQuery& query)
{
    RunRefLines(query,
                {QStringLiteral("SELECT RefKey,TblName,RefKind,RefName,RefCaption"), QStringLiteral("FROM RegRef"),
                 QStringLiteral("ORDER BY RefKey,i_key")},
                true);
    QList<TRegRefNode> nodes;
    for (query.First(); !query.Eof(); query.Next()) {
        TRegRefNode node;
        node.RefKey = query.Field(0).AsInteger();
        node.TblName = query.Field(1).AsString().trimmed();
        node.RefKind = query.Field(2).AsInteger();
        node.RefName = query.Field(3).AsString().trimmed();
        node.RefCaption = query.Field(4).AsString().trimmed();
        nodes << node;
    }
    query.Close();
    for (TRegRefNode& node : nodes) {
        // A blank table name is never looked up, and HasDel can be true only together with Exists.
        node.Exists = !node.TblName.isEmpty() && TableExists(node.TblName, query.DatabaseName());
        node.HasDel = node.Exists && ColumnExists(query.DatabaseName(), node.TblName, QStringLiteral("del"));
    }
    return nodes;
}

// Lists every registered dependency, including those whose table is not in the database; callers
// that build SQL on DstTbl have to check that first. The names are trimmed because they are pasted
// into statements and compared with field names.
QList<TDependRow> ReadBookDependencies(TLwQuery& query, const QString& table)
{
    RunRefLines(query,
                {QStringLiteral("SELECT SrcCol,DstTbl,DstCol,DstWhere"), QStringLiteral("FROM LwDepend"),
                 QStringLiteral("WHERE SrcTbl=") + SqlQuoteStr(table), QStringLiteral("ORDER BY SrcCol,KeyDpn")},
                true);
    QList<TDependRow> deps;
    for (query.First(); !query.Eof(); query.Next())
        deps.append({table, query.Field(0).AsString().trimmed(), query.Field(1).AsString().trimmed(),
                     query.Field(2).AsString().trimmed(), query.Field(3).AsString().trimmed()});
    query.Close();
    return deps;
}

// Code columns that the entry lacks are left out, and a null value reads as 0. The replacement
// starts as 0, which ReplaceRefCodes skips, so rows the user leaves alone change nothing.
QList<TCodeChange> CodeChangeRows(TLwQuery& query, const QString& table, const TRefEntry& entry)
{
    QList<TCodeChange> rows;
    for (const QString& column : BookCodeColumns(ReadBookDependencies(query, table)))
        if (const TRefEntryField* field = FindEntryField(entry, column))
            rows.append({field->Name, field->Value.toInt(), 0});
    return rows;
}

// With changes 5 to 7, 3 to 0 and 4 to 4, one statement is sent and the answer is 1. As 0 means no
// replacement, a code cannot be changed to 0 this way. The answer counts statements, not the
// dependent rows they touched.
int ReplaceRefCodes(TLwQuery& query, const QString& table, const QList<TCodeChange>& changes)
{
    QStringList statements;
    for (const TCodeChange& change : changes)
        if (change.DstValue != 0 && change.DstValue != change.SrcValue)
            statements << QStringLiteral("SELECT depend_cng_code(") + SqlInt(change.SrcValue) + u','
                              + SqlInt(change.DstValue) + u',' + SqlQuoteStr(table) + u',' + SqlQuoteStr(change.SrcCol)
                              + u')';
    // Leaves before a transaction is opened when there is nothing to replace.
    if (statements.isEmpty())
        return 0;
    // Every column of the entry or none: a code half replaced would split
    // the entry's uses between two entries.
    PgTransaction transaction(query.Database()->Connection());
    for (const QString& statement : statements)
        RunRefLines(query, {statement}, true);
    query.Close();
    transaction.Commit();
    return int(statements.size());
}

// One WHERE text, built from the entry, serves three statements: the one that locks and counts,
// the check for uses, and the DELETE. All three therefore alias the table as lwbook and speak of
// the same row.
void DeleteRefEntry(TLwQuery& query, const QString& table, const TRefEntry& entry)
{
    RequireBook(table, query.DatabaseName());
    const QList<TDependRow> deps = ReadBookDependencies(query, table);
    const QStringList codeColumns = BookCodeColumns(deps);
    QStringList conds;
    for (const TRefEntryField& field : entry) {
        // When the book has code columns they alone identify the row, so edits to its other fields
        // since the entry was read do not matter. Without dependencies every field takes part.
        if (!codeColumns.isEmpty() && !codeColumns.contains(field.Name, Qt::CaseInsensitive))
            continue;
        const QString column = QStringLiteral("lwbook.") + field.Name;
        // An empty field of any kind is NULL in the row: "= 0" would never
        // find a row whose number column is empty.
        if (field.Value.isNull()) {
            conds << column + QStringLiteral(" IS NULL");
            continue;
        }
        bool ok = true;
        const QString literal = FieldSqlLiteral(field, &ok);
        // A value that yields no literal drops out of the condition. That can only widen the
        // match, and the count below refuses the deletion if more than one row then fits.
        if (!ok)
            continue;
        // A comparison with NULL is never true in SQL, so it needs IS NULL. An empty text has to
        // match both NULL and '', hence the COALESCE.
        if (literal == QLatin1String("NULL"))
            conds << column + QStringLiteral(" IS NULL");
        else if (literal == QLatin1String("''") && field.Type != ftGuid)
            conds << QStringLiteral("COALESCE(") + column + QStringLiteral(", '')=''");
        else
            conds << column + u'=' + literal;
    }
    // With no condition left the WHERE would have nothing to select by, so the entry is refused
    // before any statement runs.
    if (conds.isEmpty())
        throw Exception(QStringLiteral("Невозможно удалить позицию!"));
    const QString where = QStringLiteral("WHERE ") + conds.join(QStringLiteral(" AND "));
    PgTransaction transaction(query.Database()->Connection());
    // PostgreSQL does not allow FOR UPDATE beside an aggregate, so the inner select locks the rows
    // and the outer one counts them.
    RunRefLines(query,
                {QStringLiteral("SELECT count(*) FROM (SELECT 1 FROM ") + table + QStringLiteral(" lwbook"), where,
                 QStringLiteral("FOR UPDATE) lwrows")},
                true);
    const qint64 found = query.Field(0).AsLargeInt();
    query.Close();
    // 0 means the row is gone or was changed, 2 or more that the entry is ambiguous; deleting is
    // refused in both cases.
    if (found != 1)
        throw Exception(QStringLiteral("Невозможно удалить позицию!"));
    // The row is locked now: a use written meanwhile is seen here, one
    // written later waits for this deletion and is refused.
    QStringList uses;
    // Dependencies on absent tables or columns are passed over, because naming them would make the
    // whole statement fail.
    for (const TDependRow& dep : deps)
        if (TableExists(dep.DstTbl, query.DatabaseName()) && ColumnExists(query.DatabaseName(), dep.DstTbl, dep.DstCol))
            uses << QStringLiteral("EXISTS (") + RefersCond(dep, dep.SrcCol) + u')';
    if (!uses.isEmpty()) {
        RunRefLines(query,
                    {QStringLiteral("SELECT count(*) FROM ") + table + QStringLiteral(" lwbook"), where,
                     QStringLiteral("AND (") + uses.join(QStringLiteral(" OR ")) + u')'},
                    true);
        // The filter matches the one locked row, so the count is 1 if at least one dependency
        // refers to it and 0 otherwise.
        const qint64 used = query.Field(0).AsLargeInt();
        query.Close();
        if (used > 0)
            throw Exception(QStringLiteral("Позиция справочника используется"));
    }
    RunRefLines(query, {QStringLiteral("DELETE FROM ") + table + QStringLiteral(" lwbook"), where});
    transaction.Commit();
}

// Reads all codes in use once per dependency and then tests the dataset's rows in memory, instead
// of asking the database for each row. Codes are compared as trimmed text: the column is cast to
// text and the dataset value goes through toString, so a number 15 meets "15". With no readable
// dependency the map stays empty and every row is returned.
QList<int> UnusedRows(TLwQuery& query, const QString& table, const TLwDataSet& data)
{
    QHash<QString, QSet<QString>> used; // codes by the book's column (lower case)
    for (const TDependRow& dep : ReadableDependencies(query, table)) {
        QStringList sql{QStringLiteral("SELECT DISTINCT ") + dep.DstCol + QStringLiteral("::text"),
                        QStringLiteral("FROM ") + dep.DstTbl};
        if (!dep.DstWhere.isEmpty())
            sql << QStringLiteral("WHERE ") + dep.DstWhere;
        try {
            RunRefLines(query, sql, true);
        } catch (const Exception& e) {
            // The query is closed before the error goes on, and the new message names the table
            // and column that could not be read.
            query.Close();
            throw Exception(QStringLiteral("Не удалось прочитать зависимость ") + dep.DstTbl + u'.' + dep.DstCol
                            + QStringLiteral(": ") + e.Message());
        }
        // Several dependencies on one code column add to the same set, whatever the letter case of
        // its name.
        QSet<QString>& codes = used[dep.SrcCol.toLower()];
        for (query.First(); !query.Eof(); query.Next())
            if (!query.Field(0).IsNull())
                codes.insert(query.Field(0).AsString().trimmed());
        query.Close();
    }
    QList<int> unused;
    for (int row = 0; row < data.RowCount(); ++row) {
        bool inUse = false;
        for (auto it = used.cbegin(); it != used.cend() && !inUse; ++it) {
            const int f = data.FieldIndex(it.key());
            if (f < 0)
                continue;
            const QVariant v = data.RowValue(row, f);
            // A null code cannot be referred to, so it never marks the row as used. One used code
            // is enough to end the search.
            inUse = !v.isNull() && it.value().contains(v.toString().trimmed());
        }
        if (!inUse)
            unused << row;
    }
    return unused;
}

// The rows usually come from an earlier look at the data, so their state is not relied on: the
// DELETE tests every dependency again. The checks on the key run before the transaction and before
// the rows are read.
int DeleteUnusedRows(TLwQuery& query, const QString& table, const TLwDataSet& data, const QList<int>& rows)
{
    RequireBook(table, query.DatabaseName());
    const QList<TDependRow> deps = ReadBookDependencies(query, table);
    const QStringList columns = BookCodeColumns(deps);
    if (columns.isEmpty())
        throw Exception(QStringLiteral("У справочника нет уникальных полей"));
    if (columns.size() > 1)
        throw Exception(QStringLiteral("У справочника много уникальных полей"));
    const QString key = columns.first();
    const int f = data.FieldIndex(key);
    if (f < 0)
        throw Exception(QStringLiteral("В справочнике нет поля ") + key);
    if (!IsWholeKind(data.FieldDataType(f)))
        throw Exception(QStringLiteral("В справочнике поле ") + key + QStringLiteral(" не целое"));
    // Indexes outside the dataset and rows without a code are skipped silently. With 5 rows in the
    // dataset, indexes 1 and 9 give the code of row 1 alone.
    QList<int> codes;
    for (int row : rows)
        if (row >= 0 && row < data.RowCount() && !data.RowValue(row, f).isNull())
            codes << data.RowValue(row, f).toInt();
    if (codes.isEmpty())
        return 0;
    const QString inList = QStringLiteral("lwbook.") + key + QStringLiteral(" = ANY(") + SqlIntArrayText(codes) + u')';
    PgTransaction transaction(query.Database()->Connection());
    // The marked rows are locked first: a use another user writes meanwhile
    // is seen below, one written later waits and finds the entry gone.
    RunRefLines(query,
                {QStringLiteral("SELECT count(*) FROM (SELECT 1 FROM ") + table + QStringLiteral(" lwbook"),
                 QStringLiteral("WHERE ") + inList, QStringLiteral("FOR UPDATE) lwrows")},
                true);
    query.Close();
    // Each dependency adds its own NOT EXISTS, so a row goes only if none of them refers to it;
    // the other rows simply do not match.
    QStringList sql{QStringLiteral("DELETE FROM ") + table + QStringLiteral(" lwbook"),
                    QStringLiteral("WHERE ") + inList};
    for (const TDependRow& dep : deps)
        if (TableExists(dep.DstTbl, query.DatabaseName()) && ColumnExists(query.DatabaseName(), dep.DstTbl, dep.DstCol))
            sql << QStringLiteral("AND NOT EXISTS (") + RefersCond(dep, key) + u')';
    RunRefLines(query, sql);
    // Counts the rows really removed: 3 codes of which one is in use by now answer 2, provided
    // each code stands in one row.
    const int deleted = int(query.RowsAffected());
    transaction.Commit();
    return deleted;
}
