/*
 * Opens task cards from an employee's task list, plays a clerk's clicks and typing on them, and
 * checks the dialogs, the messages and the saved ZpZdn row. Fixtures build on one another: the
 * base adds tasks, the next adds order documents, the last adds a budgets book, so each SetUp
 * calls its parent first. In a test, WithCard hands a step to the dialog driver and presses a list
 * button; the step works on the open card and copies what it sees into locals of the test. After
 * the card has closed, the test compares those locals, and reads the row back with Row.
 */
#include "tests/payroll/work/gui/zdnwindows.h"
#include "tests/support/docholder.h"

#include "libmain/books/commonbooks.h"
#include "libmain/comp/lwfldreflookup.h"
#include "libmain/comp/lwfldsqllookup.h"
#include "libmain/comp/lwspeedbutton.h"
#include "libmain/forms/childformavto.h"
#include "libmain/forms/formdataset.h"
#include "payroll/work/gui/formzdn.h"
#include "payroll/work/gui/formzdnsend.h"
#include "payroll/work/wgbkarm.h"
#include "tests/support/modalrunnerfor.h"
#include "tests/support/shots.h"

#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>

namespace {

// The cards of tasks opened from employee 1's task list. Besides the
// tasks of taskdata.h: 6 and 7 vacations (code 500) of calendar and working
// days, 8 a transfer (code 300) under document 50 to recipient 3.
class TaskCards : public TaskWindowsTest {
protected:
    void SetUp() override
    {
        TaskWindowsTest::SetUp();
        // Tasks 6 and 7 are alike except for ZdPrz, 0 against 4, so a difference in how their
        // cards behave comes from that flag. Task 8 starts calculated, with a sum of 100, which
        // gives the transfer tests something to clear.
        Exec(QStringLiteral(
            "INSERT INTO ZpZdn(KeyZdn, EmpCode, NuCode, CalcMY, RepMY, ClcID, Place, ZdPrz, Calced, cSum, Podr, Kat,"
            " GrpCode, OrdCode, PayRec, pPrc) VALUES"
            " (6, 1, 500, DATE '2024-03-01', DATE '2024-03-01', 1, 1, 0, 0, 0, 11, 12, 13, 0, NULL, NULL),"
            " (7, 1, 500, DATE '2024-03-01', DATE '2024-03-01', 1, 1, 4, 0, 0, 11, 12, 13, 0, NULL, NULL),"
            " (8, 1, 300, DATE '2024-03-01', DATE '2024-03-01', 1, 1, 4, 1, 100, 11, 12, 13, 50, 3, 25);"
            "UPDATE ZpZdn SET Podr=11, Kat=12, GrpCode=13 WHERE KeyZdn=1"));
        // The list is opened after the inserts, so that tasks 6 to 8 are already there when
        // ClickRow looks for them.
        Open<TGridEmpZdn>(1);
    }
    // Opens the card of the row with the button and lets step play it.
    void WithCard(int key, const char* button, const QString& card, std::function<void(QDialog&)> step)
    {
        // Key 0 means that no row is clicked first, as when a task is added.
        if (key)
            ClickRow(key);
        // The step is handed over before the press because the card opens and closes within Press;
        // registered later, it would find no card to play on.
        Step(card, std::move(step));
        Press(button);
        // Adding opens a selection dialog before the card, so the last opened name is compared.
        // The empty check keeps last() from being called on an empty list.
        EXPECT_EQ(opened.isEmpty() ? QString() : opened.last(), card);
    }
    static void PressOk(QDialog& dialog)
    {
        // The cast is unchecked: the dialog must really be a TChildFormAvto. Events are then
        // processed so that the results of the click are in place before the step reads the card.
        QTest::mouseClick(static_cast<TChildFormAvto&>(dialog).BtnOk(), Qt::LeftButton);
        QApplication::processEvents();
    }
    // A click on the box itself (a check box takes clicks on its box and text).
    static void Tick(QDialog& dialog, const char* name)
    {
        // The click toggles the box, so a caller that wants a given state has to look at the
        // present one first.
        auto* box = Child<QCheckBox>(dialog, name);
        QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(6, box->height() / 2));
    }
    static void Retype(QDialog& dialog, const char* name, const QString& text)
    {
        ModalDriver::Retype(Child<QLineEdit>(dialog, name), text);
        // Tab takes the focus out of the field. Tests read dependent values, such as the day count
        // or the reference month, straight after this.
        ModalDriver::Key(Qt::Key_Tab);
    }
};

} // namespace

TEST_F(TaskCards, a_start_date_moves_the_reference_month_to_its_own)
{
    QDate shown;
    WithCard(1, "BtnChange", QStringLiteral("FormZdn"), [&](QDialog& card) {
        auto* month = Child<QDateEdit>(card, "eRepMY");
        // January is set first, so the March seen afterwards must come from the typed start date:
        // 15.03.2024 gives 01.03.2024.
        month->setDate(QDate(2024, 1, 1));
        // Dates are typed as day, month and year digits without separators.
        Retype(card, "eBegDate", QStringLiteral("15032024"));
        shown = month->date();
        PressOk(card);
    });
    EXPECT_EQ(shown, QDate(2024, 3, 1));
    EXPECT_EQ(Row(QStringLiteral("RepMY, BegDate"), 1), QStringLiteral("2024-03-01|2024-03-15"));
}

TEST_F(TaskCards, a_vacation_counts_working_or_calendar_days_by_its_flag)
{
    struct Case {
        int key;
        const char* days;
    };
    // 01.03-10.03.2024 on the five-day calendar: six working days; nine
    // calendar days, 8 March being a holiday.
    for (const Case& c : {Case{6, "9"}, Case{7, "6"}}) {
        QString counted;
        WithCard(c.key, "BtnChange", QStringLiteral("FormZdn"), [&](QDialog& card) {
            Retype(card, "eBegDate", QStringLiteral("01032024"));
            Retype(card, "eEndDate", QStringLiteral("10032024"));
            // The count is taken before OK, while the card is open, and the row is read
            // afterwards, so both the shown and the stored number are checked.
            counted = Child<QLineEdit>(card, "ePDays")->text();
            PressOk(card);
        });
        EXPECT_EQ(counted, QString::fromLatin1(c.days)) << c.key;
        EXPECT_EQ(Row(QStringLiteral("pDays"), c.key), QString::fromLatin1(c.days)) << c.key;
    }
}

TEST_F(TaskCards, a_code_that_needs_a_calculation_is_not_saved_without_one)
{
    // The add button asks for employee and code in FormSel before the card appears, so this step
    // is registered ahead of the one in WithCard.
    Step(QStringLiteral("FormSel"), [](QDialog& dialog) {
        // The number typed for the employee is 11, while the saved row below holds EmpCode 1: the
        // field does not take the stored key.
        ModalDriver::Retype(Child<QLineEdit>(dialog, "EmpCode"), QStringLiteral("11"));
        auto* codes = Child<QComboBox>(dialog, "NUCode");
        codes->setCurrentIndex(codes->findData(101));
        PressOk(dialog);
    });
    QStringList calcs;
    bool stayedOpen = false;
    WithCard(0, "BtnAdd", QStringLiteral("FormZdn"), [&](QDialog& card) {
        auto* clc = Child<QComboBox>(card, "eClc");
        for (int i = 0; i < clc->count(); ++i)
            calcs.append(clc->itemText(i));
        Retype(card, "ePPrc", QStringLiteral("1500"));
        // No calculation is chosen yet, so this OK must be refused and leave the card open. The
        // second OK, after the choice, saves; the single message expected below shows that it
        // raised no complaint.
        PressOk(card);
        stayedOpen = card.isVisible();
        clc->setCurrentIndex(clc->findText(QStringLiteral("Основной")));
        PressOk(card);
    });
    // The advance is closed for employee 1 in March.
    EXPECT_EQ(calcs, (QStringList{"(Вычисляется всегда)", "Доплата", "Основной"}));
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(dialogs_.MessageTexts(), QStringList{QStringLiteral("Не заполнено поле \"Расчет\"")});
    // The second argument is the key of the new task, which here happens to equal the code 101
    // chosen for it.
    EXPECT_EQ(Row(QStringLiteral("EmpCode, NuCode, ClcID, pPrc, ChgDate IS NOT NULL"), 101),
              QStringLiteral("1|101|1|1500|t"));
}

TEST_F(TaskCards, a_change_is_stamped_only_when_something_changed)
{
    // OK on an untouched card must leave ChgDate null. The same task is then really edited, so the
    // stamp found at the end belongs to the second save.
    WithCard(1, "BtnChange", QStringLiteral("FormZdn"), [](QDialog& card) { PressOk(card); });
    EXPECT_EQ(Row(QStringLiteral("pPrc, ChgDate IS NULL"), 1), QStringLiteral("1000|t"));
    WithCard(1, "BtnChange", QStringLiteral("FormZdn"), [](QDialog& card) {
        Retype(card, "ePPrc", QStringLiteral("1200"));
        PressOk(card);
    });
    EXPECT_EQ(Row(QStringLiteral("pPrc, ChgDate IS NULL"), 1), QStringLiteral("1200|f"));
}

TEST_F(TaskCards, the_card_titles_the_parameters_by_the_code_and_shuts_those_it_lacks)
{
    QStringList titles;
    bool sumEnabled = true;
    WithCard(1, "BtnChange", QStringLiteral("FormZdn"), [&](QDialog& card) {
        for (const char* name : {"lPar1", "lPar2", "lPar3"})
            titles.append(Child<QLabel>(card, name)->text());
        sumEnabled = Child<QLineEdit>(card, "ePSum")->isEnabled();
        // The card is only read, so it is rejected and nothing is saved.
        card.reject();
    });
    // The third title is a dash, the mark of a parameter this code does not have.
    EXPECT_EQ(titles, (QStringList{"%", "дни", "-"}));
    EXPECT_FALSE(sumEnabled);
}

TEST_F(TaskCards, a_transfer_is_saved_with_exactly_the_flags_of_its_boxes_and_no_sum_without_the_mark)
{
    struct Case {
        int before;
        bool fee;
        const char* after;
    };
    // In ZdPrz the bit 1 follows the fee box, the bit 4 is dropped and the bit 8 is kept. So 12
    // (8+4) without the fee becomes 8, and 13 (8+4+1) with the fee becomes 9.
    for (const Case& c : {Case{4, false, "0"}, Case{4, true, "1"}, Case{12, false, "8"}, Case{13, true, "9"}}) {
        // Each round restores the mark and the sum, because the round before it saved the task
        // with both cleared.
        Exec(QStringLiteral("UPDATE ZpZdn SET ZdPrz=%1, Calced=1, cSum=100 WHERE KeyZdn=8").arg(c.before));
        list->EVirtual()->setChecked(false);
        list->Reopen();
        QApplication::processEvents();
        WithCard(8, "BtnChange", QStringLiteral("FormZdnSend"), [&](QDialog& card) {
            // Tick toggles, so the box is clicked only when it differs from the wanted state; for
            // 13 with the fee it already stands ticked.
            if (Child<QCheckBox>(card, "ePrzPost")->isChecked() != c.fee)
                Tick(card, "ePrzPost");
            // Calced was set to 1 above, so this click clears the mark, and the save must then
            // write 0 and a null sum.
            Tick(card, "eCalced");
            PressOk(card);
        });
        EXPECT_EQ(Row(QStringLiteral("ZdPrz, Calced, cSum IS NULL"), 8), QString::fromLatin1(c.after) + "|0|t")
            << c.before;
    }
}

TEST_F(TaskCards, a_transfer_is_refused_without_its_recipient_or_its_document)
{
    // The document is taken away beforehand, so that after the recipient is filled in, the
    // document is the next thing missing.
    Exec(QStringLiteral("UPDATE ZpZdn SET OrdCode=0 WHERE KeyZdn=8"));
    bool open = false;
    WithCard(8, "BtnChange", QStringLiteral("FormZdnSend"), [&](QDialog& card) {
        // The recipient is emptied while the document is missing too, yet the first OK names only
        // the recipient: one press reports one missing field.
        ModalDriver::Retype(Child<QLineEdit>(card, "ePayRec"), QString());
        PressOk(card);
        Retype(card, "ePayRec", QStringLiteral("3"));
        PressOk(card);
        open = card.isVisible();
        card.reject();
    });
    EXPECT_TRUE(open);
    EXPECT_EQ(dialogs_.MessageTexts(), (QStringList{QStringLiteral("Не заполнено поле \"Получатель\""),
                                                    QStringLiteral("Не заполнено поле \"Документ\"")}));
    // The retyped recipient equals the stored 3, so it is the null ChgDate that proves nothing was
    // saved.
    EXPECT_EQ(Row(QStringLiteral("PayRec, ChgDate IS NULL"), 8), QStringLiteral("3|t"));
}

TEST_F(TaskCards, a_copy_of_a_transfer_takes_what_its_boxes_show)
{
    Exec(QStringLiteral("UPDATE ZpZdn SET ZdPrz=1, PrcPost=2, Calced=1, cSum=100 WHERE KeyZdn=8"));
    WithCard(8, "BtnCopy", QStringLiteral("FormZdnSend"), [&](QDialog& card) {
        // The source has both boxes ticked, so these clicks clear them. The copy, task 101, must
        // follow the boxes and not the source row: flags 0, no mark, null sum, but the same
        // document 50.
        Tick(card, "ePrzPost");
        Tick(card, "eCalced");
        PressOk(card);
    });
    EXPECT_EQ(Row(QStringLiteral("NuCode, ZdPrz, Calced, cSum IS NULL, OrdCode, ChgDate IS NOT NULL"), 101),
              QStringLiteral("300|0|0|t|50|t"));
    // The source task must keep its own flag and sum.
    EXPECT_EQ(Row(QStringLiteral("ZdPrz, cSum"), 8), QStringLiteral("1|100"));
}

TEST_F(TaskCards, a_task_another_user_holds_opens_for_viewing_with_the_holder_named)
{
    DocHolder holder(db_.Connection(), db_.Params(), QStringLiteral("petrov"));
    // The lock is taken under another user's name before the card opens, so the card meets a task
    // that is already held.
    holder.Lock(QStringLiteral("ZpZdn"), QStringLiteral("1"), QStringLiteral("КАДР-2"));
    int mode = 0;
    WithCard(1, "BtnChange", QStringLiteral("FormZdn"), [&](QDialog& card) {
        mode = static_cast<TChildFormAvto&>(card).Mode();
        EXPECT_FALSE(Child<QLineEdit>(card, "ePPrc")->isEnabled());
        card.reject();
    });
    EXPECT_EQ(mode, kOpView);
    // ASSERT stops the test here if there is no message, since first() below must not be called on
    // an empty list.
    ASSERT_EQ(dialogs_.MessageTexts().size(), 1);
    EXPECT_TRUE(dialogs_.MessageTexts().first().startsWith(QStringLiteral("Запись заблокирована ")));
    EXPECT_TRUE(dialogs_.MessageTexts().first().endsWith(QStringLiteral("(petrov КАДР-2)")));
    EXPECT_EQ(Row(QStringLiteral("pPrc"), 1), QStringLiteral("1000"));
}

TEST_F(TaskCards, while_the_card_is_open_another_user_is_refused_the_task)
{
    QString otherGot;
    WithCard(1, "BtnChange", QStringLiteral("FormZdn"), [&](QDialog& card) {
        // The lock is asked for from inside the step, while the card is still open. IsLock 1 means
        // petrov is refused, 0 that he gets the task.
        otherGot = Scalar(QStringLiteral("SELECT IsLock FROM LwLockDoc('ZpZdn', '1', '', 1, 'petrov', 'КАДР-2')"));
        Retype(card, "ePPrc", QStringLiteral("1300"));
        PressOk(card);
    });
    EXPECT_EQ(otherGot, QStringLiteral("1"));
    EXPECT_EQ(Row(QStringLiteral("pPrc"), 1), QStringLiteral("1300"));
    // The save released the task for the other user.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT IsLock FROM LwLockDoc('ZpZdn', '1', '', 1, 'petrov', 'КАДР-2')")),
              QStringLiteral("0"));
}

namespace {

// Task input documents 50 "17" and 51 "9" of place 1, one of place 2 with
// "9" too, and a dismissal order 55; task 1 belongs to document 50.
class TaskOrderField : public TaskCards {
protected:
    void SetUp() override
    {
        TaskCards::SetUp();
        // Documents 51 and 52 share kind, number and date and differ in place, so a typed "9" can
        // be told apart by place alone. Document 55 has another kind and no date, for the refusal
        // and the dateless label.
        Exec(QStringLiteral(
            "INSERT INTO ZpDocs (ID, Kind, RegNum, RegDate, Place, Comm) VALUES"
            " (50, 21, '17', DATE '2024-03-05', 1, 'Премии'), (51, 21, '9', DATE '2024-03-15', 1, 'Приказ'),"
            " (52, 21, '9', DATE '2024-03-15', 2, 'Чужое место'), (55, 4, '12-к', NULL, 1, 'Увольнение');"
            "UPDATE ZpZdn SET OrdCode=50 WHERE KeyZdn=1"));
    }
    void TearDown() override
    {
        // The list test installs a runner whose lambda refers to that test's locals. It is dropped
        // here so that it cannot be called after they are gone.
        SetModalRunner(nullptr);
        TaskCards::TearDown();
    }
    static TLwFldSqlLookup* OrderField(QDialog& card) { return Child<TLwFldSqlLookup>(card, "eOrdCode"); }
    static QString OrderName(QDialog& card) { return Child<QLabel>(card, "lOrdName")->text(); }
    // The clerk turns to the page "Характеристики", where the order is.
    static void ShowCharsPage(QDialog& card)
    {
        // The order is on the second tab, index 1. A widget on a hidden page cannot take the
        // keyboard focus, so this comes before typing into the field; reading its text needs no
        // such step.
        QTabBar* tabs = Child<QTabWidget>(card, "PageControl")->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(1).center());
        QApplication::processEvents();
    }
};

} // namespace

TEST_F(TaskOrderField, the_order_shows_its_number_date_and_comment_and_a_typed_number_of_the_place_moves_the_task)
{
    QString number, name, movedName;
    WithCard(1, "BtnChange", QStringLiteral("FormZdn"), [&](QDialog& card) {
        number = OrderField(card)->text();
        name = OrderName(card);
        ShowCharsPage(card);
        ModalDriver::Retype(OrderField(card), QStringLiteral("9"));
        ModalDriver::Key(Qt::Key_Tab);
        // The label is read after Tab and before OK, so it shows the lookup's answer to the typed
        // number, not a reloaded card.
        movedName = OrderName(card);
        PressOk(card);
    });
    EXPECT_EQ(number, QStringLiteral("17"));
    EXPECT_EQ(name, QStringLiteral("от 05.03.2024 Премии"));
    EXPECT_EQ(movedName, QStringLiteral("от 15.03.2024 Приказ"));
    EXPECT_EQ(Row(QStringLiteral("OrdCode"), 1), QStringLiteral("51")) << "document 52 of place 2 is not offered";
}

TEST_F(TaskOrderField, a_number_no_task_input_document_has_is_refused_and_the_task_keeps_its_order)
{
    bool stayedOpen = false;
    WithCard(1, "BtnChange", QStringLiteral("FormZdn"), [&](QDialog& card) {
        ShowCharsPage(card);
        // The number does exist, at the same place, but on document 55 of kind 4, so the refusal
        // rests on the kind of the document.
        ModalDriver::Retype(OrderField(card), QStringLiteral("12-к"));
        PressOk(card);
        stayedOpen = card.isVisible();
        card.reject();
    });
    EXPECT_TRUE(stayedOpen);
    ASSERT_FALSE(dialogs_.MessageTexts().isEmpty());
    EXPECT_TRUE(dialogs_.MessageTexts().first().startsWith(QStringLiteral("Значение \"12-к\" - не найдено")))
        << dialogs_.MessageTexts().first().toStdString();
    EXPECT_EQ(Row(QStringLiteral("OrdCode"), 1), QStringLiteral("50"));
}

TEST_F(TaskOrderField, a_task_made_by_another_order_keeps_it_and_an_order_without_a_date_shows_its_comment)
{
    Exec(QStringLiteral("UPDATE ZpZdn SET OrdCode=55 WHERE KeyZdn=1"));
    bool enabled = true;
    QString name;
    WithCard(1, "BtnChange", QStringLiteral("FormZdn"), [&](QDialog& card) {
        // Order 55 is not a task input document, so the field is shut against changes, though its
        // label is still filled: the comment alone, without the "от" and date.
        enabled = OrderField(card)->isEnabled();
        name = OrderName(card);
        card.reject();
    });
    EXPECT_FALSE(enabled);
    EXPECT_EQ(name, QStringLiteral("Увольнение"));
}

TEST_F(TaskOrderField, the_button_chooses_among_the_task_input_documents_filtered_by_the_typed_number)
{
    QStringList titles;
    QList<int> standing;
    QList<QList<int>> offered;
    // The runner stands in for the clerk in the document list: it shows the list, notes its title,
    // rows and current row, and returns the dialog result itself.
    SetModalRunnerFor<TFormDataSet>([&](TFormDataSet& list) {
        list.show();
        QApplication::processEvents();
        titles << list.windowTitle();
        TLwDataSet* rows = list.GetDataSet();
        const int id = rows->FieldIndex(QStringLiteral("ID"));
        // An empty list is recorded as 0, so that no value is read from a row that does not exist.
        standing << (rows->RowCount() ? rows->RowValue(rows->CurrentRow(), id).toInt() : 0);
        QList<int> keys;
        for (int row = 0; row < rows->RowCount(); ++row)
            keys << rows->RowValue(row, id).toInt();
        offered << keys;
        // The first time the clerk leaves the list, the second he takes "9".
        const bool choose = offered.size() == 2 && keys.contains(51);
        if (choose)
            rows->SetCurrentRow(int(keys.indexOf(51)));
        // The runner showed the list itself, so it also hides it before handing back Accepted or
        // Rejected.
        list.hide();
        return int(choose ? QDialog::Accepted : QDialog::Rejected);
    });
    QString chosen;
    WithCard(1, "BtnChange", QStringLiteral("FormZdn"), [&](QDialog& card) {
        ShowCharsPage(card);
        // The field still holds "17", so the first list offers document 50 alone, and the clerk
        // leaves it without choosing.
        QTest::mouseClick(OrderField(card)->Button(), Qt::LeftButton);
        QApplication::processEvents();
        (void)QTest::qWaitForWindowActive(&card);
        // Emptying the field lifts the filter, so the second list offers 51 and 50. It still
        // stands on 50, the order the task has.
        ModalDriver::Retype(OrderField(card), QString());
        QTest::mouseClick(OrderField(card)->Button(), Qt::LeftButton);
        QApplication::processEvents();
        chosen = OrderField(card)->text() + u'|' + OrderName(card);
        (void)QTest::qWaitForWindowActive(&card);
        PressOk(card);
    });
    EXPECT_EQ(titles,
              (QStringList{QStringLiteral("Документы на ввод заданий"), QStringLiteral("Документы на ввод заданий")}));
    EXPECT_EQ(offered, (QList<QList<int>>{{50}, {51, 50}})) << "the number in the field filters the list";
    EXPECT_EQ(standing, (QList<int>{50, 50}));
    EXPECT_EQ(chosen, QStringLiteral("9|от 15.03.2024 Приказ"));
    EXPECT_EQ(Row(QStringLiteral("OrdCode"), 1), QStringLiteral("51"));
}

TEST_F(TaskOrderField, a_transfer_takes_its_document_among_the_transfer_documents_only)
{
    // Kind 10 sets this document apart from the task input documents of kind 21.
    Exec(QStringLiteral("INSERT INTO ZpDocs (ID, Kind, RegNum, RegDate, Comm) VALUES"
                        " (60, 10, 'П-1', DATE '2024-03-20', 'Перечисление в банк')"));
    QString name;
    WithCard(8, "BtnChange", QStringLiteral("FormZdnSend"), [&](QDialog& card) {
        ShowCharsPage(card);
        // "9" is a task input document, not a transfer document.
        ModalDriver::Retype(OrderField(card), QStringLiteral("9"));
        PressOk(card);
        // The small letter is deliberate: "п-1" must find the document registered as "П-1".
        ModalDriver::Retype(OrderField(card), QStringLiteral("п-1"));
        ModalDriver::Key(Qt::Key_Tab);
        name = OrderName(card);
        PressOk(card);
    });
    ASSERT_FALSE(dialogs_.MessageTexts().isEmpty());
    EXPECT_TRUE(dialogs_.MessageTexts().first().startsWith(QStringLiteral("Значение \"9\" - не найдено")));
    EXPECT_EQ(name, QStringLiteral("от 20.03.2024 Перечисление в банк"));
    EXPECT_EQ(Row(QStringLiteral("OrdCode"), 8), QStringLiteral("60"));
}

namespace {

// The workstation's budgets book at hand: "Ф" Федеральный (code 15) and
// "М" Местный (code 16).
class TaskBudgetField : public TaskOrderField {
protected:
    void SetUp() override
    {
        TaskOrderField::SetUp();
        Exec(QStringLiteral("INSERT INTO BuhSrcFin (Id, shifr, name) VALUES"
                            " (15, 'Ф', 'Федеральный'), (16, 'М', 'Местный')"));
        // The workstation was built together with the fixture, before any SetUp ran; here it
        // becomes the current one, after the book's rows are in place.
        arm_.SetCurrent();
    }
    // The program's workstation serves the budgets book; made before the
    // test's database is current, as the program makes it before it
    // connects.
    TWgbkArm arm_{QStringList{QStringLiteral("/opt/wagebook")}};
};

} // namespace

TEST_F(TaskBudgetField, the_clerk_types_the_budgets_shifr_and_its_code_is_stored)
{
    for (const char* card : {"FormZdn", "FormZdnSend"}) {
        SCOPED_TRACE(card);
        // Task 1 opens in the ordinary card and task 8, the transfer, in the other, so both cards
        // go through the same check.
        const int task = QLatin1String(card) == QLatin1String("FormZdn") ? 1 : 8;
        Exec(QStringLiteral("UPDATE ZpZdn SET Bud=16 WHERE KeyZdn=") + QString::number(task));
        QString shown;
        bool isLookup = false;
        WithCard(task, "BtnChange", QString::fromLatin1(card), [&](QDialog& dialog) {
            ShowCharsPage(dialog);
            auto* budget = Child<QLineEdit>(dialog, "eBud");
            // The field is fetched as a plain QLineEdit and its real class is tested apart, so a
            // wrong class fails one expectation and the rest still runs.
            isLookup = qobject_cast<TLwFldRefLookup*>(budget) != nullptr;
            shown = budget->text().trimmed();
            ModalDriver::Retype(budget, QStringLiteral("Ф"));
            ModalDriver::Key(Qt::Key_Tab);
            Shot(dialog, QStringLiteral("budget-") + QLatin1String(card));
            PressOk(dialog);
        });
        EXPECT_TRUE(isLookup);
        EXPECT_EQ(shown, QStringLiteral("М"));
        // The card shows and takes the shifr while the row holds the code: 16 appears as "М", and
        // typing "Ф" stores 15. Messages are printed on failure to show why a save was refused.
        EXPECT_EQ(Row(QStringLiteral("Bud"), task), QStringLiteral("15"))
            << dialogs_.MessageTexts().join(u'|').toStdString();
    }
}
