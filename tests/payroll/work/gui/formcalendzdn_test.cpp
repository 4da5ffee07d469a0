/*
 * Checks the yearly calendar of one employee's tasks and the month view opened from it, by sending
 * keys and clicks to the real widgets and reading back what their cells hold. SetUp fills the
 * database, starts the main window, reads the employee's record and opens the page on it, and the
 * tests then work through that page. The day states they expect are 2 outside the employment, 1
 * for an unworked day, 0 for another employed day and -1 for a date that does not exist. Windows
 * opened from the page are answered by a runner or driver installed before the click that opens
 * them.
 */
#include "payroll/work/gui/formcalendzdn.h"

#include "libmain/comp/monthyearedit.h"
#include "libmain/forms/formdataset.h"
#include "payroll/core/zpsections.h"
#include "payroll/refs/zptablerecs.h"
#include "payroll/work/gui/gridzdn.h"
#include "payroll/work/gui/mainform.h"
#include "tests/libmain/forms/modaldriver.h"
#include "tests/payroll/work/wgbkstart.h"
#include "tests/support/modalrunnerfor.h"
#include "tests/support/typetext.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

namespace {

// Employee 500 of place 1 worked from 11 to 19 March 2024 (dismissed on the
// 20th). His closed calculation of March holds a vacation (code 120) of 5 to
// 13 March of budget 1 (task 41) and one of 15 to 16 March of budget 2 (task
// 42); the payroll counts codes 120 and 130 as unworked days.
class TaskCalendars : public WgbkStartTest {
protected:
    void SetUp() override
    {
        WgbkStartTest::SetUp();
        // Tasks 41 and 42 are written with explicit keys, which do not advance the sequence behind
        // KeyZdn; setval moves it to 100, so a key generated later starts at 101 and cannot
        // collide with them. The end dates count differently: the employee's 20 March is already
        // outside the employment, while task 41's 13 March is still an unworked day.
        db_.Connection().Exec(QStringLiteral(
            "INSERT INTO ZpHClnd (ID, Shifr, Name) VALUES (1, 'П', 'Пятидневка');"
            "INSERT INTO BuhSrcFin (Id, shifr, name) VALUES (1, '1', 'Бюджет'), (2, '2', 'Внебюджет');"
            "INSERT INTO ZpNu (Code, NuType, Name) VALUES (120, 1, 'Отпуск'), (130, 1, 'Больничный');"
            "INSERT INTO ZpOtpSet (NuCode) VALUES (120); INSERT INTO ZpBolSet (NuCode) VALUES (130);"
            "INSERT INTO ZpEmp (KeyEmp, MainSpr, MainCode, TabNum, Fio, Place, BegDate, EndDate, Clndr, Bud) VALUES"
            " (500, 3, 50, '001', 'Орлов Пётр Андреевич', 1, DATE '2024-03-11', DATE '2024-03-20', 1, 1);"
            "INSERT INTO ZpClcEmp (EmpCode, CalcMY, ClcID, VedCode) VALUES (500, '2024-03-01', 1, 9);"
            "INSERT INTO ZpZdn (KeyZdn, EmpCode, NuCode, CalcMY, RepMY, ClcID, BegDate, EndDate, Bud) VALUES"
            " (41, 500, 120, '2024-03-01', '2024-03-01', 1, '2024-03-05', '2024-03-13', 1),"
            " (42, 500, 120, '2024-03-01', '2024-03-01', 1, '2024-03-15', '2024-03-16', 2);"
            "SELECT setval(pg_get_serial_sequence('zpzdn', 'keyzdn'), 100)"));
        Remember(1, 1);
        PrepareArm();
        main_ = std::make_unique<TMainForm>();
        // A failed ASSERT ends SetUp here with the record and the page still null. TearDown runs
        // even then, so it must cope with a half-built fixture.
        ASSERT_TRUE(main_->StartArm());
        // Both codes count as unworked but only 120 has tasks here, so each 1 the tests expect
        // comes from a vacation. The codes are set before the page opens, so its first showing
        // already has them.
        GetNUSection()->FieldByName(QStringLiteral("ClndOutSet"))->SetAsText(QStringLiteral("120,130"));
        rec_ = std::make_unique<TZpEmpRec>(GetCurDatabaseName());
        ASSERT_TRUE(rec_->ReadByKey(500));
        page_ = std::make_unique<TFormCalendZdn>();
        // The page gets a bare pointer while the fixture keeps ownership, so the record has to
        // outlive the page.
        page_->OpenWith(kOpView, rec_.get());
        page_->show();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        // A runner set by a test captures that test's locals by reference; they are gone by now,
        // so it is dropped before any window is closed.
        SetModalRunner(nullptr);
        page_.reset();
        rec_.reset();
        if (main_) {
            main_->FinishArm();
            main_.reset();
        }
        WgbkStartTest::TearDown();
    }
    // The state of day d of month m as the year page holds it.
    int State(int m, int d) const
    {
        // Days are rows and each month takes two columns, with January's state in column 2. 10
        // March is therefore row 9, column 2 + 2 * 2 = 6.
        QTableWidgetItem* item = page_->Grid()->item(d - 1, 2 + (m - 1) * 2);
        // -99 lies outside the states the tests expect, so a missing cell fails the comparison
        // instead of passing for a working day (0) or a date that does not exist (-1).
        return item ? item->data(Qt::UserRole).toInt() : -99;
    }
    void DoubleClick(int m, int d)
    {
        QTableWidget* grid = page_->Grid();
        QTableWidgetItem* item = grid->item(d - 1, 2 + (m - 1) * 2);
        // The cell's rectangle is relative to the viewport, so it is taken only after scrolling
        // has brought the cell into view.
        grid->scrollToItem(item);
        const QPoint at = grid->visualItemRect(item).center();
        // The plain click makes the cell the pressed and current one before the double click
        // arrives.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
        QApplication::processEvents();
    }

    // Members are destroyed in reverse order, so this order also lets the page go before the
    // record and the record before the main window.
    std::unique_ptr<TMainForm> main_;
    std::unique_ptr<TZpEmpRec> rec_;
    std::unique_ptr<TFormCalendZdn> page_;
};

} // namespace

TEST_F(TaskCalendars, the_year_shows_the_employment_and_the_unworked_days_of_the_chosen_budget)
{
    EXPECT_EQ(page_->EYear()->GetYear(), 2024);
    EXPECT_EQ(page_->EBudCode()->currentData().toInt(), 1) << "the employee's budget";
    EXPECT_EQ(State(3, 10), 2) << "before hiring";
    EXPECT_EQ(State(3, 11), 1) << "the hiring day, on vacation";
    EXPECT_EQ(State(3, 14), 0);
    EXPECT_EQ(State(3, 15), 0) << "a vacation of another budget";
    EXPECT_EQ(State(3, 19), 0);
    EXPECT_EQ(State(3, 20), 2) << "the dismissal day";
    EXPECT_EQ(State(2, 29), 2) << "the leap day, before hiring";
    EXPECT_EQ(State(2, 30), -1);
    EXPECT_EQ(State(4, 31), -1);

    // Another budget: the employee was never of it.
    page_->EBudCode()->setFocus();
    // The list runs 0, 1, 2: one Down goes from budget 1 to 2, and the two Ups below go back
    // through 1 to 0.
    QTest::keyClick(page_->EBudCode(), Qt::Key_Down);
    ASSERT_EQ(page_->EBudCode()->currentData().toInt(), 2);
    EXPECT_EQ(State(3, 11), 2);
    EXPECT_EQ(State(3, 14), 2);
    // No budget: the vacations of every budget.
    QTest::keyClick(page_->EBudCode(), Qt::Key_Up);
    QTest::keyClick(page_->EBudCode(), Qt::Key_Up);
    ASSERT_EQ(page_->EBudCode()->currentData().toInt(), 0);
    EXPECT_EQ(State(3, 11), 1);
    EXPECT_EQ(State(3, 14), 0);
    EXPECT_EQ(State(3, 15), 1);
}

TEST_F(TaskCalendars, a_common_year_has_no_february_29_to_31)
{
    QWidget* year = page_->EYear()->YearEdit();
    year->setFocus();
    // The old year is selected so that typing replaces it; Return then commits the new one.
    QTest::keyClick(year, Qt::Key_A, Qt::ControlModifier);
    TypeText(year, QStringLiteral("2023"));
    QTest::keyClick(year, Qt::Key_Return);
    QApplication::processEvents();
    ASSERT_EQ(page_->EYear()->GetYear(), 2023);
    for (int d = 29; d <= 31; ++d)
        EXPECT_EQ(State(2, d), -1) << d;
    EXPECT_EQ(State(2, 28), 2);
}

TEST_F(TaskCalendars, an_unworked_day_opens_its_tasks_and_a_day_outside_the_employment_opens_none)
{
    QList<int> shown;
    int runs = 0;
    // The runner answers in place of the user: it shows the list, copies the task keys and returns
    // Rejected, so no choice is made.
    SetModalRunnerFor<TFormDataSet>([&](TFormDataSet& list) {
        ++runs;
        auto* tasks = qobject_cast<TGridEmpZdn*>(&list);
        EXPECT_NE(tasks, nullptr);
        list.show();
        QApplication::processEvents();
        TLwDataSet* data = list.GetDataSet();
        EXPECT_NE(data, nullptr);
        // ASSERT cannot be used in a lambda that returns a value, so the null case leaves by hand.
        if (!data)
            return int(QDialog::Rejected);
        const int key = data->FieldIndex(QStringLiteral("KeyZdn"));
        for (int row = 0; row < data->RowCount(); ++row)
            shown << data->RowValue(row, key).toInt();
        list.hide();
        return int(QDialog::Rejected);
    });
    DoubleClick(3, 10);
    EXPECT_EQ(runs, 0) << "before hiring";
    DoubleClick(3, 14);
    EXPECT_EQ(runs, 0) << "a working day";
    // 12 March lies within task 41 (5 to 13 March) and outside task 42 (15 to 16 March), so only
    // key 41 is listed.
    DoubleClick(3, 12);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(shown, QList<int>{41});
}

TEST_F(TaskCalendars, the_month_view_shows_the_weeks_of_the_month_with_the_codes_of_its_unworked_days)
{
    QTableWidget* grid = page_->Grid();
    // Column 5 belongs to March, so the current cell tells the button which month to show.
    grid->setCurrentCell(0, 5); // a day of March
    std::vector<std::array<TMonthCell, 7>> weeks;
    QStringList headers;
    ModalDriver driver([&](QDialog& dialog) {
        auto* view = qobject_cast<TFormMonthZdn*>(&dialog);
        ASSERT_NE(view, nullptr);
        // The weeks are copied because the view is not to be used after the dialog has closed.
        weeks = view->Weeks();
        for (int c = 0; c < view->Grid()->columnCount(); ++c)
            headers << view->Grid()->horizontalHeaderItem(c)->text();
        dialog.reject();
    });
    QTest::mouseClick(page_->BtnMonth(), Qt::LeftButton);
    EXPECT_EQ(headers.value(0), QStringLiteral("Понедельник"));
    EXPECT_EQ(headers.value(6), QStringLiteral("Воскресенье"));
    // 1 March 2024 is a Friday: four blank cells and 31 days fill exactly 35 cells, or five weeks.
    // The third week's Monday is cell 14, hence day 14 - 4 + 1 = 11.
    ASSERT_EQ(weeks.size(), 5u);
    EXPECT_EQ(weeks[0][4].Day, 1); // a Friday
    EXPECT_EQ(weeks[0][4].State, 2);
    EXPECT_EQ(weeks[2][0].Day, 11);
    EXPECT_EQ(weeks[2][0].State, 1);
    EXPECT_EQ(weeks[2][0].Codes, QStringLiteral("120"));
    EXPECT_EQ(weeks[2][0].Kind, 2);
    EXPECT_EQ(weeks[2][2].State, 1);
    EXPECT_EQ(weeks[2][3].State, 0);
}
