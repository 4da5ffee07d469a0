/*
 * Drives a reference-book list window through its menu items for marking unused rows, showing
 * uses, purging and replacing. The fixture fills one book and a document table that refers to it,
 * and records the link between them in LwDepend. A test opens the list, acts through the grid or a
 * menu action, then compares the window, the recorded dialogs and the database rows. Dialog
 * answers and modal steps have to be queued before the action is triggered, because the windows
 * appear while the action runs.
 */
#include "libmain/refs/gui/formreplacespr.h"
#include "libmain/refs/gui/gridspr.h"

#include "tests/libmain/refs/gui/refwindowsupport.h"
#include "tests/support/modalrunnerfor.h"

#include <QAction>
#include <QLabel>
#include <QToolButton>

namespace {

// Taxes A, B, C, D; documents use A (twice) and C.
class RefUsageList : public RefWindows {
protected:
    void SetUp() override
    {
        RefWindows::SetUp();
        AddRow(1, QStringLiteral("Tax"), QStringLiteral("A"), QStringLiteral("Первый"));
        AddRow(2, QStringLiteral("Tax"), QStringLiteral("B"), QStringLiteral("Второй"));
        AddRow(3, QStringLiteral("Tax"), QStringLiteral("C"), QStringLiteral("Третий"));
        AddRow(4, QStringLiteral("Tax"), QStringLiteral("D"), QStringLiteral("Четвертый"));
        // The LwDepend row ties reference.code to taxdoc.taxcode, so uses are counted by numeric
        // code, not by letter. The documents hold 1, 1 and 3, which leaves B (2) and D (4) unused.
        admin.Exec(QStringLiteral("CREATE TABLE taxdoc (id int, taxcode int, note varchar(20));"
                                  "GRANT ALL ON taxdoc TO PUBLIC;"
                                  "INSERT INTO taxdoc VALUES (1, 1, 'Счет 1'), (2, 1, 'Счет 2'), (3, 3, 'Счет 3');"
                                  "INSERT INTO LwDepend VALUES ('reference', 'code', 'taxdoc', 'taxcode', NULL)"));
    }
    TGridSpr* Open(bool purgeRight = true)
    {
        // The right is set before the list opens, as tests check item visibility straight after
        // opening.
        book = Book<TSprRef>(QStringLiteral("Tax"), QStringLiteral("Налоги"));
        book->MayPurge = purgeRight;
        return OpenList(book);
    }
    // A purged or replaced row stays in the table: the tests expect 2 for it and 0 for a row left
    // alone.
    int Del(int code) { return Scalar(QStringLiteral("SELECT del FROM reference WHERE code=%1").arg(code)).toInt(); }
    QList<int> TaxCodes()
    {
        QList<int> codes;
        const PgResult r = admin.Exec(QStringLiteral("SELECT taxcode FROM taxdoc ORDER BY id"));
        for (int row = 0; row < r.RowCount(); ++row)
            codes << r.ValueAt(row, 0).toInt();
        return codes;
    }
    // One row index serves both the grid and the Shown list, so the two must keep the same order.
    // The result follows that order too.
    QStringList Marked()
    {
        QStringList shifrs;
        for (int row = 0; row < list->GetDataSet()->RowCount(); ++row)
            if (list->Grid()->IsRowMarked(row))
                shifrs << Shown(list.get()).at(row);
        return shifrs;
    }
    // This toggles, so a second call for the same row would take the mark off.
    void Mark(const QString& shifr) { list->Grid()->ToggleRowMark(RowOf(list.get(), shifr)); }

    TCustomRef* book = nullptr;
};

} // namespace

TEST_F(RefUsageList, the_usage_items_need_the_purge_right_and_a_dependency_of_the_book)
{
    Open();
    for (QAction* item : {list->NMarkUnused(), list->NUsage(), list->NPurge(), list->NReplace()})
        EXPECT_TRUE(item->isVisible()) << item->text().toStdString();
    list.reset();
    Open(false);
    EXPECT_FALSE(list->NPurge()->isVisible());
    list.reset();
    // The next Open grants the purge right again, so only the missing dependency can hide the
    // items.
    admin.Exec(QStringLiteral("DELETE FROM LwDepend"));
    Open();
    for (QAction* item : {list->NMarkUnused(), list->NUsage(), list->NPurge(), list->NReplace()})
        EXPECT_FALSE(item->isVisible()) << item->text().toStdString();
}

TEST_F(RefUsageList, unused_rows_are_marked_again_at_every_reading_until_the_item_is_unchecked)
{
    Open();
    list->NMarkUnused()->trigger();
    EXPECT_EQ(Marked(), (QStringList{QStringLiteral("B"), QStringLiteral("D")}));
    // The new document uses code 2, so B stops being unused and only D remains.
    admin.Exec(QStringLiteral("INSERT INTO taxdoc VALUES (4, 2, 'Счет 4')"));
    // The item is not triggered again here: it is still checked, and reopening alone must
    // recompute the marks.
    list->Reopen();
    EXPECT_EQ(Marked(), QStringList{QStringLiteral("D")});
    list->NMarkUnused()->trigger();
    EXPECT_TRUE(Marked().isEmpty());
}

TEST_F(RefUsageList, a_broken_dependency_marks_no_row_as_unused)
{
    // The valid taxdoc dependency stays in place and by itself would mark B and D. One dependency
    // that cannot be read must suppress every mark, since a row's uses are then not fully known.
    admin.Exec(QStringLiteral("INSERT INTO LwDepend VALUES ('reference', 'code', 'nosuchtable', 'taxcode', NULL)"));
    Open();
    list->NMarkUnused()->trigger();
    EXPECT_TRUE(Marked().isEmpty());
    // The sum accepts the failure through either channel, but it must be reported exactly once.
    EXPECT_EQ(errorWindow.size() + dialogs.MessageTexts().size(), 1);
}

TEST_F(RefUsageList, ctrl_1_shows_one_use_per_table_and_all_shows_every_use)
{
    Open();
    ClickRow(list.get(), QStringLiteral("A"));
    QTest::keyClick(list->Grid(), Qt::Key_1, Qt::ControlModifier);
    ASSERT_EQ(dialogs.Calls().size(), 1);
    EXPECT_EQ(dialogs.Calls().at(0).caption, QStringLiteral("Запись используется"));
    // A has two documents in taxdoc, yet only one note may appear because the short form shows one
    // use per table.
    EXPECT_EQ(dialogs.Calls().at(0).text.count(QStringLiteral("Счет")), 1);
    list->NUsageAll()->trigger();
    ASSERT_EQ(dialogs.Calls().size(), 2);
    EXPECT_EQ(dialogs.Calls().at(1).text.count(QStringLiteral("Счет")), 2);
    ClickRow(list.get(), QStringLiteral("B"));
    list->NUsageOne()->trigger();
    EXPECT_EQ(dialogs.MessageTexts().last(), QStringLiteral("Использование записи не найдено"));
}

TEST_F(RefUsageList, purging_the_marked_rows_asks_first_and_stops_at_the_first_row_still_used)
{
    Open();
    Mark(QStringLiteral("B"));
    Mark(QStringLiteral("C"));
    Mark(QStringLiteral("D"));
    dialogs.AnswerMessage(mrYes);
    list->NPurge()->trigger();
    // An assertion is needed here because calls 0 and 1 are indexed below.
    ASSERT_GE(dialogs.Calls().size(), 2);
    EXPECT_EQ(dialogs.Calls().at(0).text, QStringLiteral("Отмеченные записи будут удалены навсегда!!! Удалять?"));
    EXPECT_EQ(dialogs.Calls().at(1).caption, QStringLiteral("Запись используется"));
    // Rows go in list order: B is unused and gets purged, C is held by document 3 and stops the
    // run, and D is never reached although it is unused. The purge of B is kept.
    EXPECT_EQ(Del(2), 2);
    EXPECT_EQ(Del(3), 0);
    EXPECT_EQ(Del(4), 0);
    EXPECT_EQ(Shown(list.get()), (QStringList{QStringLiteral("A"), QStringLiteral("C"), QStringLiteral("D")}));
}

TEST_F(RefUsageList, purging_declined_or_on_a_used_current_row_changes_nothing)
{
    Open();
    // No row is marked in this test, so the purge works on the current row.
    ClickRow(list.get(), QStringLiteral("D"));
    dialogs.AnswerMessage(mrNo);
    list->NPurge()->trigger();
    EXPECT_EQ(Del(4), 0);
    ClickRow(list.get(), QStringLiteral("A"));
    dialogs.AnswerMessage(mrYes);
    list->NPurge()->trigger();
    EXPECT_EQ(Del(1), 0);
    EXPECT_EQ(dialogs.Calls().last().caption, QStringLiteral("Запись используется"));
    // Repeating the purge on D with a yes shows that the earlier no was what kept it.
    ClickRow(list.get(), QStringLiteral("D"));
    dialogs.AnswerMessage(mrYes);
    list->NPurge()->trigger();
    EXPECT_EQ(Del(4), 2);
}

TEST_F(RefUsageList, replacing_a_row_moves_every_use_to_the_new_row_and_removes_the_old_one)
{
    Open();
    ClickRow(list.get(), QStringLiteral("A"));
    ModalSteps user;
    // The step is registered first because the trigger below does not return until the dialog has
    // closed.
    user.Then(QStringLiteral("FormReplaceSpr"), [](QWidget* w) {
        auto* dialog = static_cast<TFormReplaceSpr*>(w);
        EXPECT_EQ(dialog->EOldCode()->text(), QStringLiteral("A"));
        EXPECT_FALSE(dialog->EOldCode()->isEnabled());
        EXPECT_EQ(dialog->OldName()->text(), QStringLiteral("Первый"));
        Type(dialog->ENewCode(), QStringLiteral("C"));
        QTest::keyClick(dialog, Qt::Key_F2);
    });
    user.Start();
    dialogs.AnswerMessage(mrYes);
    list->NReplace()->trigger();
    ASSERT_EQ(user.Done(), 1);
    EXPECT_EQ(dialogs.MessageTexts(),
              QStringList{QStringLiteral("Запись для A удалится навсегда, вы уверены, что хотите заменить ее?")});
    // Documents 1 and 2 move from code 1 to 3, while document 3 already had 3.
    EXPECT_EQ(TaxCodes(), (QList<int>{3, 3, 3}));
    EXPECT_EQ(Del(1), 2);
    EXPECT_EQ(Shown(list.get()), (QStringList{QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")}));
    // After the old row goes, the cursor lands on B, not on the replacement C.
    EXPECT_EQ(CurrentShifr(list.get()), QStringLiteral("B"));
}

TEST_F(RefUsageList, a_row_is_not_replaced_by_itself)
{
    Open();
    ClickRow(list.get(), QStringLiteral("A"));
    ModalSteps user;
    // F2 is pressed with nothing typed, and that must count as replacing the row by itself.
    user.Then(QStringLiteral("FormReplaceSpr"), [](QWidget* w) { QTest::keyClick(w, Qt::Key_F2); });
    user.Start();
    list->NReplace()->trigger();
    ASSERT_EQ(user.Done(), 1);
    // The full list is compared, so the deletion question must not have been asked.
    EXPECT_EQ(dialogs.MessageTexts(), QStringList{QStringLiteral("Запись на саму себя не меняем")});
    EXPECT_EQ(TaxCodes(), (QList<int>{1, 1, 3}));
    EXPECT_EQ(Del(1), 0);
}

TEST_F(RefUsageList, a_failing_dependent_table_leaves_every_table_and_the_old_row_as_they_were)
{
    // The CHECK refuses code 2, so replacing A (1) by B (2) fails in taxcheck, though taxdoc alone
    // would accept it.
    admin.Exec(QStringLiteral("CREATE TABLE taxcheck (taxcode int CHECK (taxcode <> 2));"
                              "GRANT ALL ON taxcheck TO PUBLIC;"
                              "INSERT INTO taxcheck VALUES (1);"
                              "INSERT INTO LwDepend VALUES ('reference', 'code', 'taxcheck', 'taxcode', NULL)"));
    Open();
    ClickRow(list.get(), QStringLiteral("A"));
    ModalSteps user;
    user.Then(QStringLiteral("FormReplaceSpr"), [](QWidget* w) {
        Type(static_cast<TFormReplaceSpr*>(w)->ENewCode(), QStringLiteral("B"));
        QTest::keyClick(w, Qt::Key_F2);
    });
    user.Start();
    dialogs.AnswerMessage(mrYes);
    list->NReplace()->trigger();
    ASSERT_EQ(user.Done(), 1);
    EXPECT_EQ(errorWindow.size(), 1);
    // A partly kept replacement would show here as 2, 2, 3.
    EXPECT_EQ(TaxCodes(), (QList<int>{1, 1, 3}));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT taxcode FROM taxcheck")).toInt(), 1);
    EXPECT_EQ(Del(1), 0);
    EXPECT_EQ(Shown(list.get()).first(), QStringLiteral("A"));
}

TEST_F(RefUsageList, esc_after_typing_a_code_the_book_lacks_cancels_without_opening_the_choice)
{
    Open();
    ClickRow(list.get(), QStringLiteral("A"));
    int choiceWindows = 0;
    // Counts any choice window and rejects it at once, so an unwanted one cannot block the test.
    const TModalRunner previous = SetModalRunnerFor<TFormDataSet>([&](TFormDataSet&) {
        ++choiceWindows;
        return int(QDialog::Rejected);
    });
    bool closed = false;
    ModalSteps user;
    user.Then(QStringLiteral("FormReplaceSpr"), [&](QWidget* w) {
        auto* dialog = static_cast<TFormReplaceSpr*>(w);
        Type(dialog->ENewCode(), QStringLiteral("ZZ"));
        QTest::keyClick(dialog->ENewCode(), Qt::Key_Escape);
        // Read inside the step, while the dialog pointer is still valid.
        closed = !dialog->isVisible();
    });
    user.Start();
    list->NReplace()->trigger();
    // Lets queued events run, so a choice window opened late is still counted.
    QApplication::processEvents();
    // The runner refers to the local counter, so it is put back before the assertion, which could
    // leave the test early.
    SetModalRunner(previous);
    ASSERT_EQ(user.Done(), 1);
    EXPECT_TRUE(closed);
    EXPECT_EQ(choiceWindows, 0);
    EXPECT_TRUE(dialogs.MessageTexts().isEmpty());
    EXPECT_EQ(TaxCodes(), (QList<int>{1, 1, 3}));
    EXPECT_EQ(Del(1), 0);
}
