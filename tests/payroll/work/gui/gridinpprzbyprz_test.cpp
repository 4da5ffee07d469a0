/*
 * Plays a clerk who gives the employees of an order their values of one characteristic, typing
 * into the grid or filling the marked rows by a percentage. The fixture reads the order, opens the
 * window on it and finds rows by employee key. Each check compares what the window holds in its
 * memory table with what reached ZpValPrz, since a typed number should be in both. The order has
 * to be read before the window opens and must outlive it.
 */
#include "payroll/work/gui/gridinpprzbyprz.h"

#include "libmain/comp/lwdbgrid.h"
#include "libmain/comp/lwdbgridmodel.h"
#include "libmain/filter/fltnumeric.h"
#include "libmain/memtable/mtable.h"
#include "payroll/refs/zptablerecs.h"
#include "tests/payroll/work/gui/przdata.h"

#include <QCheckBox>
#include <QPushButton>

namespace {

// The salaries order 60 (from 15.03.2024) gives the employees of place 1,
// typed one by one or filled for the marked ones.
class InputByPrzTest : public PrzDataTest {
protected:
    void SetUp() override
    {
        PrzDataTest::SetUp();
        order = std::make_unique<TZpDocsRec>(QStringLiteral("PayDb"));
        // A fatal failure here makes the test framework skip the test body, so no window opens on
        // an order that was not read.
        ASSERT_TRUE(order->ReadByKey(60));
    }
    void TearDown() override
    {
        // The window was given a bare pointer to the order, so it goes first.
        window.reset();
        order.reset();
        PrzDataTest::TearDown();
    }
    TGridInpPrzByPrz* Open()
    {
        window = std::make_unique<TGridInpPrzByPrz>();
        window->IsChild = true;
        window->SetMasterFieldName(QStringLiteral("ID"));
        window->SetMasterRecord(order.get());
        // The same characteristic, 1, is fixed in the query of Written(); change the two together.
        window->FltPrz()->SetRowText(0, QStringLiteral("1"));
        window->FltPrz()->SetIsOn(true);
        // The answer to the filter window is set before Execute(), during which that window opens.
        Step(QStringLiteral("FltForm"), [](QDialog& dialog) { dialog.accept(); });
        window->Execute();
        // The filter window had the focus; the list takes it back.
        QApplication::setActiveWindow(window.get());
        QApplication::processEvents();
        return window.get();
    }
    // The row is searched for at each call, so the tests depend neither on the sort order nor on a
    // row keeping its place after a reread.
    int RowOfEmp(int key)
    {
        TMTable* rows = window->Rows();
        const int column = rows->FieldIndex(QStringLiteral("KeyEmp"));
        for (int row = 0; row < rows->RecordCount(); ++row)
            if (rows->RowValue(row, column).toInt() == key)
                return row;
        ADD_FAILURE() << key;
        return -1;
    }
    QString Shown(int key)
    {
        TMTable* rows = window->Rows();
        return rows->RowValue(RowOfEmp(key), rows->FieldIndex(QStringLiteral("NumVal"))).toString();
    }
    // Grid columns are numbered apart from the table's fields, so the column is the one whose
    // field is NumVal. If no column shows it, the index returned is invalid.
    QModelIndex Cell(int key)
    {
        TLwDBGrid* grid = window->Grid();
        const int field = window->Rows()->FieldIndex(QStringLiteral("NumVal"));
        for (int c = 0; c < grid->GridModel()->columnCount(); ++c)
            if (grid->GridModel()->Column(c)->field == field)
                return grid->model()->index(RowOfEmp(key), c);
        return {};
    }
    // The clerk clicks the employee's number and types; Enter ends it.
    void TypeNumber(int key, const QString& text)
    {
        TLwDBGrid* grid = window->Grid();
        const QModelIndex index = Cell(key);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, grid->visualRect(index).center());
        // A key typed on the cell opens its editor with it; the editor is
        // then emptied and the number typed.
        TypeText(grid, QStringLiteral("1"));
        // The editor is known only as the widget with the focus, which is why Open() makes the
        // window active.
        QWidget* editor = QApplication::focusWidget();
        ASSERT_TRUE(editor && editor != grid);
        // With the whole text selected, Delete removes the opening "1" too; left there, it would
        // become part of the number. An empty text then ends with Enter on an empty cell, which is
        // how a value is cleared.
        if (auto* line = qobject_cast<QLineEdit*>(editor))
            line->selectAll();
        QTest::keyClick(editor, Qt::Key_Delete);
        TypeText(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents();
    }
    void Mark(int key)
    {
        TLwDBGrid* grid = window->Grid();
        // Marking acts on the current row, so the employee's row is made current first.
        window->Rows()->SetCurrentRow(RowOfEmp(key));
        grid->SetCurrentRowMarked(true);
    }
    // Rows are joined with ";", so a second row written by mistake would show. concat_ws leaves
    // out NULLs: a value without SysNo gives four parts instead of five. With no rows the
    // aggregate is NULL, which the tests compare with an empty string.
    QString Written(int emp)
    {
        return Scalar(
            QStringLiteral("SELECT string_agg(concat_ws('|', NumVal, BegDate, SysNo, Fmt, Spr), ';' ORDER BY ID)"
                           " FROM ZpValPrz WHERE OrdCode=60 AND DefCode=1 AND RecCode=%1")
                .arg(emp));
    }

    // Declared before the window, so that it is also destroyed after it.
    std::unique_ptr<TZpDocsRec> order;
    std::unique_ptr<TGridInpPrzByPrz> window;
};

} // namespace

TEST_F(InputByPrzTest, a_number_typed_is_written_at_once_changed_in_place_and_deleted_when_cleared)
{
    ASSERT_TRUE(Open());
    EXPECT_EQ(opened, QStringList{QStringLiteral("FltForm")});
    EXPECT_EQ(Shown(6), QString());
    TypeNumber(6, QStringLiteral("1000,25"));
    // The number is typed with a comma and stored with a point; the date is the order's own.
    EXPECT_EQ(Written(6), QStringLiteral("1000.25|2024-03-15|226|0|3"))
        << dialogs_.MessageTexts().join(u'/').toStdString();
    TypeNumber(6, QStringLiteral("1100"));
    // One row with the new number, not two, shows that the first was changed.
    EXPECT_EQ(Written(6), QStringLiteral("1100|2024-03-15|226|0|3"));
    TypeNumber(6, QString());
    EXPECT_EQ(Written(6), QString()) << dialogs_.MessageTexts().join(u'/').toStdString() << Shown(6).toStdString();
    // The list takes no new rows.
    const int rows = window->Rows()->RecordCount();
    QTest::keyClick(window->Grid(), Qt::Key_Down);
    QTest::keyClick(window->Grid(), Qt::Key_Insert);
    EXPECT_EQ(window->Rows()->RecordCount(), rows);
}

TEST_F(InputByPrzTest, reopened_the_window_shows_what_the_order_gave_and_typing_again_changes_it)
{
    ASSERT_TRUE(Open());
    TypeNumber(8, QStringLiteral("2000"));
    // The old window is destroyed before Open() makes the next, so the number shown below can only
    // have been read from the database.
    window.reset();
    opened.clear();
    ASSERT_TRUE(Open());
    EXPECT_EQ(Shown(8).toDouble(), 2000);
    TypeNumber(8, QStringLiteral("2100"));
    EXPECT_EQ(Written(8), QStringLiteral("2100|2024-03-15|226|0|3"));
}

TEST_F(InputByPrzTest, a_percentage_fill_raises_each_value_in_force_and_may_round_up_to_the_rouble)
{
    // These values carry no order code, so Written() does not count them; they are only the base
    // that the percentage raises.
    Exec(QStringLiteral("INSERT INTO ZpValPrz (DefCode, RecCode, Spr, Fmt, BegDate, NumVal) VALUES"
                        " (1, 6, 3, 0, DATE '2024-01-01', 1000), (1, 8, 3, 0, DATE '2024-02-01', 1001)"));
    ASSERT_TRUE(Open());
    Mark(6);
    Mark(8);
    Step(QStringLiteral("FormInpPrzByPrz"), [](QDialog& dialog) {
        EXPECT_NE(dynamic_cast<TFormInpPrzByPrz*>(&dialog), nullptr);
        TypeLine(dialog, "eValue", QStringLiteral("5"));
        for (const char* name : {"eIsPrc", "eRound"}) {
            auto* box = dialog.findChild<QCheckBox*>(QString::fromLatin1(name));
            box->setFocus();
            // Space toggles the box, so both must be unticked when the card opens.
            QTest::keyClick(box, Qt::Key_Space);
        }
        QTest::mouseClick(static_cast<TChildFormAvto&>(dialog).BtnOk(), Qt::LeftButton);
    });
    window->findChild<QAction*>(QStringLiteral("nFillZdn"))->trigger();
    QApplication::processEvents();
    // 1000 plus 5 percent is 1050, already whole; 1001 plus 5 percent is 1051.05, which goes up to
    // 1052.
    EXPECT_EQ(Written(6), QStringLiteral("1050|2024-03-15|226|0|3"));
    EXPECT_EQ(Written(8), QStringLiteral("1052|2024-03-15|226|0|3"));
    EXPECT_EQ(Shown(8).toDouble(), 1052);
}

TEST(PercentFill, the_value_is_raised_to_kopecks_and_on_demand_up_to_the_rouble)
{
    // A result that is already whole must not gain a rouble: 1001 at 0 percent stays 1001. A
    // negative percentage lowers: 1234.5 less 123.45 is 1111.05.
    struct Case {
        double value, percent;
        bool round;
        double expected;
    } cases[] = {
        {1000, 5, true, 1050}, {1001, 5, true, 1052}, {1001, 5, false, 1051.05},
        {1001, 0, true, 1001}, {0, 5, true, 0},       {1234.5, -10, false, 1111.05},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(PercentFill(c.value, c.percent, c.round), c.expected) << c.value << " " << c.percent;
}

TEST_F(InputByPrzTest, a_value_another_clerk_gave_meanwhile_is_shown_and_not_overwritten)
{
    ASSERT_TRUE(Open());
    // The other clerk, in his own window of the same order, gives employee
    // 6 a salary first.
    Exec(QStringLiteral("INSERT INTO ZpValPrz (DefCode, RecCode, Spr, Fmt, BegDate, NumVal, OrdCode) VALUES"
                        " (1, 6, 3, 0, DATE '2024-03-15', 2000, 60)"));
    // The window read employee 6 before the insert and still holds an empty value, so the 1500
    // meets a row it does not know and is dropped.
    TypeNumber(6, QStringLiteral("1500"));
    EXPECT_EQ(Written(6), QStringLiteral("2000|2024-03-15|0|3"));
    EXPECT_EQ(Shown(6).toDouble(), 2000);
    EXPECT_EQ(dialogs_.MessageTexts().value(0),
              QStringLiteral("Значение изменено другим пользователем. Показано записанное значение."));
    // Now the clerk sees it and changes it; the other then finds it changed.
    TypeNumber(6, QStringLiteral("2100"));
    // Still four parts: the other clerk's row, written without SysNo, was changed in place and not
    // replaced by a new one.
    EXPECT_EQ(Written(6), QStringLiteral("2100|2024-03-15|0|3"));
}
