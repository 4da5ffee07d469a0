/*
 * Checks document locking as two sessions of one process meet it. LockDoc and UnlockDoc reach the
 * server through a query of one session, while LockList remembers for the whole process which
 * documents are locked here. The tests lock through qa, try again through qb and compare the
 * result code, the reported holder and time, and the list. The admin connection of the base
 * fixture prepares and inspects the tables behind both sessions. The last test leaves the list
 * aside and lets threads call the server function LwLockDoc directly.
 */
#include "libmain/db/doclocks.h"

#include "tests/libmain/db/twoconnections.h"

#include <atomic>
#include <barrier>
#include <thread>

namespace {

// LockList outlives a single test, so it is emptied on both sides of each one: an item left over
// would turn up in the counts and in IsDocLockedHere of the next test.
class DocLocks : public TwoConnections {
protected:
    void SetUp() override
    {
        TwoConnections::SetUp();
        LockList().Clear();
    }
    void TearDown() override
    {
        // The list is emptied before the base fixture takes down the sessions its items were
        // locked through.
        LockList().Clear();
        TwoConnections::TearDown();
    }

    // LockDoc reads holder and station and also answers in them, so they are loaded with the
    // caller's own names first. A test that passes "petrov" and then finds "Иванов И.И." has read
    // the answer, not its own input.
    TLockDocResult Lock(TLwQuery* q, const QString& user, const QString& arm, bool lock = true,
                        const QString& doc = QStringLiteral("15"))
    {
        holder = user;
        station = arm;
        return LockDoc(q, QStringLiteral("Employee"), doc, QStringLiteral("Иванов И.И."), lock, holder, station, date);
    }

    QString holder;
    QString station;
    TDateTime date;
};

// The holder is named as the server knows his session: the users' book's
// name of his login and the workstation his program registered, whatever
// his program writes.
TEST_F(DocLocks, a_second_session_learns_the_holder_user_workstation_and_time)
{
    admin.Exec(
        QStringLiteral("INSERT INTO UsrList (UsrCode, UsrName, Comm) VALUES (901, current_user, 'Иванов И.И.')"));
    // A's program registered at the workstation БУХ-1, B's at this machine.
    admin.ExecParams(QStringLiteral("UPDATE LwProcInfo SET HostName = 'БУХ-1' WHERE SpId = $1"), {a->Spid});
    ASSERT_EQ(Lock(qa.get(), QStringLiteral("ivanov"), QStringLiteral("WS")), ldNotLocked);
    EXPECT_EQ(holder, QStringLiteral("Иванов И.И."));
    EXPECT_EQ(station, QStringLiteral("БУХ-1"));
    // The lock was taken as "Employee"; the list finds it under any letter case.
    EXPECT_TRUE(IsDocLockedHere(QStringLiteral("EMPLOYEE"), QStringLiteral("15")));
    ASSERT_NE(FindLockItem(QStringLiteral("employee"), QStringLiteral("15")), nullptr);
    // Kept apart because date is handed to LockDoc again by every later call.
    const TDateTime taken = date;
    EXPECT_NE(taken, TDateTime());

    EXPECT_EQ(Lock(qb.get(), QStringLiteral("petrov"), QStringLiteral("КАДР-2")), ldLockedByOther);
    EXPECT_EQ(holder, QStringLiteral("Иванов И.И."));
    EXPECT_EQ(station, QStringLiteral("БУХ-1"));
    EXPECT_EQ(date, taken);
    // With lock = false the call only asks, and a document held elsewhere is reported in the same
    // way.
    EXPECT_EQ(Lock(qb.get(), QStringLiteral("petrov"), QStringLiteral("КАДР-2"), false), ldLockedByOther);
    EXPECT_EQ(station, QStringLiteral("БУХ-1"));

    // the holder itself is not locked out, and keeps its first time
    EXPECT_EQ(Lock(qa.get(), QStringLiteral("ivanov"), QStringLiteral("WS")), ldNotLocked);
    EXPECT_EQ(date, taken);
    // One item: the refused session added none, and the holder's second lock made no duplicate.
    EXPECT_EQ(LockList().Count(), 1);
    EXPECT_TRUE(dialogs.Calls().isEmpty());
}

TEST_F(DocLocks, a_test_without_lock_takes_nothing)
{
    EXPECT_EQ(Lock(qa.get(), QStringLiteral("ivanov"), QStringLiteral("WS"), false), ldNotLocked);
    EXPECT_EQ(date, TDateTime());
    // A free document answers ldNotLocked to a mere question too, so that code alone does not mean
    // the lock was taken; the list and the other session's success below tell the difference.
    EXPECT_FALSE(IsDocLockedHere(QStringLiteral("Employee"), QStringLiteral("15")));
    EXPECT_EQ(Lock(qb.get(), QStringLiteral("petrov"), QStringLiteral("WS2")), ldNotLocked);
}

TEST_F(DocLocks, unlock_frees_the_document_for_the_other_session)
{
    ASSERT_EQ(Lock(qa.get(), QStringLiteral("ivanov"), QStringLiteral("WS")), ldNotLocked);
    // another session's unlock leaves the holder's lock
    EXPECT_TRUE(UnlockDoc(qb.get(), QStringLiteral("Employee"), QStringLiteral("15")));
    // The unlock above answered true although it freed nothing, so true means "no error" and not
    // "the document is free now".
    EXPECT_EQ(Lock(qb.get(), QStringLiteral("petrov"), QStringLiteral("WS2")), ldLockedByOther);
    // The second half starts from an empty list, so what IsDocLockedHere says below comes from the
    // lock and unlock that follow.
    LockList().Clear();

    ASSERT_EQ(Lock(qa.get(), QStringLiteral("ivanov"), QStringLiteral("WS")), ldNotLocked);
    EXPECT_TRUE(UnlockDoc(qa.get(), QStringLiteral("employee"), QStringLiteral("15")));
    EXPECT_FALSE(IsDocLockedHere(QStringLiteral("Employee"), QStringLiteral("15")));
    EXPECT_EQ(Lock(qb.get(), QStringLiteral("petrov"), QStringLiteral("WS2")), ldNotLocked);
}

TEST_F(DocLocks, the_lock_of_a_session_that_ended_is_void)
{
    ASSERT_EQ(Lock(qa.get(), QStringLiteral("ivanov"), QStringLiteral("WS")), ldNotLocked);
    // Read while the session is open: the number is needed after Close to wait for that server
    // process.
    const int pid = a->Spid;
    qa.reset();
    a->Close();
    // Close returns before the server process is surely gone. Without the wait the next lock could
    // still meet a living holder and be refused.
    AwaitSessionEnd(pid);
    EXPECT_EQ(Lock(qb.get(), QStringLiteral("petrov"), QStringLiteral("WS2")), ldNotLocked);
    // With one row the aggregate reads "{pid}", so this also proves that the dead session's row is
    // gone and not merely overlooked.
    EXPECT_EQ(admin.Exec(QStringLiteral("SELECT array_agg(SpId)::text FROM LwDocLocks")).TextAt(0, 0),
              QStringLiteral("{%1}").arg(b->Spid));
}

TEST_F(DocLocks, a_failing_lock_statement_refuses_the_edit_and_shows_the_error)
{
    // An empty document number is answered with a message dialog, not the error window; the count
    // of 1 in errorWindow below belongs to the dropped function alone.
    EXPECT_EQ(Lock(qa.get(), QStringLiteral("ivanov"), QStringLiteral("WS"), true, QString()), ldLockFailed);
    EXPECT_EQ(date, TDateTime());
    EXPECT_EQ(dialogs.MessageTexts(), QStringList{QStringLiteral("Не задан документ для блокировки")});

    admin.Exec(QStringLiteral("DROP FUNCTION LwLockDoc"));
    EXPECT_EQ(Lock(qa.get(), QStringLiteral("ivanov"), QStringLiteral("WS")), ldLockFailed);
    EXPECT_EQ(errorWindow.size(), 1);
    EXPECT_EQ(LockList().Count(), 0);
}

TEST_F(DocLocks, a_failing_unlock_keeps_the_document_in_the_lock_list)
{
    ASSERT_EQ(Lock(qa.get(), QStringLiteral("ivanov"), QStringLiteral("WS")), ldNotLocked);
    admin.Exec(QStringLiteral("DROP FUNCTION LwUnlockDoc"));
    EXPECT_FALSE(UnlockDoc(qa.get(), QStringLiteral("Employee"), QStringLiteral("15")));
    EXPECT_EQ(errorWindow.size(), 1);
    // The item stays because the server still holds the lock; dropping it would make the program
    // believe the document was released.
    EXPECT_TRUE(IsDocLockedHere(QStringLiteral("Employee"), QStringLiteral("15")));
}

// A process may stand on two databases at once (a program that opens a
// second one, the tests): a document is the one of its own database.
TEST_F(DocLocks, a_document_held_in_one_database_is_not_held_here_in_another)
{
    // Declared before the database object and its query, so it is destroyed after both of them.
    TestDatabase otherDb;
    auto other = std::make_unique<TLwDatabase>();
    other->SetDatabaseName(QStringLiteral("Other"));
    other->ErrOnNoUsr = false;
    other->SetConnectParams(otherDb.Params());
    other->Open();
    TLwQuery qo(other.get());

    ASSERT_EQ(Lock(qa.get(), QStringLiteral("ivanov"), QStringLiteral("WS")), ldNotLocked);
    EXPECT_TRUE(IsDocLockedHere(a.get(), QStringLiteral("Employee"), QStringLiteral("15")));
    // True for b although a took the lock: items are told apart by database, not by session.
    EXPECT_TRUE(IsDocLockedHere(b.get(), QStringLiteral("Employee"), QStringLiteral("15")));
    EXPECT_FALSE(IsDocLockedHere(other.get(), QStringLiteral("Employee"), QStringLiteral("15")));
    EXPECT_EQ(FindLockItem(other.get(), QStringLiteral("Employee"), QStringLiteral("15")), nullptr);
    // the forms without a database ask the current one
    EXPECT_TRUE(IsDocLockedHere(QStringLiteral("Employee"), QStringLiteral("15")));
    SetCurDatabase(other.get());
    EXPECT_FALSE(IsDocLockedHere(QStringLiteral("Employee"), QStringLiteral("15")));

    // the other database's document of the same number is locked apart and
    // released apart
    ASSERT_EQ(Lock(&qo, QStringLiteral("petrov"), QStringLiteral("WS2")), ldNotLocked);
    EXPECT_EQ(LockList().Count(), 2);
    EXPECT_TRUE(IsDocLockedHere(QStringLiteral("Employee"), QStringLiteral("15")));
    EXPECT_TRUE(UnlockDoc(&qo, QStringLiteral("Employee"), QStringLiteral("15")));
    EXPECT_FALSE(IsDocLockedHere(other.get(), QStringLiteral("Employee"), QStringLiteral("15")));
    EXPECT_TRUE(IsDocLockedHere(a.get(), QStringLiteral("Employee"), QStringLiteral("15")));
    // The current database is set back while the other one still exists, since other is destroyed
    // at the end of this test.
    SetCurDatabase(a.get());
    EXPECT_TRUE(UnlockDoc(qa.get(), QStringLiteral("Employee"), QStringLiteral("15")));
    EXPECT_EQ(LockList().Count(), 0);
}

TEST_F(DocLocks, of_sessions_racing_for_one_document_exactly_one_holds_it)
{
    constexpr int kSessions = 4;
    constexpr int kDocs = 25;
    // Each thread gets a connection of its own. The vector is filled before the first thread
    // starts and outlives them all, so the sessions, and with them their locks, are still alive
    // when the rows are counted.
    std::vector<std::unique_ptr<PgConnection>> conns;
    for (int i = 0; i < kSessions; ++i) {
        conns.push_back(std::make_unique<PgConnection>());
        conns.back()->Open(db.Params());
    }
    std::atomic<int> winners[kDocs] = {};
    std::atomic<int> failures = 0;
    std::barrier sync(kSessions);
    std::vector<std::thread> threads;
    for (int s = 0; s < kSessions; ++s) {
        threads.emplace_back([&, s] {
            for (int d = 0; d < kDocs; ++d) {
                // All four threads meet here before each document, so their calls fall as close
                // together as possible.
                sync.arrive_and_wait();
                try {
                    PgResult r = conns[s]->ExecParams(
                        QStringLiteral("SELECT IsLock, UsrID FROM LwLockDoc('Race', $1, '', 1, $2, 'WS')"),
                        {QString::number(d), QStringLiteral("u%1").arg(s)});
                    // IsLock 0 means the caller got the lock; the other three must read something
                    // else.
                    if (r.ValueAt(0, 0).toInt() == 0)
                        ++winners[d];
                } catch (const std::exception&) {
                    // The exception is counted and the loop goes on. Leaving the thread with it
                    // would end the program, and leaving the loop would keep the others waiting at
                    // the barrier forever.
                    ++failures;
                }
            }
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(failures.load(), 0);
    for (int d = 0; d < kDocs; ++d)
        EXPECT_EQ(winners[d].load(), 1) << "document " << d;
    // One row for each of the 25 documents: the losers left none behind.
    EXPECT_EQ(admin.Exec(QStringLiteral("SELECT count(*)::int FROM LwDocLocks")).ValueAt(0, 0).toInt(), kDocs);
}

} // namespace
