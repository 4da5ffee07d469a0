/*
 * Saves a card whose server session has died and checks what happens to the document, to its lock
 * and to the messages the user gets. SetUp opens the card on connection A with the lock held and
 * then ends A's session from the admin connection; the tests type a new name and press F2, which
 * runs into the loss. The user may decline to reconnect, agree and save, or agree and find that B
 * has locked the document meanwhile. The table and the locks are read through admin, whose session
 * stays alive throughout.
 */
#include "libmain/db/doclocks.h"
#include "libmain/forms/childformavto.h"
#include "tests/libmain/db/twoconnections.h"
#include "tests/libmain/forms/listwindow.h"
#include "tests/support/typetext.h"

#include <QTest>

namespace {

// A card of user A on document 1 of table doc, in edit mode with its lock,
// whose server session then dies while the card stays open.
class CardAfterLostSession : public TwoConnections {
protected:
    void SetUp() override
    {
        TwoConnections::SetUp();
        LockList().Clear();
        admin.Exec(QStringLiteral("CREATE TABLE doc (id integer PRIMARY KEY, part integer NOT NULL DEFAULT 0, "
                                  "num integer NOT NULL DEFAULT 0, name varchar(30) COLLATE ci)"));
        admin.Exec(QStringLiteral("INSERT INTO doc (id, name) VALUES (1, 'Приказ')"));
        rec = std::make_unique<TTableRec>(QStringLiteral("A"), QStringLiteral("doc"), QStringLiteral("id"));
        rec->FieldByName(QStringLiteral("id"))->SetAsInteger(1);
        // A failed ASSERT leaves SetUp at once and GoogleTest then skips the test body. TearDown
        // still runs, and resetting the empty pointers there is harmless.
        ASSERT_TRUE(rec->Read());
        card = std::make_unique<DocCard>(nullptr);
        // Set before InitCard, which takes the lock as the card opens for change; the assertion
        // after it confirms that.
        card->LockEnabled = true;
        card->InitCard(kOpChange, rec.get());
        ASSERT_TRUE(card->LockHeld());
        card->show();
        // Remembered before the session ends, to tell the new session from the old one after a
        // reconnect.
        oldPid = a->Spid;
        // With a timeout, PostgreSQL waits up to 5000 ms for the session to end, so the tests
        // start with it really gone. Nothing is sent over A after that, and the loss comes to
        // light with the save.
        admin.ExecParams(QStringLiteral("SELECT pg_terminate_backend($1, 5000)"), {oldPid});
    }
    void TearDown() override
    {
        // The card was given a plain pointer to rec, so it is destroyed first. Both go before the
        // base class takes the connections down.
        card.reset();
        rec.reset();
        LockList().Clear();
        TwoConnections::TearDown();
    }
    // Read on another connection than the card's, so it sees a new name only once the save has
    // been committed.
    QString Name() { return admin.Exec(QStringLiteral("SELECT name FROM doc WHERE id = 1")).TextAt(0, 0); }
    int LockPid()
    {
        const PgResult r =
            admin.Exec(QStringLiteral("SELECT SpId FROM LwDocLocks WHERE TableName = 'doc' AND DocId = '1'"));
        // Returns 0 when the document has no lock, and also if there were several rows, so a
        // positive result means exactly one holder.
        return r.RowCount() == 1 ? r.ValueAt(0, 0).toInt() : 0;
    }
    // B asks for the document's lock.
    TLockDocResult LockAsB(const QString& name)
    {
        QString user = name;
        QString workstation = QStringLiteral("Зарплата");
        TDateTime date;
        return LockDoc(qb.get(), QStringLiteral("doc"), QStringLiteral("1"), QString(), true, user, workstation, date);
    }
    void TypeName(const QString& name)
    {
        card->edit->clear();
        TypeText(card->edit, name);
    }

    std::unique_ptr<TTableRec> rec;
    std::unique_ptr<DocCard> card;
    int oldPid = 0;
};

TEST_F(CardAfterLostSession, declining_to_reconnect_saves_nothing_and_shows_no_error)
{
    TypeName(QStringLiteral("Распоряжение"));
    dialogs.AnswerMessage(mrNo);
    QTest::keyClick(card.get(), Qt::Key_F2);
    EXPECT_EQ(dialogs.MessageTexts(), QStringList{QStringLiteral("Соединимся снова?")});
    EXPECT_TRUE(errorWindow.isEmpty()) << errorWindow.join(u'\n').toStdString();
    EXPECT_TRUE(card->isVisible());
    // Declining leaves the connection marked as lost and the card open, so the typed text is still
    // there for another attempt.
    EXPECT_TRUE(a->Lost);
    EXPECT_EQ(Name(), QStringLiteral("Приказ"));
}

TEST_F(CardAfterLostSession, saves_on_ok_after_the_user_agrees_to_reconnect_and_holds_its_lock_again)
{
    // Who holds the document's lock at the moment the card writes it.
    admin.Exec(QStringLiteral("CREATE TABLE seen (holder int, writer int)"));
    // The trigger runs in the session that updates doc, so pg_backend_pid() gives the writer. The
    // INSERT takes its rows from the lock table: a save without a lock would leave seen empty and
    // fail the row count below.
    admin.Exec(QStringLiteral("CREATE FUNCTION note_holder() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                              "INSERT INTO seen SELECT l.SpId, pg_backend_pid() FROM LwDocLocks l "
                              "WHERE l.TableName = 'doc' AND l.DocId = '1'; RETURN NEW; END $$"));
    admin.Exec(QStringLiteral("CREATE TRIGGER note AFTER UPDATE ON doc FOR EACH ROW EXECUTE FUNCTION note_holder()"));
    TypeName(QStringLiteral("Распоряжение"));
    dialogs.AnswerMessage(mrYes);
    QTest::keyClick(card.get(), Qt::Key_F2);
    EXPECT_EQ(dialogs.MessageTexts(), QStringList{QStringLiteral("Соединимся снова?")});
    EXPECT_TRUE(errorWindow.isEmpty()) << errorWindow.join(u'\n').toStdString();
    EXPECT_FALSE(card->isVisible());
    EXPECT_EQ(Name(), QStringLiteral("Распоряжение"));
    // A different server process proves that the card saved over a new session.
    EXPECT_NE(a->Spid, oldPid);
    const PgResult seen = admin.Exec(QStringLiteral("SELECT holder, writer FROM seen"));
    ASSERT_EQ(seen.RowCount(), 1);
    EXPECT_EQ(seen.ValueAt(0, 0).toInt(), a->Spid) << "the lock came back on the new session";
    EXPECT_EQ(seen.ValueAt(0, 1).toInt(), a->Spid);
    EXPECT_EQ(LockPid(), 0) << "and went with the closed card";
}

TEST_F(CardAfterLostSession, refuses_to_save_over_the_document_that_another_user_locked_meanwhile)
{
    // B takes the document while A's session is gone (its lock died with it),
    // shown under the name the users' book gives his login
    admin.Exec(QStringLiteral("INSERT INTO UsrList (UsrCode, UsrName, Comm) "
                              "SELECT COALESCE(MAX(UsrCode), 0) + 1, session_user, 'Петров' FROM UsrList"));
    // ldNotLocked means B got the lock freely, with nothing left over from A's dead session.
    ASSERT_EQ(LockAsB(QStringLiteral("Петров")), ldNotLocked);
    // B's change gives the document a third value, so an overwrite by the card would be visible at
    // the end.
    admin.Exec(QStringLiteral("UPDATE doc SET name = 'Петрова' WHERE id = 1"));

    QList<QStringList> failedSql;
    // The failed statements are collected instead of shown, one entry per error, so the test can
    // tell which statement was reported.
    SetQueryErrorWindow([&](const EQueryException& e) { failedSql << e.Sql(); });
    TypeName(QStringLiteral("Иванова"));
    dialogs.AnswerMessage(mrYes);
    QTest::keyClick(card.get(), Qt::Key_F2);
    // The save's BEGIN met the lost session; after the reconnect it did not
    // run again, and the error shows that statement, not an earlier one.
    EXPECT_EQ(failedSql, QList<QStringList>{QStringList{QStringLiteral("BEGIN")}});
    const QStringList shown = dialogs.MessageTexts();
    ASSERT_GE(shown.size(), 2);
    EXPECT_EQ(shown.at(0), QStringLiteral("Соединимся снова?"));
    EXPECT_TRUE(shown.at(1).contains(QStringLiteral("Петров"))) << shown.at(1).toStdString();
    // A second try on the live connection must be refused as well: agreeing to reconnect does not
    // give the card its lock back while B holds it.
    QTest::keyClick(card.get(), Qt::Key_F2);
    EXPECT_TRUE(card->isVisible());
    EXPECT_TRUE(dialogs.MessageTexts().last().contains(QStringLiteral("заблокирован другим пользователем")));
    EXPECT_EQ(Name(), QStringLiteral("Петрова"));
    // The lock must not have passed to A's new session.
    EXPECT_NE(LockPid(), a->Spid);
}

} // namespace
