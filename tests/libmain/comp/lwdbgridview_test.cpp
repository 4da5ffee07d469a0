/*
 * Sends real mouse and key events to a grid view over an open dataset of five rows, then checks
 * the marked rows, the current row and the answers of the grid's interface. A click changes the
 * grid, and its effect is read back on three sides: grid->Marks(), qa->CurrentRow() and Face().
 * The fixture turns multi-selection on before the test body, so a test of the plain grid has to
 * turn it off itself. Marks are row numbers in dataset order, and they last only while the dataset
 * is open.
 */
#include "libmain/comp/lwdbgridview.h"

#include "libmain/comp/lwdbgridmodel.h"
#include "libmain/data/datasource.h"
#include "platform/exception.h"
#include "tests/libmain/comp/empgrid.h"
#include "tests/support/casenames.h"

#include <QApplication>
#include <QTest>

namespace {

// The grid view with the find highlight rule in reach.
class TestGridView : public TLwDBGridView {
public:
    using TLwDBGridView::IsHighlighted;
};

// The grid view over the rows of table emp of session A, rows chosen with
// check boxes.
class GridView : public EmpGrid<TestGridView> {
protected:
    // The base fixture goes first because it provides the grid used on the next line. Running the
    // pending events lets the new indicator width settle before a test works out click positions
    // from it.
    void SetUp() override
    {
        EmpGrid::SetUp();
        grid->SetMultiSelected(true);
        QApplication::processEvents();
    }
    // visualRect answers in viewport coordinates, so the point suits only events sent to
    // grid->viewport().
    QPoint Cell(int row, int column) const { return grid->visualRect(grid->model()->index(row, column)).center(); }
    void CtrlClick(int row, int column = 1)
    {
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ControlModifier, Cell(row, column));
    }
    // A click in the indicator of a row, x pixels from its left edge.
    void ClickIndicator(int row, int x)
    {
        QHeaderView* indicator = grid->verticalHeader();
        // The section position already allows for scrolling; half the row height is added to hit
        // the middle. A row at 40 that is 20 high is clicked at 50.
        const int y = indicator->sectionViewportPosition(row) + indicator->sectionSize(row) / 2;
        QTest::mouseClick(indicator->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(x, y));
    }
    ILwDBGrid* Face() { return grid->GridInterface(); }
};

TEST_F(GridView, ctrl_click_toggles_the_clicked_row_and_a_plain_click_only_moves)
{
    CtrlClick(3);
    EXPECT_EQ(qa->CurrentRow(), 3);
    EXPECT_EQ(grid->Marks(), QList<int>{3});
    EXPECT_TRUE(Face()->GetCurrentRowSelected());

    // The click lands in another column, yet marks a row all the same: marks belong to rows, not
    // cells.
    CtrlClick(1, 2);
    EXPECT_EQ(grid->Marks(), (QList<int>{1, 3}));

    // A plain click moves the current row to 4 and leaves marks 1 and 3 alone.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, Cell(4, 1));
    EXPECT_EQ(qa->CurrentRow(), 4);
    EXPECT_EQ(grid->Marks(), (QList<int>{1, 3}));

    // The second Ctrl+click on row 3 takes its mark away. Row 3 is current again but unmarked,
    // hence the false answer below.
    CtrlClick(3);
    EXPECT_EQ(grid->Marks(), QList<int>{1});
    EXPECT_FALSE(Face()->GetCurrentRowSelected());
}

TEST_F(GridView, ctrl_click_selects_nothing_without_multi_selection)
{
    grid->SetMultiSelected(false);
    CtrlClick(2);
    EXPECT_EQ(qa->CurrentRow(), 2);
    EXPECT_TRUE(grid->Marks().isEmpty());
}

TEST_F(GridView, keeps_the_selection_in_dataset_order_whatever_the_order_of_clicks)
{
    for (int row : {4, 0, 2})
        CtrlClick(row);
    // An assertion that ends the test, since the three bookmarks are dereferenced next.
    ASSERT_EQ(Face()->GetSelectedCount(), 3);
    EXPECT_EQ(
        (QList<int>{*Face()->GetSelectedBookmark(0), *Face()->GetSelectedBookmark(1), *Face()->GetSelectedBookmark(2)}),
        (QList<int>{0, 2, 4}));
    // Find sets the position on a miss too: in {0, 2, 4} row 3 would go in at index 2, and row 4
    // is found at index 2. Only the returned flag tells the two apart.
    int position = -1;
    EXPECT_FALSE(grid->Bookmarks().Find(3, position));
    EXPECT_EQ(position, 2);
    EXPECT_TRUE(grid->Bookmarks().Find(4, position));
    EXPECT_EQ(position, 2);
}

TEST_F(GridView, closing_the_dataset_empties_the_selection)
{
    CtrlClick(1);
    CtrlClick(3);
    ASSERT_EQ(Face()->GetSelectedCount(), 2);

    qa->Close();
    EXPECT_EQ(Face()->GetSelectedCount(), 0);
    // On a closed dataset the count is simply 0, but asking about the current row throws. FAIL
    // returns from the test if it does not.
    try {
        Face()->GetCurrentRowSelected();
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("DataSetClosed"));
    }

    // Reopening brings no marks back: after the click on row 2 the list is {2}, without the
    // earlier 1 and 3.
    RunQuery(qa.get(), true);
    EXPECT_FALSE(Face()->GetCurrentRowSelected());
    CtrlClick(2);
    EXPECT_EQ(grid->Marks(), QList<int>{2});
}

TEST_F(GridView, a_click_on_the_check_area_toggles_the_row_but_not_one_on_the_arrow)
{
    // The width is pinned first because the two click offsets depend on it: x = 5 falls on the
    // check area and x = 29 - 6 = 23 on the arrow.
    const int width = grid->verticalHeader()->width();
    ASSERT_EQ(width, 29);
    ClickIndicator(2, 5);
    EXPECT_EQ(grid->Marks(), QList<int>{2});
    EXPECT_EQ(qa->CurrentRow(), 2);

    ClickIndicator(4, width - 6);
    EXPECT_EQ(qa->CurrentRow(), 4);
    EXPECT_EQ(grid->Marks(), QList<int>{2});

    ClickIndicator(2, 5);
    EXPECT_TRUE(grid->Marks().isEmpty());
}

// The indicator's title (TLwGridViewTitle) with its two boxes, clicked.
TEST_F(GridView, the_title_boxes_select_every_row_and_clear_the_selection)
{
    QWidget* title = grid->IndicatorTitle();
    ASSERT_TRUE(title->isVisible());
    EXPECT_EQ(title->width(), grid->verticalHeader()->width());
    // Row 1 is made current so that a move caused by selecting every row would show.
    qa->SetCurrentRow(1);

    // The box is worked out from the title's actual size, so the click still hits it when the
    // indicator width changes.
    QTest::mouseClick(title, Qt::LeftButton, Qt::NoModifier, TLwDBGridView::SelectAllBox(title->size()).center());
    EXPECT_EQ(grid->Marks(), (QList<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(qa->CurrentRow(), 1);

    QTest::mouseClick(title, Qt::LeftButton, Qt::NoModifier, TLwDBGridView::ClearBox(title->size()).center());
    EXPECT_TRUE(grid->Marks().isEmpty());
}

TEST_F(GridView, shift_arrows_select_as_in_the_data_grid)
{
    // Each Shift+Down marks the row it leaves and then moves: row 0 is marked on the way to 1, row
    // 1 on the way to 2. The row arrived at stays unmarked.
    QTest::keyClick(grid.get(), Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(grid.get(), Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(grid->Marks(), (QList<int>{0, 1}));
    EXPECT_EQ(qa->CurrentRow(), 2);
}

TEST_F(GridView, typing_starts_no_locator)
{
    grid->setCurrentIndex(grid->model()->index(0, 1));
    // sendKeyEvent lets the event carry a Cyrillic letter as its text, independent of the key
    // code.
    QTest::sendKeyEvent(QTest::Click, grid.get(), Qt::Key_A, QStringLiteral("В"), Qt::NoModifier);
    EXPECT_EQ(grid->Locator(), nullptr);
}

TEST_F(GridView, a_key_handler_before_the_grid_can_take_the_key)
{
    QList<int> after;
    // The handler gets the key by reference, and setting it to 0 swallows it: the current row
    // stays 0 and OnAfterKeyDown is not called, so only Page Down is recorded.
    grid->OnBeforeKeyDown = [](int& key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_Down)
            key = 0;
    };
    grid->OnAfterKeyDown = [&](int& key, Qt::KeyboardModifiers) { after << key; };
    QTest::keyClick(grid.get(), Qt::Key_Down);
    EXPECT_EQ(qa->CurrentRow(), 0);
    QTest::keyClick(grid.get(), Qt::Key_PageDown);
    EXPECT_EQ(qa->CurrentRow(), 4);
    EXPECT_EQ(after, QList<int>{Qt::Key_PageDown});
}

TEST_F(GridView, highlights_a_find_text_only_in_the_cells_own_column)
{
    grid->HighlightText = QStringLiteral("ВАС");
    EXPECT_TRUE(grid->IsHighlighted(2, 1));
    EXPECT_FALSE(grid->IsHighlighted(2, 0));
    EXPECT_FALSE(grid->IsHighlighted(1, 1));
    // Naming a field limits the search to it, so the match in column 1 no longer counts.
    grid->HighlightFields = QStringLiteral("summa");
    EXPECT_FALSE(grid->IsHighlighted(2, 1));
    // A hidden column that holds the text does not light the row up.
    grid->HighlightFields.clear();
    // Visibility is kept both in the view and in the grid model's column, and both are switched
    // here.
    grid->setColumnHidden(1, true);
    grid->GridModel()->Column(1)->visible = false;
    EXPECT_FALSE(grid->IsHighlighted(2, 2));
}

TEST_F(GridView, answers_the_grid_interface_as_a_grid_view)
{
    TLwGridColumn* column = nullptr;
    Face()->BeginColumnsUpdate();
    column = Face()->AddColumn();
    Face()->SetColumnFieldName(column, QStringLiteral("name"));
    Face()->EndColumnsUpdate();
    // A column added through the interface does not end the default-columns state. Columns and
    // fields are counted apart: one column, but three fields of the dataset.
    EXPECT_TRUE(Face()->GetDefaultColumns());
    EXPECT_EQ(Face()->GetColumnCount(), 1);
    EXPECT_EQ(Face()->GetFieldCount(), 3);
    EXPECT_EQ(Face()->GetField(2), 2);
    // Valid field indexes run from 0 to 2; the first one past the end gives -1.
    EXPECT_EQ(Face()->GetField(3), -1);

    // This view ignores column colours: both setters are accepted, and the getters go on answering
    // the window defaults.
    Face()->SetColumnColor(column, TColor(255));
    Face()->SetColumnTextColor(column, TColor(255));
    EXPECT_EQ(Face()->GetColumnColor(column), clWindow);
    EXPECT_EQ(Face()->GetColumnTextColor(column), clWindowText);
    EXPECT_FALSE(Face()->GetColumnWordWrap(column));
    // Word wrap, unlike the colours, is live: the interface reads the flag of the grid model's
    // column.
    grid->GridModel()->Column(0)->wordWrap = true;
    EXPECT_TRUE(Face()->GetColumnWordWrap(column));

    CtrlClick(0, 0);
    // Deleting the selection has no effect here: the mark and all five rows remain.
    Face()->DeleteSelected();
    EXPECT_EQ(Face()->GetSelectedCount(), 1);
    EXPECT_EQ(qa->RowCount(), 5);
}

struct ViewIndicatorCase {
    // Also serves as the suffix of the test name, so it may hold only letters, digits and
    // underscores.
    const char* name;
    bool multiSelect;
    bool numerated;
    int width;
};

// The case as CTest lists it.
void PrintTo(const ViewIndicatorCase& c, std::ostream* os)
{
    *os << CaseText(c.name);
}

// The inherited SetUp turns multi-selection on, so the test sets both flags itself, false values
// included.
class GridViewIndicator : public GridView, public ::testing::WithParamInterface<ViewIndicatorCase> {};

TEST_P(GridViewIndicator, has_the_fixed_width_of_what_it_shows)
{
    grid->SetMultiSelected(GetParam().multiSelect);
    grid->SetNumerated(GetParam().numerated);
    EXPECT_EQ(grid->IndicatorWidth(), GetParam().width);
    EXPECT_EQ(grid->verticalHeader()->width(), GetParam().width);
    EXPECT_EQ(grid->IndicatorTitle()->width(), GetParam().width);
}

// The widths add up from parts: 12 for the bare indicator, 17 more for the check area and 25 more
// for the numbers, so both give 12 + 17 + 25 = 54.
INSTANTIATE_TEST_SUITE_P(Cases, GridViewIndicator,
                         ::testing::Values(ViewIndicatorCase{"plain", false, false, 12},
                                           ViewIndicatorCase{"multi_select", true, false, 29},
                                           ViewIndicatorCase{"numbered", false, true, 37},
                                           ViewIndicatorCase{"both", true, true, 54}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GridView, switching_multi_selection_off_or_choosing_a_selection_field_empties_the_selection)
{
    CtrlClick(1);
    // Choosing a selection field drops the marks even though multi-selection is still on.
    grid->SetSelectionFieldName(QStringLiteral("summa"));
    EXPECT_TRUE(grid->Marks().isEmpty());
    CtrlClick(2);
    grid->SetMultiSelected(false);
    EXPECT_TRUE(grid->Marks().isEmpty());
}

} // namespace
