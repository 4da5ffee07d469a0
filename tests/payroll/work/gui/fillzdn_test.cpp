/*
 * Runs the command that fills marked tasks with common values, and checks the messages, the marks
 * and what reaches the ZpZdn table. Each test opens the place's list, marks rows and triggers the
 * command; where a dialog is expected, its step is queued beforehand, because the dialog is worked
 * through while the trigger call is still running. The cases cover rows that must stay as they
 * are, parameters that depend on the task's code, and a required value left empty.
 */
#include "payroll/work/gui/formfillzdn.h"
#include "tests/payroll/work/gui/zdnwindows.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

namespace {

// "Задания" of March at place 1 with ten rows: tasks 1 and 2 of taskdata.h,
// task 4 at place 2, and seven more: 11 employee 6 code 102 in "Основной",
// 12 employee 8 code 300 (a transfer, fixed sum 40), 13–18 employee 8 code
// 101 in "Основной". Tasks 11 and 12 were last changed by user 5 in 2023.
class FillTasks : public TaskWindowsTest {
protected:
    void SetUp() override
    {
        TaskWindowsTest::SetUp();
        // Task 11 has pSum 5 and no FixSum, while task 12 has pSum 0 and FixSum 40, so a value
        // written to the wrong one of the two fields shows up in the tests below.
        Exec(QStringLiteral(
            "INSERT INTO ZpZdn(KeyZdn, EmpCode, NuCode, CalcMY, RepMY, ClcID, pSum, FixSum, Place, UsrCode, ChgDate)"
            " VALUES (11, 6, 102, DATE '2024-03-01', DATE '2024-03-01', 1, 5, NULL, 1, 5, TIMESTAMP '2023-01-01'),"
            " (12, 8, 300, DATE '2024-03-01', DATE '2024-03-01', 1, 0, 40, 1, 5, TIMESTAMP '2023-01-01'),"
            " (13, 8, 101, DATE '2024-03-01', DATE '2024-03-01', 1, 0, 0, 1, 5, NULL),"
            " (14, 8, 101, DATE '2024-03-01', DATE '2024-03-01', 1, 0, 0, 1, 5, NULL),"
            " (15, 8, 101, DATE '2024-03-01', DATE '2024-03-01', 1, 0, 0, 1, 5, NULL),"
            " (16, 8, 101, DATE '2024-03-01', DATE '2024-03-01', 1, 0, 0, 1, 5, NULL),"
            " (17, 8, 101, DATE '2024-03-01', DATE '2024-03-01', 1, 0, 0, 1, 5, NULL),"
            " (18, 8, 101, DATE '2024-03-01', DATE '2024-03-01', 1, 0, 0, 1, 5, NULL)"));
    }
    // Ticks the box and types the value into its editor.
    static void Fill(TFormFillZdn& dialog, TFillColumn column, const QString& value)
    {
        // The click goes near the left edge, where the box itself is drawn; the middle of a wide
        // check box may lie outside the area that reacts. A click toggles, so a second call for
        // the same column would clear the tick.
        QTest::mouseClick(dialog.Box(column), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        // An empty value only ticks the box and leaves the editor alone, which is what the test of
        // the required field needs.
        if (!value.isEmpty()) {
            dialog.Edit(column)->setFocus();
            // Selecting the old text first makes the typed value replace it instead of being added
            // to it.
            dialog.Edit(column)->selectAll();
            QTest::keyClicks(dialog.Edit(column), value);
        }
    }
};

} // namespace

TEST_F(FillTasks, only_rows_that_may_not_change_marked_leave_nothing_to_fill)
{
    Open<TGridZdn>();
    MarkRow(2); // the "Аванс" of employee 1 is paid
    // The current row moves off the marked one, so the mark and the current row differ when the
    // command runs.
    ClickRow(1);
    list->NFillZdn()->trigger();
    EXPECT_EQ(dialogs_.MessageTexts(), QStringList{QStringLiteral("Нет разрешенных позиций для заполнения")});
    EXPECT_TRUE(opened.isEmpty());
    // The marks are gone after a refusal as well, not only after a successful filling.
    EXPECT_TRUE(list->Grid()->Marks().isEmpty());
}

TEST_F(FillTasks, filling_counts_the_marks_sets_the_ticked_columns_stamps_the_tasks_and_clears_the_marks)
{
    Open<TGridZdn>();
    // The ten rows are the eight added in SetUp and tasks 1 and 2; the caption below counts
    // against this number.
    ASSERT_EQ(Shown().size(), 10);
    MarkRow(11);
    MarkRow(12);
    MarkRow(2); // counted, but paid: left as it is
    QString caption;
    // The caption is copied out through the reference, because it is compared only after the
    // dialog has closed.
    Step(QStringLiteral("FormFillZdn"), [&caption](QDialog& dialog) {
        auto& fill = static_cast<TFormFillZdn&>(dialog);
        caption = fill.windowTitle();
        // Codes of different formats: no parameter can be set.
        EXPECT_FALSE(fill.Box(FillPPrc)->isEnabled());
        Fill(fill, FillCalced, QStringLiteral("77"));
        Fill(fill, FillKat, QStringLiteral("44"));
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("BtnOk")), Qt::LeftButton);
    });
    list->NFillZdn()->trigger();
    QApplication::processEvents();
    // The caption counts all three marks, the paid task 2 included, while the message counts only
    // the two rows that were changed.
    EXPECT_EQ(caption, QStringLiteral("Заполнение заданий. Отмечено 3 из 10."));
    EXPECT_EQ(dialogs_.MessageTexts(), QStringList{QStringLiteral("Заполнено позиций: 2")});
    // One ticked column writes two fields here: 77 goes into cSum and Calced becomes 1. Row 11 has
    // four parts, not five, because its FixSum is NULL and adds nothing to the text.
    EXPECT_EQ(Row(QStringLiteral("Calced, cSum, Kat, pSum, FixSum"), 11), QStringLiteral("1|77|44|5"));
    EXPECT_EQ(Row(QStringLiteral("Calced, cSum, Kat, pSum, FixSum"), 12), QStringLiteral("1|77|44|0|40"));
    // Both are stamped with this user and today.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM ZpZdn WHERE KeyZdn IN (11,12) AND UsrCode=%1"
                                   " AND ChgDate::date=CURRENT_DATE")
                        .arg(CurDatabase()->UserCode())),
              2);
    // The lone 0 is Calced; Kat and UsrCode are empty, so the paid row got neither the value nor
    // the stamp.
    EXPECT_EQ(Row(QStringLiteral("Calced, Kat, UsrCode"), 2), QStringLiteral("0"));
    EXPECT_TRUE(list->Grid()->Marks().isEmpty());
}

TEST_F(FillTasks, the_third_parameter_of_a_transfer_goes_into_its_fixed_sum)
{
    Open<TGridZdn>();
    MarkRow(12);
    Step(QStringLiteral("FormFillZdn"), [](QDialog& dialog) {
        auto& fill = static_cast<TFormFillZdn&>(dialog);
        // Only code 300 is marked here, so its parameter can be set, unlike with the mixed codes
        // 102 and 300 above.
        EXPECT_TRUE(fill.Box(FillPSum)->isEnabled());
        Fill(fill, FillPSum, QStringLiteral("123.5"));
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("BtnOk")), Qt::LeftButton);
    });
    list->NFillZdn()->trigger();
    QApplication::processEvents();
    // In the table pSum stays 0 and FixSum goes from 40 to 123.5, yet the grid's own pSum field,
    // read below, shows 123.5.
    EXPECT_EQ(Row(QStringLiteral("pSum, FixSum"), 12), QStringLiteral("0|123.5"));
    const int row = RowOf(12);
    EXPECT_DOUBLE_EQ(
        list->GetDataSet()->RowValue(row, list->GetDataSet()->FieldIndex(QStringLiteral("pSum"))).toDouble(), 123.5);
}

TEST_F(FillTasks, with_the_calculation_ticked_every_row_of_an_employee_whose_calculation_is_paid_stays)
{
    // Calculation 2 of employee 8 is the paid one, and it is also the number typed into the dialog
    // below.
    Exec(QStringLiteral("INSERT INTO ZpClcEmp(EmpCode, CalcMY, ClcID, VedCode) VALUES (8, DATE '2024-03-01', 2, 9)"));
    Open<TGridZdn>();
    for (int key : {11, 13, 14, 15})
        MarkRow(key);
    Step(QStringLiteral("FormFillZdn"), [](QDialog& dialog) {
        auto& fill = static_cast<TFormFillZdn&>(dialog);
        Fill(fill, FillClcID, QStringLiteral("2"));
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("BtnOk")), Qt::LeftButton);
    });
    list->NFillZdn()->trigger();
    QApplication::processEvents();
    EXPECT_EQ(dialogs_.MessageTexts(), QStringList{QStringLiteral("Заполнено позиций: 1")});
    // Tasks 13 to 15 of employee 8 stay in calculation 1 although that one is not the paid one:
    // the target decides. Only task 11 of employee 6 moves to 2.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(KeyZdn || ':' || ClcID, ',' ORDER BY KeyZdn) FROM ZpZdn"
                                    " WHERE KeyZdn IN (11,13,14,15)")),
              QStringLiteral("11:2,13:1,14:1,15:1"));
}

TEST_F(FillTasks, a_required_ticked_value_keeps_the_dialog_open)
{
    Open<TGridZdn>();
    MarkRow(13);
    bool stayed = false;
    Step(QStringLiteral("FormFillZdn"), [&stayed](QDialog& dialog) {
        auto& fill = static_cast<TFormFillZdn&>(dialog);
        Fill(fill, FillPodr, QString());
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("BtnOk")), Qt::LeftButton);
        // The result is 0 both before a dialog is finished and after a reject, so it is the
        // visibility that proves the dialog stayed open.
        stayed = dialog.isVisible() && dialog.result() == 0;
        // The dialog has to be closed by hand, or the trigger call below would not return.
        dialog.reject();
    });
    list->NFillZdn()->trigger();
    EXPECT_TRUE(stayed);
    EXPECT_EQ(dialogs_.MessageTexts(), QStringList{QStringLiteral("Не заполнено поле \"Подразделение\"")});
    EXPECT_EQ(Row(QStringLiteral("Podr"), 13), QString());
}
