/*
 * Builds and runs the SQL behind the administrator's list of database objects. SysObjectsSql makes
 * the list's query, and the type code in a TSysObjRow then decides whether the object can be
 * scripted, granted, truncated or thinned. Functions that need the server borrow the caller's
 * TLwQuery and replace its statement, so a result the caller still has open in it may be lost.
 * RunQuery gets true where rows are read back and false for statements that return none.
 */
#include "admin/admsysobjects.h"

#include "admin/admsql.h"
#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/lwvirtualdatabase.h"
#include "libmain/db/runquery.h"
#include "libmain/settings/lwinifile.h"
#include "libmain/settings/lwsqlinifile.h"
#include "libmain/sqlexec/sqlobj.h"
#include "libmain/util/sqltext.h"
#include "platform/exception.h"
#include "platform/pg/pgconnection.h"

#include <QCoreApplication>
#include <QRegularExpression>

namespace {

const QString kSysObjCrLf = QStringLiteral("\r\n");

// The schemas whose objects the list shows: those the connection's search
// path reaches, as the scripts find objects by their visible names.
const char kUserSchemas[] = "n.nspname = ANY (current_schemas(false))";

// Quotes role names as well as table names. The saved script quoting style is not consulted, so
// the statements run here do not change with that setting.
QString QuotedTable(const QString& name)
{
    return SqlQuoteIdent(name, 1);
}

// Ignores case but does not trim: the code must be the bare letter, as SysObjectsSql yields it.
bool IsTableType(const QString& type)
{
    return type.compare(QStringLiteral("U"), Qt::CaseInsensitive) == 0;
}

} // namespace

// The list is built on the first call and shared by reference afterwards. Its entries feed both
// SysObjTypeDescription and the CASE in SysObjectsSql, but a new entry shows no objects until a
// branch of that query yields its code; L and RF, for example, have none. Add new entries at the
// end, because saved filters hold item numbers.
const QList<TSysObjType>& SysObjTypes()
{
    static const QList<TSysObjType> types{
        {QStringLiteral("C"), QStringLiteral("CHECK constraint")},
        {QStringLiteral("D"), QStringLiteral("Default or DEFAULT constraint")},
        {QStringLiteral("F"), QStringLiteral("FOREIGN KEY constraint")},
        {QStringLiteral("FN"), QStringLiteral("Scalar function")},
        {QStringLiteral("IF"), QStringLiteral("Inlined table-function")},
        {QStringLiteral("K"), QStringLiteral("PRIMARY KEY or UNIQUE constraint")},
        {QStringLiteral("L"), QStringLiteral("Log")},
        {QStringLiteral("P"), QStringLiteral("Stored procedure")},
        {QStringLiteral("R"), QStringLiteral("Rule")},
        {QStringLiteral("RF"), QStringLiteral("Replication filter stored procedure")},
        {QStringLiteral("S"), QStringLiteral("System table")},
        {QStringLiteral("TF"), QStringLiteral("Table function")},
        {QStringLiteral("TR"), QStringLiteral("Trigger")},
        {QStringLiteral("U"), QStringLiteral("User table")},
        {QStringLiteral("V"), QStringLiteral("View")},
        {QStringLiteral("X"), QStringLiteral("Extended stored procedure")},
        {QStringLiteral("SQ"), QStringLiteral("Sequence")},
        {QStringLiteral("TY"), QStringLiteral("Type")},
        {QStringLiteral("IX"), QStringLiteral("Index")},
    };
    return types;
}

// Trims the given code, not the table's, so " fn " still finds "Scalar function".
QString SysObjTypeDescription(const QString& code)
{
    for (const TSysObjType& t : SysObjTypes())
        if (t.Code.compare(code.trimmed(), Qt::CaseInsensitive) == 0)
            return t.Description;
    return QString();
}

QStringList SysObjDefaultTypes()
{
    return {QStringLiteral("FN"), QStringLiteral("P"), QStringLiteral("TR"), QStringLiteral("U")};
}

// Three layers: the innermost UNION ALL collects Id, Name and Type from the catalogues, the middle
// one adds StrType, and the outer SELECT * makes the four names usable in the caller's WHERE,
// which could not see aliases of its own level. PostgreSQL keeps oids unique within one catalogue
// only, so a row is identified by Type and Id together.
QStringList SysObjectsSql(const QString& whereClause, const QString& orderClause)
{
    // Goes into the branches as text, so a branch using it must join pg_namespace under the alias
    // n.
    const QString ns = QString::fromLatin1(kUserSchemas);
    QStringList lines{
        QStringLiteral("SELECT * FROM (SELECT"),
        QStringLiteral("Id,Name::varchar COLLATE ci Name,Type::varchar(4) COLLATE ci Type,CASE UPPER(Type)")};
    // The CASE compares with UPPER(Type), so a code in SysObjTypes must be in capitals to get its
    // description here.
    for (const TSysObjType& t : SysObjTypes())
        lines << QStringLiteral("WHEN ") + SqlStr(t.Code) + QStringLiteral(" THEN ") + SqlStr(t.Description);
    // The first branch names the columns for the whole union. In the routine CASE the order
    // counts: procedures first, then C and internal functions as X, then set-returning ones (IF in
    // SQL, TF in other languages), and what remains is FN. Views' own _RETURN rules are left out,
    // and so are the row types that come with tables: a composite type must have relkind 'c'. A
    // default has no name of its own and is shown as table.column.
    lines << QStringLiteral("ELSE '' END::varchar COLLATE ci StrType")
          << QStringLiteral("FROM (")
          // Relations: tables, views, sequences and indexes of the user's
          // schemas; the server's own tables as system tables.
          << QStringLiteral("SELECT c.oid::bigint Id,c.relname::text Name,CASE c.relkind WHEN 'v' THEN 'V' WHEN 'm' "
                            "THEN 'V' WHEN 'S' THEN 'SQ' WHEN 'i' THEN 'IX' WHEN 'I' THEN 'IX' ELSE 'U' END Type")
          << QStringLiteral("FROM pg_class c JOIN pg_namespace n ON n.oid=c.relnamespace")
          << QStringLiteral("WHERE c.relkind IN ('r','p','v','m','S','i','I') AND ") + ns
          << QStringLiteral("UNION ALL SELECT c.oid::bigint,c.relname::text,'S'")
          << QStringLiteral("FROM pg_class c JOIN pg_namespace n ON n.oid=c.relnamespace")
          << QStringLiteral("WHERE c.relkind='r' AND n.nspname='pg_catalog'")
          << QStringLiteral("UNION ALL SELECT p.oid::bigint,p.proname::text,CASE WHEN p.prokind='p' THEN 'P'")
          << QStringLiteral("  WHEN l.lanname IN ('c','internal') THEN 'X'")
          << QStringLiteral("  WHEN p.proretset AND l.lanname='sql' THEN 'IF' WHEN p.proretset THEN 'TF' ELSE 'FN' END")
          << QStringLiteral("FROM pg_proc p JOIN pg_namespace n ON n.oid=p.pronamespace")
          << QStringLiteral("JOIN pg_language l ON l.oid=p.prolang")
          << QStringLiteral("WHERE p.prokind IN ('f','p') AND ") + ns
          << QStringLiteral("UNION ALL SELECT t.oid::bigint,t.tgname::text,'TR'")
          << QStringLiteral("FROM pg_trigger t JOIN pg_class c ON c.oid=t.tgrelid")
          << QStringLiteral("JOIN pg_namespace n ON n.oid=c.relnamespace")
          << QStringLiteral("WHERE NOT t.tgisinternal AND ") + ns
          << QStringLiteral("UNION ALL SELECT k.oid::bigint,k.conname::text,CASE k.contype WHEN 'c' THEN 'C' WHEN 'f' "
                            "THEN 'F' ELSE 'K' END")
          << QStringLiteral("FROM pg_constraint k JOIN pg_namespace n ON n.oid=k.connamespace")
          << QStringLiteral("WHERE k.contype IN ('c','f','p','u') AND ") + ns
          << QStringLiteral("UNION ALL SELECT d.oid::bigint,c.relname::text||'.'||a.attname::text,'D'")
          << QStringLiteral("FROM pg_attrdef d JOIN pg_class c ON c.oid=d.adrelid")
          << QStringLiteral("JOIN pg_attribute a ON a.attrelid=d.adrelid AND a.attnum=d.adnum")
          << QStringLiteral("JOIN pg_namespace n ON n.oid=c.relnamespace WHERE ") + ns
          << QStringLiteral("UNION ALL SELECT r.oid::bigint,r.rulename::text,'R'")
          << QStringLiteral("FROM pg_rewrite r JOIN pg_class c ON c.oid=r.ev_class")
          << QStringLiteral("JOIN pg_namespace n ON n.oid=c.relnamespace WHERE r.rulename<>'_RETURN' AND ") + ns
          << QStringLiteral("UNION ALL SELECT t.oid::bigint,t.typname::text,'TY'")
          << QStringLiteral("FROM pg_type t JOIN pg_namespace n ON n.oid=t.typnamespace")
          << QStringLiteral("LEFT JOIN pg_class c ON c.oid=t.typrelid")
          << QStringLiteral("WHERE (t.typtype IN ('d','e','r','m') OR (t.typtype='c' AND c.relkind='c')) AND ") + ns
          << QStringLiteral(") u) o");
    return WithClauses(lines, whereClause, orderClause);
}

// The class chosen by type does the work: ReadFromDatabase loads the definition and
// GetCreateScript turns it into text. Whatever narrows or shapes the reading (name, owning table,
// column order) is therefore set before ReadFromDatabase.
QString SysObjScript(TLwQuery& query, const TSysObjRow& row, bool columnsByName)
{
    std::unique_ptr<TSqlObj> obj = SqlObjClassForType(row.Type);
    if (!obj)
        throw Exception(QStringLiteral("Невозможно создать скрипт для типа ") + row.StrType);
    obj->ObjectName = row.Name;
    if (auto* trigger = dynamic_cast<TSqlTigger*>(obj.get())) {
        // Trigger names are unique per table only: the row's trigger is meant.
        query.Close();
        query.SetSql({QStringLiteral("SELECT tgrelid::bigint FROM pg_trigger WHERE oid=") + QString::number(row.Id)});
        RunQuery(&query, true);
        // 0 when the trigger has been dropped since the list was read.
        trigger->TableId = query.IsEmpty() ? 0 : query.Field(0).AsLargeInt();
        query.Close();
    }
    auto* table = dynamic_cast<TSqlTable*>(obj.get());
    if (table)
        table->ColumnsByName = columnsByName;
    obj->ReadFromDatabase(query);
    QString script = obj->GetCreateScript();
    // TriggerNames is looked at after the read, and the triggers come after the table's script
    // because they can be created only on an existing table.
    if (table && !table->TriggerNames.isEmpty())
        script += kSysObjCrLf + GetTriggersScript(*table, query, true);
    return script;
}

// Works like SysObjScript for a selection, but a kind without a script becomes a comment block
// instead of an exception, so one such row does not stop the others.
QStringList SysObjScripts(TLwQuery& query, const QList<TSysObjRow>& rows, bool columnsByName)
{
    QStringList lines;
    for (const TSysObjRow& row : rows) {
        // Keeps the window responding during a long run. Event handlers can run at this point, so
        // they must not change the rows or use the same query.
        QCoreApplication::processEvents();
        std::unique_ptr<TSqlObj> obj = SqlObjClassForType(row.Type);
        if (!obj) {
            lines << QStringLiteral("/*") << QStringLiteral("Невозможно создать скрипт для ") + row.Name
                  << QStringLiteral("Тип ") + row.StrType + QStringLiteral(" не поддерживается!")
                  << QStringLiteral("*/");
        } else {
            obj->ObjectName = row.Name;
            if (auto* table = dynamic_cast<TSqlTable*>(obj.get())) {
                // Both switches are set before the read, the order SysObjScript keeps as well.
                table->ColumnsByName = columnsByName;
                table->WithTriggers = false;
            }
            obj->ReadFromDatabase(query);
            // Accepts both line endings, so no carriage return is left at the end of a console
            // line.
            lines << obj->GetCreateScript().split(QRegularExpression(QStringLiteral("\\r?\\n")));
            // System tables (S) count as tables here and get no GO either.
            if (!IsTableType(row.Type) && row.Type.compare(QStringLiteral("S"), Qt::CaseInsensitive) != 0)
                lines << QStringLiteral("GO");
        }
        lines << QString();
    }
    return lines;
}

// An empty result is the signal for GrantStatements to skip the object. Views fall under it too,
// since only U and the routine codes are handled.
QStringList GrantPrivileges(const QString& type, const TGrantBoxes& boxes)
{
    // The comparisons below are case-sensitive, hence the capitals.
    const QString code = type.trimmed().toUpper();
    QStringList privileges;
    if (code == QLatin1String("U")) {
        if (boxes.Select)
            privileges << QStringLiteral("SELECT");
        if (boxes.Insert)
            privileges << QStringLiteral("INSERT");
        if (boxes.Update)
            privileges << QStringLiteral("UPDATE");
        if (boxes.Delete)
            privileges << QStringLiteral("DELETE");
    } else if (QStringList{QStringLiteral("P"), QStringLiteral("FN"), QStringLiteral("TF"), QStringLiteral("X"),
                           QStringLiteral("IF")}
                   .contains(code)) {
        if (boxes.Execute)
            privileges << QStringLiteral("EXECUTE");
    }
    return privileges;
}

namespace {

// Shared by GrantRoleItems, which writes the markers, and GrantRoleName, which strips them; a
// change of wording keeps the two in step.
const QString kGroupMarker = QStringLiteral("(группа)");
const QString kUserMarker = QStringLiteral("(пользователь)");

} // namespace

QStringList GrantRoleItems(TLwQuery& query)
{
    query.Close();
    // A role that may log in counts as a user, any other as a group; despite its name, the isgroup
    // column holds the marker text. Built-in roles starting with pg_ are left out. Groups come
    // first because false sorts before true.
    query.SetSql({QStringLiteral("SELECT"),
                  QStringLiteral("rolname::text AS name,CASE WHEN rolcanlogin THEN ") + SqlStr(kUserMarker)
                      + QStringLiteral(" ELSE ") + SqlStr(kGroupMarker) + QStringLiteral(" END AS isgroup"),
                  QStringLiteral("FROM pg_roles WHERE rolname !~ '^pg_'"),
                  QStringLiteral("ORDER BY rolcanlogin,rolname::text COLLATE ci")});
    RunQuery(&query, true);
    QStringList items;
    for (query.First(); !query.Eof(); query.Next())
        items << query.Field(0).AsString() + u' ' + query.Field(1).AsString();
    query.Close();
    return items;
}

// The space before the marker belongs to the suffix: "clerks (группа)" has 15 characters, the
// marker 8, so 9 are cut and "clerks" remains. An item without a marker comes back unchanged.
QString GrantRoleName(const QString& item)
{
    for (const QString& marker : {kGroupMarker, kUserMarker})
        if (item.endsWith(u' ' + marker))
            return item.chopped(marker.size() + 1);
    return item;
}

// Makes one statement for each pair of object and role: three tables and two roles give six.
// Nothing is granted here; the text is meant for something like RunInTransaction, so an exception
// for a missing routine leaves no half-done grants.
QStringList GrantStatements(TLwQuery& query, const QList<TSysObjRow>& rows, const QStringList& roles,
                            const TGrantBoxes& boxes, bool revoke)
{
    QStringList statements;
    const QString verb = revoke ? QStringLiteral("REVOKE ") : QStringLiteral("GRANT ");
    const QString to = revoke ? QStringLiteral(" FROM ") : QStringLiteral(" TO ");
    for (const TSysObjRow& row : rows) {
        const QStringList privileges = GrantPrivileges(row.Type, boxes);
        if (privileges.isEmpty())
            continue;
        QString object;
        if (IsTableType(row.Type)) {
            object = QuotedTable(row.Name);
        } else {
            // A routine by its signature: names may be shared by several.
            query.Close();
            // The cast to regprocedure writes the name with its argument types, quoted and with
            // the schema where needed, for example FUNCTION total(integer). PostgreSQL does not
            // accept the word FUNCTION for a procedure, so prokind picks the word.
            query.SetSql({QStringLiteral("SELECT CASE prokind WHEN 'p' THEN 'PROCEDURE ' ELSE 'FUNCTION ' END"
                                         "||oid::regprocedure::text FROM pg_proc WHERE oid=")
                          + QString::number(row.Id)});
            RunQuery(&query, true);
            object = query.IsEmpty() ? QString() : query.Field(0).AsString();
            query.Close();
            // The routine was dropped after the list was read.
            if (object.isEmpty())
                throw Exception(QStringLiteral("SQL-объект \"%1\" не найден").arg(row.Name));
        }
        for (const QString& role : roles)
            statements << verb + privileges.join(u',') + QStringLiteral(" ON ") + object + to + QuotedTable(role);
    }
    return statements;
}

// An exception from a statement leaves the function before Commit. The transaction is opened on
// the query's own connection; on another one the statements would run outside it.
void RunInTransaction(TLwQuery& query, const QStringList& statements)
{
    if (statements.isEmpty())
        return;
    PgTransaction transaction(query.Database()->Connection());
    for (const QString& statement : statements) {
        query.Close();
        query.SetSql({statement});
        RunQuery(&query, false);
    }
    transaction.Commit();
}

// Returns text and runs nothing; rows that are not tables are passed over.
QStringList TruncateScript(const QList<TSysObjRow>& rows)
{
    QStringList lines;
    for (const TSysObjRow& row : rows)
        if (IsTableType(row.Type))
            lines << QStringLiteral("TRUNCATE TABLE ") + QuotedTable(row.Name) << QStringLiteral("GO");
    return lines;
}

namespace {

// An exact count, which reads through the table and can be slow on a large one. count(*) always
// returns one row, so the field is read without a check for an empty result.
qint64 CountTableRows(TLwQuery& query, const QString& table)
{
    query.Close();
    query.SetSql({QStringLiteral("SELECT count(*) FROM ") + QuotedTable(table)});
    RunQuery(&query, true);
    const qint64 count = query.Field(0).AsLargeInt();
    query.Close();
    return count;
}

// The key columns the kept rows are ordered by: the primary key's, else
// the row's physical place.
QString KeepOrder(TLwQuery& query, const QString& table)
{
    query.Close();
    // The ordinality keeps the key's own column order: a key on (b, a) gives "b,a" whatever the
    // order in the table. The aggregate returns one row even without a primary key, then with
    // NULL. The table name is quoted twice, as an identifier and then as a literal, because
    // to_regclass parses its text like an identifier.
    query.SetSql({QStringLiteral("SELECT string_agg(quote_ident(a.attname), ',' ORDER BY k.ord)"),
                  QStringLiteral("FROM pg_index i CROSS JOIN unnest(i.indkey) WITH ORDINALITY k(attnum, ord)"),
                  QStringLiteral("JOIN pg_attribute a ON a.attrelid=i.indrelid AND a.attnum=k.attnum"),
                  QStringLiteral("WHERE i.indisprimary AND i.indrelid=to_regclass(") + SqlStr(QuotedTable(table))
                      + QStringLiteral(")")});
    RunQuery(&query, true);
    const QString keys = query.IsEmpty() ? QString() : query.Field(0).AsString();
    query.Close();
    return keys.isEmpty() ? QStringLiteral("ctid") : keys;
}

} // namespace

QList<TDemoTable> DemoTablesOver(TLwQuery& query, const QList<TSysObjRow>& rows, int maxRows)
{
    QList<TDemoTable> tables;
    for (const TSysObjRow& row : rows) {
        if (!IsTableType(row.Type))
            continue;
        const qint64 count = CountTableRows(query, row.Name);
        // Strictly more: with a maximum of 100, a table of 100 rows is left out and one of 101 is
        // listed. The count is taken without a lock, so ThinTables may meet a different number.
        if (count > maxRows)
            tables << TDemoTable{row.Name, count};
    }
    return tables;
}

qint64 ThinTables(TLwQuery& query, const QStringList& tables, int maxRows)
{
    // Checked before the transaction starts, as LIMIT takes no negative number. Zero is allowed
    // and empties the tables.
    if (maxRows < 0)
        throw Exception(QStringLiteral("Число записей не может быть отрицательным"));
    QStringList ordered = tables;
    // One order of locks for everyone: two administrators never wait on
    // each other crosswise.
    ordered.sort(Qt::CaseInsensitive);
    qint64 deleted = 0;
    PgTransaction transaction(query.Database()->Connection());
    for (const QString& table : std::as_const(ordered)) {
        const QString name = QuotedTable(table);
        query.Close();
        // This mode shuts out other writers and other holders of the same lock while plain reads
        // go on. It is taken before the key is read and the rows are chosen, and lasts until the
        // transaction ends, so the set of rows cannot shift in between.
        query.SetSql({QStringLiteral("LOCK TABLE ") + name + QStringLiteral(" IN SHARE ROW EXCLUSIVE MODE")});
        RunQuery(&query, false);
        const QString order = KeepOrder(query, table);
        query.Close();
        // The subquery picks the rows to keep and the DELETE removes the others: 250 rows and a
        // maximum of 100 leave 100 and delete 150, while a table already within the maximum loses
        // nothing. A deleted row that a foreign key without a cascade still refers to raises an
        // error, and the thinning of the earlier tables is undone with it.
        query.SetSql({QStringLiteral("DELETE FROM ") + name + QStringLiteral(" WHERE ctid NOT IN"),
                      QStringLiteral("(SELECT ctid FROM ") + name + QStringLiteral(" ORDER BY ") + order
                          + QStringLiteral(" LIMIT ") + QString::number(maxRows) + u')'});
        RunQuery(&query, false);
        // Rows removed by cascades in other tables are not in this number.
        deleted += query.RowsAffected();
    }
    query.Close();
    transaction.Commit();
    return deleted;
}

QStringList ShowTableSql(const QString& table, int limit, const QString& whereClause, const QString& orderClause)
{
    QStringList lines =
        WithClauses({QStringLiteral("SELECT"), QStringLiteral("*"), QStringLiteral("FROM ") + QuotedTable(table)},
                    whereClause, orderClause);
    // LIMIT has to follow ORDER BY, so it is added after WithClauses. Zero or a negative limit
    // means no limit.
    if (limit > 0)
        lines << QStringLiteral("LIMIT ") + QString::number(limit);
    return lines;
}

QString TableSizeText(TLwQuery& query, const QString& name)
{
    const qint64 rows = CountTableRows(query, name);
    query.Close();
    // The total includes indexes and TOAST data, not just the table's own pages.
    query.SetSql({QStringLiteral("SELECT pg_total_relation_size(to_regclass(") + SqlStr(QuotedTable(name))
                  + QStringLiteral("))")});
    RunQuery(&query, true);
    const qint64 bytes = query.Field(0).AsLargeInt();
    query.Close();
    // Rounds up to whole kilobytes: 8192 bytes give 8, 8193 give 9, and 0 stays 0.
    return QStringLiteral("Записей ") + name + QStringLiteral(": ") + QString::number(rows)
           + QStringLiteral(", занято: ") + QString::number((bytes + 1023) / 1024) + QStringLiteral(" KB");
}

// Without program settings the style is 0 as well.
int ReadScriptQuoteStyle()
{
    const TLwSqlIniFile* ini = ProgramSettings();
    const int style = ini ? ini->ReadInteger(QStringLiteral("FormSqlExec"), QStringLiteral("ScriptQuoted"), 0) : 0;
    return style >= 0 && style <= 3 ? style : 0;
}

// The value is not checked here; one outside 0 to 3 is stored but read back as 0.
void WriteScriptQuoteStyle(int style)
{
    IniWriteIntegerDef(QStringLiteral("FormSqlExec"), QStringLiteral("ScriptQuoted"), style, 0);
}
