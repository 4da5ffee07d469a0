/*
 * Drives the lists and cards of classification codes and budgets as a user would, by keys, mouse
 * and menu, and compares what the grid shows with what the table holds. Each fixture registers the
 * windows, fills its table and prepares the book that a test then opens as a list. Cards and
 * dialogs are modal and block the call that opens them, so the steps that fill them, like the
 * answers to questions, are set up before the key or action that needs them.
 */
#include "libmain/books/gui/cbcwindows.h"

#include "libmain/books/budgetref.h"
#include "libmain/books/cbcref.h"
#include "libmain/books/gui/bookeventers.h"
#include "libmain/comp/lwfldreflookup.h"
#include "libmain/db/doclocks.h"
#include "libmain/filter/fltboolean.h"
#include "tests/libmain/forms/modaldriver.h"
#include "tests/libmain/refs/gui/refwindowsupport.h"
#include "tests/support/dbffile.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>

namespace {

QString Code(int length, char digit)
{
    return QString(length, QChar::fromLatin1(digit));
}

// Codes 1..4: 1, 2 and 4 in force, 3 expired; 2 marked deleted.
class CbcList : public RefWindows {
protected:
    void SetUp() override
    {
        RefWindows::SetUp();
        RegisterCbcWindows();
        admin.ExecParams(
            QStringLiteral("INSERT INTO CBCRef (Id, Shifr, Name, Del, UsrName, EndDate) VALUES"
                           " (1, $1, 'Первый', 0, 'п1', NULL), (2, $2, 'Второй', 1, 'п2', NULL),"
                           " (3, $3, 'Третий', 0, 'п3', '2001-01-01'), (4, $4, 'Четвертый', 0, 'п4', NULL)"),
            {Code(20, '1'), Code(20, '2'), Code(23, '3'), Code(23, '4')});
        // Rows inserted with their own ids do not move the sequence. Without this a code added
        // from the card would be given an id that is already taken.
        admin.Exec(QStringLiteral("SELECT setval(pg_get_serial_sequence('cbcref', 'id'), 4)"));
        book = Book<TCBCRef>(QStringLiteral("CBC"), QStringLiteral("Коды бюджетной классификации"));
    }
    // The cast relies on OpenList returning the very window it was handed, which is created here
    // as a TGridCbcRef.
    TGridCbcRef* Open()
    {
        return static_cast<TGridCbcRef*>(OpenList(
            book, [](TGridSpr& g) { g.SetFull(true); }, std::make_unique<TGridCbcRef>()));
    }
    // True when another user's program could lock the code now.
    bool FreeForOthers(int id)
    {
        // Asks the server's lock function under another user and workstation; an IsLock of 0 means
        // the code was not held by anyone else.
        return Scalar(QStringLiteral("SELECT IsLock FROM LwLockDoc('CBCRef', '%1', '', 0, 'petrov', 'КАДР-2')").arg(id))
                   .toInt()
               == 0;
    }
    // One mark for each code in order of Id; the fixture starts at "0,1,0,0".
    QString Dels()
    {
        return Scalar(QStringLiteral("SELECT string_agg(Del::text, ',' ORDER BY Id) FROM CBCRef")).toString();
    }
    static void CtrlClick(TGridSpr* l, const QString& shifr)
    {
        // The rectangle is in viewport coordinates, so the click has to go to the viewport and not
        // to the grid around it.
        const QRect cell = l->Grid()->visualRect(l->Grid()->model()->index(RowOf(l, shifr), 1));
        QTest::mouseClick(l->Grid()->viewport(), Qt::LeftButton, Qt::ControlModifier, cell.center());
    }
    TCustomRef* book = nullptr;
};

} // namespace

TEST_F(CbcList, shows_codes_in_force_with_their_short_names_and_actual_off_only_expired_ones)
{
    TGridCbcRef* l = Open();
    // Code 2 is listed in spite of its deletion mark; only the expired code 3 is missing.
    EXPECT_EQ(Shown(l), (QStringList{Code(20, '1'), Code(20, '2'), Code(23, '4')}));
    EXPECT_EQ(Shown(l, QStringLiteral("UsrName")),
              (QStringList{QStringLiteral("п1"), QStringLiteral("п2"), QStringLiteral("п4")}));
    // The new filter value takes effect with the Reopen that follows.
    l->ActualField()->SetRowText(0, QStringLiteral("Нет"));
    l->Reopen();
    EXPECT_EQ(Shown(l), QStringList{Code(23, '3')});
}

TEST_F(CbcList, a_new_organisation_loads_its_first_codes_from_a_file_into_the_empty_book)
{
    admin.Exec(QStringLiteral("DELETE FROM CBCRef"));
    TGridCbcRef* l = Open();
    ASSERT_TRUE(Shown(l).isEmpty());
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("kbk.dbf"));
    WriteFileBytes(file, DbfBytes({{QStringLiteral("GLAVA"), 3},
                                   {QStringLiteral("PODRAZDEL"), 4},
                                   {QStringLiteral("STATIA"), 7},
                                   {QStringLiteral("VID"), 3},
                                   {QStringLiteral("NAME"), 60}},
                                  {{QStringLiteral("001"), QStringLiteral("0102"), QStringLiteral("0010000"),
                                    QStringLiteral("500"), QStringLiteral("Высшее должностное лицо")}},
                                  true));
    // The clerk opens "Утилиты" and takes the load.
    QMenu* utilities = l->findChild<QMenu*>(QStringLiteral("nUtilMenu"));
    ASSERT_NE(utilities, nullptr);
    l->UpdateMenus();
    QAction* load = l->findChild<QAction*>(QStringLiteral("nZagrCbc"));
    ASSERT_NE(load, nullptr);
    // Triggering a disabled action does nothing in Qt, so its state is checked first; otherwise a
    // disabled item would show up only as a dialog that never came.
    ASSERT_TRUE(load->isVisible() && load->isEnabled()) << "offered on an empty book";
    // The file is chosen in the dBase file dialog, its switch left off (not
    // the Windows code page).
    ModalDriver user([&](QDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Загрузка справочника КВК"));
        auto* ok = dialog.findChild<QPushButton*>(QStringLiteral("BtnOk"));
        ASSERT_NE(ok, nullptr);
        EXPECT_EQ(ok->text(), QStringLiteral("Загрузить"));
        auto* windows = dialog.findChild<QCheckBox*>(QStringLiteral("CbWinFormat"));
        ASSERT_NE(windows, nullptr);
        EXPECT_FALSE(windows->isChecked());
        auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("EFileName"));
        ASSERT_NE(name, nullptr);
        // Typed keys are added to the text already there, so the field is emptied first.
        name->clear();
        QTest::keyClicks(name, file);
        QTest::mouseClick(ok, Qt::LeftButton);
    });
    // The answer has to be waiting before the load shows its closing message.
    dialogs.AnswerMessage(mrOk);
    load->trigger();
    QApplication::processEvents();
    EXPECT_EQ(user.Runs(), 1);
    EXPECT_EQ(dialogs.MessageTexts().last(), QStringLiteral("Загрузка закончена"));
    EXPECT_EQ(Shown(l), QStringList{QStringLiteral("00101020010000500")});
}

TEST_F(CbcList, deleting_three_marked_rows_asks_once_and_turns_their_marks_over)
{
    TGridCbcRef* l = Open();
    ClickRow(l, Code(20, '1'));
    CtrlClick(l, Code(20, '1'));
    CtrlClick(l, Code(20, '2'));
    CtrlClick(l, Code(23, '4'));
    // The plain click on code 1 does not count as a mark of its own: the three Ctrl clicks give
    // three.
    ASSERT_EQ(l->GetGrid()->GetSelectedCount(), 3);
    dialogs.AnswerMessage(mrYes);
    QTest::keyClick(l->Grid(), Qt::Key_Delete);
    ASSERT_EQ(dialogs.MessageTexts(), QStringList{QStringLiteral("Удалить 3 запись(и,ей)?")});
    EXPECT_EQ(dialogs.Calls().front().caption, QStringLiteral("Удаление списком"));
    // Codes 1, 2 and 4 are turned over, from "0,1,0,0" to "1,0,0,1"; code 3 was not in the list
    // and stays as it was.
    EXPECT_EQ(Dels(), QStringLiteral("1,0,0,1"));
    // The marks are turned over without a card: no code stays locked.
    EXPECT_TRUE(FreeForOthers(4));
    // Looks at the lock from this program's side, where the line above asked the server.
    EXPECT_FALSE(IsDocLockedHere(QStringLiteral("CBCRef"), QStringLiteral("4")));
    // No is no.
    dialogs.Clear();
    CtrlClick(l, Code(20, '1'));
    CtrlClick(l, Code(20, '2'));
    dialogs.AnswerMessage(mrNo);
    QTest::keyClick(l->Grid(), Qt::Key_Delete);
    EXPECT_EQ(dialogs.MessageTexts().size(), 1);
    EXPECT_EQ(Dels(), QStringLiteral("1,0,0,1"));
    // A refused question must not leave a lock behind either.
    EXPECT_TRUE(FreeForOthers(2));
    EXPECT_FALSE(IsDocLockedHere(QStringLiteral("CBCRef"), QStringLiteral("2")));
}

TEST_F(CbcList, a_nineteen_character_shifr_is_refused_in_the_card_and_twenty_is_saved)
{
    TGridCbcRef* l = Open();
    ModalSteps user;
    bool stayedOpen = false;
    user.Then(QStringLiteral("FormCbcRef"), [&](QWidget* w) {
        auto* card = static_cast<TFormRef*>(w);
        Type(card->EName(), QStringLiteral("Новый"));
        Type(card->EShifr(), Code(19, '7'));
        PressOk(card);
        // Only noted here and checked after the card has closed. A card that accepted 19
        // characters would no longer be the active modal window at this point.
        stayedOpen = QApplication::activeModalWidget() == card;
        Type(card->EShifr(), Code(20, '7'));
        EXPECT_EQ(card->EShifr()->text(), Code(20, '7'));
        Type(card->findChild<QLineEdit*>(QStringLiteral("EUsrNAme")), QStringLiteral("кор"));
        PressOk(card);
        // A card still open fails the test below instead of waiting.
        if (QApplication::activeModalWidget() == card)
            QTest::keyClick(card, Qt::Key_F10);
    });
    // Must come before the Insert key, because that call returns only when the card is closed.
    user.Start();
    QTest::keyClick(l->Grid(), Qt::Key_Insert);
    EXPECT_TRUE(stayedOpen);
    // Exactly one message for two presses of OK: the second, with 20 characters, passed without
    // complaint.
    EXPECT_EQ(dialogs.MessageTexts(), QStringList{QStringLiteral("Длина шифра должна быть не менее 20 символов!")});
    EXPECT_EQ(errorWindow, QStringList());
    ASSERT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM CBCRef WHERE Name='Новый'")).toInt(), 1);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Shifr || ' ' || UsrName FROM CBCRef WHERE Name='Новый'")).toString(),
              Code(20, '7') + QStringLiteral(" кор"));
}

TEST_F(CbcList, a_second_user_sees_the_toggled_marks_and_toggles_them_back_not_over_them)
{
    TGridCbcRef* l = Open();
    ClickRow(l, Code(20, '1'));
    CtrlClick(l, Code(20, '1'));
    CtrlClick(l, Code(23, '4'));
    dialogs.AnswerMessage(mrYes);
    QTest::keyClick(l->Grid(), Qt::Key_Delete);
    // Codes 1 and 4 go from 0 to 1, while code 2 carries its mark from the start.
    ASSERT_EQ(Dels(), QStringLiteral("1,1,0,1"));
    // The other user's toggle of the same rows works on what is stored now.
    ToggleDelMarks(*qb, QStringLiteral("CBCRef"), QStringLiteral("Id"), {1, 2});
    // Codes 1 and 2 both had 1 stored and go back to 0; code 4, not named by the second user,
    // keeps the first user's mark.
    EXPECT_EQ(Dels(), QStringLiteral("0,0,0,1"));
    // The list is read again so that it shows the marks as the other session left them.
    l->Reopen();
    const QStringList shifrs = Shown(l);
    const QStringList dels = Shown(l, QStringLiteral("Del"));
    QStringList seen;
    for (int i = 0; i < shifrs.size(); ++i)
        seen << shifrs[i].left(1) + u'=' + dels.value(i);
    seen.sort();
    EXPECT_EQ(seen, (QStringList{QStringLiteral("1=0"), QStringLiteral("2=0"), QStringLiteral("4=1")}));
}

namespace {

// Budgets 1 and 2, the second closed.
class BudgetList : public RefWindows {
protected:
    void SetUp() override
    {
        RefWindows::SetUp();
        RegisterCbcWindows();
        // The sequence is moved past the two fixed ids, so a budget added from the card gets a
        // higher one and comes last when sorted by Id.
        admin.Exec(QStringLiteral("INSERT INTO BuhSrcFin (Id, shifr, name, DateClose) VALUES"
                                  " (1, 'Ф', 'Федеральный', NULL), (2, 'С', 'Старый', '2020-12-31');"
                                  "SELECT setval(pg_get_serial_sequence('buhsrcfin', 'id'), 2)"));
        book = Book<TBudgetRef>(QStringLiteral("Budzh"), QStringLiteral("Бюджеты"));
    }
    TCustomRef* book = nullptr;
};

} // namespace

TEST_F(BudgetList, lists_budgets_and_adds_one_from_the_card_that_shows_the_closing_date)
{
    auto* l = static_cast<TGridBudget*>(OpenList(
        book, [](TGridSpr&) {}, std::make_unique<TGridBudget>()));
    // The closed budget is listed too; closing does not hide it.
    ASSERT_EQ(Shown(l).size(), 2);
    // The closing date is a column of its own, shown as a date.
    QAbstractItemModel* m = l->Grid()->model();
    // The column is found by its heading, so the test does not depend on its position; -1 remains
    // if there is none.
    int closing = -1;
    for (int c = 0; c < m->columnCount(); ++c)
        if (m->headerData(c, Qt::Horizontal).toString() == QStringLiteral("Закрытие"))
            closing = c;
    ASSERT_GE(closing, 0);
    EXPECT_EQ(m->index(RowOf(l, QStringLiteral("С")), closing).data().toString(), QStringLiteral("31.12.2020"));
    EXPECT_EQ(m->index(RowOf(l, QStringLiteral("Ф")), closing).data().toString(), QString());
    ModalSteps user;
    bool closingShown = false;
    user.Then(QStringLiteral("FormBudget"), [&](QWidget* w) {
        auto* card = static_cast<TFormBudget*>(w);
        // A Qt widget counts as visible only while its window is shown, so this has to be read
        // while the card is open.
        closingShown = card->PDateClose()->isVisible();
        Type(card->EShifr(), QStringLiteral("М"));
        Type(card->EName(), QStringLiteral("Местный"));
        PressOk(card);
        // Closes a card that refused OK, so that the test fails on its checks and does not hang in
        // the modal loop.
        if (QApplication::activeModalWidget() == card)
            QTest::keyClick(card, Qt::Key_F10);
    });
    user.Start();
    QTest::keyClick(l->Grid(), Qt::Key_Insert);
    EXPECT_TRUE(closingShown);
    EXPECT_EQ(errorWindow, QStringList());
    EXPECT_EQ(
        Scalar(QStringLiteral("SELECT string_agg(shifr || ' ' || name, ',' ORDER BY Id) FROM BuhSrcFin")).toString(),
        QStringLiteral("Ф Федеральный,С Старый,М Местный"));
}

TEST_F(BudgetList, a_budget_look_up_is_labelled_budget_and_shows_its_list_at_once)
{
    // The eventers are registered, and the label attached, before the look-up gets its book,
    // because SetRef is the last step before the results are checked.
    RegisterBookEventers();
    QWidget form;
    // Starts with a different word, so the expected text can only come from the look-up. The form
    // owns both child widgets and deletes them.
    auto* label = new QLabel(QStringLiteral("Источник"), &form);
    auto* lookup = new TLwFldRefLookup(&form);
    lookup->SetLabelControl(label);
    lookup->SetRef(book);
    EXPECT_EQ(label->text(), QStringLiteral("Бюджет"));
    EXPECT_TRUE(lookup->AutoShow);
}
