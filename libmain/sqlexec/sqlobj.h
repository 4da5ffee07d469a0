#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class TLwQuery;

// Objects of the database read back from the server's catalogue and written
// as the statements that make them again: a table with its columns, indexes
// and triggers; a function, trigger or view as its definition. An
// administrator copies the text into another database, the column widening
// rebuilds a column from it, and the programs make copies of permanent
// tables under other names (TSqlTable alone: read it, then take the column
// block, the index statements or the INSERT ... SELECT list).
//
// Scripts are PostgreSQL's; "GO" stays the console's batch separator. A
// linked server cannot be reached: an object on another server is refused
// (SqlExecOnServer).

// The identifier style of every object script of the program (0, 1 or 2;
// SqlQuoteIdent quotes every style the one way the server reads it).
int GetSqlObjQuoteStyle();
void SetSqlObjQuoteStyle(int style);

// The catalogue's type table: position 1 "BINARY" … 19 "BIT"; an empty text
// outside it. SqlTypeIndex answers the position of a name (case ignored;
// "CHARACTER VARYING" and "CHARACTER" count as VARCHAR and CHAR), 21 for
// any other type.
QString SqlTypeName(int index);
int SqlTypeIndex(const QString& name);
constexpr int kSqlTypeChar = 3;
constexpr int kSqlTypeVarchar = 4;
constexpr int kSqlTypeOther = 21;

// One object of the catalogue. Set the names, read it through any query of
// the connection, then ask for its script.
class TSqlObj {
public:
    TSqlObj() = default;
    TSqlObj(const TSqlObj&) = default;
    TSqlObj& operator=(const TSqlObj&) = default;
    virtual ~TSqlObj();

    // A server other than the connection's own (case ignored) is refused
    // when the object is read.
    QString ServerName;
    // The framework's name of the database that holds the object (the
    // query reads on its own connection when it is empty).
    QString DatabaseName;
    qint64 ObjectId = 0;
    // The object's name, without schema; matched exactly, else ignoring
    // case when one object has it.
    QString ObjectName;

    virtual QString GetCreateScript() const { return QString(); }
    // Clear, then find the object: SQL-объект "X" не найден when the
    // server does not know it, before any other statement.
    virtual void ReadFromDatabase(TLwQuery& query);
    virtual void Clear() {}

protected:
    // The catalogue rows in which the object is looked for: the statement
    // answers the object's id in its first column, best match first.
    virtual QString FindStatement() const;
    // The query's SQL text replaced by the lines, opened; the caller closes.
    void Open(TLwQuery& query, const QStringList& lines) const;
};

class TSqlTable;

// One column of a table as the catalogue gives it.
class TSqlColumn {
public:
    explicit TSqlColumn(const TSqlTable* table) : table_(table) {}

    QString Name;
    bool AllowNull = true;
    int TypeIndex = kSqlTypeOther;
    // The type as declared (a domain by its own name), or its base type
    // under UseBaseTypes; short names ("varchar", "char", "numeric").
    QString TypeName;
    QString BaseTypeName;
    // The whole type with its modifier as the server writes it, for types
    // whose modifier the type table does not know ("timestamp(3) without
    // time zone").
    QString FullTypeName;
    int Length = 0;
    int Precision = 0;
    int Scale = 0;
    bool IsIdentity = false;
    // Identity always, rather than by default.
    bool IdentityAlways = false;
    // A counter column of the older kind: its default draws from a
    // sequence of its own; written as serial, so a copy gets a counter of
    // its own.
    bool IsSerial = false;
    qint64 Seed = 0;
    qint64 Increment = 0;
    // The identity's sequence (its name alone).
    QString SequenceName;
    // The default expression; the expression of a stored generated column.
    QString Default;
    bool Generated = false;
    // The column's collation where it differs from its type's.
    QString Collation;

    // Quoted name, type, identity, collation, default, NULL or NOT NULL.
    QString GetDefinition() const;
    // The type part alone: "varchar(40)", "numeric(18)", "integer".
    QString GetTypeText() const;
    QString QuotedName() const;

private:
    friend class TSqlTable;
    const TSqlTable* table_;
};

class TSqlColumnList {
public:
    explicit TSqlColumnList(const TSqlTable* table) : table_(table) {}
    const TSqlTable* Table() const { return table_; }

    QList<TSqlColumn> Items;
    int Count() const { return static_cast<int>(Items.size()); }
    TSqlColumn& Add();
    // The column definitions, two blanks before each, joined by "," and the
    // table's separator.
    QString GetScript() const;
    // The quoted names joined by ",".
    QString GetNames() const;
    const TSqlColumn* Find(const QString& name) const;

private:
    friend class TSqlTable;
    const TSqlTable* table_;
};

// One index of a table. An index that stands behind a primary key or a
// unique constraint is written as that constraint, so that a copy keeps it.
class TSqlIndex {
public:
    explicit TSqlIndex(const TSqlTable* table) : table_(table) {}

    QString Name;
    // The key columns (expressions) joined by ", ".
    QString Keys;
    bool IsUnique = false;
    bool IsClustered = false;
    bool IsPrimary = false;
    // The server's definition: "CREATE INDEX … ON … USING btree (…)".
    QString Description;
    // What follows the table in the definition (" USING btree (…) WHERE …").
    QString Tail;
    // For an index of a constraint: the constraint's name and text.
    QString ConstraintName;
    QString ConstraintText;

    // The statement on the table's qualified name, then "GO" under WithGo.
    QString GetScript() const;

private:
    friend class TSqlTable;
    const TSqlTable* table_;
};

class TSqlIndexList {
public:
    explicit TSqlIndexList(const TSqlTable* table) : table_(table) {}

    QList<TSqlIndex> Items;
    int Count() const { return static_cast<int>(Items.size()); }
    // Reads the indexes of the table (its ObjectId).
    void ReadFromDatabase(TLwQuery& query);
    QString GetScript() const;

private:
    friend class TSqlTable;
    const TSqlTable* table_;
};

// A table of the database. A copy is a table of its own: its columns and
// indexes belong to the copy.
class TSqlTable : public TSqlObj {
public:
    TSqlTable();
    TSqlTable(const TSqlTable& other);
    TSqlTable& operator=(const TSqlTable& other);
    ~TSqlTable() override;

    TSqlColumnList Columns;
    TSqlIndexList Indexes;
    QStringList TriggerNames;

    bool UseBaseTypes = false;
    bool WithGo = true;
    bool MultiLine = true;
    // Writes the table with its schema.
    bool QualifyWithDatabase = false;
    bool WithIndexes = true;
    bool WithTriggers = true;
    bool ColumnsByName = false;
    // The schema that holds the table and its name, filled by reading.
    QString SchemaName;
    QString ReadName;

    QString GetCreateScript() const override;
    void ReadFromDatabase(TLwQuery& query) override;
    void Clear() override;

    QString GetQualifiedName() const;
    bool HasIdentity() const;
    // The first identity column, else the first serial one.
    QString GetIdentityColumn() const;
    // INSERT INTO <dest>(cols) SELECT cols FROM <this table>; identity
    // values are copied as they are (OVERRIDING SYSTEM VALUE) and the
    // destination's counter is moved past them by a second statement. Empty
    // without columns. A destination database names a schema of this connection.
    QString GetInsertSelect(const QString& destServer, const QString& destDatabase, const QString& destTable) const;
    // CRLF under MultiLine, else one blank.
    QString Separator() const;
    // The name an index, constraint or sequence of the table gets in the
    // script: their names are unique in a schema, so a table scripted under
    // another name than it was read under renames them along (the old table
    // name in the name replaced by the new one, else the new name and "_"
    // put before it).
    QString ScriptName(const QString& name) const;

    void ReadColumns(TLwQuery& query);
    void ReadTriggers(TLwQuery& query);

protected:
    QString FindStatement() const override;
};

// An object whose definition the server keeps as text.
class TSqlSysComments : public TSqlObj {
public:
    QStringList Text;
    QString GetCreateScript() const override;
    void ReadFromDatabase(TLwQuery& query) override;
    void Clear() override { Text.clear(); }

protected:
    // The statement that answers the definition of ObjectId in one column.
    virtual QString DefinitionStatement() const = 0;
};

class TSqlProcedure : public TSqlSysComments {
protected:
    QString FindStatement() const override;
    QString DefinitionStatement() const override;
};

class TSqlTigger : public TSqlSysComments {
public:
    // When set, only a trigger of this table (its id) is looked for:
    // trigger names are unique per table only.
    qint64 TableId = 0;
    // " ON <table> " as the definition names the table, filled by reading.
    QString OnPart;
    void ReadFromDatabase(TLwQuery& query) override;

protected:
    QString FindStatement() const override;
    QString DefinitionStatement() const override;
};

class TSqlView : public TSqlSysComments {
protected:
    QString FindStatement() const override;
    QString DefinitionStatement() const override;
};

// The statement that moves the identity counter of the table (a name as
// written in SQL) past the largest value of the column, after rows were
// copied with their own values; nothing happens to an empty table.
QString SqlIdentityResetStatement(const QString& qualifiedTable, const QString& column);

// The object that scripts a catalogue type code ("U;S" tables,
// "P;X;FN;IF;RF;TF" functions, "TR" triggers, "V" views; case ignored);
// nullptr for any other code.
std::unique_ptr<TSqlObj> SqlObjClassForType(const QString& typeCode);

// The scripts of the table's triggers, joined by CRLF; with the guard each
// is preceded by a statement that drops a trigger of the name first.
QString GetTriggersScript(const TSqlTable& table, TLwQuery& query, bool guard);
