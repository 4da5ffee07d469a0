/*
 * Runs the SQL texts of the connection list and the running programs list against a live
 * PostgreSQL server and checks which backend pids they return, and who may end a connection. The
 * fixture's sessions a and b serve as the known pids; a test that reads b calls UseB first. Where
 * a session ends, the test waits for its backend to go before it reads the list again.
 */
#include "admin/admsessions.h"

#include "libmain/util/sqltext.h"
#include "tests/libmain/db/twoconnections.h"
#include "tests/support/testrole.h"

namespace {

class Sessions : public TwoConnections {
protected:
    // The caller names the pid column because the two lists spell it differently, spid and SpId. A
    // result without rows gives an empty list.
    QList<int> Pids(const QStringList& sql, const char* column)
    {
        TLwQuery q;
        RunQueryLines(&q, true, sql);
        QList<int> pids;
        for (q.First(); !q.Eof(); q.Next())
            pids << q.FieldByName(QLatin1String(column)).AsInteger();
        return pids;
    }
};

TEST_F(Sessions, connections_list_client_sessions_only)
{
    UseB();
    const QList<int> pids = Pids(ConnectionsSql(QString(), QStringLiteral("ORDER BY spid")), "spid");
    EXPECT_TRUE(pids.contains(a->Spid));
    EXPECT_TRUE(pids.contains(b->Spid));
    // The server's own workers (the checkpointer, the writers) have no client.
    const int workers = admin
                            .Exec(QStringLiteral("SELECT count(*)::int FROM pg_stat_activity "
                                                 "WHERE backend_type <> 'client backend'"))
                            .ValueAt(0, 0)
                            .toInt();
    // With no worker running, the loop below would have nothing to compare and would pass without
    // proving anything.
    ASSERT_GT(workers, 0);
    // Other tests' sessions come and go on the shared server between two
    // reads, the server's own workers stay: none of them may be listed.
    const QList<int> workerPids = [&] {
        QList<int> list;
        const PgResult r =
            admin.Exec(QStringLiteral("SELECT pid FROM pg_stat_activity WHERE backend_type <> 'client backend'"));
        for (int i = 0; i < r.RowCount(); ++i)
            list << r.ValueAt(i, 0).toInt();
        return list;
    }();
    for (int pid : pids)
        EXPECT_FALSE(workerPids.contains(pid)) << pid;
}

TEST_F(Sessions, an_administrator_ends_another_connection)
{
    // A user's connection: the server's superuser's are out of an
    // administrator's reach.
    TestRole user(admin, QStringLiteral("user"));
    // Only the user is replaced, so the connection goes to the same database under the new role.
    PgParams params = db.Params();
    params[QStringLiteral("user")] = user.Name();
    PgConnection other;
    other.Open(params);
    const int pid = other.BackendPid();
    EndConnection(*qa, pid);
    AwaitSessionEnd(pid);
    EXPECT_FALSE(Pids(ConnectionsSql(QString(), QString()), "spid").contains(pid));
}

TEST_F(Sessions, a_login_outside_the_administrators_may_not_end_a_connection)
{
    UseB();
    TestRole clerk(admin, QStringLiteral("clerk"));
    auto c = Open(QStringLiteral("C"), clerk.Name());
    TLwQuery q(c.get());
    EXPECT_THROW(EndConnection(q, b->Spid), EQueryException);
    // The exception alone would not show that b survived, so the list is read again.
    EXPECT_TRUE(Pids(ConnectionsSql(QString(), QString()), "spid").contains(b->Spid));
    // He sees the connections all the same.
    TLwQuery list(c.get());
    RunQueryLines(&list, true, ConnectionsSql(QString(), QString()));
    // A lower bound, as other sessions on the shared server may add rows.
    EXPECT_GE(list.RecordCount(), 2);
    c.reset();
}

TEST_F(Sessions, running_programs_are_every_registered_live_session)
{
    UseB();
    // The filter narrows the list to the test's own database.
    const QList<int> pids =
        Pids(RunProgramsSql(QStringLiteral("WHERE DbName=") + SqlStr(db.Name()), QString()), "SpId");
    EXPECT_TRUE(pids.contains(a->Spid));
    EXPECT_TRUE(pids.contains(b->Spid));
    // Kept in a variable because b is null after the reset.
    const int pid = b->Spid;
    b.reset();
    AwaitSessionEnd(pid);
    // Without a filter, the pid must be missing from the whole list.
    EXPECT_FALSE(Pids(RunProgramsSql(QString(), QString()), "SpId").contains(pid));
}

} // namespace
