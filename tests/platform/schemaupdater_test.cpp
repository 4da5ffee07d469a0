#include "platform/pg/pgerror.h"
#include "platform/schemaupdater.h"
#include "tests/support/testdatabase.h"
#include "tests/support/testpaths.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

void WriteFile(const QString& path, const char* text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

TEST(SchemaUpdater, changes_nothing_on_an_up_to_date_database)
{
    TestDatabase db;
    SchemaUpdater updater(TestSchemaSourceDir());
    EXPECT_TRUE(updater.Pending(db.Connection()).isEmpty());
    EXPECT_EQ(updater.Apply(db.Connection()), 0);
    EXPECT_EQ(updater.Version(db.Connection()), updater.Files().last());
}

TEST(SchemaUpdater, applies_files_in_order_and_records_each)
{
    TestDatabase db;
    QTemporaryDir dir;
    // Named after every file of the real schema, which the database has.
    WriteFile(dir.filePath(QStringLiteral("999_zz_b.sql")), "INSERT INTO t VALUES (2);");
    WriteFile(dir.filePath(QStringLiteral("999_zz_a.sql")), "CREATE TABLE t (a int); INSERT INTO t VALUES (1);");
    SchemaUpdater updater(dir.path());
    EXPECT_EQ(updater.Apply(db.Connection()), 2);
    EXPECT_EQ(updater.Apply(db.Connection()), 0);
    EXPECT_EQ(db.Connection().Exec(QStringLiteral("SELECT string_agg(a::text, ',' ORDER BY a) FROM t")).TextAt(0, 0),
              QStringLiteral("1,2"));
    EXPECT_EQ(updater.Version(db.Connection()), QStringLiteral("999_zz_b.sql"));
}

TEST(SchemaUpdater, a_failing_file_leaves_no_trace_and_names_itself)
{
    TestDatabase db;
    QTemporaryDir dir;
    WriteFile(dir.filePath(QStringLiteral("001_a.sql")), "CREATE TABLE t (a int);");
    WriteFile(dir.filePath(QStringLiteral("002_b.sql")), "CREATE TABLE u (a int); SELECT no_such_function();");
    SchemaUpdater updater(dir.path());
    try {
        updater.Apply(db.Connection());
        FAIL() << "no error";
    } catch (const EPgError& e) {
        EXPECT_TRUE(e.Statement().contains(QStringLiteral("002_b.sql")));
    }
    EXPECT_EQ(updater.Pending(db.Connection()), QStringList{QStringLiteral("002_b.sql")});
    EXPECT_EQ(db.Connection().Exec(QStringLiteral("SELECT to_regclass('u') IS NULL")).ValueAt(0, 0).toBool(), true);
}

TEST(SchemaUpdater, creates_the_case_insensitive_collation)
{
    TestDatabase db;
    PgResult r = db.Connection().Exec(
        QStringLiteral("SELECT 'Ёлка' = 'ёЛКА' COLLATE ci, 'abc' = 'ABC' COLLATE ci, 'a' = 'b' COLLATE ci, "
                       "'Путь\\А\\' COLLATE \"C.utf8\" ILIKE 'путь!\\%' ESCAPE '!'"));
    EXPECT_TRUE(r.ValueAt(0, 0).toBool());
    EXPECT_TRUE(r.ValueAt(0, 1).toBool());
    EXPECT_FALSE(r.ValueAt(0, 2).toBool());
}

} // namespace
