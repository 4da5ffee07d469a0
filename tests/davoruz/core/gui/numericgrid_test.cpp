/*
 * Drives the amount grid with real key presses and mouse clicks and checks what ends up in its
 * cells, where the cursor goes and when the owner is told to save. Typed text stays in an editor
 * until Enter, a click elsewhere or a loss of focus settles it: a number is stored, while other
 * text beeps on Enter and is emptied when the clerk leaves by mouse or focus. Mind the order of
 * coordinates: the grid's own calls (SetCell, Value, Cell) take column then row, Qt's
 * setCurrentCell and index take row then column. A last test, without the fixture, paints the
 * plain text grid and looks for ink.
 */
#include "davoruz/core/gui/numericgrid.h"

#include "tests/support/recordingdialogs.h"
#include "tests/support/shots.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// A grid of a caption row and column and 3 × 3 amounts (cells 1..3), beside
// a field that takes the focus when the clerk leaves the grid.
class NumericGridTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto* layout = new QVBoxLayout(&window_);
        grid_ = new TNumericGrid(&window_);
        grid_->setObjectName(QStringLiteral("Grid"));
        grid_->setRowCount(4);
        grid_->setColumnCount(4);
        for (int i = 1; i < 4; ++i) {
            grid_->SetCell(i, 0, QStringLiteral("Графа %1").arg(i));
            grid_->SetCell(0, i, QStringLiteral("Строка %1").arg(i));
        }
        other_ = new QLineEdit(&window_);
        layout->addWidget(grid_);
        layout->addWidget(other_);
        grid_->OnSaveGrid = [this] { ++saves_; };
        window_.resize(480, 220);
        window_.show();
        // Focus is only given within an active window, and every key below is sent to the focus
        // widget, so the tests cannot start earlier.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
        grid_->setFocus();
        grid_->setCurrentCell(1, 1);
    }
    // Keys go where the focus is, as the clerk's keyboard sends them.
    void Type(const QString& text)
    {
        // The focus widget is asked for anew at each character, because a key can open the cell's
        // editor and move the focus there. Only Latin-1 characters get through toLatin1().
        for (QChar c : text)
            QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
    }
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    }
    // The marker tells a missing editor from one that is open but empty.
    QString Edited() { return grid_->Editor() ? grid_->Editor()->text() : QStringLiteral("<no editor>"); }
    void ClickCell(int column, int row)
    {
        // Swaps the pair: the caller names column then row, the model wants row then column.
        const QRect rect = grid_->visualRect(grid_->model()->index(row, column));
        QTest::mouseClick(grid_->viewport(), Qt::LeftButton, {}, rect.center());
    }

    RecordingDialogs dialogs_;
    ScopedDialogs scoped_{dialogs_};
    QWidget window_;
    TNumericGrid* grid_ = nullptr;
    QLineEdit* other_ = nullptr;
    int saves_ = 0;
};

TEST_F(NumericGridTest, a_comma_or_a_point_is_the_decimal_separator_and_a_second_one_beeps)
{
    struct Case {
        QString typed;
        QString amount;
        int beeps;
    };
    const Case cases[] = {
        {QStringLiteral("12,5"), QStringLiteral("12.5000"), 0},
        {QStringLiteral("12.5"), QStringLiteral("12.5000"), 0},
        {QStringLiteral("1,2,3"), QStringLiteral("1.2300"), 1},
        {QStringLiteral("-7.25"), QStringLiteral("-7.2500"), 0},
    };
    for (const Case& c : cases) {
        // Enter has moved the cursor on, so each case returns to the same cell; what is typed
        // replaces the amount the former case left there.
        grid_->setCurrentCell(1, 1);
        const int beeps = dialogs_.Beeps();
        Type(c.typed);
        Key(Qt::Key_Return);
        EXPECT_EQ(grid_->Value(1, 1).ToString(), c.amount) << c.typed.toStdString();
        // Beeps add up over the cases, hence the difference. In "1,2,3" the second comma beeps and
        // is dropped, the digits go on, and "1,23" is stored as 1.2300.
        EXPECT_EQ(dialogs_.Beeps() - beeps, c.beeps) << c.typed.toStdString();
    }
}

TEST_F(NumericGridTest, a_text_that_is_no_number_beeps_on_enter_holds_the_cursor_and_a_click_empties_it)
{
    grid_->SetValue(1, 1, Currency::FromInt(5));
    Type(QStringLiteral("1a"));
    EXPECT_FALSE(grid_->IsValidText());
    Key(Qt::Key_Return);
    EXPECT_EQ(dialogs_.Beeps(), 1);
    // Neither key may leave a cell whose text is invalid; the editor keeps "1a" for the clerk to
    // correct.
    Key(Qt::Key_Tab);
    Key(Qt::Key_Down);
    EXPECT_EQ(grid_->currentRow(), 1);
    EXPECT_EQ(grid_->currentColumn(), 1);
    EXPECT_EQ(Edited(), QStringLiteral("1a"));
    ClickCell(2, 2);
    // The cell ends up empty: the 5 it held before the typing does not come back.
    EXPECT_EQ(grid_->Cell(1, 1), QString());
    EXPECT_TRUE(grid_->IsValidText());
    EXPECT_EQ(grid_->currentRow(), 2);
}

TEST_F(NumericGridTest, enter_wraps_from_the_last_open_cell_to_the_first_and_shift_enter_back)
{
    // Leaves columns 1 and 2 of rows 1 and 3 open. By row and column, Enter goes (1,1), (1,2),
    // (3,1), (3,2) and back to (1,1); Shift+Enter runs the other way.
    grid_->SetClosedRows({2});
    grid_->SetClosedColumns({3});
    grid_->setCurrentCell(3, 2); // the last open cell
    Type(QStringLiteral("4"));
    Key(Qt::Key_Return);
    EXPECT_EQ(grid_->Value(2, 3).ToString(), QStringLiteral("4.0000"));
    EXPECT_EQ(grid_->currentRow(), 1);
    EXPECT_EQ(grid_->currentColumn(), 1);
    Key(Qt::Key_Return);
    EXPECT_EQ(grid_->currentColumn(), 2) << "Enter on an untouched cell moves on too";
    Key(Qt::Key_Return);
    EXPECT_EQ(grid_->currentRow(), 3) << "the closed row and column are passed over";
    EXPECT_EQ(grid_->currentColumn(), 1);
    grid_->setCurrentCell(1, 1);
    Key(Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(grid_->currentRow(), 3);
    EXPECT_EQ(grid_->currentColumn(), 2);
    // Only one amount was typed, so Enter on an untouched cell asks for a save as well.
    EXPECT_GE(saves_, 3);
}

TEST_F(NumericGridTest, a_grid_with_every_cell_closed_never_shows_the_editor)
{
    grid_->Editing = false;
    grid_->SetValue(1, 1, Currency::FromInt(3));
    // Moving away and back makes (1,1) current anew, since selecting a cell that is already
    // current changes nothing.
    grid_->setCurrentCell(2, 2);
    grid_->setCurrentCell(1, 1);
    Type(QStringLiteral("9"));
    QTest::mouseDClick(grid_->viewport(), Qt::LeftButton, {}, grid_->visualRect(grid_->model()->index(1, 1)).center());
    EXPECT_EQ(grid_->Editor(), nullptr);
    EXPECT_EQ(grid_->Value(1, 1).ToString(), QStringLiteral("3.0000"));
}

TEST_F(NumericGridTest, leaving_the_grid_stores_a_number_and_empties_what_is_none_keeping_the_focus)
{
    Type(QStringLiteral("250"));
    other_->setFocus();
    EXPECT_EQ(grid_->Value(1, 1).ToString(), QStringLiteral("250.0000"));
    // Exactly one: storing the amount on leaving asks for a single save.
    EXPECT_EQ(saves_, 1);
    EXPECT_TRUE(other_->hasFocus());

    grid_->setFocus();
    grid_->setCurrentCell(2, 2);
    Type(QStringLiteral("x"));
    other_->setFocus();
    // Lets queued events run before the focus is checked, as the grid may take it back only after
    // the focus change is over.
    QApplication::processEvents();
    EXPECT_EQ(grid_->Cell(2, 2), QString());
    EXPECT_FALSE(other_->hasFocus());
    // Emptying a bad text is not a save, so the count stays at the one made for 250.
    EXPECT_EQ(saves_, 1);
}

TEST_F(NumericGridTest, amounts_read_as_accountants_write_them_and_an_empty_cell_is_zero)
{
    grid_->SetValue(1, 1, Currency::Parse(QStringLiteral("1234567.89")));
    grid_->SetValue(2, 1, Currency());
    // Thousands are parted by no-break spaces, swapped here for plain ones so that the expected
    // text stays readable.
    EXPECT_EQ(TNumericGrid::DisplayAmount(grid_->Cell(1, 1)).replace(QChar(0xA0), u' '),
              QStringLiteral("1 234 567,89"));
    // A zero is written as an empty text and an empty text reads back as zero; blanks therefore
    // count as a number.
    EXPECT_EQ(grid_->Cell(2, 1), QString());
    EXPECT_EQ(grid_->Value(2, 1), Currency());
    EXPECT_TRUE(TNumericGrid::IsNumberText(QStringLiteral("  ")));
    EXPECT_FALSE(TNumericGrid::IsNumberText(QStringLiteral("1a")));
    Shot(window_, "numericgrid");
}

TEST(MultiStringGrid, draws_the_cells_its_owner_names_word_wrapped)
{
    TMultiStringGrid grid;
    grid.setRowCount(2);
    grid.setColumnCount(2);
    grid.SetCell(0, 1, QStringLiteral("Сумма дохода, облагаемого по ставке 13 процентов, с начала года"));
    QList<QPair<int, int>> asked;
    grid.OnMultiLineDraw = [&asked](TMultiStringGrid&, int column, int row, bool& multiLine) {
        asked.append({column, row});
        multiLine = column == 0;
    };
    // The caption is far too long for one line of 120 pixels, and a height of 60 leaves room for
    // several.
    grid.setColumnWidth(0, 120);
    grid.setRowHeight(1, 60);
    grid.resize(300, 120);
    grid.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&grid));
    const QImage picture = grid.grab().toImage();
    EXPECT_TRUE(grid.IsMultiLineCell(0, 1));
    EXPECT_FALSE(grid.IsMultiLineCell(1, 1));
    EXPECT_TRUE(asked.contains(QPair<int, int>(0, 1)));
    // The caption's words run over several lines of its cell: ink in its
    // upper and its lower half.
    const QRect cell = grid.visualRect(grid.model()->index(1, 0)).translated(grid.viewport()->pos());
    // Ink is any pixel darker than grey 100 of 255. The areas passed in are inset by 2 pixels to
    // keep the cell's border lines out.
    auto inkIn = [&picture](const QRect& area) {
        for (int y = area.top(); y < area.bottom(); ++y)
            for (int x = area.left(); x < area.right(); ++x)
                if (qGray(picture.pixel(x, y)) < 100)
                    return true;
        return false;
    };
    EXPECT_TRUE(inkIn(cell.adjusted(2, 2, -2, -cell.height() / 2)));
    EXPECT_TRUE(inkIn(cell.adjusted(2, cell.height() / 2, -2, -2)));
    Shot(grid, "multistringgrid");
}

} // namespace
