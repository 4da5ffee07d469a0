#include "tests/libmain/db/twoconnections.h"

namespace {

class SecondSession : public TwoConnections {
protected:
    // Sessions of the program in the test's database, the administrator's
    // own left out.
    int ProgramSessions()
    {
        return admin
            .Exec(QStringLiteral("SELECT count(*)::int FROM pg_stat_activity"
                                 " WHERE datname = current_database() AND pid <> pg_backend_pid()"))
            .ValueAt(0, 0)
            .toInt();
    }
    int BackendOf(TLwQuery& q)
    {
        q.SetSqlText(QStringLiteral("SELECT pg_backend_pid()"));
        RunQuery(&q, true);
        const int pid = q.FieldByName(QStringLiteral("pg_backend_pid")).AsInteger();
        q.Close();
        return pid;
    }
};

// A test that never reaches B costs the server no session for it; one that
// does gets B as another user: a session of its own, which its query uses,
// and which sees what A commits.
TEST_F(SecondSession, b_starts_at_its_first_use_as_a_session_apart_from_a)
{
    EXPECT_EQ(ProgramSessions(), 1);
    EXPECT_EQ(BackendOf(*qa), a->Spid);

    const int pidB = b->Spid;
    EXPECT_EQ(ProgramSessions(), 2);
    EXPECT_NE(pidB, a->Spid);
    EXPECT_EQ(BackendOf(*qb), pidB);

    RunQueryLines(qa.get(), false, {QStringLiteral("CREATE TABLE Seen (X int)")});
    RunQueryLines(qa.get(), false, {QStringLiteral("INSERT INTO Seen VALUES (7)")});
    qb->SetSqlText(QStringLiteral("SELECT X FROM Seen"));
    RunQuery(qb.get(), true);
    EXPECT_EQ(qb->FieldByName(QStringLiteral("x")).AsInteger(), 7);
    qb->Close();
}

// A test that reaches B by name opens it first; one that let it go before
// its first use does not get it back by touching it.
TEST_F(SecondSession, b_is_found_by_name_once_used_and_stays_gone_once_reset)
{
    EXPECT_EQ(FindDatabase(QStringLiteral("B")), nullptr);
    UseB();
    EXPECT_EQ(FindDatabase(QStringLiteral("B")), b.get());
    const int pidB = b->Spid;
    qb.reset();
    b.reset();
    EXPECT_EQ(b.get(), nullptr);
    EXPECT_EQ(qb.get(), nullptr);
    EXPECT_EQ(FindDatabase(QStringLiteral("B")), nullptr);
    AwaitSessionEnd(pidB);
    EXPECT_EQ(ProgramSessions(), 1);
}

} // namespace
