/*
 * Finds the text columns of a table description and writes the script that changes the length of
 * one of them. Nothing is run here: the result is text for the caller.
 */
#include "admin/admcolexp.h"

#include "libmain/sqlexec/sqlobj.h"
#include "libmain/util/sqltext.h"

QList<const TSqlColumn*> WidenableColumns(const TSqlTable& table)
{
    // The pointers lead into the table's own column list, so they hold only while the table lives
    // and that list is unchanged.
    QList<const TSqlColumn*> columns;
    for (const TSqlColumn& c : table.Columns.Items)
        if (c.TypeIndex == kSqlTypeChar || c.TypeIndex == kSqlTypeVarchar)
            columns.append(&c);
    return columns;
}

QStringList ColumnWideningScript(const TSqlTable& table, const TSqlColumn& column, int newLength)
{
    // Works on a copy, so the caller's description keeps the old length. The new length is not
    // compared with it.
    TSqlColumn widened = column;
    widened.Length = newLength;
    QStringList lines{QStringLiteral("/*"),
                      QStringLiteral("  - Обязательно сделайте BackUp **************************"),
                      QStringLiteral("*/")};
    AddSqlSetOptions(lines);
    lines.append(QStringLiteral("GO"));
    // Without COLLATE the server would give the column its type's default
    // collation: a case-blind column would start telling case apart.
    lines.append(QStringLiteral("ALTER TABLE ") + table.GetQualifiedName() + QStringLiteral(" ALTER COLUMN ")
                 + widened.QuotedName() + QStringLiteral(" TYPE ") + widened.GetTypeText()
                 + (widened.Collation.isEmpty()
                        ? QString()
                        : QStringLiteral(" COLLATE ") + SqlQuoteIdent(widened.Collation, GetSqlObjQuoteStyle())));
    return lines;
}
