/*
 * Tests for the administrator's list of database objects and for what is done with chosen rows of
 * it: scripting, granting, truncating and thinning tables to a number of rows. SysObjectsSql
 * supplies the list, Row turns one entry into a TSysObjRow, and the functions under test take such
 * rows or plain table names. Row looks the object up in the live catalogue, so MakeObjects or
 * another CREATE has to come first. Results are checked by asking the server again, not by return
 * values alone.
 */
#include "admin/admsysobjects.h"

#include "libmain/util/sqltext.h"
#include "platform/exception.h"
#include "tests/libmain/db/twoconnections.h"
#include "tests/support/testrole.h"

#include <QRegularExpression>

namespace {

// A name with everything that breaks a statement built by hand.
const QString kOddTable = QStringLiteral("Стол' \\ ; --");

class SysObjects : public TwoConnections {
protected:
    // The list's rows of the named objects: name → type code, description.
    QMap<QString, QPair<QString, QString>> ListRows(const QStringList& names)
    {
        QStringList quoted;
        for (const QString& n : names)
            quoted << SqlStr(n);
        qa->SetSql(SysObjectsSql(QStringLiteral("WHERE Name IN (") + quoted.join(u',') + u')', QString()));
        qa->Open();
        QMap<QString, QPair<QString, QString>> rows;
        // The map is keyed by name alone, so of two objects with the same name only the one read
        // last would remain. The names asked for should differ across kinds.
        for (qa->First(); !qa->Eof(); qa->Next())
            rows.insert(qa->FieldByName(QStringLiteral("Name")).AsString(),
                        {qa->FieldByName(QStringLiteral("Type")).AsString(),
                         qa->FieldByName(QStringLiteral("StrType")).AsString()});
        qa->Close();
        return rows;
    }
    // The type belongs to the condition because objects of different kinds may share a name. The
    // check is an EXPECT because ASSERT macros work only in functions returning void; a missing
    // object is reported and the test goes on.
    TSysObjRow Row(const QString& name, const QString& type)
    {
        qa->SetSql(SysObjectsSql(
            QStringLiteral("WHERE Name=") + SqlStr(name) + QStringLiteral(" AND Type=") + SqlStr(type), QString()));
        qa->Open();
        TSysObjRow row{qa->FieldByName(QStringLiteral("Id")).AsLargeInt(), name, type,
                       qa->FieldByName(QStringLiteral("StrType")).AsString()};
        EXPECT_FALSE(qa->IsEmpty()) << name.toStdString();
        qa->Close();
        return row;
    }
    // Reads the first cell of the first row. Yes-or-no questions are cast to int in the SQL, so
    // true arrives as 1 and false as 0.
    qint64 Count(const QString& sql) { return admin.Exec(sql).ValueAt(0, 0).toLongLong(); }
    void MakeObjects()
    {
        // The server names the unnamed constraints itself: kladr_pkey, kladr_name_check and
        // street_code_fkey, which the list test relies on. The rule has no INSTEAD, so it adds
        // nothing to a DELETE on street and the rows are still deleted. The order matters where
        // one object refers to another: street needs the key of kladr, and kl_rows its row type.
        admin.Exec(QStringLiteral(
            "CREATE TABLE kladr (code int PRIMARY KEY, name varchar(20) COLLATE ci DEFAULT 'x' CHECK (name <> ''));"
            "CREATE TABLE street (id int, code int REFERENCES kladr(code));"
            "CREATE INDEX street_code ON street(code);"
            "CREATE VIEW kladr_v AS SELECT * FROM kladr;"
            "CREATE FUNCTION kl_count() RETURNS int LANGUAGE sql AS 'SELECT count(*)::int FROM kladr';"
            "CREATE FUNCTION kl_rows() RETURNS SETOF kladr LANGUAGE sql AS 'SELECT * FROM kladr';"
            "CREATE FUNCTION kl_set() RETURNS SETOF int LANGUAGE plpgsql AS 'BEGIN RETURN NEXT 1; END';"
            "CREATE PROCEDURE kl_clear() LANGUAGE sql AS 'DELETE FROM street';"
            "CREATE FUNCTION kl_trg() RETURNS trigger LANGUAGE plpgsql AS 'BEGIN RETURN NEW; END';"
            "CREATE TRIGGER kl_ins BEFORE INSERT ON kladr FOR EACH ROW EXECUTE FUNCTION kl_trg();"
            "CREATE RULE kl_rule AS ON DELETE TO street DO NOTHING;"
            "CREATE SEQUENCE kl_seq;"
            "CREATE DOMAIN kl_code AS int;"));
    }
};

} // namespace

TEST_F(SysObjects, every_kind_of_the_catalogue_is_listed_under_its_type_and_description)
{
    MakeObjects();
    // Functions are told apart by what they return and how they are written: kl_count gives one
    // value and is FN, kl_rows is an SQL function returning rows and is IF, kl_set is a plpgsql
    // one returning a set and is TF. A default has no name of its own and is listed as table and
    // column, kladr.name.
    const struct {
        const char* name;
        const char* type;
        const char* description;
    } cases[] = {
        {"kladr", "U", "User table"},
        {"kladr_v", "V", "View"},
        {"kl_count", "FN", "Scalar function"},
        {"kl_rows", "IF", "Inlined table-function"},
        {"kl_set", "TF", "Table function"},
        {"kl_clear", "P", "Stored procedure"},
        {"kl_ins", "TR", "Trigger"},
        {"kladr_name_check", "C", "CHECK constraint"},
        {"street_code_fkey", "F", "FOREIGN KEY constraint"},
        {"kladr_pkey", "K", "PRIMARY KEY or UNIQUE constraint"},
        {"kladr.name", "D", "Default or DEFAULT constraint"},
        {"kl_rule", "R", "Rule"},
        {"kl_seq", "SQ", "Sequence"},
        {"kl_code", "TY", "Type"},
        {"street_code", "IX", "Index"},
        {"pg_class", "S", "System table"},
    };
    QStringList names;
    for (const auto& c : cases)
        names << QString::fromLatin1(c.name);
    const auto rows = ListRows(names);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromLatin1(c.name);
        // Stops at a missing name, because indexing a constant map with an unknown key gives empty
        // strings and the comparisons below would hide the real cause.
        ASSERT_TRUE(rows.contains(name));
        EXPECT_EQ(rows[name].first, QString::fromLatin1(c.type));
        EXPECT_EQ(rows[name].second, QString::fromLatin1(c.description));
    }
}

TEST_F(SysObjects, the_default_types_filter_the_tables_functions_procedures_and_triggers)
{
    MakeObjects();
    QStringList codes;
    for (const QString& code : SysObjDefaultTypes())
        codes << SqlStr(code);
    // The codes become literals of an IN list, the same way a filter reaches the query anywhere
    // else in these tests.
    qa->SetSql(
        SysObjectsSql(QStringLiteral("WHERE Type IN (") + codes.join(u',') + u')', QStringLiteral("ORDER BY Name")));
    qa->Open();
    QStringList names;
    // Objects outside this fixture may be listed too, so only names beginning with kl are kept.
    // This also drops street, a user table like kladr.
    for (qa->First(); !qa->Eof(); qa->Next())
        if (qa->FieldByName(QStringLiteral("Name")).AsString().startsWith(QStringLiteral("kl")))
            names << qa->FieldByName(QStringLiteral("Name")).AsString();
    // The view, the sequence, the rule, the domain and the constraints are absent, and so are
    // kl_rows and kl_set: the default types include the scalar functions but not those returning
    // rows.
    EXPECT_EQ(names, (QStringList{QStringLiteral("kl_clear"), QStringLiteral("kl_count"), QStringLiteral("kl_ins"),
                                  QStringLiteral("kl_trg"), QStringLiteral("kladr")}));
}

TEST_F(SysObjects, a_table_is_scripted_with_its_triggers_each_dropped_first)
{
    MakeObjects();
    const QString script = SysObjScript(*qa, Row(QStringLiteral("kladr"), QStringLiteral("U")), false);
    EXPECT_TRUE(script.contains(QStringLiteral("CREATE TABLE"))) << script.toStdString();
    // The position of the DROP is kept because the next search starts from it. The CREATE TRIGGER
    // found must come later, and a missing one gives -1 and fails as well.
    const int drop = script.indexOf(QStringLiteral("DROP TRIGGER IF EXISTS \"kl_ins\""));
    EXPECT_GT(drop, 0) << script.toStdString();
    EXPECT_GT(script.indexOf(QStringLiteral("CREATE TRIGGER"), drop), drop);
}

TEST_F(SysObjects, a_kind_without_a_script_is_refused_alone_and_commented_among_several)
{
    MakeObjects();
    // A sequence appears in the list but has no script, which makes it the sample for both ways of
    // refusing.
    const TSysObjRow sequence = Row(QStringLiteral("kl_seq"), QStringLiteral("SQ"));
    try {
        SysObjScript(*qa, sequence, false);
        ADD_FAILURE() << "no refusal";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Невозможно создать скрипт для типа Sequence"));
    }
    // Among several objects the one without a script must not stop the rest, so the sequence is
    // put first and a function and a table follow it.
    const QStringList lines = SysObjScripts(*qa,
                                            {sequence, Row(QStringLiteral("kl_count"), QStringLiteral("FN")),
                                             Row(QStringLiteral("street"), QStringLiteral("U"))},
                                            false);
    // The refusal takes the form of a comment block closed by an empty line, so the script as a
    // whole can still be run.
    EXPECT_EQ(lines.mid(0, 5),
              (QStringList{QStringLiteral("/*"), QStringLiteral("Невозможно создать скрипт для kl_seq"),
                           QStringLiteral("Тип Sequence не поддерживается!"), QStringLiteral("*/"), QString()}));
    // Searching a string list by a regular expression needs a match of the whole line, hence the
    // trailing ".*".
    const int function = lines.indexOf(QRegularExpression(QStringLiteral("^CREATE OR REPLACE FUNCTION.*")));
    ASSERT_GT(function, 0) << lines.join(u'\n').toStdString();
    // "GO" closes the function before the table's script begins.
    const int go = static_cast<int>(lines.indexOf(QStringLiteral("GO"), function));
    EXPECT_GT(go, function);
    // A script without the table would give -1 here, and the comparison would fail as it should.
    EXPECT_LT(go, lines.indexOf(QRegularExpression(QStringLiteral("^CREATE TABLE.*"))));
}

TEST_F(SysObjects, grants_give_tables_their_boxes_routines_execute_and_views_nothing)
{
    MakeObjects();
    // The third box is DELETE: it is the only one cleared, and DELETE is the privilege missing
    // from the table's expected list.
    const TGrantBoxes noDelete{true, true, false, true, true};
    const struct {
        const char* name;
        const char* type;
        QStringList privileges;
    } cases[] = {
        {"kladr", "U", {"SELECT", "INSERT", "UPDATE"}},
        {"kl_clear", "P", {"EXECUTE"}},
        {"kl_count", "FN", {"EXECUTE"}},
        {"kladr_v", "V", {}},
        {"kl_ins", "TR", {}},
    };
    // The same boxes are applied to each kind: a table gets a privilege for each of its set boxes,
    // a routine only EXECUTE, a view or trigger an empty list.
    for (const auto& c : cases)
        EXPECT_EQ(GrantPrivileges(QString::fromLatin1(c.type), noDelete), c.privileges) << c.name;

    TestRole clerk(admin, QStringLiteral("grantee"));
    // Three objects yield two statements, as the view contributes none. Default boxes give a table
    // all four privileges, and the procedure is named with its argument list, kl_clear().
    const QStringList statements = GrantStatements(*qa,
                                                   {Row(QStringLiteral("kladr"), QStringLiteral("U")),
                                                    Row(QStringLiteral("kladr_v"), QStringLiteral("V")),
                                                    Row(QStringLiteral("kl_clear"), QStringLiteral("P"))},
                                                   {clerk.Name()}, TGrantBoxes{}, false);
    EXPECT_EQ(statements,
              (QStringList{QStringLiteral("GRANT SELECT,INSERT,UPDATE,DELETE ON \"kladr\" TO \"%1\"").arg(clerk.Name()),
                           QStringLiteral("GRANT EXECUTE ON PROCEDURE kl_clear() TO \"%1\"").arg(clerk.Name())}));
    RunInTransaction(*qa, statements);
    EXPECT_EQ(Count(QStringLiteral("SELECT has_table_privilege('%1', 'kladr', 'DELETE')::int").arg(clerk.Name())), 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT has_table_privilege('%1', 'kladr_v', 'SELECT')::int").arg(clerk.Name())), 0);

    // With the last argument true the privileges are taken away. Only the DELETE box is set, so
    // DELETE disappears and SELECT, granted before, stays.
    RunInTransaction(*qa, GrantStatements(*qa, {Row(QStringLiteral("kladr"), QStringLiteral("U"))}, {clerk.Name()},
                                          TGrantBoxes{false, false, true, false, false}, true));
    EXPECT_EQ(Count(QStringLiteral("SELECT has_table_privilege('%1', 'kladr', 'DELETE')::int").arg(clerk.Name())), 0);
    EXPECT_EQ(Count(QStringLiteral("SELECT has_table_privilege('%1', 'kladr', 'SELECT')::int").arg(clerk.Name())), 1);
}

TEST_F(SysObjects, grants_that_fail_at_the_last_role_leave_no_grant_behind)
{
    MakeObjects();
    TestRole clerk(admin, QStringLiteral("grantee"));
    // The role that does not exist comes second, so the grant to the clerk is a valid statement
    // that precedes the failing one.
    const QStringList statements =
        GrantStatements(*qa, {Row(QStringLiteral("kladr"), QStringLiteral("U"))},
                        {clerk.Name(), QStringLiteral("no_such_role' ; --")}, TGrantBoxes{}, false);
    EXPECT_THROW(RunInTransaction(*qa, statements), std::exception);
    // The clerk's grant would succeed on its own; its absence shows that the statements stand or
    // fall as one transaction.
    EXPECT_EQ(Count(QStringLiteral("SELECT has_table_privilege('%1', 'kladr', 'SELECT')::int").arg(clerk.Name())), 0);
}

TEST_F(SysObjects, the_role_list_marks_groups_and_users_and_gives_the_name_back)
{
    TestRole user(admin, QStringLiteral("usr"));
    // NOLOGIN is what makes the role a group in the list; a role that may log in is shown as a
    // user.
    TestRole group(admin, QStringLiteral("grp"), QStringLiteral("NOLOGIN"));
    const QStringList items = GrantRoleItems(*qa);
    const int u = static_cast<int>(items.indexOf(user.Name() + QStringLiteral(" (пользователь)")));
    const int g = static_cast<int>(items.indexOf(group.Name() + QStringLiteral(" (группа)")));
    ASSERT_GE(u, 0);
    ASSERT_GE(g, 0);
    // Groups come first: this one is listed before the user although it was created after it.
    EXPECT_LT(g, u);
    // The label is for display only; the suffix in brackets has to be cut off again before the
    // name can go into a GRANT.
    EXPECT_EQ(GrantRoleName(items[u]), user.Name());
    EXPECT_EQ(GrantRoleName(items[g]), group.Name());
}

TEST_F(SysObjects, thinning_keeps_the_first_rows_by_key_of_tables_only)
{
    MakeObjects();
    // The rows go in from 8 down to 1, so the order of insertion is the reverse of the key order:
    // keeping the first five inserted would leave 4 to 8, not 1 to 5. The foreign key is dropped
    // because otherwise rows of street would stand in the way of emptying kladr further down.
    admin.Exec(QStringLiteral("ALTER TABLE street DROP CONSTRAINT street_code_fkey;"
                              "INSERT INTO kladr SELECT g, 'n' || g FROM generate_series(8, 1, -1) g;"
                              "INSERT INTO street SELECT g, g FROM generate_series(1, 3) g;"));
    const QList<TSysObjRow> rows{
        Row(QStringLiteral("kladr"), QStringLiteral("U")), Row(QStringLiteral("street"), QStringLiteral("U")),
        Row(QStringLiteral("kladr_v"), QStringLiteral("V")), Row(QStringLiteral("kl_count"), QStringLiteral("FN"))};
    // Only kladr is over the maximum, with 8 rows against 5. Street has 3, and the view, though it
    // shows the same 8 rows, is not a table.
    const QList<TDemoTable> over = DemoTablesOver(*qa, rows, 5);
    ASSERT_EQ(over.size(), 1);
    EXPECT_EQ(over[0].Name, QStringLiteral("kladr"));
    EXPECT_EQ(over[0].Rows, 8);
    // The result is the number of rows deleted: 8 less the 5 kept.
    EXPECT_EQ(ThinTables(*qa, {over[0].Name}, 5), 3);
    EXPECT_EQ(admin.Exec(QStringLiteral("SELECT string_agg(code::text, ',' ORDER BY code) FROM kladr")).TextAt(0, 0),
              QStringLiteral("1,2,3,4,5"));
    // A second administrator counting afterwards finds nothing over the maximum.
    UseB();
    EXPECT_TRUE(DemoTablesOver(*qb, rows, 5).isEmpty());
    // A maximum of 0 keeps nothing, so the 5 rows left in kladr and the 3 of street add up to 8.
    EXPECT_EQ(ThinTables(*qb, {QStringLiteral("kladr"), QStringLiteral("street")}, 0), 8);
    EXPECT_EQ(Count(QStringLiteral("SELECT (SELECT count(*) FROM kladr) + (SELECT count(*) FROM street)")), 0);
}

TEST_F(SysObjects, thinning_that_fails_at_the_last_table_leaves_every_table_as_it_was)
{
    MakeObjects();
    // Here the foreign key stays. Thinning kladr to 5 would delete the codes 6, 7 and 8, and the
    // row of street refers to 8.
    admin.Exec(QStringLiteral("INSERT INTO kladr SELECT g, 'n' || g FROM generate_series(1, 8) g;"
                              "INSERT INTO street VALUES (1, 8);"
                              "CREATE TABLE aaa (n int); INSERT INTO aaa SELECT generate_series(1, 9);"));
    // The street still points at the eighth place: deleting it fails last.
    EXPECT_THROW(ThinTables(*qa, {QStringLiteral("kladr"), QStringLiteral("aaa")}, 5), std::exception);
    // Thinned to 5, aaa would have lost 4 of its 9 rows. The full count means that the failure in
    // kladr left no partial result.
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM aaa")), 9);
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM kladr")), 8);
}

TEST_F(SysObjects, names_with_quotes_and_cyrillic_go_through_every_statement_quoted)
{
    // The name is inserted in both statements already quoted as an identifier, since %1 stands for
    // the bare table name.
    admin.Exec(QStringLiteral("CREATE TABLE %1 (n int); INSERT INTO %1 SELECT generate_series(1, 7)")
                   .arg(PgQuoteIdent(kOddTable)));
    const TSysObjRow row = Row(kOddTable, QStringLiteral("U"));
    // Only the fixed start is compared, because the size that follows depends on the server. The
    // 21 characters beside the name are the 8 of "Записей " and the 13 of ": 7, занято: ".
    EXPECT_EQ(TableSizeText(*qa, kOddTable).left(kOddTable.size() + 21),
              QStringLiteral("Записей ") + kOddTable + QStringLiteral(": 7, занято: "));
    // The system table gets no TRUNCATE; one statement and its GO remain of the two rows given.
    EXPECT_EQ(TruncateScript({row, Row(QStringLiteral("pg_class"), QStringLiteral("S"))}),
              (QStringList{QStringLiteral("TRUNCATE TABLE ") + PgQuoteIdent(kOddTable), QStringLiteral("GO")}));
    qa->SetSql(ShowTableSql(kOddTable, 3, QString(), QStringLiteral("ORDER BY n")));
    qa->Open();
    EXPECT_EQ(qa->RecordCount(), 3);
    qa->Close();
    // The table has no primary key and is thinned all the same: 7 rows less the 2 kept make 5
    // deleted.
    EXPECT_EQ(ThinTables(*qa, {kOddTable}, 2), 5);
    EXPECT_TRUE(SysObjScript(*qa, row, false).contains(PgQuoteIdent(kOddTable)));
}
