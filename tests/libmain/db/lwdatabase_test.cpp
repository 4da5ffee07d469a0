/*
 * Tests the database layer against a real PostgreSQL server: connecting and reading the user's
 * facts, running statements through TLwQuery and the RunQuery family, and recovering from a lost
 * session. DbCoreTest prepares users and roles through an admin connection, and WrapperTest adds
 * an open database, a query on it and dialogs that answer by themselves. A session is lost on
 * purpose by having admin terminate its server process; the next statement then raises the
 * reconnect question, whose answer the test has set beforehand. Results are mostly checked from
 * the admin side, which sees only what was committed.
 */
#include "libmain/db/equeryexception.h"
#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/db/slowquerylog.h"
#include "platform/dialogs.h"
#include "platform/pg/pgerror.h"
#include "tests/support/casenames.h"
#include "tests/support/testdatabase.h"
#include "tests/support/testrole.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {

// Base of the tests here: a test database, the admin connection to it, and helpers to register
// users and build connections for them.
class DbCoreTest : public ::testing::Test {
protected:
    TestDatabase db;
    // Refers into db, so db must be declared first.
    PgConnection& admin = db.Connection();

    // Returns the database closed, so a test can still change settings such as ErrOnNoUsr before
    // Open. Only the user is replaced in the parameters; everything else is that of the test
    // database.
    std::unique_ptr<TLwDatabase> Make(const QString& login, const QString& name = QStringLiteral("Database"))
    {
        auto d = std::make_unique<TLwDatabase>();
        d->SetDatabaseName(name);
        d->UsrExist = true;
        PgParams p = db.Params();
        p[QStringLiteral("user")] = login;
        d->SetConnectParams(p);
        return d;
    }

    // Comm and EmpCode are derived from the code, so tests can expect them without passing them:
    // code 7 gives "Комм 7" and 70. An empty shr is stored as NULL.
    void AddUser(int code, const QString& name, int del = 0, int isGrp = 0, const QString& shr = QString())
    {
        admin.ExecParams(QStringLiteral("INSERT INTO UsrList (UsrCode, UsrName, ShrName, Del, IsGrp, Comm, EmpCode)"
                                        " VALUES ($1, $2, $3, $4, $5, $6, $7)"),
                         {code, name, shr.isEmpty() ? QVariant() : QVariant(shr), del, isGrp,
                          QStringLiteral("Комм %1").arg(code), code * 10});
    }
};

TEST_F(DbCoreTest, connects_a_registered_user_and_reads_the_session_facts)
{
    TestRole user(admin, QStringLiteral("lwt_usr"));
    // Registered in upper case while the role logs in under its own spelling: the user must be
    // found regardless of case.
    AddUser(7, user.Name().toUpper(), 0, 0, QStringLiteral("ivan"));
    auto d = Make(user.Name());
    d->Open();
    EXPECT_EQ(d->UsrCode, 7);
    EXPECT_EQ(d->UserCode(), 7);
    EXPECT_EQ(d->ShrName, QStringLiteral("ivan"));
    EXPECT_EQ(d->UsrComm, QStringLiteral("Комм 7"));
    EXPECT_EQ(d->EmpCode.toInt(), 70);
    EXPECT_EQ(d->SqlUserName, user.Name());
    EXPECT_GT(d->SqlUserId, 0);
    EXPECT_EQ(d->DbName, db.Name());
    EXPECT_EQ(d->Spid, d->Connection().BackendPid());
    // the start of its server process, as the server's activity view has it
    EXPECT_TRUE(
        admin
            .ExecParams(QStringLiteral("SELECT abs(extract(epoch FROM backend_start::timestamp - $2::timestamp))"
                                       " < 0.002 FROM pg_stat_activity WHERE pid = $1"),
                        {d->Spid, QVariant::fromValue(d->LoginTime)})
            .ValueAt(0, 0)
            .toBool());
    EXPECT_TRUE(d->ServerVersionText.startsWith(QLatin1String("PostgreSQL")));
    EXPECT_FALSE(d->ServerName.isEmpty());
    EXPECT_FALSE(d->IsAdmin);
    EXPECT_TRUE(d->UsrExist);
    EXPECT_TRUE(d->RightsExist);
    EXPECT_TRUE(d->EmpCodeExist && d->ShrNameExist && d->IsGrpExist && d->CommExist);
    EXPECT_FALSE(d->EmpCodeIsGuid);
    // The role belongs to no group, which reads as zero in both the role's id and the code.
    EXPECT_EQ(d->GId, 0);
    EXPECT_EQ(d->GrpCode, 0);
}

// The first pass finds no row for the login, the second a row with Del = 1. Both must end in the
// same message, so a deleted user counts as an unknown one.
TEST_F(DbCoreTest, refuses_an_unregistered_or_deleted_user_and_closes_the_connection)
{
    TestRole user(admin, QStringLiteral("lwt_usr"));
    for (bool deleted : {false, true}) {
        if (deleted)
            AddUser(8, user.Name(), 1);
        auto d = Make(user.Name());
        try {
            d->Open();
            FAIL() << "connected";
        } catch (const EQueryException& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Пользователь %1 не зарегистрирован").arg(user.Name()));
        }
        // The server itself accepted the login; it is Open that refuses, and it must not leave the
        // session open behind the exception.
        EXPECT_FALSE(d->Connected());
    }
}

TEST_F(DbCoreTest, takes_the_group_from_the_role_that_usrlist_lists_as_a_group)
{
    TestRole user(admin, QStringLiteral("lwt_usr"));
    // The user belongs to two roles, and this one comes first by name. A choice by order would
    // take it; only the IsGrp mark in UsrList makes lwt_z_grp the group.
    TestRole other(admin, QStringLiteral("lwt_a_other"), QStringLiteral("NOLOGIN"));
    TestRole group(admin, QStringLiteral("lwt_z_grp"), QStringLiteral("NOLOGIN"));
    admin.Exec(QStringLiteral("GRANT %1 TO %2").arg(PgQuoteIdent(other.Name()), PgQuoteIdent(user.Name())));
    admin.Exec(QStringLiteral("GRANT %1 TO %2").arg(PgQuoteIdent(group.Name()), PgQuoteIdent(user.Name())));
    AddUser(9, user.Name());
    AddUser(21385, group.Name(), 0, 1);
    auto d = Make(user.Name());
    d->Open();
    EXPECT_EQ(d->GName, group.Name());
    // GId is the role's oid on the server, while GrpCode below is the group's UsrCode in UsrList.
    EXPECT_EQ(
        d->GId,
        admin.Exec(QStringLiteral("SELECT oid::int FROM pg_roles WHERE rolname = %1").arg(PgQuoteLiteral(group.Name())))
            .ValueAt(0, 0)
            .toInt());
    EXPECT_EQ(d->GrpCode, 21385);
    EXPECT_EQ(d->GrpName, group.Name());
    // IsGrp speaks of the user's own row, not of the group found for him.
    EXPECT_FALSE(d->IsGrp);
}

TEST_F(DbCoreTest, counts_superusers_and_members_of_lw_admins_as_administrators)
{
    TestRole user(admin, QStringLiteral("lwt_adm"));
    AddUser(10, user.Name());
    admin.Exec(QStringLiteral("GRANT lw_admins TO %1").arg(PgQuoteIdent(user.Name())));
    auto d = Make(user.Name());
    d->Open();
    EXPECT_TRUE(d->IsAdmin);
    EXPECT_EQ(d->GId, 0) << "the administrators' role is no group";

    auto super = Make(admin.User(), QStringLiteral("Super"));
    // The admin login has no UsrList row here, so Open would refuse it otherwise; it connects with
    // UsrCode 0.
    super->ErrOnNoUsr = false;
    super->Open();
    EXPECT_TRUE(super->IsAdmin);
    EXPECT_EQ(super->UsrCode, 0);
}

// Counts the rows LwProcInfoLive shows for a server process: 1 while it is registered and running,
// 0 once it has ended. The connection is passed in because the session asked about may be dead
// already.
int LiveRows(PgConnection& c, int pid)
{
    return c.ExecParams(QStringLiteral("SELECT count(*)::int FROM LwProcInfoLive WHERE SpId = $1"), {pid})
        .ValueAt(0, 0)
        .toInt();
}

TEST_F(DbCoreTest, registers_a_server_process_once_and_shows_only_live_ones)
{
    // No server process has a negative number, so this row stands for one that ended without
    // clearing up after itself.
    admin.Exec(QStringLiteral("INSERT INTO LwProcInfo (SpId, LoginTime, BackendStart) VALUES (-5, now(), now())"));
    TestRole user(admin, QStringLiteral("lwt_ses"));
    AddUser(11, user.Name());
    auto d = Make(user.Name());
    d->Open();
    const int pid = d->Spid;
    EXPECT_EQ(LiveRows(admin, pid), 1);
    // Open has registered the session already; a second registration by the same process must
    // leave its single row single.
    RunQueryLines(&d->Query(), false, {QStringLiteral("SELECT LwRegisterSession('1.0', NULL, 'host')")});
    EXPECT_EQ(admin.ExecParams(QStringLiteral("SELECT count(*)::int FROM LwProcInfo WHERE SpId = $1"), {pid})
                  .ValueAt(0, 0)
                  .toInt(),
              1);
    EXPECT_EQ(admin.Exec(QStringLiteral("SELECT count(*)::int FROM LwProcInfo WHERE SpId = -5")).ValueAt(0, 0).toInt(),
              0)
        << "a row of a finished process is cleared";

    auto second = Make(admin.User(), QStringLiteral("Second"));
    second->ErrOnNoUsr = false;
    second->Open();
    const int secondPid = second->Spid;
    EXPECT_EQ(LiveRows(admin, secondPid), 1);
    // The second argument makes the server wait up to 5000 ms until the process is gone, so the
    // next line does not race with its end. The tests below that lose a session rely on the same
    // wait.
    admin.ExecParams(QStringLiteral("SELECT pg_terminate_backend($1, 5000)"), {secondPid});
    // Nobody has registered since the process ended, so it is LwProcInfoLive itself that leaves
    // the finished process out.
    EXPECT_EQ(LiveRows(admin, secondPid), 0);
}

// Stands in for the user. Confirmations are noted in questions and answered with the preset
// answer; every other message goes to errors and is closed with OK. The remaining dialogs behave
// as if cancelled.
class AnsweringDialogs : public IDialogs {
public:
    // No by default, so a test that wants the reconnection must ask for it.
    int answer = mrNo;
    QStringList questions;
    QStringList errors;
    int MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons, const QString&) override
    {
        if (type == TMsgDlgType::Confirmation) {
            questions << text;
            return answer;
        }
        errors << text;
        return mrOk;
    }
    bool InputQuery(const QString&, const QString&, QString&) override { return false; }
    QString OpenFileName(const QString&, const QString&, const QString&) override { return {}; }
    QString SaveFileName(const QString&, const QString&, const QString&) override { return {}; }
    QString ChooseFolder(const QString&, const QString&) override { return {}; }
};

// Adds what a program has at hand: an open database named "Work", a query bound to it by name, and
// the dialogs replaced. A test sets dialogs.answer before it breaks the connection.
class WrapperTest : public DbCoreTest {
protected:
    void SetUp() override
    {
        // Installed before Open, so that a question raised while connecting lands here too.
        previous = SetDialogs(&dialogs);
        conn = Make(admin.User(), QStringLiteral("Work"));
        conn->ErrOnNoUsr = false;
        conn->Open();
        // The query finds its database by name, in any letter case, so conn must have its name by
        // now.
        q = std::make_unique<TLwQuery>(QStringLiteral("work"));
    }
    // The replacement is a member of the fixture and is about to be destroyed; the global pointer
    // must not outlive it.
    void TearDown() override { SetDialogs(previous); }

    // Asks from another session, so rows of an open transaction on conn are not counted.
    int Count(const QString& table)
    {
        return admin.Exec(QStringLiteral("SELECT count(*)::int FROM ") + table).ValueAt(0, 0).toInt();
    }

    AnsweringDialogs dialogs;
    IDialogs* previous = nullptr;
    std::unique_ptr<TLwDatabase> conn;
    // Declared after conn and therefore destroyed before the database it works on.
    std::unique_ptr<TLwQuery> q;
};

TEST_F(WrapperTest, turns_a_statement_error_into_a_query_exception_with_its_native_code_and_text)
{
    const QStringList sql{QStringLiteral("SELEC 1"), QStringLiteral("FROM nowhere")};
    q->SetSql(sql);
    try {
        RunQuery(q.get(), false);
        FAIL() << "no error";
    } catch (const EQueryException& e) {
        EXPECT_EQ(e.NativeCode(), NativeError::kSyntax);
        EXPECT_EQ(e.SqlState(), QStringLiteral("42601"));
        EXPECT_EQ(e.DatabaseName(), QStringLiteral("Work"));
        // The exception carries the text as the lines that were set, not joined into one string.
        EXPECT_EQ(e.Sql(), sql);
        EXPECT_TRUE(e.Message().contains(QLatin1String("SELEC")));
    }
    q->SetSql({QStringLiteral("SELECT * FROM missing_table")});
    try {
        RunQuery(q.get(), true);
        FAIL() << "no error";
    } catch (const EQueryException& e) {
        EXPECT_EQ(e.NativeCode(), NativeError::kUndefinedObject);
    }
    // Errors of the statement itself must not be taken for a lost connection, which would raise
    // the reconnect question.
    EXPECT_TRUE(dialogs.questions.isEmpty());
}

// Reconnecting does not hide the failure of an executed statement: the caller still gets the
// exception, finds a working session and decides himself whether to run it again.
TEST_F(WrapperTest, asks_to_reconnect_after_a_lost_connection_and_reconnects_on_yes)
{
    const int oldPid = conn->Spid;
    admin.ExecParams(QStringLiteral("SELECT pg_terminate_backend($1, 5000)"), {oldPid});
    dialogs.answer = mrYes;
    q->SetSql({QStringLiteral("CREATE TEMP TABLE t1 (a int)")});
    try {
        RunQuery(q.get(), false);
        FAIL() << "the statement's error must leave the wrapper";
    } catch (const EQueryException& e) {
        EXPECT_EQ(e.NativeCode(), NativeError::kConnectionLost);
    }
    EXPECT_EQ(dialogs.questions, QStringList{QStringLiteral("Соединимся снова?")});
    EXPECT_FALSE(conn->Lost);
    EXPECT_FALSE(conn->Reconnecting);
    // The same text is still in the query and now runs on the new session.
    RunQuery(q.get(), false);
    EXPECT_NE(conn->Spid, oldPid);
    EXPECT_EQ(LiveRows(admin, conn->Spid), 1) << "the new server process is registered";
}

// Rows 1 and 2 die with the old server process. If row 3 then ran on the new session it would be
// committed alone, half of a lost transaction. So after the loss each statement and the Commit are
// refused, and only a new StartTransaction makes the database usable again.
TEST_F(WrapperTest, after_reconnecting_inside_a_transaction_runs_nothing_of_it_outside_and_does_not_commit)
{
    RunQueryLines(q.get(), false, {QStringLiteral("CREATE TABLE rows3 (a int)")});
    dialogs.answer = mrYes;
    auto insert = [this](int n) {
        RunQueryLines(q.get(), false, {QStringLiteral("INSERT INTO rows3 VALUES (%1)").arg(n)});
    };
    conn->StartTransaction();
    insert(1);
    insert(2);
    admin.ExecParams(QStringLiteral("SELECT pg_terminate_backend($1, 5000)"), {conn->Spid});
    // The first failure is the lost connection itself: it asks, reconnects and still throws.
    EXPECT_THROW(insert(3), EQueryException);
    EXPECT_EQ(dialogs.questions.size(), 1);
    EXPECT_TRUE(conn->Connected());
    try {
        insert(3);
        FAIL() << "the statement ran autocommitted on the new session";
    } catch (const EQueryException& e) {
        // A different code is required, since kConnectionLost would make callers offer a
        // reconnection although the new session is fine.
        EXPECT_NE(e.NativeCode(), NativeError::kConnectionLost);
    }
    EXPECT_EQ(dialogs.questions.size(), 1) << "a lost transaction is no lost connection";
    // Commit must not pretend success. Its exception also closes the lost transaction, so that the
    // StartTransaction below begins cleanly.
    EXPECT_THROW(conn->Commit(), Exception);
    EXPECT_EQ(Count(QStringLiteral("rows3")), 0);

    conn->StartTransaction();
    insert(4);
    conn->Commit();
    EXPECT_EQ(Count(QStringLiteral("rows3")), 1);
    EXPECT_EQ(LiveRows(admin, conn->Spid), 1) << "the new session registered itself";
}

TEST_F(WrapperTest, an_open_and_a_begin_on_a_lost_connection_ask_to_reconnect_too_in_russian)
{
    RunQueryLines(q.get(), false, {QStringLiteral("CREATE TABLE t9 (a int)")});
    dialogs.answer = mrYes;
    admin.ExecParams(QStringLiteral("SELECT pg_terminate_backend($1, 5000)"), {conn->Spid});
    q->SetSql({QStringLiteral("INSERT INTO t9 VALUES (5)")});
    try {
        RunQuery(q.get(), false);
        FAIL() << "the statement ran on a lost session";
    } catch (const EQueryException& e) {
        EXPECT_EQ(e.NativeCode(), NativeError::kConnectionLost);
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Соединение с сервером базы данных потеряно")))
            << e.Message().toStdString();
    }
    EXPECT_EQ(dialogs.questions.size(), 1);
    // The INSERT was refused, not repeated: no row has reached the table.
    EXPECT_EQ(Count(QStringLiteral("t9")), 0);
    // An open asks too, and reads on the new session.
    admin.ExecParams(QStringLiteral("SELECT pg_terminate_backend($1, 5000)"), {conn->Spid});
    q->SetSql({QStringLiteral("SELECT count(*) AS n FROM t9")});
    RunQuery(q.get(), true);
    // Unlike the INSERT above, the read is repeated by the wrapper and gives its rows without an
    // exception; the value 0 comes from the new session.
    EXPECT_EQ(q->FieldByName(QStringLiteral("n")).AsInteger(), 0);
    EXPECT_EQ(dialogs.questions.size(), 2);

    // A transaction begun on a lost session begins on the new one: no work was lost yet.
    admin.ExecParams(QStringLiteral("SELECT pg_terminate_backend($1, 5000)"), {conn->Spid});
    // No exception here: with no statement run yet, beginning again loses nothing. The loss still
    // costs a question, the third one.
    conn->StartTransaction();
    RunQueryLines(q.get(), false, {QStringLiteral("INSERT INTO t9 VALUES (1)")});
    conn->Commit();
    EXPECT_EQ(dialogs.questions.size(), 3);
    EXPECT_EQ(Count(QStringLiteral("t9")), 1);
}

namespace {

// A statement that meets the lost connection of its session, which the
// user reopens.
struct LostCase {
    // Printed by PrintTo, so it identifies the case in the test output.
    const char* name;
    const char* statement;
    bool open;          // read with rows (true) or executed
    bool inTransaction; // run inside a transaction begun before the loss
    const char* rows;   // its rows joined by ",", when it ran
    int nativeCode;     // the error it ends with, 0 when it ran
};

// GoogleTest finds this by the type of the argument, so it must stay in the namespace of LostCase.
// Without it a failing case would be printed as raw bytes.
void PrintTo(const LostCase& c, std::ostream* os)
{
    *os << c.name;
}

// Takes the whole WrapperTest fixture and adds the parameter, so every case starts with its own
// database and session.
class LostConnection : public WrapperTest, public ::testing::WithParamInterface<LostCase> {};

} // namespace

// Each case loses the session and then runs one statement. Outside a transaction a pure read is
// repeated on the new session; whatever may change data ends with kConnectionLost, because nobody
// can tell whether the server carried it out before the loss. The temporary tables died with the
// old session, so those registered with KeepSessionTable are made again from their statements
// before the read is repeated.
TEST_P(LostConnection, a_read_runs_once_more_on_the_new_session_with_its_tables_and_nothing_writes_twice)
{
    const LostCase& c = GetParam();
    RunQueryLines(q.get(), false,
                  {QStringLiteral("CREATE TABLE kept (a int); INSERT INTO kept VALUES (1), (2), (3);"
                                  "CREATE SEQUENCE keptseq")});
    // A window's working table, kept for the session, and one the session
    // made without keeping it.
    const QStringList make{QStringLiteral("CREATE TEMP TABLE work1 (a int);"),
                           QStringLiteral("INSERT INTO work1 VALUES (7), (8)")};
    // The test makes the table itself; KeepSessionTable is given the same lines to run them again
    // on a new session.
    RunQueryLines(q.get(), false, make);
    conn->KeepSessionTable(QStringLiteral("work1"), make);
    RunQueryLines(q.get(), false, {QStringLiteral("CREATE TEMP TABLE loose (a int)")});
    // A table kept and forgotten is not made again.
    conn->KeepSessionTable(QStringLiteral("gone"), {QStringLiteral("CREATE TEMP TABLE gone (a int)")});
    // Registered as "gone" and forgotten as "GONE": the names are compared without regard to case.
    conn->ForgetSessionTable(QStringLiteral("GONE"));
    if (c.inTransaction)
        conn->StartTransaction();
    dialogs.answer = mrYes;
    admin.ExecParams(QStringLiteral("SELECT pg_terminate_backend($1, 5000)"), {conn->Spid});
    q->SetSql({QString::fromUtf8(c.statement)});
    // Stays 0 when nothing is thrown, which is how a case says that its statement ran.
    int code = 0;
    try {
        RunQuery(q.get(), c.open);
    } catch (const EQueryException& e) {
        code = e.NativeCode();
    }
    if (c.inTransaction) {
        // The transaction was lost with its session, so Commit must fail whatever the statement
        // was.
        EXPECT_THROW(conn->Commit(), Exception);
    }
    EXPECT_EQ(code, c.nativeCode);
    if (c.nativeCode == 0) {
        QStringList rows;
        for (q->First(); !q->Eof(); q->Next())
            rows << q->ValueAt(0).toString();
        EXPECT_EQ(rows.join(u','), QString::fromUtf8(c.rows));
    }
    EXPECT_EQ(dialogs.questions, QStringList{QStringLiteral("Соединимся снова?")});
    // Three rows were there at the start; a fourth would be the INSERT carried out after all.
    EXPECT_EQ(Count(QStringLiteral("kept")), 3) << "a write ran again";
    // An untouched sequence reads "1:false". One nextval would turn it into "1:true", and no
    // rollback takes that back, so even a single hidden repetition would show.
    EXPECT_EQ(admin.Exec(QStringLiteral("SELECT last_value || ':' || is_called FROM keptseq")).ValueAt(0, 0).toString(),
              QStringLiteral("1:false"));
    // The new session holds the kept table as it was made, the write just
    // refused included, and no other.
    q->SetSql({QStringLiteral("SELECT string_agg(a::text, ',' ORDER BY a) FROM work1")});
    RunQuery(q.get(), true);
    // Without 9, which the refused write wanted to add: the table is rebuilt from its statements,
    // not from its last contents.
    EXPECT_EQ(q->ValueAt(0).toString(), QStringLiteral("7,8"));
    q->SetSql({QStringLiteral("SELECT to_regclass('pg_temp.loose') IS NULL AND to_regclass('pg_temp.gone') IS NULL")});
    // to_regclass answers NULL for a missing table instead of failing, so both absences can be
    // read in one row.
    RunQuery(q.get(), true);
    EXPECT_TRUE(q->ValueAt(0).toBool());
    // Still the one question: the checks above ran on the session that is already new.
    EXPECT_EQ(dialogs.questions.size(), 1);
}

// The telling cases are the mixed ones. A read of "loose" ends with kUndefinedObject, which proves
// it was repeated, on a session that lacks the table. INSERT ... RETURNING and SELECT nextval are
// opened like reads but change data, so they are not repeated. A plain read inside a transaction
// is refused as well, since the transaction it belonged to is gone.
INSTANTIATE_TEST_SUITE_P(
    WrapperTest, LostConnection,
    ::testing::Values(
        LostCase{"a_read_of_a_table", "SELECT a FROM kept ORDER BY a", true, false, "1,2,3", 0},
        LostCase{"a_read_of_the_kept_working_table", "SELECT a FROM work1 ORDER BY a", true, false, "7,8", 0},
        LostCase{"a_read_of_a_table_the_session_did_not_keep", "SELECT a FROM loose", true, false, "",
                 NativeError::kUndefinedObject},
        LostCase{"a_write_executed", "INSERT INTO kept VALUES (4)", false, false, "", NativeError::kConnectionLost},
        LostCase{"a_write_that_returns_rows", "INSERT INTO kept VALUES (4) RETURNING a", true, false, "",
                 NativeError::kConnectionLost},
        LostCase{"a_read_that_takes_a_number", "SELECT nextval('keptseq')", true, false, "",
                 NativeError::kConnectionLost},
        LostCase{"a_write_into_the_kept_working_table", "INSERT INTO work1 VALUES (9)", false, false, "",
                 NativeError::kConnectionLost},
        LostCase{"a_read_inside_a_transaction", "SELECT a FROM kept ORDER BY a", true, true, "",
                 NativeError::kConnectionLost}),
    PrintedCaseName());

// After No the database stays marked as lost. The first statement ends in EAbort, and later ones
// fail at once with kConnectionLost and no further question, so the user is not asked again for
// every statement of a program that goes on.
TEST_F(WrapperTest, marks_the_connection_lost_on_no_and_later_statements_refuse_at_once)
{
    admin.ExecParams(QStringLiteral("SELECT pg_terminate_backend($1, 5000)"), {conn->Spid});
    dialogs.answer = mrNo;
    q->SetSql({QStringLiteral("SELECT 1")});
    EXPECT_THROW(RunQuery(q.get(), false), EAbort);
    EXPECT_TRUE(conn->Lost);
    EXPECT_TRUE(q->IsConnectionBroken());
    try {
        q->Open();
        FAIL() << "a lost connection ran a statement";
    } catch (const EQueryException& e) {
        EXPECT_EQ(e.NativeCode(), NativeError::kConnectionLost);
    }
    EXPECT_EQ(dialogs.questions.size(), 1);
}

// A line "GO" separates pieces in any letter case and with blanks after it, but not before it.
// Here the first piece creates the table, the second inserts 1, the empty one between two GO lines
// does no harm, and the last one fails, so one row remains from the pieces already run.
TEST_F(WrapperTest, runs_go_batches_piece_by_piece_and_stops_at_the_first_failure)
{
    const QStringList script{QStringLiteral("CREATE TABLE b1 (a int)"),
                             QStringLiteral("go  "),
                             QString(),
                             QStringLiteral("INSERT INTO b1 VALUES (1)"),
                             QStringLiteral("GO"),
                             QStringLiteral("GO"),
                             QStringLiteral("  GO"),
                             QStringLiteral("INSERT INTO b1 VALUES (2)")};
    // "  GO" is no separator: the last piece is "  GO" + the INSERT, a syntax error.
    q->SetSql(script);
    EXPECT_THROW(RunQueryBatch(q.get(), false), EQueryException);
    EXPECT_EQ(Count(QStringLiteral("b1")), 1);
    // While the batch runs the query holds one piece after another, so after a failure the whole
    // script must be restored for the caller.
    EXPECT_EQ(q->Sql(), script) << "the full text is put back";

    q->SetSql({QStringLiteral("INSERT INTO b1 VALUES (3)"), QStringLiteral("GO"),
               QStringLiteral("SELECT count(*) AS n FROM b1")});
    RunQueryBatch(q.get(), true);
    ASSERT_TRUE(q->Active());
    // Two rows: 1 from the first script and 3 from this one.
    EXPECT_EQ(q->FieldByName(QStringLiteral("N")).AsInteger(), 2);
    // After a successful open the query keeps the last piece, which is the statement its rows
    // belong to.
    EXPECT_EQ(q->Sql(), QStringList{QStringLiteral("SELECT count(*) AS n FROM b1")});
}

TEST_F(WrapperTest, binds_named_parameters_and_reads_fields_by_name)
{
    RunQueryLines(q.get(), false,
                  {QStringLiteral("CREATE TABLE p1 (code char(10) COLLATE ci, sum numeric(19,4), d date)")});
    // :Code and :code are one parameter and are set only once. The "::x" stands inside a literal
    // and must not be taken for a parameter.
    q->SetSql({QStringLiteral("INSERT INTO p1 VALUES (:Code, :Sum, :D), (:code || '::x', :sum, NULL)")});
    q->SetParam(QStringLiteral("Code"), QStringLiteral("ab"));
    q->SetParam(QStringLiteral("Sum"), QVariant::fromValue(Currency::FromRaw(12345)));
    q->SetParam(QStringLiteral("D"), QVariant::fromValue(TDateTime::FromDate(2024, 3, 25)));
    RunQuery(q.get(), false);
    EXPECT_EQ(q->RowsAffected(), 2);

    // A second query found through the name "WORK" reads what the first one wrote, on the same
    // database.
    TLwQuery r(QStringLiteral("WORK"));
    RunQueryLines(&r, true, {QStringLiteral("SELECT Code, Sum AS \"Sum\", d FROM p1 ORDER BY Code")});
    ASSERT_EQ(r.RecordCount(), 2);
    EXPECT_EQ(r.FieldByName(QStringLiteral("CODE")).AsString(), QStringLiteral("ab")) << "char blanks are cut";
    // The width is that of the column, char(10), although the value is delivered cut to two
    // characters.
    EXPECT_EQ(r.FieldByName(QStringLiteral("code")).Width(), 10);
    EXPECT_EQ(r.FieldByName(QStringLiteral("sum")).AsCurrency(), Currency::FromRaw(12345));
    EXPECT_EQ(r.FieldByName(QStringLiteral("D")).AsDateTime(), TDateTime::FromDate(2024, 3, 25));
    r.Next();
    EXPECT_EQ(r.FieldByName(QStringLiteral("code")).AsString(), QStringLiteral("ab::x"));
    EXPECT_TRUE(r.FieldByName(QStringLiteral("d")).IsNull());
    r.Next();
    // Two rows were read, so the second Next moves past the last one.
    EXPECT_TRUE(r.Eof());
    EXPECT_THROW(r.FieldByName(QStringLiteral("nope")), Exception);
}

// Trailing blanks are cut from char and varchar values but kept in text. A value of blanks only
// becomes an empty string, while NULL gives a null one; as Qt compares the two as equal, the NULL
// columns are checked with isNull.
TEST_F(WrapperTest, delivers_character_values_without_trailing_blanks_and_keeps_the_stored_value_at_hand)
{
    TLwQuery r(QStringLiteral("WORK"));
    RunQueryLines(&r, true,
                  {QStringLiteral("SELECT 'ab  '::varchar(10) AS v, 'ab  '::char(6) AS c, 'ab  '::text AS t, "
                                  "'  '::varchar(4) AS blank, NULL::varchar(4) AS nv, NULL::text AS nt, "
                                  "'Школа № 5 '::varchar(20) AS ru")});
    EXPECT_EQ(r.FieldByName(QStringLiteral("v")).AsString(), QStringLiteral("ab"));
    EXPECT_EQ(r.FieldByName(QStringLiteral("c")).AsString(), QStringLiteral("ab"));
    EXPECT_EQ(r.FieldByName(QStringLiteral("t")).AsString(), QStringLiteral("ab  ")) << "long text as stored";
    EXPECT_EQ(r.FieldByName(QStringLiteral("blank")).AsString(), QString());
    EXPECT_TRUE(r.FieldByName(QStringLiteral("nv")).AsString().isNull());
    EXPECT_TRUE(r.FieldByName(QStringLiteral("nt")).AsString().isNull());
    EXPECT_EQ(r.FieldByName(QStringLiteral("ru")).AsString(), QStringLiteral("Школа № 5"));
    // The blanks are lost only in what the field delivers. Code that needs the exact contents,
    // here "ab" with two blanks, has to ask for StoredValue.
    EXPECT_EQ(r.StoredValue(r.FindField(QStringLiteral("v"))).toString(), QStringLiteral("ab  "));
}

// Needs no server: named parameters become $1, $2 and so on in the order they first appear. ":a,
// :B, :A" gives $1, $2, $1, since names are matched without regard to case, and the list keeps the
// first spelling. Colons in quotes, dollar quotes, comments and casts stay as they are.
TEST(TranslateNamedParams, numbers_names_outside_literals_comments_and_casts)
{
    struct Case {
        const char* sql;
        const char* out;
        QStringList names;
    };
    const Case cases[] = {
        {"SELECT :a, :B, :A", "SELECT $1, $2, $1", {"a", "B"}},
        {"SELECT ':a', \":b\", x::int, :c", "SELECT ':a', \":b\", x::int, $1", {"c"}},
        {"SELECT 1 -- :a\n, :b /* :c */", "SELECT 1 -- :a\n, $1 /* :c */", {"b"}},
        {"SELECT $$ :a $$, :Имя", "SELECT $$ :a $$, $1", {QStringLiteral("Имя")}},
        {"SELECT 'it''s :a'", "SELECT 'it''s :a'", {}},
    };
    for (const Case& c : cases) {
        // A fresh list for each case, because the names are returned through it.
        QStringList names;
        EXPECT_EQ(TranslateNamedParams(QString::fromUtf8(c.sql), names), QString::fromUtf8(c.out)) << c.sql;
        EXPECT_EQ(names, c.names) << c.sql;
    }
}

// The query starts with no text: the handler supplies it before the statement is sent, so RunQuery
// may not give up on an empty query before calling it. SetSql within the handler must not lead to
// a second call.
TEST_F(WrapperTest, calls_before_open_once_to_fill_the_text_and_attaches_it_again)
{
    int calls = 0;
    q->BeforeOpen = [&](TLwQuery& self) {
        ++calls;
        self.SetSql({QStringLiteral("SELECT 5 AS five")});
    };
    RunQuery(q.get(), true);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(q->FieldByName(QStringLiteral("five")).AsInteger(), 5);
    EXPECT_TRUE(static_cast<bool>(q->BeforeOpen));

    TLwQuery empty(QStringLiteral("Work"));
    // A query without text is silently nothing to do; a null query does not throw either, but
    // leaves the one message counted below.
    EXPECT_NO_THROW(RunQuery(&empty, false));
    EXPECT_NO_THROW(RunQuery(nullptr, false));
    EXPECT_EQ(dialogs.errors.size(), 1) << "a missing query is reported";
}

// Tests both sides of the limit. The waiting text is 34988 characters long; with nine more it is
// executed first and only the new statement stays, with eight more the statement is appended.
TEST_F(WrapperTest, append_sql_to_batch_executes_the_text_first_when_the_limit_would_pass)
{
    RunQueryLines(q.get(), false, {QStringLiteral("CREATE TABLE a1 (a int)")});
    // The trailing comment mark swallows the filler, so executing the text inserts exactly one row
    // and the count shows whether it ran.
    const QString head = QStringLiteral("INSERT INTO a1 VALUES (1); --");
    for (int statementLength : {9, 8}) {
        // The head's own length is taken off, so the total stays at the limit being tested even if
        // the head is reworded.
        q->SetSql({head + QString(34990 - 2 - head.size(), u'x')});
        const QString statement = QStringLiteral("SELECT 1;").left(statementLength);
        AppendSqlToBatch(q.get(), statement);
        if (statementLength == 9) {
            EXPECT_EQ(Count(QStringLiteral("a1")), 1);
            EXPECT_EQ(q->Sql(), QStringList{statement});
        } else {
            // Still the row of the first pass: the second text has not been run.
            EXPECT_EQ(Count(QStringLiteral("a1")), 1) << "appended, not executed";
            EXPECT_EQ(q->Sql().size(), 3);
            EXPECT_EQ(q->Sql().last(), statement);
        }
    }
}

// TryRunQuery turns the exception into false and hands it to the error window, so a caller need
// not catch anything himself.
TEST_F(WrapperTest, try_run_query_shows_the_error_and_answers_false)
{
    std::vector<int> shown;
    auto old = SetQueryErrorWindow([&](const EQueryException& e) { shown.push_back(e.NativeCode()); });
    q->SetSql({QStringLiteral("SELECT 1/0")});
    EXPECT_FALSE(TryRunQuery(q.get(), true));
    q->SetSql({QStringLiteral("SELECT 1")});
    EXPECT_TRUE(TryRunQuery(q.get(), true));
    // Put back before the assertions: the handler refers to the local vector, and a failing ASSERT
    // leaves the function at once.
    SetQueryErrorWindow(old);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], NativeError::kGeneral);
}

TEST_F(WrapperTest, logs_a_slow_statement_and_a_failing_log_never_replaces_the_statements_error)
{
    // Switches the log on for this scope and off again in the destructor, because a failing ASSERT
    // or FAIL returns early and the settings are global. The cache is reset on both sides, so that
    // no threshold remembered from elsewhere is used here or carried on.
    struct LogOn {
        LogOn()
        {
            ResetSlowQueryCache();
            SetSlowQueryThresholdSource([](TLwVirtualDatabase&) { return 1; });
            SetSlowQueryLogSwitch(true);
        }
        ~LogOn()
        {
            SetSlowQueryLogSwitch(false);
            SetSlowQueryThresholdSource(nullptr);
            ResetSlowQueryCache();
        }
    } on;
    // The threshold is 1: the sleep of 1.2 seconds passes it, the plain SELECT after it does not.
    RunQueryLines(q.get(), false, {QStringLiteral("SELECT pg_sleep(1.2)")});
    RunQueryLines(q.get(), false, {QStringLiteral("SELECT 1")});
    PgResult logged = admin.Exec(QStringLiteral("SELECT SQL, EndDate - BegDate AS took FROM LwLogSql"));
    ASSERT_EQ(logged.RowCount(), 1) << "only the slow statement is logged";
    EXPECT_EQ(logged.ValueAt(0, 0).toString(), QStringLiteral("SELECT pg_sleep(1.2)"));

    // CHECK (false) makes every further insert into the log fail. NOT VALID is needed because the
    // table already holds the row logged above, which would otherwise stop the ALTER itself.
    admin.Exec(QStringLiteral("ALTER TABLE LwLogSql ADD CONSTRAINT refuse_all CHECK (false) NOT VALID"));
    // One run that is both slow and failing: it sleeps past the threshold and then divides by
    // zero.
    q->SetSql({QStringLiteral("SELECT pg_sleep(1.2);"), QStringLiteral("SELECT 1/0")});
    try {
        RunQuery(q.get(), false);
        FAIL() << "no error";
    } catch (const EQueryException& e) {
        // 22012 is division by zero. A violated check would be 23514, so the refused log entry has
        // not taken the place of the statement's own error.
        EXPECT_EQ(e.SqlState(), QStringLiteral("22012")) << e.Message().toStdString();
    }
    EXPECT_TRUE(dialogs.questions.isEmpty());
}

// In PostgreSQL a failed statement spoils the whole transaction around it. The refused log entry
// must therefore not count as a failure inside the caller's transaction, or the INSERT after it
// would be refused and nothing committed.
TEST_F(WrapperTest, a_failing_slow_query_log_leaves_the_callers_transaction_usable)
{
    ResetSlowQueryCache();
    SetSlowQueryThresholdSource([](TLwVirtualDatabase&) { return 1; });
    SetSlowQueryLogSwitch(true);
    admin.Exec(QStringLiteral("CREATE TABLE kept (a int); GRANT ALL ON kept TO PUBLIC;"
                              "ALTER TABLE LwLogSql ADD CONSTRAINT refuse_all CHECK (false) NOT VALID"));
    {
        // The block ends the transaction object before the counts are taken from the admin
        // session.
        PgTransaction tx(conn->Connection());
        RunQueryLines(q.get(), false, {QStringLiteral("SELECT pg_sleep(1.2)")});
        RunQueryLines(q.get(), false, {QStringLiteral("INSERT INTO kept VALUES (1)")});
        tx.Commit();
    }
    SetSlowQueryLogSwitch(false);
    SetSlowQueryThresholdSource(nullptr);
    ResetSlowQueryCache();
    // The row is visible to another session, so the commit really took place.
    EXPECT_EQ(Count(QStringLiteral("kept")), 1);
    // The log stayed empty, which shows that its insert was refused.
    EXPECT_EQ(Count(QStringLiteral("LwLogSql")), 0);
}

} // namespace
