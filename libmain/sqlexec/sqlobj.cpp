/*
 * Reads tables, views, functions and triggers from the PostgreSQL catalogue and turns them back
 * into SQL text. TSqlObj::ReadFromDatabase comes first in each read: it finds the object's oid
 * through the class's FindStatement, and the later queries go by that oid. A table keeps columns
 * and indexes as objects that point back to it for its name and options, while the other kinds
 * keep the server's definition as lines. The GetCreateScript methods work only from what was read,
 * so an object can be renamed between reading and scripting. Names are quoted in one style shared
 * by the whole program.
 */
#include "libmain/sqlexec/sqlobj.h"

#include "libmain/db/lwquery.h"
#include "libmain/db/lwvirtualdatabase.h"
#include "libmain/db/runquery.h"
#include "libmain/util/sqltext.h"
#include "platform/exception.h"

#include <array>

namespace {

// Names are stored bare and quoted when a script is made, so a change also affects objects read
// earlier.
int objQuoteStyle = 0;

// A type's index is its position here counted from 1, and code below tests index numbers directly
// (1 to 5 take a length, 8 and 9 a precision), so the order must not change.
const std::array<const char*, 19> kSqlTypeNames = {"BINARY",     "VARBINARY",     "CHAR",     "VARCHAR", "NVARCHAR",
                                                   "DATETIME",   "SMALLDATETIME", "DECIMAL",  "NUMERIC", "FLOAT",
                                                   "REAL",       "INTEGER",       "SMALLINT", "TINYINT", "MONEY",
                                                   "SMALLMONEY", "TEXT",          "IMAGE",    "BIT"};

// The lines of a script stand on lines of their own in the console.
const QString kObjLineBreak = QStringLiteral("\n");

QString ObjIdent(const QString& name)
{
    return SqlQuoteIdent(name, GetSqlObjQuoteStyle());
}

// The server's long type names as the type table and people write them.
QString ShortTypeName(const QString& formatted)
{
    // Only the bare name matches; "character varying(20)" passes through unchanged.
    if (formatted == QLatin1String("character varying"))
        return QStringLiteral("varchar");
    if (formatted == QLatin1String("character"))
        return QStringLiteral("char");
    return formatted;
}

// A value of the catalogue for a query that asks for the object by name:
// the exact name first, else the one name that matches ignoring case. The
// catalogue's names compare byte by byte, under which lower() leaves
// Cyrillic letters as they are: the schema's case-insensitive collation
// compares them.
QString NameMatch(const QString& column, const QString& name)
{
    // Both values go in through one arg call, so a name that itself contains "%2" is not
    // substituted again.
    return QStringLiteral("%1::text COLLATE ci = %2").arg(column, SqlQuoteStr(name));
}

QString ExactFirst(const QString& column, const QString& name)
{
    // True sorts above false, so DESC puts the exact name first: asked for "orders", a schema with
    // "Orders" and "orders" gives the latter. The 1 is the first output column, the oid, which
    // makes the choice among equal matches repeatable.
    return QStringLiteral("ORDER BY (%1::text = %2) DESC, 1 LIMIT 1").arg(column, SqlQuoteStr(name));
}

} // namespace

int GetSqlObjQuoteStyle()
{
    return objQuoteStyle;
}

void SetSqlObjQuoteStyle(int style)
{
    objQuoteStyle = style;
}

QString SqlTypeName(int index)
{
    // The index counts from 1, as SqlTypeIndex returns it; anything outside the list gives an
    // empty name.
    if (index < 1 || index > static_cast<int>(kSqlTypeNames.size()))
        return QString();
    return QString::fromLatin1(kSqlTypeNames[static_cast<size_t>(index - 1)]);
}

int SqlTypeIndex(const QString& name)
{
    // Either spelling is found: " Character Varying " becomes varchar, then VARCHAR, index 4. A
    // name with a length, such as varchar(20), matches nothing and gives kSqlTypeOther.
    const QString n = ShortTypeName(name.trimmed().toLower()).toUpper();
    for (size_t i = 0; i < kSqlTypeNames.size(); ++i)
        if (n == QLatin1String(kSqlTypeNames[i]))
            return static_cast<int>(i) + 1;
    return kSqlTypeOther;
}

// TSqlObj -------------------------------------------------------------------

TSqlObj::~TSqlObj() = default;

QString TSqlObj::FindStatement() const
{
    // Takes any kind of relation, so classes for one kind narrow it by relkind. Visibility limits
    // the search to names the session's search path finds without a schema.
    return QStringLiteral("SELECT c.oid::bigint FROM pg_class c WHERE pg_table_is_visible(c.oid) AND ")
           + NameMatch(QStringLiteral("c.relname"), ObjectName) + u' '
           + ExactFirst(QStringLiteral("c.relname"), ObjectName);
}

void TSqlObj::Open(TLwQuery& query, const QStringList& lines) const
{
    query.Close();
    query.SetSql(lines);
    RunQuery(&query, true);
}

void TSqlObj::ReadFromDatabase(TLwQuery& query)
{
    // The old contents go before anything can throw, so after a failed read the object has id 0
    // and not the id of its predecessor.
    Clear();
    ObjectId = 0;
    const QString current = query.Database() ? query.Database()->ServerName : QString();
    // The catalogue of another server is out of reach: refused before any
    // statement runs.
    SqlExecOnServer(SqlQualifier(ServerName, current, GetSqlObjQuoteStyle()), QString());
    Open(query, {FindStatement()});
    if (!query.IsEmpty())
        ObjectId = query.Field(0).AsLargeInt();
    query.Close();
    // PostgreSQL gives no object the oid 0, so 0 can stand for "not found".
    if (ObjectId == 0)
        throw Exception(QStringLiteral("SQL-объект \"%1\" не найден").arg(ObjectName));
}

// TSqlColumn ----------------------------------------------------------------

QString TSqlColumn::QuotedName() const
{
    return ObjIdent(Name);
}

QString TSqlColumn::GetTypeText() const
{
    // These are the binary and character types. Length 20 gives "varchar(20)"; length 0 means none
    // was declared and gives "varchar".
    if (TypeIndex >= 1 && TypeIndex <= 5)
        return Length > 0 ? TypeName + QStringLiteral("(%1)").arg(Length) : TypeName;
    if (TypeIndex == 8 || TypeIndex == 9) {
        // A numeric without a precision takes any; "(0)" would be refused.
        if (Precision <= 0)
            return TypeName;
        // Precision 12 with scale 2 gives "numeric(12,2)", with scale 0 "numeric(12)".
        return TypeName + u'(' + QString::number(Precision) + (Scale != 0 ? u',' + QString::number(Scale) : QString())
               + u')';
    }
    // A serial type creates its sequence and default by itself, which is why GetDefinition writes
    // no DEFAULT for such a column.
    if (IsSerial) {
        if (BaseTypeName == QLatin1String("bigint"))
            return QStringLiteral("bigserial");
        return BaseTypeName == QLatin1String("smallint") ? QStringLiteral("smallserial") : QStringLiteral("serial");
    }
    // A domain goes by its own name unless base types are asked for. Other types use the full text
    // where there is one, as it carries modifiers that TypeName lacks, such as the digits of a
    // timestamp.
    const bool userType = table_ && !table_->UseBaseTypes && TypeName.compare(BaseTypeName, Qt::CaseInsensitive) != 0;
    if (!userType && !FullTypeName.isEmpty())
        return FullTypeName;
    return TypeName;
}

QString TSqlColumn::GetDefinition() const
{
    QString text = QuotedName() + u' ' + GetTypeText();
    if (!Collation.isEmpty())
        text += QStringLiteral(" COLLATE ") + ObjIdent(Collation);
    // Identity, generated expression and default exclude each other in SQL, hence the chain. The
    // first arg call fills %1 and %2, and the next two take the lowest number left, so Seed lands
    // in %3 and Increment in %4. For a generated column, Default holds the generating expression.
    if (IsIdentity)
        text += QStringLiteral(" GENERATED %1 AS IDENTITY (%2START WITH %3 INCREMENT BY %4)")
                    .arg(IdentityAlways ? QStringLiteral("ALWAYS") : QStringLiteral("BY DEFAULT"),
                         SequenceName.isEmpty() || !table_
                             ? QString()
                             : QStringLiteral("SEQUENCE NAME ") + ObjIdent(table_->ScriptName(SequenceName)) + u' ')
                    .arg(Seed)
                    .arg(Increment);
    else if (Generated)
        text += QStringLiteral(" GENERATED ALWAYS AS (%1) STORED").arg(Default);
    else if (!Default.isEmpty() && !IsSerial)
        text += QStringLiteral(" DEFAULT ") + Default;
    text += AllowNull ? QStringLiteral(" NULL") : QStringLiteral(" NOT NULL");
    return text;
}

// TSqlColumnList ------------------------------------------------------------

TSqlColumn& TSqlColumnList::Add()
{
    // The column needs the pointer to its table: GetTypeText and GetDefinition read the table's
    // options and names through it.
    Items.append(TSqlColumn(table_));
    // The reference holds only until the next Add, which may move the items.
    return Items.last();
}

QString TSqlColumnList::GetScript() const
{
    QStringList parts;
    for (const TSqlColumn& c : Items)
        parts.append(QStringLiteral("  ") + c.GetDefinition());
    // The comma is followed by the table's separator, so the columns stand on lines of their own
    // or on one line.
    return parts.join(u',' + table_->Separator());
}

QString TSqlColumnList::GetNames() const
{
    QStringList names;
    for (const TSqlColumn& c : Items)
        names.append(c.QuotedName());
    return names.join(u',');
}

const TSqlColumn* TSqlColumnList::Find(const QString& name) const
{
    // Where two names differ only in case, the first in list order wins. The pointer leads into
    // Items and ends with the next change to it.
    for (const TSqlColumn& c : Items)
        if (c.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

// TSqlIndex -----------------------------------------------------------------

QString TSqlTable::ScriptName(const QString& name) const
{
    // Index and sequence names share one namespace with tables in a schema, so a table scripted
    // under a new name needs new names for them too. With "orders" read and "orders_new" to be
    // scripted, "idx_orders_date" becomes "idx_orders_new_date", and "pk_main", which lacks the
    // old name, becomes "orders_new_pk_main". A table that was not read, or not renamed, keeps its
    // names.
    const QString from = ReadName;
    const QString to = ObjectName;
    if (from.isEmpty() || from == to)
        return name;
    if (name.contains(from, Qt::CaseInsensitive))
        return QString(name).replace(from, to, Qt::CaseInsensitive);
    return to + u'_' + name;
}

// An index behind a constraint is scripted as the constraint, which builds the index again; CREATE
// INDEX alone would lose the constraint. For a plain index, Tail carries the method, keys and
// conditions over as the server wrote them, and only the index and table names are new.
QString TSqlIndex::GetScript() const
{
    QString text;
    if (!ConstraintName.isEmpty())
        text = QStringLiteral("ALTER TABLE ") + table_->GetQualifiedName() + QStringLiteral(" ADD CONSTRAINT ")
               + ObjIdent(table_->ScriptName(ConstraintName)) + u' ' + ConstraintText;
    else
        text = QStringLiteral("CREATE ") + (IsUnique ? QStringLiteral("UNIQUE ") : QString()) + QStringLiteral("INDEX ")
               + ObjIdent(table_->ScriptName(Name)) + QStringLiteral(" ON ") + table_->GetQualifiedName() + Tail;
    if (table_->WithGo)
        text += kObjLineBreak + QStringLiteral("GO");
    return text;
}

QString TSqlIndexList::GetScript() const
{
    QStringList parts;
    for (const TSqlIndex& i : Items)
        parts.append(i.GetScript());
    return parts.join(kObjLineBreak);
}

void TSqlIndexList::ReadFromDatabase(TLwQuery& query)
{
    Items.clear();
    query.Close();
    // on_part rebuilds the " ON schema.table" piece the way pg_get_indexdef writes it, with ONLY
    // for a partitioned table, so that the loop can cut the description behind it. index_keys
    // stops at indnkeyatts and so leaves out INCLUDE columns. The contype filter keeps out foreign
    // keys, which also refer to an index and could repeat its row.
    query.SetSql(
        {QStringLiteral("SELECT ic.relname::text AS index_name, i.indisunique::int AS uniq,"),
         QStringLiteral("  i.indisclustered::int AS clustered, i.indisprimary::int AS prim,"),
         QStringLiteral("  pg_get_indexdef(i.indexrelid) AS index_description,"),
         QStringLiteral("  ' ON ' || CASE WHEN tc.relkind = 'p' THEN 'ONLY ' ELSE '' END"),
         QStringLiteral("    || quote_ident(n.nspname) || '.' || quote_ident(tc.relname) AS on_part,"),
         QStringLiteral("  (SELECT string_agg(pg_get_indexdef(i.indexrelid, k, true), ', ' ORDER BY k)"),
         QStringLiteral("     FROM generate_series(1, i.indnkeyatts::int) k) AS index_keys,"),
         QStringLiteral("  con.conname::text AS con_name, pg_get_constraintdef(con.oid) AS con_text"),
         QStringLiteral("FROM pg_index i"), QStringLiteral("JOIN pg_class ic ON ic.oid = i.indexrelid"),
         QStringLiteral("JOIN pg_class tc ON tc.oid = i.indrelid"),
         QStringLiteral("JOIN pg_namespace n ON n.oid = tc.relnamespace"),
         QStringLiteral("LEFT JOIN pg_constraint con ON con.conindid = i.indexrelid AND con.conrelid = i.indrelid"),
         QStringLiteral("  AND con.contype IN ('p', 'u', 'x')"),
         QStringLiteral("WHERE i.indrelid = %1::oid").arg(table_->ObjectId), QStringLiteral("ORDER BY ic.relname")});
    // An index the statement cannot describe leaves the list as far as it
    // was read; the table's script is still worth having.
    if (!TryRunQuery(&query, true))
        return;
    for (query.First(); !query.Eof(); query.Next()) {
        TSqlIndex index(table_);
        index.Name = query.FieldByName(QStringLiteral("index_name")).AsString();
        index.Keys = query.FieldByName(QStringLiteral("index_keys")).AsString();
        index.Description = query.FieldByName(QStringLiteral("index_description")).AsString();
        index.IsUnique = query.FieldByName(QStringLiteral("uniq")).AsInteger() != 0;
        index.IsClustered = query.FieldByName(QStringLiteral("clustered")).AsInteger() != 0;
        index.IsPrimary = query.FieldByName(QStringLiteral("prim")).AsInteger() != 0;
        index.ConstraintName = query.FieldByName(QStringLiteral("con_name")).AsString();
        index.ConstraintText = query.FieldByName(QStringLiteral("con_text")).AsString();
        const QString on = query.FieldByName(QStringLiteral("on_part")).AsString();
        const qsizetype at = index.Description.indexOf(on);
        // "CREATE INDEX i ON public.t USING btree (a)" leaves " USING btree (a)".
        index.Tail = at >= 0 ? index.Description.mid(at + on.size()) : QString();
        Items.append(index);
    }
    query.Close();
}

// TSqlTable -----------------------------------------------------------------

TSqlTable::TSqlTable() : Columns(this), Indexes(this)
{}

// The default constructor runs first so that Columns and Indexes point to this table; the
// assignment then fills them.
TSqlTable::TSqlTable(const TSqlTable& other) : TSqlTable()
{
    *this = other;
}

TSqlTable& TSqlTable::operator=(const TSqlTable& other)
{
    if (this == &other)
        return *this;
    TSqlObj::operator=(other);
    // Only the Items are copied, as each list also holds a pointer to its own table, which must
    // stay. The fields are listed by hand, so a new one has to be added here or copies will lack
    // it.
    Columns.Items = other.Columns.Items;
    Indexes.Items = other.Indexes.Items;
    TriggerNames = other.TriggerNames;
    UseBaseTypes = other.UseBaseTypes;
    WithGo = other.WithGo;
    MultiLine = other.MultiLine;
    QualifyWithDatabase = other.QualifyWithDatabase;
    WithIndexes = other.WithIndexes;
    WithTriggers = other.WithTriggers;
    ColumnsByName = other.ColumnsByName;
    SchemaName = other.SchemaName;
    ReadName = other.ReadName;
    // The columns and indexes belong to this table now.
    for (TSqlColumn& c : Columns.Items)
        c.table_ = this;
    for (TSqlIndex& i : Indexes.Items)
        i.table_ = this;
    return *this;
}

TSqlTable::~TSqlTable() = default;

QString TSqlTable::FindStatement() const
{
    // Kinds r and p are ordinary and partitioned tables, so a view or index of the same name is
    // not taken for a table.
    return QStringLiteral("SELECT c.oid::bigint FROM pg_class c WHERE c.relkind IN ('r', 'p') AND "
                          "pg_table_is_visible(c.oid) AND ")
           + NameMatch(QStringLiteral("c.relname"), ObjectName) + u' '
           + ExactFirst(QStringLiteral("c.relname"), ObjectName);
}

// Drops only what a read brings in. The options stay, because the base ReadFromDatabase clears
// first and the reading that follows still depends on them.
void TSqlTable::Clear()
{
    Columns.Items.clear();
    Indexes.Items.clear();
    TriggerNames.clear();
    SchemaName.clear();
    ReadName.clear();
}

QString TSqlTable::Separator() const
{
    return MultiLine ? kObjLineBreak : QStringLiteral(" ");
}

QString TSqlTable::GetQualifiedName() const
{
    const QString name = ObjIdent(ObjectName);
    // SchemaName is filled by ReadColumns, so a table that was not read is written without a
    // schema.
    if (QualifyWithDatabase && !SchemaName.isEmpty())
        return ObjIdent(SchemaName) + u'.' + name;
    return name;
}

bool TSqlTable::HasIdentity() const
{
    return !GetIdentityColumn().isEmpty();
}

QString TSqlTable::GetIdentityColumn() const
{
    // Two passes, so an identity column wins over a serial one wherever it stands; among several
    // serial columns the first in list order is taken.
    for (const TSqlColumn& c : Columns.Items)
        if (c.IsIdentity)
            return c.Name;
    for (const TSqlColumn& c : Columns.Items)
        if (c.IsSerial)
            return c.Name;
    return QString();
}

QString TSqlTable::GetCreateScript() const
{
    const QString s = Separator();
    QString text = QStringLiteral("CREATE TABLE ") + GetQualifiedName() + u'(';
    // Empty pieces are skipped together with their separator, so a table without indexes gets no
    // stray blank line at the end.
    const auto append = [&](const QString& piece) {
        if (!piece.isEmpty())
            text += s + piece;
    };
    append(Columns.GetScript());
    append(QStringLiteral(")"));
    if (WithGo)
        append(QStringLiteral("GO"));
    if (WithIndexes)
        append(Indexes.GetScript());
    return text;
}

// The base read supplies ObjectId for the three reads after it. ReadName keeps the name as read,
// against which ScriptName later compares ObjectName. UseBaseTypes, ColumnsByName and WithTriggers
// shape the reading and must be set before the call; the indexes are read whatever WithIndexes
// says, as it matters only for the script.
void TSqlTable::ReadFromDatabase(TLwQuery& query)
{
    TSqlObj::ReadFromDatabase(query);
    ReadName = ObjectName;
    ReadColumns(query);
    Indexes.ReadFromDatabase(query);
    ReadTriggers(query);
}

void TSqlTable::ReadColumns(TLwQuery& query)
{
    Columns.Items.clear();
    // For a domain (typtype 'd') the base type and modifier come from the domain's own pg_type
    // row, not from the column. A column counts as serial when it is no identity but has a default
    // and a sequence that pg_get_serial_sequence ties to it. A collation is returned only where it
    // differs from the type's own, so scripts do not repeat the usual one. Positive attnum leaves
    // out system columns, and dropped columns remain in pg_attribute until filtered out.
    Open(query,
         {QStringLiteral("SELECT a.attname::text AS col_name, (NOT a.attnotnull)::int AS col_null,"),
          QStringLiteral("  format_type(a.atttypid, NULL) AS col_typename,"),
          QStringLiteral("  format_type(CASE WHEN t.typtype = 'd' THEN t.typbasetype ELSE a.atttypid END, NULL)"),
          QStringLiteral("    AS col_basetypename,"),
          QStringLiteral("  format_type(a.atttypid, a.atttypmod) AS col_fulltype,"),
          QStringLiteral("  format_type(t.typbasetype, t.typtypmod) AS col_fullbase,"),
          QStringLiteral("  CASE WHEN t.typtype = 'd' THEN t.typtypmod ELSE a.atttypmod END AS col_typmod,"),
          QStringLiteral("  (a.attidentity <> '')::int AS col_identity, (a.attidentity = 'a')::int AS col_always,"),
          QStringLiteral("  COALESCE(s.seqstart, 0) AS col_seed, COALESCE(s.seqincrement, 0) AS col_increment,"),
          QStringLiteral("  (SELECT relname::text FROM pg_class WHERE oid = s.seqrelid) AS col_sequence,"),
          QStringLiteral("  (a.attidentity NOT IN ('a', 'd') AND s.seqrelid IS NOT NULL AND d.adbin IS NOT NULL)::int"),
          QStringLiteral("    AS col_serial,"),
          QStringLiteral("  pg_get_expr(d.adbin, d.adrelid) AS col_default, (a.attgenerated <> '')::int AS col_gen,"),
          QStringLiteral("  CASE WHEN a.attcollation <> t.typcollation THEN co.collname::text END AS col_collation,"),
          QStringLiteral("  n.nspname::text AS col_schema"),
          QStringLiteral("FROM pg_attribute a"),
          QStringLiteral("JOIN pg_class c ON c.oid = a.attrelid"),
          QStringLiteral("JOIN pg_namespace n ON n.oid = c.relnamespace"),
          QStringLiteral("JOIN pg_type t ON t.oid = a.atttypid"),
          QStringLiteral("LEFT JOIN pg_attrdef d ON d.adrelid = a.attrelid AND d.adnum = a.attnum"),
          QStringLiteral("LEFT JOIN pg_collation co ON co.oid = a.attcollation"),
          QStringLiteral("LEFT JOIN pg_sequence s ON true"),
          QStringLiteral(
              "  AND s.seqrelid = pg_get_serial_sequence(a.attrelid::regclass::text, a.attname::text)::regclass"),
          QStringLiteral("WHERE a.attrelid = %1::oid AND a.attnum > 0 AND NOT a.attisdropped").arg(ObjectId),
          ColumnsByName ? QStringLiteral("ORDER BY a.attname") : QStringLiteral("ORDER BY a.attnum")});
    for (query.First(); !query.Eof(); query.Next()) {
        const auto field = [&](const char* name) { return query.FieldByName(QString::fromLatin1(name)); };
        TSqlColumn& c = Columns.Add();
        SchemaName = field("col_schema").AsString();
        c.Name = field("col_name").AsString();
        c.AllowNull = field("col_null").AsInteger() != 0;
        c.BaseTypeName = ShortTypeName(field("col_basetypename").AsString());
        const QString declared = ShortTypeName(field("col_typename").AsString());
        // The declared and base names differ when the column's type is a domain.
        const bool domain = declared.compare(c.BaseTypeName, Qt::CaseInsensitive) != 0;
        c.TypeName = UseBaseTypes ? c.BaseTypeName : declared;
        // A varchar(20) column gets "character varying(20)". A domain d_name over varchar(50) gets
        // "d_name", or "character varying(50)" under UseBaseTypes.
        c.FullTypeName =
            domain ? (UseBaseTypes ? field("col_fullbase").AsString() : declared) : field("col_fulltype").AsString();
        // A domain kept under its own name gets kSqlTypeOther. Length and Precision are still
        // filled from its base type below, and this index is what stops GetTypeText from adding
        // them to the domain's name.
        c.TypeIndex =
            c.TypeName.compare(c.BaseTypeName, Qt::CaseInsensitive) == 0 ? SqlTypeIndex(c.TypeName) : kSqlTypeOther;
        // The modifier holds the length of a character type (plus 4) and
        // the precision and scale of a numeric one.
        const int typmod = field("col_typmod").AsInteger();
        const int index = SqlTypeIndex(c.BaseTypeName);
        // A varchar(20) has the modifier 24, which gives 20. Without a declared length the
        // modifier is -1, and Length is left unset.
        if (typmod >= 4 && (index == kSqlTypeChar || index == kSqlTypeVarchar))
            c.Length = typmod - 4;
        else if (typmod >= 4 && (index == 8 || index == 9)) {
            // The precision sits in the upper 16 bits and the scale in the lower: numeric(12,2)
            // has the modifier 786438; less 4 it is 786434, which is 12 * 65536 + 2.
            c.Precision = ((typmod - 4) >> 16) & 0xffff;
            c.Scale = (typmod - 4) & 0xffff;
        }
        c.IsIdentity = field("col_identity").AsInteger() != 0;
        c.IdentityAlways = field("col_always").AsInteger() != 0;
        c.Seed = field("col_seed").AsLargeInt();
        c.Increment = field("col_increment").AsLargeInt();
        c.SequenceName = field("col_sequence").AsString();
        c.IsSerial = field("col_serial").AsInteger() != 0;
        c.Default = field("col_default").AsString();
        c.Generated = field("col_gen").AsInteger() != 0;
        c.Collation = field("col_collation").AsString();
    }
    query.Close();
}

void TSqlTable::ReadTriggers(TLwQuery& query)
{
    TriggerNames.clear();
    // Without WithTriggers, or for a name that begins with #, the list stays empty and no query
    // runs.
    if (!WithTriggers || ObjectName.startsWith(u'#'))
        return;
    // Internal triggers are those the server makes for constraints such as foreign keys; they come
    // back with the constraint and are not scripted.
    Open(query, {QStringLiteral("SELECT tgname::text AS name FROM pg_trigger"),
                 QStringLiteral("WHERE tgrelid = %1::oid AND NOT tgisinternal ORDER BY tgname").arg(ObjectId)});
    for (query.First(); !query.Eof(); query.Next())
        TriggerNames.append(query.Field(0).AsString());
    query.Close();
}

QString TSqlTable::GetInsertSelect(const QString& destServer, const QString& destDatabase,
                                   const QString& destTable) const
{
    if (Columns.Count() == 0)
        return QString();
    const auto full = [](const QString& server, const QString& schema, const QString& name) {
        // Called for its check of the server alone; the result is not used.
        SqlExecOnServer(SqlQualifier(server, QString(), GetSqlObjQuoteStyle()), QString());
        return (schema.isEmpty() ? QString() : ObjIdent(schema) + u'.') + ObjIdent(name);
    };
    // The same list names the target columns and the selected ones, so the two tables may hold
    // their columns in different orders.
    const QString names = Columns.GetNames();
    // destDatabase is written as the schema in front of the target's name.
    const QString dest = full(destServer, destDatabase, destTable);
    // OVERRIDING SYSTEM VALUE lets the copied numbers into a GENERATED ALWAYS identity column,
    // which would otherwise refuse them.
    QString text = QStringLiteral("INSERT INTO ") + dest + u'(' + kObjLineBreak + names + kObjLineBreak
                   + QStringLiteral(") OVERRIDING SYSTEM VALUE SELECT") + kObjLineBreak + names + kObjLineBreak
                   + QStringLiteral("FROM ")
                   + full(ServerName, QualifyWithDatabase ? SchemaName : QString(), ObjectName);
    // Inserted numbers do not move the target's sequence, so without the reset the next ordinary
    // insert could repeat one of them.
    if (HasIdentity())
        text += u';' + kObjLineBreak + SqlIdentityResetStatement(dest, GetIdentityColumn());
    return text;
}

// Objects kept as text -------------------------------------------------------

QString TSqlSysComments::GetCreateScript() const
{
    // The closing line break lets GetTriggersScript put GO directly behind the text and still have
    // it on a line of its own.
    return Text.join(kObjLineBreak) + kObjLineBreak;
}

void TSqlSysComments::ReadFromDatabase(TLwQuery& query)
{
    TSqlObj::ReadFromDatabase(query);
    // DefinitionStatement builds its query from ObjectId, so it may only be asked for after the
    // base read.
    Open(query, {DefinitionStatement()});
    QString text = query.IsEmpty() ? QString() : query.Field(0).Value().toString();
    query.Close();
    while (!text.isEmpty() && (text.back() == u' ' || text.back() == u'\n' || text.back() == u'\r'))
        text.chop(1);
    // An empty definition gives a list of one empty line, not an empty list.
    Text = text.split(u'\n');
    for (QString& line : Text)
        if (line.endsWith(u'\r'))
            line.chop(1);
}

QString TSqlProcedure::FindStatement() const
{
    // Overloaded functions share one name; among equally good matches ExactFirst takes the lowest
    // oid.
    return QStringLiteral("SELECT p.oid::bigint FROM pg_proc p WHERE pg_function_is_visible(p.oid) AND ")
           + NameMatch(QStringLiteral("p.proname"), ObjectName) + u' '
           + ExactFirst(QStringLiteral("p.proname"), ObjectName);
}

QString TSqlProcedure::DefinitionStatement() const
{
    // pg_get_functiondef ends without a semicolon, so one is added to make the text a complete
    // statement.
    return QStringLiteral("SELECT pg_get_functiondef(%1::oid) || ';'").arg(ObjectId);
}

QString TSqlTigger::FindStatement() const
{
    // Trigger names are unique only within a table. With TableId 0 the search covers the triggers
    // of all tables and may meet one of another table.
    return QStringLiteral("SELECT t.oid::bigint FROM pg_trigger t WHERE NOT t.tgisinternal AND ")
           + (TableId != 0 ? QStringLiteral("t.tgrelid = %1::oid AND ").arg(TableId) : QString())
           + NameMatch(QStringLiteral("t.tgname"), ObjectName) + u' '
           + ExactFirst(QStringLiteral("t.tgname"), ObjectName);
}

QString TSqlTigger::DefinitionStatement() const
{
    return QStringLiteral("SELECT pg_get_triggerdef(%1::oid, true) || ';'").arg(ObjectId);
}

void TSqlTigger::ReadFromDatabase(TLwQuery& query)
{
    TSqlSysComments::ReadFromDatabase(query);
    // Fetches the table as the definition spells it: both regclass and the pretty form of
    // pg_get_triggerdef leave out the schema when the search path finds the table.
    // GetTriggersScript searches for this text.
    Open(query, {QStringLiteral("SELECT ' ON ' || tgrelid::regclass::text || ' ' FROM pg_trigger WHERE oid = %1::oid")
                     .arg(ObjectId)});
    OnPart = query.IsEmpty() ? QString() : query.Field(0).AsString();
    query.Close();
}

QString SqlIdentityResetStatement(const QString& qualifiedTable, const QString& column)
{
    const QString col = ObjIdent(column);
    // pg_get_serial_sequence parses its first argument as an identifier but takes the second
    // literally, so the table must arrive already quoted while the column goes in bare. With 57 as
    // the largest value, the next one handed out follows 57. On an empty table HAVING removes the
    // row and the sequence stays as it is.
    return QStringLiteral("SELECT setval(pg_get_serial_sequence(%1, %2), max(%3)) FROM %4 HAVING max(%3) IS NOT NULL;")
        .arg(SqlQuoteStr(qualifiedTable), SqlQuoteStr(column), col, qualifiedTable);
}

QString TSqlView::FindStatement() const
{
    // Kinds v and m are plain and materialized views.
    return QStringLiteral("SELECT c.oid::bigint FROM pg_class c WHERE c.relkind IN ('v', 'm') AND "
                          "pg_table_is_visible(c.oid) AND ")
           + NameMatch(QStringLiteral("c.relname"), ObjectName) + u' '
           + ExactFirst(QStringLiteral("c.relname"), ObjectName);
}

QString TSqlView::DefinitionStatement() const
{
    // pg_get_viewdef returns only the query, so the statement's head is put in front; chr(10) sets
    // it on a line of its own.
    return QStringLiteral("SELECT 'CREATE OR REPLACE VIEW ' || %1::oid::regclass::text || ' AS' || chr(10)"
                          " || pg_get_viewdef(%1::oid, true)")
        .arg(ObjectId);
}

std::unique_ptr<TSqlObj> SqlObjClassForType(const QString& typeCode)
{
    const QString code = typeCode.trimmed().toUpper();
    // The list is split and whole codes are compared, so "F" does not match "FN". A code in no
    // list ends in nullptr, which the caller has to check.
    const auto in = [&](const char* list) { return QString::fromLatin1(list).split(u';').contains(code); };
    if (in("U;S"))
        return std::make_unique<TSqlTable>();
    if (in("P;X;FN;IF;RF;TF"))
        return std::make_unique<TSqlProcedure>();
    if (in("TR"))
        return std::make_unique<TSqlTigger>();
    if (in("V"))
        return std::make_unique<TSqlView>();
    return nullptr;
}

// Works from the names and ObjectId of a table already read with WithTriggers set; otherwise the
// list is empty and so is the result. Each trigger is read afresh through the query passed in,
// whose text is replaced.
QString GetTriggersScript(const TSqlTable& table, TLwQuery& query, bool guard)
{
    QStringList scripts;
    for (const QString& name : table.TriggerNames) {
        TSqlTigger trigger;
        trigger.ServerName = table.ServerName;
        trigger.DatabaseName = table.DatabaseName;
        trigger.ObjectName = name;
        // Keeps the search to this table, as another may have a trigger of the same name.
        trigger.TableId = table.ObjectId;
        trigger.ReadFromDatabase(query);
        QString text;
        // The GO after DROP puts it in a batch of its own, ahead of the one that creates the
        // trigger.
        if (guard)
            text = QStringLiteral("DROP TRIGGER IF EXISTS ") + ObjIdent(name) + QStringLiteral(" ON ")
                   + table.GetQualifiedName() + u';' + kObjLineBreak + QStringLiteral("GO") + kObjLineBreak;
        // The trigger follows the table when it is scripted under another
        // name.
        QString body = trigger.GetCreateScript();
        // For a table renamed to orders_new, "BEFORE UPDATE ON orders FOR EACH ROW" becomes
        // "BEFORE UPDATE ON orders_new FOR EACH ROW". Only the first occurrence is replaced, so
        // the same words further on are left alone.
        if (!trigger.OnPart.isEmpty() && body.contains(trigger.OnPart))
            body.replace(body.indexOf(trigger.OnPart), trigger.OnPart.size(),
                         QStringLiteral(" ON ") + table.GetQualifiedName() + u' ');
        text += body;
        if (guard)
            text += QStringLiteral("GO");
        scripts.append(text);
    }
    return scripts.join(kObjLineBreak);
}
