/*
 * Plays the wizard that changes an employee's characteristics, from opening to writing, and then
 * reads the database to see what was stored. Each test puts the clerk's clicks into play, which
 * runs while the wizard is open, inside AddOrder or StepInput; what it copies into locals is
 * checked once that call is back. ToggleRow and Shown reach the grids by name, and Values() turns
 * the stored characteristics into one string to compare. Between them the tests cover ending,
 * adding and changing a value, an unknown employee, a failing insert and the entry from the list
 * of orders.
 */
#include "payroll/work/gui/formwizchangechar.h"

#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "payroll/work/gui/przeditgrid.h"
#include "payroll/work/gui/wizcharsteps.h"
#include "tests/payroll/work/gui/orderwizardtest.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

namespace {

// Employee 8 (Орлов) holds "Надбавка" 15 and "Дата аттестации" since 2023;
// the template 6 of changes of characteristics proposes "Надбавка" 25,
// "Дата аттестации" 01.03.2024 and "Стаж в отрасли", and task 102 with 300.
// The clerk opens "Добавить приказ" for card 8 and chooses "Изменение
// характеристик"; the wizard is played by the test.
class WizChangeCharTest : public OrderWizardTest<TFormWizChangeChar, 6> {
protected:
    void SetUp() override
    {
        OrderWizardTest::SetUp();
        // Template rows of Kind 0 carry characteristics and the one of Kind 1 a task. The employee
        // already has values for 5 and 6 but none for 7, so 7 turns up on the step that adds and
        // the other two on the step that changes. The old values start on 2023-01-01, well before
        // the order, so rows the order writes stand out by date.
        Exec(QStringLiteral(
            "INSERT INTO ZpDocsTemplateHdr (ID, Kind, Name, Podr, Kat, GrpCode, VidOpl) VALUES"
            " (6, 6, 'Изменение', 0, 0, 0, 0);"
            "INSERT INTO ZpDocsTemplateLst (HdrCode, Kind, PrzCode, IntVal, NumVal, StrVal, DateVal) VALUES"
            " (6, 0, 5, 0, 25, '', NULL), (6, 0, 6, 0, 0, '', DATE '2024-03-01'), (6, 0, 7, 0, 0, '', NULL);"
            "INSERT INTO ZpDocsTemplateLst (HdrCode, Kind, NUCode, ClcID, pPrc, pDays, pSum, cSum, Calced) VALUES"
            " (6, 1, 102, 1, 0, 0, 300, 0, 0);"
            "INSERT INTO ZpValPrz (DefCode, Spr, Fmt, RecCode, NumVal, DateVal, BegDate) VALUES"
            " (5, 3, 0, 8, 15, NULL, DATE '2023-01-01'), (6, 3, 1, 8, 0, DATE '2022-11-20', DATE '2023-01-01');"));
    }
    void FillOrder()
    {
        Type("eRegNum", QStringLiteral("6-х"));
        Type("eRegDate", QStringLiteral("11.03.2024"));
        Type("eBegDate", QStringLiteral("12.03.2024"));
    }
    // Double-clicks the value of the row of the grid named name.
    void ToggleRow(const char* grid, const QString& name)
    {
        auto* view = Find<QTableView>(wizard, QString::fromLatin1(grid));
        if (!view)
            return;
        for (int row = 0; row < view->model()->rowCount(); ++row) {
            if (view->model()->index(row, 0).data().toString() != name)
                continue;
            // Column 0 holds the name and column 2 the value; a plain click goes to the cell first
            // and the double-click then lands on the same spot.
            const QModelIndex index = view->model()->index(row, 2);
            QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->visualRect(index).center());
            QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->visualRect(index).center());
            QApplication::processEvents();
            return;
        }
        // Reached only when no row has the name, since a match returns above; the test then fails
        // naming the row instead of showing a puzzling value later.
        ADD_FAILURE() << "no row " << name.toStdString();
    }
    QStringList Shown(const char* grid)
    {
        QStringList rows;
        auto* view = Find<QTableView>(wizard, QString::fromLatin1(grid));
        // A grid that was not found gives an empty list, because the condition tests view before
        // its model is used. A row reads as name=value.
        for (int row = 0; view && row < view->model()->rowCount(); ++row)
            rows << view->model()->index(row, 0).data().toString() + u'='
                        + view->model()->index(row, 2).data().toString();
        return rows;
    }
    QString Values()
    {
        // concat_ws leaves out NULL arguments, which would shift the later fields, so a missing
        // value is written as a dash. The last field is t when the row carries an order's key.
        // Ordering by ID keeps the seeded rows first; the first of them reads
        // 5|15|-|-|2023-01-01|f.
        return Scalar(QStringLiteral("SELECT string_agg(concat_ws('|', DefCode, COALESCE(NumVal::text,'-'),"
                                     " COALESCE(DateVal::text,'-'), COALESCE(IntVal::text,'-'), BegDate,"
                                     " COALESCE(OrdCode,0)<>0), ',' ORDER BY ID) FROM ZpValPrz"));
    }
};

} // namespace

TEST_F(WizChangeCharTest, only_ending_skips_the_add_and_change_steps_and_a_marked_row_ends_the_value)
{
    QString fio;
    QStringList stopRows;
    play = [&] {
        fio = Find<QLabel>(wizard, QStringLiteral("lEmpFio"))->text();
        FillOrder();
        // The box starts ticked, so this click clears it; with cbStop ticked instead, the first
        // Next leads straight to the step that ends values.
        Click(Find<QCheckBox>(wizard, QStringLiteral("cbChange")));
        Click(Find<QCheckBox>(wizard, QStringLiteral("cbStop")));
        Press(QWizard::NextButton);
        ASSERT_EQ(wizard->currentId(), TFormWizChangeChar::StepStop);
        // Added by hand because the test itself moved to this page; GoToTheEnd notes the pages it
        // moves on to.
        passed << wizard->currentPage()->subTitle();
        // The number counts the steps shown, so this page is the second although the add and
        // change steps lie before it.
        EXPECT_EQ(wizard->currentPage()->title(), QStringLiteral("Шаг № 2"));
        ToggleRow("GridPrzStop", QStringLiteral("Надбавка"));
        stopRows = Shown("GridPrzStop");
        GoToTheEnd();
        Finish();
        EXPECT_FALSE(wizard->isVisible());
    };
    EXPECT_TRUE(AddOrder(8));
    EXPECT_EQ(opened, (QStringList{QStringLiteral("FormAddDoc"), QStringLiteral("FormWizChangeChar")}));
    EXPECT_EQ(fio, QStringLiteral("Орлов Пётр Андреевич"));
    EXPECT_EQ(passed, (QStringList{QStringLiteral("Снятие дополнительных характеристик"), QStringLiteral("Задания"),
                                   QStringLiteral("Добавление заданий и признаков")}));
    EXPECT_EQ(stopRows, (QStringList{QStringLiteral("Надбавка=Да"), QStringLiteral("Дата аттестации=Нет")}));
    // "Да" writes a value row with no value from the order's start; "Нет" nothing.
    EXPECT_EQ(Values(), QStringLiteral("5|15|-|-|2023-01-01|f,6|0|2022-11-20|-|2023-01-01|f,5|-|-|-|2024-03-12|t"));
    const QString ord = Scalar(QStringLiteral("SELECT ID FROM ZpDocs"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT concat_ws('|', Kind, RegNum, BegDate) FROM ZpDocs")),
              QStringLiteral("6|6-х|2024-03-12"));
    // The date alone picks the new row, as the seeded ones start in 2023. The text and YMDDate
    // have to be NULL too, so that nothing on the row passes for a value.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT concat_ws('|', StrVal IS NULL, YMDDate IS NULL, Fmt, OrdCode=%1)"
                                    " FROM ZpValPrz WHERE BegDate=DATE '2024-03-12'")
                         .arg(ord)),
              QStringLiteral("t|t|0|t"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(concat_ws('|', EmpCode, NuCode, pSum), ',') FROM ZpZdn"
                                    " WHERE OrdCode=%1")
                         .arg(ord)),
              QStringLiteral("8|102|300"));
}

TEST_F(WizChangeCharTest, adding_and_changing_write_the_template_values_the_clerk_kept)
{
    QStringList addRows, changeRows;
    QString historyTitle;
    QStringList history;
    // Reads the dialog that btnHistory opens while it is still up. Without a table named Rows the
    // list stays empty, which the size check below reports.
    other = [&](QDialog& dialog) {
        historyTitle = dialog.windowTitle();
        if (auto* rows = dialog.findChild<QTableWidget*>(QStringLiteral("Rows")))
            for (int row = 0; row < rows->rowCount(); ++row)
                history << rows->item(row, 0)->text() + u'=' + rows->item(row, 1)->text();
    };
    play = [&] {
        FillOrder();
        Click(Find<QCheckBox>(wizard, QStringLiteral("cbAdd")));
        Press(QWizard::NextButton);
        ASSERT_EQ(wizard->currentId(), TFormWizChangeChar::StepAdd);
        addRows = Shown("GridPrzAdd");
        Press(QWizard::NextButton);
        ASSERT_EQ(wizard->currentId(), TFormWizChangeChar::StepChange);
        changeRows = Shown("GridPrzChange");
        // "История" of the selected characteristic: its values for the employee.
        auto* view = Find<QTableView>(wizard, QStringLiteral("GridPrzChange"));
        // Selects row 0, which is "Надбавка", so that the history button has a characteristic to
        // work on; the expected window title carries that name.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                          view->visualRect(view->model()->index(0, 0)).center());
        Click(wizard->currentPage()->findChild<QPushButton*>(QStringLiteral("btnHistory")));
        // Back and forth keeps what the pages hold.
        Press(QWizard::BackButton);
        Press(QWizard::NextButton);
        EXPECT_EQ(Shown("GridPrzChange"), changeRows);
        GoToTheEnd();
        Finish();
    };
    EXPECT_TRUE(AddOrder(8));
    // A length of service without its date is proposed empty.
    EXPECT_EQ(addRows, QStringList{QStringLiteral("Стаж в отрасли=")});
    // The proposals are the template's and not the stored values: 25 instead of 15, and 01.03.2024
    // instead of 20.11.2022.
    EXPECT_EQ(changeRows, (QStringList{QStringLiteral("Надбавка=25"), QStringLiteral("Дата аттестации=01.03.2024")}));
    EXPECT_EQ(historyTitle, QStringLiteral("История характеристики \"Надбавка\""));
    // Stops the test on a wrong size, since first() must not be called on an empty list.
    ASSERT_EQ(history.size(), 1) << history.join(u',').toStdString();
    EXPECT_TRUE(history.first().startsWith(QStringLiteral("с 01.01.2023=15"))) << history.first().toStdString();
    // The empty length of service is not written.
    EXPECT_EQ(Values(), QStringLiteral("5|15|-|-|2023-01-01|f,6|0|2022-11-20|-|2023-01-01|f,"
                                       "5|25|-|0|2024-03-12|t,6|0|2024-03-01|0|2024-03-12|t"));
}

TEST_F(WizChangeCharTest, the_employee_is_required_and_a_failing_insert_leaves_the_database_as_before)
{
    // The trigger refuses rows in ZpZdn, so the insert of the template's task 102 fails while the
    // order is being written, and nothing of the order may remain.
    Exec(QStringLiteral("CREATE FUNCTION NoNewTasks() RETURNS trigger LANGUAGE plpgsql AS"
                        " $$ BEGIN RAISE EXCEPTION 'задания не принимаются'; END $$;"
                        "CREATE TRIGGER NoNewTasks BEFORE INSERT ON ZpZdn FOR EACH ROW EXECUTE FUNCTION NoNewTasks()"));
    const QString values = Values();
    play = [&] {
        FillOrder();
        Type("eEmp", QStringLiteral("777"));
        Press(QWizard::NextButton);
        EXPECT_EQ(wizard->currentId(), TFormWizChangeChar::StepOrder);
        EXPECT_TRUE(dialogs_.MessageTexts().contains(QStringLiteral("Работник не найден")));
        Type("eEmp", QStringLiteral("8"));
        GoToTheEnd();
        Finish();
        EXPECT_TRUE(wizard->isVisible());
        EXPECT_EQ(wizard->currentId(), TFormWizChangeChar::StepFinish);
        QTest::keyClick(wizard, Qt::Key_F10);
        EXPECT_FALSE(wizard->isVisible());
    };
    // AddOrder answers true even though nothing was stored, so the outcome has to be read from the
    // tables.
    EXPECT_TRUE(AddOrder(8));
    EXPECT_TRUE(Told(QStringLiteral("задания не принимаются"))) << dialogs_.MessageTexts().join(u'\n').toStdString();
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM ZpDocs")), 0);
    EXPECT_EQ(Values(), values);
}

// No employee comes along from the list, so the clerk types the card's key; no dialog asks for the
// kind either, which is why opened holds the wizard alone.
TEST_F(WizChangeCharTest, step_input_of_the_list_of_changes_runs_the_wizard_and_lists_the_new_order)
{
    play = [&] {
        FillOrder();
        Type("eEmp", QStringLiteral("8"));
        EXPECT_EQ(Find<QLabel>(wizard, QStringLiteral("lEmpFio"))->text(), QStringLiteral("Орлов Пётр Андреевич"));
        GoToTheEnd();
        Finish();
    };
    EXPECT_EQ(StepInput(), 1);
    EXPECT_EQ(opened, QStringList{QStringLiteral("FormWizChangeChar")});
    // The template's 7 is missing because cbAdd was not ticked. The 0 beside 6 is its NumVal, as
    // its value is a date. The subquery would make the statement fail if there were two orders of
    // kind 6.
    EXPECT_EQ(
        Scalar(QStringLiteral("SELECT string_agg(concat_ws('|', DefCode, NumVal), ',' ORDER BY DefCode) FROM ZpValPrz"
                              " WHERE OrdCode=(SELECT ID FROM ZpDocs WHERE Kind=6)")),
        QStringLiteral("5|25,6|0"));
}
