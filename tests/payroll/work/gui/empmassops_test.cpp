/*
 * Starts the main form, opens its list of employees and runs the operations that work on many
 * cards at once: adding tasks by batch, calculating, changing marked cards and recarrying
 * accumulators. A test prepares rows and rights, calls OpenList, marks rows if needed and gives
 * Drive a step for the dialog. It then triggers the menu item or button, and the step fills in the
 * dialog and presses OK while that call is still running. Afterwards the test reads the messages
 * and compares the tables as one joined text. Where a run window appears, a timer reads and closes
 * it.
 */
#include "payroll/work/gui/gridempcard.h"

#include "libmain/comp/lwdbgrid.h"
#include "libmain/comp/monthyearedit.h"
#include "libmain/db/doclocks.h"
#include "libmain/db/lwquery.h"
#include "payroll/calc/gui/formcalc.h"
#include "payroll/core/payrollcommands.h"
#include "payroll/work/gui/empform.h"
#include "payroll/work/gui/formaddpac.h"
#include "payroll/work/gui/formclcflt.h"
#include "payroll/work/gui/formmovesel.h"
#include "payroll/work/gui/mainform.h"
#include "tests/libmain/forms/modaldriver.h"
#include "tests/payroll/work/wgbkstart.h"
#include "tests/support/docholder.h"
#include "tests/support/listclicks.h"
#include "tests/support/otherclerk.h"
#include "tests/support/typetext.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QToolBar>

namespace {

// A clerk of place 1 (March 2024, calculation 1) who may change tasks and
// run calculations. Employees 500 and 501 work at place 1; 502 too, but his
// calculation 1 of March is closed by sheet 9. Code 100 takes tasks; batch
// 3 has a formula of its own (a zero for everyone), batch 4 has none.
class EmpMassOps : public WgbkStartTest {
protected:
    void SetUp() override
    {
        WgbkStartTest::SetUp();
        // The formula row is tied to batch 3 through NuCode, and batch 4 gets none. The three
        // employees differ just in name, number and person, so a different outcome for 502 comes
        // from his closed calculation. The key sequence is moved to 600 so that a card added later
        // cannot collide with keys 500 to 502.
        db_.Connection().Exec(QStringLiteral(
            "INSERT INTO ZpHClnd (ID, Shifr, Name) VALUES (1, 'П', 'Пятидневка'), (2, 'Ш', 'Шестидневка');"
            "INSERT INTO RefWithC (Code, Name, Shifr, Type) VALUES (213001, 'Основная', 'О', 'ZPGROUPS')"
            " ON CONFLICT DO NOTHING;"
            "INSERT INTO BuhSrcFin (Id, shifr, name) VALUES (1, '1', 'Бюджет'), (2, '2', 'Внебюджет');"
            "INSERT INTO ZpNu (Code, NuType, Name, cRound) VALUES (100, 1, 'Премия', 2);"
            "INSERT INTO ZpPac (code, shifr, name) VALUES (3, 'П3', 'С формулой'), (4, 'П4', 'Без формул');"
            "INSERT INTO ZpFrms (NuCode, cType, Kat, Body) VALUES (3, 11, 20, 'НАЧАЛО РЕЗ = 0; КОНЕЦ');"
            "INSERT INTO ZpEmp (KeyEmp, MainSpr, MainCode, TabNum, Fio, Place, BegDate, IsEmpty, Kat, GrpCode,"
            " Clndr, Bud) VALUES"
            " (500, 3, 50, '001', 'Орлов Пётр Андреевич', 1, DATE '2018-01-01', 0, 20, 0, 1, 1),"
            " (501, 3, 51, '002', 'Белова Ольга Юрьевна', 1, DATE '2018-01-01', 0, 20, 0, 1, 1),"
            " (502, 3, 52, '003', 'Юдин Иван Ильич', 1, DATE '2018-01-01', 0, 20, 0, 1, 1);"
            "INSERT INTO ZpClcEmp (EmpCode, CalcMY, ClcID, VedCode) VALUES (502, '2024-03-01', 1, 9);"
            "SELECT setval(pg_get_serial_sequence('zpemp', 'keyemp'), 600)"));
        Remember(1, 1);
        Grant("Изменение задания");
        Grant("Запуск расчета");
    }
    void TearDown() override
    {
        // The driver goes first so that dialogs are back with the earlier runner before the
        // windows are taken down. FinishArm has to run while the main form still exists, and
        // EndStart follows once it is gone.
        driver_.reset();
        FreeCalcForm();
        // The form is missing when a test stopped before OpenList, and then there is nothing to
        // finish.
        if (form_) {
            form_->FinishArm();
            form_.reset();
        }
        EndStart();
        WgbkStartTest::TearDown();
    }
    TGridEmpCard* OpenList()
    {
        PrepareArm({QStringLiteral("f")});
        form_ = std::make_unique<TMainForm>();
        // EXPECT is used because the function returns a pointer. If the list was not created,
        // findChild gives null, so callers assert the result before using it.
        EXPECT_TRUE(form_->StartArm());
        form_->Item(QStringLiteral("nZpEmp"))->trigger();
        QApplication::processEvents();
        return form_->findChild<TGridEmpCard*>();
    }
    // The dialog the next modal run shows is driven by step.
    void Drive(std::function<void(QDialog&)> step)
    {
        // The old driver goes first: it gives the dialogs back to the runner
        // it found, which would undo a new one made before it went.
        driver_.reset();
        // The step serves each modal dialog from now on until the next Drive, not just one. It is
        // set before the trigger that opens the dialog, and what it captures by reference must
        // outlive that trigger.
        driver_ = std::make_unique<ModalDriver>(std::move(step));
    }
    // Chooses the entry of code in a drop-down with the keyboard.
    static void Choose(QComboBox* box, int code)
    {
        // A code that is not offered fails here with its number. Home then goes to the first
        // entry, and Down is pressed until the code is current; the count bounds the loop if the
        // selection does not move.
        ASSERT_NE(box->findData(code), -1) << code;
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Home);
        for (int i = 0; i < box->count() && box->currentData().toInt() != code; ++i)
            QTest::keyClick(box, Qt::Key_Down);
        ASSERT_EQ(box->currentData().toInt(), code);
    }
    static void Tick(QCheckBox* box)
    {
        ASSERT_NE(box, nullptr);
        // The click lands at the left edge, where the box itself is drawn. The middle of a wide
        // check box can lie beyond its text, where a click does not toggle it. The click flips the
        // state, so the caller must know how the box stands.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2));
    }
    static void Retype(QLineEdit* edit, const QString& text)
    {
        edit->setFocus();
        // Selecting the whole text and deleting it leaves an empty field, so the typed text does
        // not mix with the old one.
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        TypeText(edit, text);
    }
    template <class T>
    static T* Child(QWidget& parent, const char* name)
    {
        // A missing child is reported by name and null is returned, since the function cannot use
        // ASSERT.
        T* child = parent.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
    static void PressOk(QDialog& dialog)
    {
        auto* card = qobject_cast<TChildFormAvto*>(&dialog);
        // A dialog of another type fails here, but the ASSERT leaves just this helper; the step
        // that called it goes on.
        ASSERT_NE(card, nullptr);
        QTest::mouseClick(card->BtnOk(), Qt::LeftButton);
        QApplication::processEvents();
    }
    void MarkRows(TGridEmpCard* list, const QStringList& tabNums)
    {
        QAbstractItemModel* model = list->Grid()->model();
        list->Grid()->setFocus();
        // Rows are matched by the trimmed text of the first column, the personnel number. A number
        // that is not in the list is passed over without an error, so a misspelled one shows up
        // later as a wrong result.
        for (int row = 0; row < model->rowCount(); ++row)
            if (tabNums.contains(model->data(model->index(row, 0)).toString().trimmed())) {
                // The mark is put on the current row, so the row has to be made current first. The
                // last row marked stays current afterwards.
                list->Grid()->setCurrentIndex(model->index(row, 0));
                list->Grid()->SetCurrentRowMarked(true);
            }
    }
    // Once a run ends in the run window, its listing is read and the window
    // closed, as the clerk does.
    static void ReadRunWindow(QTimer& watch, QString& listing)
    {
        // The listing is captured by reference and must live as long as the timer runs, so callers
        // stop the timer before they read it.
        QObject::connect(&watch, &QTimer::timeout, [&listing] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                auto* run = dynamic_cast<TFormCalc*>(top);
                // The window is left alone until a run has finished and none is going on. Closing
                // it earlier would lose the listing, and RunsFinished() alone would not show that
                // a further run is under way.
                if (!run || !run->isVisible() || run->RunsFinished() == 0 || run->Running())
                    continue;
                listing = run->findChild<QPlainTextEdit*>(QStringLiteral("RList"))->toPlainText();
                QTest::mouseClick(run->findChild<QPushButton*>(QStringLiteral("BtnCancel")), Qt::LeftButton);
            }
        });
        watch.start(10);
    }
    QString Tasks()
    {
        // One entry reads employee:code:batch:place:Calced:sum, so "500:100:4:1:1:250.5" is code
        // 100 from batch 4 for employee 500 with the sum 250.5. NULL columns drop out of an entry,
        // and a table without tasks gives an empty text.
        return Scalar(QStringLiteral("SELECT string_agg(concat_ws(':', EmpCode, NuCode, Pac_ID, Place, Calced, cSum),"
                                     " ',' ORDER BY EmpCode) FROM ZpZdn"));
    }

    // The main form owns the list that OpenList returns, so that pointer is valid until the form
    // is reset.
    std::unique_ptr<TMainForm> form_;
    std::unique_ptr<ModalDriver> driver_;
};

} // namespace

// Row 002 is marked on the way, but the command for the whole list must ignore the mark. Employees
// 500 and 501 both get a task, and 502 gets none because his calculation is closed: two tasks from
// three rows.
TEST_F(EmpMassOps, a_batch_of_typed_tasks_reaches_every_open_employee_of_the_list)
{
    TGridEmpCard* list = OpenList();
    ASSERT_NE(list, nullptr);
    auto* pacSel = list->MenuItem(QStringLiteral("nAddPacSel"));
    ASSERT_NE(pacSel, nullptr);
    // "Для выделенных" waits for marked rows.
    auto* utils = list->MenuBar()->findChild<QMenu*>(QStringLiteral("nUtils"));
    ASSERT_NE(utils, nullptr);
    // The entries are enabled or disabled when the menu is about to show, so the signal is sent by
    // hand to refresh them without opening the menu. It is sent again after marking for the same
    // reason.
    emit utils->aboutToShow();
    EXPECT_FALSE(pacSel->isEnabled());
    MarkRows(list, {QStringLiteral("002")});
    emit utils->aboutToShow();
    EXPECT_TRUE(pacSel->isEnabled());
    QAction* excel = list->MenuItem(QStringLiteral("nRaschListokXL"));
    ASSERT_NE(excel, nullptr);
    EXPECT_FALSE(excel->isEnabled());
    QStringList captions;
    Drive([&](QDialog& dialog) {
        auto* form = qobject_cast<TAddPacForm*>(&dialog);
        ASSERT_NE(form, nullptr);
        captions << form->BtnOk()->text() << form->BtnCancel()->text();
        EXPECT_EQ(form->ECalc()->currentData().toInt(), 1) << "the current calculation";
        EXPECT_EQ(form->EMY()->GetDate(), TDateTime::FromDate(2024, 3, 1));
        Choose(Child<QComboBox>(dialog, "eNU"), 100);
        Choose(Child<QComboBox>(dialog, "ePac"), 4);
        // A batch without formulas of its own offers none.
        EXPECT_FALSE(form->CbFormul()->isEnabled() && form->CbFormul()->parentWidget()->isEnabled());
        // The manual sum is locked until cbCalc is ticked, so the box has to come before the
        // typing.
        EXPECT_FALSE(form->ECSum()->isEnabled());
        Tick(Child<QCheckBox>(dialog, "cbCalc"));
        ASSERT_TRUE(form->ECSum()->isEnabled());
        Retype(form->ECSum(), QStringLiteral("250.5"));
        EXPECT_EQ(form->ECSum()->text(), QStringLiteral("250.5"));
        PressOk(dialog);
    });
    list->MenuItem(QStringLiteral("nAddPacAll"))->trigger();
    QApplication::processEvents();
    EXPECT_EQ(captions, (QStringList{QStringLiteral("Добавить"), QStringLiteral("Выход")}));
    EXPECT_EQ(dialogs_.MessageTexts(), QStringList{QStringLiteral("Добавлено заданий: 2")});
    EXPECT_EQ(Tasks(), QStringLiteral("500:100:4:1:1:250.5,501:100:4:1:1:250.5"));
}

TEST_F(EmpMassOps, typed_batch_values_read_the_decimal_comma_and_a_value_that_does_not_read_writes_nothing)
{
    // The cases need a code that lets ePSum be typed into; the step asserts this before it enters
    // the parameter.
    db_.Connection().Exec(QStringLiteral("INSERT INTO ZpNu (Code, NuType, Name, cRound, ZdFmt) VALUES"
                                         " (104, 1, 'Доплата', 2, 256)"));
    TGridEmpCard* list = OpenList();
    ASSERT_NE(list, nullptr);
    struct Case {
        const char* sum;   // "Сумма вручную"
        const char* param; // the code's sum parameter
        const char* tasks; // what the table holds then
        const char* said;
    };
    // The first row shows the comma read as a decimal point in both fields: 250,5 becomes 250.5
    // and 1234,56 becomes 1234.56. In the second, the blank between thousands is dropped, giving
    // 1250.5. The third has two commas and the fourth a letter in the parameter; each names its
    // own field in the message.
    const Case cases[] = {
        {"250,5", "1234,56", "500:1:250.5:1234.56,501:1:250.5:1234.56", "Добавлено заданий: 2"},
        {"1 250,5", "0", "500:1:1250.5:0,501:1:1250.5:0", "Добавлено заданий: 2"},
        {"250,5,1", "0", "", "Недопустимое значение!\r\nСумма вручную"},
        {"0", "12р", "", "Недопустимое значение!\r\nсумма"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sum);
        // Tasks and messages are cleared for each case, so the text and the count below belong to
        // that case alone.
        db_.Connection().Exec(QStringLiteral("DELETE FROM ZpZdn"));
        dialogs_.Clear();
        bool stayed = false;
        Drive([&](QDialog& dialog) {
            auto* form = qobject_cast<TAddPacForm*>(&dialog);
            ASSERT_NE(form, nullptr);
            Choose(form->ENU(), 104);
            Choose(form->EPac(), 4);
            // The window keeps the box as it was left last time.
            if (auto* calc = Child<QCheckBox>(dialog, "cbCalc"); !calc->isChecked())
                Tick(calc);
            Retype(form->ECSum(), QString::fromUtf8(c.sum));
            auto* param = Child<QLineEdit>(dialog, "ePSum");
            ASSERT_TRUE(param->isEnabled());
            Retype(param, QString::fromUtf8(c.param));
            PressOk(dialog);
            // Whether the window stayed must be noted before it is rejected. The rejection closes
            // a window that refused its value, so that the next case starts with a new one.
            stayed = dialog.isVisible();
            if (stayed)
                dialog.reject();
        });
        list->MenuItem(QStringLiteral("nAddPacAll"))->trigger();
        QApplication::processEvents();
        EXPECT_EQ(dialogs_.MessageTexts().value(0), QString::fromUtf8(c.said));
        // An empty expected table marks a refused case, so the window must have stayed open
        // exactly when nothing was to be written.
        EXPECT_EQ(stayed, QString::fromUtf8(c.tasks).isEmpty());
        EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(concat_ws(':', EmpCode, Calced, cSum, pSum), ','"
                                        " ORDER BY EmpCode) FROM ZpZdn")),
                  QString::fromUtf8(c.tasks));
    }
}

// The formula of batch 3 yields 0 for everyone. The first pass adds nothing because zeros were not
// asked for, and the second adds one for 500. Employee 502 (number 003) is marked too but stays
// out because of his closed calculation.
TEST_F(EmpMassOps, a_batch_formula_needs_what_it_fills_and_adds_zeros_only_when_asked)
{
    TGridEmpCard* list = OpenList();
    ASSERT_NE(list, nullptr);
    MarkRows(list, {QStringLiteral("001"), QStringLiteral("003")});
    int runs = 0;
    Drive([&](QDialog& dialog) {
        auto* form = qobject_cast<TAddPacForm*>(&dialog);
        ASSERT_NE(form, nullptr);
        Choose(form->ENU(), 100);
        Choose(form->EPac(), 3);
        ASSERT_TRUE(form->CbFormul()->isEnabled());
        Tick(form->CbFormul());
        EXPECT_FALSE(form->ECSum()->isEnabled());
        // The counter is compared before it grows. The first dialog therefore tries OK without a
        // field to fill and then carries on, while the second finds runs at 2 below and ticks the
        // box for zeros.
        if (runs++ == 0) {
            PressOk(dialog);
            EXPECT_EQ(dialogs_.MessageTexts().value(0), QStringLiteral("Укажите что заполнять в задании!"));
            EXPECT_TRUE(dialog.isVisible());
            // The refusal also puts the focus on the field that is missing, so the clerk can
            // choose it straight away.
            EXPECT_EQ(QApplication::focusWidget(), form->EPar());
        }
        Choose(form->EPar(), int(TBatchFill::ManualSum));
        if (runs == 2)
            Tick(form->ChkAddZero());
        PressOk(dialog);
    });
    list->MenuItem(QStringLiteral("nAddPacSel"))->trigger();
    QApplication::processEvents();
    EXPECT_EQ(dialogs_.MessageTexts().last(), QStringLiteral("Добавлено заданий: 0"));
    EXPECT_EQ(Tasks(), QString());
    list->MenuItem(QStringLiteral("nAddPacSel"))->trigger();
    QApplication::processEvents();
    // The closed employee 502 gets nothing, the zero is added for 500.
    EXPECT_EQ(dialogs_.MessageTexts().last(), QStringLiteral("Добавлено заданий: 1"));
    EXPECT_EQ(Tasks(), QStringLiteral("500:100:3:1:1:0"));
}

TEST_F(EmpMassOps, calculating_only_the_uncalculated_when_everyone_is_calculated_says_so)
{
    // Employees 500 and 501 get a calculation row with sheet 0, which makes them calculated but
    // not closed. With 502 closed by sheet 9, no one is left for the range of the uncalculated.
    db_.Connection().Exec(QStringLiteral("INSERT INTO ZpClcEmp (EmpCode, CalcMY, ClcID, VedCode) VALUES"
                                         " (500, '2024-03-01', 1, 0), (501, '2024-03-01', 1, 0)"));
    TGridEmpCard* list = OpenList();
    ASSERT_NE(list, nullptr);
    QAction* calc = list->findChild<QAction*>(QStringLiteral("BtnCalcEmp"));
    ASSERT_NE(calc, nullptr);
    QWidget* button = list->ButtonBar()->widgetForAction(calc);
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isVisible());
    Drive([&](QDialog& dialog) {
        auto* form = qobject_cast<TFormClcFlt*>(&dialog);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->ECalc()->currentData().toInt(), 1);
        EXPECT_EQ(form->ECalc()->findData(2), -1) << "a child calculation is not offered";
        // No row has been marked in this test, so the range of marked employees cannot be chosen.
        EXPECT_FALSE(form->RangeButton(TFormClcFlt::Marked)->isEnabled());
        QTest::mouseClick(form->RangeButton(TFormClcFlt::NotCalculated), Qt::LeftButton, {}, QPoint(4, 4));
        PressOk(dialog);
    });
    // The run window stays open with its message; the clerk reads it and
    // closes it.
    QString listing;
    QTimer watch;
    // The watch starts before the click, because the dialog and the run window both come up while
    // the click is being handled, and the window needs someone to close it.
    ReadRunWindow(watch, listing);
    QTest::mouseClick(button, Qt::LeftButton);
    QApplication::processEvents();
    watch.stop();
    EXPECT_EQ(listing, QStringLiteral("У всех работников из списка расчет закрыт либо отсутствуют задания"));
}

TEST_F(EmpMassOps, the_mass_change_asks_for_a_change_and_keeps_the_values_before_a_transfer)
{
    TGridEmpCard* list = OpenList();
    ASSERT_NE(list, nullptr);
    MarkRows(list, {QStringLiteral("001"), QStringLiteral("002")});
    // OK is pressed three times in one dialog: with nothing ticked, with two changes but no date,
    // and with the date. The first two must leave it open and just the third may write.
    Drive([&](QDialog& dialog) {
        auto* form = qobject_cast<TFormMoveSel*>(&dialog);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Изменение выделенных работников"));
        PressOk(dialog);
        EXPECT_EQ(dialogs_.MessageTexts().value(0), QStringLiteral("Нет отмеченных"));
        EXPECT_TRUE(dialog.isVisible());
        Tick(form->Check("cbGrp"));
        Choose(form->Editor("EGrpCode"), 213001);
        Tick(form->Check("cbClnd"));
        Choose(form->Editor("eClnd"), 2);
        // A transfer needs its date.
        PressOk(dialog);
        EXPECT_TRUE(dialog.isVisible());
        // The digits are typed without separators, and the field reads them as 15.03.2024, which
        // the history below shows as 2024-03-15.
        Retype(form->EMoveDate(), QStringLiteral("15032024"));
        PressOk(dialog);
    });
    list->MenuItem(QStringLiteral("nMoveSel"))->trigger();
    QApplication::processEvents();
    // The history takes the old values, group 0 and calendar 1, along with the name, while the
    // cards take 213001 and 2. Reading both tables shows that the old values were saved before
    // they were overwritten. Employee 502 was not marked and keeps 0/1.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(concat_ws(':', KeyEmp, DateMove, GrpCode, Clndr, Fio), ','"
                                    " ORDER BY KeyEmp) FROM ZpEmpMove")),
              QStringLiteral("500:2024-03-15:0:1:Орлов Пётр Андреевич,501:2024-03-15:0:1:Белова Ольга Юрьевна"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(KeyEmp || '=' || GrpCode || '/' || Clndr, ',' ORDER BY KeyEmp)"
                                    " FROM ZpEmp")),
              QStringLiteral("500=213001/2,501=213001/2,502=0/1"));
}

TEST_F(EmpMassOps, a_budget_without_a_place_to_change_writes_nothing)
{
    db_.Connection().Exec(QStringLiteral("INSERT INTO ZpZdn (EmpCode, NuCode, CalcMY, RepMY, ClcID, Bud) VALUES"
                                         " (500, 100, '2024-03-01', '2024-03-01', 1, 1)"));
    TGridEmpCard* list = OpenList();
    ASSERT_NE(list, nullptr);
    Drive([&](QDialog& dialog) {
        auto* form = qobject_cast<TFormMoveSel*>(&dialog);
        ASSERT_NE(form, nullptr);
        // The new budget is chosen, but neither cbBudCards nor cbBudZdn is ticked, so the dialog
        // has not been told where to put it. Cards, history and the task must all keep what they
        // had.
        Tick(form->Check("cbBud"));
        Choose(form->Editor("EBud"), 2);
        Retype(form->EMoveDate(), QStringLiteral("15032024"));
        PressOk(dialog);
    });
    list->MenuItem(QStringLiteral("nMoveSel"))->trigger();
    QApplication::processEvents();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(Bud::text, ',' ORDER BY KeyEmp) FROM ZpEmp")),
              QStringLiteral("1,1,1"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM ZpEmpMove")), QStringLiteral("0"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Bud FROM ZpZdn")), QStringLiteral("1"));
}

TEST_F(EmpMassOps, a_card_another_program_holds_open_is_left_to_it_and_its_holder_is_named)
{
    // Another program (user petrov) has card 501 open for a change.
    DocHolder holder(db_.Connection(), db_.Params(), QStringLiteral("petrov"));
    const PgResult held = holder.Lock(QStringLiteral("ZpEmp"), QStringLiteral("501"), QStringLiteral("КАДР-2"));
    // The flag 0 means the lock was granted to petrov. Without this check, the refusal expected
    // later could fail for the wrong reason.
    ASSERT_EQ(held.TextAt(0, 0).toInt(), 0);
    TGridEmpCard* list = OpenList();
    ASSERT_NE(list, nullptr);
    MarkRows(list, {QStringLiteral("001"), QStringLiteral("002")});
    Drive([&](QDialog& dialog) {
        auto* form = qobject_cast<TFormMoveSel*>(&dialog);
        ASSERT_NE(form, nullptr);
        Tick(form->Check("cbBud"));
        Choose(form->Editor("EBud"), 2);
        // This box directs the new budget to the cards. No transfer date is typed, and card 500 is
        // changed all the same.
        Tick(form->Check("cbBudCards"));
        PressOk(dialog);
    });
    list->MenuItem(QStringLiteral("nMoveSel"))->trigger();
    QApplication::processEvents();
    // One refused card does not stop the others: 500 takes budget 2, while 501 keeps 1 because
    // petrov holds it. Employee 502 was not marked.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(KeyEmp || '=' || Bud, ',' ORDER BY KeyEmp) FROM ZpEmp")),
              QStringLiteral("500=2,501=1,502=1"));
    ASSERT_EQ(dialogs_.MessageTexts().size(), 1);
    const QString said = dialogs_.MessageTexts().first();
    // The time in the middle of the message varies, so just its start and its end are compared:
    // the employee and the refusal, then the holder with the workstation.
    EXPECT_TRUE(said.startsWith(QStringLiteral("Белова Ольга Юрьевна\r\nЗапись заблокирована "))) << said.toStdString();
    EXPECT_TRUE(said.endsWith(QStringLiteral("(petrov КАДР-2)"))) << said.toStdString();
    // The change took no lock of its own for longer than it ran.
    const PgResult free = db_.Connection().Exec(
        QStringLiteral("SELECT IsLock FROM LwLockDoc('ZpEmp', '500', '', 1, 'petrov', 'КАДР-2')"));
    EXPECT_EQ(free.TextAt(0, 0).toInt(), 0);
}

// Two clerks on one card: the second, opening for a change the card the
// first has open, is told who holds it as the users' book names her, with
// her workstation, never by her login; the card stays hers.
TEST_F(EmpMassOps, a_card_another_clerk_holds_is_refused_naming_her_as_the_users_book_does)
{
    OtherClerk petrova(db_.Connection(), db_.Params(), 502, QStringLiteral("petrova"),
                       QStringLiteral("Петрова Мария Ивановна"));
    ASSERT_TRUE(petrova.OpensForChange(QStringLiteral("ZpEmp"), QStringLiteral("501"), QStringLiteral("КАДР-3")));
    TGridEmpCard* list = OpenList();
    ASSERT_NE(list, nullptr);
    // Number 002 is the card with key 501, the one she holds. The row is found by its field and
    // not by position, so the sorting of the list does not matter.
    ClickListRow(*list, ListRowOf(*list, QStringLiteral("TabNum"), QStringLiteral("002")));
    dialogs_.Clear();
    // The refusal ends with an offer to open the card for viewing. The answer no is queued before
    // the button is pressed, so no card should come up.
    dialogs_.AnswerMessage(mrNo);
    PressListButton(*list, "BtnChange");
    ASSERT_EQ(dialogs_.MessageTexts().size(), 1) << dialogs_.MessageTexts().join(u'|').toStdString();
    const QString said = dialogs_.MessageTexts().first();
    const QStringList lines = said.split(QStringLiteral("\r\n"));
    // The line with the date and time is found by its pattern, as its value differs on each run.
    // The lines after it are compared up to the end, so an extra line would fail the test too.
    const qsizetype at = lines.indexOf(
        QRegularExpression(QStringLiteral("^Запись заблокирована \\d\\d\\.\\d\\d\\.\\d\\d \\d\\d:\\d\\d$")));
    ASSERT_GE(at, 0) << said.toStdString();
    EXPECT_EQ(lines.mid(at + 1),
              (QStringList{QStringLiteral("Пользователь: Петрова Мария Ивановна"), QStringLiteral("Программа: КАДР-3"),
                           QStringLiteral("Открыть на просмотр?")}));
    EXPECT_FALSE(said.contains(petrova.Login())) << said.toStdString();
    // Refused, the clerk has no card open, and the lock is still hers.
    const QList<TEmpForm*> cards = form_->findChildren<TEmpForm*>();
    // A hidden card may still be a child of the main form, so the check is for a visible one and
    // not for the number of cards.
    EXPECT_TRUE(std::none_of(cards.begin(), cards.end(), [](TEmpForm* card) { return card->isVisible(); }));
    EXPECT_FALSE(IsDocLockedHere(QStringLiteral("ZpEmp"), QStringLiteral("501")));
    // The lock row itself must still carry her name and workstation, which shows that the refused
    // attempt did not take it over.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT UsrID || ' ' || ArmID FROM LwDocLocks"
                                    " WHERE TableName = 'ZpEmp' AND DocId = '501'")),
              QStringLiteral("Петрова Мария Ивановна КАДР-3"));
}

TEST_F(EmpMassOps, a_card_open_here_keeps_its_values_and_its_lock_and_a_task_open_elsewhere_its_budget)
{
    // Each marked employee gets one task of budget 1. Petrov will hold task 70 of employee 500,
    // while task 71 of employee 501 is held by nobody.
    db_.Connection().Exec(QStringLiteral("INSERT INTO ZpZdn (KeyZdn, EmpCode, NuCode, CalcMY, RepMY, ClcID, Bud) VALUES"
                                         " (70, 500, 100, '2024-03-01', '2024-03-01', 1, 1),"
                                         " (71, 501, 100, '2024-03-01', '2024-03-01', 1, 1)"));
    DocHolder holder(db_.Connection(), db_.Params(), QStringLiteral("petrov"));
    holder.Lock(QStringLiteral("ZpZdn"), QStringLiteral("70"), QStringLiteral("КАДР-2"));
    TGridEmpCard* list = OpenList();
    ASSERT_NE(list, nullptr);
    // The clerk has card 501 open for a change in this program.
    TLwQuery cardQuery;
    QString user, station;
    TDateTime date;
    // The lock is taken through cardQuery, in this program, and must be free at first. The same
    // query object releases it at the end of the test.
    ASSERT_EQ(LockDoc(&cardQuery, QStringLiteral("ZpEmp"), QStringLiteral("501"), QString(), true, user, station, date),
              ldNotLocked);
    MarkRows(list, {QStringLiteral("001"), QStringLiteral("002")});
    Drive([&](QDialog& dialog) {
        auto* form = qobject_cast<TFormMoveSel*>(&dialog);
        ASSERT_NE(form, nullptr);
        Tick(form->Check("cbBud"));
        Choose(form->Editor("EBud"), 2);
        Tick(form->Check("cbBudCards"));
        Tick(form->Check("cbBudZdn"));
        PressOk(dialog);
    });
    list->MenuItem(QStringLiteral("nMoveSel"))->trigger();
    QApplication::processEvents();
    // Card 500 is free and takes the new budget even though its task is refused. Card 501 is open
    // in this program and is left alone, as if a stranger held it.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(KeyEmp || '=' || Bud, ',' ORDER BY KeyEmp) FROM ZpEmp")),
              QStringLiteral("500=2,501=1,502=1"));
    // Task 70 stays because petrov has it. Task 71 is not locked, yet it keeps its budget along
    // with the card of its employee, which was refused.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(KeyZdn || '=' || Bud, ',' ORDER BY KeyZdn) FROM ZpZdn")),
              QStringLiteral("70=1,71=1"));
    ASSERT_EQ(dialogs_.MessageTexts().size(), 1);
    const QStringList said = dialogs_.MessageTexts().first().split(QStringLiteral("\r\n"));
    // One message collects both refusals with two lines each: what was refused, then why. Task 71
    // adds no lines of its own.
    ASSERT_EQ(said.size(), 4) << dialogs_.MessageTexts().first().toStdString();
    EXPECT_EQ(said[0], QStringLiteral("Белова Ольга Юрьевна"));
    EXPECT_EQ(said[1], QStringLiteral("С этим документом вы уже работаете"));
    EXPECT_EQ(said[2], QStringLiteral("Задание кода 100: 001 Орлов Пётр Андреевич"));
    EXPECT_TRUE(said[3].startsWith(QStringLiteral("Запись заблокирована "))
                && said[3].endsWith(QStringLiteral("(petrov КАДР-2)")))
        << said[3].toStdString();
    // The card's lock is still the program's: another program finds the card taken.
    EXPECT_TRUE(IsDocLockedHere(QStringLiteral("ZpEmp"), QStringLiteral("501")));
    EXPECT_EQ(db_.Connection()
                  .Exec(QStringLiteral("SELECT IsLock FROM LwLockDoc('ZpEmp', '501', '', 0, 'petrov', 'КАДР-2')"))
                  .TextAt(0, 0)
                  .toInt(),
              1);
    UnlockDoc(&cardQuery, QStringLiteral("ZpEmp"), QStringLiteral("501"));
}

TEST_F(EmpMassOps, recalculating_accumulators_from_after_the_calculation_month_is_refused)
{
    // February holds a task of 10 and a result of 5 for the accumulator, and March starts at 0.
    // Carrying February forward must give 10 + 5 = 15 in March.
    db_.Connection().Exec(QStringLiteral(
        "INSERT INTO ZpNu (Code, NuType, Prz, Name) VALUES (102, 1, 4, 'Накопитель');"
        "INSERT INTO ZpZdn (EmpCode, NuCode, CalcMY, RepMY, pSum, ClcID, GrpZdn) VALUES"
        " (500, 102, '2024-02-01', '2024-02-01', 10, 0, 1), (500, 102, '2024-03-01', '2024-03-01', 0, 0, 1);"
        "INSERT INTO ZpRez (EmpCode, NuCode, CalcMY, RepMY, Rez, ClcID) VALUES"
        " (500, 102, '2024-02-01', '2024-02-01', 5, 1)"));
    TGridEmpCard* list = OpenList();
    ASSERT_NE(list, nullptr);
    QAction* recalc = list->MenuItem(QStringLiteral("nRecalcNakop"));
    ASSERT_NE(recalc, nullptr);
    EXPECT_TRUE(recalc->isVisible());
    // The step reads month by reference, so the same driver chooses April in the first run and
    // February in the second without a new Drive.
    int month = 4;
    QStringList captions;
    Drive([&](QDialog& dialog) {
        captions << dialog.windowTitle();
        auto* months = dialog.findChild<QComboBox*>();
        ASSERT_NE(months, nullptr);
        Choose(months, month);
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("BtnOk")), Qt::LeftButton);
    });
    recalc->trigger();
    QApplication::processEvents();
    EXPECT_EQ(captions, QStringList{QStringLiteral("Введите начальный период")});
    // April lies after the calculation month of March, so the recalculation is refused and the
    // March sum stays 0.
    EXPECT_EQ(dialogs_.MessageTexts(), QStringList{QStringLiteral("Начальный период больше текущего")});
    EXPECT_EQ(Scalar(QStringLiteral("SELECT pSum FROM ZpZdn WHERE CalcMY='2024-03-01'")), QStringLiteral("0"));
    // From February the current employee's March accumulator is recarried.
    month = 2;
    MarkRows(list, {QStringLiteral("001")});
    recalc->trigger();
    QApplication::processEvents();
    // The count is still 1 from the first run, so the successful recalculation brought up no
    // message.
    EXPECT_EQ(dialogs_.MessageTexts().size(), 1);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT pSum FROM ZpZdn WHERE EmpCode=500 AND CalcMY='2024-03-01'")),
              QStringLiteral("15"));
}

TEST_F(EmpMassOps, a_batch_formula_that_fails_adds_nothing_and_says_so)
{
    // The assignment has nothing after the equals sign, so the formula cannot be worked out for an
    // employee.
    db_.Connection().Exec(QStringLiteral("UPDATE ZpFrms SET Body='НАЧАЛО РЕЗ = ; КОНЕЦ' WHERE cType=11"));
    TGridEmpCard* list = OpenList();
    ASSERT_NE(list, nullptr);
    Drive([&](QDialog& dialog) {
        auto* form = qobject_cast<TAddPacForm*>(&dialog);
        ASSERT_NE(form, nullptr);
        Choose(form->ENU(), 100);
        Choose(form->EPac(), 3);
        Tick(form->CbFormul());
        Choose(form->EPar(), int(TBatchFill::ManualSum));
        PressOk(dialog);
        // The entry stays open for another try.
        EXPECT_TRUE(dialog.isVisible());
        // The dialog stays open after the failure and has to be left with its cancel button for
        // the command to end.
        QTest::mouseClick(form->BtnCancel(), Qt::LeftButton);
    });
    // The run window keeps the formula's error for the clerk to read.
    QString listing;
    QTimer watch;
    // The watch is started before the command, because the run window appears while the trigger is
    // still being handled. The test would otherwise have no turn to read and close it.
    ReadRunWindow(watch, listing);
    list->MenuItem(QStringLiteral("nAddPacAll"))->trigger();
    QApplication::processEvents();
    watch.stop();
    EXPECT_TRUE(listing.contains(QStringLiteral("Ошибка в формуле"))) << listing.toStdString();
    EXPECT_EQ(dialogs_.MessageTexts(), QStringList{QStringLiteral("Ошибка в одном из работников!")});
    // The command was for the whole list, and the failure must leave no task behind for anyone.
    EXPECT_EQ(Tasks(), QString());
}

TEST_F(EmpMassOps, marking_a_card_empty_needs_no_transfer_date_and_keeps_no_history)
{
    TGridEmpCard* list = OpenList();
    ASSERT_NE(list, nullptr);
    MarkRows(list, {QStringLiteral("002")});
    Drive([&](QDialog& dialog) {
        auto* form = qobject_cast<TFormMoveSel*>(&dialog);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->Editor("eIsEmpty")->currentText(), QStringLiteral("Да"));
        // The editor already stands at "Да", so ticking the box is enough. Neither a value nor a
        // date is entered before OK.
        Tick(form->Check("cbIsEmpty"));
        PressOk(dialog);
    });
    list->MenuItem(QStringLiteral("nMoveSel"))->trigger();
    QApplication::processEvents();
    // A demand for the date would have shown as a message here. The mark for an empty card is set
    // on 501 alone, and ZpEmpMove gets no row, unlike a change of group or calendar.
    EXPECT_TRUE(dialogs_.MessageTexts().isEmpty()) << dialogs_.MessageTexts().value(0).toStdString();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(KeyEmp || '=' || IsEmpty, ',' ORDER BY KeyEmp) FROM ZpEmp")),
              QStringLiteral("500=0,501=1,502=0"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM ZpEmpMove")), QStringLiteral("0"));
}

TEST_F(EmpMassOps, without_the_rights_the_utilities_and_the_calculation_are_not_offered)
{
    // This removes the rights SetUp has just granted. It has to come before OpenList, so that the
    // program starts and builds the list without them.
    db_.Connection().Exec(QStringLiteral("DELETE FROM UsrRights WHERE Usr=1"));
    TGridEmpCard* list = OpenList();
    ASSERT_NE(list, nullptr);
    auto* utils = list->MenuBar()->findChild<QMenu*>(QStringLiteral("nUtils"));
    ASSERT_NE(utils, nullptr);
    // A menu is shown or hidden on the bar through its own action, so that action is asked and not
    // the menu, which is invisible anyway until it is opened.
    EXPECT_FALSE(utils->menuAction()->isVisible());
    // The entry must be hidden in its own right, not just out of reach because its menu is.
    EXPECT_FALSE(list->MenuItem(QStringLiteral("nRecalcNakop"))->isVisible());
    EXPECT_FALSE(list->findChild<QAction*>(QStringLiteral("BtnCalcEmp"))->isVisible());
}
