/*
 * Checks the card of a reference book entry end to end: a key in the list opens the modal card,
 * ModalSteps acts as the user inside it, and the tests then read the table, the messages and the
 * locks. RefCard covers deletion, duplicates and copying on a plain book, GroupCard the limits on
 * groups, and TwoUsersOnACard locking and lost sessions with a second connection. Steps are queued
 * and started before the key press, because the press does not return while the modal card is up.
 * Several steps store what they see in locals, which are checked after the card has closed.
 */
#include "libmain/refs/gui/formref.h"

#include "libmain/records/fldrec.h"
#include "tests/libmain/refs/gui/refwindowsupport.h"
#include "tests/support/casenames.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QRegularExpression>

namespace {

// The card over the list of a plain book: A active, M marked deleted, and
// doc rows that use M's key (code 2) through LwDepend.
class RefCard : public RefWindows {
protected:
    void SetUp() override
    {
        RefWindows::SetUp();
        AddRow(1, QStringLiteral("Tax"), QStringLiteral("A"), QStringLiteral("Активный"));
        AddRow(2, QStringLiteral("Tax"), QStringLiteral("M"), QStringLiteral("Отмеченный"), 1);
        AddRow(3, QStringLiteral("Tax"), QStringLiteral("N"), QStringLiteral("Не используется"), 1);
        admin.Exec(QStringLiteral("CREATE TABLE taxdoc (id int PRIMARY KEY, taxcode int, note varchar(20))"));
        admin.Exec(QStringLiteral("INSERT INTO taxdoc VALUES (10, 2, 'Счет 15')"));
        // Declares that taxdoc.taxcode refers to reference.code. Document 10 holds code 2, so M
        // counts as used, while N (code 3) has no document and can be removed for good.
        admin.Exec(QStringLiteral("INSERT INTO LwDepend VALUES ('reference','code','taxdoc','taxcode',NULL)"));
        book = Book<TSprRef>(QStringLiteral("Tax"), QStringLiteral("Налоги"));
    }
    TGridSpr* OpenFull()
    {
        // The full view is set in the callback, as the list is being set up, so that the marked
        // rows M and N are there to be clicked.
        TGridSpr* l = OpenList(book, [](TGridSpr& s) { s.SetFull(true); });
        return l;
    }
    // The states met in these tests: 0 is active, 1 is marked deleted, 2 is removed for good. The
    // row itself stays in the table in all three.
    int Del(int code) { return Scalar(QStringLiteral("SELECT del FROM reference WHERE code=%1").arg(code)).toInt(); }
    // Deletes the row in the list; the steps drive the windows that come up.
    void DeleteRow(TGridSpr* l, const QString& shifr, ModalSteps& user)
    {
        ClickRow(l, shifr);
        // The steps must be running before Delete is pressed, since the key handler stays inside
        // the modal windows until they close.
        user.Start();
        QTest::keyClick(l->Grid(), Qt::Key_Delete);
    }
    TCustomRef* book = nullptr;
};

// A zoomable book whose groups are told by '*' in the flag column and whose members carry the
// group's path.
class GroupCard : public RefWindows {
protected:
    void SetUp() override
    {
        RefWindows::SetUp();
        admin.Exec(GroupBookTable());
        // X1 has the path \A\, which makes A a group with a member; no row has a path under E, so
        // E is an empty group. The tests rely on this difference.
        admin.Exec(QStringLiteral("INSERT INTO grpbook VALUES (1,'A','Группа A',0,'\\','*'),"
                                  " (2,'X1','Изделие',0,'\\A\\',' '), (3,'E','Пустая группа',0,'\\','*')"));
        book = Book<TTestGroupBook>(QStringLiteral("Goods"), QStringLiteral("Товары"));
        book->SetZoom(1);
    }
    TCustomRef* book = nullptr;
};

// Two programs of two ordinary users on the taxes: the window program runs
// on session A; the other program (session B's user on a connection of its
// own) locks, writes and unlocks as its cards do.
class TwoUsersOnACard : public RefWindows {
protected:
    void SetUp() override
    {
        RefWindows::SetUp();
        AddRow(1, QStringLiteral("Tax"), QStringLiteral("A"), QStringLiteral("Первый"));
        AddRow(2, QStringLiteral("Tax"), QStringLiteral("B"), QStringLiteral("Второй"));
        ReopenAsClerks({});
        book = Book<TSprRef>(QStringLiteral("Tax"), QStringLiteral("Налоги"));
        // The second connection takes over the parameters of the first and replaces just the user,
        // so both programs work on the same database as different clerks.
        PgParams params = db.Params();
        params[QStringLiteral("user")] = clerkB->Name();
        other.Open(params);
    }
    void TearDown() override
    {
        // The fixture opened this connection itself, so it closes it before the base class tears
        // down.
        other.Close();
        RefWindows::TearDown();
    }
    // The other program asks for the entry's lock: the holder's name when
    // it is refused, empty when it got it.
    QString OtherLocks()
    {
        // The key '1' is fixed, so this helper is about entry A alone. It is not a mere question:
        // when it succeeds, the other program holds the lock from then on.
        const PgResult r = other.ExecParams(
            QStringLiteral("SELECT IsLock, UsrID FROM LwLockDoc('reference'::varchar, '1'::varchar, ''::varchar, 1,"
                           " $1::varchar, 'Другая программа'::varchar)"),
            {clerkB->Name()});
        // A nonzero first column means refused, and the second then names the holder.
        return r.ValueAt(0, 0).toInt() ? r.ValueAt(0, 1).toString() : QString();
    }
    QString Name(int code)
    {
        return Scalar(QStringLiteral("SELECT name FROM reference WHERE code=%1").arg(code)).toString();
    }
    // Counts the locks of both programs on all documents, so 0 means that nobody holds anything.
    int Locks() { return Scalar(QStringLiteral("SELECT count(*) FROM LwDocLocks")).toInt(); }

    TCustomRef* book = nullptr;
    PgConnection other;
};

} // namespace

TEST_F(TwoUsersOnACard, the_second_is_refused_with_the_holders_name_and_may_change_the_entry_once_the_first_closes)
{
    TGridSpr* l = OpenList(book);
    ClickRow(l, QStringLiteral("A"));

    // The other program holds the entry: this user may only look at it.
    ASSERT_EQ(OtherLocks(), QString());
    // Both start with values opposite to the expected ones, so a step that did not run cannot pass
    // for a correct result.
    int refusedMode = -1;
    bool refusedCanSave = true;
    ModalSteps viewer;
    viewer.Then(QStringLiteral("FormRef"), [&](QWidget* w) {
        auto* card = static_cast<TFormRef*>(w);
        refusedMode = card->Mode();
        refusedCanSave = card->BtnOk()->isVisible();
        QTest::keyClick(card, Qt::Key_F10);
    });
    viewer.Start();
    // Ctrl+Enter opens the card of the current row for changing; with the lock refused, the same
    // key yields a card for viewing.
    QTest::keyClick(l->Grid(), Qt::Key_Return, Qt::ControlModifier);
    ASSERT_EQ(viewer.Done(), 1);
    ASSERT_EQ(dialogs.MessageTexts().size(), 1);
    EXPECT_TRUE(dialogs.MessageTexts().first().contains(QStringLiteral("Запись заблокирована")));
    EXPECT_TRUE(dialogs.MessageTexts().first().contains(clerkB->Name()))
        << dialogs.MessageTexts().first().toStdString();
    EXPECT_EQ(refusedMode, kOpView);
    EXPECT_FALSE(refusedCanSave);

    // The other program saves and lets go; now this user changes the entry
    // and holds it while the card is open.
    other.Exec(QStringLiteral("UPDATE reference SET name='Правка другого' WHERE code=1;"
                              "SELECT LwUnlockDoc('reference', '1')"));
    // The list was opened before the other program's UPDATE, so finding the new name here shows
    // that the card reads the row afresh and does not take it from the list.
    QString shownName;
    QString otherWhileOpen;
    ModalSteps editor;
    editor.Then(QStringLiteral("FormRef"), [&](QWidget* w) {
        auto* card = static_cast<TFormRef*>(w);
        shownName = card->EName()->text();
        // Asked from inside the open card: the refusal must name clerk A, who holds the entry at
        // this moment.
        otherWhileOpen = OtherLocks();
        Type(card->EName(), QStringLiteral("Правка этого"));
        PressOk(card);
    });
    editor.Start();
    QTest::keyClick(l->Grid(), Qt::Key_Return, Qt::ControlModifier);
    ASSERT_EQ(editor.Done(), 1);
    EXPECT_EQ(shownName, QStringLiteral("Правка другого"));
    EXPECT_EQ(otherWhileOpen, clerkA->Name());
    EXPECT_EQ(Name(1), QStringLiteral("Правка этого"));
    // Still the one message of the refused attempt; the successful change added none.
    EXPECT_EQ(dialogs.MessageTexts().size(), 1);
    // The card closed: its lock went, and the other program gets the entry.
    EXPECT_EQ(Locks(), 0);
    // An empty answer means that the other program now got the lock, so the count of locks is
    // checked before this call.
    EXPECT_EQ(OtherLocks(), QString());
}

TEST_F(RefCard, deleting_an_active_entry_only_marks_it)
{
    TGridSpr* l = OpenFull();
    ModalSteps user;
    user.Then(QStringLiteral("FormRef"), [](QWidget* card) {
        EXPECT_EQ(static_cast<TFormRef*>(card)->BtnOk()->text(), QStringLiteral("Удалить"));
        PressOk(card);
    });
    DeleteRow(l, QStringLiteral("A"), user);
    EXPECT_EQ(user.Done(), 1);
    EXPECT_EQ(Del(1), 1);
    EXPECT_EQ(Shown(l).count(QStringLiteral("A")), 1); // still listed, now in italics
    QFont font;
    // The font hook is called directly with a default font, so an italic result can only come from
    // the list's own rule for marked rows.
    l->Grid()->OnRowFont(RowOf(l, QStringLiteral("A")), font);
    EXPECT_TRUE(font.italic());
    EXPECT_TRUE(dialogs.MessageTexts().isEmpty());
}

TEST_F(RefCard, a_marked_entry_still_in_use_is_not_removed_and_its_use_is_shown)
{
    // Without this right the question with the choice to remove for good would not come up, as the
    // last case of MarkedDelete shows.
    book->MayPurge = true;
    TGridSpr* l = OpenFull();
    ModalSteps user;
    // Three windows in turn: the card confirmed, the question answered with item 1 (remove for
    // good), and the card once more after the refusal, which the user leaves with F10.
    user.Then(QStringLiteral("FormRef"), PressOk)
        .Then(QStringLiteral("IndexSelect"), Choose(1))
        .Then(QStringLiteral("FormRef"), [](QWidget* card) { QTest::keyClick(card, Qt::Key_F10); });
    DeleteRow(l, QStringLiteral("M"), user);
    EXPECT_EQ(user.Done(), 3);
    EXPECT_EQ(Del(2), 1);
    ASSERT_EQ(dialogs.Calls().size(), 1);
    EXPECT_EQ(dialogs.Calls().first().caption, QStringLiteral("Запись используется"));
    // The report of uses starts with a heading of table and column, closed by CR LF; the text of
    // the document that uses the entry follows.
    EXPECT_TRUE(dialogs.Calls().first().text.startsWith(QStringLiteral("***** taxdoc.taxcode\r\n")));
    EXPECT_TRUE(dialogs.Calls().first().text.contains(QStringLiteral("Счет 15")));
}

// One way of deleting an entry that is already marked, with the expected number of windows and the
// resulting del value.
struct MarkedDeleteCase {
    const char* what;
    bool purgeRight;
    int choice; // the item chosen when the question comes
    const char* shifr;
    int code;
    int windows; // the card, and the question when it is asked
    int del;
};

// googletest finds this by argument-dependent lookup and uses it to print the parameter by its
// description instead of its bytes.
void PrintTo(const MarkedDeleteCase& c, std::ostream* os)
{
    *os << c.what;
}

// Takes the rows and helpers of RefCard and adds the parameter, so a case can name A, M or N.
class MarkedDelete : public RefCard, public ::testing::WithParamInterface<MarkedDeleteCase> {};

TEST_P(MarkedDelete, deleting_a_marked_entry_again)
{
    const MarkedDeleteCase& c = GetParam();
    book->MayPurge = c.purgeRight;
    TGridSpr* l = OpenFull();
    QStringList offered;
    ModalSteps user;
    // Both steps are queued in every case. Where no question is asked, the second stays unused and
    // Done() gives 1.
    user.Then(QStringLiteral("FormRef"), PressOk).Then(QStringLiteral("IndexSelect"), Choose(c.choice, &offered));
    DeleteRow(l, QString::fromLatin1(c.shifr), user);
    EXPECT_EQ(user.Done(), c.windows);
    if (c.windows == 2) {
        EXPECT_EQ(offered, (QStringList{QStringLiteral("Восстановить"), QStringLiteral("Окончательно удалить")}));
    }
    EXPECT_EQ(Del(c.code), c.del);
    // The full view lists active and marked rows, so the entry disappears from it only when del
    // has become 2.
    EXPECT_EQ(Shown(l).contains(QString::fromLatin1(c.shifr)), c.del != 2);
    EXPECT_TRUE(dialogs.MessageTexts().isEmpty());
}

// Item 1 takes N from 1 to 2 and item 0 takes M from 1 back to 0, although M is in use. In the
// last case the choice has no effect: without the right the card alone restores N.
INSTANTIATE_TEST_SUITE_P(
    RefCard, MarkedDelete,
    ::testing::Values(MarkedDeleteCase{"purge right, unused, removed for good", true, 1, "N", 3, 2, 2},
                      MarkedDeleteCase{"purge right, restored", true, 0, "M", 2, 2, 0},
                      MarkedDeleteCase{"no purge right, restored without a question", false, 1, "N", 3, 1, 0}),
    PrintedCaseName());

TEST_F(RefCard, a_shifr_already_used_in_the_book_is_refused_and_nothing_is_written)
{
    book->SetAllowDuplicates(false);
    TGridSpr* l = OpenList(book);
    ModalSteps user;
    bool stayedOpen = false;
    user.Then(QStringLiteral("FormRef"), [&stayedOpen](QWidget* w) {
        auto* card = static_cast<TFormRef*>(w);
        Type(card->EName(), QStringLiteral("Повтор"));
        // The lower-case "a" must collide with the existing "A": the check for duplicates ignores
        // case.
        Type(card->EShifr(), QStringLiteral("a"));
        PressOk(card);
        // Refused, the card stays for the user to mend the shifr; the user
        // gives up instead.
        stayedOpen = QApplication::activeModalWidget() == card;
        QTest::keyClick(card, Qt::Key_F10);
    });
    user.Start();
    QTest::keyClick(l->Grid(), Qt::Key_Insert);
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(dialogs.MessageTexts(), QStringList{QStringLiteral("Дублирование поля \"Шифр\"!")});
    // The name serves as a marker: no row with Повтор means that the refused card inserted
    // nothing.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM reference WHERE name='Повтор'")).toInt(), 0);
}

TEST_F(RefCard, changing_only_the_name_keeps_the_shifr_without_a_duplicate_complaint)
{
    book->SetAllowDuplicates(false);
    TGridSpr* l = OpenList(book);
    ClickRow(l, QStringLiteral("A"));
    ModalSteps user;
    user.Then(QStringLiteral("FormRef"), [](QWidget* w) {
        auto* card = static_cast<TFormRef*>(w);
        // The card remembers the shifr it was opened with. Since the shifr is still "A" when
        // saved, the entry must not be reported as a duplicate of itself.
        EXPECT_EQ(card->OriginalValue, QStringLiteral("A"));
        Type(card->EName(), QStringLiteral("Переименован"));
        PressOk(card);
    });
    user.Start();
    QTest::keyClick(l->Grid(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(user.Done(), 1);
    EXPECT_TRUE(dialogs.MessageTexts().isEmpty());
    EXPECT_EQ(Scalar(QStringLiteral("SELECT name FROM reference WHERE code=1")).toString(),
              QStringLiteral("Переименован"));
}

TEST_F(RefCard, adding_as_a_copy_writes_a_new_row_with_a_new_code)
{
    TGridSpr* l = OpenList(book);
    ClickRow(l, QStringLiteral("A"));
    ModalSteps user;
    user.Then(QStringLiteral("FormRef"), [](QWidget* w) {
        auto* card = static_cast<TFormRef*>(w);
        // Ctrl+Insert opens the card in copy mode, with the fields already filled from the current
        // row; here only the shifr is changed.
        EXPECT_EQ(card->Mode(), kOpCopy);
        EXPECT_EQ(card->EName()->text(), QStringLiteral("Активный"));
        Type(card->EShifr(), QStringLiteral("A2"));
        PressOk(card);
    });
    user.Start();
    QTest::keyClick(l->Grid(), Qt::Key_Insert, Qt::ControlModifier);
    EXPECT_EQ(user.Done(), 1);
    const PgResult r = admin.Exec(QStringLiteral("SELECT code, name, type, del FROM reference WHERE shifr='A2'"));
    ASSERT_EQ(r.RowCount(), 1);
    // The rows of SetUp take codes 1 to 3, so the copy gets 4 and does not keep the code 1 of its
    // source.
    EXPECT_EQ(r.ValueAt(0, 0).toInt(), 4);
    EXPECT_EQ(r.ValueAt(0, 1).toString(), QStringLiteral("Активный"));
    EXPECT_EQ(r.ValueAt(0, 2).toString(), QStringLiteral("Tax"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT shifr FROM reference WHERE code=1")).toString(), QStringLiteral("A"));
}

TEST_F(GroupCard, a_backslash_in_a_grouped_shifr_is_refused)
{
    TGridSpr* l = OpenList(book);
    ModalSteps user;
    user.Then(QStringLiteral("FormRef"), [](QWidget* w) {
        auto* card = static_cast<TFormRef*>(w);
        Type(card->EName(), QStringLiteral("С обратной чертой"));
        // The literal stands for A\B. The backslash separates the levels of a group path, such as
        // \A\, so a shifr containing one could not be told from two levels.
        Type(card->EShifr(), QStringLiteral("A\\B"));
        PressOk(card);
        QTest::keyClick(card, Qt::Key_F10);
    });
    user.Start();
    QTest::keyClick(l->Grid(), Qt::Key_Insert);
    EXPECT_EQ(dialogs.MessageTexts(), QStringList{QStringLiteral("Строка содержит запрещенный символ: \\")});
    // The three rows of SetUp and no fourth: the refused card wrote nothing.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM grpbook")).toInt(), 3);
}

TEST_F(GroupCard, a_group_with_members_keeps_its_code_and_stays_a_group)
{
    TGridSpr* l = OpenList(book);
    // Set contrary to what is expected for A, so the checks below fail if the step does not run.
    bool checked = false, flagEnabled = true, shifrEnabled = true;
    ModalSteps user;
    user.Then(QStringLiteral("FormRef"), [&](QWidget* w) {
        auto* card = static_cast<TFormRef*>(w);
        checked = card->EFlgGrp()->isChecked();
        flagEnabled = card->EFlgGrp()->isEnabled();
        shifrEnabled = card->EShifr()->isEnabled();
        QTest::keyClick(card, Qt::Key_F10);
    });
    ClickRow(l, QStringLiteral("A"));
    user.Start();
    QTest::keyClick(l->Grid(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(user.Done(), 1);
    EXPECT_TRUE(checked);
    EXPECT_FALSE(flagEnabled);
    EXPECT_FALSE(shifrEnabled);

    // an empty group may still change
    ModalSteps again;
    again.Then(QStringLiteral("FormRef"), [&](QWidget* w) {
        auto* card = static_cast<TFormRef*>(w);
        // The variable is false after the card of A, so true at the end can only come from this
        // second card.
        shifrEnabled = card->EShifr()->isEnabled();
        QTest::keyClick(card, Qt::Key_F10);
    });
    ClickRow(l, QStringLiteral("E"));
    again.Start();
    QTest::keyClick(l->Grid(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_TRUE(shifrEnabled);
}

TEST_F(RefCard, the_modal_card_of_another_window_saves_into_the_books_record)
{
    // Puts the book's own record on entry A. There is no list in this test, so the card takes the
    // entry to edit from that record.
    ASSERT_TRUE(book->LocateCode(1));
    ModalSteps user;
    user.Then(QStringLiteral("FormRef"), [](QWidget* w) {
        auto* card = static_cast<TFormRef*>(w);
        EXPECT_EQ(card->EShifr()->text(), QStringLiteral("A"));
        Type(card->EName(), QStringLiteral("Исправлен"));
        PressOk(card);
    });
    user.Start();
    EXPECT_TRUE(EditRefCard(*book, kOpChange, nullptr));
    // The saved name must be both in the book's record, which the caller goes on using, and in the
    // table, which is checked next.
    EXPECT_EQ(book->GetRecName(), QStringLiteral("Исправлен"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT name FROM reference WHERE code=1")).toString(),
              QStringLiteral("Исправлен"));

    // Without access the call answers false; no steps are waiting here, as no card is expected to
    // open.
    book->Access = TCustomRef::kAccessNone;
    EXPECT_FALSE(EditRefCard(*book, kOpChange, nullptr));
}

TEST_F(RefCard, the_choice_dialog_without_cancel_can_only_be_left_by_choosing)
{
    bool cancelEnabled = true;
    ModalSteps user;
    user.Then(QStringLiteral("IndexSelect"), [&](QWidget* w) {
        auto* dialog = static_cast<TChildFormAvto*>(w);
        cancelEnabled = dialog->BtnCancel()->isEnabled();
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Вопрос"));
        EXPECT_EQ(dialog->BtnOk()->text(), QStringLiteral("Выбрать"));
        // The dialog must survive this key, because the next line makes the choice in the same
        // window.
        QTest::keyClick(dialog, Qt::Key_F10); // refused
        Choose(2)(w);
    });
    user.Start();
    // Starts at 1, so that the 2 found at the end must come from the user's choice and not from
    // the initial value.
    int index = 1;
    EXPECT_TRUE(ChooseFromListDialog(QStringLiteral("Вопрос"), QStringLiteral("Что делать"),
                                     {QStringLiteral("Одно"), QStringLiteral("Другое"), QStringLiteral("Третье")}, true,
                                     index));
    EXPECT_FALSE(cancelEnabled);
    EXPECT_EQ(index, 2);
}

TEST_F(RefCard, leaving_the_shifr_editor_with_a_used_shifr_says_so_and_returns_to_it)
{
    book->SetAllowDuplicates(false);
    TGridSpr* l = OpenList(book);
    QWidget* focusAfter = nullptr;
    QLineEdit* shifrEditor = nullptr;
    ModalSteps user;
    user.Then(QStringLiteral("FormRef"), [&](QWidget* w) {
        auto* card = static_cast<TFormRef*>(w);
        shifrEditor = card->EShifr();
        Type(card->EShifr(), QStringLiteral("a"));
        // Tab moves the focus off the editor, and that is what sets off the check; the card's OK
        // is not pressed in this test.
        QTest::keyClick(card->EShifr(), Qt::Key_Tab);
        // Lets pending events run before the focus is read, so that a return to the editor that
        // was posted for later has taken place.
        QApplication::processEvents();
        focusAfter = QApplication::focusWidget();
        QTest::keyClick(card, Qt::Key_F10);
    });
    user.Start();
    QTest::keyClick(l->Grid(), Qt::Key_Insert);
    EXPECT_EQ(dialogs.MessageTexts(), QStringList{QStringLiteral("Дублирование поля \"Шифр\"!")});
    // The pointers are only compared, not followed, as the card is closed by now.
    EXPECT_EQ(focusAfter, shifrEditor);
}

// A card opened before another user's (or an operation's) change of its
// row: its save would write the old values back over the change.
TEST_F(TwoUsersOnACard, a_card_read_before_a_change_of_its_row_refuses_to_write_it_back_and_shows_the_change)
{
    TGridSpr* l = OpenList(book);
    ClickRow(l, QStringLiteral("A"));
    QString shownAfterRefusal;
    bool stayedOpen = false;
    ModalSteps editor;
    editor.Then(QStringLiteral("FormRef"), [&](QWidget* w) {
        auto* card = static_cast<TFormRef*>(w);
        // Written meanwhile by a road that takes no card lock (a merge
        // re-pointing the row).
        other.Exec(QStringLiteral("UPDATE reference SET name='Правка другого' WHERE code=1"));
        Type(card->EName(), QStringLiteral("Правка этого"));
        PressOk(card);
        // A card that saved would have closed, so still being the active modal window is the sign
        // of a refusal.
        stayedOpen = QApplication::activeModalWidget() == card;
        shownAfterRefusal = card->EName()->text();
        // F10 is sent only to a card that is still open; one that had saved would no longer be
        // waiting for keys.
        if (stayedOpen)
            QTest::keyClick(card, Qt::Key_F10);
    });
    editor.Start();
    QTest::keyClick(l->Grid(), Qt::Key_Return, Qt::ControlModifier);
    ASSERT_EQ(editor.Done(), 1);
    EXPECT_TRUE(stayedOpen);
    // The value written by the other program stands; the text typed into the card did not reach
    // the table.
    EXPECT_EQ(Name(1), QStringLiteral("Правка другого"));
    ASSERT_FALSE(dialogs.MessageTexts().isEmpty());
    EXPECT_TRUE(dialogs.MessageTexts().first().startsWith(QStringLiteral("Запись изменена")))
        << dialogs.MessageTexts().first().toStdString();
    EXPECT_TRUE(dialogs.MessageTexts().first().endsWith(QStringLiteral("Изменение не записано.")));
    // The card read the row again: the clerk sees what is there now.
    EXPECT_EQ(shownAfterRefusal, QStringLiteral("Правка другого"));
    EXPECT_EQ(Locks(), 0);
}

// The list took the lock for its modal card; the session died, the other
// program took the lock meanwhile and the clerk agreed to reconnect: no
// "OK" of the card writes.
TEST_F(TwoUsersOnACard, a_card_whose_list_lock_was_lost_and_taken_by_another_never_saves)
{
    TGridSpr* l = OpenList(book);
    ClickRow(l, QStringLiteral("A"));
    int refusals = 0;
    QString lastSaid;
    ModalSteps editor;
    editor.Then(QStringLiteral("FormRef"), [&](QWidget* w) {
        auto* card = static_cast<TFormRef*>(w);
        // Ends the list's database session from the administrator's connection and waits up to
        // 5000 ms for it to be gone, so that the next line does not run against a session still
        // alive.
        admin.ExecParams(QStringLiteral("SELECT pg_terminate_backend($1, 5000)"), {a->Spid});
        // With the holder's session dead, the other program gets the lock although the card is
        // still open on the clerk's screen.
        ASSERT_EQ(OtherLocks(), QString());
        Type(card->EName(), QStringLiteral("Правка этого"));
        dialogs.AnswerMessage(mrYes);
        // The first "OK" meets the lost session and learns of the other's
        // lock; the next is refused by the lock check itself.
        for (int i = 0; i < 2 && QApplication::activeModalWidget() == card; ++i) {
            PressOk(card);
            // Counts a refusal only when the card is still open and the table still holds the old
            // name, so a save that kept the card open would not count.
            if (QApplication::activeModalWidget() == card && Name(1) == QStringLiteral("Первый"))
                ++refusals;
        }
        // With no messages the index is -1, for which value() gives an empty string instead of
        // failing.
        lastSaid = dialogs.MessageTexts().value(dialogs.MessageTexts().size() - 1);
        if (QApplication::activeModalWidget() == card)
            QTest::keyClick(card, Qt::Key_F10);
    });
    editor.Start();
    QTest::keyClick(l->Grid(), Qt::Key_Return, Qt::ControlModifier);
    ASSERT_EQ(editor.Done(), 1);
    // One refusal for each press of OK: reconnecting does not make the second press succeed.
    EXPECT_EQ(refusals, 2) << dialogs.MessageTexts().join(u'|').toStdString();
    EXPECT_EQ(lastSaid, QStringLiteral("Документ заблокирован другим пользователем: изменения не сохранены"));
    EXPECT_EQ(Name(1), QStringLiteral("Первый"));
}

// The session died under an open list; the clerk refreshes it and answers
// "Нет" to reconnecting, then refreshes again and tries to open the entry:
// everything he is told is in the system's own words, the client library's
// text (if any) only beneath them.
TEST_F(TwoUsersOnACard, a_clerk_who_declines_to_reconnect_reads_the_systems_words_first)
{
    TGridSpr* l = OpenList(book);
    ClickRow(l, QStringLiteral("A"));
    admin.ExecParams(QStringLiteral("SELECT pg_terminate_backend($1, 5000)"), {a->Spid});
    // One "no" for the question that the first refresh brings up.
    dialogs.AnswerMessage(mrNo);
    l->Button(QStringLiteral("BtnRefresh"))->trigger();
    QApplication::processEvents();
    l->Button(QStringLiteral("BtnRefresh"))->trigger();
    QApplication::processEvents();
    QTest::keyClick(l->Grid(), Qt::Key_Return, Qt::ControlModifier);
    QApplication::processEvents();

    const QStringList said = dialogs.MessageTexts();
    ASSERT_FALSE(said.isEmpty());
    EXPECT_EQ(said.first(), QStringLiteral("Соединимся снова?"));
    // The second refresh and the attempt to open the entry must not ask again after the clerk has
    // declined.
    EXPECT_EQ(said.count(QStringLiteral("Соединимся снова?")), 1) << said.join(u'|').toStdString();
    static const QRegularExpression cyrillic(QStringLiteral("[А-Яа-яЁё]"));
    for (const QString& text : said) {
        // Just the first line is judged, since the client library's own text may follow on the
        // lines below it.
        const QString first = text.section(u'\n', 0, 0);
        EXPECT_TRUE(first.contains(cyrillic)) << text.toStdString();
        // The library reports a dropped connection in words such as "server closed the connection
        // unexpectedly"; that must not be the first thing the clerk reads.
        EXPECT_FALSE(first.contains(QStringLiteral("server"), Qt::CaseInsensitive)) << text.toStdString();
    }
    EXPECT_TRUE(a->Lost);
}
