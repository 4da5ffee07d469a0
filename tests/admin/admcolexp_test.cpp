/*
 * Checks which columns are offered for widening and whether the script made for one of them widens
 * it without losing anything else. The tests create tables through the admin connection, read
 * their structure back with session A's query and hand it to the functions under test. The second
 * test also runs the script and then reads the structure through session B, so it judges what the
 * server holds and not what session A still has in memory.
 */
#include "admin/admcolexp.h"

#include "libmain/sqlexec/sqlobj.h"
#include "libmain/util/sqlbatches.h"
#include "tests/libmain/db/twoconnections.h"

namespace {

class ColumnWidening : public TwoConnections {
protected:
    TSqlTable Read(const QString& name)
    {
        TSqlTable table;
        table.ObjectName = name;
        table.ReadFromDatabase(*qa);
        return table;
    }
};

} // namespace

TEST_F(ColumnWidening, only_char_and_varchar_columns_can_be_widened)
{
    admin.Exec(QStringLiteral("CREATE TABLE wide (t text, n numeric(5), b bytea, c char(4), v varchar(9));"
                              "CREATE TABLE nothing (t text, i int)"));
    QStringList names;
    const TSqlTable wide = Read(QStringLiteral("wide"));
    // The loop reaches the columns through pointers, so the table they belong to is kept in a
    // variable that outlives the loop.
    for (const TSqlColumn* c : WidenableColumns(wide))
        names << c->Name;
    EXPECT_EQ(names, (QStringList{QStringLiteral("c"), QStringLiteral("v")}));
    EXPECT_TRUE(WidenableColumns(Read(QStringLiteral("nothing"))).isEmpty());
}

TEST_F(ColumnWidening, the_script_widens_the_column_in_one_statement_keeping_what_it_had)
{
    admin.Exec(QStringLiteral("CREATE TABLE \"Person\" (id int, name varchar(20) COLLATE ci NOT NULL DEFAULT 'x');"
                              "CREATE INDEX person_name ON \"Person\" (name);"
                              "INSERT INTO \"Person\" VALUES (1, 'Иванов')"));
    const TSqlTable table = Read(QStringLiteral("Person"));
    const QStringList script = ColumnWideningScript(table, *table.Columns.Find(QStringLiteral("name")), 40);
    EXPECT_EQ(script.first(), QStringLiteral("/*"));
    EXPECT_EQ(script.last(),
              QStringLiteral("ALTER TABLE \"Person\" ALTER COLUMN \"name\" TYPE varchar(40) COLLATE \"ci\""));
    // Type and collation belong in one statement: PostgreSQL gives the column the default
    // collation of the new type when TYPE comes without COLLATE.
    EXPECT_EQ(script.filter(QStringLiteral("ALTER TABLE")).size(), 1);
    for (const QStringList& batch : SplitSqlBatches(script)) {
        qa->SetSql(batch);
        qa->ExecSQL();
    }
    // Another session sees the wider column with everything else in place.
    UseB();
    TSqlTable seen;
    seen.ObjectName = QStringLiteral("Person");
    seen.ReadFromDatabase(*qb);
    EXPECT_EQ(seen.Columns.Find(QStringLiteral("name"))->GetDefinition(),
              QStringLiteral("\"name\" varchar(40) COLLATE \"ci\" DEFAULT 'x'::character varying NOT NULL"));
    EXPECT_EQ(seen.Indexes.Count(), 1);
    // The row holds 'Иванов' and the search asks for 'ИВАНОВ', so one hit shows that the column
    // still compares under ci, without regard to case.
    EXPECT_EQ(admin.Exec(QStringLiteral("SELECT count(*) FROM \"Person\" WHERE name = 'ИВАНОВ'")).ValueAt(0, 0).toInt(),
              1);
}
