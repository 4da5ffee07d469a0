/*
 * Builds the registration script for dependency rows and reports where one reference book entry is
 * still used. For the usage check, the entry's fields are captured with their types, each
 * dependency picks its source field by name, and that value becomes an SQL literal in a count over
 * the dependent table. The dependency list and the counts share the caller's query, so each result
 * is closed before the next statement is set. Report texts go through the same padding helpers,
 * and the catalogue lookups at the end share one reader of single-column results.
 */
#include "admin/admdepend.h"

#include "libmain/data/dataset.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/queryutils.h"
#include "libmain/db/runquery.h"
#include "libmain/util/sqltext.h"
#include "platform/datetime.h"
#include "platform/exception.h"

namespace {

const QString kBox = QStringLiteral("/*************************************************************/");

// Pads the text with blanks to width on the right; a longer text stays
// whole, as the report's columns are only a help to the eye.
QString PadRight(const QString& text, int width)
{
    return text.size() >= width ? text : text + QString(width - text.size(), u' ');
}

// A name as the report shows it: in single quotes, then padded.
QString Quoted(const QString& name, int width)
{
    // The width includes the two quotes: a four-letter name at width 15 becomes 6 characters plus
    // 9 blanks.
    return PadRight(u'\'' + name + u'\'', width);
}

QString OneLine(QString text)
{
    // The pair must go first; replaced singly, its two characters would leave two blanks, so
    // "a\r\nb" gives "a b" here.
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    text.replace(u'\n', u' ');
    text.replace(u'\r', u' ');
    return text.trimmed();
}

} // namespace

QStringList DependScript(const QList<TDependRow>& rows, const QString& server, const QString& database,
                         const QDateTime& created)
{
    QStringList lines;
    lines << kBox;
    lines << PadRight(QStringLiteral("/* Скрипт создан программой Gatehouse"), int(kBox.size()) - 2)
                 + QStringLiteral("*/");
    lines << QStringLiteral("/* Дата создания ") + created.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"))
                 + QString(25, u' ') + QStringLiteral("*/");
    lines << QStringLiteral("/* Сервер ") + PadRight(server, 50) + QStringLiteral(" */");
    lines << QStringLiteral("/* База данных ") + PadRight(database, 45) + QStringLiteral(" */");
    lines << kBox;
    AddSqlSetOptions(lines);
    lines << QStringLiteral("GO") << QString();
    for (const TDependRow& row : rows)
        lines << QStringLiteral("SELECT ref_add_depend(")
                     + QStringList{SqlQuoteStr(row.SrcTbl), SqlQuoteStr(row.SrcCol), SqlQuoteStr(row.DstTbl),
                                   SqlQuoteStr(row.DstCol), SqlQuoteStr(row.DstWhere)}
                           .join(u',')
                     + QStringLiteral(");");
    return lines;
}

// The type is kept beside the value because FieldSqlLiteral chooses the literal's form by it, not
// by what the QVariant holds.
TRefEntry RefEntryOfRow(const TLwDataSet& data, int row)
{
    TRefEntry entry;
    for (int f = 0; f < data.FieldCount(); ++f)
        entry.append({data.FieldName(f), data.FieldDataType(f), data.RowValue(row, f)});
    return entry;
}

// The pointer refers into the caller's entry and is valid only while that list lives unchanged.
// With duplicate names the first field wins.
const TRefEntryField* FindEntryField(const TRefEntry& entry, const QString& name)
{
    for (const TRefEntryField& field : entry)
        if (field.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &field;
    return nullptr;
}

// CheckRefUsage puts the result to the right of "=", so the null forms decide what is searched: a
// null whole number looks for 0, while a null date gives "=NULL", which matches no row.
QString FieldSqlLiteral(const TRefEntryField& field, bool* ok)
{
    if (ok)
        *ok = true;
    const QVariant& v = field.Value;
    switch (field.Type) {
    case ftString:
    case ftFixedChar:
    case ftWideString:
    case ftMemo:
    case ftFmtMemo:
        return SqlQuoteStr(v.toString());
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint:
    // Logical values share the whole number form, so true is written as 1 and false as 0.
    case ftBoolean:
        return v.isNull() ? QStringLiteral("0") : QString::number(v.toLongLong());
    case ftFloat:
    case ftBCD:
    case ftFMTBcd:
        return v.isNull() ? QStringLiteral("0.0") : SqlFloatExact(v.toDouble());
    case ftCurrency:
        return v.isNull() ? QStringLiteral("0.0") : SqlValue(v);
    case ftDate:
    case ftTime:
    case ftDateTime:
    case ftTimeStamp:
        return v.isNull() ? QStringLiteral("NULL") : SqlValue(v);
    case ftGuid:
        // Blanks around the GUID are dropped before the test, so a text of blanks also counts as
        // empty and gives NULL.
        return v.toString().trimmed().isEmpty() ? QStringLiteral("NULL") : SqlQuoteStr(v.toString().trimmed());
    default:
        if (ok)
            *ok = false;
        return QString();
    }
}

TRefUsage CheckRefUsage(TLwQuery& query, const QString& table, const TRefEntry& entry,
                        const std::function<void(const QString& dstTbl)>& progress)
{
    TRefUsage usage;
    const QString database = query.DatabaseName();
    // Without the dependency table there is nothing to check: the answer is this one line, with
    // Used left false.
    if (!TableExists(QStringLiteral("LwDepend"), database)) {
        usage.Lines << QStringLiteral("Отсутствует таблица зависимостей справочников");
        return usage;
    }
    query.Close();
    // Ordering by SrcCol brings the dependencies of one column together, which the heading logic
    // below relies on to print a heading once per column.
    query.SetSql({QStringLiteral("select SrcCol,DstTbl,DstCol,DstWhere from LwDepend"),
                  QStringLiteral("where SrcTbl=") + SqlQuoteStr(table), QStringLiteral("order by SrcCol,KeyDpn")});
    RunQuery(&query, true);
    // The rows are copied out first because the same query object runs the counts in the loop
    // below, which replaces its result.
    QList<TDependRow> deps;
    for (query.First(); !query.Eof(); query.Next())
        deps.append({table, query.Field(0).AsString().trimmed(), query.Field(1).AsString().trimmed(),
                     query.Field(2).AsString().trimmed(), query.Field(3).AsString().trimmed()});
    query.Close();
    if (deps.isEmpty()) {
        usage.Lines << QStringLiteral("*** Справочник %1 отсутствуют зависимости!").arg(Quoted(table, 15));
        return usage;
    }
    QString remembered;
    // Writes the heading when the source column differs from the last one remembered, ignoring
    // case. Two used dependencies of one column thus give one heading followed by two detail
    // lines.
    const auto header = [&](const TDependRow& dep, const QString& value) {
        if (dep.SrcCol.compare(remembered, Qt::CaseInsensitive) != 0)
            usage.Lines << QStringLiteral("*** Справочник %1 поле %2 значение %3")
                               .arg(Quoted(table, 15), Quoted(dep.SrcCol, 15), PadRight(value, 5));
        remembered = dep.SrcCol;
    };
    for (const TDependRow& dep : deps) {
        if (!TableExists(dep.DstTbl, database)) {
            usage.Lines << QStringLiteral("       таблица %1 не найдена!").arg(Quoted(dep.DstTbl, 15));
            remembered = dep.SrcCol;
            continue;
        }
        if (progress)
            progress(dep.DstTbl);
        if (!ColumnExists(database, dep.DstTbl, dep.DstCol)) {
            header(dep, QString());
            usage.Lines << QStringLiteral("       таблица %1 поле %2 не найдено!")
                               .arg(Quoted(dep.DstTbl, 15), Quoted(dep.DstCol, 15));
            continue;
        }
        const TRefEntryField* field = FindEntryField(entry, dep.SrcCol);
        if (!field) {
            usage.Lines << QStringLiteral("*** Справочник %1 поле %2 не найдено!")
                               .arg(Quoted(table, 15), Quoted(dep.SrcCol, 15));
            remembered = dep.SrcCol;
            continue;
        }
        // The ok flag is not requested: a kind without a literal form gives an empty text, the
        // count then has nothing after "=", and the resulting error is reported by the catch
        // below.
        const QString literal = FieldSqlLiteral(*field);
        QString sql = QStringLiteral("select count(*) from ") + dep.DstTbl + QStringLiteral(" where ") + dep.DstCol
                      + u'=' + literal;
        // The brackets keep an OR inside the condition from widening the search: with "A=1 or B=2"
        // the code comparison still applies to both halves.
        if (!dep.DstWhere.isEmpty())
            sql += QStringLiteral(" and (") + dep.DstWhere + u')';
        qint64 count = 0;
        try {
            query.Close();
            query.SetSql({sql});
            RunQuery(&query, true);
            count = query.Field(0).AsLargeInt();
            query.Close();
        } catch (const Exception& e) {
            query.Close();
            // A count that fails proves nothing about the entry, so it is treated as used; the
            // loop then goes on with the next dependency.
            usage.Used = true;
            header(dep, literal);
            usage.Lines << QStringLiteral("       таблица %1 поле %2 условие %3")
                               .arg(Quoted(dep.DstTbl, 15), Quoted(dep.DstCol, 15), Quoted(dep.DstWhere, 20));
            // Server messages can span several lines; flattening them keeps one report line per
            // list item.
            usage.Lines << QStringLiteral("                     ошибка ") + OneLine(e.Message());
            usage.Lines << QStringLiteral("                     запрос ") + OneLine(sql);
            continue;
        }
        // A dependency with no matching rows adds no line, so an entry whose checks all succeed
        // with zero counts returns an empty report.
        if (count > 0) {
            usage.Used = true;
            header(dep, literal);
            usage.Lines << QStringLiteral("       таблица %1 поле %2 условие %3 ссылок ")
                                   .arg(Quoted(dep.DstTbl, 15), Quoted(dep.DstCol, 15), Quoted(dep.DstWhere, 20))
                               + QString::number(count);
        }
    }
    return usage;
}

namespace {

// Reads the first column of every row in the order the statement gives, and closes the query so
// that the caller can reuse it.
QStringList CatalogueNames(TLwQuery& query, const QStringList& sql)
{
    query.Close();
    query.SetSql(sql);
    RunQuery(&query, true);
    QStringList names;
    for (query.First(); !query.Eof(); query.Next())
        names << query.Field(0).AsString();
    query.Close();
    return names;
}

} // namespace

QStringList UserTableNames(TLwQuery& query)
{
    // Kinds 'r' and 'p' are ordinary and partitioned tables, so views and indexes stay out. The
    // false argument leaves out the implicitly searched system schemas such as pg_catalog.
    return CatalogueNames(
        query, {QStringLiteral("SELECT c.relname::text FROM pg_class c JOIN pg_namespace n ON n.oid=c.relnamespace"),
                QStringLiteral("WHERE c.relkind IN ('r','p') AND n.nspname = ANY (current_schemas(false))"),
                QStringLiteral("ORDER BY 1")});
}

QStringList TableColumnNames(TLwQuery& query, const QString& table)
{
    if (table.trimmed().isEmpty())
        return {};
    // to_regclass gives NULL for a table that does not exist, so the comparison matches nothing
    // and the list is empty instead of an error. System columns have numbers below 1, and dropped
    // columns keep a row in pg_attribute, hence both filters.
    return CatalogueNames(query, {QStringLiteral("SELECT a.attname::text FROM pg_attribute a"),
                                  QStringLiteral("WHERE a.attrelid = to_regclass(") + SqlQuoteStr(table.trimmed())
                                      + QStringLiteral(") AND a.attnum > 0 AND NOT a.attisdropped"),
                                  QStringLiteral("ORDER BY 1")});
}
