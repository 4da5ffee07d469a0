/*
 * Checks how a grid window built on TGridData treats record buttons, cell colours and grouped
 * column headers. TLinesGrid supplies a small report through the overridden hooks: PrepareQuery
 * gives the rows, GetColumnDefs the columns, IsCellReadOnly the locked cells and RebuildColumns
 * the header group. The fixture opens that window on the test database with user settings in a
 * temporary folder, and the tests then look at what a user would see, down to the colour of
 * pixels. The settings object has to outlive the grid, which fixes the order of creation and
 * release.
 */
#include "davoruz/core/gui/griddata.h"
#include "libmain/comp/listoperations.h"
#include "libmain/comp/lwdbgridview.h"
#include "libmain/settings/lwinifile.h"
#include "tests/davoruz/incdatabase.h"
#include "tests/support/shots.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Report lines with a caption column that never changes and a computed
// line (200) that may not be edited; its payments are grouped under one
// caption.
class TLinesGrid : public TGridData {
public:
    // Names the database, the table and the key field up front; SetUp calls Execute later, once
    // these are in place.
    TLinesGrid()
    {
        setObjectName(QStringLiteral("LinesGrid"));
        resize(640, 300);
        qSelect()->SetDatabaseName(QStringLiteral("IncDb"));
        TableName = QStringLiteral("rptlines");
        SetKeyFieldName(QStringLiteral("code"));
    }
    void PrepareQuery() override
    {
        // The text is set before the base method runs, so that the base prepares this query. The
        // rows are literal values ordered by code, which pins 100, 200 and 300 to rows 0, 1 and 2;
        // IsCellReadOnly counts on that.
        qSelect()->SetSqlText(
            QStringLiteral("SELECT * FROM (VALUES (100, 'База', 1000.5, 2.0), (200, 'Начислено', 220.11, 0.0),"
                           " (300, 'Уплачено', 0.0, 5.0)) AS t (code, caption, total, month1) ORDER BY code"));
        TGridData::PrepareQuery();
    }
    void GetColumnDefs(QStringList& lines) override
    {
        // The order of the lines gives the column numbers used elsewhere in these tests: 0 is
        // code, 1 caption, 2 total and 3 month1.
        lines = {QStringLiteral("Строка;code;6"), QStringLiteral("Показатель;caption;20"),
                 QStringLiteral("Всего;total;12"), QStringLiteral("1 месяц;month1;12")};
    }
    bool IsCellReadOnly(int column, int row) const override { return column <= 1 || row == 1; }
    void RebuildColumns() override
    {
        // The base goes first: it rebuilds the columns and clears the earlier groups, and the
        // group added afterwards is then the one that stays.
        TGridData::RebuildColumns();
        if (Grouped)
            AddHeaderGroup(QStringLiteral("Суммы"), 2, 2);
    }
    // Read during RebuildColumns, so a change has no effect on the headers until that method is
    // called again.
    bool Grouped = true;
};

class GridDataTest : public IncDatabaseTest {
protected:
    void SetUp() override
    {
        IncDatabaseTest::SetUp();
        // The table named in TableName holds the same three lines that PrepareQuery spells out.
        Exec(QStringLiteral("CREATE TABLE rptlines (code int PRIMARY KEY, caption varchar(30), total numeric(19,4),"
                            " month1 numeric(19,4));"
                            "INSERT INTO rptlines VALUES (100, 'База', 1000.5, 2), (200, 'Начислено', 220.11, 0),"
                            " (300, 'Уплачено', 0, 5)"));
        ASSERT_TRUE(dir_.isValid());
        settings_ = std::make_unique<TLwIniFile>(dir_.filePath(QStringLiteral("user.usr")));
        // The settings are registered before the grid is made and opened, so they are there for it
        // from the start.
        SetUserSettings(settings_.get());
        grid_ = std::make_unique<TLinesGrid>();
        grid_->IsChild = true;
        grid_->Execute();
        // Lets the window finish its pending layout and painting before a test measures or clicks
        // cells.
        QApplication::processEvents();
        ASSERT_NE(qobject_cast<TGridData*>(grid_.get()), nullptr);
    }
    void TearDown() override
    {
        // The grid goes while its settings are still registered; the pointer is then withdrawn
        // before settings_ itself is destroyed with the fixture.
        grid_.reset();
        SetUserSettings(nullptr);
        IncDatabaseTest::TearDown();
    }
    // The colour a user sees near the left edge of a cell.
    QColor CellColour(int row, int column)
    {
        TLwDBGridView* grid = grid_->Grid();
        const QRect rect = grid->visualRect(grid->model()->index(row, column));
        // visualRect answers in viewport coordinates, so the picture is taken of the viewport and
        // not of the whole grid with its headers.
        const QImage picture = grid->viewport()->grab().toImage();
        // Two pixels in from the corner the sample keeps to the background, while the middle of
        // the cell could hit a letter of the text.
        return picture.pixelColor(rect.left() + 2, rect.top() + 2);
    }
    // A real click on the viewport makes the cell current the way a user does, which the colour
    // test depends on.
    void ClickCell(int row, int column)
    {
        TLwDBGridView* grid = grid_->Grid();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->visualRect(grid->model()->index(row, column)).center());
        QApplication::processEvents();
    }

    QTemporaryDir dir_;
    std::unique_ptr<TLwIniFile> settings_;
    std::unique_ptr<TLinesGrid> grid_;
};

TEST_F(GridDataTest, asked_for_record_operations_the_window_offers_none_and_keeps_editing_on)
{
    // Checked before the request as well, so that the later result cannot be put down to
    // SetOperations having hidden the buttons.
    for (const char* button : {"BtnAdd", "BtnCopy", "BtnChange", "BtnView", "BtnDelete"})
        EXPECT_FALSE(grid_->Button(QString::fromLatin1(button))->isVisible()) << "opened: " << button;
    grid_->SetAllowEdit(true);
    grid_->SetOperations(ActionSetOf({kOpAdd, kOpCopy, kOpChange, kOpView, kOpDelete}));
    for (const char* button : {"BtnAdd", "BtnCopy", "BtnChange", "BtnView", "BtnDelete"})
        EXPECT_FALSE(grid_->Button(QString::fromLatin1(button))->isVisible()) << button;
    EXPECT_TRUE(grid_->GetAllowEdit());
    EXPECT_EQ(grid_->Grid()->model()->rowCount(), 3);
}

TEST_F(GridDataTest, read_only_cells_are_greyed_except_the_current_one)
{
    grid_->SetAllowEdit(true);
    // Makes a cell of row 0 current, so that the three cells checked next, in rows 1 and 2, are
    // clear of the current one.
    ClickCell(0, 2);
    const QColor face = QApplication::palette().color(QPalette::Button);
    EXPECT_EQ(CellColour(2, 1), face) << "a caption";
    EXPECT_EQ(CellColour(1, 3), face) << "a computed line";
    EXPECT_NE(CellColour(2, 3), face) << "an editable cell";
    ClickCell(1, 2);
    // Cell (1, 2) is read-only because of its row, yet as the current cell it must not be grey.
    EXPECT_NE(CellColour(1, 2), face) << "the current cell keeps the selection's colours";
    Shot(*grid_, "griddata");
}

TEST_F(GridDataTest, rebuilding_the_columns_drops_the_previous_header_groups)
{
    ASSERT_EQ(grid_->HeaderGroups().size(), 1);
    auto* band = qobject_cast<TGridDataGroupBand*>(grid_->findChild<QWidget*>(QStringLiteral("HeaderGroups")));
    ASSERT_NE(band, nullptr);
    EXPECT_TRUE(band->isVisible());
    // The band draws its group's frame: the picture is not blank.
    const QImage picture = band->grab().toImage();
    // The reference pixel comes from the right edge at half height. The loop then walks along the
    // top row and stops at the first pixel that differs from it.
    const QRgb blank = picture.pixel(picture.width() - 1, picture.height() / 2);
    bool drawn = false;
    for (int x = 0; x < picture.width() && !drawn; ++x)
        drawn = picture.pixel(x, 0) != blank;
    EXPECT_TRUE(drawn);
    // The group is taken away and put back: the first rebuild must empty the list and hide the
    // band, the second must bring back one group and not two.
    grid_->Grouped = false;
    grid_->RebuildColumns();
    EXPECT_TRUE(grid_->HeaderGroups().isEmpty());
    EXPECT_FALSE(band->isVisible());
    grid_->Grouped = true;
    grid_->RebuildColumns();
    EXPECT_EQ(grid_->HeaderGroups().size(), 1) << "one group, not a stale one beside it";
}

} // namespace
