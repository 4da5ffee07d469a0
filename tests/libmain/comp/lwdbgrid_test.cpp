/*
 * Checks the data grid from its model to its pixels. The first part drives a grid over five query
 * rows: cursor, filter, row numbers, marks, locator, wheel and painting. The last part edits an
 * in-memory table through editors opened in the cells. The cursor is shared between grid and
 * dataset, so moving either moves the other, and several tests act on one side and read the other.
 * Painting tests compare images with a reference drawn by plain Qt means, and need the pending
 * events processed before a picture is taken.
 */
#include "libmain/comp/lwdbgrid.h"

#include "libmain/comp/gridtemplate.h"
#include "libmain/comp/lwdbgridmodel.h"
#include "libmain/data/datasource.h"
#include "libmain/memtable/mtable.h"
#include "libmain/memtable/mtablefield.h"
#include "tests/libmain/comp/empgrid.h"
#include "tests/support/casenames.h"
#include "tests/support/recordingdialogs.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QWheelEvent>

#include <functional>

namespace {

// The data grid over the rows of table emp of session A.
class Grid : public EmpGrid<TLwDBGrid> {
protected:
    // Asks the model for the display text, so it gives the field's value and not what OnCellText
    // may paint.
    QString Text(int row, int column) { return grid->model()->data(grid->model()->index(row, column)).toString(); }
    // The row of the dataset's cursor and not the view's current index; the tests use it to see
    // that the dataset followed.
    int Current() { return qa->CurrentRow(); }
    // A typed letter of any alphabet (the test library's typing knows Latin
    // letters only).
    static void Type(QWidget* widget, const QString& letter)
    {
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_A, letter, Qt::NoModifier);
    }
    // Sends one wheel event to the middle of the viewport. One notch is 120, and a negative delta
    // goes down to later rows.
    void Wheel(int delta)
    {
        const QPoint at = grid->viewport()->rect().center();
        QWheelEvent event(at, grid->viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(grid->viewport(), &event);
    }
};

TEST_F(Grid, shows_every_field_of_the_rows_read_in_place)
{
    // Watches the model for broken index or row rules and aborts on the first one it finds.
    QAbstractItemModelTester tester(grid->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_EQ(grid->model()->rowCount(), 5);
    ASSERT_EQ(grid->model()->columnCount(), 3);
    EXPECT_EQ(Text(2, 1), QStringLiteral("Васильев"));
    EXPECT_EQ(grid->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("name"));
    // No columns were defined, so the grid shows one for each of the three fields.
    EXPECT_TRUE(grid->GridInterface()->GetDefaultColumns());
}

TEST_F(Grid, follows_the_dataset_cursor_both_ways)
{
    qa->SetCurrentRow(3);
    EXPECT_EQ(grid->currentIndex().row(), 3);
    // The other direction: Up in the grid takes the dataset from row 3 to row 2.
    QTest::keyClick(grid.get(), Qt::Key_Up);
    EXPECT_EQ(Current(), 2);
}

TEST_F(Grid, a_numbered_grid_over_a_filtered_dataset_numbers_the_rows_it_shows)
{
    grid->SetNumerated(true);
    // Keeps the rows with an odd id. Three of five stay, and Васильев, at row 2 before, moves up
    // to row 1.
    qa->SetRecordFilter([](const TLwDataSet& d) { return d.FieldValue(QStringLiteral("id")).toInt() % 2 == 1; });
    qa->SetFiltered(true);
    qa->DataChanged();
    ASSERT_EQ(grid->model()->rowCount(), 3);
    EXPECT_EQ(Text(1, 1), QStringLiteral("Васильев"));
    // Numbers count the rows shown, so they run 1, 2, 3 without gaps for the rows filtered out.
    EXPECT_EQ((QList<int>{grid->RowNumber(0), grid->RowNumber(1), grid->RowNumber(2)}), (QList<int>{1, 2, 3}));
}

struct IndicatorCase {
    const char* name;
    bool multiSelected;
    bool numerated;
    int rowHeights2; // indicator width beyond 11, in half row heights
};

// The case as CTest lists it.
void PrintTo(const IndicatorCase& c, std::ostream* os)
{
    *os << CaseText(c.name);
}

class GridIndicator : public Grid, public ::testing::WithParamInterface<IndicatorCase> {};

TEST_P(GridIndicator, is_as_wide_as_what_it_shows)
{
    grid->SetMultiSelected(GetParam().multiSelected);
    grid->SetNumerated(GetParam().numerated);
    const int h = grid->RowHeight();
    // A base of 11 pixels, one row height for the check box and one and a half for the number,
    // halves cut off. At a row height of 17 with both, that is 11 + 17 + 25 = 53.
    const int expected = 11 + (GetParam().multiSelected ? h : 0) + (GetParam().numerated ? 3 * h / 2 : 0);
    EXPECT_EQ(grid->IndicatorWidth(), expected);
    // The header that shows the indicator must really have the width the grid reports.
    EXPECT_EQ(grid->verticalHeader()->width(), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, GridIndicator,
                         ::testing::Values(IndicatorCase{"plain", false, false, 0},
                                           IndicatorCase{"numbered", false, true, 3},
                                           IndicatorCase{"marking", true, false, 2},
                                           IndicatorCase{"numbered_and_marking", true, true, 5}),
                         [](const auto& info) { return std::string(info.param.name); });

// A list that draws some rows in bold and shows some texts on several lines
// (a list of values one a line) gets columns as wide as what its cells
// show and rows as tall as their lines; what a cell holds stays the field's.
TEST_F(Grid, a_list_shown_its_own_way_fits_columns_and_rows_to_what_its_cells_show)
{
    const QString bold = QStringLiteral("Борисов");
    const QString longLine = QStringLiteral("Васильевич-Васильевский");
    // Only row 1 is bold and, below, only the name in row 2 has several lines, so the other rows
    // can serve as the measure of an ordinary height.
    grid->OnRowFont = [](int row, QFont& font) { font.setBold(row == 1); };
    grid->OnCellText = [&](int row, int column, QString& text) {
        if (row == 2 && column == 1)
            text = QStringLiteral("Васильев\n") + longLine + QStringLiteral("\nВ.");
    };
    // The rows are laid out again as the list opens.
    grid->SetDataSource(nullptr);
    grid->SetDataSource(source.get());
    TGridTemplate fit;
    fit.SetGrid(grid.get());
    fit.MaxWidth = 0;
    fit.AutoFitColumns();
    // Lets layout work that is still queued finish before widths and heights are read.
    QApplication::processEvents();

    QFont boldFont = grid->font();
    boldFont.setBold(true);
    const int name = grid->columnWidth(1);
    // Bold text is wider than plain text, so measuring with the grid's own font would cut this
    // name short.
    EXPECT_GE(name, QFontMetrics(boldFont).horizontalAdvance(bold));
    EXPECT_GE(name, grid->fontMetrics().horizontalAdvance(longLine));
    // The upper bound: lines are measured one by one. A width that took two lines as one long text
    // would reach this value.
    EXPECT_LT(name, grid->fontMetrics().horizontalAdvance(QStringLiteral("Васильев ") + longLine));
    // The height needed by three lines in a column of this width; the large rectangle only gives
    // the text room.
    EXPECT_GE(grid->rowHeight(2),
              grid->fontMetrics().boundingRect(QRect(0, 0, name, 1000), 0, QStringLiteral("1\n2\n3")).height());
    // Rows that show one line keep the standard height, the bold one included.
    EXPECT_EQ(grid->rowHeight(1), grid->RowHeight());
    EXPECT_EQ(grid->rowHeight(3), grid->RowHeight());
    // The handler changes what is shown; the model still gives the field's own value.
    EXPECT_EQ(Text(2, 1), QStringLiteral("Васильев"));
}

TEST_F(Grid, the_wheel_moves_one_record_per_notch_and_stops_at_the_end)
{
    Wheel(-120);
    EXPECT_EQ(Current(), 1);
    // Three notches in a single event still move one record, from 1 to 2.
    Wheel(-360);
    EXPECT_EQ(Current(), 2);
    Wheel(120);
    EXPECT_EQ(Current(), 1);
    qa->Last();
    // The cursor is on the last of five rows, so turning further down leaves it at row 4.
    Wheel(-120);
    EXPECT_EQ(Current(), 4);
}

TEST_F(Grid, marks_rows_by_check_box_and_by_shift_arrows_in_mark_order)
{
    grid->SetMultiSelected(true);
    QHeaderView* indicator = grid->verticalHeader();
    // Clicks near the left edge of the row header, at half the row's height, where the check box
    // is.
    auto click = [&](int row) {
        const int y = indicator->sectionViewportPosition(row) + indicator->sectionSize(row) / 2;
        QTest::mouseClick(indicator->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(5, y));
    };
    click(3);
    click(1);
    // Marks keep the order in which they were made, not the order of the rows.
    EXPECT_EQ(grid->Marks(), (QList<int>{3, 1}));
    click(3);
    EXPECT_EQ(grid->Marks(), (QList<int>{1}));
    // Clicking the box also moves the cursor to that row, even when the click takes the mark away.
    EXPECT_EQ(Current(), 3);
    QTest::keyClick(grid.get(), Qt::Key_Down, Qt::ShiftModifier);
    // Shift and Down mark the row being left, here 3, and then move to row 4, which stays
    // unmarked.
    EXPECT_EQ(grid->Marks(), (QList<int>{1, 3}));
    EXPECT_EQ(Current(), 4);
    EXPECT_TRUE(grid->IsRowMarked(1));
    EXPECT_FALSE(grid->IsRowMarked(4));
}

TEST_F(Grid, ctrl_shift_arrows_mark_one_column_and_shift_alone_drops_that)
{
    grid->SetMultiSelected(true);
    // The column of the current cell decides which field the Ctrl+Shift selection belongs to;
    // column 2 is summa.
    grid->setCurrentIndex(grid->model()->index(0, 2));
    QTest::keyClick(grid.get(), Qt::Key_Down, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_EQ(grid->SelectionFieldName(), QStringLiteral("summa"));
    EXPECT_EQ(grid->Marks().size(), 1);
    QTest::keyClick(grid.get(), Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_TRUE(grid->SelectionFieldName().isEmpty());
    // Shift alone starts a new selection: the mark on row 0 goes with the column, and row 1, the
    // one being left, is marked.
    EXPECT_EQ(grid->Marks(), QList<int>{1});
}

TEST_F(Grid, typing_opens_the_locator_and_moves_to_the_first_match)
{
    grid->setCurrentIndex(grid->model()->index(0, 1));
    Type(grid.get(), QStringLiteral("В"));
    QLineEdit* locator = grid->Locator();
    ASSERT_NE(locator, nullptr);
    // The first name starting with В is Васильев in row 2.
    EXPECT_EQ(Current(), 2);
    // The second letter goes to the locator, which now searches for "Во" and moves on to row 3.
    Type(locator, QStringLiteral("о"));
    EXPECT_EQ(Current(), 3);
    QTest::keyClick(locator, Qt::Key_Down);
    // Down closes the locator and still moves the cursor, so one key press does both.
    EXPECT_EQ(Current(), 4);
    EXPECT_EQ(grid->Locator(), nullptr);
}

TEST_F(Grid, a_blank_or_a_ctrl_letter_does_not_open_the_locator)
{
    grid->setCurrentIndex(grid->model()->index(0, 1));
    // Space and Ctrl+B both arrive as key presses in a text column, yet neither counts as the
    // start of a search.
    QTest::keyClick(grid.get(), Qt::Key_Space);
    QTest::keyClick(grid.get(), Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(grid->Locator(), nullptr);
}

TEST_F(Grid, the_paint_lock_nests)
{
    grid->LockPaint();
    grid->LockPaint();
    grid->UnlockPaint();
    // Two locks need two unlocks; the first unlock alone must not let painting start again.
    EXPECT_TRUE(grid->PaintLocked());
    grid->UnlockPaint();
    EXPECT_FALSE(grid->PaintLocked());
}

// The grid keeps the pictures of its scroll bars: wherever it stands, and
// back where it stood, a bar looks as the style draws a plain one there.
TEST_F(Grid, its_scroll_bars_look_as_plain_ones_wherever_it_stands)
{
    // Four row heights cannot hold five rows, so the vertical bar gets a range to move in.
    grid->resize(300, 4 * grid->RowHeight());
    QApplication::processEvents();
    QScrollBar* bar = grid->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    // The reference bar has the same parent, place, range and steps, so a difference in the
    // pictures can only come from the way the grid draws its own.
    QScrollBar plain(Qt::Vertical, bar->parentWidget());
    plain.setGeometry(bar->geometry());
    plain.setRange(bar->minimum(), bar->maximum());
    plain.setPageStep(bar->pageStep());
    plain.setSingleStep(bar->singleStep());
    plain.show();
    auto looks = [](QScrollBar& b) { return b.grab().toImage(); };
    QList<QImage> seen;
    // Rows 0 and 4 come up more than once, so the later rounds compare pictures the grid may
    // already have kept.
    for (const int row : {0, 4, 0, 2, 4}) {
        qa->SetCurrentRow(row);
        QApplication::processEvents();
        plain.setValue(bar->value());
        EXPECT_EQ(looks(*bar), looks(plain)) << "row " << row << ", bar at " << bar->value();
        seen << looks(plain);
    }
    // Row 0 and row 4 must look different; a bar that never moved would pass the comparisons above
    // without showing anything.
    EXPECT_NE(seen[0], seen[1]) << "the bar does not move over the rows";
}

// A cell, the width in pixels to paint it at, and how its text is set.
struct CellTextCase {
    const char* name;
    int row;
    int column;
    int width;
    Qt::Alignment alignment; // none: the column's own
    bool bold = false;       // the cell's font bold (its text drawn in the plain font first)
};

void PrintTo(const CellTextCase& c, std::ostream* os)
{
    *os << CaseText(c.name);
}

class GridCellText : public Grid, public ::testing::WithParamInterface<CellTextCase> {};

// A cell's text is drawn as the painter draws a line of text in the cell
// (less the focus frame's margins), cut short with an ellipsis when it is
// wider than the cell; the same again when the text was drawn before (its
// layout is kept), in this font or in another.
TEST_P(GridCellText, is_drawn_as_the_painter_draws_a_line_in_the_cell)
{
    const CellTextCase& c = GetParam();
    // The handler replaces the whole alignment, so the vertical centring has to be added to the
    // horizontal part the case gives.
    if (c.alignment)
        grid->OnCellAlignment = [&c](int, int, Qt::Alignment& alignment) {
            alignment = c.alignment | Qt::AlignVCenter;
        };
    const QModelIndex index = grid->model()->index(c.row, c.column);
    const QString text = index.data().toString();
    // The reference must use the alignment the delegate will use: the case's own or, without one,
    // what the model gives for the column.
    const Qt::Alignment alignment =
        c.alignment ? c.alignment | Qt::AlignVCenter : Qt::Alignment(index.data(Qt::TextAlignmentRole).toInt());
    const QSize size(c.width, grid->RowHeight());
    QStyleOptionViewItem option;
    option.initFrom(grid->viewport());
    option.rect = QRect(QPoint(0, 0), size);
    option.font = grid->font();
    option.textElideMode = Qt::ElideRight;
    option.widget = grid.get();
    // A focused cell would be drawn with extra marks that the reference lacks.
    option.state &= ~QStyle::State_HasFocus;
    // Runs a drawing on a fresh white image of the cell's size, so that pictures can be compared
    // pixel by pixel.
    auto canvas = [&](const std::function<void(QPainter&)>& draw) {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        draw(painter);
        painter.end();
        return image;
    };
    // Painted before the font is made bold. The text's layout is then already kept in the plain
    // font, and the bold cell must not reuse it.
    const QImage plain = canvas([&](QPainter& p) { grid->itemDelegate()->paint(&p, option, index); });
    if (c.bold)
        option.font.setBold(true);
    const QImage drawn = canvas([&](QPainter& p) { grid->itemDelegate()->paint(&p, option, index); });
    // Same text and same font once more: this picture may come from the kept layout and must not
    // differ from the first.
    const QImage again = canvas([&](QPainter& p) { grid->itemDelegate()->paint(&p, option, index); });
    const QImage wanted = canvas([&](QPainter& p) {
        // The style's focus margin plus one pixel is left free on both sides, as the delegate has
        // to do.
        const int margin = grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid.get()) + 1;
        const QRect rect = option.rect.adjusted(margin, 0, -margin, 0);
        const QFontMetrics metrics(option.font);
        p.setFont(option.font);
        p.setPen(option.palette.color(QPalette::Active, QPalette::Text));
        // The text is shortened only when it does not fit, as in the 40 pixel case.
        p.drawText(rect, int(alignment) | Qt::TextSingleLine,
                   metrics.horizontalAdvance(text) > rect.width()
                       ? metrics.elidedText(text, Qt::ElideRight, rect.width())
                       : text);
    });
    ASSERT_FALSE(text.isEmpty());
    EXPECT_EQ(drawn, wanted) << text.toStdString();
    EXPECT_EQ(again, wanted) << text.toStdString() << " drawn a second time";
    // Makes sure bold is visible at all; were both fonts drawn alike, the bold cases would prove
    // nothing.
    if (c.bold) {
        EXPECT_NE(plain, drawn) << "the bold cell is drawn in the plain font";
    }
    // The handler holds a reference to the case, so it is removed before the test ends.
    grid->OnCellAlignment = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Cases, GridCellText,
                         ::testing::Values(CellTextCase{"left", 4, 1, 200, Qt::AlignLeft},
                                           CellTextCase{"right", 4, 1, 200, Qt::AlignRight},
                                           CellTextCase{"centred", 2, 1, 171, Qt::AlignHCenter},
                                           CellTextCase{"number_by_its_column", 2, 2, 133, Qt::Alignment()},
                                           CellTextCase{"wider_than_the_cell", 4, 1, 40, Qt::AlignLeft},
                                           CellTextCase{"bold_after_plain", 2, 1, 200, Qt::AlignLeft, true},
                                           CellTextCase{"bold_number", 2, 2, 133, Qt::Alignment(), true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A size for the grid, an optional change to make to it, and the part to take a picture of.
struct GridLinesCase {
    const char* name;
    QSize size;
    std::function<void(TLwDBGrid&)> arrange;
    QRect part; // empty: the whole grid
};

void PrintTo(const GridLinesCase& c, std::ostream* os)
{
    *os << CaseText(c.name);
}

class GridLines : public Grid, public ::testing::WithParamInterface<GridLinesCase> {};

// The grid draws its lines itself: they lie where the view's own solid grid
// lies, wherever the rows and columns end, stand or hide.
TEST_P(GridLines, lie_where_the_views_own_lines_lie)
{
    const GridLinesCase& c = GetParam();
    // The size comes first because the scroll bar limits that a case may use depend on it.
    grid->resize(c.size);
    if (c.arrange)
        c.arrange(*grid);
    QApplication::processEvents();
    auto looks = [&] { return (c.part.isEmpty() ? grid->grab() : grid->grab(c.part)).toImage(); };
    // The view's own lines must be off at the start, or the first picture would show them and not
    // the grid's.
    ASSERT_EQ(grid->gridStyle(), Qt::NoPen);
    const QImage own = looks();
    // The second picture has the view draw its solid lines, as the reference for where lines
    // belong.
    grid->setGridStyle(Qt::SolidLine);
    QApplication::processEvents();
    const QImage views = looks();
    grid->setGridStyle(Qt::NoPen);
    // The third picture has no lines of either kind, so hiding the grid must silence the grid's
    // own drawing too.
    grid->setShowGrid(false);
    QApplication::processEvents();
    const QImage none = looks();
    grid->setShowGrid(true);
    EXPECT_EQ(own, views);
    // Two pictures without lines would also be equal, so the first must differ from the bare one.
    EXPECT_NE(own, none) << "no line drawn";
}

// The cases end the rows inside the view, scroll, hide a row and a column, mirror the columns,
// drop the headers and paint a small rectangle alone. In the last one the lines must still fall
// where a full painting would put them.
INSTANTIATE_TEST_SUITE_P(
    Cases, GridLines,
    ::testing::Values(GridLinesCase{"rows_and_columns_short_of_the_view", QSize(500, 300), nullptr, QRect()},
                      GridLinesCase{"scrolled_down_and_right", QSize(160, 90),
                                    [](TLwDBGrid& g) {
                                        g.verticalScrollBar()->setValue(g.verticalScrollBar()->maximum());
                                        // Half the range may leave a column cut by the left edge,
                                        // so its line has to follow the scroll offset.
                                        g.horizontalScrollBar()->setValue(g.horizontalScrollBar()->maximum() / 2);
                                    },
                                    QRect()},
                      GridLinesCase{"a_hidden_row_and_column", QSize(400, 200),
                                    [](TLwDBGrid& g) {
                                        g.setColumnHidden(1, true);
                                        g.setRowHidden(2, true);
                                    },
                                    QRect()},
                      GridLinesCase{"right_to_left", QSize(500, 300),
                                    [](TLwDBGrid& g) { g.setLayoutDirection(Qt::RightToLeft); }, QRect()},
                      GridLinesCase{"without_headers", QSize(300, 200),
                                    [](TLwDBGrid& g) {
                                        g.horizontalHeader()->hide();
                                        g.verticalHeader()->hide();
                                    },
                                    QRect()},
                      GridLinesCase{"a_part_repainted", QSize(500, 300), nullptr, QRect(37, 29, 121, 47)}),
    [](const auto& info) { return std::string(info.param.name); });

// A grid over an in-memory table that the user edits in place.
class EditableGrid : public ::testing::Test {
protected:
    // Fills the table first and then builds the grid over it. The window is shown and focused at
    // the end, because the tests work through key presses.
    void SetUp() override
    {
        table.AddField(QStringLiteral("id"), ftInteger);
        table.AddField(QStringLiteral("name"), ftString, 20);
        table.AddField(QStringLiteral("kind"), ftString, 10);
        table.AddField(QStringLiteral("qty"), ftInteger);
        table.Open();
        // The third row has an empty kind, which the pick list test needs for a field that matches
        // no item.
        const struct {
            int id;
            const char* name;
            const char* kind;
            int qty;
        } rows[] = {{1, "Гвозди", "шт.", 100}, {2, "Доска", "м", 12}, {3, "Краска", "", 3}};
        for (const auto& r : rows) {
            table.Append();
            table.FieldByName(QStringLiteral("id")).SetValue(r.id);
            table.FieldByName(QStringLiteral("name")).SetValue(QString::fromUtf8(r.name));
            table.FieldByName(QStringLiteral("kind")).SetValue(QString::fromUtf8(r.kind));
            table.FieldByName(QStringLiteral("qty")).SetValue(r.qty);
            table.Post();
        }
        // Appending leaves the cursor on the last row; the tests start from the first.
        table.First();
        source = std::make_unique<TLwDataSource>(&table);
        grid = std::make_unique<TLwDBGrid>();
        grid->resize(500, 300);
        grid->SetDataSource(source.get());
        // columns of its own: the pick list belongs to the grid's column
        TLwDBGridModel* model = grid->GridModel();
        // The column changes are made between Begin and End, so the grid takes them over as one
        // update. The pick list is set before the end for the same reason.
        model->BeginColumnsUpdate();
        for (const char* name : {"id", "name", "kind", "qty"}) {
            TLwDBGridColumn* column = model->AddColumn();
            column->fieldName = column->caption = QString::fromLatin1(name);
        }
        model->Column(2)->pickList = QStringList{QStringLiteral("шт."), QStringLiteral("м"), QStringLiteral("кг")};
        model->EndColumnsUpdate();
        grid->SetAllowEdit(true);
        grid->show();
        grid->setFocus();
        QApplication::processEvents();
    }
    // The grid goes before its source, and the source before the table, which is a member and
    // lives longest.
    void TearDown() override
    {
        grid.reset();
        source.reset();
    }
    // Moves the current cell and lets the queued events run, so that a key sent next meets a
    // settled grid.
    void GoTo(int row, int column)
    {
        grid->setCurrentIndex(grid->model()->index(row, column));
        QApplication::processEvents();
    }
    // Finds the open text editor by its object name; null means that no editor is open, and the
    // tests rely on that.
    QWidget* Editor() const { return grid->findChild<QWidget*>(QStringLiteral("InplaceEdit")); }
    QComboBox* List() const { return grid->findChild<QComboBox*>(QStringLiteral("InplaceList")); }
    QString Shown(int row, int column) { return grid->model()->data(grid->model()->index(row, column)).toString(); }
    // Reads the table's value and not the grid's text. It moves the table's cursor to that row,
    // and the grid follows, so the current cell has to be checked before this is called.
    QVariant Stored(int row, const char* field)
    {
        table.SetCurrentRow(row);
        return table.FieldByName(QString::fromLatin1(field)).Value();
    }

    // Stands in for the real message boxes, which would wait for a user. It is declared before the
    // seam that refers to it, so it outlives it.
    RecordingDialogs dialogs;
    ScopedDialogs seam{dialogs};
    TMTable table;
    std::unique_ptr<TLwDataSource> source;
    std::unique_ptr<TLwDBGrid> grid;
};

TEST_F(EditableGrid, a_typed_letter_opens_the_editor_and_enter_writes_the_row)
{
    GoTo(1, 1);
    QTest::sendKeyEvent(QTest::Click, grid.get(), Qt::Key_B, QStringLiteral("Б"), Qt::NoModifier);
    auto* edit = qobject_cast<QLineEdit*>(Editor());
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(grid->Locator(), nullptr); // an editable grid has no locator
    // The typed letter replaces the old text "Доска" and is not added to it.
    EXPECT_EQ(edit->text(), QStringLiteral("Б"));
    // One key event carries three letters, which turns "Б" into "Брус".
    QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_A, QStringLiteral("рус"), Qt::NoModifier);
    QTest::keyClick(edit, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(Shown(1, 1), QStringLiteral("Брус"));
    EXPECT_EQ(grid->currentIndex(), grid->model()->index(1, 1)); // the cursor stays on the cell
    EXPECT_EQ(Stored(1, "name").toString(), QStringLiteral("Брус"));
    // Enter writes the row to the table as well, so no edit is left open.
    EXPECT_EQ(table.State(), TDataSetState::Browse);
    // A neighbouring row is read too, to show that the text went to the row being edited and not
    // to the first.
    EXPECT_EQ(Stored(0, "name").toString(), QStringLiteral("Гвозди"));
}

TEST_F(EditableGrid, escape_leaves_the_row_as_it_was)
{
    GoTo(0, 3);
    QTest::keyClick(grid.get(), Qt::Key_F2);
    auto* edit = qobject_cast<QLineEdit*>(Editor());
    ASSERT_NE(edit, nullptr);
    // F2 opens the editor on the present value, unlike a typed letter, which starts afresh.
    EXPECT_EQ(edit->text(), QStringLiteral("100"));
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("7"));
    QTest::keyClick(edit, Qt::Key_Escape);
    QApplication::processEvents();
    // The 7 typed over the text is dropped with the editor and never reaches the field.
    EXPECT_EQ(Stored(0, "qty").toInt(), 100);
    EXPECT_EQ(Shown(0, 3), QStringLiteral("100"));
}

TEST_F(EditableGrid, a_value_the_field_refuses_is_told_and_the_row_keeps_its_value)
{
    GoTo(2, 3);
    QTest::keyClick(grid.get(), Qt::Key_F2);
    auto* edit = qobject_cast<QLineEdit*>(Editor());
    ASSERT_NE(edit, nullptr);
    edit->selectAll();
    // qty is an integer field, so these letters cannot be stored in it.
    QTest::keyClicks(edit, QStringLiteral("abc"));
    QTest::keyClick(edit, Qt::Key_Return);
    QApplication::processEvents();
    // The refusal is told once, as an error message, and does not leave the grid as an exception.
    ASSERT_EQ(dialogs.Calls().size(), 1);
    EXPECT_EQ(dialogs.Calls()[0].type, TMsgDlgType::Error);
    EXPECT_EQ(Stored(2, "qty").toInt(), 3);
    // The failed edit is given up; a table left in the editing state would hold a half-changed
    // row.
    EXPECT_EQ(table.State(), TDataSetState::Browse);
}

TEST_F(EditableGrid, a_pick_list_column_edits_through_its_list)
{
    GoTo(2, 2);
    QTest::keyClick(grid.get(), Qt::Key_F2);
    QComboBox* list = List();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->count(), 3);
    EXPECT_EQ(list->currentIndex(), -1); // an empty field selects no item
    // With no item selected, the first Down goes to "шт." and the second to "м".
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(list->currentText(), QStringLiteral("м"));
    QTest::keyClick(list, Qt::Key_Return);
    QApplication::processEvents();
    // Enter writes the chosen item's text into the field, not its number in the list.
    EXPECT_EQ(Stored(2, "kind").toString(), QStringLiteral("м"));

    GoTo(0, 2);
    QTest::keyClick(grid.get(), Qt::Key_F2);
    ASSERT_NE(List(), nullptr);
    EXPECT_EQ(List()->currentText(), QStringLiteral("шт.")); // the item equal to the field's text
}

// The three obstacles are tried one after another, on cells where the others do not apply, so each
// result has one cause.
TEST_F(EditableGrid, no_editor_over_a_read_only_column_a_read_only_table_or_a_veto)
{
    grid->GridModel()->Column(1)->readOnly = true;
    GoTo(0, 1);
    QTest::keyClick(grid.get(), Qt::Key_F2);
    EXPECT_EQ(Editor(), nullptr);

    GoTo(0, 3);
    int asked = 0;
    // The handler is asked once for the attempt and can veto it through its argument.
    grid->OnCanEditShow = [&asked](bool& enabled) {
        ++asked;
        enabled = false;
    };
    QTest::keyClick(grid.get(), Qt::Key_F2);
    EXPECT_EQ(Editor(), nullptr);
    EXPECT_EQ(asked, 1);
    // The veto is lifted, so that only the read-only table can stop the next attempt.
    grid->OnCanEditShow = nullptr;

    table.SetReadOnly(true);
    QTest::keyClick(grid.get(), Qt::Key_F2);
    EXPECT_EQ(Editor(), nullptr);
    // a letter over a read-only table opens the locator instead
    QTest::sendKeyEvent(QTest::Click, grid.get(), Qt::Key_1, QStringLiteral("1"), Qt::NoModifier);
    EXPECT_NE(grid->Locator(), nullptr);
}

TEST_F(EditableGrid, the_ellipsis_button_and_ctrl_enter_of_its_editor_call_the_grid)
{
    grid->GridModel()->Column(1)->buttonStyle = TColumnButtonStyle::Ellipsis;
    int clicks = 0;
    QObject::connect(grid.get(), &TLwDBGrid::editButtonClicked, [&clicks] { ++clicks; });
    GoTo(0, 1);
    QTest::keyClick(grid.get(), Qt::Key_F2);
    auto* edit = qobject_cast<QLineEdit*>(Editor());
    ASSERT_NE(edit, nullptr);
    // The button is an action inside the line edit, found by name like the editor itself.
    auto* button = edit->findChild<QAction*>(QStringLiteral("EditButton"));
    ASSERT_NE(button, nullptr);
    // Triggering the action stands for a click on the button, without having to know where it is
    // drawn.
    button->trigger();
    EXPECT_EQ(clicks, 1);
    // With Ctrl, Enter counts as a press of the button; the stored name checked below stays the
    // same.
    QTest::keyClick(edit, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(Stored(0, "name").toString(), QStringLiteral("Гвозди"));
}

} // namespace
