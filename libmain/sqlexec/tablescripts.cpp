/*
 * Writes SQL that rebuilds a query's result as a table: one function appends the CREATE TABLE
 * statement, the other returns an INSERT for each row. The column types come from the catalogue
 * where a result column stems from a table, and from the result's own type information otherwise.
 * The first needs an open query and looks up the source tables through queries of its own; the
 * second works on the data set alone. Finished scripts of both end with "GO".
 */
#include "libmain/sqlexec/tablescripts.h"

#include "libmain/data/dataset.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/util/sqltext.h"
#include "platform/pg/pgresult.h"
#include "platform/variant.h"

#include <QHash>

#include <algorithm>

namespace {

// What the catalogue says of one column. The default value, with its empty type, stands for a
// column that no table declares.
struct ColumnFact {
    QString type;
    bool notNull = false;
    bool identity = false;
    QString collation;
};

// The type of a computed column, from what the result tells of it.
QString TypeOfResultColumn(const PgResult& r, int c)
{
    // Asked only when the catalogue gave no type. Types not listed here become text.
    switch (r.ColumnTypeOid(c)) {
    case PgOid::kBool:
        return QStringLiteral("boolean");
    case PgOid::kBytea:
        return QStringLiteral("bytea");
    case PgOid::kInt8:
        return QStringLiteral("bigint");
    case PgOid::kInt2:
        return QStringLiteral("smallint");
    case PgOid::kInt4:
        return QStringLiteral("integer");
    case PgOid::kFloat4:
        return QStringLiteral("real");
    case PgOid::kFloat8:
        return QStringLiteral("double precision");
    case PgOid::kBpchar:
        // A width of 0 or less is raised to 1, because PostgreSQL refuses character(0).
        return QStringLiteral("character(%1)").arg(std::max(1, r.ColumnWidth(c)));
    case PgOid::kVarchar:
        return r.ColumnWidth(c) > 0 ? QStringLiteral("character varying(%1)").arg(r.ColumnWidth(c))
                                    : QStringLiteral("character varying");
    case PgOid::kDate:
        return QStringLiteral("date");
    case PgOid::kTime:
        return QStringLiteral("time without time zone");
    case PgOid::kTimestamp:
        return QStringLiteral("timestamp without time zone");
    case PgOid::kTimestampTz:
        return QStringLiteral("timestamp with time zone");
    case PgOid::kNumeric:
        // Precision 10 and scale 2 give "numeric(10,2)"; without a positive precision the modifier
        // is left out, and a negative scale is written as 0.
        return r.ColumnPrecision(c) > 0
                   ? QStringLiteral("numeric(%1,%2)").arg(r.ColumnPrecision(c)).arg(std::max(0, r.ColumnScale(c)))
                   : QStringLiteral("numeric");
    default:
        return QStringLiteral("text");
    }
}

// The declared columns (by number) of the table; empty for oid 0.
QHash<int, ColumnFact> TableColumns(const QString& databaseName, unsigned tableOid)
{
    QHash<int, ColumnFact> facts;
    if (tableOid == 0)
        return facts;
    TLwQuery q(databaseName);
    // The casts to int let the flags be read with AsInteger. The left join keeps columns without a
    // matching collation row; their collation stays empty and no COLLATE is written. System
    // columns (numbers below 1) and dropped columns are left out.
    q.SetSql({QStringLiteral("SELECT a.attnum, format_type(a.atttypid, a.atttypmod) AS typ, a.attnotnull::int AS nn,"),
              QStringLiteral("  (a.attidentity <> '')::int AS ident, co.collname::text AS coll"),
              QStringLiteral("FROM pg_attribute a"),
              QStringLiteral("LEFT JOIN pg_collation co ON co.oid = a.attcollation AND a.attcollation <> 100"),
              QStringLiteral("WHERE a.attrelid = :rel::oid AND a.attnum > 0 AND NOT a.attisdropped")});
    // An oid is unsigned, so it is widened to keep values above 2147483647 positive.
    q.SetParam(QStringLiteral("rel"), static_cast<qlonglong>(tableOid));
    RunQuery(&q, true);
    for (q.First(); !q.Eof(); q.Next()) {
        ColumnFact f;
        f.type = q.FieldByName(QStringLiteral("typ")).AsString();
        f.notNull = q.FieldByName(QStringLiteral("nn")).AsInteger() != 0;
        f.identity = q.FieldByName(QStringLiteral("ident")).AsInteger() != 0;
        f.collation = q.FieldByName(QStringLiteral("coll")).AsString();
        facts.insert(q.FieldByName(QStringLiteral("attnum")).AsInteger(), f);
    }
    return facts;
}

// Answers the names in the order of the key, not of the table: a key on columns 3 and 1 gives the
// name of column 3 first. The list is empty for a table without a primary key.
QStringList PrimaryKey(const QString& databaseName, unsigned tableOid)
{
    TLwQuery q(databaseName);
    q.SetSql({QStringLiteral("SELECT a.attname::text AS name"), QStringLiteral("FROM pg_index i JOIN pg_attribute a"),
              QStringLiteral("  ON a.attrelid = i.indrelid AND a.attnum = ANY (i.indkey::int2[])"),
              QStringLiteral("WHERE i.indrelid = :rel::oid AND i.indisprimary"),
              QStringLiteral("ORDER BY array_position(i.indkey::int2[], a.attnum)")});
    q.SetParam(QStringLiteral("rel"), static_cast<qlonglong>(tableOid));
    RunQuery(&q, true);
    QStringList names;
    for (q.First(); !q.Eof(); q.Next())
        names.append(q.FieldByName(QStringLiteral("name")).AsString());
    return names;
}

QString FillLiteral(const QVariant& v)
{
    // Comes before the switch, so that a null is written as NULL whatever type the variant
    // carries.
    if (VarIsEmptyOrNull(v))
        return QStringLiteral("NULL");
    switch (v.metaType().id()) {
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case QMetaType::Double:
    case QMetaType::Float:
        return SqlFloatExact(v.toDouble());
    case QMetaType::QString:
        return SqlScriptStr(v.toString());
    default:
        return SqlValue(v);
    }
}

} // namespace

// Answers false, with lines untouched, when the query is closed or has no fields; otherwise the
// script is added after what lines already holds.
bool AppendCreateTableScript(QStringList& lines, TLwQuery& query, int style, const QString& tableName)
{
    if (!query.Active() || query.FieldCount() == 0)
        return false;
    const PgResult& r = query.Result();
    // Facts by table oid, then by column number, so a table that supplies several columns is read
    // once. Computed columns share the entry for oid 0, which stays empty without a query.
    QHash<unsigned, QHash<int, ColumnFact>> tables;
    for (int c = 0; c < r.ColumnCount(); ++c)
        if (!tables.contains(r.ColumnTableOid(c)))
            tables.insert(r.ColumnTableOid(c), TableColumns(query.DatabaseName(), r.ColumnTableOid(c)));
    QStringList columns;
    for (int c = 0; c < r.ColumnCount(); ++c) {
        // A missing table or column number yields a default ColumnFact. In SELECT id, count(*) the
        // first column takes its declared type, the second falls to TypeOfResultColumn and becomes
        // bigint.
        const ColumnFact declared = tables.value(r.ColumnTableOid(c)).value(r.ColumnTableColumn(c));
        // The name is the result's, so an alias in the query names the new column while the type
        // still comes from the source column.
        QString line = QStringLiteral("  ") + SqlQuoteIdent(r.ColumnName(c), style) + u' ';
        line += declared.type.isEmpty() ? TypeOfResultColumn(r, c) : declared.type;
        if (!declared.collation.isEmpty())
            line += QStringLiteral(" COLLATE ") + SqlQuoteIdent(declared.collation, style);
        // Written for both kinds of identity. BY DEFAULT lets later INSERT statements supply their
        // own values, which ALWAYS would refuse without an OVERRIDING clause.
        if (declared.identity)
            line += QStringLiteral(" GENERATED BY DEFAULT AS IDENTITY");
        if (declared.notNull)
            line += QStringLiteral(" NOT NULL");
        columns.append(line);
    }
    // A key is written only when all columns come from one table. A single computed column adds
    // the entry for oid 0, which makes two entries and leaves the key out.
    if (tables.size() == 1 && tables.begin().key() != 0) {
        QStringList key = PrimaryKey(query.DatabaseName(), tables.begin().key());
        if (!key.isEmpty()) {
            for (QString& k : key)
                k = SqlQuoteIdent(k, style);
            columns.append(QStringLiteral("  PRIMARY KEY (") + key.join(QStringLiteral(", ")) + u')');
        }
    }
    lines.append(QStringLiteral("CREATE TABLE ") + SqlQuoteIdent(tableName, style) + QStringLiteral(" ("));
    // The key clause is an item of the same list, so the commas fall right with or without it:
    // every item but the last gets one.
    for (int i = 0; i < columns.size(); ++i)
        lines.append(columns.at(i) + (i + 1 < columns.size() ? QStringLiteral(",") : QString()));
    lines.append(QStringLiteral(")"));
    lines.append(QStringLiteral("GO"));
    return true;
}

QStringList BuildFillScript(const TLwDataSet& rows, const QStringList& fieldNames, int style, const QString& tableName)
{
    QList<int> columns;
    QStringList names;
    // An empty list of names means all fields, in the order of the data set.
    const QStringList wanted = fieldNames.isEmpty() ? [&] {
        QStringList all;
        for (int c = 0; c < rows.FieldCount(); ++c)
            all.append(rows.FieldName(c));
        return all;
    }()
                                                    : fieldNames;
    // Names the data set does not know are skipped; the rest keep the order asked for. The column
    // is written as the data set spells it, not as the caller did.
    for (const QString& name : wanted) {
        const int c = rows.FieldIndex(name);
        if (c < 0)
            continue;
        columns.append(c);
        names.append(SqlQuoteIdent(rows.FieldName(c), style));
    }
    // Without a column there is no script at all, not even "GO"; a data set with columns but no
    // rows still gives the "GO" line.
    if (columns.isEmpty())
        return {};
    // The same for each row, so it is built once. A row holding true and null is completed with
    // "TRUE, NULL);".
    const QString head = QStringLiteral("INSERT INTO ") + SqlQuoteIdent(tableName, style) + QStringLiteral(" (")
                         + names.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (");
    QStringList lines;
    for (int r = 0; r < rows.RowCount(); ++r) {
        QStringList values;
        for (int c : columns)
            values.append(FillLiteral(rows.RowValue(r, c)));
        // PostgreSQL needs the statements of one batch told apart.
        lines.append(head + values.join(QStringLiteral(", ")) + QStringLiteral(");"));
    }
    lines.append(QStringLiteral("GO"));
    return lines;
}
