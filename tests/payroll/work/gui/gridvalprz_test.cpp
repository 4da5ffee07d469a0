/*
 * Opens an employee's card on its characteristics page and checks which values the grid shows for
 * a month, how a value is added and what the history window lists. OpenPage reads the employee,
 * shows the card and stores the page's grid; Rows and PressPage work on that grid, so OpenPage has
 * to run first. Steps for the modal dialogs are registered before the button that opens them is
 * triggered, and the database is read afterwards.
 */
#include "payroll/work/gui/gridvalprz.h"

#include "libmain/comp/listoperations.h"
#include "libmain/comp/lwdbgrid.h"
#include "libmain/comp/monthyearedit.h"
#include "libmain/data/dataset.h"
#include "payroll/refs/zptablerecs.h"
#include "payroll/work/gui/empform.h"
#include "payroll/work/gui/formvalprz.h"
#include "tests/payroll/work/gui/przdata.h"

#include <QComboBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>

namespace {

// The characteristics page of employee 1's card in March 2024.
class EmpPrzPageTest : public PrzDataTest {
protected:
    void SetUp() override { PrzDataTest::SetUp(); }
    // The card was given a plain pointer to the employee record, so it is destroyed before the
    // record. LastPage is shared by all cards; the reset keeps the page chosen here from carrying
    // over to the next test.
    void TearDown() override
    {
        if (card)
            card->hide();
        card.reset();
        emp.reset();
        TEmpForm::LastPage() = -1;
        PrzDataTest::TearDown();
    }
    // Uses EXPECT because ASSERT can't be used in a function that returns a value; the result is
    // null if the card has no such page, and the tests assert on it.
    TGridValPrz* OpenPage(int key = 1)
    {
        emp = std::make_unique<TZpEmpRec>(QStringLiteral("PayDb"));
        EXPECT_TRUE(emp->ReadByKey(key));
        card = std::make_unique<TEmpForm>();
        card->InitCard(kOpChange, emp.get());
        card->show();
        card->PageControl()->setCurrentIndex(TEmpForm::PagePrz);
        QApplication::processEvents();
        page = card->findChild<TGridValPrz*>();
        return page;
    }
    // "name date value" of each row, as the grid shows them.
    QStringList Rows()
    {
        QStringList rows;
        TLwDataSet* data = page->GetDataSet();
        for (int row = 0; row < data->RowCount(); ++row) {
            // DisplayText reads the current row, so the cursor is moved and stays on the last row
            // afterwards. A test that depends on the row under the cursor must press its button
            // before calling this.
            data->SetCurrentRow(row);
            rows << data->DisplayText(QStringLiteral("Name")).trimmed() + u' '
                        + data->DisplayText(QStringLiteral("BegDate")) + u' '
                        + data->DisplayText(QStringLiteral("Val"));
        }
        return rows;
    }
    // trigger() does nothing on a disabled action, so the check turns a silent miss into a
    // failure.
    void PressPage(const char* button)
    {
        QAction* action = page->Button(QString::fromLatin1(button));
        ASSERT_TRUE(action && action->isEnabled()) << button;
        action->trigger();
        QApplication::processEvents();
    }

    std::unique_ptr<TZpEmpRec> emp;
    std::unique_ptr<TEmpForm> card;
    // Owned by the card and valid only as long as the card lives.
    TGridValPrz* page = nullptr;
};

} // namespace

// The page is moved from March to February and back. "Стаж", stopped on 1 February, shows only in
// February and is absent from both March lists.
TEST_F(EmpPrzPageTest, the_page_shows_the_values_in_force_at_the_month_start_and_those_begun_in_it)
{
    ASSERT_TRUE(OpenPage());
    EXPECT_EQ(page->Mode(), 1);
    EXPECT_EQ(Rows(),
              (QStringList{"Оклад 01.01.2024 10000,00", "Оклад 20.03.2024 12000,00", "Совместитель 01.05.2023 Да"}));
    // February: the salary of January, and the length of service stopped
    // in February shows as taken off.
    page->SetPeriodDate(TDateTime::FromDate(2024, 2, 1));
    page->PeriodChanged();
    EXPECT_EQ(Rows(),
              (QStringList{"Оклад 01.01.2024 10000,00", "Совместитель 01.05.2023 Да", "Стаж 01.02.2024 снята"}));
    // A value begun on the first day of the month replaces the one carried.
    Exec(QStringLiteral("INSERT INTO ZpValPrz (DefCode, RecCode, Spr, Fmt, BegDate, NumVal) VALUES (1, 1, 3, 0, DATE "
                        "'2024-03-01', 11000)"));
    // The salary of 01.01 was in force until the new row of 01.03; it disappears because the new
    // one already holds at the month start. The salary of 20.03 stays, as it begins within the
    // month.
    page->SetPeriodDate(TDateTime::FromDate(2024, 3, 1));
    page->PeriodChanged();
    EXPECT_EQ(Rows(),
              (QStringList{"Оклад 01.03.2024 11000,00", "Оклад 20.03.2024 12000,00", "Совместитель 01.05.2023 Да"}));
}

// No row is clicked, so the cursor stands where the page put it, on the salary. The dialog gets
// only a number and a date, typed as bare digits: 25032024 is 25.03.2024.
TEST_F(EmpPrzPageTest, a_value_added_on_the_page_is_the_employees_and_of_the_characteristic_under_the_cursor)
{
    ASSERT_TRUE(OpenPage());
    Step(QStringLiteral("FormValPrz"), [](QDialog& dialog) {
        TypeLine(dialog, "eNumVal", QStringLiteral("13000,5"));
        TypeLine(dialog, "eBegDate", QStringLiteral("25032024"));
        QTest::mouseClick(static_cast<TChildFormAvto&>(dialog).BtnOk(), Qt::LeftButton);
    });
    PressPage("BtnAdd");
    EXPECT_EQ(opened, QStringList{QStringLiteral("FormValPrz")});
    EXPECT_EQ(Values(1, 1), QStringLiteral("01.01.2024=10000.00;20.03.2024=12000.00;25.03.2024=13000.50"));
    // Spr and Fmt were not entered in the dialog, so they must have been filled in by the program.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT concat_ws('|', Spr, Fmt) FROM ZpValPrz WHERE NumVal=13000.5")),
              QStringLiteral("3|0"));
    EXPECT_TRUE(Rows().contains(QStringLiteral("Оклад 25.03.2024 13000,50"))) << Rows().join(u'/').toStdString();
}

TEST_F(EmpPrzPageTest, the_history_lists_every_value_of_the_characteristic_under_the_cursor)
{
    ASSERT_TRUE(OpenPage());
    QStringList shown;
    QString title;
    // Without the table the loop doesn't run and the empty list fails the comparison below instead
    // of crashing.
    Step(QStringLiteral("FormPrzHistory"), [&](QDialog& dialog) {
        title = dialog.windowTitle();
        auto* table = dialog.findChild<QTableWidget*>(QStringLiteral("Rows"));
        for (int row = 0; table && row < table->rowCount(); ++row)
            shown << table->item(row, 0)->text() + u' ' + table->item(row, 1)->text();
        dialog.reject();
    });
    PressPage("BtnHistory");
    EXPECT_EQ(title, QStringLiteral("История характеристики \"Оклад\""));
    // The history writes numbers with a decimal point, while the grid of the page uses a comma.
    EXPECT_EQ(shown, (QStringList{"с 01.01.2024 10000.00", "с 20.03.2024 12000.00"}));
}
