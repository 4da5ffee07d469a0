/*
 * Opens the accounting window through its payroll command and checks its status line, its menus
 * and the report windows that the menu items bring up. Open() runs the command and hands back the
 * window, Choose() triggers an item by its object name, and a ModalDriver answers the filter
 * dialogs while the trigger call is still running. Results are then looked up among the
 * application's top-level widgets. The accounting window outlives being hidden, so a second Open()
 * shows the same object, and teardown has to delete it to give the next test a new one.
 */
#include "payroll/accounting/gui/menubuh.h"

#include "libmain/books/budgetref.h"
#include "libmain/util/dates.h"
#include "payroll/accounting/gui/formbuhini.h"
#include "payroll/accounting/gui/postinglist.h"
#include "payroll/accounting/reports/gui/anispbudwindow.h"
#include "payroll/accounting/reports/gui/bycosguwindow.h"
#include "payroll/accounting/reports/gui/gridprovoper.h"
#include "payroll/accounting/reports/gui/journalwindows.h"
#include "payroll/accounting/reports/gui/mainbookwindow.h"
#include "payroll/accounting/reports/gui/pivotwindows.h"
#include "payroll/core/payrollcommands.h"
#include "tests/libmain/forms/modaldriver.h"
#include "tests/payroll/accounting/reports/gui/reportwindowsfixture.h"
#include "tests/support/modalrunnerfor.h"
#include "tests/support/shots.h"

#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

namespace {

// The accounting window of the workstation, opened as "Бухгалтерия" →
// "Проводки" of the main menu opens it.
class AccountingWindowTest : public ReportWindows {
protected:
    void SetUp() override
    {
        ReportWindows::SetUp();
        // Taken after the base setup, so that teardown closes just the windows that came up during
        // the test itself.
        before_ = QApplication::topLevelWidgets();
    }
    void TearDown() override
    {
        // Whatever the run opened goes, the accounting window too.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (!before_.contains(w) && w->isVisible())
                w->close();
        // Closing leaves the object in place. Without the delete, the next test would get this
        // window back with its old status texts and menus.
        delete AccountingWindow(nullptr);
        // The budget code is global and outlives the window; the status line test sets it to 1.
        SetCurBudCode(0);
        ReportWindows::TearDown();
    }
    // "Бухгалтерия" → "Проводки".
    TmenuBuh& Open()
    {
        const TPayrollCommand* command = FindPayrollCommand(QStringLiteral("nProv"));
        // The ASSERT_ macros return without a value, so a function that returns a reference has to
        // use EXPECT_.
        EXPECT_NE(command, nullptr);
        (*command)(nullptr);
        QApplication::processEvents();
        TmenuBuh* window = AccountingWindow(nullptr);
        EXPECT_NE(qobject_cast<TmenuBuh*>(window), nullptr);
        EXPECT_TRUE(window->isVisible());
        return *window;
    }
    // The clerk chooses the item through its menu.
    static void Choose(TmenuBuh& window, const char* name)
    {
        QAction* item = window.Item(QString::fromLatin1(name));
        ASSERT_NE(item, nullptr) << name;
        // trigger() does nothing on a disabled action, so without this check a greyed item would
        // look like one that ran and opened nothing. A failed ASSERT_ leaves Choose() but not the
        // test that called it.
        ASSERT_TRUE(item->isEnabled()) << name;
        item->trigger();
        QApplication::processEvents();
    }
    // Hidden windows are skipped, so a report that was closed but still exists as an object does
    // not count as open.
    template <class W>
    static QList<W*> OpenWindows()
    {
        QList<W*> windows;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* window = qobject_cast<W*>(w); window && window->isVisible())
                windows << window;
        return windows;
    }
    QList<QWidget*> before_;
};

} // namespace

TEST_F(AccountingWindowTest, TheStatusLineShowsTheBudgetPeriodPlaceUserAndChart)
{
    TmenuBuh& window = Open();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Проводки"));
    EXPECT_EQ(window.StatusItem(QStringLiteral("StBudget"))->text(), QStringLiteral("Бюджет: Не определен"));
    // No balances stored yet: the period opens on 1 January of this year.
    EXPECT_EQ(window.StatusItem(QStringLiteral("StPeriod"))->text(),
              QStringLiteral("Расч.период: с 01.01.") + QString::number(Today().ToQDate().year()));
    EXPECT_TRUE(window.StatusItem(QStringLiteral("StPlace"))->text().startsWith(QStringLiteral("Раб.место: ")));
    EXPECT_EQ(window.StatusItem(QStringLiteral("StUser"))->text(), QStringLiteral("Пользователь: ") + CurLoginName());
    EXPECT_EQ(window.StatusItem(QStringLiteral("StPlan"))->text(), QStringLiteral(" План счетов: ПЛАН"));
    Shot(window, "menubuh");

    // The source row gives budget 1 its name. The balance row dated 01.01.2024 moves the start of
    // the period from this year's 1 January to that date.
    Exec(QStringLiteral(
        "INSERT INTO BuhSrcFin (Id, shifr, name) VALUES (1,'1','Городской бюджет') ON CONFLICT DO NOTHING;"
        "INSERT INTO buhost (Plan_Id, Path, DateClose, BudCode, DebBeg, CreBeg) VALUES"
        " ('ПЛАН','101.1','2024-01-01',1,1000,0)"));
    SetCurBudCode(1);
    // Showing the window again has to refresh the status line. The checks below go through the
    // first reference, which holds because Open() brings back the same object.
    window.hide();
    Open();
    EXPECT_EQ(window.StatusItem(QStringLiteral("StBudget"))->text(), QStringLiteral("Бюджет: Городской бюджет"));
    EXPECT_EQ(window.StatusItem(QStringLiteral("StPeriod"))->text(), QStringLiteral("Расч.период: с 01.01.2024"));
}

TEST_F(AccountingWindowTest, TheRuzBookIsOfferedOnceAndOnlyWhereTheDatabaseHasRuz)
{
    TmenuBuh& window = Open();
    // Adds 1 for every entry whose text is exactly "RUZ", so a repeated entry would show as 2.
    const auto count = [](TmenuBuh& w) {
        int n = 0;
        for (QAction* a : w.Menu(QStringLiteral("nBuhRefs"))->actions())
            n += a->text() == QStringLiteral("RUZ");
        return n;
    };
    EXPECT_EQ(count(window), 1);
    // Two rounds of hiding and showing: an entry added on every show would bring the count to 3.
    window.hide();
    Open();
    window.hide();
    Open();
    EXPECT_EQ(count(window), 1);

    // The menu of the existing window already has its entry, so the window must go before the
    // table does; the next Open() then builds its menu against the changed database.
    delete &window;
    Exec(QStringLiteral("DROP TABLE LwReg CASCADE"));
    EXPECT_EQ(count(Open()), 0) << "a new window over a database without RUZ";
}

TEST_F(AccountingWindowTest, TheTwoTurnoversByAccountAreTwoWindowsEachBroughtBackWhenChosenAgain)
{
    TmenuBuh& window = Open();
    // The clerk clicks into each field, types, and clicks "Применить".
    ModalDriver driver([](QDialog& dialog) {
        auto* filter = qobject_cast<TFormFltAcc*>(&dialog);
        ASSERT_NE(filter, nullptr);
        const auto type = [](QLineEdit* edit, const QString& text) {
            QTest::mouseClick(edit, Qt::LeftButton);
            edit->selectAll();
            QTest::keyClick(edit, Qt::Key_Delete);
            QTest::keyClicks(edit, text);
        };
        type(filter->EDateBeg(), QStringLiteral("01.02.2024"));
        type(filter->EDateEnd(), QStringLiteral("29.02.2024"));
        type(filter->EAcc(), QStringLiteral("101"));
        QTest::mouseClick(filter->BtnOk(), Qt::LeftButton);
    });
    Choose(window, "nBuhAccObor0");
    Choose(window, "nBuhAccObor1");
    // Both items open the same class and differ in Options.Analytics, so the class alone cannot
    // tell whether a window is already there for an item.
    const QList<TGridOborAcc*> both = OpenWindows<TGridOborAcc>();
    ASSERT_EQ(both.size(), 2);
    EXPECT_NE(both[0]->Options.Analytics, both[1]->Options.Analytics);
    EXPECT_EQ(driver.Runs(), 2);
    Choose(window, "nBuhAccObor0");
    Choose(window, "nBuhAccObor1");
    // The lists hold pointers, so equality means the same two objects and not two new windows of
    // the same kind.
    EXPECT_EQ(OpenWindows<TGridOborAcc>(), both);
    EXPECT_EQ(driver.Runs(), 2) << "no dialog for a window that is there";
}

TEST_F(AccountingWindowTest, TheJournalOrderOffersItsDialogAgainUntilItIsCancelled)
{
    TmenuBuh& window = Open();
    ModalDriver driver;
    // Set after construction because the drive asks the driver itself for its count. Runs()
    // includes the dialog now on screen: runs 1 and 2 are applied, run 3 sees 3 > 2 and is
    // cancelled, which gives three dialogs and two windows.
    driver.SetDrive([&](QDialog& dialog) {
        auto* filter = qobject_cast<TFormFltOrv*>(&dialog);
        ASSERT_NE(filter, nullptr);
        dialog.activateWindow();
        // The keys need an active dialog, and the report opened by the previous round may have
        // taken the activation.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        if (driver.Runs() > 2) {
            ModalDriver::Key(Qt::Key_Escape);
            return;
        }
        ModalDriver::Retype(filter->EDateBeg(), QStringLiteral("01.02.2024"));
        ModalDriver::Retype(filter->EDateEnd(), QStringLiteral("29.02.2024"));
        ModalDriver::Retype(filter->EFilter(), QStringLiteral("101"));
        ModalDriver::Key(Qt::Key_F2);
    });
    Choose(window, "nBuhOrvRep");
    EXPECT_EQ(driver.Runs(), 3);
    EXPECT_EQ(OpenWindows<TgridOrvrep>().size(), 2);
}

// The clerk walks every item of every menu; whatever each opens is closed
// again, and nothing fails on the way.
TEST_F(AccountingWindowTest, EveryItemOfTheMenusRunsAndClosesAgain)
{
    TmenuBuh& window = Open();
    ModalDriver driver;
    // Lists that an item runs modally are answered as cancelled at once, without being shown.
    SetModalRunnerFor<TFormDataSet>([](TFormDataSet&) { return int(QDialog::Rejected); });
    const QList<QAction*> items = window.CommandItems();
    QStringList names;
    for (QAction* item : items)
        names << item->objectName();
    for (const char* name : {"nBuhProvList", "nBuhAccObor0", "nBuhAnIspBud", "nBuhByCosgu", "nBuhOrvRep", "nBuhPlan",
                             "nBuhBudSel", "nBuhCbc", "nBuhExit"})
        EXPECT_TRUE(names.contains(QString::fromLatin1(name))) << name;
    // Memorial orders are not made here.
    EXPECT_FALSE(names.contains(QStringLiteral("nBuhMemOrd")));
    for (QAction* item : items) {
        // Exit closes the window the loop is working with, so it is chosen last, after the loop.
        if (item->objectName() == QLatin1String("nBuhExit"))
            continue;
        // Taken anew for each item, so that just the windows this item opened are closed before
        // the next one runs.
        const QList<QWidget*> open = QApplication::topLevelWidgets();
        item->trigger();
        QApplication::processEvents();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (!open.contains(w) && w->isVisible() && w != &window)
                w->close();
        QApplication::processEvents();
        EXPECT_TRUE(window.isVisible()) << item->objectName().toStdString();
    }
    // Messages of other kinds are allowed here; one of type Error fails the test with its text.
    for (const DialogCall& call : dialogs_.Calls())
        EXPECT_NE(call.type, TMsgDlgType::Error) << call.text.toStdString();
    Choose(window, "nBuhExit");
    EXPECT_FALSE(window.isVisible());
}
