#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class TLwQuery;

// The objects of a database as the administrator's objects list shows them:
// each kind of the server's catalogue under a type code and its English
// description. The first sixteen are the codes the list has always had
// (filters saved with their item numbers keep working); the server's own
// kinds without such a code follow them.
struct TSysObjType {
    QString Code;
    QString Description;
};
const QList<TSysObjType>& SysObjTypes();
// The description of a code (case ignored); empty for an unknown code.
QString SysObjTypeDescription(const QString& code);
// The codes ticked when the list opens.
QStringList SysObjDefaultTypes();

// The list's query: Id, Name, Type, StrType of every object of the
// connection's database, then the WHERE and ORDER BY clauses (over those
// four columns) when given.
QStringList SysObjectsSql(const QString& whereClause, const QString& orderClause);

// One row of the list, as the operations take it.
struct TSysObjRow {
    qint64 Id = 0;
    QString Name;
    QString Type;
    QString StrType;
};

// The script of one object: its creation script; a table's triggers follow
// it, each after a statement that drops a trigger of its name. Throws
// Exception "Невозможно создать скрипт для типа <StrType>" for a kind that
// has no script.
QString SysObjScript(TLwQuery& query, const TSysObjRow& row, bool columnsByName);
// The scripts of several objects as console lines: "GO" after every object
// that is not a table, a comment block for a kind without a script, an
// empty line after each.
QStringList SysObjScripts(TLwQuery& query, const QList<TSysObjRow>& rows, bool columnsByName);

// Grants: the privileges the ticked boxes give an object of the type
// (tables SELECT, INSERT, UPDATE, DELETE; functions and procedures EXECUTE;
// nothing for any other kind).
struct TGrantBoxes {
    bool Select = true;
    bool Update = true;
    bool Delete = true;
    bool Insert = true;
    bool Execute = true;
};
QStringList GrantPrivileges(const QString& type, const TGrantBoxes& boxes);
// The users and groups of the server to choose from: "name (пользователь)"
// or "name (группа)", groups first; the name alone back from such an item.
QStringList GrantRoleItems(TLwQuery& query);
QString GrantRoleName(const QString& item);
// The GRANT (or REVOKE) statements of the objects to the roles; a function
// is named by its signature, so that one of several of the same name is
// meant.
QStringList GrantStatements(TLwQuery& query, const QList<TSysObjRow>& rows, const QStringList& roles,
                            const TGrantBoxes& boxes, bool revoke);
// Runs the statements in one transaction: all of them or none.
void RunInTransaction(TLwQuery& query, const QStringList& statements);

// "TRUNCATE TABLE" and "GO" for each table among the rows.
QStringList TruncateScript(const QList<TSysObjRow>& rows);

// The demonstration database: the tables among the rows with more rows
// than the maximum, with their counts.
struct TDemoTable {
    QString Name;
    qint64 Rows = 0;
};
QList<TDemoTable> DemoTablesOver(TLwQuery& query, const QList<TSysObjRow>& rows, int maxRows);
// Deletes rows of the tables down to the maximum each, in one transaction
// under a lock of each table (another administrator thinning at the same
// time waits, then finds what is left). The rows kept are the first ones in
// the order of the table's primary key (the physical order without one).
// Answers the rows deleted.
qint64 ThinTables(TLwQuery& query, const QStringList& tables, int maxRows);

// The table view's query: the rows of the table, at most limit of them when
// the limit is above 0.
QStringList ShowTableSql(const QString& table, int limit, const QString& whereClause, const QString& orderClause);

// "Записей <name>: <rows>, занято: <size>" of a table or view.
QString TableSizeText(TLwQuery& query, const QString& name);

// The identifier style of the object scripts, kept in the settings
// ([FormSqlExec] ScriptQuoted, 0 to 3; any other value counts as 0).
int ReadScriptQuoteStyle();
void WriteScriptQuoteStyle(int style);
