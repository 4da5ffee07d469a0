/*
 * Checks the task list of one employee and the general task list: which rows they show, which
 * buttons are enabled, and how tasks are added, deleted, dated and filtered. Each test opens a
 * list, puts the cursor or marks on rows by task key, and presses a button; steps registered under
 * the dialogs' names answer the modal windows meanwhile. The first fixture adds helpers for the
 * dialogs, the second adds tasks and reference books that give each filter something to tell
 * apart.
 */
#include "tests/payroll/work/gui/zdnwindows.h"

#include "payroll/refs/zpfilters.h"
#include "tests/payroll/work/gui/fltlines.h"

#include "libmain/forms/childformavto.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/rowversion.h"
#include "payroll/core/payrollcommands.h"
#include "payroll/work/gui/formchgzdndate.h"
#include "payroll/work/gui/formsel.h"
#include "payroll/work/gui/formzdn.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// The helpers are static so that steps can call them from lambdas that capture nothing.
class TaskLists : public TaskWindowsTest {
protected:
    // The cast is not checked at run time, so this may be used only for dialogs derived from
    // TChildFormAvto.
    static void PressOk(QDialog& dialog)
    {
        QTest::mouseClick(static_cast<TChildFormAvto&>(dialog).BtnOk(), Qt::LeftButton);
    }
    // "Добавление задания": the personnel number typed, the code picked.
    static void ChooseTask(QDialog& dialog, const QString& tabNum, int code)
    {
        // An empty number leaves the employee proposed by the dialog as he is.
        if (!tabNum.isEmpty())
            ModalDriver::Retype(Child<QLineEdit>(dialog, "EmpCode"), tabNum);
        auto* codes = Child<QComboBox>(dialog, "NUCode");
        codes->setFocus();
        // The item is found by the code in its data, not by its text; a code that isn't offered
        // gives -1 and clears the choice.
        codes->setCurrentIndex(codes->findData(code));
        PressOk(dialog);
    }
};

} // namespace

TEST_F(TaskLists, the_employee_list_shows_his_tasks_of_the_month_without_virtual_ones)
{
    Open<TGridEmpZdn>(1);
    EXPECT_EQ(Shown(), (QList<int>{2, 1}));
    // Clicks near the left edge, where the box itself is drawn. The box starts ticked and hides
    // virtual tasks, so unticking it brings up the third row.
    QTest::mouseClick(list->EVirtual(), Qt::LeftButton, Qt::NoModifier, QPoint(6, list->EVirtual()->height() / 2));
    QApplication::processEvents();
    EXPECT_EQ(Shown().size(), 3);
    QStringList offered;
    for (int i = 0; i < list->EClc()->count(); ++i)
        offered.append(list->EClc()->itemText(i));
    // The advance is closed for the employee in March.
    EXPECT_EQ(offered, (QStringList{"[Все расчеты]", "(Вычисляется всегда)", "*  Аванс", "Доплата", "Основной"}));
    // Picking one calculation narrows the rows to it.
    list->EClc()->setCurrentIndex(list->EClc()->findText(QStringLiteral("*  Аванс")));
    QApplication::processEvents();
    EXPECT_EQ(Shown(), (QList<int>{2}));
}

// Each case opens a fresh list, puts the cursor on one task and compares four buttons. A closed
// calculation, a virtual task or another place still allows adding, while a month other than the
// calculation month allows nothing.
TEST_F(TaskLists, the_buttons_follow_the_row_the_month_and_the_place)
{
    // key is the task to click, and what names the case in the failure message.
    struct Case {
        const char* what;
        bool placeList;
        int month;
        int key;
        bool add, change, copy, del;
    };
    const Case cases[] = {
        {"an open task of the month", false, 3, 1, true, true, true, true},
        {"a task of a closed calculation", false, 3, 2, true, false, false, false},
        {"a virtual task of a child calculation", false, 3, 3, true, false, false, false},
        {"an open task of the place in the place list", true, 3, 1, true, true, true, true},
        {"a task of another place in the place list", true, 3, 4, true, false, false, false},
        {"a month other than the calculation month", false, 2, 5, false, false, false, false},
    };
    for (const Case& c : cases) {
        // The place list of a clerk of the head branch shows every place.
        SetCurCou(c.placeList ? kCityHeadCou : 5);
        Exec(QStringLiteral("UPDATE ZpPlace SET Reg=%1").arg(c.placeList ? kCityHeadCou : 5));
        // Both branches need one common type, hence the cast. The list takes ownership on the next
        // line, and grid stays as a plain pointer to the same object.
        TGridZdnCustom* grid = c.placeList ? static_cast<TGridZdnCustom*>(new TGridZdn()) : new TGridEmpZdn();
        list.reset(grid);
        list->IsChild = true;
        // Task 5 is looked up under employee 6, the other tasks under employee 1.
        list->SetMasterValue(c.key == 5 ? 6 : 1);
        grid->SetPeriodDate(TDateTime::FromDate(2024, c.month, 1));
        // The head branch's clerk switches the place off to see every place.
        if (auto* places = dynamic_cast<TGridZdn*>(grid); places && places->FltPlace())
            places->FltPlace()->SetIsOn(false);
        // The employee, the month and the place filter are set before this, so the rows are read
        // with them.
        list->Execute();
        list->show();
        QApplication::processEvents();
        // Virtual tasks are hidden at first, and task 3 could not be clicked otherwise.
        grid->EVirtual()->setChecked(false);
        QApplication::processEvents();
        ClickRow(c.key);
        EXPECT_EQ(Enabled("BtnAdd"), c.add) << c.what;
        EXPECT_EQ(Enabled("BtnChange"), c.change) << c.what;
        EXPECT_EQ(Enabled("BtnCopy"), c.copy) << c.what;
        EXPECT_EQ(Enabled("BtnDelete"), c.del) << c.what;
    }
}

// Ctrl+Enter opens the card although the change button is disabled for this task, so the card must
// come up in view mode.
TEST_F(TaskLists, a_virtual_task_of_a_child_calculation_opens_for_viewing)
{
    Open<TGridEmpZdn>(1);
    list->EVirtual()->setChecked(false);
    QApplication::processEvents();
    ClickRow(3);
    int mode = 0;
    Step(QStringLiteral("FormZdn"), [&](QDialog& card) {
        mode = static_cast<TChildFormAvto&>(card).Mode();
        card.reject();
    });
    QTest::keyClick(list->Grid(), Qt::Key_Return, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(opened, QStringList{QStringLiteral("FormZdn")});
    EXPECT_EQ(mode, kOpView);
}

// Task 6 is added to the open calculation, so of the three marked tasks 1 and 6 may go and 2, of
// the closed calculation, must stay.
TEST_F(TaskLists, deleting_the_marked_tasks_asks_counts_and_removes_only_those_that_may_go)
{
    Exec(QStringLiteral("INSERT INTO ZpZdn(KeyZdn, EmpCode, NuCode, CalcMY, RepMY, ClcID, Place) VALUES"
                        " (6, 1, 500, DATE '2024-03-01', DATE '2024-03-01', 1, 1)"));
    Open<TGridEmpZdn>(1);
    MarkRow(1);
    MarkRow(6);
    MarkRow(2);
    // The answer is set beforehand, as the question is modal and trigger() returns only after it.
    dialogs_.AnswerMessage(mrYes);
    list->NDelSel()->trigger();
    QApplication::processEvents();
    // The question counts all 3 marked tasks, the closing message only the 2 that were deleted.
    EXPECT_EQ(dialogs_.MessageTexts(),
              (QStringList{QStringLiteral("Отмечено записей: 3.\nУдалить их?"), QStringLiteral("Удалено заданий: 2")}));
    EXPECT_EQ(Shown(), (QList<int>{2}));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM ZpZdn WHERE KeyZdn IN (1,6)")), 0);
}

TEST_F(TaskLists, only_a_closed_task_marked_is_said_to_leave_nothing_to_delete)
{
    Open<TGridEmpZdn>(1);
    MarkRow(2);
    // Puts the cursor on an open task: deletion must go by the marks and not fall back to the row
    // under the cursor.
    ClickRow(1);
    dialogs_.AnswerMessage(mrYes);
    list->NDelSel()->trigger();
    QApplication::processEvents();
    EXPECT_EQ(dialogs_.MessageTexts().last(), QStringLiteral("Нет заданий доступных для удаления"));
    EXPECT_EQ(Shown(), (QList<int>{2, 1}));
}

TEST_F(TaskLists, the_dates_dialog_refuses_a_reversed_period_then_writes_and_stamps)
{
    Open<TGridEmpZdn>(1);
    ClickRow(1);
    QStringList labels;
    // The step is found by the dialog's object name, so its unusual spelling has to be matched
    // exactly, as do the field names below.
    Step(QStringLiteral("FormChgZdnDAte"), [&](QDialog& dialog) {
        auto* form = qobject_cast<TFormChgZdnDate*>(&dialog);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->EBegDate(), Child<QLineEdit>(dialog, "eBegDAte"));
        EXPECT_EQ(form->EEndDate(), Child<QLineEdit>(dialog, "eEndDAte"));
        labels << form->Label1()->text() << form->Label2()->text();
        // The first try runs from 10.03 to 01.03 and is refused with the dialog left open. Then
        // only the end is changed, to 20.03, and the second press closes it.
        ModalDriver::Retype(Child<QLineEdit>(dialog, "eBegDAte"), QStringLiteral("10032024"));
        ModalDriver::Retype(Child<QLineEdit>(dialog, "eEndDAte"), QStringLiteral("01032024"));
        PressOk(dialog);
        EXPECT_TRUE(dialog.isVisible());
        ModalDriver::Retype(Child<QLineEdit>(dialog, "eEndDAte"), QStringLiteral("20032024"));
        PressOk(dialog);
    });
    QTest::mouseClick(list->ButtonBar()->widgetForAction(list->BtnChDate()), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(labels, (QStringList{QStringLiteral("11  Иванов Иван Иванович"), QStringLiteral("101  Оклад")}));
    EXPECT_EQ(dialogs_.MessageTexts(), QStringList{QStringLiteral("Дата окончания раньше даты начала")});
    // The last column is "t" when ChgDate was written along with the two dates.
    EXPECT_EQ(Row(QStringLiteral("BegDate, EndDate, ChgDate IS NOT NULL"), 1),
              QStringLiteral("2024-03-10|2024-03-20|t"));
}

// The button opens two dialogs in turn: first the choice of employee and code, then the card that
// suits the code. Code 102 leads to the ordinary card, code 300 to the transfer card.
TEST_F(TaskLists, the_add_task_dialog_offers_task_codes_and_proposes_the_previous_choice)
{
    Open<TGridZdn>();
    QStringList offered;
    Step(QStringLiteral("FormSel"), [&](QDialog& dialog) {
        auto* form = qobject_cast<TFormSel*>(&dialog);
        ASSERT_NE(form, nullptr);
        auto* codes = Child<QComboBox>(dialog, "NUCode");
        EXPECT_EQ(form->ENuCode(), codes);
        for (int i = 0; i < codes->count(); ++i)
            offered.append(codes->itemData(i).toString());
        ChooseTask(dialog, QStringLiteral("41"), 102);
        // A result kind of 2 stands for the transfer card, as the second round shows with code
        // 300.
        EXPECT_NE(form->ResultKind(), 2);
    });
    Step(QStringLiteral("FormZdn"), [](QDialog& card) {
        // Every task card shares the one base of the task rules.
        auto* base = qobject_cast<TFormZdnBase*>(&card);
        ASSERT_NE(base, nullptr);
        EXPECT_EQ(base->EEmpCode()->text(), QStringLiteral("41"));
        EXPECT_EQ(base->ENuCode()->text(), QStringLiteral("102"));
        card.reject();
    });
    Press("BtnAdd");
    EXPECT_EQ(offered, (QStringList{"101", "102", "300", "500"}));
    EXPECT_EQ(opened, (QStringList{"FormSel", "FormZdn"}));

    QString proposedEmp;
    int proposedCode = 0;
    // The proposal is read before anything is chosen. It repeats employee 41 and code 102 although
    // the card that followed was cancelled, so the choice is remembered without a saved task.
    Step(QStringLiteral("FormSel"), [&](QDialog& dialog) {
        proposedEmp =
            Child<QLineEdit>(dialog, "EmpCode")->text() + QStringLiteral(" ") + Child<QLabel>(dialog, "lFio")->text();
        proposedCode = Child<QComboBox>(dialog, "NUCode")->currentData().toInt();
        ChooseTask(dialog, QString(), 300);
        EXPECT_EQ(qobject_cast<TFormSel*>(&dialog)->ResultKind(), 2);
    });
    Step(QStringLiteral("FormZdnSend"), [](QDialog& card) { card.reject(); });
    Press("BtnAdd");
    EXPECT_EQ(proposedEmp, QStringLiteral("41 Кузнецова Мария Ильинична"));
    EXPECT_EQ(proposedCode, 102);
    // A transfer code calls for the transfer card.
    EXPECT_EQ(opened.last(), QStringLiteral("FormZdnSend"));
}

TEST_F(TaskLists, a_new_task_carries_the_employee_attributes_and_the_list_presets)
{
    Open<TGridZdn>();
    Step(QStringLiteral("FormSel"), [](QDialog& dialog) { ChooseTask(dialog, QStringLiteral("41"), 102); });
    Step(QStringLiteral("FormZdn"), [](QDialog& card) {
        ModalDriver::Retype(Child<QLineEdit>(card, "ePSum"), QStringLiteral("5000"));
        PressOk(card);
    });
    Press("BtnAdd");
    // Only the employee, the code and the sum were entered. Personnel number 41 is stored as
    // employee key 6, the five values 11 to 15 come from his attributes, and month, place and
    // calculation from the list.
    EXPECT_EQ(Row(QStringLiteral("EmpCode, NuCode, CalcMY, RepMY, ClcID, pSum, Podr, Kat, GrpCode, VidOpl, Bud, Place,"
                                 " OrdCode, UsrCode IS NOT NULL, ChgDate IS NOT NULL"),
                  101),
              QStringLiteral("6|102|2024-03-01|2024-03-01|0|5000|11|12|13|14|15|1|0|t|t"));
    EXPECT_TRUE(Shown().contains(101));
}

namespace {

// The task list with the payroll's books: tasks 11 (employee 6, code 300,
// subdivision 12 "B") and 12 (employee 8, "Аванс"), employee 8 dismissed in
// March; the calculations' shifrs are their numbers.
class TaskFilter : public TaskWindowsTest {
protected:
    // The two tasks differ in code, calculation, subdivision and dismissal, so a filter on any one
    // of these can separate them.
    void SetUp() override
    {
        TaskWindowsTest::SetUp();
        Exec(FilterBooksRowsSql());
        Exec(QStringLiteral(
            "INSERT INTO ZpZdn(KeyZdn, EmpCode, NuCode, CalcMY, RepMY, ClcID, Place, ZdPrz, Podr, FixSum) VALUES"
            " (11, 6, 300, DATE '2024-03-01', DATE '2024-03-01', 1, 1, 0, 12, 100),"
            " (12, 8, 101, DATE '2024-03-01', DATE '2024-03-01', 2, 1, 0, 11, 0);"
            "UPDATE ZpEmp SET EndDate=DATE '2024-03-20' WHERE KeyEmp=8;"));
    }
    // Sorted by key, so the filter tests compare which tasks are shown and not their order.
    QList<int> ShownSorted()
    {
        QList<int> keys = Shown();
        std::sort(keys.begin(), keys.end());
        return keys;
    }
    // Created with the fixture and so before SetUp, and destroyed after TearDown.
    WagebookFilterBooks books;
};

} // namespace

TEST_F(TaskFilter, a_clerk_narrows_the_tasks_by_code_calculation_subdivision_and_dismissal)
{
    // The filter field is given as a function, because it belongs to a list that each case opens
    // anew.
    struct Case {
        const char* what;
        std::function<TFltField*(TGridZdn&)> field;
        const char* text;
        QList<int> shown;
    };
    // The two dismissal cases split the four tasks without a rest: "Да" leaves 12, "Нет" leaves 1,
    // 2 and 11.
    const std::vector<Case> cases = {
        {"code", [](TGridZdn& l) { return l.FltZdn()->FltNu(); }, "300", {11}},
        {"calculation", [](TGridZdn& l) { return l.FltZdn()->FltCalc(); }, "2", {2, 12}},
        {"subdivision", [](TGridZdn& l) { return l.FltZdn()->FltSbd(); }, "B", {11}},
        {"dismissed", [](TGridZdn& l) { return l.FltEmp()->FltIsUv(); }, "Да", {12}},
        {"working", [](TGridZdn& l) { return l.FltEmp()->FltIsUv(); }, "Нет", {1, 2, 11}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The former list is closed before its settings object is replaced. Each case gets a
        // settings file named after it, so a filter kept by one doesn't narrow the next; the
        // ASSERT on all four tasks confirms the clean start.
        list.reset();
        settings = std::make_unique<TLwIniFile>(dir.filePath(QString::fromUtf8(c.what) + QStringLiteral(".usr")));
        SetUserSettings(settings.get());
        auto* tasks = Open<TGridZdn>();
        ASSERT_EQ(ShownSorted(), (QList<int>{1, 2, 11, 12}));
        Step(QStringLiteral("FltForm"), [&](QDialog& dialog) {
            auto& form = static_cast<TFltForm&>(dialog);
            TypeIntoFltField(form, c.field(*tasks), QString::fromUtf8(c.text));
            QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("ButOk")), Qt::LeftButton);
        });
        Press("BtnFilter");
        EXPECT_EQ(ShownSorted(), c.shown);
    }
}

// "Список заданий" asks the list's filter before the list opens, the
// employee group's subdivision set to the clerk's own; cancelled, no list
// opens.
TEST_F(TaskFilter, the_main_menu_item_asks_the_filter_with_the_clerks_subdivision_first)
{
    const TPayrollCommand* command = FindPayrollCommand(QStringLiteral("nAllZdn"));
    ASSERT_NE(command, nullptr);
    // The user defaults are shared with other tests, so the clerk's own subdivision is remembered
    // here and put back at the end.
    TFldRec* podr = GetUserDefaults().FieldByName(QStringLiteral("Podr"));
    const QString ownPodr = podr->GetAsText();
    podr->SetAsText(QStringLiteral("12"));
    QWidget main;
    // Cancelled comes first, so a list opened by the confirmed round can't be mistaken for one
    // that cancelling left open.
    for (const bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "confirmed" : "cancelled");
        QVariant preset;
        Step(QStringLiteral("FltForm"), [&](QDialog& dialog) {
            // The list object already exists under the main window while its filter is being
            // asked; only showing it depends on the answer.
            auto* tasks = main.findChild<TGridZdn*>();
            ASSERT_NE(tasks, nullptr);
            EXPECT_TRUE(tasks->FltEmp()->FltSbd()->IsOn());
            preset = tasks->FltEmp()->FltSbd()->SelectedCode();
            if (ok)
                QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("ButOk")), Qt::LeftButton);
            else
                dialog.reject();
        });
        (*command)(&main);
        // processEvents alone may leave objects given to deleteLater alive, and findChild would
        // still find them, so deferred deletions are carried out explicitly.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
        EXPECT_EQ(opened.value(opened.size() - 1), QStringLiteral("FltForm"));
        EXPECT_EQ(preset.toInt(), 12);
        auto* grid = main.findChild<TGridZdn*>();
        // When cancelled, either no list or a hidden one is accepted; when confirmed, it must
        // exist and be visible.
        EXPECT_EQ(grid != nullptr && grid->isVisible(), ok);
        if (grid)
            grid->close();
    }
    podr->SetAsText(ownPodr);
}
