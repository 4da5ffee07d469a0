/*
 * Plays a clerk's session with the employee list: the main window is started, the list opened from
 * its menu, and buttons, fields and keys used as a user would, with the outcome read from the
 * database. The list opens a card without blocking, so a test fetches it from CardForm() and goes
 * on; modal dialogs are answered by a runner or driver that has to be installed before the action
 * that opens them. A second user, petrov, takes and frees locks through OtherLocks and
 * OtherUnlocks, which shows when a card is held. TearDown undoes the process-wide state.
 */
#include "payroll/work/gui/gridempcard.h"

#include "libmain/comp/dateedit.h"
#include "libmain/comp/lwdbgrid.h"
#include "libmain/comp/lweditcustom.h"
#include "libmain/comp/lwfldreflookup.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/db/doclocks.h"
#include "libmain/db/lwquery.h"
#include "libmain/forms/formdataset.h"
#include "libmain/refs/customref.h"
#include "libmain/refs/reflist.h"
#include "payroll/core/payrollcommands.h"
#include "payroll/refs/zpplace.h"
#include "payroll/work/gui/empform.h"
#include "payroll/work/gui/empnotes.h"
#include "payroll/work/gui/formchgemp.h"
#include "payroll/work/gui/formwizmove.h"
#include "payroll/work/gui/griddocs.h"
#include "payroll/work/gui/mainform.h"
#include "payroll/work/inputdocs.h"
#include "tests/libmain/forms/modaldriver.h"
#include "tests/payroll/work/gui/wizardplay.h"
#include "tests/payroll/work/wgbkstart.h"
#include "tests/support/docholder.h"
#include "tests/support/modalrunnerfor.h"
#include "tests/support/typetext.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <functional>

namespace {

// A clerk of branch 1 at place 1 (March 2024), with the right to change
// tasks, in the payroll's implementation stage; another program (user
// petrov) works on the same database.
class EmpListClerk : public WgbkStartTest {
protected:
    // Employees 500 and 501 have fixed keys, and the sequence is set to 600, so a card added by a
    // test gets 601 or more and is found with KeyEmp>600. The category may already be there, hence
    // ON CONFLICT DO NOTHING. The right to change tasks is granted here; tests that need the right
    // to change employee cards grant it themselves before opening the list.
    void SetUp() override
    {
        WgbkStartTest::SetUp();
        db_.Connection().Exec(
            QStringLiteral("INSERT INTO RefWithC (Code, Name, Shifr, Type) VALUES (212001, 'Врачи', 'ВР', 'kateg')"
                           " ON CONFLICT DO NOTHING;"
                           "INSERT INTO ZpEmp (KeyEmp, MainSpr, MainCode, TabNum, Fio, Place, BegDate, IsEmpty) VALUES"
                           " (500, 3, 50, '001', 'Орлов Пётр Андреевич', 1, DATE '2018-01-01', 0),"
                           " (501, 3, 51, '002', 'Белова Ольга Юрьевна', 1, DATE '2018-01-01', 0);"
                           "SELECT setval(pg_get_serial_sequence('zpemp', 'keyemp'), 600)"));
        Remember(1);
        Grant("Изменение задания");
    }
    // The runner goes first, since a lambda left by a test may refer to locals that no longer
    // exist. LastPage() outlives the card and would carry the page of one test into the next. The
    // main window is finished and freed before EndStart() and the base take away what it runs on;
    // the check of form_ covers a test that never opened it.
    void TearDown() override
    {
        SetModalRunner(nullptr);
        TEmpForm::LastPage() = -1;
        if (form_) {
            form_->FinishArm();
            form_.reset();
        }
        EndStart();
        WgbkStartTest::TearDown();
    }
    // Starts the program's main window and opens the employee list from the menu. form_ owns the
    // window, so the returned list is valid until TearDown(). It is null if no list was opened,
    // which is why the tests that use it assert it first.
    TGridEmpCard* OpenList()
    {
        PrepareArm({QStringLiteral("f")});
        form_ = std::make_unique<TMainForm>();
        EXPECT_TRUE(form_->StartArm());
        form_->Item(QStringLiteral("nZpEmp"))->trigger();
        QApplication::processEvents();
        return form_->findChild<TGridEmpCard*>();
    }
    // Clicks the tool button itself rather than triggering the action, so a hidden or disabled
    // button makes the test fail. The ASSERTs leave this helper only; the calling test goes on.
    void Click(TGridEmpCard* list, const char* name)
    {
        auto* action = list->findChild<QAction*>(QString::fromLatin1(name));
        ASSERT_NE(action, nullptr) << name;
        QWidget* button = list->ButtonBar()->widgetForAction(action);
        ASSERT_NE(button, nullptr) << name;
        ASSERT_TRUE(button->isVisible() && button->isEnabled()) << name;
        QTest::mouseClick(button, Qt::LeftButton);
        QApplication::processEvents();
    }
    // Number and name of each row in grid order, such as "002 Белова Ольга Юрьевна", so a
    // comparison also covers the sort, which is by name here.
    QStringList Shown(TGridEmpCard* list)
    {
        QStringList out;
        QAbstractItemModel* model = list->Grid()->model();
        for (int row = 0; row < model->rowCount(); ++row)
            out << model->data(model->index(row, 0)).toString().trimmed() + u' '
                       + model->data(model->index(row, 1)).toString().trimmed();
        return out;
    }
    // Walks on with "Следующая карточка" from the card open, over at most
    // limit cards, each changed first when change is given; answers the
    // family names of the cards seen.
    QStringList WalkCards(TGridEmpCard* list, int limit, const std::function<void(TEmpForm*, int)>& change = {})
    {
        QStringList visited;
        for (int step = 0; step < limit; ++step) {
            // Asked again on each step, because the card open after "next" may be another object
            // than the one before.
            auto* card = qobject_cast<TEmpForm*>(list->CardForm());
            if (!card || !card->isVisible())
                break;
            // The line reads like "Таб.№: 077    Сидорова Мария Павловна"; split at spaces without
            // the empty parts, part 0 is the label, part 1 the number and part 2 the family name.
            visited << card->FioLine()->text().split(u' ', Qt::SkipEmptyParts).value(2);
            if (change)
                change(card, step);
            QTest::mouseClick(card->findChild<QToolButton*>(QStringLiteral("BtnNext")), Qt::LeftButton);
            // Events are run twice, so that work the first pass leaves queued is done before the
            // next card is looked for.
            QApplication::processEvents();
            QApplication::processEvents();
        }
        return visited;
    }
    // Walks down from the first row with the arrow key, as a user would, and stops on the row with
    // this number. The row is compared before the key is sent, so the first row needs no key. Rows
    // marked earlier stay marked, which the tests of marked rows build on. FAIL() ends this
    // helper, not the test.
    void SelectRow(TGridEmpCard* list, const QString& tabNum)
    {
        QAbstractItemModel* model = list->Grid()->model();
        list->Grid()->setFocus();
        list->Grid()->setCurrentIndex(model->index(0, 0));
        for (int row = 0; row < model->rowCount(); ++row) {
            if (model->data(model->index(row, 0)).toString().trimmed() == tabNum)
                return;
            QTest::keyClick(list->Grid(), Qt::Key_Down);
        }
        FAIL() << "no row " << tabNum.toStdString();
    }
    // Replaces the whole text of a field and leaves it with Tab, so that what the field does on
    // losing focus happens before the next step. It hides the free function TypeInto, which is
    // given a window and a field name; inside this class that one has to be called as ::TypeInto.
    static void TypeInto(QWidget* edit, const QString& text)
    {
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_Delete);
        TypeText(edit, text);
        QTest::keyClick(edit, Qt::Key_Tab);
    }
    QString Value(const QString& sql) { return Scalar(sql); }
    // The other program: the test's own session locks as that program's
    // framework does; true when it got the lock, else holder names who has it.
    bool OtherLocks(const QString& key, QString& holder)
    {
        if (!petrov_)
            petrov_ = std::make_unique<DocHolder>(db_.Connection(), db_.Params(), QStringLiteral("petrov"));
        const PgResult r = petrov_->Lock(QStringLiteral("ZpEmp"), key, QStringLiteral("КАДР-2"));
        holder = r.TextAt(0, 1);
        // The first column is 0 when the lock was granted; the second names the holder. A granted
        // lock stays until OtherUnlocks(), and the clerk cannot change the card before that.
        return r.TextAt(0, 0).toInt() == 0;
    }
    // Needs an earlier OtherLocks() call, which creates petrov_. The lock is released on the
    // holder's connection.
    void OtherUnlocks(const QString& key)
    {
        petrov_->Connection().ExecParams(QStringLiteral("SELECT LwUnlockDoc('ZpEmp', $1)"), {key});
    }
    // The other program's user.
    std::unique_ptr<DocHolder> petrov_;

    std::unique_ptr<TMainForm> form_;
};

} // namespace

TEST_F(EmpListClerk, adds_finds_changes_and_deletes_an_employee_while_another_program_is_refused)
{
    TGridEmpCard* list = OpenList();
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->isVisible());
    EXPECT_EQ(Shown(list),
              (QStringList{QStringLiteral("002 Белова Ольга Юрьевна"), QStringLiteral("001 Орлов Пётр Андреевич")}));
    QAbstractItemModel* model = list->Grid()->model();
    QStringList headers;
    for (int column = 0; column < model->columnCount(); ++column)
        headers << model->headerData(column, Qt::Horizontal).toString();
    EXPECT_EQ(headers.mid(0, 3),
              (QStringList{QStringLiteral("Таб.№"), QStringLiteral("ФИО"), QStringLiteral("Подр.")}));
    EXPECT_TRUE(headers.contains(QStringLiteral("RUZ")));
    EXPECT_EQ(list->windowTitle(), QStringLiteral("Список работников. Филиал-1 (Центральный)"));

    // Add: the name and number through the person's dialog, then the card.
    SetModalRunner([](QDialog& dialog) {
        // A cast to a reference throws std::bad_cast when another dialog comes up, so a wrong
        // window cannot be filled in by mistake. The runner stays installed until TearDown.
        auto& chg = dynamic_cast<TFormChgEmp&>(dialog);
        TypeInto(chg.EFio(), QStringLiteral("Сидорова Мария Павловна"));
        TypeInto(chg.ETabNum(), QStringLiteral("077"));
        QTest::mouseClick(chg.BtnOk(), Qt::LeftButton);
        return chg.result();
    });
    Click(list, "BtnAdd");
    auto* card = qobject_cast<TEmpForm*>(list->CardForm());
    ASSERT_NE(card, nullptr);
    ASSERT_TRUE(card->isVisible());
    QTest::mouseClick(card->BtnFio(), Qt::LeftButton);
    EXPECT_TRUE(card->FioLine()->text().startsWith(QStringLiteral("Таб.№: 077    Сидорова Мария Павловна")));
    // OK with the mouse while the start date is empty, untouched or left
    // by the user: said once each time, the card stays.
    QTest::mouseClick(card->BtnOk(), Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_EQ(dialogs_.Calls().size(), 1);
    dialogs_.Clear();
    card->findChild<TDateEdit*>(QStringLiteral("eBegDate"))->setFocus();
    QTest::mouseClick(card->BtnOk(), Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_EQ(dialogs_.Calls().size(), 1);
    EXPECT_EQ(dialogs_.Calls().first().text, QStringLiteral("Обязательная дата!\r\nДата приема"));
    EXPECT_TRUE(card->isVisible());
    dialogs_.Clear();
    TypeInto(card->findChild<TDateEdit*>(QStringLiteral("eBegDate")), QStringLiteral("01.03.2024"));
    TypeInto(card->findChild<QWidget*>(QStringLiteral("ePodr")), QStringLiteral("01"));
    TypeInto(card->findChild<QWidget*>(QStringLiteral("eKat")), QStringLiteral("ВР"));
    QTest::mouseClick(card->BtnOk(), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_TRUE(dialogs_.Calls().isEmpty()) << dialogs_.Calls().value(0).text.toStdString();
    // The typed codes are stored as keys: subdivision "01" as 100, category "ВР" as 212001. In SQL
    // a null in a chain of || makes the whole result null, so a single unsaved field would empty
    // the text and fail the check.
    EXPECT_EQ(Value(QStringLiteral("SELECT TabNum || '/' || Fio || '/' || Place || '/' || Podr || '/' || Kat || '/'"
                                   " || BegDate FROM ZpEmp WHERE KeyEmp>600")),
              QStringLiteral("077/Сидорова Мария Павловна/1/100/212001/2024-03-01"));
    const QString key = Value(QStringLiteral("SELECT KeyEmp FROM ZpEmp WHERE TabNum='077'"));

    // Find: the list shows the new card among those working today.
    EXPECT_TRUE(Shown(list).contains(QStringLiteral("077 Сидорова Мария Павловна")));

    // Another program holds the card: the clerk is told who, and stays out.
    QString holder;
    ASSERT_TRUE(OtherLocks(key, holder));
    SelectRow(list, QStringLiteral("077"));
    // The answer is laid ready before the click, because the question comes up during it; mrNo
    // declines and no card opens.
    dialogs_.AnswerMessage(mrNo);
    Click(list, "BtnChange");
    EXPECT_TRUE(!list->CardForm() || !list->CardForm()->isVisible());
    ASSERT_FALSE(dialogs_.Calls().isEmpty());
    EXPECT_TRUE(dialogs_.Calls().last().text.contains(QStringLiteral("Пользователь: petrov")))
        << dialogs_.Calls().last().text.toStdString();
    OtherUnlocks(key);

    // The clerk changes it; meanwhile the other program is refused.
    Click(list, "BtnChange");
    card = qobject_cast<TEmpForm*>(list->CardForm());
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->Mode(), kOpChange);
    ASSERT_FALSE(OtherLocks(key, holder));
    // The program's login holds it.
    EXPECT_EQ(holder, Value(QStringLiteral("SELECT session_user")));
    TypeInto(card->findChild<QWidget*>(QStringLiteral("ePersNum")), QStringLiteral("12345"));
    QTest::mouseClick(card->BtnOk(), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(Value(QStringLiteral("SELECT PersNum FROM ZpEmp WHERE TabNum='077'")), QStringLiteral("12345"));

    // And deletes it.
    SelectRow(list, QStringLiteral("077"));
    Click(list, "BtnDelete");
    card = qobject_cast<TEmpForm*>(list->CardForm());
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->Mode(), kOpDelete);
    QTest::mouseClick(card->BtnOk(), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(Value(QStringLiteral("SELECT count(*) FROM ZpEmp WHERE TabNum='077'")), QStringLiteral("0"));
    EXPECT_FALSE(Shown(list).contains(QStringLiteral("077 Сидорова Мария Павловна")));
}

TEST_F(EmpListClerk, only_the_latest_transfer_is_returned_and_the_card_gets_its_values_back)
{
    Grant("Изменение карточки работника");
    // A row of ZpEmpMove keeps the values from before a transfer: row 1 holds subdivision 10, and
    // row 2, made by order 9, holds 20, while the card now has 30. Taking back row 2 therefore
    // sets Podr from 30 to 20, removes that row and leaves ZpDocs empty; row 1 stays.
    db_.Connection().Exec(
        QStringLiteral("UPDATE ZpEmp SET Podr=30 WHERE KeyEmp=500;"
                       "INSERT INTO ZpDocs (ID) VALUES (9);"
                       "INSERT INTO ZpEmpMove (ID, KeyEmp, DateMove, OrdCode, TabNum, Fio, Place, Podr, BegDate) VALUES"
                       " (1, 500, DATE '2024-01-10', 0, '001', 'Орлов Пётр Андреевич', 1, 10, DATE '2018-01-01'),"
                       " (2, 500, DATE '2024-03-05', 9, '001', 'Орлов Пётр Андреевич', 1, 20, DATE '2018-01-01')"));
    TGridEmpCard* list = OpenList();
    ASSERT_NE(list, nullptr);
    list->MenuItem(QStringLiteral("nMoveList"))->trigger();
    QApplication::processEvents();
    auto* moved = list->findChild<TGridEmpMove*>();
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->windowTitle(), QStringLiteral("Список переведенных работников"));
    auto* back = moved->findChild<QAction*>(QStringLiteral("BtnDelete"));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->text(), QStringLiteral("Вернуть"));
    QAbstractItemModel* model = moved->Grid()->model();
    ASSERT_EQ(model->rowCount(), 2);
    // The rows go by date: the earlier transfer cannot be taken back.
    moved->Grid()->setFocus();
    moved->Grid()->setCurrentIndex(model->index(0, 0));
    // The button's state follows the current row, and events are run so that it is up to date
    // before it is read.
    QApplication::processEvents();
    EXPECT_FALSE(back->isEnabled());
    QTest::keyClick(moved->Grid(), Qt::Key_Down);
    QApplication::processEvents();
    ASSERT_TRUE(back->isEnabled());
    QTest::mouseClick(moved->ButtonBar()->widgetForAction(back), Qt::LeftButton);
    QApplication::processEvents();
    auto* card = qobject_cast<TEmpForm*>(moved->CardForm());
    ASSERT_NE(card, nullptr) << (dialogs_.Calls().isEmpty() ? std::string("-")
                                                            : dialogs_.Calls().last().text.toStdString());
    EXPECT_EQ(card->Mode(), kOpReturn);
    EXPECT_EQ(card->BtnOk()->text(), QStringLiteral("Возвратить"));
    QTest::mouseClick(card->BtnOk(), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_TRUE(dialogs_.Calls().isEmpty()) << dialogs_.Calls().value(0).text.toStdString();
    EXPECT_EQ(Value(QStringLiteral("SELECT Podr FROM ZpEmp WHERE KeyEmp=500")), QStringLiteral("20"));
    EXPECT_EQ(Value(QStringLiteral("SELECT string_agg(ID::text, ',') FROM ZpEmpMove")), QStringLiteral("1"));
    EXPECT_EQ(Value(QStringLiteral("SELECT count(*) FROM ZpDocs")), QStringLiteral("0"));
    moved->close();
}

TEST_F(EmpListClerk, next_card_saves_this_one_and_opens_the_following_row)
{
    TGridEmpCard* list = OpenList();
    ASSERT_NE(list, nullptr);
    // Белова stands first in the list, so there is a row after hers to go to.
    SelectRow(list, QStringLiteral("002"));
    Click(list, "BtnChange");
    auto* card = qobject_cast<TEmpForm*>(list->CardForm());
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(card->FioLine()->text().contains(QStringLiteral("Белова")));
    TypeInto(card->findChild<QWidget*>(QStringLiteral("ePersNum")), QStringLiteral("777"));
    auto* next = card->findChild<QToolButton*>(QStringLiteral("BtnNext"));
    ASSERT_TRUE(next && next->isVisible());
    QTest::mouseClick(next, Qt::LeftButton);
    QApplication::processEvents();
    QApplication::processEvents();
    // The value was typed but OK was never pressed: "next" did the saving.
    EXPECT_EQ(Value(QStringLiteral("SELECT PersNum FROM ZpEmp WHERE KeyEmp=501")), QStringLiteral("777"));
    card = qobject_cast<TEmpForm*>(list->CardForm());
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(card->isVisible());
    EXPECT_TRUE(card->FioLine()->text().contains(QStringLiteral("Орлов"))) << card->FioLine()->text().toStdString();
    // The last row has no next one: the walk ends there.
    QTest::mouseClick(card->findChild<QToolButton*>(QStringLiteral("BtnNext")), Qt::LeftButton);
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_TRUE(!list->CardForm() || !list->CardForm()->isVisible());
}

TEST_F(EmpListClerk, next_card_walks_the_marked_rows_in_the_order_they_were_marked)
{
    db_.Connection().Exec(
        QStringLiteral("INSERT INTO ZpEmp (KeyEmp, MainSpr, MainCode, TabNum, Fio, Place, BegDate,"
                       " IsEmpty) VALUES (502, 3, 52, '003', 'Юдин Иван Ильич', 1, DATE '2018-01-01', 0)"));
    TGridEmpCard* list = OpenList();
    ASSERT_NE(list, nullptr);
    // Marked: Юдин first, then Орлов; the clerk stands on Юдин.
    for (const char* tabNum : {"003", "001"}) {
        SelectRow(list, QString::fromLatin1(tabNum));
        list->Grid()->SetCurrentRowMarked(true);
    }
    SelectRow(list, QStringLiteral("003"));
    Click(list, "BtnChange");
    // In the grid Орлов stands before Юдин, so going by rows would end at once on Юдин, the last
    // row. The limit of 3 leaves room for a card too many to show up.
    EXPECT_EQ(WalkCards(list, 3), (QStringList{QStringLiteral("Юдин"), QStringLiteral("Орлов")}));
}

TEST_F(EmpListClerk, next_card_keeps_to_the_marked_rows_when_the_card_saves_and_the_list_reads_itself_again)
{
    db_.Connection().Exec(
        QStringLiteral("INSERT INTO ZpEmp (KeyEmp, MainSpr, MainCode, TabNum, Fio, Place, BegDate,"
                       " IsEmpty) VALUES (502, 3, 52, '003', 'Юдин Иван Ильич', 1, DATE '2018-01-01', 0),"
                       " (503, 3, 53, '004', 'Анисимов Олег Ильич', 1, DATE '2018-01-01', 0),"
                       " (504, 3, 54, '005', 'Власов Юрий Ильич', 1, DATE '2018-01-01', 0)"));
    TGridEmpCard* list = OpenList();
    ASSERT_NE(list, nullptr);
    // By name the list runs Анисимов, Белова, Власов, Орлов, Юдин. The marks are set on Орлов,
    // Юдин and Власов in this order, so the expected walk goes down one row and then back up past
    // Орлов, with the unmarked rows left out.
    for (const char* tabNum : {"001", "003", "005"}) {
        SelectRow(list, QString::fromLatin1(tabNum));
        list->Grid()->SetCurrentRowMarked(true);
    }
    SelectRow(list, QStringLiteral("001"));
    Click(list, "BtnChange");
    // Each card is changed, so that each "next" saves it and the list reads
    // its rows again.
    const QStringList visited = WalkCards(list, 4, [](TEmpForm* card, int step) {
        TypeInto(card->findChild<QWidget*>(QStringLiteral("ePersNum")), QStringLiteral("7%1").arg(step));
    });
    EXPECT_EQ(visited, (QStringList{QStringLiteral("Орлов"), QStringLiteral("Юдин"), QStringLiteral("Власов")}));
    // The step number makes the values differ: 70 for the first card, then 71 and 72. The last
    // marked card is saved by "next" as well, and the unmarked 002 and 004 still have no value,
    // shown as "-".
    EXPECT_EQ(Value(QStringLiteral("SELECT string_agg(TabNum || ':' || COALESCE(PersNum, '-'), ',' ORDER BY TabNum)"
                                   " FROM ZpEmp WHERE KeyEmp BETWEEN 500 AND 504")),
              QStringLiteral("001:70,002:-,003:71,004:-,005:72"));
}

TEST_F(EmpListClerk, the_notes_list_shows_the_notes_of_the_place_to_filter_and_sort_only)
{
    db_.Connection().Exec(
        QStringLiteral("INSERT INTO ZpEmp (KeyEmp, TabNum, Fio, Place) VALUES (502, '003', 'Чужой Работник', 2);"
                       "INSERT INTO ZpEmpAdd (EmpCode, RegDate, Comm) VALUES (500, CURRENT_DATE, 'Отпуск перенесен'),"
                       " (502, CURRENT_DATE, 'Другое место')"));
    OpenList();
    form_->Item(QStringLiteral("nZam"))->trigger();
    QApplication::processEvents();
    auto* notes = form_->findChild<TGridZam*>();
    ASSERT_NE(notes, nullptr);
    EXPECT_EQ(notes->windowTitle(), QStringLiteral("Список заметок"));
    QAbstractItemModel* model = notes->Grid()->model();
    // Employee 502 is of place 2, so of the two notes just the one of employee 500 is listed.
    ASSERT_EQ(model->rowCount(), 1);
    EXPECT_EQ(model->data(model->index(0, 3)).toString(), QStringLiteral("Отпуск перенесен"));
    for (const char* name : {"BtnAdd", "BtnChange", "BtnDelete"}) {
        auto* action = notes->findChild<QAction*>(QString::fromLatin1(name));
        // A list that cannot be edited may lack the button, hide it or disable it; each of these
        // is accepted.
        EXPECT_TRUE(!action || !action->isVisible() || !action->isEnabled()) << name;
    }
    EXPECT_TRUE(notes->findChild<QAction*>(QStringLiteral("BtnFilter"))->isVisible());
    notes->close();
}

TEST_F(EmpListClerk, a_transfer_from_the_list_runs_the_wizard_and_keeps_the_old_values_in_the_history)
{
    Grant("Изменение карточки работника");
    // A place of the regional head branch, which a clerk of branch 1 may
    // not move anyone to.
    db_.Connection().Exec(QStringLiteral(
        "INSERT INTO ZpPlace (KeyPlc, Shifr, Name, Reg, CalcMY) VALUES (4, '04', 'Областная', 100, '2024-03-01');"
        "UPDATE ZpPlace SET Type='ВАГЕБУК';"
        "INSERT INTO RefWithC (Code, Name, Shifr, Type) VALUES (213001, 'Основная', 'ОС', 'zpgroups');"
        "INSERT INTO ZpHClnd (ID, Shifr, Name) VALUES (2, 'П', 'Пятидневка');"
        "INSERT INTO BuhSrcFin (Id, shifr, name) VALUES (15, 'Ф', 'Федеральный');"
        "UPDATE ZpEmp SET Kat=212001, GrpCode=213001, Bud=15, Clndr=2 WHERE KeyEmp=500"));
    TGridEmpCard* list = OpenList();
    ASSERT_NE(list, nullptr);
    SelectRow(list, QStringLiteral("001"));
    QStringList opened;
    QString shownFio;
    // The starting values here are those of a failure, so the checks at the end also fail if the
    // wizard never ran.
    int stepAfterHeadBranch = -1;
    bool otherGotLock = true;
    QString holder;
    // Works on a modal dialog while it is open. The dialog's name is recorded, and one other than
    // the wizard is rejected at once, so the test goes on and the comparison of opened reports the
    // stranger. The results go into locals by reference and are checked after the trigger.
    ModalDriver driver([&](QDialog& dialog) {
        opened << dialog.objectName();
        auto* wizard = qobject_cast<TFormWizMove*>(&dialog);
        if (!wizard) {
            dialog.reject();
            return;
        }
        shownFio = wizard->findChild<QLineEdit*>(QStringLiteral("eEmp"))->text();
        // Another program cannot take the card meanwhile.
        otherGotLock = OtherLocks(QStringLiteral("500"), holder);
        ::TypeInto(wizard, "eRegNum", QStringLiteral("7-п"));
        ::TypeInto(wizard, "eRegDate", QStringLiteral("04.03.2024"));
        ::TypeInto(wizard, "eBegDate", QStringLiteral("05.03.2024"));
        // The first step holds the order's own data: its number, its date and the day the transfer
        // begins.
        PressWizardButton(wizard, QWizard::NextButton);
        EXPECT_EQ(wizard->currentId(), TFormWizMove::StepCard);
        ::TypeInto(wizard, "ePodr", QStringLiteral("01"));
        // A place of the regional head branch is not found for this clerk:
        // the step keeps him.
        ::TypeInto(wizard, "ePlace", QStringLiteral("04"));
        PressWizardButton(wizard, QWizard::NextButton);
        stepAfterHeadBranch = wizard->currentId();
        // Should the wizard have moved on after all, it is taken back so that the rest can still
        // be played; the check after the run reports the wrong step.
        if (stepAfterHeadBranch != TFormWizMove::StepCard)
            PressWizardButton(wizard, QWizard::BackButton);
        ::TypeInto(wizard, "ePlace", QStringLiteral("01"));
        // Goes through the remaining steps without naming them. A step that refuses to go on
        // leaves the same id, and the break then prevents an endless loop; the ASSERT after it
        // prints the messages.
        while (wizard->currentId() != TFormWizMove::StepFinish) {
            const int was = wizard->currentId();
            PressWizardButton(wizard, QWizard::NextButton);
            if (wizard->currentId() == was)
                break;
        }
        ASSERT_EQ(wizard->currentId(), TFormWizMove::StepFinish) << dialogs_.MessageTexts().join(u'|').toStdString();
        // Laid ready before Finish is pressed, since the question is asked during the press.
        dialogs_.AnswerMessage(mrYes);
        PressWizardButton(wizard, QWizard::FinishButton);
    });
    // A code not found may offer the book's list to choose from: the clerk
    // closes it.
    const TModalRunner previousRunner =
        SetModalRunnerFor<TFormDataSet>([](TFormDataSet&) { return int(QDialog::Rejected); });
    // Declared after driver and so destroyed before it: the previous runner is back in place by
    // the time the driver ends.
    const auto restoreRunner = qScopeGuard([&previousRunner] { SetModalRunner(previousRunner); });
    QAction* item = list->MenuItem(QStringLiteral("nTransfer"));
    ASSERT_TRUE(item && item->isVisible() && item->isEnabled());
    // While the clerk's own card of the employee is open for a change, its
    // save would write the old values over the transfer: refused.
    Click(list, "BtnChange");
    ASSERT_TRUE(list->CardForm() && list->CardForm()->isVisible());
    item->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(dialogs_.MessageTexts(), QStringList{QStringLiteral("С этим документом вы уже работаете")});
    // With the clerk's own card closed, the same menu item has to open the wizard.
    list->CardForm()->reject();
    QApplication::processEvents();
    item->trigger();
    QApplication::processEvents();
    EXPECT_EQ(opened, QStringList{QStringLiteral("FormWizMove")});
    // No employee card opens for it.
    EXPECT_TRUE(!list->CardForm() || !list->CardForm()->isVisible());
    EXPECT_EQ(shownFio, QStringLiteral("Орлов Пётр Андреевич"));
    EXPECT_FALSE(otherGotLock);
    EXPECT_FALSE(holder.isEmpty());
    EXPECT_EQ(stepAfterHeadBranch, TFormWizMove::StepCard);
    const QString ord = Value(QStringLiteral("SELECT ID FROM ZpDocs"));
    EXPECT_EQ(Value(QStringLiteral("SELECT concat_ws('|', Kind, RegNum, RegDate, BegDate) FROM ZpDocs")),
              QStringLiteral("5|7-п|2024-03-04|2024-03-05"));
    EXPECT_EQ(Value(QStringLiteral("SELECT concat_ws('|', Podr, Place) FROM ZpEmp WHERE KeyEmp=500")),
              QStringLiteral("100|1"));
    // One history row is expected, with the old subdivision (none, so 0), the day the transfer
    // begins and the key of the new order: "1/0/2024-03-05/true".
    EXPECT_EQ(Value(QStringLiteral("SELECT count(*) || '/' || COALESCE(max(Podr), 0) || '/' || max(DateMove)"
                                   " || '/' || (max(OrdCode)=%1) FROM ZpEmpMove WHERE KeyEmp=500")
                        .arg(ord)),
              QStringLiteral("1/0/2024-03-05/true"));
    // The other card is untouched, the list stands on the employee again
    // and the card is free once more.
    EXPECT_EQ(Value(QStringLiteral("SELECT COALESCE(Podr, 0) FROM ZpEmp WHERE KeyEmp=501")), QStringLiteral("0"));
    EXPECT_EQ(list->CurrentKey(), 500);
    EXPECT_TRUE(OtherLocks(QStringLiteral("500"), holder));
    OtherUnlocks(QStringLiteral("500"));
    // The places of the head branch are offered again once the wizard is gone.
    EXPECT_EQ(RefByNumber(kZpPlaceSelRefNumber)->FixedWhere, QString());
}

TEST_F(EmpListClerk, the_transfer_item_is_offered_only_with_the_right_to_change_employee_cards)
{
    // SetUp grants the right to change tasks, which is not enough for this item.
    TGridEmpCard* list = OpenList();
    ASSERT_NE(list, nullptr);
    QAction* item = list->MenuItem(QStringLiteral("nTransfer"));
    ASSERT_NE(item, nullptr);
    EXPECT_FALSE(item->isVisible());
    ModalDriver driver;
    // Triggered from code, past the menu: still no dialog may run and no card may be created.
    item->trigger();
    QApplication::processEvents();
    EXPECT_EQ(driver.Runs(), 0);
    EXPECT_EQ(list->CardForm(), nullptr);
}

TEST_F(EmpListClerk, the_input_menu_opens_the_documents_of_each_template_for_the_employees_the_list_shows)
{
    // Template 6 has Del=1 and must be missing from the menu; a null Del, as in template 7, counts
    // as not deleted.
    db_.Connection().Exec(QStringLiteral("INSERT INTO ZpInpTempl (ID, Shifr, Name, Del) VALUES (5, 'П', 'Премия', 0),"
                                         " (6, 'У', 'Удаленный', 1), (7, 'Д', 'Доплаты', NULL)"));
    TGridEmpCard* list = OpenList();
    ASSERT_NE(list, nullptr);
    auto* menu = list->findChild<QMenu*>(QStringLiteral("nInput"));
    ASSERT_NE(menu, nullptr);
    // popup() returns at once, where exec() would wait for the menu to close. The menu is shown
    // before its items are read, so entries put in on opening are there too.
    menu->popup(list->mapToGlobal(QPoint(10, 10)));
    QApplication::processEvents();
    QStringList items;
    for (QAction* action : menu->actions())
        items << action->text();
    menu->hide();
    EXPECT_EQ(items, (QStringList{QStringLiteral("Документы на ввод заданий"),
                                  QStringLiteral("Приказы об изменении характеристик"), QStringLiteral("Премия"),
                                  QStringLiteral("Доплаты")}));

    QString title, host;
    int kind = 0, item = 0;
    // The list of documents is opened modally, so its properties are copied out while it exists,
    // and it is then rejected.
    SetModalRunnerFor<TFormDataSet>([&](TFormDataSet& opened) {
        auto* docs = qobject_cast<TGridDocs*>(&opened);
        if (docs) {
            title = docs->windowTitle();
            kind = docs->Kind();
            item = docs->ItemCode;
            host = docs->HostWhere;
        }
        return int(QDialog::Rejected);
    });
    list->findChild<QAction*>(QStringLiteral("nInpTempl5"))->trigger();
    // Withdrawn at once, since the runner refers to locals of this test.
    SetModalRunner(nullptr);
    EXPECT_EQ(title, QStringLiteral("Премия"));
    EXPECT_EQ(kind, 20);
    EXPECT_EQ(item, 5);
    TLwQuery query(GetCurDatabaseName());
    QStringList offered;
    // host is the condition the employee list passed on. Loading the employees of place 1 with it
    // must give the rows of the grid; both sides are sorted, as their orders need not agree.
    for (const TInpEmployee& e : LoadInpEmployees(query, 1, ZpCurrent().CurCalcMY, 0, host))
        offered << e.TabNum + u' ' + e.Fio;
    QStringList shown = Shown(list);
    std::sort(shown.begin(), shown.end());
    std::sort(offered.begin(), offered.end());
    EXPECT_EQ(offered, shown) << "the document offers the employees the list shows";
}
