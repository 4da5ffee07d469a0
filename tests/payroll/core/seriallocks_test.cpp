// The serialising locks of the suite are the server's: a clerk cannot take
// one first to stop the writers behind it, writers still take turns, and a
// writer that waits too long is told who holds the lock.
#include "tests/payroll/clerkonserver.h"

#include <QDeadlineTimer>
#include <QThread>

#include <atomic>
#include <thread>

namespace {

class SerialLocks : public ClerkOnServer {
protected:
    void SetUp() override
    {
        ClerkOnServer::SetUp();
        // An accounting document of no place, which every writer sees.
        super.Exec(QStringLiteral("INSERT INTO ZpBuhHdr (Id) VALUES (7)"));
    }
    int Pid(PgConnection& c) { return c.Exec(QStringLiteral("SELECT pg_backend_pid()")).ValueAt(0, 0).toInt(); }
    // Until the process waits for a lock (a server that never gets there
    // fails the test after 30 s instead of hanging it).
    bool AwaitLockWait(int pid)
    {
        const QDeadlineTimer deadline(30000);
        while (!deadline.hasExpired()) {
            if (super
                    .ExecParams(QStringLiteral("SELECT count(*) FROM pg_stat_activity"
                                               " WHERE pid = $1 AND wait_event_type = 'Lock'"),
                                {pid})
                    .ValueAt(0, 0)
                    .toInt()
                > 0)
                return true;
            QThread::msleep(5);
        }
        return false;
    }
};

TEST_F(SerialLocks, a_clerks_advisory_lock_on_the_charts_old_key_no_longer_stops_a_posting_writer)
{
    // The review's pre-emption, in a session of the clerk's own.
    clerk->Exec(QStringLiteral("SELECT pg_advisory_lock(hashtext('BuhChart'), 0)"));
    ASSERT_EQ(super
                  .ExecParams(QStringLiteral("SELECT count(*) FROM pg_locks WHERE locktype = 'advisory'"
                                             " AND granted AND pid = $1"),
                              {Pid(*clerk)})
                  .ValueAt(0, 0)
                  .toInt(),
              1);
    // A writer goes on at once (a wait would end in the guard's time-out).
    std::unique_ptr<PgConnection> writer = Connect(otherLogin.Name());
    writer->Exec(QStringLiteral("SET lock_timeout = '30s'"));
    writer->Exec(QStringLiteral("BEGIN"));
    EXPECT_NO_THROW(writer->Exec(QStringLiteral("SELECT BuhPostingBegin('ZpBuhHdr', 7)")));
    // Nor can the clerk reach the rows the locks now stand on.
    for (const char* sql :
         {"SELECT * FROM LwSerialLock FOR UPDATE", "SELECT * FROM LwSerialLock FOR SHARE",
          "SELECT LwSerialLockTake('BuhChart', 0, false, false)", "SELECT LwSerialLockHolder('BuhChart', 0)"})
        EXPECT_TRUE(Try(*clerk, QString::fromUtf8(sql)).value_or(QString()).startsWith(QStringLiteral("42501"))) << sql;
    writer->Exec(QStringLiteral("ROLLBACK"));
}

TEST_F(SerialLocks, the_lock_of_every_users_work_neither_falls_to_an_advisory_key_nor_reaches_a_reserved_lock)
{
    // The next-code lock's old advisory key ("LWNC"), held by the clerk.
    clerk->Exec(QStringLiteral("SELECT pg_advisory_lock(%1)").arg(0x4C574E43));
    std::unique_ptr<PgConnection> writer = Connect(otherLogin.Name());
    writer->Exec(QStringLiteral("SET lock_timeout = '30s'"));
    writer->Exec(QStringLiteral("BEGIN"));
    EXPECT_NO_THROW(writer->Exec(QStringLiteral("SELECT LwNextCodeBegin('IncCards')")));
    writer->Exec(QStringLiteral("ROLLBACK"));

    // The generic lock is no user's (the chart's name among its names), and
    // the chart's own lock stays free.
    EXPECT_TRUE(Try(*clerk, QStringLiteral("SELECT LwSerialLock('BuhChart')"))
                    .value_or(QString())
                    .startsWith(QStringLiteral("42501")));
    admin->Exec(QStringLiteral("SET lock_timeout = '30s'"));
    admin->Exec(QStringLiteral("BEGIN"));
    EXPECT_TRUE(admin->Exec(QStringLiteral("SELECT BuhChartRestructureBegin()")).IsNullAt(0, 0));
    admin->Exec(QStringLiteral("ROLLBACK"));
    clerk->Exec(QStringLiteral("ROLLBACK"));
}

TEST_F(SerialLocks, a_posting_writer_waits_while_the_chart_is_restructured_and_goes_on_after_its_commit)
{
    admin->Exec(QStringLiteral("BEGIN"));
    ASSERT_TRUE(admin->Exec(QStringLiteral("SELECT BuhChartRestructureBegin()")).IsNullAt(0, 0));
    std::unique_ptr<PgConnection> writer = Connect(otherLogin.Name());
    const int writerPid = Pid(*writer);
    std::atomic<bool> done{false};
    QString error;
    std::thread second([&] {
        try {
            writer->Exec(QStringLiteral("BEGIN"));
            writer->Exec(QStringLiteral("SELECT BuhPostingBegin('ZpBuhHdr', 7)"));
            writer->Exec(QStringLiteral("COMMIT"));
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        }
        done = true;
    });
    const bool waited = AwaitLockWait(writerPid);
    const bool doneBeforeCommit = done.load();
    admin->Exec(QStringLiteral("COMMIT"));
    second.join();
    EXPECT_TRUE(waited);
    EXPECT_FALSE(doneBeforeCommit);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();

    // And the other way round: a restructuring is refused, with the
    // writer's name, while postings are written.
    writer->Exec(QStringLiteral("BEGIN"));
    writer->Exec(QStringLiteral("SELECT BuhPostingBegin('ZpBuhHdr', 7)"));
    admin->Exec(QStringLiteral("BEGIN"));
    EXPECT_EQ(admin->Exec(QStringLiteral("SELECT BuhChartRestructureBegin()")).TextAt(0, 0), otherLogin.Name());
    admin->Exec(QStringLiteral("ROLLBACK"));
    writer->Exec(QStringLiteral("ROLLBACK"));
}

TEST_F(SerialLocks, a_writer_whose_wait_times_out_is_told_who_holds_the_lock)
{
    admin->Exec(QStringLiteral("BEGIN"));
    ASSERT_TRUE(admin->Exec(QStringLiteral("SELECT BuhChartRestructureBegin()")).IsNullAt(0, 0));
    std::unique_ptr<PgConnection> writer = Connect(otherLogin.Name());
    writer->Exec(QStringLiteral("SET lock_timeout = '50ms'"));
    writer->Exec(QStringLiteral("BEGIN"));
    QString refusal;
    try {
        writer->Exec(QStringLiteral("SELECT BuhPostingBegin('ZpBuhHdr', 7)"));
    } catch (const EPgError& e) {
        refusal = e.SqlState() + QStringLiteral(": ") + e.Primary();
    }
    EXPECT_EQ(refusal, QStringLiteral("55P03: Блокировку BuhChart держит пользователь ") + adminLogin.Name());
    writer->Exec(QStringLiteral("ROLLBACK"));
    // The writer's session keeps its own time-out.
    EXPECT_EQ(writer->Exec(QStringLiteral("SHOW lock_timeout")).TextAt(0, 0), QStringLiteral("50ms"));
    admin->Exec(QStringLiteral("ROLLBACK"));
}

TEST_F(SerialLocks, two_administrators_saving_a_stored_statement_take_turns_on_the_servers_lock)
{
    admin->Exec(QStringLiteral("BEGIN"));
    admin->Exec(QStringLiteral("SELECT ZpStoredSqlSave(-1, 'SELECT 1', NULL)"));
    std::unique_ptr<PgConnection> second = Connect(adminLogin.Name());
    second->Exec(QStringLiteral("SET lock_timeout = '50ms'"));
    second->Exec(QStringLiteral("BEGIN"));
    QString refusal;
    try {
        second->Exec(QStringLiteral("SELECT ZpStoredSqlSave(-1, 'SELECT 2', NULL)"));
    } catch (const EPgError& e) {
        refusal = e.SqlState() + QStringLiteral(": ") + e.Primary();
    }
    EXPECT_EQ(refusal, QStringLiteral("55P03: Блокировку ZpFrms держит пользователь ") + adminLogin.Name());
    second->Exec(QStringLiteral("ROLLBACK"));
    admin->Exec(QStringLiteral("COMMIT"));
    EXPECT_EQ(super.Exec(QStringLiteral("SELECT string_agg(Body, ',') FROM ZpFrms WHERE NuCode < 0")).TextAt(0, 0),
              QStringLiteral("SELECT 1"));
}

// A work lock is taken only through the server, only for a kind of work the
// server lists, and only by one who may do that work.
TEST_F(SerialLocks, a_work_lock_falls_only_to_one_who_may_do_that_work_and_names_its_holder)
{
    super.Exec(QStringLiteral("INSERT INTO LwWorkLockKind (Name, Roles) VALUES ('TestCalc', ARRAY['lw_zp_calcrun']),"
                              " ('TestEveryone', NULL)"));
    const auto refused = [&](PgConnection& c, const char* sql) {
        return Try(c, QString::fromUtf8(sql)).value_or(QString());
    };
    // No right: the kind of the calculation is refused; an unknown kind to
    // everybody; the lock's rows stay out of reach.
    SetRight(QStringLiteral("Запуск расчета"), false);
    EXPECT_TRUE(refused(*clerk, "SELECT LwWorkLock('TestCalc', 7)").startsWith(QStringLiteral("42501")));
    EXPECT_TRUE(refused(*clerk, "SELECT LwWorkLocks('TestCalc', ARRAY[7])").startsWith(QStringLiteral("42501")));
    EXPECT_TRUE(refused(*admin, "SELECT LwWorkLock('NoSuchWork', 7)").startsWith(QStringLiteral("22023")));
    EXPECT_TRUE(refused(*clerk, "SELECT LwWorkLockAllowed('TestEveryone')").startsWith(QStringLiteral("42501")));
    // Work every listed user does.
    EXPECT_EQ(refused(*clerk, "SELECT LwWorkLock('TestEveryone', 7)"), QString());
    // A login the users' list does not name takes none.
    TestRole stranger{super, QStringLiteral("lwt_stranger")};
    super.Exec(QStringLiteral("GRANT lw_users TO %1").arg(PgQuoteIdent(stranger.Name())));
    std::unique_ptr<PgConnection> outsider = Connect(stranger.Name());
    EXPECT_TRUE(refused(*outsider, "SELECT LwWorkLock('TestEveryone', 7)").startsWith(QStringLiteral("42501")));

    // With the right he takes it, and another taker is told who holds it.
    SetRight(QStringLiteral("Запуск расчета"), true);
    clerk->Exec(QStringLiteral("BEGIN"));
    clerk->Exec(QStringLiteral("SELECT LwWorkLocks('TestCalc', ARRAY[9, 7, 9])"));
    admin->Exec(QStringLiteral("BEGIN"));
    EXPECT_EQ(admin->Exec(QStringLiteral("SELECT LwWorkLock('TestCalc', 7, true)")).TextAt(0, 0), clerkLogin.Name());
    EXPECT_TRUE(admin->Exec(QStringLiteral("SELECT LwWorkLock('TestCalc', 8, true)")).IsNullAt(0, 0));
    admin->Exec(QStringLiteral("SET LOCAL lock_timeout = '50ms'"));
    QString refusal;
    try {
        admin->Exec(QStringLiteral("SELECT LwWorkLock('TestCalc', 9)"));
    } catch (const EPgError& e) {
        refusal = e.SqlState() + QStringLiteral(": ") + e.Primary();
    }
    EXPECT_EQ(refusal, QStringLiteral("55P03: Блокировку TestCalc держит пользователь ") + clerkLogin.Name());
    admin->Exec(QStringLiteral("ROLLBACK"));
    clerk->Exec(QStringLiteral("COMMIT"));
    // Released with the holder's transaction.
    admin->Exec(QStringLiteral("BEGIN"));
    EXPECT_TRUE(admin->Exec(QStringLiteral("SELECT LwWorkLock('TestCalc', 9, true)")).IsNullAt(0, 0));
    admin->Exec(QStringLiteral("ROLLBACK"));
}

// No function of the schema takes an advisory lock a clerk could take first;
// a serialising lock marks its holders with one, taken only if free, which
// names him and stops nobody.
TEST_F(SerialLocks, no_function_of_the_schema_takes_an_advisory_lock_a_clerk_could_take_first)
{
    const auto takers = [&] {
        return super
            .Exec(QStringLiteral(
                "SELECT string_agg(p.oid::regprocedure::text, ', ' ORDER BY 1) FROM pg_proc p"
                " JOIN pg_namespace n ON n.oid = p.pronamespace WHERE n.nspname = 'public'"
                " AND regexp_replace(p.prosrc, 'pg_try_advisory_xact_lock_shared\\(LwSerialLockMark', '', 'gi')"
                "     ~* 'pg_(try_)?advisory_(xact_)?lock'"))
            .TextAt(0, 0);
    };
    EXPECT_EQ(takers(), QString());
    // The walk sees one when there is one.
    super.Exec(QStringLiteral("CREATE FUNCTION lwt_planted() RETURNS void LANGUAGE sql"
                              " AS $$ SELECT pg_advisory_xact_lock(hashtext('ZpIniFile'), 1) $$"));
    EXPECT_EQ(takers(), QStringLiteral("lwt_planted()"));
}

} // namespace
