/*
 * Checks the general ledger whose columns are the journals: which columns appear, how the choice
 * of RUZ changes the figures, and which postings stand behind an amount. The dialog is filled by a
 * ModalDriver set up before Execute(), and the tests then compare column titles and row texts. Two
 * kinds of state are followed past the dialog: the reporting period, kept in a shared context, and
 * the RUZ choice and breakdown, kept by the window. The current RUZ decides whether the clerk may
 * change the list at all, so a test that needs another one sets it before opening the window.
 */
#include "payroll/accounting/reports/gui/mainbookwindow.h"

#include "libmain/comp/checklistcombo.h"
#include "libmain/comp/lwdbgrid.h"
#include "payroll/accounting/gui/postingsums.h"
#include "tests/libmain/forms/modaldriver.h"
#include "tests/payroll/accounting/reports/gui/reportwindowsfixture.h"
#include "tests/support/listclicks.h"
#include "tests/support/modalrunnerfor.h"
#include "tests/support/shots.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QMenu>

namespace {

// The fixture's postings in two journals: Ж1 the receipt and the transfer,
// Ж2 the posting of the other RUZ and the write-off; Ж3 has none in
// February.
class MainBookWindow : public ReportWindows {
protected:
    void SetUp() override
    {
        ReportWindows::SetUp();
        // The document numbers tie the postings to the journals. Posting 0 goes to Ж3, which has
        // no turnover in the tested month and so shows that such a journal gets no column.
        Exec(QStringLiteral("INSERT INTO BUHZHO (Id, Plan_Id, Shifr, Name) VALUES (11,'ПЛАН','Ж1','Касса'),"
                            " (21,'ПЛАН','Ж2','Расчеты'), (31,'ПЛАН','Ж3','Прочее');"
                            "UPDATE BUHPROV SET ZhoCode=11 WHERE NumDoc IN ('1','2');"
                            "UPDATE BUHPROV SET ZhoCode=21 WHERE NumDoc IN ('3','4');"
                            "UPDATE BUHPROV SET ZhoCode=31 WHERE NumDoc='0'"));
    }
};

} // namespace

TEST_F(MainBookWindow, JournalsWithTurnoverBecomeColumnPairsAndTheTotalClosesTheBook)
{
    ModalDriver driver([](QDialog& dialog) {
        auto* filter = qobject_cast<TFormFltMBook*>(&dialog);
        ASSERT_NE(filter, nullptr);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Фильтр (Главная книга)"));
        // A clerk outside the head RUZ sees his own RUZ and cannot change it.
        EXPECT_EQ(filter->ERegList()->CheckedText(), QStringLiteral("5 - Дзержинский"));
        EXPECT_FALSE(filter->ERegList()->isEnabled());
        // An empty account asks for the whole book, and the title then has no "по счету" part.
        TypePeriodAndAccount(dialog, QString());
        Apply();
    });
    TGridMainBook window;
    window.IsChild = true;
    window.Execute();
    ASSERT_NE(qobject_cast<TGridMainBook*>(&window), nullptr);
    ASSERT_TRUE(window.isVisible());
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Главная книга за февраль 2024 г."));
    // A journal gets a column for a side that has an amount, not a fixed pair: Ж1 has both, Ж2
    // just the credit, Ж3 neither.
    EXPECT_EQ(Titles(window), (QStringList{"Счет", "Название счета", "Дб Нач.сальдо", "Кр Нач.сальдо", "Дб Ж1", "Кр Ж1",
                                           "Кр Ж2", "Дб Итого", "Кр Итого", "Дб Кон.сальдо", "Кр Кон.сальдо"}))
        << "Ж3 has no turnover in February; in the clerk's RUZ Ж2 only credits";
    const QStringList rows = ListRowTexts(window);
    ASSERT_FALSE(rows.isEmpty());
    EXPECT_TRUE(rows.first().startsWith(QStringLiteral("101|Основные средства|1\u00a0000,00|")))
        << rows.first().toStdString();
    // The total row has no account, so its text begins with the separator.
    EXPECT_TRUE(rows.last().startsWith(QStringLiteral("|ИТОГО|"))) << rows.last().toStdString();
    // The context keeps the period for the next report.
    EXPECT_EQ(AccReportContext().BegDate, TDateTime::FromDate(2024, 2, 1));
    window.resize(1200, 400);
    Shot(window, "accrep_mainbook");
}

// The user of the head RUZ opens the list, switches every RUZ on from its
// menu and clicks the head's own off.
TEST_F(MainBookWindow, AHeadRuzUserChecksSeveralRuzAndTheBookCountsThemAll)
{
    // The base fixture may already hold RUZ 20, in which case the insert changes nothing.
    Exec(QStringLiteral("INSERT INTO LwReg (Id, Name) VALUES (20,'Город') ON CONFLICT DO NOTHING"));
    // The names are reloaded after the insert and before the dialog opens, so that the list can
    // show "20 - Город".
    ReloadCouNames();
    SetCurCou(20);
    QString shown;
    ModalDriver driver([&](QDialog& dialog) {
        auto* filter = qobject_cast<TFormFltMBook*>(&dialog);
        ASSERT_NE(filter, nullptr);
        TCheckListCombo* list = filter->ERegList();
        ASSERT_TRUE(list->isEnabled());
        EXPECT_EQ(list->CheckedText(), QStringLiteral("20 - Город")) << "the head's own RUZ, as the book counted it";
        TypePeriodAndAccount(dialog, QStringLiteral("101"));
        // Opens the list. Events are handled before positions are asked for, since visualRect()
        // needs the rows to be laid out.
        QTest::mouseClick(list, Qt::LeftButton);
        QAbstractItemView* view = list->view();
        QApplication::processEvents();
        // The right button's menu, as the window system sends it.
        const QPoint at = view->visualRect(view->model()->index(0, 0)).center();
        // Carries the point twice, in viewport and in screen coordinates. It is sent to the
        // viewport, which is the widget under the mouse in a scrolling view.
        QContextMenuEvent rightClick(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
        QApplication::sendEvent(view->viewport(), &rightClick);
        QApplication::processEvents();
        QMenu* menu = list->ListMenu();
        ASSERT_TRUE(menu->isVisible());
        QAction* all = menu->actions().at(0);
        EXPECT_EQ(all->text(), QStringLiteral("Включить все"));
        // Clicks the action where it is drawn, so the menu itself handles the choice and closes,
        // as it would for a user.
        QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(all).center());
        QApplication::processEvents();
        EXPECT_EQ(list->CheckedData().size(), list->count());
        // The head's own RUZ is the last row of the list. It was just switched on with the others,
        // so this click switches it off.
        const QModelIndex head = view->model()->index(list->count() - 1, 0);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->visualRect(head).center());
        QApplication::processEvents();
        EXPECT_TRUE(view->isVisible()) << "a click checks, it does not close the list";
        // Taken before the list is closed, and compared later with what the next dialog shows.
        shown = list->CheckedText();
        list->hidePopup();
        Shot(dialog, "accrep_mainbook_ruzlist");
        Apply();
    });
    TGridMainBook window;
    window.IsChild = true;
    window.Execute();
    ASSERT_TRUE(window.isVisible());
    EXPECT_TRUE(shown.startsWith(QStringLiteral("1 - "))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral(",5 - Дзержинский,"))) << shown.toStdString();
    EXPECT_FALSE(shown.contains(QStringLiteral("20 - Город"))) << shown.toStdString();
    // The receipt and transfer of RUZ 5 and the posting of RUZ 7 all debit
    // 101 (the head's own RUZ alone has none).
    EXPECT_TRUE(Titles(window).contains(QStringLiteral("Дб Ж2")));
    const QStringList rows = ListRowTexts(window);
    ASSERT_FALSE(rows.isEmpty());
    // Reads as an opening debit of 1 000,00 with no credit, then Ж1 with 1 235 067,89 debit and
    // 500,00 credit, then Ж2 with 77,77 debit and 100,50 credit. The 77,77 comes from RUZ 7, so it
    // proves that more than one RUZ was counted.
    EXPECT_TRUE(rows.first().startsWith(
        QStringLiteral("101|Основные средства|1\u00a0000,00||1\u00a0235\u00a0067,89|500,00|77,77|100,50|")))
        << rows.first().toStdString();
    // The choice stays with the window for the next filter.
    QString again;
    ModalDriver second([&](QDialog& dialog) {
        again = qobject_cast<TFormFltMBook*>(&dialog)->ERegList()->CheckedText();
        ModalDriver::Key(Qt::Key_Escape);
    });
    // Opens the filter alone on the same window. Escape leaves it, so what is read is the choice
    // kept from the first run.
    window.AskFilter();
    EXPECT_EQ(again, shown);
}

TEST_F(MainBookWindow, TheRuzBreakdownKeepsWhatTheDialogShowedEvenWhenCancelled)
{
    ModalDriver driver([](QDialog& dialog) {
        auto* filter = qobject_cast<TFormFltMBook*>(&dialog);
        ASSERT_NE(filter, nullptr);
        Tick(filter->EByBranch());
        ModalDriver::Key(Qt::Key_Escape);
    });
    TGridMainBook window;
    window.IsChild = true;
    window.Execute();
    EXPECT_FALSE(window.isVisible());
    // The breakdown is written back to the window's options even on Escape, although no book was
    // built.
    EXPECT_TRUE(window.Options.ByBranch);
}

TEST_F(MainBookWindow, ADoubleClickOnAJournalAmountListsItsPostings)
{
    ModalDriver driver([](QDialog& dialog) {
        TypePeriodAndAccount(dialog, QStringLiteral("101"));
        Apply();
    });
    TGridMainBook window;
    window.IsChild = true;
    window.Execute();
    ASSERT_TRUE(window.isVisible());
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Главная книга за февраль 2024 г. по счету 101"));
    // The column is found by its title because journal columns depend on the turnover. A missing
    // title gives -1 and stops the test.
    const int column = Titles(window).indexOf(QStringLiteral("Дб Ж1"));
    ASSERT_GE(column, 0);
    // Stays at -1 if the double click opens no list.
    int listed = -1;
    SetModalRunnerFor<TFormDataSet>([&](TFormDataSet& list) {
        // The runner is registered for the base class, so the actual class of the list is checked
        // here.
        EXPECT_NE(qobject_cast<TGridProvBySum*>(&list), nullptr);
        list.show();
        QApplication::processEvents();
        listed = list.GetRecordCount();
        return int(QDialog::Rejected);
    });
    // The filter was limited to account 101, so row 0 is that account.
    DoubleClickCell(window, 0, column);
    // The clerk's RUZ is 5: the receipt and the transfer, both debiting 101.
    EXPECT_EQ(listed, 2);
}
