#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

class PgConnection;
class TLwField;
class TLwQuery;

// Routines around the queries of every subsystem: dropping and testing
// tables, next codes, and small dataset helpers. Every statement runs through
// the query wrapper (libmain/db/runquery.h).
//
// Table names are the program's own (never user input) and are written as
// the program writes them in its statements: unquoted, so PostgreSQL folds
// them to lower case the same way in both places. Two prefixes keep the
// meaning of temporary tables:
// - "#name" is a table of this session only: CREATE TEMP TABLE name, found
//   in the session's pg_temp schema;
// - "##name" is a table that every session sees: an ordinary table name whose
//   rows belong to the server process that wrote them (columns SpId and
//   BackendStart, filled by default). Rows of processes that no longer run
//   are cleared by CreateGlobalTempTable; "dropping" it removes this
//   session's rows only.
// Statements name these tables by the plain name without the prefix
// (TempTableName).

// The name statements use for a "#"/"##" table: the prefix removed.
QString TempTableName(const QString& name);
bool IsLocalTempName(const QString& name);  // "#name" (not "##")
bool IsGlobalTempName(const QString& name); // "##name"

// Runs "DROP TABLE name" on query unless its connection is broken; every
// error is ignored.
void DropTable(TLwQuery* query, const QString& tableName);
// Drops the comma-separated tables on the current database's own query, one
// statement per name in a "GO" script; withTest drops only those that exist.
// False at once for an empty list, a missing database or a broken connection;
// else the result of TryRunQuery (the error shown).
bool DropTables(const QString& names, bool withTest);
// A query bound to the current database; on failure the message "Ошибка
// создания запроса" and false.
bool CreateQuery(std::unique_ptr<TLwQuery>& query);

// Whether the table exists (its catalogue entry, temporary tables of this
// session included); false for an empty name, a text that is no table name, or an unknown database (empty:
// the current one). Statement errors leave as EQueryException.
bool TableExists(const QString& tableName, const QString& databaseName = QString());
// TableExists for each name into exist, which must have as many elements as
// names: otherwise throws Exception "Ошибка индексов в TablesExists".
void TablesExist(const QStringList& names, QList<bool>& exist, const QString& databaseName = QString());
// Whether the table has the column (case ignored).
bool ColumnExists(const QString& databaseName, const QString& tableName, const QString& columnName);
// The database exists and speaks to the server (always so with PostgreSQL).
bool IsSqlServerDatabase(const QString& databaseName = QString());
// The column of the logins' security id: "Sid" on the current server.
QString SysUsersSidColumn();

// A table of the "##" kind: created when missing with SpId and BackendStart
// before columnDefs (the column list of CREATE TABLE, without parentheses),
// then cleared of rows of server processes that no longer run. Throws
// EQueryException.
void CreateGlobalTempTable(TLwQuery* query, const QString& name, const QString& columnDefs);

// The session list. CreateProcInfoTable creates the table (a "#" name makes
// it temporary) with the columns ID, LoginTime, SpId, DbId, ProgID, ProgDate,
// VerName, loginame, HostName; RegisterProcInfo fills it with the sessions of
// all running programs (view LwProcInfoLive), in the order of their server
// process ids. Both throw EQueryException.
void CreateProcInfoTable(TLwQuery* query, const QString& tableName);
void RegisterProcInfo(TLwQuery* query, const QString& tableName);

// Next codes.
//
// The condition that the text column holds an unsigned whole number (digits
// only, blanks around allowed): signs, points, commas and letters fail it.
QString NumericCodeCond(const QString& column);
// The next code of column in table: MAX + 1, or with orderColumn the value of
// the row that is last in that order (descending, NULLs last) + 1; 1 for an
// empty table. cond (may be empty) limits the rows. numericOnly reads a text
// column as a number and skips values that are not whole numbers; with
// belowMaxInt values of 2147483647 and more are skipped as well. Fractions
// are cut toward zero. Errors (a missing table, a text that is no number)
// leave as EQueryException: a failure never answers a code.
//
// A code read this way may be taken by another user before it is written;
// an inserting caller uses TakeNextCode.
qint64 GetMaxCode(TLwQuery* query, const QString& table, const QString& column, const QString& orderColumn,
                  const QString& cond, bool numericOnly, bool belowMaxInt);
// GetMaxCode under the next-code lock (BeginNextCode), so that two
// sessions never get the same code. Must run inside the caller's
// inserting transaction (the lock holds until it ends, the row written
// meanwhile is seen by the next caller); throws Exception "Следующий код
// можно взять только внутри транзакции" outside one.
qint64 TakeNextCode(TLwQuery* query, const QString& table, const QString& column, const QString& orderColumn,
                    const QString& cond, bool numericOnly, bool belowMaxInt);
// Begins taking a next code of table: the server refuses one who may
// neither add nor change the table's rows in this database, else takes the
// lock that every taker of a next code holds before it reads the MAX, until
// the caller's transaction ends. It is one lock for all tables and
// conflicts with nothing else, so no taker deadlocks on it whatever its
// transaction did before; another taker waits until this transaction ends.
// Throws EQueryException outside a transaction.
void BeginNextCode(TLwQuery* query, const QString& table);

// The server's work lock (kind, key) of the query's transaction
// (LwWorkLock): the kind must be one the server lists, and the login one who
// may do that work. TryWorkLock does not wait: empty when the lock was
// taken, else who holds it, as every refusal of a lock names him: "<login>
// (<workstation>)", or his login. WorkLockSql is the statement that waits for it
// (the server's lock time-out, then a refusal that names the holder).
QString TryWorkLock(TLwQuery& query, const QString& kind, qint64 key = 0);
QString WorkLockSql(const QString& kind, qint64 key = 0);
// The same on a connection, inside its transaction of the work the lock
// guards. TakeWorkLock waits (the server's lock time-out at most, 20 seconds
// when the session sets none, then a refusal that names the holder:
// "Блокировку <kind> держит пользователь <holder>", SQLSTATE 55P03);
// TakeWorkLockOfText keys the lock by a text (the server's hashtext of it);
// TryTakeWorkLock does not wait: empty when taken, else who holds it
// ("<login> (<workstation>)", as the server names him). Each throws EPgError
// when the server refuses the login the kind (SQLSTATE 42501).
void TakeWorkLock(PgConnection& connection, const QString& kind, qint64 key = 0);
void TakeWorkLockOfText(PgConnection& connection, const QString& kind, const QString& text);
QString TryTakeWorkLock(PgConnection& connection, const QString& kind, qint64 key = 0);

// prefix + ShrName, followed by " " + prefix + Comm when Comm is set and
// differs from ShrName.
QString ShrNameCommExpr(const QString& prefix);
// The declared widths of AllRef.Name and AllRef.Shifr, read once from the
// current database; 0 while the table is not there.
int GetAllRefNameSize();
int GetAllRefShifrSize();

// Dataset helpers over the framework's query.
//
// The query is given, open and has rows.
bool HasRecords(const TLwQuery* query);
// One column string per column: field name + ";" + field name + ";" + display
// width (the declared width of a character column, else 10).
void DataSetToColumnDefs(QStringList& list, const TLwQuery& query);
// The fields of the comma-separated names; an unknown name throws Exception.
QList<TLwField> FieldListByNames(const TLwQuery& query, const QString& names);
// The names are split at sep and trimmed, each looked up with FieldByName (an
// unknown name throws): no name gives VarNull(), one that field's value,
// several a QVariantList of the values in the order of the names.
QVariant DataSetFieldValues(const TLwQuery& query, const QString& names, const QString& sep);

// A money column: numeric declared with four decimals (numeric(19,4)).
bool IsCurrencyField(const TLwField& field);
// A float or numeric column that is not a money column.
bool IsFloatField(const TLwField& field);
// Every money column of the open query shows its values laid out by format
// (FormatDisplayNumber; FormatMoneyDisplay() when format is empty), NULL as
// empty text, through its display-text handler, which replaces the column's
// previous one. Edit text (displayText false) stays AsString(). Columns of
// a later open of other SQL are not touched: call it again after opening.
void SetCurrencyDisplayFormat(TLwQuery& query, const QString& format = QString());
// The same for the other number columns (IsFloatField), with the format
// given.
void SetFloatDisplayFormat(TLwQuery& query, const QString& format);
// A month column (1..12) shows the month's name ("Апрель"); other values
// and NULL show as they are. Edit text stays the number.
void SetMonthNameText(TLwQuery& query, const QString& fieldName);
// The same for the named number columns of the open query (names it does
// not have are passed over).
void SetFieldsDisplayFormat(TLwQuery& query, const QStringList& names, const QString& format);

// The text of the last LocateFieldText.
QString& LastFindText();
// Searches the rows for text in the display texts (TLwField::DisplayText)
// of the ";"-separated fields: mode 0 starts
// with, 1 contains, 2 equals, 3 ends with (TextMatches). Direction 1 tests
// from the first row, 2 steps back before each test, any other steps forward
// first. Found: the query stands on the row, foundField names the field and
// the answer is true; else the query returns to where it stood.
bool LocateFieldText(const QString& text, const QString& fieldNames, TLwQuery& query, int direction, int mode,
                     bool caseSensitive, QString& foundField);
