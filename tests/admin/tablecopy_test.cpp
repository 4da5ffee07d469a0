/*
 * Rebuilds the ordinary tables of the test database's public schema from their generated scripts,
 * in schema rt of a second database, and checks the result against the originals. TSqlTable reads
 * a table from the catalogue and gives its create script, ScriptTableData adds the rows that qa
 * holds, and SplitSqlBatches cuts the script into the batches the target runs. Structure is then
 * compared as pg_dump text, which DumpedTables brings to one form, and rows as one long string a
 * table. The comparisons come after the last script, because they read the finished copy.
 */
#include "admin/backup.h"
#include "libmain/sqlexec/datascript.h"
#include "libmain/sqlexec/sqlobj.h"
#include "libmain/util/sqlbatches.h"
#include "libmain/util/sqltext.h"
#include "tests/libmain/db/twoconnections.h"

#include <QProcess>
#include <QRegularExpression>

namespace {

// The scripts of every table of the schema, run in an empty schema of
// another database, make tables, indexes and rows equal to the originals.
// What the scripts leave out on purpose (foreign keys, check constraints,
// triggers, policies, grants, comments) is left out of the comparison.
class TableCopies : public TwoConnections {
protected:
    // pg_dump's statements on the tables of the schema, with the schema's
    // name taken out: the table definitions (no constraint lines), the
    // indexes, the key and unique constraints, the identities.
    QStringList DumpedTables(const TestDatabase& database, const QString& schema)
    {
        QProcess dump;
        dump.start(PgToolPath(QStringLiteral("pg_dump")),
                   {QStringLiteral("--schema-only"), QStringLiteral("--no-owner"), QStringLiteral("--no-privileges"),
                    QStringLiteral("-n"), schema, QStringLiteral("-d"),
                    ToolConnInfo(database.Params(), database.Name())});
        // There is no time limit. A dump that fails is reported but does not stop the method,
        // which goes on with whatever text came out.
        EXPECT_TRUE(dump.waitForFinished(-1));
        EXPECT_EQ(dump.exitCode(), 0) << dump.readAllStandardError().toStdString();
        QString text = QString::fromUtf8(dump.readAllStandardOutput());
        // The copy's tables use the collations and functions of the
        // original schema.
        text.replace(schema + u'.', QStringLiteral("S."));
        // Both prefixes become S., so that rt.t in the copy and public.t in the original read
        // alike.
        text.replace(QStringLiteral("public."), QStringLiteral("S."));
        QStringList kept;
        for (QString statement : text.split(QStringLiteral(";\n"))) {
            QStringList lines;
            // Leading comments must go, or the tests on the first words below would miss the
            // statement. Keys survive, because pg_dump writes them in ALTER TABLE on lines that
            // begin with ADD CONSTRAINT.
            for (const QString& line : statement.split(u'\n'))
                if (!line.startsWith(QLatin1String("--")) && !line.trimmed().isEmpty()
                    && !line.startsWith(QLatin1String("    CONSTRAINT ")))
                    lines << line;
            statement = lines.join(u'\n');
            const bool table = statement.startsWith(QLatin1String("CREATE TABLE "));
            const bool index = statement.startsWith(QLatin1String("CREATE INDEX "))
                               || statement.startsWith(QLatin1String("CREATE UNIQUE INDEX "));
            const bool key =
                statement.startsWith(QLatin1String("ALTER TABLE"))
                && (statement.contains(QLatin1String(" PRIMARY KEY ")) || statement.contains(QLatin1String(" UNIQUE ("))
                    || statement.contains(QLatin1String(" ADD GENERATED ")));
            // A table whose last lines were constraints is left with a comma after its last
            // column: "b integer,\n)" becomes "b integer\n)", as in a table that never had them.
            if (table)
                statement.replace(QRegularExpression(QStringLiteral(",\n\\)")), QStringLiteral("\n)"));
            if (table || index || key)
                kept << statement;
        }
        kept.sort();
        return kept;
    }
};

} // namespace

TEST_F(TableCopies, the_scripts_of_every_table_make_equal_tables_with_equal_rows)
{
    TestDatabase copy;
    PgConnection& target = copy.Connection();
    // New tables land in rt because it stands first in the path; what rt lacks is found in public.
    // The setting belongs to the session, so the scripts must run on this same connection.
    target.Exec(QStringLiteral("CREATE SCHEMA rt; SET search_path = rt, public"));
    qa->SetSqlText(QStringLiteral("SELECT c.relname::text FROM pg_class c WHERE c.relkind = 'r' "
                                  "AND c.relnamespace = 'public'::regnamespace ORDER BY 1"));
    RunQuery(qa.get(), true);
    QStringList names;
    for (qa->First(); !qa->Eof(); qa->Next())
        names << qa->Field(0).AsString();
    qa->Close();
    // An empty or short list would let the loops below pass without comparing much.
    ASSERT_GT(names.size(), 50);
    TLwQuery catalogue(QStringLiteral("A"));
    for (const QString& name : names) {
        TSqlTable table;
        table.ObjectName = name;
        table.WithTriggers = false;
        table.ReadFromDatabase(catalogue);
        QStringList script = table.GetCreateScript().split(u'\n');
        qa->SetSqlText(QStringLiteral("SELECT * FROM ") + SqlQuoteIdent(name, 1));
        RunQuery(qa.get(), true);
        if (qa->RecordCount() > 0) {
            ASSERT_TRUE(ScriptTableData(script, {}, *qa, 6, 1, true, true, false, false, SqlQuoteIdent(name, 1),
                                        table.GetIdentityColumn()));
        }
        qa->Close();
        for (const QStringList& batch : SplitSqlBatches(script))
            target.Exec(batch.join(u'\n'));
    }
    const QStringList made = DumpedTables(copy, QStringLiteral("rt"));
    const QStringList wanted = DumpedTables(db, QStringLiteral("public"));
    // Looked up in both directions: one direction alone would miss what the other side has too
    // much of.
    for (const QString& s : wanted)
        EXPECT_TRUE(made.contains(s)) << "missing: " << s.toStdString();
    for (const QString& s : made)
        EXPECT_TRUE(wanted.contains(s)) << "extra: " << s.toStdString();
    for (const QString& name : names) {
        // The framework's date and time holds milliseconds: the rows are
        // compared to the millisecond.
        TSqlTable table;
        table.ObjectName = name;
        table.WithTriggers = false;
        table.ReadFromDatabase(catalogue);
        QStringList columns;
        // Adding half a millisecond before cutting rounds to the nearest one: .123700 becomes
        // .124200 and then .124, and a copy that already holds .124 stays .124.
        for (const TSqlColumn& c : table.Columns.Items)
            columns << (c.BaseTypeName.startsWith(QLatin1String("timestamp"))
                            ? QStringLiteral("date_trunc('milliseconds', %1 + interval '500 microseconds')")
                                  .arg(c.QuotedName())
                            : c.QuotedName());
        // Ordering by the row's own text makes the result independent of the order in which the
        // rows are stored.
        const QString rows = QStringLiteral("SELECT string_agg(r::text, '|' ORDER BY r::text) FROM (SELECT ")
                             + columns.join(u',') + QStringLiteral(" FROM %1 t) r");
        const QString quoted = SqlQuoteIdent(name, 1);
        EXPECT_EQ(target.Exec(rows.arg(QStringLiteral("rt.") + quoted)).TextAt(0, 0),
                  admin.Exec(rows.arg(quoted)).TextAt(0, 0))
            << name.toStdString();
    }
}
