/*
 * Checks the dialog in which the user picks the sort fields, their direction and their order. The
 * fixture prepares a TSetOrder of five fields with two in use and opens the dialog on it. Tests
 * tick cells with Press, move rows with the buttons and then apply or close. Result turns the
 * order into short strings, so one comparison covers sequence, use and direction. The last test
 * checks widths with a long caption.
 */
#include "libmain/forms/gridorderby.h"

#include "libmain/comp/lwdbgrid.h"
#include "libmain/db/sortorder.h"
#include "libmain/memtable/mtable.h"
#include "tests/support/recordingdialogs.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QScreen>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

class SortDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each entry is a caption and a field name split by a semicolon: the dialog shows the
        // first, and the sort clause uses the second.
        order.SetFields({"Код;id", "Название;name", "Сумма;summa", "Дата;dt", "Автор;author"});
        // Used: Название, Дата.
        order.GetItem(1)->Used = true;
        order.GetItem(3)->Used = true;
        order.GetItem(3)->Desc = true;
        // The order is complete before the dialog opens, since its rows are filled from it.
        dialog = std::make_unique<TGridOrderBy>();
        dialog->IsChild = true;
        dialog->SetOrder(&order);
        dialog->Execute();
        QApplication::processEvents();
        dialog->Grid()->setFocus();
    }
    // Column of the grid showing a field of the table.
    int ColumnOf(const TMTableField* field) const
    {
        // Grid columns are matched by field index, so the tests do not depend on how the columns
        // are arranged. A field that is not shown gives -1.
        for (int i = 0; i < dialog->GetGrid()->GetColumnCount(); ++i)
            if (dialog->GetGrid()->GetColumnField(dialog->GetGrid()->GetColumn(i)) == field->Index())
                return i;
        return -1;
    }
    void Press(int row, const TMTableField* field)
    {
        // Space acts on the current cell, so both row and column have to be set before the key is
        // sent. The row stays current afterwards.
        dialog->MTable()->SetCurrentRow(row);
        dialog->Grid()->SetCurrentColumn(ColumnOf(field));
        QTest::keyClick(dialog->Grid(), Qt::Key_Space);
    }
    QStringList Result() const
    {
        QStringList items;
        for (int i = 0; i < order.Count(); ++i) {
            const TOrderItem* item = order.GetItem(i);
            // A plus means used, a minus not used, and a trailing d descending: "dt+d" is dt, used
            // and descending.
            items << item->FieldName + (item->Used ? QStringLiteral("+") : QStringLiteral("-"))
                         + (item->Desc ? QStringLiteral("d") : QString());
        }
        return items;
    }

    RecordingDialogs dialogs;
    ScopedDialogs scoped{dialogs};
    // The dialog keeps working on this object by pointer, so it is declared before the dialog and
    // outlives it.
    TSetOrder order{QStringLiteral("TDocList"), QStringLiteral("Order")};
    std::unique_ptr<TGridOrderBy> dialog;
};

TEST_F(SortDialog, shows_the_items_with_their_marks_in_their_order)
{
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Сортировка"));
    EXPECT_EQ(dialog->MTable()->RowCount(), 5);
    // Rows and items have the same numbers here: row 1 is "Название", in use, and row 3 is "Дата",
    // descending.
    EXPECT_EQ(dialog->MTable()->RowValue(1, dialog->MTableMark()->Index()).toString(), QStringLiteral("*"));
    EXPECT_EQ(dialog->MTable()->RowValue(3, dialog->DescField()->Index()).toString(), QStringLiteral("*"));
    EXPECT_EQ(dialog->MTable()->RowValue(0, dialog->MTableCaption()->Index()).toString(), QStringLiteral("Код"));
    EXPECT_EQ(dialog->Button(QStringLiteral("BtnMark"))->text(), QStringLiteral("Вкл/Выкл"));
}

TEST_F(SortDialog, ticked_items_come_first_in_the_order_shown_and_the_others_follow_switched_off)
{
    Press(4, dialog->MTableMark()); // Автор on
    Press(4, dialog->DescField());  // Автор descending
    Press(3, dialog->DescField());  // Дата ascending again
    // The last Press left row 3 current, so "Автор" has to be made current again before it is
    // moved.
    dialog->MTable()->SetCurrentRow(4);
    dialog->Button(QStringLiteral("BtnUp"))->trigger(); // Автор above Дата
    dialog->Button(QStringLiteral("BtnSelect"))->trigger();

    // The rows end as Код, Название, Сумма, Автор, Дата. The ticked ones come first in that order,
    // then id and summa.
    EXPECT_EQ(Result(), (QStringList{"name+", "author+d", "dt+", "id-", "summa-"}));
    EXPECT_EQ(order.GetOrderBy(), QStringLiteral("name,author DESC,dt"));
}

TEST_F(SortDialog, without_apply_the_order_stays)
{
    Press(0, dialog->MTableMark());
    // Closed without BtnSelect, so the tick on "Код" stays in the dialog and the order keeps its
    // initial state.
    dialog->close();
    EXPECT_EQ(Result(), (QStringList{"id-", "name+", "summa-", "dt+d", "author-"}));
}

} // namespace

TEST_F(SortDialog, a_long_caption_is_shown_whole_and_the_window_widens_to_it_within_the_screen)
{
    const QString longCaption = QStringLiteral("Табельный номер работника в подразделении");
    // The fields are replaced and a new dialog is opened, because the one from SetUp was built on
    // the short captions.
    order.SetFields(
        {QStringLiteral("Наименование;name"), longCaption + QStringLiteral(";tn"), QStringLiteral("Код;id")});
    dialog = std::make_unique<TGridOrderBy>();
    dialog->IsChild = true;
    dialog->SetOrder(&order);
    dialog->Execute();
    QApplication::processEvents();
    auto* view = dialog->findChild<QTableView*>();
    ASSERT_TRUE(view);
    const int column = ColumnOf(dialog->MTableCaption());
    ASSERT_GE(column, 0);
    const int textWidth = view->fontMetrics().horizontalAdvance(longCaption);
    // The right edge of the caption column in viewport coordinates. It is worked out at each call
    // because the window may still be changing its size.
    const auto right = [&] {
        return view->horizontalHeader()->sectionViewportPosition(column) + view->columnWidth(column);
    };
    // A window manager applies the new size a moment later.
    // Its answer is not needed: the checks below say what was seen.
    static_cast<void>(QTest::qWaitFor([&] { return right() <= view->viewport()->width() + 1; }, 2000));
    // Strictly wider than the text alone, as a cell also needs some room around it.
    EXPECT_GT(view->columnWidth(column), textWidth) << "the caption would be cut with an ellipsis";
    // One pixel of tolerance is allowed for the edge.
    EXPECT_LE(right(), view->viewport()->width() + 1) << "the caption column runs past the window's edge";
    EXPECT_LE(dialog->width(), dialog->screen()->availableGeometry().width());
}
