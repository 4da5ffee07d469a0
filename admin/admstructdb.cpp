/*
 * Describes the structure of the connected database from the PostgreSQL catalogue, exchanges such
 * descriptions as rowset files and compares them. PrepareStructDBOut fills StructDBOut, which
 * ExportStructDB writes out; ImportStructDB fills StructDBIn, which the statements of
 * ObjCompareSql and TblCompareSql hold against the live catalogue. AddColumnSql turns a described
 * column into an ALTER TABLE that AddMissingColumn runs. The live queries and the prepared
 * description share one set of schema, type and size expressions, so both sides of a comparison
 * are spelled alike. The comparison functions only return statement text, which the caller has to
 * run.
 */
#include "admin/admstructdb.h"

#include "libmain/db/lwquery.h"
#include "libmain/db/lwvirtualdatabase.h"
#include "libmain/db/runquery.h"
#include "libmain/memtable/mtable.h"
#include "libmain/print/recordsetfile.h"
#include "libmain/util/sqltext.h"
#include "platform/exception.h"
#include "platform/pg/pgconnection.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Limits the catalogue queries to the schemas of the search path; false leaves out those the
// server searches implicitly, such as pg_catalog. A statement that embeds this text has to join
// pg_namespace as n.
const char kStructSchemas[] = "n.nspname = ANY (current_schemas(false))";

// The type of a column as the description names it: the short names people
// write, a domain or other user type by its own name.
const char kStructTypeName[] =
    "(CASE t.typname WHEN 'int4' THEN 'int' WHEN 'int2' THEN 'smallint' WHEN 'int8' THEN 'bigint' "
    "WHEN 'bpchar' THEN 'char' WHEN 'float4' THEN 'real' WHEN 'float8' THEN 'float' WHEN 'bool' THEN 'boolean' "
    "ELSE t.typname::text END)::varchar COLLATE ci";
// Its size: characters of a text column, digits of a decimal, bytes of a
// fixed-width type, 0 otherwise.
const char kStructTypeLength[] =
    "LEAST(CASE WHEN t.typname IN ('varchar','bpchar') AND a.atttypmod>0 THEN a.atttypmod-4 "
    "WHEN t.typname='numeric' AND a.atttypmod>0 THEN (a.atttypmod-4)>>16 "
    "WHEN a.attlen>0 THEN a.attlen ELSE 0 END,32767)::smallint";

QString StructSchemas()
{
    return QString::fromLatin1(kStructSchemas);
}

// The table's columns of the live catalogue: Tab, Col, Type, Len.
QString LiveColumnsSql(const QString& table)
{
    // The embedded expressions need pg_type as t and pg_attribute as a. A varchar(40) has
    // atttypmod 44 and gives 40; numeric(19,4) has 1245192, and (1245192-4)>>16 gives 19, so the
    // scale is not described; an int gives its 4 bytes, and text, with attlen -1, gives 0. The
    // condition attnum>0 drops the system columns, and attisdropped those that were deleted but
    // still have a catalogue row.
    QString sql = QStringLiteral("SELECT c.relname::varchar COLLATE ci Tab,a.attname::varchar COLLATE ci Col,")
                  + QString::fromLatin1(kStructTypeName) + QStringLiteral(" tType,")
                  + QString::fromLatin1(kStructTypeLength)
                  + QStringLiteral(" tLen FROM pg_attribute a JOIN pg_class c ON c.oid=a.attrelid "
                                   "JOIN pg_namespace n ON n.oid=c.relnamespace JOIN pg_type t ON t.oid=a.atttypid "
                                   "WHERE c.relkind IN ('r','p') AND a.attnum>0 AND NOT a.attisdropped AND ")
                  + StructSchemas();
    if (!table.isEmpty())
        sql += QStringLiteral(" AND c.relname::varchar COLLATE ci=") + SqlStr(table);
    return sql;
}

// Selects a single column, as LiveRoutinesSql and LiveTypesSql do, because ObjCompareSql places
// these texts inside NOT IN (...) and names their column itself with x(Nm).
QString LiveTablesSql()
{
    return QStringLiteral("SELECT c.relname::varchar COLLATE ci FROM pg_class c JOIN pg_namespace n ON "
                          "n.oid=c.relnamespace WHERE c.relkind IN ('r','p') AND ")
           + StructSchemas();
}

// Kinds f and p are plain functions and procedures; aggregates and window functions stay out.
// Overloads repeat the name here, and the DISTINCT in ObjCompareSql folds them.
QString LiveRoutinesSql()
{
    return QStringLiteral("SELECT p.proname::varchar COLLATE ci FROM pg_proc p JOIN pg_namespace n ON "
                          "n.oid=p.pronamespace WHERE p.prokind IN ('f','p') AND ")
           + StructSchemas();
}

// The letters d, e, r and m take domains, enums, ranges and multiranges. Every table has a
// composite row type too, so typtype c counts only where its pg_class entry is itself a composite
// type; the LEFT JOIN keeps the types that have no such entry.
QString LiveTypesSql()
{
    return QStringLiteral("SELECT t.typname::varchar COLLATE ci FROM pg_type t JOIN pg_namespace n ON "
                          "n.oid=t.typnamespace LEFT JOIN pg_class c ON c.oid=t.typrelid WHERE (t.typtype IN "
                          "('d','e','r','m') OR (t.typtype='c' AND c.relkind='c')) AND ")
           + StructSchemas();
}

// Runs one statement whose result is not read. The previous result is closed first, since the same
// query object serves a whole sequence of steps.
void RunStructLines(TLwQuery& query, const QStringList& lines)
{
    query.Close();
    query.SetSql(lines);
    RunQuery(&query, false);
}

// Takes the first field of the first row, or 0 when there is no row, and closes the query so that
// it is free for the next statement.
qint64 StructScalar(TLwQuery& query, const QString& sql)
{
    query.Close();
    query.SetSql({sql});
    RunQuery(&query, true);
    const qint64 value = query.IsEmpty() ? 0 : query.Field(0).AsLargeInt();
    query.Close();
    return value;
}

// The order is a rule for ImportStructDB: positions 0 to 3 are the texts checked against its
// widths, position 4 is the size, and its INSERT lists the columns the same way.
const QStringList& StructColumns()
{
    static const QStringList columns{QStringLiteral("ObjType"), QStringLiteral("ObjName"), QStringLiteral("TblName"),
                                     QStringLiteral("ColTypeName"), QStringLiteral("ColLength")};
    return columns;
}

} // namespace

void PrepareStructDBOut(TLwQuery& query)
{
    const QString ns = StructSchemas();
    // Has to be open before the lock is taken: LOCK TABLE is refused outside a transaction and
    // holds only until its end.
    PgTransaction transaction(query.Database()->Connection());
    // Another administrator preparing at the same time waits for this one
    // and then rebuilds the whole table: never two copies mixed.
    RunStructLines(query, {QStringLiteral("LOCK TABLE StructDBOut IN EXCLUSIVE MODE")});
    // The EXCLUSIVE lock still lets plain SELECTs through; they go on seeing the former rows until
    // the commit.
    RunStructLines(query, {QStringLiteral("DELETE FROM StructDBOut")});
    // One row for each column: ObjName is the column and TblName its table. TblId is the table's
    // oid, which has a meaning in this database only, and ImportStructDB does not read it.
    RunStructLines(query,
                   {QStringLiteral("INSERT INTO StructDBOut(ObjType,ObjName,TblName,ColTypeName,ColLength,TblId)"),
                    QStringLiteral("SELECT 'U',a.attname,c.relname,") + QString::fromLatin1(kStructTypeName) + u','
                        + QString::fromLatin1(kStructTypeLength) + QStringLiteral(",c.oid::bigint"),
                    QStringLiteral("FROM pg_attribute a JOIN pg_class c ON c.oid=a.attrelid"),
                    QStringLiteral("JOIN pg_namespace n ON n.oid=c.relnamespace JOIN pg_type t ON t.oid=a.atttypid"),
                    QStringLiteral("WHERE c.relkind IN ('r','p') AND a.attnum>0 AND NOT a.attisdropped AND ") + ns});
    // DISTINCT folds the overloads of a routine into one row, as the description carries no
    // argument lists. Routines and types belong to no table, so they get a blank TblName and TblId
    // 0.
    RunStructLines(query,
                   {QStringLiteral("INSERT INTO StructDBOut(ObjType,ObjName,TblName,ColTypeName,ColLength,TblId)"),
                    QStringLiteral("SELECT DISTINCT 'P',p.proname,' ',' ',0,0::bigint"),
                    QStringLiteral("FROM pg_proc p JOIN pg_namespace n ON n.oid=p.pronamespace"),
                    QStringLiteral("WHERE p.prokind IN ('f','p') AND ") + ns});
    // Internal triggers, such as those the server makes for foreign keys, are left out here and in
    // ObjCompareSql alike.
    RunStructLines(query,
                   {QStringLiteral("INSERT INTO StructDBOut(ObjType,ObjName,TblName,ColTypeName,ColLength,TblId)"),
                    QStringLiteral("SELECT 'TR',g.tgname,c.relname,' ',0,c.oid::bigint"),
                    QStringLiteral("FROM pg_trigger g JOIN pg_class c ON c.oid=g.tgrelid"),
                    QStringLiteral("JOIN pg_namespace n ON n.oid=c.relnamespace"),
                    QStringLiteral("WHERE NOT g.tgisinternal AND ") + ns});
    // The filter repeats the one in LiveTypesSql. Change both together, or types would show up as
    // differences between databases that both have them; the same goes for the routines and
    // LiveRoutinesSql.
    RunStructLines(
        query,
        {QStringLiteral("INSERT INTO StructDBOut(ObjType,ObjName,TblName,ColTypeName,ColLength,TblId)"),
         QStringLiteral("SELECT 'UT',t.typname,' ',' ',0,0::bigint"),
         QStringLiteral("FROM pg_type t JOIN pg_namespace n ON n.oid=t.typnamespace"),
         QStringLiteral("LEFT JOIN pg_class c ON c.oid=t.typrelid"),
         QStringLiteral("WHERE (t.typtype IN ('d','e','r','m') OR (t.typtype='c' AND c.relkind='c')) AND ") + ns});
    // The database's own addition to the description, when it has one.
    query.Close();
    // The kind is read because a procedure needs CALL and a function SELECT. Two or more matches,
    // from overloads or from several schemas, run nothing. Count and kind are taken before Close,
    // while the result is still there.
    query.SetSql({QStringLiteral("SELECT p.prokind FROM pg_proc p JOIN pg_namespace n ON n.oid=p.pronamespace"),
                  QStringLiteral("WHERE lower(p.proname)='prstructdbout' AND ") + ns});
    RunQuery(&query, true);
    const int found = query.RecordCount();
    const QString kind = found == 1 ? query.Field(0).AsString() : QString();
    query.Close();
    if (found == 1)
        RunStructLines(query, {kind == QLatin1String("p") ? QStringLiteral("CALL PrStructDBOut()")
                                                          : QStringLiteral("SELECT PrStructDBOut()")});
    // The routine's additions belong to the same transaction, so readers see either the former
    // description or the complete new one. A procedure called above cannot commit by itself inside
    // it.
    transaction.Commit();
}

void ExportStructDB(TLwQuery& query, const QString& path)
{
    // Tested before the query or the file is touched. The suffix is what follows the last dot, so
    // "base.xml.ADTG" is refused as well.
    if (QFileInfo(path).suffix().compare(QStringLiteral("adtg"), Qt::CaseInsensitive) == 0)
        throw Exception(QStringLiteral("Файл ") + QDir::toNativeSeparators(path)
                        + QStringLiteral(": двоичный формат наборов записей (.adtg) не поддерживается, сохраните "
                                         "описание в файл .xml"));
    // Only an empty table is filled here. A description that is already there is exported as it
    // stands, so after a change of structure PrepareStructDBOut has to be run first to bring it up
    // to date.
    if (StructScalar(query, QStringLiteral("SELECT count(*) FROM StructDBOut")) == 0)
        PrepareStructDBOut(query);
    query.Close();
    // Gives the file a settled order: columns by table, then routines, triggers and the rest. The
    // upper() sorts a kind stored in small letters with its group.
    query.SetSql({QStringLiteral("SELECT ObjType,ObjName,TblName,ColTypeName,ColLength,TblId FROM StructDBOut"),
                  QStringLiteral("ORDER BY CASE upper(ObjType) WHEN 'U' THEN 1 WHEN 'P' THEN 2 WHEN 'TR' THEN 3 "
                                 "ELSE 4 END,TblName,ObjName")});
    RunQuery(&query, true);
    // The result is closed on both paths; a failed write passes its exception on unchanged.
    try {
        WriteRowsetFile(path, query);
    } catch (...) {
        query.Close();
        throw;
    }
    query.Close();
}

int ImportStructDB(TLwQuery& query, const QString& path)
{
    // The whole file is read, checked and turned into SQL text before the transaction opens, so a
    // bad file changes nothing and no lock is held while it is read.
    TMTable rows;
    ReadRowsetFile(path, rows);
    const QString file = QDir::toNativeSeparators(path);
    QList<int> fields;
    for (const QString& name : StructColumns()) {
        // Columns are found by name, so their order in the file is free and extra ones, such as
        // the TblId of an export, are ignored. The list fields then follows the order of
        // StructColumns, whatever the file's own.
        const int f = rows.FieldIndex(name);
        if (f < 0)
            throw Exception(
                QStringLiteral("Файл %1 не является описанием структуры БД: в нем нет поля \"%2\"").arg(file, name));
        fields << f;
    }
    // The widths of StructDBIn's columns: a longer text is refused rather
    // than cut.
    const int widths[] = {4, 63, 63, 63};
    QStringList values;
    for (int r = 0; r < rows.RowCount(); ++r) {
        QStringList row;
        for (int k = 0; k < 4; ++k) {
            const QVariant v = rows.RowValue(r, fields[k]);
            const QString text = v.toString();
            // A null reads as an empty text here and passes the test; it is written as NULL below,
            // apart from a text that is really empty. A kind of 5 characters or a name of 64 is
            // refused.
            if (text.size() > widths[k])
                throw Exception(QStringLiteral("Файл %1, запись %2, поле \"%3\": текст \"%4\" длиннее %5 знаков")
                                    .arg(file)
                                    .arg(r + 1)
                                    .arg(StructColumns()[k], text)
                                    .arg(widths[k]));
            row << (v.isNull() ? QStringLiteral("NULL") : SqlStr(text));
        }
        // Starts as true because a null size is not converted and counts as 0. A text that is no
        // whole number turns it false. The bounds are those of smallint: 32767 passes, 32768 is
        // refused.
        bool ok = true;
        const QVariant length = rows.RowValue(r, fields[4]);
        const int size = length.isNull() ? 0 : length.toString().toInt(&ok);
        if (!ok || size < -32768 || size > 32767)
            throw Exception(QStringLiteral("Файл %1, запись %2, поле \"ColLength\": \"%3\" не является размером")
                                .arg(file)
                                .arg(r + 1)
                                .arg(length.toString()));
        row << QString::number(size);
        // Each row becomes one parenthesised tuple, its five values in the order of the INSERT's
        // column list.
        values << u'(' + row.join(u',') + u')';
    }
    PgTransaction transaction(query.Database()->Connection());
    // The name is compared in small letters because PostgreSQL folds the unquoted StructDBIn to
    // structdbin. LwStructDBInMake is selected for its effect and its value dropped; being inside
    // the transaction, a table it creates is undone too if a later step fails.
    if (StructScalar(query, QStringLiteral("SELECT count(*) FROM pg_class c JOIN pg_namespace n ON "
                                           "n.oid=c.relnamespace WHERE c.relname='structdbin' AND ")
                                + StructSchemas())
        == 0)
        StructScalar(query, QStringLiteral("SELECT 0 FROM LwStructDBInMake()"));
    // Comes after the check above, since the table must exist to be locked. A second import waits
    // here for the first to finish and then replaces its rows instead of mixing with them.
    RunStructLines(query, {QStringLiteral("LOCK TABLE StructDBIn IN EXCLUSIVE MODE")});
    RunStructLines(query, {QStringLiteral("DELETE FROM StructDBIn")});
    constexpr int kRowsPerInsert = 500;
    // Sends the tuples in batches, and mid() gives what is left at the end: 1203 rows go as 500,
    // 500 and 203. A file without rows skips the loop and leaves StructDBIn empty.
    for (int from = 0; from < values.size(); from += kRowsPerInsert)
        RunStructLines(query, {QStringLiteral("INSERT INTO StructDBIn(ObjType,ObjName,TblName,ColTypeName,ColLength)"),
                               QStringLiteral("VALUES ") + values.mid(from, kRowsPerInsert).join(u',')});
    transaction.Commit();
    return static_cast<int>(values.size());
}

bool TableInStructDB(TLwQuery& query, const QString& table)
{
    // Only rows of kind U count: trigger rows name the table too but say nothing of its columns.
    return StructScalar(query, QStringLiteral("SELECT count(*) FROM StructDBIn WHERE upper(ObjType)='U' AND TblName=")
                                   + SqlStr(table))
           > 0;
}

QStringList ObjCompareSql(TObjCompKind kind, bool missing)
{
    QString kindCode;
    QString live;
    QString nameColumn = QStringLiteral("ObjName");
    switch (kind) {
    case TObjCompKind::Tables:
        kindCode = QStringLiteral("U");
        live = LiveTablesSql();
        // A row of kind U is one column, so the table's name is in TblName and repeats for each of
        // them; DISTINCT below folds the repeats.
        nameColumn = QStringLiteral("TblName");
        break;
    case TObjCompKind::Procedures:
        kindCode = QStringLiteral("P");
        live = LiveRoutinesSql();
        break;
    case TObjCompKind::Types:
        kindCode = QStringLiteral("UT");
        live = LiveTypesSql();
        break;
    case TObjCompKind::Triggers:
        // Here live stays empty, because triggers return from their own branch below and never
        // reach the statements that use it.
        kindCode = QStringLiteral("TR");
        break;
    }
    const QString k = SqlStr(kindCode);
    if (kind == TObjCompKind::Triggers) {
        // A trigger's name is its own within its table only: the pair is
        // compared. Triggers of a table missing as a whole are left to the
        // table check.
        const QString liveTriggers =
            QStringLiteral("SELECT c.relname::varchar COLLATE ci Tab,g.tgname::varchar COLLATE ci Nm FROM pg_trigger "
                           "g JOIN pg_class c ON c.oid=g.tgrelid JOIN pg_namespace n ON n.oid=c.relnamespace WHERE "
                           "NOT g.tgisinternal AND ")
            + StructSchemas();
        if (missing)
            return {QStringLiteral("SELECT DISTINCT s.ObjName AS \"Наименование\",s.TblName AS \"Таблица\""),
                    QStringLiteral("FROM StructDBIn s WHERE upper(s.ObjType)=") + k,
                    QStringLiteral("AND s.TblName IN (") + LiveTablesSql() + u')',
                    QStringLiteral("AND NOT EXISTS (SELECT 1 FROM (") + liveTriggers
                        + QStringLiteral(") x WHERE x.Tab=s.TblName AND x.Nm=s.ObjName)"),
                    QStringLiteral("ORDER BY 1,2")};
        // Unlike the statement above, this one does not test the table, so triggers of a table the
        // description lacks are listed too.
        return {QStringLiteral("SELECT DISTINCT x.Nm AS \"Наименование\",x.Tab AS \"Таблица\" FROM (") + liveTriggers
                    + QStringLiteral(") x"),
                QStringLiteral("WHERE NOT EXISTS (SELECT 1 FROM StructDBIn s WHERE upper(s.ObjType)=") + k,
                QStringLiteral("AND s.TblName=x.Tab AND s.ObjName=x.Nm)"), QStringLiteral("ORDER BY 1,2")};
    }
    if (missing)
        return {QStringLiteral("SELECT DISTINCT ") + nameColumn
                    + QStringLiteral(" AS \"Наименование\" FROM StructDBIn"),
                QStringLiteral("WHERE upper(ObjType)=") + k + QStringLiteral(" AND ") + nameColumn
                    + QStringLiteral(" IS NOT NULL AND"),
                nameColumn + QStringLiteral(" NOT IN (") + live + u')', QStringLiteral("ORDER BY 1")};
    // The IS NOT NULL is essential: with a single null in the subquery, NOT IN is never true and
    // the check would list nothing.
    return {QStringLiteral("SELECT DISTINCT x.Nm AS \"Наименование\" FROM (") + live + QStringLiteral(") x(Nm)"),
            QStringLiteral("WHERE x.Nm NOT IN (SELECT ") + nameColumn + QStringLiteral(" FROM StructDBIn"),
            QStringLiteral("WHERE upper(ObjType)=") + k + QStringLiteral(" AND ") + nameColumn
                + QStringLiteral(" IS NOT NULL)"),
            QStringLiteral("ORDER BY 1")};
}

QStringList TblCompareSql(int check, const QString& table)
{
    QString described = QStringLiteral("SELECT TblName Tab,ObjName Col,ColTypeName iType,ColLength iLen FROM "
                                       "StructDBIn WHERE upper(ObjType)='U'");
    if (!table.isEmpty())
        described += QStringLiteral(" AND TblName=") + SqlStr(table);
    // In all three checks t is the live structure and i the imported one, both already narrowed to
    // the table when one is given.
    QStringList lines{QStringLiteral("WITH t AS (") + LiveColumnsSql(table) + u')',
                      QStringLiteral(",i AS (") + described + u')'};
    switch (check) {
    // A described table that the database lacks as a whole is skipped, instead of having each of
    // its columns listed; ObjCompareSql reports it under Tables.
    case 0:
        lines << QStringLiteral("SELECT i.Tab AS \"Таблица\",i.Col AS \"Колонка\",i.iType AS \"Тип\",i.iLen AS "
                                "\"Размер\"")
              << QStringLiteral("FROM i WHERE i.Tab IN (SELECT Tab FROM t)")
              << QStringLiteral("AND NOT EXISTS (SELECT 1 FROM t WHERE t.Tab=i.Tab AND t.Col=i.Col)");
        break;
    case 1:
        // IS DISTINCT FROM treats null as a value, so a described type that is null is reported,
        // where <> would drop the row. A live varchar of 40 against a described one of 50 gives 40
        // as "Текущий_размер" and 50 as "Размер".
        lines << QStringLiteral("SELECT t.Tab AS \"Таблица\",t.Col AS \"Колонка\",t.tType AS \"Текущий_тип\",t.tLen "
                                "AS \"Текущий_размер\",")
              << QStringLiteral("i.iType AS \"Тип\",i.iLen AS \"Размер\"")
              << QStringLiteral("FROM t JOIN i ON t.Tab=i.Tab AND t.Col=i.Col")
              << QStringLiteral("WHERE t.tType IS DISTINCT FROM i.iType OR t.tLen IS DISTINCT FROM i.iLen");
        break;
    // The mirror of check 0, with t and i exchanged; any number other than 0 and 1 ends here.
    default:
        lines << QStringLiteral("SELECT t.Tab AS \"Таблица\",t.Col AS \"Колонка\",t.tType AS \"Тип\",t.tLen AS "
                                "\"Размер\"")
              << QStringLiteral("FROM t WHERE t.Tab IN (SELECT Tab FROM i)")
              << QStringLiteral("AND NOT EXISTS (SELECT 1 FROM i WHERE i.Tab=t.Tab AND i.Col=t.Col)");
        break;
    }
    // Table and column are the first two columns of all three selects, so the positions suit each
    // of them.
    lines << QStringLiteral("ORDER BY 1,2");
    return lines;
}

QString AddColumnSql(const QString& table, const QString& column, const QString& type, int size)
{
    const QString name = type.trimmed();
    // Maps a described type to the one to create, matched exactly as written, in small letters.
    // Some are widened: tinyint becomes smallint and smallmoney numeric(19,4). A type such as
    // numeric is not listed and ends in the empty answer; the description holds its digits but not
    // its scale.
    static const QList<QPair<QString, QString>> plain{
        {QStringLiteral("timestamp"), QStringLiteral("timestamp")},
        {QStringLiteral("datetime"), QStringLiteral("timestamp")},
        {QStringLiteral("smalldatetime"), QStringLiteral("timestamp(0)")},
        {QStringLiteral("date"), QStringLiteral("date")},
        {QStringLiteral("real"), QStringLiteral("real")},
        {QStringLiteral("float"), QStringLiteral("float")},
        {QStringLiteral("smallint"), QStringLiteral("smallint")},
        {QStringLiteral("tinyint"), QStringLiteral("smallint")},
        {QStringLiteral("int"), QStringLiteral("int")},
        {QStringLiteral("bigint"), QStringLiteral("bigint")},
        {QStringLiteral("smallmoney"), QStringLiteral("numeric(19,4)")},
        {QStringLiteral("money"), QStringLiteral("numeric(19,4)")},
        {QStringLiteral("bit"), QStringLiteral("boolean")},
        {QStringLiteral("boolean"), QStringLiteral("boolean")},
    };
    QString definition;
    for (const auto& [from, to] : plain)
        if (name == from)
            definition = to;
    // Only the text types use the size: varchar with 40 gives varchar(40) COLLATE ci. A size of 0,
    // as described for a varchar without a limit, leaves the definition empty, so the column is
    // refused.
    if (definition.isEmpty() && (name == QLatin1String("char") || name == QLatin1String("varchar")) && size > 0)
        definition = name + u'(' + QString::number(size) + QStringLiteral(") COLLATE ci");
    if (definition.isEmpty())
        return QString();
    // The column is nullable, so it can be added to a table that already has rows; they get null
    // in it.
    return QStringLiteral("ALTER TABLE ") + SqlQuoteIdent(table, 1) + QStringLiteral(" ADD COLUMN ")
           + SqlQuoteIdent(column, 1) + u' ' + definition + QStringLiteral(" NULL");
}

void AddMissingColumn(TLwQuery& query, const QString& table, const QString& column, const QString& type, int size)
{
    // The names are trimmed before they are quoted, as blanks inside a quoted identifier would
    // become part of the name.
    const QString sql = AddColumnSql(table.trimmed(), column.trimmed(), type, size);
    if (sql.isEmpty())
        throw Exception(QStringLiteral("Извините Тип:") + type.trimmed() + QStringLiteral(" мы не обрабатываем!"));
    RunStructLines(query, {sql});
}
