/*
 * Checks how mail is stored, counted in folders and shown to each user, against a real database
 * with three logins. Most tests send through one user's session, then compare the rows in
 * PlMessages and the folder counts as the others see them. Where a rule must hold on the server
 * itself, a test opens a plain connection under the clerk's login and runs SQL directly. The last
 * test needs no database and checks how a notification text is recognised.
 */
#include "libmain/messages/messagestore.h"

#include "libmain/messages/messection.h"
#include "tests/libmain/messages/messagefixture.h"

namespace {

class MailStore : public MessageFixture {
protected:
    void SetUp() override
    {
        // The base goes first: it adds users 11 and 12 and opens their sessions, and Vera then
        // joins as 13.
        MessageFixture::SetUp();
        db_.Connection().ExecParams(
            QStringLiteral("INSERT INTO UsrList (UsrCode, UsrName, ShrName) VALUES (13, $1, 'vera')"), {vera_.Name()});
        Connect(veraDb_, QStringLiteral("MesVera"), vera_.Name());
    }
    TestRole vera_{db_.Connection(), QStringLiteral("mesvera")};
    TLwDatabase veraDb_;
    // A name that a comma-joined list would split in two.
    const QList<TMesRecipient> three_{{kBoris, QStringLiteral("Д'Артаньян, Борис")},
                                      {13, QStringLiteral("Вера; -- \\")},
                                      {kAnna, QStringLiteral("Анна")}};
};

TEST_F(MailStore, a_sending_to_three_writes_one_row_each_of_one_group_and_tells_each_running_recipient_once)
{
    // The listener must run before the sending, because a notification goes to the waits
    // registered at that moment.
    TMessageThread& boris = Listen(borisDb_, QStringLiteral("wgbk"));
    QList<TReceivedMessage> notes;
    QObject context;
    // The context object lives in the test's thread, so the queued lambda runs there, inside
    // WaitFor, and notes needs no lock.
    QObject::connect(
        &boris, &TMessageThread::MessageArrived, &context, [&](const TReceivedMessage& m) { notes << m; },
        Qt::QueuedConnection);
    QList<TPlMessage> rows;
    ASSERT_TRUE(SendPlMessage(nullptr, QString(), QStringLiteral("Отпуска"), three_, QStringLiteral("Сдать до 20.12"),
                              &rows, &annaDb_));
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM PlMessages")), 3);
    EXPECT_EQ(Count(QStringLiteral("SELECT count(DISTINCT GrpCode) FROM PlMessages")), 1);
    // The first row's ID serves as the group code of all three, so exactly one row has GrpCode
    // equal to its own ID.
    EXPECT_EQ(rows.first().GrpCode, rows.first().ID);
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM PlMessages WHERE GrpCode = ID")), 1);
    for (int i = 0; i < 3; ++i) {
        TPlMessage stored;
        ASSERT_TRUE(ReadPlMessage(rows.at(i).ID, stored, &annaDb_));
        EXPECT_EQ(stored.DstUsrCode, three_.at(i).Code);
        EXPECT_EQ(stored.DstUsrName, three_.at(i).Name);
        EXPECT_EQ(stored.SrcUsrCode, kAnna);
        EXPECT_EQ(stored.Status, 1);
        EXPECT_EQ(stored.GrpCode, rows.first().ID);
        // Each row names the other recipients, without its own, in sending order: for i = 0
        // (Boris) the codes are 13, 11, and for i = 1 (Vera) they are 12, 11.
        QList<int> codes;
        QStringList names;
        for (int j = 0; j < 3; ++j)
            if (j != i) {
                codes << three_.at(j).Code;
                names << three_.at(j).Name;
            }
        EXPECT_EQ(stored.DstCodes, codes) << i;
        EXPECT_EQ(stored.DstNames, names) << i;
    }
    // Boris runs a program: one notification, for his row; Vera runs none.
    ASSERT_TRUE(WaitFor([&] { return !notes.isEmpty(); }));
    EXPECT_EQ(notes.size(), 1);
    EXPECT_EQ(notes.first().Subject, QStringLiteral("User Message"));
    EXPECT_EQ(notes.first().Message, QStringLiteral("GUID: ") + rows.first().ID);
    // One row for three recipients: Vera and Anna have no listener, so nothing is stored for them.
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM LwMessages")), 1);

    // Folders: the sending counts once among Anna's outgoing; Boris has it
    // unread among his incoming until he opens it.
    const TMesCounts anna = CountMessages(&annaDb_);
    EXPECT_EQ(anna.All[MesOutgoing], 1);
    TMesCounts counts = CountMessages(&borisDb_);
    EXPECT_EQ(counts.All[MesIncoming], 1);
    EXPECT_EQ(counts.Unread[MesIncoming], 1);
    EXPECT_EQ(counts.UnreadIds, QStringList{rows.first().ID});
    LogMessageView(rows.first().ID, kAnna, MesCompName(), &borisDb_);
    // The counts are a snapshot, so they are read again after the view is logged.
    counts = CountMessages(&borisDb_);
    EXPECT_EQ(counts.Unread[MesIncoming], 0);
    EXPECT_EQ(counts.All[MesAwaitingGroup], 0);
}

// Follows a request for a receipt from both sides: the sending waits in Anna's outgoing and
// Boris's incoming folders until the receipt is sent, and the receipt itself adds to neither
// Anna's incoming nor Boris's outgoing mail.
TEST_F(MailStore, a_receipt_row_is_counted_in_no_folder_and_ends_the_wait_for_an_answer)
{
    TPlMessage draft;
    draft.Subject = QStringLiteral("Ответьте");
    draft.FlgReciept = 1;
    draft.DstUsrCode = kBoris;
    draft.DstUsrName = QStringLiteral("Борис");
    ASSERT_TRUE(SendPlMessage(&draft, QString(), QString(), {}, QString(), nullptr, &annaDb_));
    EXPECT_EQ(CountMessages(&annaDb_).All[MesOutgoingAwaiting], 1);
    EXPECT_EQ(CountMessages(&borisDb_).All[MesIncomingAwaiting], 1);
    // The reply is built from the draft after sending, which has filled in the sender: the test
    // never set it, yet the reply is addressed to Anna.
    TPlMessage receipt = PrepareReply(draft, &borisDb_);
    EXPECT_EQ(receipt.Subject, QStringLiteral("RE:Ответьте"));
    EXPECT_EQ(receipt.DstUsrCode, kAnna);
    EXPECT_EQ(receipt.ParentCode, draft.ID);
    // This link to the answered message is what makes the reply a receipt, and so keeps it out of
    // the folder counts.
    receipt.CodeReciept = draft.ID;
    ASSERT_TRUE(SendPlMessage(&receipt, QString(), QString(), {}, QString(), nullptr, &borisDb_));
    const TMesCounts anna = CountMessages(&annaDb_);
    EXPECT_EQ(anna.All[MesOutgoingAwaiting], 0);
    EXPECT_EQ(anna.All[MesIncoming], 0);
    EXPECT_EQ(anna.All[MesOutgoing], 1);
    EXPECT_EQ(CountMessages(&borisDb_).All[MesOutgoing], 0);
}

TEST_F(MailStore, a_failure_in_the_last_statement_of_a_sending_leaves_nothing_behind)
{
    // Without this right the notification fails after the message rows have been inserted, so a
    // count of 0 proves that the inserts were rolled back with it. The caller gets false and one
    // dialog, not an exception.
    db_.Connection().Exec(
        QStringLiteral("REVOKE EXECUTE ON FUNCTION LwNotifyUser(int, int, text, text, text) FROM lw_users"));
    EXPECT_FALSE(
        SendPlMessage(nullptr, QString(), QStringLiteral("Тема"), three_, QStringLiteral("Текст"), nullptr, &annaDb_));
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM PlMessages")), 0);
    ASSERT_EQ(dialogs_.Calls().size(), 1);
}

TEST_F(MailStore, each_clerk_sees_only_the_mail_he_sent_or_was_sent)
{
    ASSERT_TRUE(SendPlMessage(nullptr, QString(), QStringLiteral("Анне и Борису"), {{kBoris, QStringLiteral("Б")}},
                              QStringLiteral("текст"), nullptr, &annaDb_));
    EXPECT_EQ(CountMessages(&veraDb_).All[MesIncoming], 0);
    PgConnection c;
    PgParams p = db_.Params();
    p[QStringLiteral("user")] = vera_.Name();
    c.Open(p);
    // Rows that are not hers are simply not found: reading and updating give 0 without an error,
    // while the forged insert below is refused with one.
    EXPECT_EQ(c.Exec(QStringLiteral("SELECT count(*) FROM PlMessages")).ValueAt(0, 0).toInt(), 0);
    EXPECT_EQ(c.Exec(QStringLiteral("UPDATE PlMessages SET Body = 'чужое'")).RowsAffected(), 0);
    // Nor can she write a message in another's name.
    EXPECT_THROW(c.Exec(QStringLiteral("INSERT INTO PlMessages (SrcUsrCode, DstUsrCode, Status) VALUES (11, 13, 1)")),
                 EPgError);
    // The recipient may not rewrite what he was sent; the sender may.
    PgConnection b;
    p[QStringLiteral("user")] = boris_.Name();
    b.Open(p);
    EXPECT_EQ(b.Exec(QStringLiteral("SELECT count(*) FROM PlMessages")).ValueAt(0, 0).toInt(), 1);
    EXPECT_EQ(b.Exec(QStringLiteral("UPDATE PlMessages SET Body = 'исправлено'")).RowsAffected(), 0);
}

TEST_F(MailStore, the_users_list_shows_each_user_with_the_waits_of_his_running_programs)
{
    TMessageThread& one = Listen(borisDb_, QStringLiteral("wgbk"));
    TMessageThread& two = Listen(borisDb_, QStringLiteral("gate"));
    const QList<TUserItem> users = LoadUsersList(&annaDb_);
    // Counts users, not programs: Boris has two listeners but adds 1. Anna has an open session and
    // no listener, so she does not count as online.
    int online = 0;
    for (const TUserItem& u : users) {
        if (u.UsrCode == kBoris) {
            EXPECT_TRUE(u.OnLine);
            QStringList ids = u.MesIDs;
            // Both lists are sorted because the order of a user's waits is not part of what is
            // checked.
            ids.sort();
            QStringList want{one.WaitId(), two.WaitId()};
            want.sort();
            EXPECT_EQ(ids, want);
        }
        online += u.OnLine ? 1 : 0;
    }
    EXPECT_EQ(online, 1);
}

TEST(MesSection, a_notification_of_new_mail_tells_the_subscribers_and_is_not_listed)
{
    TMesSection section;
    QStringList told;
    section.Notifier << [&](const QString& id) { told << id; };
    const QString id = QStringLiteral("{6f9619ff-8b86-d011-b42d-00c04fc964ff}");
    // The prefix alone is not enough: the text after it must be a GUID, so "GUID: нет" is refused
    // like plain text. Subscribers get the bare id without the prefix.
    EXPECT_TRUE(
        section.HandleGuidMessage({TDateTime(), QString(), QString(), QString(), QStringLiteral("GUID: ") + id}));
    EXPECT_FALSE(
        section.HandleGuidMessage({TDateTime(), QString(), QString(), QString(), QStringLiteral("GUID: нет")}));
    EXPECT_FALSE(section.HandleGuidMessage({TDateTime(), QString(), QString(), QString(), QStringLiteral("Привет")}));
    EXPECT_EQ(told, QStringList{id});
}

} // namespace
