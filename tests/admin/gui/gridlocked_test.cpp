/*
 * Checks the list of document locks: how it marks old and orphaned locks, and how it releases
 * them. Locks are made either by a second live session, petrov_, or by a plain insert for a
 * session that is not running. The list runs as a modal window, so WithLocks swaps the modal
 * runner, lets the test act on the window inside it and then puts the former runner back. Answers
 * to message boxes have to be queued before that, because the questions come up while the window
 * is running.
 */
#include "admin/gui/gridlocked.h"

#include "libmain/comp/lwdbgrid.h"
#include "libmain/data/dataset.h"
#include "libmain/filter/fltboolean.h"
#include "tests/admin/gui/admstart.h"
#include "tests/support/docholder.h"
#include "tests/support/listclicks.h"
#include "tests/support/modalrunnerfor.h"
#include "tests/support/shots.h"

#include <QTest>

namespace {

// Locks held by another user's live session of the server, and one left
// by a session that has ended.
class GridLockedTest : public AdmStartTest {
protected:
    // The second session is started by the first call and kept for later ones, so all locks made
    // here belong to one live session. It stays connected as long as petrov_ exists.
    void LockElsewhere(const QString& doc, const QString& age = QStringLiteral("0"))
    {
        if (!petrov_) {
            petrov_ = std::make_unique<DocHolder>(db_.Connection(), db_.Params(), QStringLiteral("petrov"));
            // the cards are no rows of this database: only an administrator locks them
            petrov_->BecomeAdministrator(db_.Connection());
        }
        petrov_->Lock(QStringLiteral("ZpEmp"), doc, QStringLiteral("БУХ-2"), QStringLiteral("Карточка"));
        // The lock is taken at the present time and then dated back by the given age. With "26
        // hours 5 minutes" it looks more than a day old, and the default 0 leaves it new.
        db_.Connection().ExecParams(
            QStringLiteral("UPDATE LwDocLocks SET LockDate = localtimestamp(0) - $2::interval WHERE DocId=$1"),
            {doc, age});
    }
    void LockOfEndedSession(const QString& doc)
    {
        // No session can be asked for this lock, so the row is written directly, with process
        // number 0, which belongs to no running session.
        db_.Connection().ExecParams(
            QStringLiteral("INSERT INTO LwDocLocks (TableName, DocId, UsrID, ArmID, LockDate, SpId, BackendStart)"
                           " VALUES ('ZpEmp', $1, 'sidorov', 'БУХ-3', localtimestamp(0), 0, now())"),
            {doc});
    }
    // Counts the locks of the whole table, whoever holds them, so a test must reckon with every
    // lock it made.
    int Locks() { return Scalar(QStringLiteral("SELECT count(*)::int FROM LwDocLocks")); }
    // Compares the trimmed text of DocID and gives -1 if the document is not listed.
    int RowOf(TGridLocked& list, const QString& doc)
    {
        const TLwDataSet* data = list.GetDataSet();
        for (int row = 0; row < data->RowCount(); ++row)
            if (data->RowText(row, data->FieldIndex(QStringLiteral("DocID"))).trimmed() == doc)
                return row;
        return -1;
    }
    bool Bold(TGridLocked& list, int row)
    {
        // A default QFont is not bold, so a true answer can come only from the grid's row font
        // handler, which is called here directly without painting.
        QFont font;
        list.Grid()->OnRowFont(row, font);
        return font.bold();
    }
    // Chooses "Блокировки" and plays the user of the list.
    void WithLocks(const std::function<void(TGridLocked&)>& play)
    {
        // Set by the runner below. Without the check at the end, a menu item that opened nothing
        // would skip the test's expectations unnoticed.
        bool ran = false;
        // Takes the place of the modal loop: the window is shown, played with and hidden, and
        // Rejected is returned as if the user had closed it. The runner must be in place before
        // Choose opens the window.
        const TModalRunner previous = SetModalRunnerFor<TFormDataSet>([&](TFormDataSet& window) {
            auto& list = static_cast<TGridLocked&>(window);
            list.show();
            if (QTest::qWaitForWindowExposed(&list))
                play(list);
            ran = true;
            list.hide();
            return int(QDialog::Rejected);
        });
        Choose("nLock");
        // The former runner is put back so that later modal windows are handled as before.
        SetModalRunner(previous);
        EXPECT_TRUE(ran);
    }

    // The other clerk whose program holds the cards.
    std::unique_ptr<DocHolder> petrov_;
};

TEST_F(GridLockedTest, a_lock_held_for_a_day_and_more_shows_its_age_in_bold)
{
    // One lock is beyond 24 hours and the other well below, so the two rows must differ in weight.
    LockElsewhere(QStringLiteral("1"), QStringLiteral("26 hours 5 minutes"));
    LockElsewhere(QStringLiteral("2"), QStringLiteral("2 hours"));
    Open();
    WithLocks([&](TGridLocked& list) {
        const int old = RowOf(list, QStringLiteral("1"));
        const int fresh = RowOf(list, QStringLiteral("2"));
        ASSERT_GE(old, 0);
        ASSERT_GE(fresh, 0);
        const TLwDataSet* data = list.GetDataSet();
        // Seconds may have passed since the lock was dated.
        EXPECT_TRUE(
            data->RowText(old, data->FieldIndex(QStringLiteral("Locked"))).startsWith(QStringLiteral("26ч 5м")));
        // The age is written in hours even past a day, 26 and not one day and 2, and the same row
        // is the bold one.
        EXPECT_TRUE(Bold(list, old));
        EXPECT_FALSE(Bold(list, fresh));
        EXPECT_TRUE(ListRowTexts(list).join(u'\n').contains(QStringLiteral("petrov")));
        list.resize(900, 300);
        Shot(list, "gatehouse-locks");
    });
}

TEST_F(GridLockedTest, with_processes_shown_a_lock_of_an_ended_session_is_bold)
{
    LockElsewhere(QStringLiteral("1"));
    LockOfEndedSession(QStringLiteral("9"));
    Open();
    WithLocks([&](TGridLocked& list) {
        // Until processes are shown, the list does not set this lock apart: it is new, so its age
        // does not make it bold either.
        EXPECT_FALSE(Bold(list, RowOf(list, QStringLiteral("9"))));
        // The filter gets its value and is switched on first; Reopen then reads the list with it.
        list.ProcessSwitch()->SetRowText(0, QStringLiteral("Да"));
        list.ProcessSwitch()->SetIsOn(true);
        list.Reopen();
        EXPECT_TRUE(Bold(list, RowOf(list, QStringLiteral("9"))));
        // Document 1 is held by petrov_, whose session still runs, so its row stays plain.
        EXPECT_FALSE(Bold(list, RowOf(list, QStringLiteral("1"))));
        Shot(list, "gatehouse-locks-processes");
    });
}

TEST_F(GridLockedTest, unlocking_three_marked_rows_releases_them_with_a_protocol)
{
    // Four locks and three marks: the fourth shows that an unmarked row is left alone.
    for (const char* doc : {"1", "2", "3", "4"})
        LockElsewhere(QString::fromLatin1(doc));
    Open();
    // Queued now because the question is asked while BtnDelete is being pressed inside WithLocks.
    dialogs_.AnswerMessage(mrYes);
    WithLocks([&](TGridLocked& list) {
        ClickListRow(list, 0);
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(list.Grid(), Qt::Key_Down, Qt::ShiftModifier);
        ASSERT_EQ(list.Grid()->Marks().size(), 3);
        PressListButton(list, "BtnDelete");
        // Three lines for the documents and one closing line with the total make 4.
        EXPECT_EQ(list.Protocol().size(), 4);
        EXPECT_EQ(list.Protocol().last(),
                  QStringLiteral("Разблокировка документов завершена. 3 успешно разблокировано."));
        EXPECT_TRUE(list.Protocol().first().startsWith(QStringLiteral("Документ №")));
        // The list has read itself again after the release, with no Reopen here: 4 - 3 = 1 row.
        EXPECT_EQ(list.GetDataSet()->RowCount(), 1);
    });
    EXPECT_EQ(dialogs_.MessageTexts().value(0), QStringLiteral("Заблокировано записей:3\nРазблокировать?"));
    EXPECT_EQ(Locks(), 1);
}

TEST_F(GridLockedTest, unlocking_the_current_row_asks_first_and_a_no_keeps_the_lock)
{
    LockElsewhere(QStringLiteral("5"));
    Open();
    dialogs_.AnswerMessage(mrNo);
    WithLocks([&](TGridLocked& list) { PressListButton(list, "BtnDelete"); });
    // Without marks the question speaks of the one current record and gives no count.
    EXPECT_EQ(dialogs_.MessageTexts(), QStringList{QStringLiteral("Разблокировать данную запись?")});
    EXPECT_EQ(Locks(), 1);
}

} // namespace
