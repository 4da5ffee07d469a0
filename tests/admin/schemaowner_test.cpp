// The schema belongs to a role of the suite's own that holds no login, and
// logins, groups, passwords and ended sessions come only from the role
// maker's functions: a copy an administrator who is no superuser restored
// is owned, guarded and granted as a database the suite made, its guards
// hold, and his whole job works there; no login he works under may make
// roles or reach the server's program runner.
#include "admin/backup.h"
#include "admin/users.h"
#include "libmain/db/schema.h"

#include "tests/admin/schemawalk.h"
#include "tests/admin/serverdatabases.h"
#include "tests/admin/suiteadmin.h"
#include "tests/payroll/clerkonserver.h"
#include "tests/support/recordingdialogs.h"

#include "libmain/db/equeryexception.h"

#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <QThread>

namespace {

// The clerks' database of three branches, backed up and restored by the
// administrator of the documents: a member of lw_admins and of the schema
// owner's role who may create databases, and no superuser.
class RestoredCopy : public ClerkOnServer {
protected:
    void SetUp() override
    {
        ClerkOnServer::SetUp();
        // CREATEDB lets him make the target of a restore, and membership of lw_owner lets him hand
        // objects to that role: PostgreSQL allows a change of owner only to a role one belongs to.
        super.Exec(QStringLiteral("ALTER ROLE %1 CREATEDB; GRANT lw_owner TO %1").arg(PgQuoteIdent(adminLogin.Name())));
    }
    void TearDown() override
    {
        // Runs before the base's TearDown because the REVOKE names db, which has to exist still.
        // Each name has its own try, so one role that cannot be dropped does not keep the others.
        for (const QString& name : std::as_const(made_))
            try {
                // DO takes no parameters, so the names are put in as literals and format quotes
                // them as identifiers with %I, which QString::arg leaves alone. The check on
                // pg_roles covers names handed out but never made, or already removed by the test,
                // and the REVOKE comes first because a role with privileges cannot be dropped.
                server_.Admin().Exec(
                    QStringLiteral("DO $$ BEGIN IF EXISTS (SELECT 1 FROM pg_roles WHERE rolname = %1) THEN "
                                   "EXECUTE format('REVOKE ALL ON DATABASE %I FROM %I', %2, %1); "
                                   "EXECUTE format('DROP ROLE %I', %1); END IF; END $$")
                        .arg(PgQuoteLiteral(name), PgQuoteLiteral(db.Name())));
            } catch (...) {
            }
        ClerkOnServer::TearDown();
    }
    PgParams AsAdministrator() const
    {
        PgParams params = TestDatabase::ServerParams();
        params[QStringLiteral("user")] = adminLogin.Name();
        return params;
    }
    // His backup of the clerks' database, restored over it or into a new
    // database he made (the name answered); the sessions of the clerk and
    // the administrator come back on it.
    QString BackUpAndRestore(bool overSource)
    {
        const QString file = dir_.filePath(QStringLiteral("copy.bak"));
        EXPECT_TRUE(BackupDatabase(AsAdministrator(), db.Name(), file, false));
        QString target = db.Name();
        if (!overSource) {
            // The name is passed through server_ and the database then made under the
            // administrator's login, so it starts out as his, not the superuser's.
            target = server_.Made(db.Name() + QStringLiteral("_copy"));
            PgParams params = AsAdministrator();
            PgConnection his;
            his.Open(params);
            his.Exec(QStringLiteral("CREATE DATABASE %1").arg(PgQuoteIdent(target)));
        }
        // A restore over the source needs the database free of sessions, so the fixture's own
        // three are given up first.
        clerk.reset();
        admin.reset();
        super.Close();
        AwaitNobodyOn(target);
        TRestoreSteps steps;
        EXPECT_TRUE(RestoreDatabase(AsAdministrator(), target, file, false, steps));
        // A restore that succeeds but tells the user of a problem also counts as a failure here.
        EXPECT_TRUE(dialogs_.MessageTexts().isEmpty()) << dialogs_.MessageTexts().join(u'\n').toStdString();
        // super reopens on db, which is the copy only when the restore went over the source; a new
        // copy has to be reached by the name returned.
        super.Open(db.Params());
        clerk = Connect(clerkLogin.Name());
        admin = Connect(adminLogin.Name());
        return target;
    }
    // A closed connection's server process can stay in pg_stat_activity for a moment. This looks
    // every 10 ms for at most 10 seconds and then returns without an error, leaving the next step
    // to fail if somebody is still there.
    void AwaitNobodyOn(const QString& database)
    {
        const QDeadlineTimer deadline(10000);
        while (server_.Admin()
                       .ExecParams(QStringLiteral("SELECT count(*)::int FROM pg_stat_activity WHERE datname = $1"),
                                   {database})
                       .ValueAt(0, 0)
                       .toInt()
                   > 0
               && !deadline.hasExpired())
            QThread::msleep(10);
    }
    // Walks over a connection of its own under the server's test login, so any database can be
    // examined by name whatever the fixture's sessions are on.
    QStringList WalkOf(const QString& database)
    {
        PgConnection c;
        c.Open(TestDatabase::ServerParams(database));
        return SchemaWalk(c);
    }
    // Gives employee and stamp in pairs, such as '1:1,5:1,101:2', ordered by employee so that two
    // readings can be compared as text.
    QString Stamps()
    {
        return super
            .Exec(QStringLiteral("SELECT string_agg(EmpCode || ':' || Stamp, ',' ORDER BY EmpCode) FROM ZpEmpStamp"))
            .TextAt(0, 0);
    }
    // A login name of this test, its role dropped at the end.
    QString Name(const QString& base)
    {
        // Roles are shared by the whole server, so the process id keeps runs side by side apart
        // and the running number keeps names within a test apart: in process 4711 the first is
        // cpuser_4711_0, the next cpgroup_4711_1. The name is noted for TearDown before any role
        // exists, so a test that fails midway is cleaned up too.
        made_ << base + QStringLiteral("_%1_%2").arg(QCoreApplication::applicationPid()).arg(made_.size());
        return made_.last();
    }
    // Logging in is not enough: the login must also read UsrList. Any failure on the way, from a
    // wrong password to a missing permission, gives false.
    bool Connects(const QString& login, const QString& password)
    {
        try {
            PgConnection c;
            c.Open(db.NetworkParams(login, password));
            c.Exec(QStringLiteral("SELECT count(*) FROM UsrList"));
            return true;
        } catch (const std::exception&) {
            return false;
        }
    }

    // Declared before scoped_, which is built from it and therefore has to be destroyed first.
    RecordingDialogs dialogs_;
    ScopedDialogs scoped_{dialogs_};
    QTemporaryDir dir_;
    ServerDatabases server_;
    QStringList made_;
};

TEST_F(RestoredCopy, new_or_over_its_source_is_owned_guarded_and_granted_as_a_database_the_suite_made)
{
    TestDatabase made;
    const QStringList fresh = WalkOf(made.Name());
    // The walk sees what it must: the schema's owner, a table's guard, the
    // calculation's writer, the role maker's functions.
    ASSERT_TRUE(fresh.contains(QStringLiteral("database owner lw_owner")));
    // These checks guard the comparison below: two walks that both missed an owner or a guard
    // would agree with each other and prove nothing.
    ASSERT_TRUE(fresh.filter(QStringLiteral("relation zpzdn kind r owner lw_owner rls t forced f")).size() == 1);
    ASSERT_TRUE(
        fresh.filter(QStringLiteral("function zpcalcaddvirtualtask("))
            .first()
            .contains(QStringLiteral("owner lw_zp_calcwriter definer t settings {\"search_path=public, pg_temp\"}")));
    ASSERT_TRUE(
        fresh.filter(QStringLiteral("function lw_roles.create_login(text,text) owner lw_rolemaker definer t")).size()
        == 1);
    // The new copy comes first, while the source is still the database the fixture made; the
    // second pass then overwrites that source.
    for (const bool overSource : {false, true}) {
        const QString copy = BackUpAndRestore(overSource);
        EXPECT_TRUE(SameSchemas(fresh, WalkOf(copy))) << (overSource ? "over its source" : "new");
    }
}

TEST_F(RestoredCopy, a_branch_clerk_writes_no_other_branchs_tasks_there_and_the_calculation_moves_no_stamp)
{
    BackUpAndRestore(true);
    // Only the task's key, the employee and the place vary between calls; the other arguments stay
    // fixed so that a refusal can be put down to the branch.
    const auto addVirtualTask = [](int key, int emp, int place) {
        return QStringLiteral("SELECT zpCalcAddVirtualTask(%1, '2024-03-01', '2024-03-01', NULL, NULL, 160, 1, %2,"
                              " 0, 0, 0, 0, 0, %3, 51, 0, 0, 75, 0)")
            .arg(key)
            .arg(emp)
            .arg(place);
    };
    SetRight(QStringLiteral("Запуск расчета"), true);
    // A virtual task of branch 101 written by the superuser, whom the row guards do not stop. It
    // is there for the clerk's clearing below to leave alone.
    super.Exec(QStringLiteral("INSERT INTO ZpZdn (KeyZdn, EmpCode, Place, NuCode, CalcMY, ClcID, ZdPrz) VALUES"
                              " (902, 101, 101, 160, '2024-03-01', 1, 8)"));
    // Read after the insert above, so whatever that insert did to the stamps is already counted
    // and only the clerk's calls can make a difference.
    const QString before = Stamps();
    ASSERT_EQ(before, QStringLiteral("1:1,5:1,101:2"));
    clerk->Exec(addVirtualTask(900, 5, 5));
    // The same call succeeded for employee 5 just before, so it is the row guard on the table that
    // refuses 101, not a missing right to run the function.
    EXPECT_TRUE(RefusedOn(Try(*clerk, addVirtualTask(901, 101, 101)), QStringLiteral("\"zpzdn\"")));
    // The clerk names all three employees, 101 among them. His own task 900 goes, while the row
    // shown as 101:8 survives because its branch is not his.
    clerk->Exec(QStringLiteral("SELECT zpCalcDropVirtualTasks(ARRAY[1, 5, 101], '2024-03-01', ARRAY[1], NULL)"));
    // Branch 101's virtual task stays; his own came and went unseen.
    EXPECT_EQ(super
                  .Exec(QStringLiteral("SELECT string_agg(EmpCode || ':' || COALESCE(ZdPrz, 0), ','"
                                       " ORDER BY EmpCode, ZdPrz) FROM ZpZdn"))
                  .TextAt(0, 0),
              QStringLiteral("1:0,5:0,101:0,101:8"));
    EXPECT_EQ(Stamps(), before);
}

TEST_F(RestoredCopy, the_administrator_makes_logins_and_groups_sets_passwords_and_removes_a_user_in_session_there)
{
    BackUpAndRestore(true);
    // Another administrator, of lw_admins alone, works in the copy.
    SuiteAdmin users(super, QStringLiteral("lwt_cpadm"), QStringLiteral("ADM"), db.Params());
    const QString login = Name(QStringLiteral("cpuser"));
    const QString group = Name(QStringLiteral("cpgroup"));
    const int code = CreateUser(users.Query(), {login, QStringLiteral("первый"), QString(), QString(), 0, 0});
    EXPECT_TRUE(Connects(login, QStringLiteral("первый")));
    // Both passwords are tried afterwards: the new one working would not by itself show that the
    // old one has stopped.
    SetLoginPassword(users.Query(), login, QStringLiteral("второй"));
    EXPECT_FALSE(Connects(login, QStringLiteral("первый")));
    EXPECT_TRUE(Connects(login, QStringLiteral("второй")));
    SetUserGroup(users.Query(), code, CreateGroup(users.Query(), group, QString()));
    // Asks the server whether the login is a member of the group's role; the group's code in
    // UsrList alone would not give him its permissions.
    EXPECT_EQ(
        super.ExecParams(QStringLiteral("SELECT pg_has_role($1, $2, 'MEMBER')::text"), {login, group}).TextAt(0, 0),
        QStringLiteral("true"));

    // Left open across the removal, to show that a user at work does not block it and loses his
    // session.
    PgConnection session;
    session.Open(db.NetworkParams(login, QStringLiteral("второй")));
    // Noted beforehand, because once the login is gone its session can be looked for only by
    // process id.
    const int pid = session.BackendPid();
    DropDbUser(users.Query(), login);
    // The server ends a session in its own time, so its disappearance is awaited for up to 10
    // seconds.
    const QDeadlineTimer deadline(10000);
    while (super.ExecParams(QStringLiteral("SELECT count(*)::int FROM pg_stat_activity WHERE pid = $1"), {pid})
                   .ValueAt(0, 0)
                   .toInt()
               > 0
           && !deadline.hasExpired())
        QThread::msleep(10);
    EXPECT_THROW(session.Exec(QStringLiteral("SELECT count(*) FROM UsrList")), std::exception);
    EXPECT_FALSE(Connects(login, QStringLiteral("второй")));
}

// --- the model ---

using SchemaOwnerModel = RestoredCopy;

TEST_F(SchemaOwnerModel, no_login_may_make_roles_nor_reach_the_servers_program_runner)
{
    // The model's own roles hold no login; the role maker is no role's.
    EXPECT_EQ(
        super
            .Exec(QStringLiteral("SELECT string_agg(rolname || ' ' || rolcanlogin || ' ' || rolcreaterole, ','"
                                 " ORDER BY rolname) FROM pg_roles WHERE rolname IN ('lw_owner', 'lw_rolemaker')"))
            .TextAt(0, 0),
        QStringLiteral("lw_owner false false,lw_rolemaker false true"));
    // Looks at direct members of the role maker; the next check uses pg_has_role, which also
    // follows membership through other roles.
    EXPECT_EQ(super
                  .Exec(QStringLiteral("SELECT count(*) FROM pg_auth_members m JOIN pg_roles l ON l.oid = m.member"
                                       " WHERE m.roleid = 'lw_rolemaker'::regrole AND l.rolcanlogin"))
                  .TextAt(0, 0),
              QStringLiteral("0"));
    // Nothing the administrator is a member of may make roles.
    EXPECT_EQ(
        super
            .ExecParams(QStringLiteral("SELECT count(*) FROM pg_roles r"
                                       " WHERE (r.rolcreaterole OR r.rolsuper) AND pg_has_role($1, r.oid, 'MEMBER')"),
                        {adminLogin.Name()})
            .TextAt(0, 0),
        QStringLiteral("0"));
    const QString self = PgQuoteIdent(adminLogin.Name());
    // Each entry is tried by itself in the administrator's session and has to be refused. He is a
    // member of lw_owner, so in the entry beginning SET ROLE lw_owner it is the GRANT that must
    // fail: owning the schema brings no power over roles.
    const QStringList attempts = {
        QStringLiteral("GRANT pg_execute_server_program TO %1").arg(self),
        QStringLiteral("SET ROLE lw_rolemaker"),
        QStringLiteral("SET ROLE lw_owner; GRANT pg_execute_server_program TO %1").arg(self),
        QStringLiteral("GRANT lw_rolemaker TO %1").arg(self),
        QStringLiteral("GRANT lw_logins TO %1").arg(self),
        QStringLiteral("ALTER ROLE %1 CREATEROLE").arg(self),
        QStringLiteral("CREATE ROLE lwt_made_by_hand LOGIN"),
        QStringLiteral("COPY (SELECT 1) TO PROGRAM 'true'"),
        QStringLiteral("CREATE OR REPLACE FUNCTION lw_roles.create_login(login text, pwhash text) RETURNS void"
                       " LANGUAGE sql AS 'SELECT'"),
        QStringLiteral("ALTER FUNCTION lw_roles.create_login(text, text) OWNER TO lw_owner"),
        QStringLiteral("CREATE FUNCTION lw_roles.mine() RETURNS int LANGUAGE sql AS 'SELECT 1'"),
        QStringLiteral("DROP SCHEMA lw_roles CASCADE"),
        // The role maker's functions make only a plain login of a free name.
        QStringLiteral("SELECT lw_roles.create_login('pg_made', NULL)"),
        QStringLiteral("SELECT lw_roles.set_password(%1, 'md5x')").arg(PgQuoteLiteral(clerkLogin.Name())),
    };
    // Try answers the error, if there was one, so a value here means the attempt was refused; the
    // SQL is printed to name the one that got through.
    for (const QString& sql : attempts)
        EXPECT_TRUE(Try(*admin, sql).has_value()) << sql.toStdString();
    // The roles are looked up as well, in case a statement reported an error after having made
    // one.
    EXPECT_EQ(
        super.Exec(QStringLiteral("SELECT count(*) FROM pg_roles WHERE rolname IN ('lwt_made_by_hand', 'pg_made')"))
            .TextAt(0, 0),
        QStringLiteral("0"));
}

TEST_F(SchemaOwnerModel, a_create_that_fails_halfway_leaves_neither_a_login_nor_a_row)
{
    SuiteAdmin users(super, QStringLiteral("lwt_hfadm"), QStringLiteral("ADM"), db.Params());
    const QString login = Name(QStringLiteral("halfuser"));
    const QString group = Name(QStringLiteral("halfgroup"));
    // The users' list refuses the row once the role is made.
    super.Exec(QStringLiteral(
        "CREATE FUNCTION lwt_refuse_row() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN"
        " RAISE EXCEPTION 'строка не записана'; END $$;"
        "CREATE TRIGGER lwt_refuse_row BEFORE INSERT ON UsrList FOR EACH ROW EXECUTE FUNCTION lwt_refuse_row()"));
    // The role is made before the row is refused, and CREATE ROLE is undone with its transaction
    // in PostgreSQL. Both steps therefore have to share one transaction for nothing to remain.
    EXPECT_THROW(CreateUser(users.Query(), {login, QStringLiteral("x"), QString(), QString(), 0, 0}), EQueryException);
    EXPECT_THROW(CreateGroup(users.Query(), group, QString()), EQueryException);
    super.Exec(QStringLiteral("DROP TRIGGER lwt_refuse_row ON UsrList; DROP FUNCTION lwt_refuse_row()"));
    // Each name is looked for in two places, among the server's roles and in UsrList, since half a
    // user could be left in either.
    for (const QString& name : {login, group}) {
        EXPECT_EQ(
            super.ExecParams(QStringLiteral("SELECT count(*) FROM pg_roles WHERE rolname = $1"), {name}).TextAt(0, 0),
            QStringLiteral("0"))
            << name.toStdString();
        EXPECT_EQ(
            super.ExecParams(QStringLiteral("SELECT count(*) FROM UsrList WHERE UsrName = $1"), {name}).TextAt(0, 0),
            QStringLiteral("0"))
            << name.toStdString();
    }
    // Without the fault the same steps make both.
    CreateUser(users.Query(), {login, QStringLiteral("x"), QString(), QString(), 0, 0});
    // Succeeds under the very name that failed before, which a leftover role would have prevented.
    EXPECT_TRUE(Connects(login, QStringLiteral("x")));
}

// A database of an earlier version: its objects another login's, no role
// maker in it. The administrator's upgrade stops, naming what the
// superuser runs, and leaves it as it was; the superuser's upgrade gives
// everything to the schema's owner.
TEST_F(SchemaOwnerModel, an_upgrade_without_the_superusers_part_stops_naming_it_and_his_hands_all_to_the_owner)
{
    // Can be dropped at the end of the test only because the last upgrade takes everything away
    // from it; a role that owns objects cannot go.
    TestRole oldOwner(super, QStringLiteral("lwt_oldown"), QStringLiteral("NOLOGIN"));
    clerk.reset();
    admin.reset();
    // Turns a current database back: the role maker's schema goes, the script's record is deleted
    // so that the upgrade finds it still to be run, and one table, one function and the database
    // itself get the old owner as samples.
    super.Exec(QStringLiteral("DROP SCHEMA lw_roles CASCADE;"
                              "DELETE FROM LwSchemaVersion WHERE FileName = '1000_security_schemaowner.sql';"
                              "ALTER TABLE ZpEmp OWNER TO %1; ALTER FUNCTION LwIsAdmin() OWNER TO %1;"
                              "ALTER DATABASE %2 OWNER TO %1")
                   .arg(PgQuoteIdent(oldOwner.Name()), PgQuoteIdent(db.Name())));
    // Gives the three sample owners in one string, table, function and database, so a change to
    // any of them shows in a single comparison.
    const auto owners = [&] {
        return super
            .Exec(QStringLiteral("SELECT concat_ws(' ', (SELECT pg_get_userbyid(relowner) FROM pg_class"
                                 " WHERE oid = 'zpemp'::regclass), (SELECT pg_get_userbyid(proowner) FROM pg_proc"
                                 " WHERE oid = 'lwisadmin()'::regprocedure), (SELECT pg_get_userbyid(datdba)"
                                 " FROM pg_database WHERE datname = current_database()))"))
            .TextAt(0, 0);
    };
    {
        PgParams params = db.Params();
        params[QStringLiteral("user")] = adminLogin.Name();
        // Lives in a block of its own, so his session is closed before the superuser's upgrade
        // begins.
        PgConnection his;
        his.Open(params);
        try {
            PrepareDatabase(his);
            // Reached only when nothing was thrown; without it an upgrade that went through would
            // pass unnoticed.
            ADD_FAILURE() << "upgraded without the superuser";
        } catch (const EPgError& e) {
            // The word is cut before its ending so that it matches in any grammatical case; the
            // message must also name the script to be run.
            EXPECT_TRUE(e.Message().contains(QStringLiteral("суперпользовател"))) << e.Message().toStdString();
            EXPECT_TRUE(e.Message().contains(QStringLiteral("schema/server/rolemaker.sql")))
                << e.Message().toStdString();
        }
    }
    // Neither the owners nor the version record moved, so the stopped upgrade can be run again
    // from the same point.
    EXPECT_EQ(owners(), QStringLiteral("%1 %1 %1").arg(oldOwner.Name()));
    EXPECT_EQ(super
                  .Exec(QStringLiteral("SELECT count(*) FROM LwSchemaVersion"
                                       " WHERE FileName = '1000_security_schemaowner.sql'"))
                  .TextAt(0, 0),
              QStringLiteral("0"));

    // The answer 1 is the single script whose record was deleted above; the others still count as
    // applied.
    EXPECT_EQ(PrepareDatabase(super), 1);
    EXPECT_EQ(owners(), QStringLiteral("lw_owner lw_owner lw_owner"));
    TestDatabase made;
    // The three samples are not the whole schema, so the upgraded database is also compared in
    // full with a newly made one.
    EXPECT_TRUE(SameSchemas(WalkOf(made.Name()), WalkOf(db.Name())));
}

} // namespace
