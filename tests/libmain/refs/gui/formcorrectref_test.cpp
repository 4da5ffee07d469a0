/*
 * Tests the window that folds duplicate entries of a reference book into one receiver. A search
 * fills the candidate list, the user sets a receiver and marks duplicates, and the merge dialog
 * then moves the references in dependent tables and marks the duplicates as removed. The tests
 * drive this with real clicks and keys, and compare a one-line picture of the database before and
 * after. A merge must take effect as a whole or leave nothing behind, including when another clerk
 * folded a row first.
 */
#include "libmain/refs/gui/formcorrectref.h"

#include "libmain/comp/lwfldreflookup.h"
#include "libmain/forms/lwapplication.h"
#include "libmain/refs/gui/formmergeref.h"
#include "libmain/refs/gui/gridrefdst.h"
#include "libmain/util/progress.h"
#include "tests/libmain/refs/gui/correctrefsupport.h"
#include "tests/libmain/refs/gui/recordingprogress.h"
#include "tests/libmain/refs/gui/refwindowsupport.h"

#include <QAction>
#include <QPushButton>
#include <QTableWidget>

namespace {

// Cities 1..5 of session A's book, orders that refer to them, and a
// dependency on a table this database lacks; the clerks of A and B each
// with a window of their own.
class CorrectRefWindow : public RefWindows {
protected:
    void SetUp() override
    {
        RefWindows::SetUp();
        AddCities(5);
        // Orders 2 and 5 both refer to city 2, so folding that city has to move two rows. The
        // dependency on ghosts must be passed over, since a merge that stopped at the missing
        // table would fail the tests below.
        admin.Exec(QStringLiteral("CREATE TABLE orders (id int, city int);"
                                  "INSERT INTO orders VALUES (1, 1), (2, 2), (3, 3), (4, 4), (5, 2);"
                                  "INSERT INTO LwDepend VALUES ('reference', 'code', 'orders', 'city', NULL),"
                                  " ('reference', 'code', 'ghosts', 'city', NULL)"));
        ReopenAsClerks({QStringLiteral("orders")});
        book = Book<TTestSprRef>(QStringLiteral("Cities"), QStringLiteral("Города"));
        // The recording view is installed before the window opens, so that progress lines end up
        // in a member the tests can read.
        previousView = SetProgressView(&progress);
        window = Open(book);
    }
    void TearDown() override
    {
        // The windows are destroyed first, as they use the books and sessions that the base class
        // takes down. The previous progress view returns before the recording one is destroyed.
        windowB.reset();
        window.reset();
        FreeProgressWindow();
        SetProgressView(previousView);
        RefWindows::TearDown();
    }
    // The mode and the book are set before the window is shown, and pending events are processed
    // so that a test starts with a window ready for input.
    std::unique_ptr<TFormCorrectRef> Open(TCustomRef* on)
    {
        auto w = std::make_unique<TFormCorrectRef>();
        w->SetMode(kOpChange);
        w->SetRef(on);
        w->show();
        QApplication::processEvents();
        return w;
    }
    // The search without criteria: every city becomes a candidate.
    static void SearchAll(TFormCorrectRef* w) { PressSearch(w); }
    // The user clicks the candidate and presses Enter ("Установить").
    static void SetReceiverFromList(TFormCorrectRef* w, const QString& shifr)
    {
        SetReceiverByList(w, QStringLiteral("shifr"), shifr);
    }
    // Marks the candidate with the space bar.
    static void Mark(TFormCorrectRef* w, const QString& shifr) { MarkCandidate(w, QStringLiteral("shifr"), shifr); }
    static QStringList Candidates(TFormCorrectRef* w) { return CandidatesOf(w, QStringLiteral("shifr")); }
    // Presses "Объединить"; the merge dialog that comes up is confirmed
    // (its question answered yes) unless cancel.
    int Consolidate(TFormCorrectRef* w, bool cancel = false)
    {
        // The steps are started before the click because the merge dialog is modal: the click does
        // not return until the dialog closes, so its keys must come from inside its event loop.
        // The result is the number of steps carried out, so 1 means the dialog did appear, even
        // when it was cancelled.
        ModalSteps user;
        user.Then(QStringLiteral("FormMergeRef"),
                  [cancel](QWidget* d) { QTest::keyClick(d, cancel ? Qt::Key_F10 : Qt::Key_F2); });
        user.Start();
        if (!cancel)
            dialogs.AnswerMessage(mrYes);
        QTest::mouseClick(w->BtnDo(), Qt::LeftButton);
        return user.Done();
    }
    // Gives the cities by order id, then code:del for each city, then the number of recorded
    // links. After cities 2 and 3 are folded into 1 it reads "1,1,1,4,1 | 1:0,2:2,3:2,4:0,5:0 |
    // 2".
    QString State()
    {
        return admin
            .Exec(
                QStringLiteral("SELECT (SELECT string_agg(city::text, ',' ORDER BY id) FROM orders) || ' | ' ||"
                               " (SELECT string_agg(code || ':' || del, ',' ORDER BY code) FROM reference) || ' | ' ||"
                               " (SELECT count(*) FROM LwTablesLink)"))
            .ValueAt(0, 0)
            .toString();
    }

    TCustomRef* book = nullptr;
    RecordingProgress progress;
    TProgressView* previousView = nullptr;
    std::unique_ptr<TFormCorrectRef> window;
    std::unique_ptr<TFormCorrectRef> windowB;
};

} // namespace

TEST_F(CorrectRefWindow, the_search_fills_the_candidates_and_the_receiver_is_set_from_them)
{
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Сведение справочника"));
    EXPECT_FALSE(window->BtnOk()->isVisible());
    EXPECT_EQ(window->BtnCancel()->text(), QStringLiteral("Выход"));
    EXPECT_TRUE(Candidates(window.get()).isEmpty());
    SearchAll(window.get());
    EXPECT_EQ(Candidates(window.get()), (QStringList{"C1", "C2", "C3", "C4", "C5"}));
    SetReceiverFromList(window.get(), QStringLiteral("C3"));
    // The receiver is kept as the book's code, 3, while the field shows its shifr, C3.
    EXPECT_EQ(window->Receiver(), QVariant(3));
    EXPECT_EQ(window->ESelCode()->text().trimmed(), QStringLiteral("C3"));
}

TEST_F(CorrectRefWindow, after_a_reconnect_the_search_works_again_without_reopening_the_window)
{
    SearchAll(window.get());
    ASSERT_EQ(Candidates(window.get()).size(), 5);
    // The server ends the clerk's session; he agrees to connect again.
    admin.ExecParams(QStringLiteral("SELECT pg_terminate_backend($1, 5000)"), {a->Connection().BackendPid()});
    dialogs.AnswerMessage(mrYes);
    // The first search met the lost connection: it fills the working table,
    // which is not done again blindly, so the clerk is told of the loss.
    QStringList handled;
    // The handler captures a local list by reference, so it is removed again before the test can
    // return.
    TLwApplication::SetExceptionHandler([&](const std::exception& e) { handled << QString::fromUtf8(e.what()); });
    EXPECT_NO_THROW(SearchAll(window.get())) << "the command's failure ends at the button";
    TLwApplication::SetExceptionHandler(nullptr);
    ASSERT_EQ(handled.size(), 1) << "the search wrote on a lost session";
    EXPECT_TRUE(handled.front().startsWith(QStringLiteral("Соединение с сервером базы данных потеряно")))
        << handled.front().toStdString();
    EXPECT_TRUE(dialogs.MessageTexts().contains(QStringLiteral("Соединимся снова?")));
    // The session is new by now, so whatever the search needs there must be set up again without
    // the window being reopened.
    SearchAll(window.get());
    QApplication::processEvents();
    EXPECT_EQ(Candidates(window.get()), (QStringList{"C1", "C2", "C3", "C4", "C5"}));
    // The fragment is the server's wording for a missing object; it would show up if the search
    // relied on a table that went with the old session.
    for (const QString& error : errorWindow + dialogs.MessageTexts())
        EXPECT_FALSE(error.contains(QStringLiteral("не существует"))) << error.toStdString();
}

TEST_F(CorrectRefWindow, without_a_receiver_or_with_only_the_receiver_marked_nothing_is_done)
{
    SearchAll(window.get());
    const QString before = State();
    // A mark alone is not enough: without a receiver the button stops at a message, before the
    // merge dialog.
    Mark(window.get(), QStringLiteral("C2"));
    QTest::mouseClick(window->BtnDo(), Qt::LeftButton);
    EXPECT_EQ(dialogs.MessageTexts(), QStringList{QStringLiteral("Установите приемника")});

    // The mark on C2 is still there when C2 becomes the receiver. A row cannot be folded into
    // itself, so the mark is dropped and nothing remains to merge.
    SetReceiverFromList(window.get(), QStringLiteral("C2"));
    QTest::mouseClick(window->BtnDo(), Qt::LeftButton);
    EXPECT_EQ(dialogs.MessageTexts().last(), QStringLiteral("Необходимо отметить хотя бы одну запись для объединения"));
    EXPECT_TRUE(window->DestList()->Grid()->Marks().isEmpty()) << "the receiver is unmarked";
    EXPECT_EQ(State(), before);
}

TEST_F(CorrectRefWindow, two_duplicates_fold_into_the_receiver_with_audit_and_progress_lines)
{
    SearchAll(window.get());
    SetReceiverFromList(window.get(), QStringLiteral("C1"));
    Mark(window.get(), QStringLiteral("C1")); // the receiver itself is left out
    Mark(window.get(), QStringLiteral("C2"));
    Mark(window.get(), QStringLiteral("C3"));
    EXPECT_EQ(Consolidate(window.get()), 1);
    // Orders 2, 3 and 5 now refer to city 1, order 4 is untouched, cities 2 and 3 carry del 2, and
    // there is one link for each folded city.
    EXPECT_EQ(State(), QStringLiteral("1,1,1,4,1 | 1:0,2:2,3:2,4:0,5:0 | 2"));
    const QString user = QString::number(a->UserCode());
    EXPECT_EQ(AuditLines(admin), (QStringList{QStringLiteral("reference:2->reference:1 by ") + user + " now",
                                              QStringLiteral("reference:3->reference:1 by ") + user + " now"}));
    EXPECT_EQ(progress.caption, QStringLiteral("Объединение справочника"));
    // The total counts the two folded rows and not the receiver, though it was marked as well.
    EXPECT_EQ(progress.Lines(), (QStringList{QStringLiteral("(Код: 2) Город 2"), QStringLiteral("(Код: 3) Город 3"),
                                             QStringLiteral("2 записей успешно объединено")}));
    // The removed rows are no candidates any more; the receiver stays set
    // for one more reading of the list.
    EXPECT_EQ(Candidates(window.get()), (QStringList{"C1", "C4", "C5"}));
    EXPECT_EQ(window->Receiver(), QVariant(1));
    // The exit tells the opener that rows were folded.
    QTest::mouseClick(window->BtnCancel(), Qt::LeftButton);
    EXPECT_EQ(window->result(), QDialog::Accepted);
}

TEST_F(CorrectRefWindow, cancelling_the_merge_or_a_failing_update_changes_nothing_and_says_no_success)
{
    SearchAll(window.get());
    SetReceiverFromList(window.get(), QStringLiteral("C1"));
    Mark(window.get(), QStringLiteral("C2"));
    Mark(window.get(), QStringLiteral("C3"));
    const QString before = State();
    // Cancelling still returns 1, because the dialog came up and was answered.
    EXPECT_EQ(Consolidate(window.get(), true), 1);
    EXPECT_EQ(State(), before);
    EXPECT_TRUE(progress.lines.isEmpty());

    // The second duplicate's references cannot move: nothing of the first
    // stays moved.
    admin.Exec(QStringLiteral(
        "CREATE FUNCTION refuse_third() RETURNS trigger LANGUAGE plpgsql AS"
        " $$ BEGIN IF OLD.city = 3 THEN RAISE EXCEPTION 'orders of city 3 are closed'; END IF; RETURN NEW; END $$;"
        "CREATE TRIGGER refuse_third BEFORE UPDATE ON orders FOR EACH ROW EXECUTE FUNCTION refuse_third()"));
    // The marks must survive the cancelled merge, as the second attempt uses them without marking
    // again.
    ASSERT_EQ(window->DestList()->Grid()->Marks().size(), 2);
    EXPECT_EQ(Consolidate(window.get()), 1);
    // The trigger refuses to update orders of city 3, so the merge fails on the second duplicate;
    // the orders of city 2 must be back at city 2 too.
    EXPECT_EQ(State(), before);
    EXPECT_FALSE(dialogs.MessageTexts().join(u'|').contains(QStringLiteral("успешно")));
    EXPECT_FALSE(progress.lines.join(u'|').contains(QStringLiteral("успешно")));
    EXPECT_FALSE(window->Consolidated());
    QTest::mouseClick(window->BtnCancel(), Qt::LeftButton);
    // With nothing folded, the exit reports Rejected, so the opener can tell it from a successful
    // merge.
    EXPECT_EQ(window->result(), QDialog::Rejected);
}

TEST_F(CorrectRefWindow, a_duplicate_another_user_folded_first_is_refused_and_nothing_is_half_written)
{
    auto* bookB = CreateRef<TTestSprRef>(b->RefList, QStringLiteral("Cities"), QStringLiteral("Города"));
    // The fixture's list takes ownership of the book, which has to outlive the window opened on
    // it.
    books.emplace_back(bookB);
    windowB = Open(bookB);
    SearchAll(window.get());
    // Both lists are filled before either clerk merges, so B's window still offers C2 after A has
    // folded it.
    SearchAll(windowB.get());
    SetReceiverFromList(window.get(), QStringLiteral("C1"));
    Mark(window.get(), QStringLiteral("C2"));
    SetReceiverFromList(windowB.get(), QStringLiteral("C4"));
    Mark(windowB.get(), QStringLiteral("C3"));
    Mark(windowB.get(), QStringLiteral("C2"));

    EXPECT_EQ(Consolidate(window.get()), 1);
    const QString afterA = State();
    // Orders 2 and 5 moved from city 2 to city 1, and one link was recorded.
    EXPECT_EQ(afterA, QStringLiteral("1,1,3,4,1 | 1:0,2:2,3:0,4:0,5:0 | 1"));
    EXPECT_EQ(Consolidate(windowB.get()), 1);
    EXPECT_EQ(State(), afterA) << "B's fold of C3 is not kept without C2";
    // The refusal names the duplicate by its code, so B can see which of his two marked rows was
    // already taken.
    EXPECT_TRUE(dialogs.Calls().last().text.contains(QStringLiteral("(Код: 2)")))
        << dialogs.Calls().last().text.toStdString();
    EXPECT_FALSE(windowB->Consolidated());
}
