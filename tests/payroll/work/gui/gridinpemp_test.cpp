/*
 * Drives the window for group input of tasks: its filter, the rows it builds for employees, and
 * the tasks that typing into those rows writes to ZpZdn. OpenInput sets code and calculation,
 * confirms the modal filter and shows the list; RowOfEmp and ColumnOf find a cell and TypeAt types
 * into it. The tests then compare the table, the grid and the collected messages. They share the
 * fixture's list pointer, which the helpers read, so it must point to the window under test before
 * a helper is called.
 */
#include "libmain/filter/dbflt.h"
#include "libmain/filter/fltdate.h"
#include "libmain/filter/fltfield.h"
#include "libmain/filter/gui/fltform.h"
#include "libmain/filter/gui/fltgrid.h"
#include "libmain/filter/gui/fltinplace.h"
#include "libmain/forms/formdataset.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/rowversion.h"
#include "libmain/records/tablerec.h"
#include "payroll/refs/zpfilters.h"
#include "payroll/refs/zptablerecs.h"
#include "payroll/work/gui/gridinpemp.h"
#include "payroll/work/gui/gridzdn.h"
#include "tests/payroll/work/gui/fltlines.h"
#include "tests/payroll/work/gui/reswindows.h"
#include "tests/support/docholder.h"
#include "tests/support/modalrunnerfor.h"
#include "tests/support/typetext.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Group input of code 101 ("Оклад", parameters "%" and "дни") for
// "Основной" in March 2024 at place 1: the working employees 1, 2, 4, 5,
// 6 and 8 (3 and 9 are dismissed); employee 1 has task 1. The books of
// fltlines.h, and category 99 "Врачи".
class GroupInput : public ResultWindowTest<TGridInpEmp> {
protected:
    void SetUp() override
    {
        // The base fixture is set up first, as the rows below are added on top of its own. ON
        // CONFLICT lets category 99 be there already.
        ResultWindowTest<TGridInpEmp>::SetUp();
        Exec(FilterBooksRowsSql());
        Exec(QStringLiteral("INSERT INTO RefWithC(Code, Type, Shifr, Name, Del) VALUES (99, 'kateg', '99', 'Врачи', 0)"
                            " ON CONFLICT (Code) DO NOTHING"));
    }
    // The filter opens first; the user types into it what typing does and
    // confirms it.
    TGridInpEmp* OpenInput(int code = 101, int clc = 1, std::function<void(TFltForm&)> typing = {})
    {
        // Replaces the window of an earlier call, so a test can open the input several times;
        // pointers into the old window are dead after this.
        list = std::make_unique<TGridInpEmp>();
        list->IsChild = true;
        Give(list->FltZdn()->FltNu(), code);
        Give(list->FltZdn()->FltCalc(), clc);
        // Queued before Execute because the filter is modal and would otherwise wait for a user.
        // The typing runs while the filter is open, and OK is clicked after it.
        Step(QStringLiteral("FltForm"), [typing](QDialog& dialog) {
            if (typing)
                typing(static_cast<TFltForm&>(dialog));
            QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("ButOk")), Qt::LeftButton);
        });
        list->Execute();
        list->show();
        QApplication::processEvents();
        return list.get();
    }
    // The code typed into the choice, or the choice switched off for 0.
    WagebookFilterBooks books;

    // Zero only switches the field off and leaves its text alone; any other value is written as
    // text first and the field switched on.
    static void Give(TFltField* field, int value)
    {
        if (value != 0)
            field->SetRowText(0, QString::number(value));
        field->SetIsOn(value != 0);
    }
    // Returns the row of the nth task of an employee, counted from 0, or -1. seen grows only on
    // rows of that employee: with employees 1, 6, 6 and nth 1, the first 6 compares 0 with 1 and
    // the second matches, giving row 2.
    int RowOfEmp(int emp, int nth = 0)
    {
        const QStringList emps = Column("KeyEmp");
        int seen = 0;
        for (int row = 0; row < emps.size(); ++row)
            if (emps.at(row).toInt() == emp && seen++ == nth)
                return row;
        return -1;
    }
    int ColumnOf(const char* field)
    {
        // Translates a field name to its column in the grid. A field without a column fails the
        // test by name but does not stop it, and column 0 is returned.
        const int index = list->GetDataSet()->FieldIndex(QString::fromLatin1(field));
        TLwDBGridModel* model = list->Grid()->GridModel();
        for (int c = 0; c < model->columnCount(); ++c)
            if (model->Column(c)->field == index)
                return c;
        ADD_FAILURE() << field;
        return 0;
    }
    // Clicks the cell of the row and types the text, Enter ending it.
    void TypeAt(int row, const char* field, const QString& text)
    {
        // Catches the -1 of RowOfEmp. The assertion leaves only this helper; the calling test goes
        // on to its own checks.
        ASSERT_GE(row, 0);
        TLwDBGrid* grid = list->Grid();
        const QModelIndex index = grid->model()->index(row, ColumnOf(field));
        grid->scrollTo(index);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, grid->visualRect(index).center());
        // The first character goes to the grid to open the cell's editor, and the rest goes to
        // whatever widget then has the focus. For "15" the grid gets "1" and the editor "5" and
        // Enter. If the focus stays on the grid, the rest is not typed.
        TypeText(grid, text.left(1));
        QWidget* editor = QApplication::focusWidget();
        if (editor && editor != grid) {
            TypeText(editor, text.mid(1));
            QTest::keyClick(editor, Qt::Key_Return);
        }
        QApplication::processEvents();
    }
};

} // namespace

TEST_F(GroupInput, the_filter_refuses_to_go_on_without_code_calculation_or_period)
{
    struct Case {
        int code;
        int clc;
        bool period;
        const char* message;
    };
    const Case cases[] = {
        {0, 1, true, "Задайте код НУ"},
        {101, 0, true, "Задайте расчет"},
        {101, 1, false, "Задайте отчетный период"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        list = std::make_unique<TGridInpEmp>();
        Give(list->FltZdn()->FltNu(), c.code);
        Give(list->FltZdn()->FltCalc(), c.clc);
        list->FltZdn()->FltRepMY()->SetIsOn(c.period);
        // Remembered so that the message checked below must be a new one and not left from the
        // case before.
        const qsizetype before = dialogs_.MessageTexts().size();
        bool stayed = false;
        Step(QStringLiteral("FltForm"), [&stayed](QDialog& dialog) {
            QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("ButOk")), Qt::LeftButton);
            // A refused OK leaves the dialog visible with its result still 0. The reject after it
            // ends the modal loop, and AskFilter returns false.
            stayed = dialog.isVisible() && dialog.result() == 0;
            dialog.reject();
        });
        EXPECT_FALSE(list->AskFilter());
        EXPECT_TRUE(stayed);
        ASSERT_GT(dialogs_.MessageTexts().size(), before);
        EXPECT_EQ(dialogs_.MessageTexts().last(), QString::fromUtf8(c.message));
    }
}

TEST_F(GroupInput, each_working_employee_has_a_row_and_one_with_two_such_tasks_has_two)
{
    // Tasks 20 and 21 fit the filter in every value, while 22 has February as its reporting month.
    // Employee 6 therefore gets two rows and not three.
    Exec(QStringLiteral("INSERT INTO ZpZdn(KeyZdn, EmpCode, NuCode, CalcMY, RepMY, ClcID, pPrc, Place) VALUES"
                        " (20, 6, 101, DATE '2024-03-01', DATE '2024-03-01', 1, 10, 1),"
                        " (21, 6, 101, DATE '2024-03-01', DATE '2024-03-01', 1, 20, 1),"
                        " (22, 6, 101, DATE '2024-03-01', DATE '2024-02-01', 1, 30, 1)"));
    OpenInput();
    QStringList emps = Column("KeyEmp");
    emps.sort();
    EXPECT_EQ(emps, (QStringList{"1", "2", "4", "5", "6", "6", "8"}));
    EXPECT_EQ(Column("KeyZdn").at(RowOfEmp(1)), QStringLiteral("1"));
    // The two rows may come in either order, so both keys are collected and sorted.
    QStringList six{Column("KeyZdn").at(RowOfEmp(6)), Column("KeyZdn").at(RowOfEmp(6, 1))};
    six.sort();
    EXPECT_EQ(six, (QStringList{"20", "21"}));
    EXPECT_EQ(list->LTitle()->text(), QStringLiteral("Код НУ: Оклад; Расчет: Основной; Отчетный период: Март 2024"));
}

TEST_F(GroupInput, typing_parameters_into_an_empty_row_adds_the_task_with_the_filters_values)
{
    OpenInput();
    // The category is set after the filter has been confirmed, and still reaches the task: its
    // value is taken when the task is added.
    Give(list->FltZdn()->FltKat(), 99);
    TypeAt(RowOfEmp(8), "pPrc", QStringLiteral("15"));
    // concat_ws skips nulls, so an unset field would shorten the string and fail the comparison.
    // The closing t is the boolean saying that ChgDate was filled.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT concat_ws('|', NuCode, ClcID, CalcMY, RepMY, pPrc, Place, Podr, Kat,"
                                    " ChgDate IS NOT NULL) FROM ZpZdn WHERE EmpCode=8")),
              QStringLiteral("101|1|2024-03-01|2024-03-01|15|1|11|99|t"));
    const QString key = Scalar(QStringLiteral("SELECT KeyZdn FROM ZpZdn WHERE EmpCode=8"));
    EXPECT_EQ(Column("KeyZdn").at(RowOfEmp(8)), key);
    // The next value goes into the same task.
    TypeAt(RowOfEmp(8), "pDays", QStringLiteral("3"));
    // The count of 1 shows that the second value updated the task and did not insert another.
    EXPECT_EQ(
        Scalar(QStringLiteral("SELECT concat_ws('|', COUNT(*), MAX(pPrc), MAX(pDays)) FROM ZpZdn WHERE EmpCode=8")),
        QStringLiteral("1|15|3"));
}

TEST_F(GroupInput, the_employee_filter_chooses_the_rows_and_the_task_filter_gives_new_tasks_their_values)
{
    // Moves one working and one dismissed employee to subdivision 12. The subdivision case then
    // expects only 6, since 9 is left out as dismissed.
    Exec(QStringLiteral("UPDATE ZpEmp SET Podr=12 WHERE KeyEmp IN (6, 9)"));
    struct Case {
        const char* what;
        // A function and not a pointer, because each case opens a new window and its filter fields
        // exist only from then on.
        std::function<TFltField*(TGridInpEmp&)> field;
        const char* text;
        QStringList employees;
    };
    const std::vector<Case> cases = {
        {"dismissed", [](TGridInpEmp& l) { return l.FltEmp()->FltIsUv(); }, "Да", {"3", "9"}},
        {"subdivision", [](TGridInpEmp& l) { return l.FltEmp()->FltSbd(); }, "B", {"6"}},
        {"personnel number", [](TGridInpEmp& l) { return l.FltEmp()->FltTabNum(); }, "5", {"8"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // This runs inside OpenInput, when list already points to the new window, so the field
        // found belongs to the filter on screen.
        OpenInput(101, 1, [&](TFltForm& form) { TypeIntoFltField(form, c.field(*list), QString::fromUtf8(c.text)); });
        QStringList emps = Column("KeyEmp");
        emps.sort();
        EXPECT_EQ(emps, c.employees);
    }
    // The task filter's subdivision and category go into the new task; the
    // list itself is not narrowed by them.
    OpenInput(101, 1, [this](TFltForm& form) {
        // The text "B" ends up as Podr 12 in the new task, while all six working employees stay in
        // the list, those outside that subdivision included.
        TypeIntoFltField(form, list->FltZdn()->FltSbd(), QStringLiteral("B"));
        TypeIntoFltField(form, list->FltZdn()->FltKat(), QStringLiteral("99"));
    });
    QStringList emps = Column("KeyEmp");
    emps.sort();
    EXPECT_EQ(emps, (QStringList{"1", "2", "4", "5", "6", "8"}));
    TypeAt(RowOfEmp(8), "pPrc", QStringLiteral("7"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT concat_ws('|', Podr, Kat, pPrc) FROM ZpZdn WHERE EmpCode=8")),
              QStringLiteral("12|99|7"));
}

TEST_F(GroupInput, a_paid_calculations_rows_take_no_input)
{
    OpenInput(102, 2); // the "Аванс" of employee 1 is paid
    const int row = RowOfEmp(1);
    TypeAt(row, "pSum", QStringLiteral("5"));
    EXPECT_EQ(Row(QStringLiteral("pSum"), 2), QString());
    // The same typing on an unpaid employee does store 5, so the empty sum above comes from the
    // paid calculation and not from typing that missed the cell.
    TypeAt(RowOfEmp(6), "pSum", QStringLiteral("5"));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM ZpZdn WHERE EmpCode=6 AND NuCode=102 AND pSum=5")), 1);
}

TEST_F(GroupInput, a_task_another_user_has_open_is_refused_with_the_holders_name)
{
    // A second user holds task 1 before the list is opened. The row can still be listed; typing
    // into it brings the message with the holder's name and leaves pPrc at 1000.
    DocHolder holder(db_.Connection(), db_.Params(), QStringLiteral("petrov"));
    holder.Lock(QStringLiteral("ZpZdn"), QStringLiteral("1"), QStringLiteral("КАДР-2"));
    OpenInput();
    TypeAt(RowOfEmp(1), "pPrc", QStringLiteral("5"));
    ASSERT_FALSE(dialogs_.MessageTexts().isEmpty());
    EXPECT_TRUE(dialogs_.MessageTexts().last().contains(QStringLiteral("petrov")));
    EXPECT_EQ(Row(QStringLiteral("pPrc"), 1), QStringLiteral("1000"));
}

TEST_F(GroupInput, a_row_another_clerk_saved_since_the_list_read_it_is_refused_naming_him_and_shown_anew)
{
    OpenInput();
    // Another clerk saves task 1 from his card after the list was read.
    Exec(QStringLiteral("UPDATE ZpZdn SET pDays=5, Calced=1, cSum=300, UserName='Петров П.П.' WHERE KeyZdn=1"));
    TypeAt(RowOfEmp(1), "pPrc", QStringLiteral("1250"));
    EXPECT_EQ(dialogs_.MessageTexts(), QStringList{RowChangedMessage(QStringLiteral("Петров П.П."))});
    // The other clerk changed different columns than the one typed here, and the save is refused
    // all the same. His values stand and pPrc is still 1000, so nothing of the refused input was
    // written.
    EXPECT_EQ(Row(QStringLiteral("pPrc, pDays, Calced, cSum, UserName"), 1),
              QStringLiteral("1000|5|1|300|Петров П.П."));
    // Lets pending events run before the grid is read, so that the row shown anew is the one
    // compared.
    QApplication::processEvents();
    EXPECT_EQ(Column("pDays").at(RowOfEmp(1)), QStringLiteral("5"));
    // Typed again over what he saved, the value goes in beside his.
    TypeAt(RowOfEmp(1), "pPrc", QStringLiteral("1250"));
    // A second change right after the first checks that the window does not take its own save for
    // someone else's; the message count below stays at 1.
    TypeAt(RowOfEmp(1), "pPrc", QStringLiteral("1300"));
    EXPECT_EQ(Row(QStringLiteral("pPrc, pDays, Calced, cSum"), 1), QStringLiteral("1300|5|1|300"));
    EXPECT_EQ(dialogs_.MessageTexts().size(), 1);
}

TEST_F(GroupInput, opened_from_an_order_without_comment_names_the_order_after_the_code_and_month)
{
    TZpDocsRec order(CurDatabase()->DatabaseName());
    order.Clear();
    list = std::make_unique<TGridInpEmp>();
    // The order must be attached before AskFilter, which writes the comment into this record when
    // the filter is confirmed.
    list->SetMasterRecord(&order);
    Give(list->FltZdn()->FltNu(), 101);
    Give(list->FltZdn()->FltCalc(), 1);
    Step(QStringLiteral("FltForm"), [](QDialog& dialog) {
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("ButOk")), Qt::LeftButton);
    });
    EXPECT_TRUE(list->AskFilter());
    EXPECT_EQ(order.FieldByName(QStringLiteral("Comm"))->GetAsString(), QStringLiteral("Оклад за Март 2024."));
    // A comment given stays.
    Step(QStringLiteral("FltForm"), [](QDialog& dialog) {
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("ButOk")), Qt::LeftButton);
    });
    // With the comment filled, the same confirmation leaves it alone; only an empty one gets the
    // text made of code and month.
    order.FieldByName(QStringLiteral("Comm"))->SetAsString(QStringLiteral("Премия"));
    EXPECT_TRUE(list->AskFilter());
    EXPECT_EQ(order.FieldByName(QStringLiteral("Comm"))->GetAsString(), QStringLiteral("Премия"));
    // The window belongs to the fixture and outlives the local order, so the pointer is dropped
    // before the record is destroyed.
    list->SetMasterRecord(nullptr);
}

TEST_F(GroupInput, filling_the_marked_rows_adds_tasks_to_empty_rows_and_fills_the_existing_one)
{
    OpenInput();
    // Employee 1 already has task 1, while 6 and 8 have empty rows, so one filling covers both
    // updating and adding. The click makes the row current, and the mark goes to the current row.
    for (int emp : {1, 6, 8}) {
        list->Grid()->model();
        const int row = RowOfEmp(emp);
        ClickRow(row);
        list->Grid()->SetCurrentRowMarked(true);
    }
    Step(QStringLiteral("FormFillZdn"), [](QDialog& dialog) {
        auto* box = dialog.findChild<QCheckBox*>(QStringLiteral("cbPPrc"));
        // The click is aimed near the left edge, where the box itself is; the middle of a wide
        // check box can lie beyond its label and do nothing.
        QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("ePPrc"));
        edit->setFocus();
        QTest::keyClicks(edit, QStringLiteral("12"));
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("BtnOk")), Qt::LeftButton);
    });
    list->NFillZdn()->trigger();
    QApplication::processEvents();
    // The count covers the two added tasks and the updated one together.
    EXPECT_EQ(dialogs_.MessageTexts().last(), QStringLiteral("Заполнено позиций: 3"));
    // Each matching task gives one entry, so a second task for employee 1 would show up as a
    // second "1:" part. Its old 1000 has become 12.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(EmpCode || ':' || pPrc || ':' || NuCode || ':' || ClcID, ','"
                                    " ORDER BY EmpCode) FROM ZpZdn WHERE NuCode=101 AND CalcMY=DATE '2024-03-01'"
                                    " AND Place=1 AND ClcID=1")),
              QStringLiteral("1:12:101:1,6:12:101:1,8:12:101:1"));
    EXPECT_TRUE(list->Grid()->Marks().isEmpty());
}

TEST_F(GroupInput, added_by_list_from_a_document_the_tasks_belong_to_it_and_name_it)
{
    Exec(QStringLiteral("INSERT INTO ZpDocs(ID, Kind, Place) VALUES (40, 21, 1)"));
    TZpDocsRec order(CurDatabase()->DatabaseName());
    ASSERT_TRUE(order.ReadByKey(40));
    auto tasks = std::make_unique<TGridZdnByOrd>();
    tasks->IsChild = true;
    // Set before Execute; the task added through the input window must end up with this value in
    // OrdCode.
    tasks->NewOrdCode = 40;
    tasks->SetMasterRecord(&order);
    tasks->Execute();
    tasks->show();
    QApplication::processEvents();
    Step(QStringLiteral("FltForm"), [](QDialog& dialog) {
        auto& form = static_cast<TFltForm&>(dialog);
        // The input window is created by the task list itself, so the test has no pointer to it
        // yet and finds the filter fields by name and class through the form.
        TDBFlt* filter = form.Grid()->Filter();
        TypeIntoFltField(form, filter->FindFieldByName(QStringLiteral("FltNu"), QStringLiteral("TFltNuCode")),
                         QStringLiteral("101"));
        TypeIntoFltField(form, filter->FindFieldByName(QStringLiteral("FltCalc"), QStringLiteral("TFltSelect")),
                         QStringLiteral("1"));
        QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("ButOk")), Qt::LeftButton);
    });
    bool ran = false;
    // Stands in for the modal loop of the input window: the runner shows it, types a value and
    // returns. The cast relies on TGridInpEmp being the window that arrives here.
    const TModalRunner previous = SetModalRunnerFor<TFormDataSet>([this, &ran](TFormDataSet& window) {
        auto& input = static_cast<TGridInpEmp&>(window);
        // Lent to list only so that RowOfEmp and TypeAt work on this window. It has to be released
        // before the runner returns, or the fixture would delete a window it does not own.
        list.reset(&input);
        window.show();
        QApplication::processEvents();
        TypeAt(RowOfEmp(8), "pPrc", QStringLiteral("9"));
        (void)list.release();
        ran = true;
        // The result is Rejected, yet the task is expected in the table: it was saved while
        // typing, not by the way the window closes.
        return int(QDialog::Rejected);
    });
    tasks->NAddByGrp()->trigger();
    // The former runner is put back before the checks, because the installed one refers to the
    // local variable ran.
    SetModalRunner(previous);
    EXPECT_TRUE(ran);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT concat_ws('|', NuCode, pPrc, OrdCode) FROM ZpZdn WHERE EmpCode=8")),
              QStringLiteral("101|9|40"));
    EXPECT_EQ(order.FieldByName(QStringLiteral("Comm"))->GetAsString(), QStringLiteral("Оклад за Март 2024."));
    const int key = Scalar(QStringLiteral("SELECT KeyZdn FROM ZpZdn WHERE EmpCode=8")).toInt();
    // The document had no tasks before, so its list must now show exactly the new one, without
    // being reopened by the test.
    TLwDataSet* rows = tasks->GetDataSet();
    QList<int> shown;
    for (int row = 0; row < rows->RowCount(); ++row)
        shown << rows->RowValue(row, rows->FieldIndex(QStringLiteral("KeyZdn"))).toInt();
    EXPECT_EQ(shown, QList<int>{key});
    tasks->SetMasterRecord(nullptr);
}
