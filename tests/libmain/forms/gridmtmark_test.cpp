/*
 * Checks a list whose rows can be ticked and moved, using a small subclass with four fruits.
 * Opening or refreshing the list calls LoadRows, which fills the memory table. Keys, buttons and
 * the mouse then change marks and row order in that table, and applying calls AcceptMarks, which
 * collects the keys of the ticked rows. The tests read the table through Captions and MarkAt, so
 * they see the data behind the grid.
 */
#include "libmain/forms/gridmtmark.h"

#include "libmain/comp/lwdbgrid.h"
#include "libmain/memtable/mtable.h"
#include "tests/support/recordingdialogs.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Four fruits; applying records the ticked ones in the order shown.
class TFruitMarks : public TGridMTMark {
public:
    TFruitMarks()
    {
        // As a child the list does not hold up the test in Execute. The size matters to the mouse
        // tests, which aim at cell centres that have to lie within the viewport.
        IsChild = true;
        resize(500, 400);
    }
    void LoadRows() override
    {
        const QStringList fruits{"Яблоко", "Груша", "Слива", "Вишня"};
        for (int i = 0; i < fruits.size(); ++i) {
            MTable()->Append();
            // Keys run from 1 to 4 in loading order and stay with their fruit when rows move.
            MTableSid()->SetValue(i + 1);
            // "Груша", key 2, starts ticked. An unticked row holds one blank, not an empty string,
            // and the tests compare with exactly that.
            MTableMark()->SetValue(i == 1 ? QStringLiteral("*") : QStringLiteral(" "));
            MTableCaption()->SetValue(fruits[i]);
            MTable()->Post();
        }
    }
    void AcceptMarks() override
    {
        // Emptied first, so the list holds the result of the latest call alone. Rows are visited
        // in their present order, so moving a row also moves its key in the result.
        accepted.clear();
        for (int row = 0; row < MTable()->RowCount(); ++row)
            if (MTable()->RowValue(row, MTableMark()->Index()).toString() == QLatin1String("*"))
                accepted << MTable()->RowValue(row, MTableSid()->Index()).toInt();
        ++applied;
    }

    QList<int> accepted;
    // Counts the calls, which tells "not applied" from "applied with nothing ticked".
    int applied = 0;
};

class MarkList : public ::testing::Test {
protected:
    void SetUp() override
    {
        list = std::make_unique<TFruitMarks>();
        list->Execute();
        // The pending events are handled so that the grid is laid out before a test asks for cell
        // positions.
        QApplication::processEvents();
        list->Grid()->setFocus();
    }

    QStringList Captions() const
    {
        QStringList captions;
        for (int row = 0; row < list->MTable()->RowCount(); ++row)
            captions << list->MTable()->RowValue(row, list->MTableCaption()->Index()).toString();
        return captions;
    }
    QString MarkAt(int row) const { return list->MTable()->RowValue(row, list->MTableMark()->Index()).toString(); }
    // The point is in viewport coordinates, so mouse events that use it have to be sent to the
    // viewport and not to the grid.
    QPoint CellCentre(int row, int column) const
    {
        return list->Grid()->visualRect(list->Grid()->model()->index(row, column)).center();
    }

    RecordingDialogs dialogs;
    ScopedDialogs scoped{dialogs};
    std::unique_ptr<TFruitMarks> list;
};

TEST_F(MarkList, shows_the_mark_and_the_caption_in_the_order_given)
{
    // The table has three fields, but the key is not shown: column 0 is the mark and column 1 the
    // caption.
    EXPECT_EQ(list->Grid()->model()->columnCount(), 2);
    EXPECT_EQ(Captions(), (QStringList{"Яблоко", "Груша", "Слива", "Вишня"}));
    EXPECT_EQ(list->Button(QStringLiteral("BtnSelect"))->text(), QStringLiteral("Применить"));
    EXPECT_TRUE(list->Button(QStringLiteral("BtnSelect"))->isVisible());
    EXPECT_FALSE(list->Button(QStringLiteral("BtnAdd"))->isVisible());
}

TEST_F(MarkList, space_ticks_only_in_the_mark_column)
{
    // Column 1 is the caption, where Space must leave the mark of the current row alone.
    list->Grid()->SetCurrentColumn(1);
    QTest::keyClick(list->Grid(), Qt::Key_Space);
    EXPECT_EQ(MarkAt(0), QStringLiteral(" "));

    list->Grid()->SetCurrentColumn(0);
    QTest::keyClick(list->Grid(), Qt::Key_Space);
    EXPECT_EQ(MarkAt(0), QStringLiteral("*"));
    QTest::keyClick(list->Grid(), Qt::Key_Space);
    EXPECT_EQ(MarkAt(0), QStringLiteral(" "));
}

TEST_F(MarkList, the_mark_button_acts_only_in_the_mark_column)
{
    list->Grid()->SetCurrentColumn(1);
    // Triggered directly, the action bypasses the keyboard, so the rule about the mark column has
    // to hold for the button too.
    list->Button(QStringLiteral("BtnMark"))->trigger();
    EXPECT_EQ(MarkAt(0), QStringLiteral(" "));
    list->Grid()->SetCurrentColumn(0);
    list->Button(QStringLiteral("BtnMark"))->trigger();
    EXPECT_EQ(MarkAt(0), QStringLiteral("*"));
}

TEST_F(MarkList, a_click_on_the_check_box_ticks_without_moving_rows)
{
    QTest::mouseClick(list->Grid()->viewport(), Qt::LeftButton, Qt::NoModifier, CellCentre(2, 0));
    EXPECT_EQ(MarkAt(2), QStringLiteral("*"));
    EXPECT_EQ(Captions(), (QStringList{"Яблоко", "Груша", "Слива", "Вишня"}));
}

TEST_F(MarkList, dropping_the_third_row_on_the_first_moves_it_to_the_top)
{
    QWidget* viewport = list->Grid()->viewport();
    // The drag starts on the caption, since a click in column 0 would tick the row. It passes over
    // the second row on its way to the first.
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, CellCentre(2, 1));
    QTest::mouseMove(viewport, CellCentre(1, 1));
    QTest::mouseMove(viewport, CellCentre(0, 1));
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, CellCentre(0, 1));

    EXPECT_EQ(Captions(), (QStringList{"Слива", "Яблоко", "Груша", "Вишня"}));
    // The moved row stays the current one at its new place.
    EXPECT_EQ(list->MTable()->CurrentRow(), 0);
}

TEST_F(MarkList, up_and_down_move_the_current_row)
{
    // "Груша" is current and stays so after each move, so the buttons can be pressed in a row: 1
    // to 0, then down to 2, then to 3, where one more press changes nothing.
    list->MTable()->SetCurrentRow(1);
    list->Button(QStringLiteral("BtnUp"))->trigger();
    EXPECT_EQ(Captions(), (QStringList{"Груша", "Яблоко", "Слива", "Вишня"}));
    list->Button(QStringLiteral("BtnDown"))->trigger();
    list->Button(QStringLiteral("BtnDown"))->trigger();
    EXPECT_EQ(Captions(), (QStringList{"Яблоко", "Слива", "Груша", "Вишня"}));
    list->Button(QStringLiteral("BtnDown"))->trigger();
    list->Button(QStringLiteral("BtnDown"))->trigger();
    EXPECT_EQ(Captions(), (QStringList{"Яблоко", "Слива", "Вишня", "Груша"})) << "the last row stays last";
}

TEST_F(MarkList, enter_does_nothing_and_apply_hands_the_marks_over)
{
    // Return neither applies the marks nor closes the window.
    QTest::keyClick(list->Grid(), Qt::Key_Return);
    EXPECT_EQ(list->applied, 0);
    EXPECT_TRUE(list->isVisible());

    list->Grid()->SetCurrentColumn(0);
    // Row 3 is "Вишня", key 4. "Груша" was ticked on loading, so the two keys handed over are 2
    // and 4.
    list->MTable()->SetCurrentRow(3);
    QTest::keyClick(list->Grid(), Qt::Key_Space);
    list->Button(QStringLiteral("BtnSelect"))->trigger();
    EXPECT_EQ(list->applied, 1);
    EXPECT_EQ(list->accepted, (QList<int>{2, 4}));
    EXPECT_EQ(list->result(), QDialog::Accepted);
}

TEST_F(MarkList, a_refresh_loads_the_rows_anew)
{
    list->MTable()->SetCurrentRow(1);
    // The move is never applied. Reopen calls LoadRows again, so the order goes back to the one
    // given there.
    list->Button(QStringLiteral("BtnUp"))->trigger();
    list->Reopen();
    EXPECT_EQ(Captions(), (QStringList{"Яблоко", "Груша", "Слива", "Вишня"}));
}

} // namespace
