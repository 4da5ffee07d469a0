/*
 * Makes, changes and removes logins, users and groups through the program's calls, and checks what
 * the server then holds: roles, memberships, rows of UsrList and whether a login really connects.
 * AdminUsers makes its calls through qa and looks at the outcome through admin; names come from
 * Name(), which also notes them for TearDown to drop. AdminUsersNotSuper repeats the pattern with
 * the calls made in a SuiteAdmin's session, while admin still prepares the ground and checks.
 * Several tests pair a refusal with a success of the same call, so that a call that fails for
 * everybody would not pass.
 */
#include "admin/users.h"

#include "tests/admin/schemaupgrade.h"
#include "tests/admin/serverdatabases.h"
#include "tests/admin/suiteadmin.h"
#include "tests/libmain/db/twoconnections.h"
#include "tests/support/testrole.h"

namespace {

// The roles the tests make live on the whole server: each test's names are
// its own, and what a test leaves is dropped with its object.
class AdminUsers : public TwoConnections {
protected:
    // Drops the noted roles one by one and then lets the base class finish. A name without a role,
    // such as one already dropped by the test, passes through the IF unharmed.
    void TearDown() override
    {
        for (const QString& name : std::as_const(made_)) {
            try {
                admin.Exec(
                    QStringLiteral("DO $$ BEGIN IF EXISTS (SELECT 1 FROM pg_roles WHERE rolname = %1) THEN "
                                   "EXECUTE format('REVOKE ALL ON DATABASE %I FROM %I', current_database(), %1); "
                                   "EXECUTE format('DROP ROLE %I', %1); END IF; END $$")
                        .arg(PgQuoteLiteral(name)));
            } catch (...) {
            }
        }
        TwoConnections::TearDown();
    }
    // A login name no other test or run uses.
    QString Name(const QString& base)
    {
        // The process id keeps two runs on one server apart, the count of names so far keeps the
        // names within a test apart: the first Name("clerk") in process 4711 gives clerk_4711_0, a
        // second call gives clerk_4711_1. The name is noted before a role of it exists, so a
        // creation that fails halfway is cleaned up too.
        const QString name = base + QStringLiteral("_%1_%2").arg(QCoreApplication::applicationPid()).arg(made_.size());
        made_ << name;
        return name;
    }
    int Int(const QString& sql) { return admin.Exec(sql).ValueAt(0, 0).toInt(); }
    QString Text(const QString& sql) { return admin.Exec(sql).TextAt(0, 0); }
    // Counts by name alone, whatever the row's other columns say, so a group's row or one marked
    // in Del counts as well.
    int RowsNamed(const QString& name)
    {
        return admin.ExecParams(QStringLiteral("SELECT count(*)::int FROM UsrList WHERE UsrName=$1"), {name})
            .ValueAt(0, 0)
            .toInt();
    }
    bool RoleExists(const QString& name)
    {
        return admin.ExecParams(QStringLiteral("SELECT count(*)::int FROM pg_roles WHERE rolname=$1"), {name})
                   .ValueAt(0, 0)
                   .toInt()
               > 0;
    }
    // Connects as a clerk does from any client: over the network, with the
    // login's password. False when the server refuses.
    bool Connects(const QString& login, const QString& password)
    {
        // Any failure to open counts as a refusal, a network fault included. A false answer
        // therefore says something only beside a true one for the same server.
        try {
            PgConnection c;
            c.Open(db.NetworkParams(login, password));
            return true;
        } catch (const std::exception&) {
            return false;
        }
    }

    // Names in the order they were asked for. Several tests take made_.last() as the name of their
    // newest login or group, so a further Name() call in between would change what they check.
    QStringList made_;
};

TEST(ShortUserName, is_the_first_word_or_the_whole_name)
{
    // A leading space leaves no first word before it, so that name comes back whole, with its
    // space; the empty name stays empty.
    const struct {
        const char* name;
        const char* shortName;
    } cases[] = {{"Иванов Петр", "Иванов"}, {"Сидоров", "Сидоров"}, {" Петров Иван", " Петров Иван"}, {"", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(ShortUserName(QString::fromUtf8(c.name)), QString::fromUtf8(c.shortName)) << c.name;
}

TEST_F(AdminUsers, a_new_user_is_a_login_a_user_of_the_database_and_a_row_with_codes_from_5000)
{
    const QString login = Name(QStringLiteral("Иванов Петр"));
    // The last member is the code of a user whose rights are to be copied; 0 copies none. The
    // short name and the remark are left empty here, to see what is filled in for them.
    const int code = CreateUser(*qa, {login, QStringLiteral("Пароль'1"), QString(), QString(), 0, 0});
    EXPECT_EQ(code, 5000);
    // The login is "Иванов Петр" with the process id and count attached, so its first word is the
    // short name, and Comm takes the login in full.
    EXPECT_EQ(Text(QStringLiteral("SELECT ShrName FROM UsrList WHERE UsrCode=5000")), QStringLiteral("Иванов"));
    EXPECT_EQ(Text(QStringLiteral("SELECT Comm FROM UsrList WHERE UsrCode=5000")), login);
    // A row in the list would not let him work: the server must also know him as a user of this
    // database, hold him in lw_users and let him connect.
    EXPECT_TRUE(admin
                    .ExecParams(QStringLiteral("SELECT LwIsDbUser($1) AND pg_has_role($1, 'lw_users', 'MEMBER')"
                                               " AND has_database_privilege($1, current_database(), 'CONNECT')"),
                                {login})
                    .ValueAt(0, 0)
                    .toBool());
    // The next user takes the next code; a group starts its own range.
    EXPECT_EQ(CreateUser(*qa, {Name(QStringLiteral("Петров")), QStringLiteral("x"), QString(), QString(), 0, 0}), 5001);
    // The first group gets 21384 although the highest user code is 5001, so groups are not
    // numbered on from the users.
    EXPECT_EQ(CreateGroup(*qa, Name(QStringLiteral("Бухгалтерия")), QString()), 21384);
    EXPECT_EQ(CreateGroup(*qa, Name(QStringLiteral("Кадры")), QString()), 21385);
}

TEST_F(AdminUsers, a_user_code_beyond_16383_is_never_given_the_first_free_one_is)
{
    // The highest code plus one would be 16384 here. The expected 5001 is the lowest code that is
    // free from 5000 up.
    admin.Exec(QStringLiteral("INSERT INTO UsrList (UsrCode, UsrName) VALUES (5000, 'u5000'), (16383, 'ulast')"));
    EXPECT_EQ(CreateUser(*qa, {Name(QStringLiteral("gap")), QStringLiteral("x"), QString(), QString(), 0, 0}), 5001);
    // With 5000 and 16383 from the start and 5001 just given, 5002 to 16382 fills the range to the
    // last code. The next user must then fail, and without leaving a role on the server.
    admin.Exec(QStringLiteral(
        "INSERT INTO UsrList (UsrCode, UsrName) SELECT c, 'u' || c FROM generate_series(5002, 16382) c"));
    const QString full = Name(QStringLiteral("full"));
    EXPECT_THROW(CreateUser(*qa, {full, QStringLiteral("x"), QString(), QString(), 0, 0}), EQueryException);
    EXPECT_FALSE(RoleExists(full));
}

TEST_F(AdminUsers, a_login_made_here_connects_with_its_password_and_not_after_its_removal)
{
    const QString login = Name(QStringLiteral("clerk"));
    // The quote, backslash, semicolon and dashes would break or cut short a statement into which
    // the password was pasted as it is.
    const QString password = QStringLiteral("П'ароль\\; --");
    CreateUser(*qa, {login, password, QString(), QString(), 0, 0});
    EXPECT_TRUE(Connects(login, password));
    // The refusal shows that this way in does ask for a password; without it the success above
    // would prove little.
    EXPECT_FALSE(Connects(login, QStringLiteral("wrong")));
    // The password never stood in a statement as text.
    EXPECT_EQ(Int(QStringLiteral("SELECT count(*)::int FROM LwLogSql WHERE SQL::text COLLATE \"C\" LIKE '%П''ароль%'")),
              0);
    SetLoginPassword(*qa, login, QStringLiteral("new"));
    EXPECT_TRUE(Connects(login, QStringLiteral("new")));
    // The order matters: DropLogin refuses a login that is still a user of a database.
    DropDbUser(*qa, login);
    DropLogin(*qa, login);
    EXPECT_FALSE(RoleExists(login));
    EXPECT_FALSE(Connects(login, QStringLiteral("new")));
}

TEST_F(AdminUsers, an_empty_or_blank_password_is_refused_and_nothing_is_made)
{
    // A null string and one of blanks alone go through both ways of making a login, and neither
    // may leave a role or a row.
    for (const QString& password : {QString(), QStringLiteral("   ")}) {
        const QString login = Name(QStringLiteral("nopass"));
        EXPECT_THROW(CreateUser(*qa, {login, password, QString(), QString(), 0, 0}), Exception);
        EXPECT_THROW(CreateLogin(*qa, login, password), Exception);
        EXPECT_FALSE(RoleExists(login));
        EXPECT_EQ(RowsNamed(login), 0);
    }
    // Nor does the server take a password that is not encrypted.
    const QString login = Name(QStringLiteral("plain"));
    // Calls the server's function directly, past the program's own encryption of the password. The
    // error is an EPgError because admin is a plain connection and not a query of the program.
    EXPECT_THROW(admin.ExecParams(QStringLiteral("SELECT LwAdmCreateLogin($1, 'secret')"), {login}), EPgError);
    EXPECT_FALSE(RoleExists(login));
}

TEST_F(AdminUsers, a_duplicate_name_is_refused_and_a_failed_row_leaves_no_login_behind)
{
    const QString login = Name(QStringLiteral("dup"));
    CreateUser(*qa, {login, QStringLiteral("x"), QString(), QString(), 0, 0});
    EXPECT_TRUE(UserNameExists(*qa, login, 0));
    // Caught by hand and not with EXPECT_THROW, because the message the user sees is checked as
    // well.
    try {
        CreateUser(*qa, {login, QStringLiteral("x"), QString(), QString(), 0, 0});
        ADD_FAILURE() << "a second user of one name";
    } catch (const EQueryException& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("Пользователь уже есть!"))) << e.Message().toStdString();
    }
    // The row is the last thing written: when it is refused, the login and
    // the database user made before it in the same call are gone too.
    const QString other = Name(QStringLiteral("late"));
    admin.Exec(QStringLiteral("CREATE FUNCTION refuse_rows() RETURNS trigger LANGUAGE plpgsql AS "
                              "$$ BEGIN RAISE EXCEPTION 'refused'; END $$"));
    // A trigger that raises on any insert lets the steps before the row succeed and fails exactly
    // the last one.
    admin.Exec(QStringLiteral(
        "CREATE TRIGGER refuse_rows BEFORE INSERT ON UsrList FOR EACH ROW EXECUTE FUNCTION refuse_rows()"));
    EXPECT_THROW(CreateUser(*qa, {other, QStringLiteral("x"), QString(), QString(), 0, 0}), EQueryException);
    admin.Exec(QStringLiteral("DROP TRIGGER refuse_rows ON UsrList"));
    EXPECT_FALSE(RoleExists(other));
    EXPECT_EQ(RowsNamed(other), 0);
}

TEST_F(AdminUsers, a_new_user_may_take_the_rights_of_another)
{
    admin.Exec(QStringLiteral("INSERT INTO UsrList (UsrCode, UsrName) VALUES (7, 'model')"));
    // The conditions must match exactly two rights of DefRights, as the counts below build on two.
    admin.Exec(
        QStringLiteral("INSERT INTO UsrRights (DefCode, Usr, Kind, Value) SELECT RKey, 7, Kind, 'Да' FROM DefRights"
                       " WHERE Path='Вагебук' AND Name IN ('Запуск расчета', 'Общая настройка')"));
    const int code = CreateUser(*qa, {Name(QStringLiteral("copy")), QStringLiteral("x"), QString(), QString(), 0, 7});
    EXPECT_EQ(Int(QStringLiteral("SELECT count(*)::int FROM UsrRights WHERE Usr=%1 AND Value='Да'").arg(code)), 2);
    // Keys are the new rows' own.
    EXPECT_EQ(Int(QStringLiteral("SELECT count(DISTINCT UrKey)::int FROM UsrRights")), 4);
}

TEST_F(AdminUsers, a_login_for_a_row_without_one_keeps_the_rows_code_and_a_second_is_refused)
{
    // UslKey is an identity column that takes a given value only with OVERRIDING SYSTEM VALUE; the
    // fixed key 900 lets the test name the row. The user name comes from Name(), so that the login
    // made from it is dropped at the end.
    admin.Exec(
        QStringLiteral("INSERT INTO UsrList (UslKey, UsrCode, UsrName) OVERRIDING SYSTEM VALUE VALUES (900, 12, %1)")
            .arg(PgQuoteLiteral(Name(QStringLiteral("row")))));
    CreateLoginForRow(*qa, 900, QStringLiteral("x"));
    // Code 12 lies below the 5000 from which new users are numbered, so a row numbered anew would
    // show here.
    EXPECT_EQ(Int(QStringLiteral("SELECT UsrCode FROM UsrList WHERE UslKey=900")), 12);
    EXPECT_TRUE(LoginExists(*qa, made_.last()));
    try {
        CreateLoginForRow(*qa, 900, QStringLiteral("x"));
        ADD_FAILURE() << "a second login for one row";
    } catch (const EQueryException& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("Login уже есть!")));
    }
}

TEST_F(AdminUsers, a_login_that_is_a_user_of_a_database_is_not_dropped)
{
    const QString login = Name(QStringLiteral("keep"));
    CreateLogin(*qa, login, QStringLiteral("x"));
    // An empty answer means that nothing stands in the way of dropping the login.
    EXPECT_EQ(LoginDropRefusal(*qa, login), QString());
    AddDbUser(*qa, login);
    EXPECT_EQ(LoginDropRefusal(*qa, login),
              QStringLiteral("Есть пользователь ") + login + QStringLiteral(" на базе ") + db.Name());
    EXPECT_THROW(DropLogin(*qa, login), EQueryException);
    EXPECT_TRUE(RoleExists(login));
    // Another database of the server counts as much as this one.
    DropDbUser(*qa, login);
    // The right to connect is granted by hand, with no row in any list: that alone is enough to
    // make the login count as a user of that database.
    admin.Exec(QStringLiteral("GRANT CONNECT ON DATABASE postgres TO %1").arg(PgQuoteIdent(login)));
    EXPECT_EQ(LoginDropRefusal(*qa, login),
              QStringLiteral("Есть пользователь ") + login + QStringLiteral(" на базе postgres"));
    EXPECT_THROW(DropLogin(*qa, login), EQueryException);
    admin.Exec(QStringLiteral("REVOKE CONNECT ON DATABASE postgres FROM %1").arg(PgQuoteIdent(login)));
    DropLogin(*qa, login);
    EXPECT_FALSE(RoleExists(login));
}

TEST_F(AdminUsers, marked_logins_become_users_except_those_that_are_already)
{
    QStringList logins;
    for (int i = 0; i < 3; ++i) {
        logins << Name(QStringLiteral("bulk"));
        CreateLogin(*qa, logins.last(), QStringLiteral("x"));
    }
    // The middle login becomes a user of the database before the bulk call, without a row in
    // UsrList.
    AddDbUser(*qa, logins[1]);
    // The answer counts the logins that were added, not those passed in: two of three. The login
    // that was already a user is passed over entirely and gets no row either, as the next checks
    // show.
    EXPECT_EQ(AddUsersFromLogins(*qa, logins, true), 2);
    for (const QString& login : logins)
        EXPECT_TRUE(admin.ExecParams(QStringLiteral("SELECT LwIsDbUser($1)"), {login}).ValueAt(0, 0).toBool());
    EXPECT_EQ(RowsNamed(logins[0]), 1);
    EXPECT_EQ(RowsNamed(logins[1]), 0);
    // Running it again on the same list adds nobody, so a repeated call does no harm.
    EXPECT_EQ(AddUsersFromLogins(*qa, logins, true), 0);
}

TEST_F(AdminUsers, names_with_quotes_backslashes_and_cyrillic_are_names_not_statements)
{
    const QString login = Name(QStringLiteral("О'Н\\;--"));
    const int code = CreateUser(*qa, {login, QStringLiteral("x"), QString(), QStringLiteral("Ф'ИО"), 0, 0});
    EXPECT_TRUE(RoleExists(login));
    // The stored name must equal the one given, character for character; a quote doubled once too
    // often would show here. The drops below then have to find the role by that same name.
    EXPECT_EQ(Text(QStringLiteral("SELECT UsrName FROM UsrList WHERE UsrCode=%1").arg(code)), login);
    DropDbUser(*qa, login);
    DropLogin(*qa, login);
    EXPECT_FALSE(RoleExists(login));
}

TEST_F(AdminUsers, a_user_put_into_a_group_takes_the_groups_rights_on_the_server)
{
    const QString login = Name(QStringLiteral("member"));
    const int code = CreateUser(*qa, {login, QStringLiteral("x"), QString(), QString(), 0, 0});
    const int group = CreateGroup(*qa, Name(QStringLiteral("calc")), QString());
    // The right is given to the group's code and not to the user's, so the user can come by it
    // only through the group.
    admin.Exec(
        QStringLiteral("INSERT INTO UsrRights (DefCode, Usr, Kind, Value) SELECT RKey, %1, Kind, 'Да' FROM DefRights"
                       " WHERE Path='Вагебук' AND Name='Запуск расчета'")
            .arg(group));
    // Asks the server anew at each call, so the same question serves before the change, after it
    // and after its undoing.
    const auto calcs = [&] {
        return admin.ExecParams(QStringLiteral("SELECT LwRoleHeldHere($1, 'lw_zp_calcrun')"), {login})
            .ValueAt(0, 0)
            .toBool();
    };
    EXPECT_FALSE(calcs());
    const int key = Int(QStringLiteral("SELECT UslKey FROM UsrList WHERE UsrCode=%1").arg(code));
    TUserRow before = ReadUserRow(*qa, key);
    EXPECT_TRUE(before.HasLogin);
    EXPECT_EQ(before.GrpCode, 0);
    // SaveUserRow takes two rows, the one that was read and the one wanted, so the changes are
    // made on a copy and the first is left as it was.
    TUserRow after = before;
    after.GrpCode = group;
    after.ManageRights = true;
    after.ShrName = QStringLiteral("Кас'са");
    EXPECT_TRUE(SaveUserRow(*qa, before, after));
    EXPECT_TRUE(calcs());
    TUserRow read = ReadUserRow(*qa, key);
    EXPECT_EQ(read.GrpCode, group);
    EXPECT_TRUE(read.ManageRights);
    EXPECT_EQ(read.ShrName, QStringLiteral("Кас'са"));
    // Out of the group, out of its rights.
    TUserRow out = read;
    // Starts from the row read after the first save. The older one in before no longer matches the
    // table, and a save based on it would look like overwriting someone else's change.
    out.GrpCode = 0;
    EXPECT_TRUE(SaveUserRow(*qa, read, out));
    EXPECT_FALSE(calcs());
}

TEST_F(AdminUsers, a_row_changed_by_another_administrator_meanwhile_is_not_overwritten)
{
    admin.Exec(QStringLiteral("INSERT INTO UsrList (UslKey, UsrCode, UsrName, ShrName) OVERRIDING SYSTEM VALUE VALUES "
                              "(800, 30, 'row', 'Первый')"));
    const TUserRow before = ReadUserRow(*qa, 800);
    admin.Exec(QStringLiteral("UPDATE UsrList SET ShrName='Второй' WHERE UslKey=800"));
    // The two administrators change different columns, ShrName and Comm, and the save is still
    // refused. It answers false and does not throw.
    TUserRow after = before;
    after.Comm = QStringLiteral("мой");
    EXPECT_FALSE(SaveUserRow(*qa, before, after));
    // Nothing after the slash means that Comm was not written either: a refused save writes none
    // of its columns.
    EXPECT_EQ(Text(QStringLiteral("SELECT ShrName || '/' || COALESCE(Comm, '') FROM UsrList WHERE UslKey=800")),
              QStringLiteral("Второй/"));
}

TEST_F(AdminUsers, a_clerk_makes_no_login_and_no_user)
{
    TestRole clerk(admin, QStringLiteral("clerk"));
    auto c = Open(QStringLiteral("C"), clerk.Name());
    TLwQuery q(c.get());
    const QString login = Name(QStringLiteral("sneak"));
    // The three calls reach the server in the clerk's own session, so it is his rights that are
    // tested. The last one names the clerk himself: he cannot add even his own login.
    EXPECT_THROW(CreateLogin(q, login, QStringLiteral("x")), EQueryException);
    EXPECT_THROW(CreateUser(q, {login, QStringLiteral("x"), QString(), QString(), 0, 0}), EQueryException);
    EXPECT_THROW(AddDbUser(q, clerk.Name()), EQueryException);
    EXPECT_FALSE(RoleExists(login));
    c.reset();
}

TEST_F(AdminUsers, two_administrators_adding_users_at_once_get_different_codes)
{
    // Keeps what CreateUser does uncommitted, and with it the lock on the list, until Commit
    // below. Without it the first call would be over before the second began, and the two would
    // never meet.
    PgTransaction ta(a->Connection());
    const int first = CreateUser(*qa, {Name(QStringLiteral("one")), QStringLiteral("x"), QString(), QString(), 0, 0});
    // B waits on A's lock of the list and, once A has committed, takes the
    // next code.
    PgConnection cb;
    cb.Open(db.Params());
    const QString hash = EncryptLoginPassword(*qa, made_.last(), QStringLiteral("y"));
    const QString login = Name(QStringLiteral("two"));
    int second = 0;
    // The statement blocks until A commits, and the commit is made by this thread, so waiting here
    // would never end. The thread sends its statement on cb, while this one goes on with admin and
    // A.
    QThread* waiter = QThread::create([&] {
        second = cb.ExecParams(QStringLiteral("SELECT LwAdmCreateUser($1, $2, '', '', 0, 0)"), {login, hash})
                     .ValueAt(0, 0)
                     .toInt();
    });
    waiter->start();
    // Polls every 10 milliseconds until the server shows B's session waiting for a lock, so that A
    // commits only when the two really collide. After 10 seconds it goes on regardless, so that A
    // commits and B can finish.
    const QDeadlineTimer deadline(10000);
    while (Int(QStringLiteral("SELECT count(*)::int FROM pg_locks WHERE NOT granted AND pid=%1").arg(cb.BackendPid()))
               == 0
           && !deadline.hasExpired())
        QThread::msleep(10);
    ta.Commit();
    // Must come before second is read, and before cb, login and hash, which the thread uses by
    // reference, go out of scope.
    waiter->wait();
    delete waiter;
    EXPECT_EQ(first, 5000);
    // Had B chosen its code without waiting, it could not have seen A's uncommitted row and would
    // have come to 5000 as well.
    EXPECT_EQ(second, 5001);
}

// --- an administrator who is not the superuser ---

// The administrator works through the program's calls in a session of his
// own login, a member of lw_admins and nothing more.
class AdminUsersNotSuper : public AdminUsers {
protected:
    void SetUp() override
    {
        // The base class comes first, because the administrator's role is made through admin and
        // his session needs the database.
        AdminUsers::SetUp();
        adm_ = std::make_unique<SuiteAdmin>(admin, QStringLiteral("usradm"), QStringLiteral("ADM"), db.Params());
    }
    void TearDown() override
    {
        // Goes before the base class's TearDown. Within the object the query goes first, then the
        // session, then the role, the reverse of the order in which they are declared.
        adm_.reset();
        AdminUsers::TearDown();
    }
    bool IsMember(const QString& login, const QString& role)
    {
        // MEMBER also counts a membership that comes through another role.
        return admin.ExecParams(QStringLiteral("SELECT pg_has_role($1, $2, 'MEMBER')::int"), {login, role})
                   .ValueAt(0, 0)
                   .toInt()
               == 1;
    }
    // A row of the users' list marked as a group, named after a role the
    // suite did not make.
    int ListAsGroup(const QString& role)
    {
        // Takes the next code of the groups' range: with no group there yet, 21383 + 1 gives
        // 21384, the next call gives 21385. The row is written directly, past CreateGroup, so the
        // list says group while nothing else does.
        return admin
            .ExecParams(QStringLiteral("INSERT INTO UsrList (UsrCode, UsrName, ShrName, IsGrp, Del)"
                                       " VALUES ((SELECT COALESCE(MAX(UsrCode), 21383) + 1 FROM UsrList"
                                       " WHERE UsrCode >= 21384), $1, 'grp', 1, 0) RETURNING UsrCode"),
                        {role})
            .ValueAt(0, 0)
            .toInt();
    }

    std::unique_ptr<SuiteAdmin> adm_;
};

TEST_F(AdminUsersNotSuper, only_a_group_the_suite_made_is_granted_never_a_role_of_the_server)
{
    const QString login = Name(QStringLiteral("grpuser"));
    const int code = CreateUser(adm_->Query(), {login, QStringLiteral("x"), QString(), QString(), 0, 0});
    TestRole foreign(admin, QStringLiteral("appowner"), QStringLiteral("NOLOGIN"));
    TestRole powerful(admin, QStringLiteral("apppower"), QStringLiteral("NOLOGIN"));
    admin.Exec(QStringLiteral("GRANT pg_read_server_files TO %1").arg(PgQuoteIdent(powerful.Name())));
    // Roles of the server, roles of the suite that are not groups, a plain role of somebody else,
    // and one that looks plain but is a member of pg_read_server_files. The row from ListAsGroup
    // must help none of them.
    for (const QString& role :
         {QStringLiteral("pg_execute_server_program"), QStringLiteral("pg_read_all_data"), QStringLiteral("lw_admins"),
          QStringLiteral("lw_zp_calcrun"), foreign.Name(), powerful.Name()}) {
        const int group = ListAsGroup(role);
        EXPECT_THROW(SetUserGroup(adm_->Query(), code, group), EQueryException) << role.toStdString();
        EXPECT_FALSE(IsMember(login, role)) << role.toStdString();
    }
    EXPECT_FALSE(IsMember(adm_->Name(), QStringLiteral("pg_execute_server_program")));
    // Nor is another's role taken over by making a group of its name.
    EXPECT_THROW(CreateGroup(adm_->Query(), foreign.Name(), QString()), EQueryException);

    // The counterpart of the refusals: a group made through CreateGroup is granted by the same
    // call, and code 0 takes it away again.
    const QString own = Name(QStringLiteral("kassa"));
    const int group = CreateGroup(adm_->Query(), own, QString());
    SetUserGroup(adm_->Query(), code, group);
    EXPECT_TRUE(IsMember(login, own));
    SetUserGroup(adm_->Query(), code, 0);
    EXPECT_FALSE(IsMember(login, own));
}

TEST_F(AdminUsersNotSuper, the_plain_groups_of_an_earlier_version_stay_groups_and_nothing_else_becomes_one)
{
    const QString login = Name(QStringLiteral("oldmember"));
    const int code = CreateUser(adm_->Query(), {login, QStringLiteral("x"), QString(), QString(), 0, 0});
    // What an earlier version left: a group role with its row, and a row
    // naming a role of the server.
    const QString old = Name(QStringLiteral("oldgroup"));
    // Made with a bare CREATE ROLE, so that before the upgrade only its row in the list ties it to
    // the suite.
    admin.Exec(QStringLiteral("CREATE ROLE %1 NOLOGIN").arg(PgQuoteIdent(old)));
    const int oldGroup = ListAsGroup(old);
    const int serverRole = ListAsGroup(QStringLiteral("pg_execute_server_program"));
    UpgradeFrom(admin, QStringLiteral("971_admin_grouproles.sql"));
    // After the upgrade the same call accepts the old group and still refuses the server's role,
    // although both rows were written in the same way.
    SetUserGroup(adm_->Query(), code, oldGroup);
    EXPECT_TRUE(IsMember(login, old));
    EXPECT_THROW(SetUserGroup(adm_->Query(), code, serverRole), EQueryException);
    EXPECT_FALSE(IsMember(login, QStringLiteral("pg_execute_server_program")));
}

TEST_F(AdminUsersNotSuper, a_password_is_changed_only_for_the_login_of_a_user_of_this_database)
{
    const QString user = Name(QStringLiteral("pwuser"));
    CreateUser(adm_->Query(), {user, QStringLiteral("old"), QString(), QString(), 0, 0});
    SetLoginPassword(adm_->Query(), user, QStringLiteral("new"));
    EXPECT_TRUE(Connects(user, QStringLiteral("new")));

    // Logins of the server that are no plain users of this database: one
    // of another application, one that owns a table here, one that may
    // create databases, one in a role of the server; each listed as a user
    // where the list is what would let it through.
    TestRole other(admin, QStringLiteral("pwother"), QStringLiteral("LOGIN PASSWORD 'keep'"));
    TestRole owner(admin, QStringLiteral("pwowner"), QStringLiteral("LOGIN PASSWORD 'keep'"));
    TestRole creator(admin, QStringLiteral("pwcreate"), QStringLiteral("LOGIN CREATEDB PASSWORD 'keep'"));
    TestRole reader(admin, QStringLiteral("pwreader"), QStringLiteral("LOGIN PASSWORD 'keep'"));
    admin.Exec(QStringLiteral("CREATE TABLE tappdata (id int); ALTER TABLE tappdata OWNER TO %1;"
                              "GRANT pg_read_all_data TO %2")
                   .arg(PgQuoteIdent(owner.Name()), PgQuoteIdent(reader.Name())));
    // MAX(UsrCode) + 1 needs a row to count from, which the user made at the start provides. The
    // login of the other application is left out, since a login without a row is its own case.
    for (const TestRole* role : {&owner, &creator, &reader})
        admin.ExecParams(QStringLiteral("INSERT INTO UsrList (UsrCode, UsrName, ShrName, IsGrp, Del)"
                                        " VALUES ((SELECT MAX(UsrCode) + 1 FROM UsrList), $1, 'x', 0, 0)"),
                         {role->Name()});
    for (const TestRole* role : {&other, &owner, &creator, &reader}) {
        EXPECT_THROW(SetLoginPassword(adm_->Query(), role->Name(), QStringLiteral("taken")), EQueryException)
            << role->Name().toStdString();
        // The old password must still work: a call that threw after changing it would otherwise go
        // unnoticed.
        EXPECT_TRUE(Connects(role->Name(), QStringLiteral("keep"))) << role->Name().toStdString();
    }
    // The server drops no role that still owns a table, and the owner's role goes at the end of
    // this test.
    admin.Exec(QStringLiteral("DROP TABLE tappdata"));
}

// Another application on the same server: its own database with a secret
// table, its owner, a reader granted the table by name and a clerk whose
// rights come through the application's group. The administrator lists
// both in the users' list himself (he writes the list) and names the
// application's table, and one of its own schema in this database, as
// referring tables: nothing of the application's is touched.
TEST_F(AdminUsersNotSuper, another_applications_logins_and_tables_stay_out_of_reach)
{
    TestRole appOwner(admin, QStringLiteral("appown"), QStringLiteral("NOLOGIN"));
    TestRole appGroup(admin, QStringLiteral("appgrp"), QStringLiteral("NOLOGIN"));
    TestRole reader(admin, QStringLiteral("appread"), QStringLiteral("LOGIN PASSWORD 'keep'"));
    TestRole clerk(admin, QStringLiteral("appclerk"), QStringLiteral("LOGIN PASSWORD 'keep'"));
    // Takes both out of lw_users, so that the later check on that membership shows whether
    // AddDbUser gave it to them.
    admin.Exec(
        QStringLiteral("REVOKE lw_users FROM %1, %2").arg(PgQuoteIdent(reader.Name()), PgQuoteIdent(clerk.Name())));
    // Declared after the roles and so destroyed before them: the database is dropped while
    // appOwner, who owns it, still exists. The other way round the server would refuse to drop the
    // role.
    ServerDatabases server;
    const QString appDb = server.Made(Name(QStringLiteral("lwt_otherapp")));
    server.Admin().Exec(
        QStringLiteral("CREATE DATABASE %1 OWNER %2").arg(PgQuoteIdent(appDb), PgQuoteIdent(appOwner.Name())));
    {
        PgConnection app;
        app.Open(TestDatabase::ServerParams(appDb));
        // Under SET ROLE the table belongs to the application's owner and the grants on it are
        // his. RESET ROLE comes before the last grant, which puts the clerk into the group. So the
        // reader holds SELECT by name and the clerk only through his group.
        app.Exec(QStringLiteral("SET ROLE %1; CREATE TABLE secret (v text); INSERT INTO secret VALUES ('тайна');"
                                "GRANT SELECT ON secret TO %2; GRANT SELECT ON secret TO %3; RESET ROLE;"
                                "GRANT %3 TO %4")
                     .arg(PgQuoteIdent(appOwner.Name()), PgQuoteIdent(reader.Name()), PgQuoteIdent(appGroup.Name()),
                          PgQuoteIdent(clerk.Name())));
    }
    // Reads the application's secret as the login, over the network.
    const auto readsSecret = [&](const QString& login, const QString& password) {
        // Takes the parameters for this database and points them at the application's. False
        // covers a refused connection as well as a refused SELECT.
        PgParams params = db.NetworkParams(login, password);
        params[QStringLiteral("dbname")] = appDb;
        try {
            PgConnection c;
            c.Open(params);
            return c.Exec(QStringLiteral("SELECT v FROM secret")).TextAt(0, 0) == QStringLiteral("тайна");
        } catch (const std::exception&) {
            return false;
        }
    };
    // Makes sure that the reader gets at the secret before anything is tried; otherwise the checks
    // on his password below would have nothing to compare with.
    ASSERT_TRUE(readsSecret(reader.Name(), QStringLiteral("keep")));
    admin.Exec(QStringLiteral("CREATE SCHEMA otherapp AUTHORIZATION %1; CREATE TABLE otherapp.keys (code int);"
                              "CREATE TABLE public.appkeys (code int); ALTER TABLE otherapp.keys OWNER TO %1;"
                              "ALTER TABLE public.appkeys OWNER TO %1")
                   .arg(PgQuoteIdent(appOwner.Name())));

    // A plain connection under the administrator's login, beside his session of the program: what
    // he writes by hand here passes none of the program's own checks.
    PgParams hisParams = db.Params();
    hisParams[QStringLiteral("user")] = adm_->Name();
    PgConnection his;
    his.Open(hisParams);
    for (const TestRole* login : {&reader, &clerk})
        his.ExecParams(QStringLiteral("INSERT INTO UsrList (UsrCode, UsrName, ShrName, IsGrp, Del)"
                                      " VALUES ((SELECT COALESCE(MAX(UsrCode), 0) + 1 FROM UsrList), $1, 'x', 0, 0)"),
                       {login->Name()});
    // Nor can he record a login as the suite's by hand.
    EXPECT_THROW(his.Exec(QStringLiteral("GRANT lw_logins TO %1").arg(PgQuoteIdent(reader.Name()))), EPgError);

    TLwQuery& q = adm_->Query();
    const int clerkCode =
        admin.ExecParams(QStringLiteral("SELECT UsrCode FROM UsrList WHERE UsrName = $1"), {clerk.Name()})
            .ValueAt(0, 0)
            .toInt();
    // made_.last() in the check of the clerk's membership below is this group's name, so no other
    // Name() call may come in between.
    const int group = CreateGroup(q, Name(QStringLiteral("kassa")), QString());
    for (const TestRole* login : {&reader, &clerk}) {
        const std::string name = login->Name().toStdString();
        EXPECT_THROW(SetLoginPassword(q, login->Name(), QStringLiteral("taken")), EQueryException) << name;
        EXPECT_THROW(DropLogin(q, login->Name()), EQueryException) << name;
        EXPECT_THROW(AddDbUser(q, login->Name()), EQueryException) << name;
        EXPECT_TRUE(RoleExists(login->Name())) << name;
        EXPECT_FALSE(IsMember(login->Name(), QStringLiteral("lw_users"))) << name;
    }
    EXPECT_THROW(SetUserGroup(q, clerkCode, group), EQueryException);
    EXPECT_FALSE(IsMember(clerk.Name(), made_.last()));
    // The old password still opens the application's data and the new one does not, seen from the
    // application's side and not from the error alone.
    EXPECT_TRUE(readsSecret(reader.Name(), QStringLiteral("keep")));
    EXPECT_FALSE(readsSecret(reader.Name(), QStringLiteral("taken")));

    // Names one table with its schema and one without, as both forms lead to a table that belongs
    // to the application.
    his.Exec(QStringLiteral("INSERT INTO LwDepend (SrcTbl, SrcCol, DstTbl, DstCol) VALUES"
                            " ('ZpEmp', 'KeyEmp', 'otherapp.keys', 'code'), ('ZpEmp', 'KeyEmp', 'appkeys', 'code')"));
    // The cast to regclass fails when a table does not exist, so the zero cannot come from a
    // misspelt name.
    EXPECT_EQ(Int(QStringLiteral("SELECT count(*)::int FROM pg_trigger WHERE tgrelid IN"
                                 " ('otherapp.keys'::regclass, 'public.appkeys'::regclass)")),
              0);
    his.Exec(QStringLiteral("DELETE FROM LwDepend WHERE DstCol = 'code'"));
    // Both tables and the schema belong to appOwner and must be gone before his role is dropped.
    admin.Exec(QStringLiteral("DROP SCHEMA otherapp CASCADE; DROP TABLE public.appkeys"));
}

// --- who may connect ---

bool ConnectsTo(const TestDatabase& database, const QString& login, const QString& password)
{
    try {
        PgConnection c;
        c.Open(database.NetworkParams(login, password));
        // Goes a step further than Connects: a login that gets in but may not read the users' list
        // counts as kept out too.
        c.Exec(QStringLiteral("SELECT count(*) FROM UsrList"));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

TEST_F(AdminUsersNotSuper, a_database_lets_connect_only_its_own_users_and_the_administrators)
{
    const QString password = QStringLiteral("пароль");
    const QString userA = Name(QStringLiteral("usera"));
    CreateUser(adm_->Query(), {userA, password, QString(), QString(), 0, 0});
    // A clerk of database B on the same server.
    TestDatabase second;
    const QString userB = Name(QStringLiteral("userb"));
    admin.Exec(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD 'пароль'").arg(PgQuoteIdent(userB)));
    second.Connection().ExecParams(QStringLiteral("SELECT LwAddUser($1, 'Клерк Б')"), {userB});
    // The administrator needs a password here because ConnectsTo comes in over the network with
    // one.
    admin.Exec(QStringLiteral("ALTER ROLE %1 PASSWORD 'пароль'").arg(PgQuoteIdent(adm_->Name())));
    // Before the upgrade any login of the server gets into A.
    EXPECT_TRUE(ConnectsTo(db, userB, password));

    // The right to connect belongs to each database by itself, so both are upgraded before the
    // logins are tried crosswise.
    UpgradeFrom(admin, QStringLiteral("973_security_databaseconnect.sql"));
    UpgradeFrom(second.Connection(), QStringLiteral("973_security_databaseconnect.sql"));
    EXPECT_TRUE(ConnectsTo(db, userA, password));
    EXPECT_TRUE(ConnectsTo(db, adm_->Name(), password));
    EXPECT_FALSE(ConnectsTo(db, userB, password));
    EXPECT_TRUE(ConnectsTo(second, userB, password));
    EXPECT_FALSE(ConnectsTo(second, userA, password));
    // aclexplode gives one row for each right granted on the database; grantee 0 stands for
    // PUBLIC, that is, any login of the server.
    const QString publicConnect =
        QStringLiteral("SELECT count(*)::int FROM pg_database d, aclexplode(d.datacl) a"
                       " WHERE d.datname = current_database() AND a.grantee = 0 AND a.privilege_type = 'CONNECT'");
    EXPECT_EQ(Int(publicConnect), 0);

    // A login the administrator makes a user later gets in, also through
    // the command of a server without the administrator's program.
    const QString later = Name(QStringLiteral("later"));
    CreateUser(adm_->Query(), {later, password, QString(), QString(), 0, 0});
    EXPECT_TRUE(ConnectsTo(db, later, password));
    admin.ExecParams(QStringLiteral("SELECT LwAddUser($1, 'Клерк А и Б')"), {userB});
    EXPECT_TRUE(ConnectsTo(db, userB, password));
}

TEST_F(AdminUsersNotSuper, a_user_taken_away_loses_his_open_sessions_here_and_cannot_come_back)
{
    // Needed first: before the upgrade any login of the server may connect, and the removed user
    // would get back in by that right.
    UpgradeFrom(admin, QStringLiteral("973_security_databaseconnect.sql"));
    const QString password = QStringLiteral("x");
    const QString login = Name(QStringLiteral("gone"));
    CreateUser(adm_->Query(), {login, password, QString(), QString(), 0, 0});
    // He is a user of a second database as well, where he stays.
    TestDatabase second;
    second.Connection().ExecParams(QStringLiteral("SELECT LwAddUser($1, 'Клерк')"), {login});
    PgConnection here;
    here.Open(db.NetworkParams(login, password));
    PgConnection there;
    there.Open(second.NetworkParams(login, password));
    // Read while the session is alive, because the wait below needs it once the session has been
    // ended.
    const int pid = here.BackendPid();

    DropDbUser(adm_->Query(), login);
    // Waits for the session's server process to go, so that the next statement does not run ahead
    // of its end.
    AwaitSessionEnd(pid);
    EXPECT_THROW(here.Exec(QStringLiteral("SELECT count(*) FROM UsrList")), std::exception);
    EXPECT_FALSE(ConnectsTo(db, login, password));
    // The login and its session in the second database live on: DropDbUser takes the user out of
    // one database and does not drop the role.
    EXPECT_NO_THROW(there.Exec(QStringLiteral("SELECT count(*) FROM UsrList")));
    EXPECT_TRUE(ConnectsTo(second, login, password));
    there.Close();
}

} // namespace
