// A privileged function that runs text as SQL runs it with its owner's
// rights: text a clerk passes or stores would run as the schema's owner.
// The walk over the catalogue finds every privileged function whose body
// runs dynamic SQL, or calls a function that does, and holds it to a list
// reviewed with the reason its text is safe.
#include "tests/payroll/clerkonserver.h"

#include <QMap>

namespace {

// Each privileged function that runs dynamic SQL, and why its text is safe.
const QMap<QString, QString> kReviewedDynamicSql{
    {"depend_cng_code",
     "administrators only; the tables as regclass, the columns quote_ident from the catalogue, the codes as"
     " parameters; the condition rebuilt by LwDependWhereSql from a parse that admits only a column, a"
     " comparison and number or string literals, of LwDepend, which administrators alone write"},
    {"buhpostingbegin", "LwDocSeen"},
    {"lwadduserroles", "LwSyncRightRoles"},
    {"lwadmadddbuser", "the database and the login through %I"},
    {"lwadmcreateloginforrow", "LwAdmAddDbUser"},
    {"lwadmcreateuser", "LwAdmAddDbUser"},
    {"lwadmdropdbuser", "the database and the login through %I; LwDropRightRolesOfNonUser"},
    {"lwadmsetusergroup", "the group and the login through %I; LwSyncRightRoles"},
    {"lwadmusersfromlogins", "LwAdmAddDbUser"},
    {"lwdroprightrolesofnonuser", "LwSetMembership"},
    {"lwdocseen", "the table as regclass of this schema, the key's columns from its primary key through %I, the key's "
                  "values as a parameter"},
    {"lwguardgroups", "the tables as regclass, the trigger's text fixed"},
    {"lwguardreferences", "the tables as regclass, the trigger's text fixed"},
    {"lwlockdoc", "LwDocSeen"},
    {"lwlockgroupentry",
     "the table as regclass, the condition fixed (its one literal through %L), the values as parameters"},
    {"lwlockrefentry",
     "the table as regclass, the column through %I, its type from the catalogue, the value as a parameter"},
    {"lwregisterwait", "LwWaitForEvent: LISTEN on the wait's channel through %I"},
    {"lwrightschanged", "LwSyncRightRoles"},
    {"lwsetmembership", "the role and the login through %I"},
    {"lwsyncrightroles", "LwSetMembership"},
    {"lwuserremoved", "LwDropRightRolesOfNonUser"},
    {"zpempstamprows", "the column, the trigger's argument the schema gives, through %I"},
};

// Privileged functions of the schema that run dynamic SQL themselves
// (EXECUTE in PL/pgSQL of anything but one fixed literal) or call, at any
// depth, a function that does.
const QString kDynamicSqlSql =
    QStringLiteral("WITH RECURSIVE fns AS ("
                   "  SELECT p.oid, p.proname::text AS name, p.prosecdef, l.lanname,"
                   "         regexp_replace(p.prosrc, '--[^\\n]*', '', 'g') AS body"
                   "  FROM pg_proc p JOIN pg_language l ON l.oid = p.prolang"
                   "  WHERE p.pronamespace = 'public'::regnamespace"
                   "), runs(oid) AS ("
                   "  SELECT f.oid FROM fns f"
                   "  WHERE f.lanname = 'plpgsql'"
                   "    AND regexp_replace(f.body, '\\mexecute\\s+''(?:[^'']|'''')*''\\s*(?=(using|into|;))', '', 'gi')"
                   "        ~* '\\mexecute\\M(?!\\s+(function|procedure)\\M)'"
                   "  UNION"
                   "  SELECT c.oid FROM fns c JOIN runs r ON true JOIN fns d ON d.oid = r.oid"
                   "  WHERE c.oid <> d.oid AND c.body ~* ('\\m' || d.name || '\\s*\\(')"
                   ")"
                   " SELECT DISTINCT f.name FROM runs r JOIN fns f ON f.oid = r.oid WHERE f.prosecdef ORDER BY 1");

QStringList DynamicSql(PgConnection& super)
{
    const PgResult functions = super.Exec(kDynamicSqlSql);
    QStringList found;
    for (int i = 0; i < functions.RowCount(); ++i)
        found << functions.TextAt(i, 0);
    return found;
}

QStringList UnreviewedDynamicSql(PgConnection& super)
{
    QStringList found;
    for (const QString& name : DynamicSql(super))
        if (!kReviewedDynamicSql.contains(name))
            found << name;
    return found;
}

TEST_F(ClerkOnServer, every_privileged_function_that_runs_text_as_sql_is_reviewed)
{
    EXPECT_EQ(UnreviewedDynamicSql(super), QStringList());
    const QStringList found = DynamicSql(super);
    for (auto it = kReviewedDynamicSql.cbegin(); it != kReviewedDynamicSql.cend(); ++it)
        EXPECT_TRUE(found.contains(it.key()))
            << "a reviewed function that runs no text now: " << it.key().toStdString();
}

// The walk finds a privileged function that runs passed text, and one that
// reaches such text only through a helper; one fixed text it lets pass.
TEST_F(ClerkOnServer, the_walk_finds_a_privileged_function_that_runs_passed_text)
{
    super.Exec(QStringLiteral(
        "CREATE FUNCTION lwt_runs(statement text) RETURNS void LANGUAGE plpgsql SECURITY DEFINER"
        " SET search_path = public, pg_temp AS $$ BEGIN EXECUTE statement; END $$;"
        "CREATE FUNCTION lwt_helper(statement text) RETURNS void LANGUAGE plpgsql AS $$"
        " BEGIN EXECUTE 'SELECT ' || statement; END $$;"
        "CREATE FUNCTION lwt_caller(statement text) RETURNS void LANGUAGE sql SECURITY DEFINER"
        " SET search_path = public, pg_temp AS $$ SELECT lwt_helper(statement) $$;"
        // One fixed text runs nothing a caller gives.
        "CREATE FUNCTION lwt_fixed(code int) RETURNS int LANGUAGE plpgsql SECURITY DEFINER"
        " SET search_path = public, pg_temp AS $$ DECLARE n int; BEGIN"
        " EXECUTE 'SELECT count(*) FROM ZpPlace WHERE KeyPlc = $1' INTO n USING code; RETURN n; END $$"));
    EXPECT_EQ(UnreviewedDynamicSql(super), (QStringList{"lwt_caller", "lwt_runs"}));
}

} // namespace
