/*
 * Checks the trial balance window: its rows, expanding an account into its sub-accounts, opening
 * another report for the current row, and the width of the balance kind column. Each test has a
 * ModalDriver answer the filter dialog through Plain(), runs Execute(), and then works on the
 * visible grid. GoTo() makes a row current first, because both the expand button and the reports
 * menu act on the current row's account.
 */
#include "payroll/accounting/reports/gui/trialwindows.h"

#include "libmain/comp/lwdbgrid.h"
#include "libmain/comp/lweditcustom.h"
#include "libmain/data/dataset.h"
#include "payroll/accounting/reports/gui/accountwindows.h"
#include "tests/libmain/forms/modaldriver.h"
#include "tests/payroll/accounting/reports/gui/reportwindowsfixture.h"
#include "tests/support/listclicks.h"
#include "tests/support/shots.h"

#include <QCheckBox>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

#include <memory>

namespace {

class TrialWindows : public ReportWindows {
protected:
    // The clerk asks for February 2024 without breakdowns.
    static void Plain(QDialog& dialog, const QString& acc)
    {
        auto* filter = qobject_cast<TFormFltBuhObor*>(&dialog);
        ASSERT_NE(filter, nullptr);
        TypePeriodAndAccount(dialog, acc);
        // The fixture starts the shared options with ByCosgu on, so a box may come up checked.
        // Tick() toggles, hence the check before it.
        for (QCheckBox* box : {filter->EByCbc(), filter->EByCosgu()})
            if (box->isChecked())
                Tick(box);
        Apply();
    }
    // Cuts each row down to account and name, such as "101|Основные средства". The total row has
    // no account, so its text starts with the separator.
    static QStringList Paths(TGridObor& window)
    {
        QStringList paths;
        for (const QString& row : ListRowTexts(window))
            paths << row.section(u'|', 0, 1);
        return paths;
    }
    static void GoTo(TGridObor& window, const QString& path)
    {
        int row = -1;
        const QStringList paths = Paths(window);
        // The separator closes the account: "101|" finds the row of 101 and passes over
        // "101.1|Здания". The first match ends the search.
        for (int i = 0; i < paths.size() && row < 0; ++i)
            if (paths[i].startsWith(path + u'|'))
                row = i;
        ASSERT_GE(row, 0) << path.toStdString();
        ClickListRow(window, row);
    }
    static void PressExpand(TGridObor& window)
    {
        QWidget* button = nullptr;
        // widgetForAction() gives null for a bar that does not hold the action. If no toolbar has
        // it, the search below goes by the button's text instead.
        for (QToolBar* bar : window.findChildren<QToolBar*>())
            if (QWidget* w = bar->widgetForAction(window.NExpand()))
                button = w;
        if (!button)
            for (QAbstractButton* b : window.findChildren<QAbstractButton*>())
                if (b->text() == QStringLiteral("Развернуть"))
                    button = b;
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        QApplication::processEvents();
    }
};

} // namespace

TEST_F(TrialWindows, TheTopLevelAccountsComeWithTheirTotalAndExpandIntoTheirSubAccounts)
{
    ModalDriver driver([](QDialog& dialog) { Plain(dialog, QString()); });
    TGridObor window;
    window.IsChild = true;
    window.Execute();
    ASSERT_NE(qobject_cast<TGridObor*>(&window), nullptr);
    ASSERT_TRUE(window.isVisible());
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Сводная сальдо-оборотная ведомость за февраль 2024 г."));
    // 401 has no posting of the clerk's RUZ: it goes.
    EXPECT_EQ(Paths(window), (QStringList{"101|Основные средства", "302|Расчеты", "|ИТОГО :"}));
    EXPECT_EQ(window.NExpand()->text(), QStringLiteral("Развернуть"));
    // Without an account the printed caption is the window's.
    EXPECT_EQ(window.GetPrintCaption(), window.windowTitle());
    Shot(window, "accrep_trial");

    GoTo(window, QStringLiteral("101"));
    PressExpand(window);
    // The expanded sheet replaces the rows in the same window: the account comes first, then its
    // sub-accounts, and the rows of 302 and the total are gone.
    EXPECT_EQ(Paths(window), (QStringList{"101|Основные средства", "101.1|Здания", "101.2|Машины"}));
    EXPECT_EQ(window.Cond.BaseAcc, QStringLiteral("101"));
    // The printed caption names the account the sheet is about.
    EXPECT_EQ(
        window.GetPrintCaption(),
        QStringLiteral("Сводная сальдо-оборотная ведомость за февраль 2024 г.\nПо счету: 101 (Основные средства)"));
}

TEST_F(TrialWindows, ReportsOfTheMenuOpenForTheRowsAccountAndAnUnreadableRowSaysSo)
{
    ModalDriver driver([](QDialog& dialog) { Plain(dialog, QStringLiteral("101")); });
    TGridObor window;
    window.IsChild = true;
    window.Execute();
    ASSERT_TRUE(window.isVisible());
    GoTo(window, QStringLiteral("101.1"));
    QString account;
    // Replaces the drive that filled in the first dialog. This one types nothing: it notes the
    // account the report's dialog offers and applies it as it stands.
    driver.SetDrive([&](QDialog& dialog) {
        account = qobject_cast<TFormFltAcc*>(&dialog)->EAcc()->text();
        ModalDriver::Key(Qt::Key_F2);
    });
    // popup() returns at once, where exec() would wait for a choice, so the test can go on to
    // press the keys itself.
    window.NReports()->popup(window.mapToGlobal(QPoint(10, 10)));
    QApplication::processEvents();
    for (QAction* item : window.NReports()->actions())
        if (item->objectName() == QStringLiteral("nProvAcc")) {
            // Makes the item current so that Return chooses it, as from the keyboard.
            window.NReports()->setActiveAction(item);
            QTest::keyClick(window.NReports(), Qt::Key_Return);
        }
    QApplication::processEvents();
    EXPECT_EQ(account, QStringLiteral("101.1"));
    TGridProvAcc* operations = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* found = qobject_cast<TGridProvAcc*>(w); found && found->isVisible())
            operations = found;
    ASSERT_NE(operations, nullptr);
    // The space after 101.1 closes the account, so a longer one such as 101.11 would not pass.
    EXPECT_TRUE(operations->windowTitle().startsWith(QStringLiteral("Ведомость операций по счету 101.1 ")));

    // Another clerk removed the account meanwhile.
    Exec(QStringLiteral("DELETE FROM buhplan WHERE Path='101.2'"));
    // The row is still in the grid although its account has left the chart, so the failure shows
    // up when the expansion reads the account.
    GoTo(window, QStringLiteral("101.2"));
    PressExpand(window);
    EXPECT_TRUE(dialogs_.MessageTexts().contains(QStringLiteral("Не могу прочитать счет!")));
}

TEST_F(TrialWindows, TheBalanceKindOfAnActivePassiveAccountIsShownWhole)
{
    // Balance kind 2 is the one shown as "А/П", the text whose width is measured below.
    Exec(QStringLiteral("UPDATE buhplan SET TypeBalance=2 WHERE Path='302'"));
    ModalDriver driver([](QDialog& dialog) { Plain(dialog, QString()); });
    TGridObor window;
    window.IsChild = true;
    window.Execute();
    ASSERT_TRUE(window.isVisible());
    const int row = int(Paths(window).indexOf(QStringLiteral("302|Расчеты")));
    ASSERT_GE(row, 0);
    TLwDBGrid* grid = window.Grid();
    QAbstractItemModel* model = grid->model();
    // The column is found by its text in the row of 302, so the test does not depend on the order
    // of the columns.
    int column = -1;
    for (int c = 0; c < model->columnCount(); ++c)
        if (model->data(model->index(row, c)).toString() == QStringLiteral("А/П"))
            column = c;
    ASSERT_GE(column, 0) << ListRowTexts(window).at(row).toStdString();
    // What the cell draws: the text between the cell's margins.
    const int margins = 2 * (grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1);
    const QFontMetrics metrics(grid->font());
    EXPECT_GE(grid->columnWidth(column), metrics.horizontalAdvance(QStringLiteral("А/П")) + margins);
    Shot(window, "accrep_trial_balance_kind");
}
