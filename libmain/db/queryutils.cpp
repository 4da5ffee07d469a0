/*
 * Builds SQL text for table, code and lock work, runs it through the query wrapper or straight on
 * a PgConnection, and helps callers read, format and search open datasets. In the table routines a
 * # or ## prefix selects the treatment and is removed before the name enters a statement.
 * Questions with a single answer go through OpenScalar, which leaves its query closed. Next codes
 * depend on order: an open transaction, the lock, the MAX, then the caller's insert before that
 * transaction ends.
 */
#include "libmain/db/queryutils.h"

#include "libmain/db/equeryexception.h"
#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/util/numbers.h"
#include "libmain/util/periods.h"
#include "libmain/util/sqltext.h"
#include "libmain/util/strsearch.h"
#include "platform/dialogs.h"
#include "platform/exception.h"
#include "platform/pg/pgconnection.h"
#include "platform/pg/pgresult.h"
#include "platform/variant.h"

#include <algorithm>

namespace {

// The name as PostgreSQL resolves it in to_regclass: a "#" table is looked
// for among this session's temporary tables only.
QString RegclassName(const QString& name)
{
    // "#calc" becomes "pg_temp.calc", while "##calc" and "calc" both become "calc" and follow the
    // search path. Without the schema, a permanent calc would answer for a missing "#calc".
    if (IsLocalTempName(name))
        return QStringLiteral("pg_temp.") + TempTableName(name);
    return TempTableName(name);
}

// A plain (possibly schema-qualified) name; to_regclass raises an error,
// rather than answering NULL, for text that is no name at all.
bool IsPlainName(const QString& name)
{
    // The character test below lets points through, so empty parts such as ".t", "t." and "a..b"
    // are refused here. An empty name is refused too, because std::all_of answers true for it.
    if (name.isEmpty() || name.startsWith(u'.') || name.endsWith(u'.') || name.contains(QStringLiteral("..")))
        return false;
    // Letters of every alphabet pass, so a Cyrillic name is accepted; quotes, blanks and hyphens
    // are not.
    return std::all_of(name.begin(), name.end(),
                       [](QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'.'; });
}

// The table's oid or NULL, as an expression.
QString RegclassExpr(const QString& name)
{
    // The name travels as a string literal, not as an identifier, so a missing table gives NULL
    // where a direct reference would raise an error.
    return QStringLiteral("to_regclass(%1)").arg(SqlQuoteStr(RegclassName(name)));
}

// Opens the text on query and answers the first column of its first row.
QVariant OpenScalar(TLwQuery* query, const QStringList& lines)
{
    RunQueryLines(query, true, lines);
    // Read before Close, which gives up the result. No row gives an invalid QVariant, which
    // toBool() reads as false and VarIsEmptyOrNull() recognises.
    QVariant v = query->IsEmpty() ? QVariant() : query->ValueAt(0);
    query->Close();
    return v;
}

// The statement that removes what a drop of the name means.
QString DropStatement(const QString& name)
{
    // "##calc" gives DELETE FROM calc WHERE SpId = pg_backend_pid(), since a DROP would also take
    // the rows of other sessions; "#calc" and "calc" give DROP TABLE calc. There is no IF EXISTS,
    // so dropping a missing table is an error that the caller has to expect.
    if (IsGlobalTempName(name))
        return QStringLiteral("DELETE FROM %1 WHERE SpId = pg_backend_pid()").arg(TempTableName(name));
    return QStringLiteral("DROP TABLE ") + TempTableName(name);
}

int AllRefWidth(const QString& column)
{
    static QMap<QString, int> widths;
    // Only a width above 0 counts as remembered. A stored 0 (no such column, or one without a
    // declared length) makes the next call ask the server again, so a table created later is still
    // noticed.
    if (widths.value(column) > 0)
        return widths.value(column);
    TLwVirtualDatabase* db = FindDatabase(QString());
    if (!db)
        return 0;
    // A query of its own leaves the database's shared Query() and whatever it holds untouched.
    TLwQuery q(db);
    // information_schema is compared as text with names already folded to lower case, so the table
    // name here and the column names passed in must be lower case.
    QVariant v = OpenScalar(&q, {QStringLiteral("SELECT character_maximum_length FROM information_schema.columns"),
                                 QStringLiteral("WHERE table_schema = current_schema() AND table_name = 'allref'"),
                                 QStringLiteral("AND column_name = %1").arg(SqlQuoteStr(column))});
    int width = VarIsEmptyOrNull(v) ? 0 : v.toInt();
    widths[column] = width;
    return width;
}

} // namespace

bool IsGlobalTempName(const QString& name)
{
    return name.startsWith(QStringLiteral("##"));
}

bool IsLocalTempName(const QString& name)
{
    // "##name" also starts with "#", so the second test keeps the two kinds apart.
    return name.startsWith(u'#') && !IsGlobalTempName(name);
}

QString TempTableName(const QString& name)
{
    // Removes two marks at most: "#t" and "##t" give "t", "###t" gives "#t", and a name without
    // marks comes back whole.
    qsizetype n = 0;
    while (n < name.size() && n < 2 && name.at(n) == u'#')
        ++n;
    return name.mid(n);
}

void DropTable(TLwQuery* query, const QString& tableName)
{
    if (!query || query->IsConnectionBroken())
        return;
    // Every exception type is swallowed, so a caller cannot tell a finished drop from a failed
    // one.
    try {
        RunQueryLines(query, false, {DropStatement(tableName)});
    } catch (...) {
    }
}

bool DropTables(const QString& names, bool withTest)
{
    TLwDatabase* db = CurDatabase();
    if (names.trimmed().isEmpty() || !db || db->Query().IsConnectionBroken())
        return false;
    QStringList lines;
    for (const QString& raw : names.split(u',')) {
        QString name = raw.trimmed();
        if (name.isEmpty())
            continue;
        // TableExists runs on a database's own query, which may be the very one used below. That
        // is why the script is gathered in lines and set only after the loop.
        if (withTest && !TableExists(name, db->DatabaseName()))
            continue;
        // "#a, ##b" gives DROP TABLE a, GO, DELETE FROM b WHERE SpId = pg_backend_pid(), GO.
        lines << DropStatement(name) << QStringLiteral("GO");
    }
    // When the test left no table, or names held only commas, there is nothing to run and that
    // counts as success.
    if (lines.isEmpty())
        return true;
    db->Query().SetSql(lines);
    return TryRunQuery(&db->Query(), false, true);
}

bool CreateQuery(std::unique_ptr<TLwQuery>& query)
{
    // A constructor that throws and a query without a database end the same way below, so after
    // the call the pointer is set exactly when the answer is true.
    try {
        query = std::make_unique<TLwQuery>();
        if (query->Database())
            return true;
    } catch (...) {
    }
    query.reset();
    ShowError(QStringLiteral("Ошибка создания запроса"));
    return false;
}

bool TableExists(const QString& tableName, const QString& databaseName)
{
    // The prefix goes first because IsPlainName refuses "#".
    if (!IsPlainName(TempTableName(tableName)))
        return false;
    TLwVirtualDatabase* db = FindDatabase(databaseName);
    if (!db)
        return false;
    // to_regclass answers for any relation of the name, so a view or a sequence counts as existing
    // too.
    QVariant v = OpenScalar(&db->Query(), {QStringLiteral("SELECT %1 IS NOT NULL").arg(RegclassExpr(tableName))});
    return v.toBool();
}

void TablesExist(const QStringList& names, QList<bool>& exist, const QString& databaseName)
{
    if (names.size() != exist.size())
        throw Exception(QStringLiteral("Ошибка индексов в TablesExists"));
    // Runs one statement per name. The size test above must come first, as exist[i] on a shorter
    // list would reach past its end.
    for (int i = 0; i < names.size(); ++i)
        exist[i] = TableExists(names.at(i), databaseName);
}

bool ColumnExists(const QString& databaseName, const QString& tableName, const QString& columnName)
{
    TLwVirtualDatabase* db = FindDatabase(databaseName);
    if (!db || !IsPlainName(TempTableName(tableName)))
        return false;
    TLwQuery q(db);
    // attnum > 0 leaves out system columns such as ctid, and attisdropped those that were dropped
    // but still have a catalogue row. For a missing table attrelid is compared with NULL, no row
    // matches and EXISTS gives false, so no separate table test is needed.
    QVariant v = OpenScalar(
        &q, {QStringLiteral("SELECT EXISTS (SELECT 1 FROM pg_attribute"),
             QStringLiteral("WHERE attrelid = %1 AND attnum > 0 AND NOT attisdropped").arg(RegclassExpr(tableName)),
             QStringLiteral("AND upper(attname::text) = upper(%1))").arg(SqlQuoteStr(columnName))});
    return v.toBool();
}

bool IsSqlServerDatabase(const QString& databaseName)
{
    TLwVirtualDatabase* db = FindDatabase(databaseName);
    return db && db->IsSqlOleDb();
}

QString SysUsersSidColumn()
{
    return SqlServerGeneration(CurDatabase()) == 1 ? QStringLiteral("Suid") : QStringLiteral("Sid");
}

void CreateGlobalTempTable(TLwQuery* query, const QString& name, const QString& columnDefs)
{
    QString table = TempTableName(name);
    // An existing table keeps its columns even when columnDefs differs. columnDefs stands between
    // a comma and the closing parenthesis, so it must not be empty or end with a comma. The
    // cleanup compares the start time as well as the process id because ids are reused: a row left
    // by an ended process 4211 is removed even while a new process 4211 runs.
    RunQueryLines(query, false,
                  {QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (").arg(table),
                   QStringLiteral("SpId int NOT NULL DEFAULT pg_backend_pid(),"),
                   QStringLiteral("BackendStart timestamptz NOT NULL DEFAULT LwBackendStart(),"),
                   columnDefs + QStringLiteral(");"),
                   QStringLiteral("DELETE FROM %1 t WHERE NOT EXISTS (SELECT 1 FROM LwLiveProcesses() a").arg(table),
                   QStringLiteral("WHERE a.pid = t.SpId AND a.backend_start = t.BackendStart)")});
}

void CreateProcInfoTable(TLwQuery* query, const QString& tableName)
{
    // Only a "#" name adds TEMP; a "##" name makes an ordinary table without the SpId default of
    // CreateGlobalTempTable. ID numbers itself, which lets RegisterProcInfo leave it out.
    RunQueryLines(query, false,
                  {QStringLiteral("CREATE %1TABLE %2(")
                       .arg(IsLocalTempName(tableName) ? QStringLiteral("TEMP ") : QString(), TempTableName(tableName)),
                   QStringLiteral("ID int GENERATED BY DEFAULT AS IDENTITY NOT NULL,"),
                   QStringLiteral("LoginTime timestamp NULL,"), QStringLiteral("SpId int NULL,"),
                   QStringLiteral("DbId int NULL,"), QStringLiteral("ProgID varchar(128) COLLATE ci NULL,"),
                   QStringLiteral("ProgDate timestamp NULL,"), QStringLiteral("VerName varchar(32) COLLATE ci NULL,"),
                   QStringLiteral("loginame varchar(128) COLLATE ci NULL,"),
                   QStringLiteral("HostName varchar(128) COLLATE ci NULL"), QStringLiteral(")")});
}

void RegisterProcInfo(TLwQuery* query, const QString& tableName)
{
    // One string is both the target list and the select list, so the columns always pair by
    // position.
    const QString columns = QStringLiteral("LoginTime,SpId,DbId,ProgID,loginame,HostName,ProgDate,VerName");
    RunQueryLines(query, false,
                  {QStringLiteral("INSERT INTO %1(").arg(TempTableName(tableName)), columns, QStringLiteral(") SELECT"),
                   columns, QStringLiteral("FROM LwProcInfoLive ORDER BY SpId")});
}

QString NumericCodeCond(const QString& column)
{
    // " 0042 " passes; "-5", "1.5" and "" fail, and NULL gives NULL, which a WHERE does not
    // accept. The explicit collation replaces the column's own, since PostgreSQL refuses regular
    // expressions under a nondeterministic one.
    return QStringLiteral("(btrim(%1) COLLATE \"C.utf8\" ~ '^[0-9]+$')").arg(column);
}

qint64 GetMaxCode(TLwQuery* query, const QString& table, const QString& column, const QString& orderColumn,
                  const QString& cond, bool numericOnly, bool belowMaxInt)
{
    if (!query)
        throw Exception(QStringLiteral("Переменная запроса=Nil!"));
    QString where = cond;
    QString expr = column;
    if (numericOnly) {
        // The number is read only where the text is one: PostgreSQL may test
        // the conditions of a WHERE in any order, so a cast beside the test
        // could still meet a text like "A1".
        expr = QStringLiteral("CASE WHEN %1 THEN CAST(btrim(%2) AS numeric) END").arg(NumericCodeCond(column), column);
        // Needed besides the CASE when orderColumn is given: a top row "A1" would otherwise yield
        // NULL and the answer 1, instead of the next row that holds a number.
        AppendAnd(where, NumericCodeCond(column));
        // Takes effect only together with numericOnly. It compares the guarded CASE, not a bare
        // cast. 2147483646 still counts and leads to 2147483647.
        if (belowMaxInt)
            AppendAnd(where, expr + QStringLiteral("<2147483647"));
    }
    // With orderColumn the value comes from a single sorted row, so no aggregate is wanted.
    if (orderColumn.isEmpty())
        expr = QStringLiteral("MAX(%1)").arg(expr);
    // trunc cuts before the cast to bigint, which would round: 41.9 becomes 41 and the answer 42.
    QStringList lines{QStringLiteral("SELECT CAST(trunc(CAST(%1 AS numeric)) AS bigint)").arg(expr),
                      QStringLiteral("FROM ") + table};
    if (!where.isEmpty())
        lines << QStringLiteral("WHERE ") + where;
    // PostgreSQL puts NULLs first in a descending order, so without NULLS LAST a row lacking an
    // order value would be chosen.
    if (!orderColumn.isEmpty())
        lines << QStringLiteral("ORDER BY %1 DESC NULLS LAST LIMIT 1").arg(orderColumn);
    QVariant v = OpenScalar(query, lines);
    // MAX over no rows gives one row with NULL, the ordered form gives no row at all; both arrive
    // here as empty or null and start the codes at 1.
    return VarIsEmptyOrNull(v) ? 1 : v.toLongLong() + 1;
}

qint64 TakeNextCode(TLwQuery* query, const QString& table, const QString& column, const QString& orderColumn,
                    const QString& cond, bool numericOnly, bool belowMaxInt)
{
    // BeginNextCode makes the same test but throws EQueryException; testing here first gives this
    // function's callers the plain Exception.
    if (!query || !query->Database() || !query->Database()->Connection().InTransaction())
        throw Exception(QStringLiteral("Следующий код можно взять только внутри транзакции"));
    // Reading first would let two takers both see 41 and both answer 42. The later MAX sees the
    // other taker's committed row only if each statement gets a new snapshot, as under READ
    // COMMITTED.
    BeginNextCode(query, table);
    return GetMaxCode(query, table, column, orderColumn, cond, numericOnly, belowMaxInt);
}

// Without a transaction the lock would end with its own statement and guard nothing, so that case
// is refused like a null query or a missing database.
void BeginNextCode(TLwQuery* query, const QString& table)
{
    // One lock of the database for every next code, held until the taker's
    // transaction ends: two takers wait for each other in turn, and the MAX
    // read after it sees every code handed out before. A lock of the table
    // itself would conflict with the row locks of a transaction that changed
    // the table before taking its code (two such takers deadlock), and locks
    // per table deadlock takers of two tables in opposite orders.
    if (!query || !query->Database() || !query->Database()->Connection().InTransaction())
        throw EQueryException(QStringLiteral("Следующий код можно взять только внутри транзакции"), 0,
                              query ? query->DatabaseName() : QString());
    // The server's lock of the next code, taken only by the function that
    // asks the right to add to the table here; the MAX is read after it by
    // the taker's own statement, with his own sight of the rows.
    RunQueryLines(query, false, {QStringLiteral("SELECT LwNextCodeBegin(") + SqlStr(table) + u')'});
}

namespace {

QString WorkLockCall(const QString& kind, qint64 key, bool noWait)
{
    // Waiting is expressed by leaving out the third argument, so the server function's default
    // applies.
    return QStringLiteral("SELECT LwWorkLock(") + SqlStr(kind) + u',' + QString::number(key)
           + (noWait ? QStringLiteral(",true)") : QStringLiteral(")"));
}

} // namespace

QString TryWorkLock(TLwQuery& query, const QString& kind, qint64 key)
{
    query.SetSql({WorkLockCall(kind, key, true)});
    RunQuery(&query, true);
    const QString holder = query.Field(0).AsString();
    // The lock belongs to the transaction, so closing the query does not release it.
    query.Close();
    return holder;
}

QString WorkLockSql(const QString& kind, qint64 key)
{
    // Only builds the text; nothing is locked until the caller runs it, and the lock lasts as long
    // as the transaction it runs in.
    return WorkLockCall(kind, key, false);
}

void TakeWorkLock(PgConnection& connection, const QString& kind, qint64 key)
{
    // kind and key go as parameters and need no quoting; the cast fixes the type of the key.
    connection.ExecParams(QStringLiteral("SELECT LwWorkLock($1, $2::bigint)"), {kind, key});
}

void TakeWorkLockOfText(PgConnection& connection, const QString& kind, const QString& text)
{
    // hashtext gives a 32-bit number, so two different texts can meet in one key and then wait for
    // each other.
    connection.ExecParams(QStringLiteral("SELECT LwWorkLock($1, hashtext($2))"), {kind, text});
}

QString TryTakeWorkLock(PgConnection& connection, const QString& kind, qint64 key)
{
    const PgResult r = connection.ExecParams(QStringLiteral("SELECT LwWorkLock($1, $2::bigint, true)"), {kind, key});
    // The server's NULL means the lock was taken and becomes an empty string; a text is the
    // holder.
    return r.IsNullAt(0, 0) ? QString() : r.TextAt(0, 0);
}

QString ShrNameCommExpr(const QString& prefix)
{
    // The prefix brings its own point, as in "r.". COALESCE makes a NULL Comm equal to ShrName, so
    // nothing is appended and the NULL cannot turn the whole concatenation into NULL: "AB" with
    // NULL gives "AB", "AB" with "Long" gives "AB Long". A NULL ShrName still makes the result
    // NULL.
    return QStringLiteral("%1ShrName || CASE WHEN COALESCE(%1Comm,%1ShrName)=%1ShrName THEN '' ELSE ' '||%1Comm END")
        .arg(prefix);
}

int GetAllRefNameSize()
{
    return AllRefWidth(QStringLiteral("name"));
}

int GetAllRefShifrSize()
{
    return AllRefWidth(QStringLiteral("shifr"));
}

bool HasRecords(const TLwQuery* query)
{
    return query && query->Active() && !query->IsEmpty();
}

void DataSetToColumnDefs(QStringList& list, const TLwQuery& query)
{
    for (int i = 0; i < query.FieldCount(); ++i) {
        int width = query.Field(i).Width();
        // A column Name of width 40 adds "Name;Name;40", one without a width "Name;Name;10".
        // Entries are appended to what list already holds.
        list << QStringLiteral("%1;%1;%2").arg(query.FieldName(i)).arg(width > 0 ? width : 10);
    }
}

QList<TLwField> FieldListByNames(const TLwQuery& query, const QString& names)
{
    QList<TLwField> fields;
    for (const QString& name : names.split(u',', Qt::SkipEmptyParts))
        fields.append(query.FieldByName(name.trimmed()));
    return fields;
}

QVariant DataSetFieldValues(const TLwQuery& query, const QString& names, const QString& sep)
{
    QStringList list;
    // SkipEmptyParts keeps a part made of blanks, so it is tested again after trimming.
    for (const QString& name : names.split(sep, Qt::SkipEmptyParts))
        if (!name.trimmed().isEmpty())
            list << name.trimmed();
    if (list.isEmpty())
        return VarNull();
    if (list.size() == 1)
        return query.FieldByName(list.first()).Value();
    QVariantList values;
    for (const QString& name : list)
        values << query.FieldByName(name).Value();
    return values;
}

bool IsCurrencyField(const TLwField& field)
{
    // The type comes from the result's column description, so a result without rows can be judged
    // too.
    const PgResult& r = field.DataSet().Result();
    return !r.IsNull() && r.ColumnTypeOid(field.Index()) == PgOid::kNumeric && r.ColumnScale(field.Index()) == 4;
}

bool IsFloatField(const TLwField& field)
{
    const PgResult& r = field.DataSet().Result();
    if (r.IsNull())
        return false;
    const unsigned oid = r.ColumnTypeOid(field.Index());
    // numeric with four decimals belongs to IsCurrencyField and other numerics here, so no field
    // passes both tests and the two formats do not overwrite each other. Integer columns pass
    // neither.
    return oid == PgOid::kFloat4 || oid == PgOid::kFloat8 || (oid == PgOid::kNumeric && !IsCurrencyField(field));
}

namespace {

// The field shows its value in the display pattern; NULL shows empty and the
// edit text stays the plain value.
void SetNumberDisplayPattern(TLwQuery& query, const QString& name, const QString& pattern)
{
    query.SetDisplayFormat(name, pattern);
}

// Every field of the open query that passes the test shows its value in the
// display pattern.
void SetNumberDisplayFormat(TLwQuery& query, bool (*takes)(const TLwField&), const QString& pattern)
{
    if (!query.Active())
        return;
    for (int i = 0; i < query.FieldCount(); ++i)
        if (takes(query.Field(i)))
            SetNumberDisplayPattern(query, query.FieldName(i), pattern);
}

} // namespace

void SetCurrencyDisplayFormat(TLwQuery& query, const QString& format)
{
    SetNumberDisplayFormat(query, IsCurrencyField, format.isEmpty() ? FormatMoneyDisplay() : format);
}

void SetFloatDisplayFormat(TLwQuery& query, const QString& format)
{
    // Unlike the money version, an empty format gets no default here.
    SetNumberDisplayFormat(query, IsFloatField, format);
}

void SetMonthNameText(TLwQuery& query, const QString& fieldName)
{
    query.SetOnGetText(fieldName, [](const TLwField& field, QString& text, bool displayText) {
        // NULL becomes 0, which lies outside 1..12 and so falls to AsString() just as 13 does; 4
        // in display text becomes the month's name.
        const int month = field.IsNull() ? 0 : field.AsInteger();
        text = displayText && month >= 1 && month <= 12 ? MonthName(month) : field.AsString();
    });
}

void SetFieldsDisplayFormat(TLwQuery& query, const QStringList& names, const QString& format)
{
    if (!query.Active())
        return;
    // The column's type is not tested, so the format is set on whatever column is named.
    for (const QString& name : names)
        if (query.FieldIndex(name) >= 0)
            SetNumberDisplayPattern(query, name, format);
}

QString& LastFindText()
{
    // Callers get a reference, so writing through it changes the remembered text; LocateFieldText
    // overwrites it.
    static QString text;
    return text;
}

bool LocateFieldText(const QString& text, const QString& fieldNames, TLwQuery& query, int direction, int mode,
                     bool caseSensitive, QString& foundField)
{
    foundField.clear();
    if (text.isEmpty() || !query.Active() || query.IsEmpty())
        return false;
    // Remembered even when nothing is found, but not after the early return above. A search that
    // ignores case stores the upper-case form: "abc" is remembered as "ABC".
    LastFindText() = caseSensitive ? text : text.toUpper();
    const QStringList names = fieldNames.split(u';', Qt::SkipEmptyParts);
    // Tests the row the query stands on now. The first matching name in the caller's order wins,
    // names the query lacks are passed over, and foundField gets the query's own spelling.
    auto matches = [&] {
        for (const QString& name : names) {
            int col = query.FindField(name.trimmed());
            if (col >= 0 && TextMatches(LastFindText(), query.Field(col).DisplayText(), mode, caseSensitive)) {
                foundField = query.FieldName(col);
                return true;
            }
        }
        return false;
    };
    const int start = query.RecNo();
    // The loop below moves before it tests, so the first row needs its own test here.
    if (direction == 1) {
        query.First();
        if (matches())
            return true;
    }
    for (;;) {
        // Backwards, Bof is asked before the step; forwards, Eof is asked after Next, so a step
        // that found no further row ends the search without another test.
        if (direction == 2) {
            if (query.Bof())
                break;
            query.Prior();
        } else {
            query.Next();
            if (query.Eof())
                break;
        }
        if (matches())
            return true;
    }
    // Undoes the moves of a failed search; foundField is still empty from the clear at the top.
    query.SetRecNo(start);
    return false;
}
