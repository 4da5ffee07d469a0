/*
 * Checks the page of an order's card that lists the values the order sets for employees: changing,
 * re-dating, deleting and adding them, and the lock on the order's own date. Open reads an order
 * and shows its card on that page; Answer queues the reply to a dialog, and Run then triggers the
 * action that opens it. Results are read both from the page and from the database. The order's
 * date can be edited only while the order has no values.
 */
#include "payroll/work/gui/formorderdocs.h"

#include "libmain/comp/dateedit.h"
#include "libmain/comp/listoperations.h"
#include "libmain/comp/lwdbgrid.h"
#include "libmain/comp/lwdbgridmodel.h"
#include "libmain/filter/fltnumeric.h"
#include "libmain/memtable/mtable.h"
#include "payroll/refs/zptablerecs.h"
#include "payroll/work/gui/gridinpprzbyprz.h"
#include "payroll/work/gui/gridvalprz.h"
#include "tests/payroll/work/gui/przdata.h"

#include <QPushButton>
#include <QTabWidget>

namespace {

// Order 60 (change of characteristics from 15.03.2024) set employee 1's
// salary to 12500 and made employee 6 a part-timer.
class OrderValuesPageTest : public PrzDataTest {
protected:
    void SetUp() override
    {
        PrzDataTest::SetUp();
        // Value 61 holds only a number and value 62 only an integer, so a change of the numeric
        // values must touch the first and pass over the second. Order 70 gets one value of its own
        // for the read-only case.
        Exec(QStringLiteral(
            "INSERT INTO ZpValPrz (ID, DefCode, RecCode, Spr, Fmt, BegDate, NumVal, IntVal, OrdCode) VALUES"
            " (61, 1, 1, 3, 0, DATE '2024-03-15', 12500, NULL, 60), (62, 3, 6, 3, 2, DATE '2024-03-15', NULL, 1, 60);"
            "INSERT INTO ZpDocs (ID, Kind, RegNum, RegDate, BegDate, Place, CalcMY) VALUES"
            " (70, 1, '9-к', DATE '2024-03-01', DATE '2024-03-01', 1, DATE '2024-03-01');"
            "INSERT INTO ZpValPrz (ID, DefCode, RecCode, Spr, Fmt, BegDate, NumVal, OrdCode) VALUES"
            " (71, 1, 8, 3, 0, DATE '2024-03-01', 9000, 70)"));
    }
    void TearDown() override
    {
        // The card is null when a test stopped before Open made it. It is released before the
        // order, whose bare pointer it was given.
        if (card)
            card->hide();
        card.reset();
        order.reset();
        PrzDataTest::TearDown();
    }
    // Returns null when the card has no such page, so callers assert the result before using the
    // page. The page belongs to the card's widgets and must not be used once the card is gone.
    TGridValPrzByDoc* Open(int id)
    {
        order = std::make_unique<TZpDocsRec>(QStringLiteral("PayDb"));
        EXPECT_TRUE(order->ReadByKey(id));
        card = std::make_unique<TFormOrderDocs>();
        card->InitCard(kOpChange, order.get());
        card->show();
        card->PageControl()->setCurrentIndex(TFormOrderDocs::PagePrz);
        // The page is looked up after the tab is chosen and the events have run, so one made only
        // at that point is found too.
        QApplication::processEvents();
        page = card->findChild<TGridValPrzByDoc*>();
        return page;
    }
    bool DateLocked() { return !card->findChild<TDateEdit*>(QStringLiteral("eBegDate"))->isEnabled(); }
    void MarkAll() { page->Grid()->MarkAllRows(false); }
    void Run(const char* action)
    {
        QAction* item = page->findChild<QAction*>(QString::fromLatin1(action));
        // Triggering a disabled action does nothing, so it is checked first; otherwise a test
        // expecting no change could pass without the action running. A failure here leaves only
        // Run, not the calling test.
        ASSERT_TRUE(item && item->isVisible() && item->isEnabled()) << action;
        item->trigger();
        QApplication::processEvents();
    }
    // The dialog asking a text or a date: the clerk types and presses OK.
    void Answer(const char* dialogName, const char* editor, const QString& text)
    {
        // The step runs after Answer has returned, so the texts are captured by value. The editor
        // name stays a bare pointer, which holds because callers pass string literals.
        Step(QString::fromLatin1(dialogName), [editor, text](QDialog& dialog) {
            TypeLine(dialog, editor, text);
            if (auto* ok = dialog.findChild<QPushButton*>(QStringLiteral("BtnOk")))
                QTest::mouseClick(ok, Qt::LeftButton);
            else
                dialog.accept();
        });
    }

    // The order is declared before the card so that it is also destroyed after it.
    std::unique_ptr<TZpDocsRec> order;
    std::unique_ptr<TFormOrderDocs> card;
    TGridValPrzByDoc* page = nullptr;
};

} // namespace

TEST_F(OrderValuesPageTest, a_value_that_is_no_number_changes_nothing_and_a_number_changes_the_numeric_marked_ones)
{
    ASSERT_TRUE(Open(60));
    EXPECT_EQ(page->Mode(), 2);
    ASSERT_EQ(page->GetDataSet()->RowCount(), 2);
    MarkAll();
    Answer("FormString", "EValue", QStringLiteral("abc"));
    Run("nChgVal");
    EXPECT_EQ(dialogs_.MessageTexts().value(0), QStringLiteral("Недопустимое значение: abc"));
    // The 12500 set by this order is still there, so the refused text reached no row.
    EXPECT_EQ(Values(1, 1), QStringLiteral("01.01.2024=10000.00;20.03.2024=12000.00;15.03.2024=12500.00"));
    MarkAll();
    Answer("FormString", "EValue", QStringLiteral("13000,125"));
    Run("nChgVal");
    // concat_ws skips nulls, so one query checks both columns: 13000.125 alone means IntVal is
    // still null, and the lone 1 of value 62 means NumVal was not filled. The comma typed by the
    // clerk is taken as the decimal point.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT concat_ws('|', NumVal, IntVal) FROM ZpValPrz WHERE ID=61")),
              QStringLiteral("13000.125"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT concat_ws('|', NumVal, IntVal) FROM ZpValPrz WHERE ID=62")),
              QStringLiteral("1"));
}

TEST_F(OrderValuesPageTest, the_marked_values_take_a_new_date_and_the_order_date_unlocks_when_its_values_go)
{
    ASSERT_TRUE(Open(60));
    EXPECT_TRUE(DateLocked());
    MarkAll();
    Answer("FormDate", "eDate", QStringLiteral("20032024"));
    Run("nChgDate");
    EXPECT_EQ(
        Scalar(QStringLiteral("SELECT string_agg(BegDate::text, ',' ORDER BY ID) FROM ZpValPrz WHERE OrdCode=60")),
        QStringLiteral("2024-03-20,2024-03-20"));
    MarkAll();
    // The Yes is queued before the action, because the question is asked while the action runs.
    dialogs_.AnswerMessage(mrYes);
    Run("nDelSel");
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM ZpValPrz WHERE OrdCode=60")), 0);
    EXPECT_EQ(page->GetDataSet()->RowCount(), 0);
    EXPECT_FALSE(DateLocked());
}

TEST_F(OrderValuesPageTest, an_admittance_order_shows_its_values_read_only)
{
    ASSERT_TRUE(Open(70));
    EXPECT_EQ(page->GetDataSet()->RowCount(), 1);
    EXPECT_TRUE(DateLocked());
    for (const char* action : {"nChgVal", "nChgDate", "nDelSel", "BtnAddList"}) {
        QAction* item = page->findChild<QAction*>(QString::fromLatin1(action));
        // The action must exist, so that one missing under this name is not taken for one that is
        // switched off.
        ASSERT_TRUE(item) << action;
        EXPECT_FALSE(item->isVisible() && item->isEnabled()) << action;
    }
    EXPECT_FALSE(page->Button(QStringLiteral("BtnAdd"))->isVisible()
                 && page->Button(QStringLiteral("BtnAdd"))->isEnabled());
}

TEST_F(OrderValuesPageTest, values_added_by_list_show_on_the_page_and_keep_the_order_date)
{
    // The order's values are removed before the card opens, so it starts empty and with its date
    // unlocked.
    Exec(QStringLiteral("DELETE FROM ZpValPrz WHERE OrdCode=60"));
    ASSERT_TRUE(Open(60));
    EXPECT_FALSE(DateLocked());
    // The clerk leaves the filter at first: nothing opens.
    Run("BtnAddList");
    TGridInpPrzByPrz* input = page->InputWindow();
    ASSERT_TRUE(input);
    EXPECT_FALSE(input->isVisible());
    input->FltPrz()->SetRowText(0, QStringLiteral("1"));
    input->FltPrz()->SetIsOn(true);
    // The filter now holds a choice and is accepted, so the same action opens the input window
    // this time.
    Step(QStringLiteral("FltForm"), [](QDialog& dialog) { dialog.accept(); });
    Run("BtnAddList");
    ASSERT_TRUE(input->isVisible());
    TMTable* rows = input->Rows();
    const int key = rows->FieldIndex(QStringLiteral("KeyEmp"));
    int row = 0;
    // Looks for employee 6 by key, not by position; the check after the loop catches a list
    // without him.
    while (row < rows->RecordCount() && rows->RowValue(row, key).toInt() != 6)
        ++row;
    ASSERT_LT(row, rows->RecordCount());
    // The number goes in as the cell's editor hands it over.
    TLwDBGridModel* model = input->Grid()->GridModel();
    int column = 0;
    while (column < model->columnCount() && model->Column(column)->field != rows->FieldIndex(QStringLiteral("NumVal")))
        ++column;
    ASSERT_TRUE(model->setData(model->index(row, column), QStringLiteral("1500"), Qt::EditRole));
    QApplication::processEvents();
    // Only the number was entered: the value took the order's date, 15.03.2024. The page shows the
    // new row without being reopened, and the order's date is locked again.
    EXPECT_EQ(Values(1, 6), QStringLiteral("15.03.2024=1500.00"));
    EXPECT_EQ(page->GetDataSet()->RowCount(), 1);
    EXPECT_TRUE(DateLocked());
    input->close();
}
