#include "payroll/work/gui/gridempcard.h"

#include "libmain/comp/lwdbgrid.h"
#include "libmain/comp/monthyearedit.h"
#include "payroll/calc/gui/formcalc.h"
#include "payroll/work/gui/empform.h"
#include "payroll/work/gui/formaddpac.h"
#include "payroll/work/gui/formclcflt.h"
#include "payroll/work/gui/formmovesel.h"
#include "payroll/work/gui/mainform.h"
#include "payroll/work/gui/payrollcommands.h"
#include "tests/libmain/forms/modaldriver.h"
#include "tests/payroll/work/wgbkstart.h"
#include "tests/support/typetext.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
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
        RegisterEmpListCommands();
    }
    void TearDown() override
    {
        driver_.reset();
        UnregisterPayrollCommand(QStringLiteral("nZpEmp"));
        UnregisterPayrollCommand(QStringLiteral("nZam"));
        FreeCalcForm();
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
        EXPECT_TRUE(form_->StartArm());
        form_->Item(QStringLiteral("nZpEmp"))->trigger();
        QApplication::processEvents();
        return form_->findChild<TGridEmpCard*>();
    }
    // The dialog the next modal run shows is driven by step.
    void Drive(std::function<void(QDialog&)> step)
    {
        driver_ = std::make_unique<ModalDriver>(std::move(step));
    }
    // Chooses the entry of code in a drop-down with the keyboard.
    static void Choose(QComboBox* box, int code)
    {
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
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2));
    }
    static void Retype(QLineEdit* edit, const QString& text)
    {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        TypeText(edit, text);
    }
    template <class T>
    static T* Child(QWidget& parent, const char* name)
    {
        T* child = parent.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
    static void PressOk(QDialog& dialog)
    {
        auto* card = qobject_cast<TChildFormAvto*>(&dialog);
        ASSERT_NE(card, nullptr);
        QTest::mouseClick(card->BtnOk(), Qt::LeftButton);
        QApplication::processEvents();
    }
    void MarkRows(TGridEmpCard* list, const QStringList& tabNums)
    {
        QAbstractItemModel* model = list->Grid()->model();
        list->Grid()->setFocus();
        for (int row = 0; row < model->rowCount(); ++row)
            if (tabNums.contains(model->data(model->index(row, 0)).toString().trimmed())) {
                list->Grid()->setCurrentIndex(model->index(row, 0));
                list->Grid()->SetCurrentRowMarked(true);
            }
    }
    QString Tasks()
    {
        return Scalar(QStringLiteral("SELECT string_agg(concat_ws(':', EmpCode, NuCode, Pac_ID, Place, Calced, cSum),"
                                     " ',' ORDER BY EmpCode) FROM ZpZdn"));
    }

    std::unique_ptr<TMainForm> form_;
    std::unique_ptr<ModalDriver> driver_;
};

} // namespace

TEST_F(EmpMassOps, a_batch_of_typed_tasks_reaches_every_open_employee_of_the_list)
{
    TGridEmpCard* list = OpenList();
    ASSERT_NE(list, nullptr);
    auto* pacSel = list->MenuItem(QStringLiteral("nAddPacSel"));
    ASSERT_NE(pacSel, nullptr);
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
        if (runs++ == 0) {
            PressOk(dialog);
            EXPECT_EQ(dialogs_.MessageTexts().value(0), QStringLiteral("Укажите что заполнять в задании!"));
            EXPECT_TRUE(dialog.isVisible());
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
        EXPECT_FALSE(form->RangeButton(TFormClcFlt::Marked)->isEnabled());
        QTest::mouseClick(form->RangeButton(TFormClcFlt::NotCalculated), Qt::LeftButton, {}, QPoint(4, 4));
        PressOk(dialog);
    });
    // The run window stays open with its message; the clerk reads it and
    // closes it.
    QString listing;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* run = dynamic_cast<TFormCalc*>(top);
            if (!run || !run->isVisible() || run->RunsFinished() == 0 || run->Running())
                continue;
            listing = run->findChild<QPlainTextEdit*>(QStringLiteral("RList"))->toPlainText();
            QTest::mouseClick(run->findChild<QPushButton*>(QStringLiteral("BtnCancel")), Qt::LeftButton);
        }
    });
    watch.start(10);
    QTest::mouseClick(button, Qt::LeftButton);
    QApplication::processEvents();
    watch.stop();
    EXPECT_EQ(listing, QStringLiteral("У всех работников из списка расчет закрыт либо отсутствуют задания"));
}
