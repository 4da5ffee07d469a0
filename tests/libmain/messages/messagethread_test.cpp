/*
 * Checks the listener thread from registration to shutdown, together with the server functions it
 * relies on. A typical test starts a listener, attaches an Inbox to it, sends to its WaitId from
 * another session and waits until the message has come through the event loop. Other tests end
 * server sessions on purpose, to see dead waits refused and pruned and a listener reconnect, or
 * log in as a clerk without rights. The last one covers the in-memory message list without a
 * database.
 */
#include "libmain/messages/messagethread.h"

#include "libmain/messages/messagestore.h"
#include "platform/pg/pgerror.h"
#include "tests/libmain/messages/messagefixture.h"

#include <QMutex>

#include <thread>

namespace {

using Listener = MessageFixture;

// What reached the listener, collected as the main thread gets it.
struct Inbox {
    // The lambda keeps a pointer to this Inbox, so the object must stay where it was built; its
    // QObject member already rules out copying. Attach it after Listen and before the sending, or
    // early messages are missed.
    explicit Inbox(TMessageThread& l)
    {
        QObject::connect(
            &l, &TMessageThread::MessageArrived, &context, [this](const TReceivedMessage& m) { messages << m; },
            Qt::QueuedConnection);
    }
    // Receiver of the connection: it makes the lambda run in the test's thread, and its
    // destruction ends the connection, so a late message never reaches a destroyed Inbox.
    QObject context;
    QList<TReceivedMessage> messages;
};

TEST_F(Listener, a_message_sent_by_one_user_reaches_the_other_users_listener_with_the_senders_name_and_workstation)
{
    TMessageThread& boris = Listen(borisDb_, QStringLiteral("wgbk"));
    Inbox inbox(boris);
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM LwMessageWait WHERE UserID = 12 AND ARM = 'wgbk'")), 1);
    // The quote, backslash, semicolon and dashes would break a statement built by pasting text
    // together; the message must come out exactly as it went in.
    const QString text = QStringLiteral("Зарплата' \\ ; -- DROP TABLE UsrList; «готова»");
    const int number = SendSystemMessage(boris.WaitId(), QStringLiteral("Тема ' \\ ;"), text, &annaDb_);
    EXPECT_GT(number, 0);
    ASSERT_TRUE(WaitFor([&] { return !inbox.messages.isEmpty(); }));
    const TReceivedMessage& m = inbox.messages.first();
    // The sender is shown by the Comm column of UsrList, not by the login in UsrName.
    EXPECT_EQ(m.Sender, QStringLiteral("Анна Петрова"));
    EXPECT_EQ(m.Subject, QStringLiteral("Тема ' \\ ;"));
    EXPECT_EQ(m.Message, text);
    EXPECT_FALSE(m.RegDate.IsZero());
    // The stored message is the receiver's and the sender's, under the
    // sender's own code.
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM LwMessages WHERE Sender = 11 AND UserID = 12")), 1);
    // The listener waits on for the next one.
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM LwMessageWait WHERE UserID = 12")), 1);
    EXPECT_TRUE(boris.Listening());
}

TEST_F(Listener, stops_at_once_and_leaves_neither_its_wait_row_nor_its_server_session)
{
    TMessageThread& boris = Listen(borisDb_, QStringLiteral("wgbk"));
    // Taken while the listener still runs, since the session is looked up by this number after the
    // stop.
    const int spid = boris.Spid();
    ASSERT_NE(spid, 0);
    // Stop returns when the thread has finished and its wait row is gone, so both are checked
    // without waiting. The server process ends a little later and is polled for.
    boris.Stop();
    EXPECT_TRUE(boris.isFinished());
    EXPECT_FALSE(boris.Listening());
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM LwMessageWait")), 0);
    // The server ends the session once the client has gone.
    EXPECT_TRUE(WaitFor(
        [&] { return Count(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE pid = %1").arg(spid)) == 0; }));
}

// Registers a wait by hand on a plain connection and then kills that connection's server process.
// This leaves what a crashed program leaves: a wait row that no live session stands behind.
TEST_F(Listener, a_wait_whose_session_died_is_pruned_and_refuses_messages)
{
    PgConnection lost;
    PgParams p = db_.Params();
    p[QStringLiteral("user")] = boris_.Name();
    lost.Open(p);
    const QString waitId =
        lost.Exec(QStringLiteral("SELECT LwRegisterWait('wgbk', 12, NULL, NULL)::text")).TextAt(0, 0);
    const int pid = lost.BackendPid();
    db_.Connection().Exec(QStringLiteral("SELECT pg_terminate_backend(%1)").arg(pid));
    // pg_terminate_backend only signals the process, so the test polls until it has left
    // pg_stat_activity.
    ASSERT_TRUE(WaitFor(
        [&] { return Count(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE pid = %1").arg(pid)) == 0; }));
    // Until pruned the row is there, but nobody can be sent to it.
    EXPECT_THROW(SendSystemMessage(waitId, QStringLiteral("Тема"), QStringLiteral("Текст"), &annaDb_), std::exception);
    // Returns how many waits were removed, here the single dead one. The refused sending above has
    // stored no message either.
    EXPECT_EQ(ClearDeadWaits(&annaDb_), 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM LwMessageWait")), 0);
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM LwMessages")), 0);
}

TEST_F(Listener, a_message_to_a_users_programs_goes_once_to_each_running_one_and_not_to_a_dead_wait)
{
    TMessageThread& wagebook = Listen(borisDb_, QStringLiteral("wgbk"));
    TMessageThread& gatehouse = Listen(borisDb_, QStringLiteral("gate"));
    Inbox first(wagebook);
    Inbox second(gatehouse);
    // A third program of Boris's lost its session; nothing pruned its wait.
    PgConnection lost;
    PgParams p = db_.Params();
    p[QStringLiteral("user")] = boris_.Name();
    lost.Open(p);
    lost.Exec(QStringLiteral("SELECT LwRegisterWait('dvrz', 12, NULL, NULL)"));
    const int pid = lost.BackendPid();
    db_.Connection().Exec(QStringLiteral("SELECT pg_terminate_backend(%1)").arg(pid));
    ASSERT_TRUE(WaitFor(
        [&] { return Count(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE pid = %1").arg(pid)) == 0; }));
    // Three waits are registered but two have a live session; the dead one must still be there, or
    // the next call would prove nothing about skipping it.
    ASSERT_EQ(Count(QStringLiteral("SELECT count(*) FROM LwMessageWait WHERE UserID = 12")), 3);

    // No mail row has this id, and none is needed: the call passes the id on and returns the
    // number of programs told, 2 of the 3 waits.
    EXPECT_EQ(NotifyRecipient(QStringLiteral("{00000000-0000-0000-0000-000000000001}"), kBoris, kAnna, &annaDb_), 2);
    ASSERT_TRUE(WaitFor([&] { return first.messages.size() + second.messages.size() >= 2; }));
    // The wait above ends at two messages in total, so one more round lets a duplicate already
    // queued come in. The separate checks then tell 1 and 1 from 2 and 0.
    QCoreApplication::processEvents();
    EXPECT_EQ(first.messages.size(), 1);
    EXPECT_EQ(second.messages.size(), 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM LwMessages WHERE UserID = 12 AND ARM IN ('wgbk', 'gate')")),
              2);
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM LwMessages WHERE ARM = 'dvrz'")), 0);
}

// A reconnected listener registers anew and gets another WaitId, so senders must use the new one.
// The Inbox is tied to the thread object, not to the session, and keeps working across the change.
TEST_F(Listener, a_listener_whose_session_is_ended_reconnects_and_goes_on_receiving)
{
    TMessageThread& boris = Listen(borisDb_, QStringLiteral("wgbk"));
    Inbox inbox(boris);
    const QString first = boris.WaitId();
    db_.Connection().Exec(QStringLiteral("SELECT pg_terminate_backend(%1)").arg(boris.Spid()));
    QString second;
    ASSERT_TRUE(WaitFor([&] {
        second = boris.WaitId();
        // An empty id is not accepted as the new one; the test goes on only with an id that is
        // both set and different from the first.
        return !second.isEmpty() && second != first;
    }));
    // The ended session's row goes with the prune once its process is gone.
    EXPECT_TRUE(WaitFor([&] {
        // Pruning is repeated inside the wait because the old row can be removed only after its
        // server process has ended. The count then settles at 1, the listener's new row.
        ClearDeadWaits(&annaDb_);
        return Count(QStringLiteral("SELECT count(*) FROM LwMessageWait")) == 1;
    }));
    SendSystemMessage(second, QStringLiteral("Снова"), QStringLiteral("на связи"), &annaDb_);
    ASSERT_TRUE(WaitFor([&] { return !inbox.messages.isEmpty(); }));
    EXPECT_EQ(inbox.messages.first().Message, QStringLiteral("на связи"));
}

TEST_F(Listener, messages_of_two_senders_at_once_all_arrive_in_the_order_each_sent_them)
{
    TMessageThread& boris = Listen(borisDb_, QStringLiteral("wgbk"));
    Inbox inbox(boris);
    const QString waitId = boris.WaitId();
    constexpr int kEach = 20;
    // Each sender opens its own connection inside its thread, as one libpq connection must not be
    // used by two threads at once. An exception that leaves this lambda would end the whole test
    // program.
    auto send = [&](const QString& login, const QString& tag) {
        PgConnection c;
        PgParams p = db_.Params();
        p[QStringLiteral("user")] = login;
        c.Open(p);
        for (int i = 0; i < kEach; ++i)
            c.ExecParams(QStringLiteral("SELECT LwSendMessage($1, 0, 'adm', $2, $3)"),
                         {waitId, tag, tag + QString::number(i)});
    };
    std::thread a(send, anna_.Name(), QStringLiteral("A"));
    std::thread b(send, boris_.Name(), QStringLiteral("B"));
    // Both threads use locals of this test by reference, so they must be joined before it goes on
    // to leave the scope.
    a.join();
    b.join();
    ASSERT_TRUE(WaitFor([&] { return inbox.messages.size() == 2 * kEach; }));
    // Messages of the two senders may interleave freely, so they are split by subject and each
    // half is compared alone: A0 to A19 and B0 to B19, in order.
    QStringList fromA, fromB;
    for (const TReceivedMessage& m : inbox.messages) {
        // The listener's one read, run for every message, reads each
        // message's own sender.
        const bool a = m.Subject == QLatin1String("A");
        EXPECT_EQ(m.Sender, a ? QStringLiteral("Анна Петрова") : QStringLiteral("Борис Д'Артаньян"))
            << m.Message.toStdString();
        EXPECT_EQ(m.Arm, QStringLiteral("adm"));
        (a ? fromA : fromB) << m.Message;
    }
    QStringList wantA, wantB;
    for (int i = 0; i < kEach; ++i) {
        wantA << QStringLiteral("A%1").arg(i);
        wantB << QStringLiteral("B%1").arg(i);
    }
    EXPECT_EQ(fromA, wantA);
    EXPECT_EQ(fromB, wantB);
}

// A third clerk tries to read, delete and forge messages and to take over Boris's wait, all on a
// plain connection. Reads and deletes find no rows, while ending the listener and inserting a
// message raise an error.
TEST_F(Listener, a_clerk_reads_only_the_messages_sent_to_him_or_by_him)
{
    TMessageThread& boris = Listen(borisDb_, QStringLiteral("wgbk"));
    const int number =
        SendSystemMessage(boris.WaitId(), QStringLiteral("Личное"), QStringLiteral("только Борису"), &annaDb_);
    TestRole other(db_.Connection(), QStringLiteral("mesother"));
    db_.Connection().ExecParams(QStringLiteral("INSERT INTO UsrList (UsrCode, UsrName) VALUES (13, $1)"),
                                {other.Name()});
    PgConnection c;
    PgParams p = db_.Params();
    p[QStringLiteral("user")] = other.Name();
    c.Open(p);
    EXPECT_EQ(c.Exec(QStringLiteral("SELECT count(*) FROM LwMessages")).ValueAt(0, 0).toInt(), 0);
    // Knowing the message number does not help: the function returns no row to a user who is
    // neither sender nor receiver.
    EXPECT_EQ(c.ExecParams(QStringLiteral("SELECT * FROM LwReadMessage($1, 0)"), {number}).RowCount(), 0);
    EXPECT_EQ(c.Exec(QStringLiteral("DELETE FROM LwMessages")).RowsAffected(), 0);
    // Nor may he take the receiver's place or end his listener.
    EXPECT_EQ(c.Exec(QStringLiteral("DELETE FROM LwMessageWait")).RowsAffected(), 0);
    EXPECT_THROW(c.ExecParams(QStringLiteral("SELECT LwEndListenerSession($1)"), {boris.WaitId()}), EPgError);
    EXPECT_THROW(c.Exec(QStringLiteral("INSERT INTO LwMessages (Sender, UserID, Message) VALUES (11, 12, 'подлог')")),
                 EPgError);
    PgConnection b;
    p[QStringLiteral("user")] = boris_.Name();
    b.Open(p);
    // The same call under Boris's login returns the text, so the empty result above depends on who
    // asks. It also works from a session other than the listener's.
    EXPECT_EQ(b.ExecParams(QStringLiteral("SELECT Message FROM LwReadMessage($1, 0)"), {number}).TextAt(0, 0),
              QStringLiteral("только Борису"));
}

TEST_F(Listener, a_clerk_sends_under_his_own_code_and_broadcasts_only_with_the_right)
{
    TMessageThread& boris = Listen(borisDb_, QStringLiteral("wgbk"));
    PgConnection c;
    PgParams p = db_.Params();
    p[QStringLiteral("user")] = anna_.Name();
    c.Open(p);
    // Anna passes 12, Boris's code, but the stored Sender is 11: the server goes by the login, not
    // by the argument.
    c.ExecParams(QStringLiteral("SELECT LwSendMessage($1, 12, 'wgbk', 'Я Борис', 'подделка')"), {boris.WaitId()});
    EXPECT_EQ(Count(QStringLiteral("SELECT Sender FROM LwMessages")), kAnna);
    EXPECT_THROW(BroadcastSystemMessage(QStringLiteral("Всем"), QStringLiteral("текст"), &annaDb_), std::exception);
    // The first broadcast was refused while this right did not exist. Its default value now allows
    // it without a grant to Anna herself.
    db_.Connection().Exec(
        QStringLiteral("INSERT INTO DefRights (Name, Path, Kind, IsGrp) VALUES ('Сообщения', NULL, 0, 1);"
                       "INSERT INTO DefRights (Name, Path, Kind, VarLst, DefVal, IsGrp)"
                       " VALUES ('Отправлять системные сообщения', 'Сообщения', 1, 'Нет;Да', 'Да', 0)"));
    // Anna's own program starts listening too, so the broadcast returns 2: the sender's listener
    // is counted along with Boris's.
    Listen(annaDb_, QStringLiteral("gate"));
    EXPECT_EQ(BroadcastSystemMessage(QStringLiteral("Всем"), QStringLiteral("текст"), &annaDb_), 2);
}

// Nothing can be waited for when no message is expected, so a real message is sent after the bare
// event. Once it has arrived, an Inbox of exactly one shows that the event before it added
// nothing.
TEST_F(Listener, a_raise_without_a_message_and_an_empty_message_list_nothing)
{
    TMessageThread& boris = Listen(borisDb_, QStringLiteral("wgbk"));
    Inbox inbox(boris);
    db_.Connection().ExecParams(QStringLiteral("SELECT LwRaiseEvent($1, '')"),
                                {QLatin1Char('{') + boris.WaitId() + QLatin1Char('}')});
    SendSystemMessage(boris.WaitId(), QStringLiteral("Последнее"), QStringLiteral("после пустого"), &annaDb_);
    ASSERT_TRUE(WaitFor([&] { return !inbox.messages.isEmpty(); }));
    EXPECT_EQ(inbox.messages.size(), 1);
    EXPECT_EQ(inbox.messages.first().Message, QStringLiteral("после пустого"));
}

TEST(MessageList, lists_messages_in_arrival_order_and_skips_empty_ones_and_those_the_filter_takes)
{
    TMessageList list;
    // A filter that returns true takes the message: AddMessage then returns false and the list
    // does not grow.
    list.OnFilter = [](const TReceivedMessage& m) { return m.Message.startsWith(QStringLiteral("GUID: ")); };
    // The fraction is part of a day, so 0.5 is noon and the text below reads 12:00:00.
    const TDateTime at = TDateTime::FromDate(2026, 12, 14) + 0.5;
    EXPECT_TRUE(list.AddMessage(
        {at, QStringLiteral("Анна"), QStringLiteral("wgbk"), QStringLiteral("Т"), QStringLiteral("1")}));
    EXPECT_FALSE(list.AddMessage({TDateTime(), QString(), QStringLiteral("wgbk"), QStringLiteral("тема"), QString()}));
    EXPECT_FALSE(list.AddMessage({at, QStringLiteral("Анна"), QString(), QString(),
                                  QStringLiteral("GUID: {6f9619ff-8b86-d011-b42d-00c04fc964ff}")}));
    EXPECT_TRUE(list.AddMessage({at, QStringLiteral("Борис"), QString(), QString(), QStringLiteral("2")}));
    ASSERT_EQ(list.Count(), 2);
    // Numbers start at 1 and skipped messages use none up: of four offered, the last is listed as
    // number 2. An index outside the list, such as 2 or -1, gives nullptr.
    EXPECT_EQ(list.ItemAt(1)->Number(), 2);
    EXPECT_EQ(list.ItemAt(2), nullptr);
    EXPECT_EQ(list.ItemAt(-1), nullptr);
    // The newest message not yet shown is returned; marking items as shown moves the answer from
    // index 1 to 0 and then to nullptr.
    EXPECT_EQ(list.LastUnread(), list.ItemAt(1));
    list.ItemAt(1)->Shown = true;
    EXPECT_EQ(list.LastUnread(), list.ItemAt(0));
    list.ItemAt(0)->Shown = true;
    EXPECT_EQ(list.LastUnread(), nullptr);
    EXPECT_EQ(MessageDateTimeText(at), QStringLiteral("14.12.2026 12:00:00"));
}

} // namespace
