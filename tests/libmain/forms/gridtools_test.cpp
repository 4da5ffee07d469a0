/*
 * Drives a document list window through its tool bar, menus, keyboard, mouse and painting, and
 * checks what the clerk would see and what reaches the settings. The fixtures open the window with
 * Open(), act on it through named actions or key and mouse events, then read back the grid, the
 * dataset or the settings store. Several switches are global to the program (common tool bar
 * style, export permission, kind of marking, grid font), so they are saved before a test and put
 * back after it. Such a switch is set before Open() wherever the window has to be built with it.
 * Modal windows never wait for a user: a replaced modal runner plays the user's part and returns
 * the result.
 */
#include "libmain/forms/gridtools.h"

#include "libmain/comp/gridtoolbarstyle.h"
#include "libmain/comp/ilwdbgrid.h"
#include "libmain/comp/lwstyle.h"
#include "libmain/db/sortorder.h"
#include "libmain/forms/formdataset.h"
#include "libmain/forms/gridorderby.h"
#include "libmain/forms/lwformlist.h"
#include "libmain/memtable/mtable.h"
#include "libmain/util/strutils.h"
#include "platform/codepage.h"
#include "tests/libmain/forms/doctools.h"
#include "tests/support/recordingdialogs.h"

#include "tests/libmain/comp/actionnames.h"
#include "tests/support/modalrunnerfor.h"

#include <QAction>
#include <QDialog>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <QToolBar>

namespace {

// Saves the common tool bar style and the export permission around each test, since both outlive
// the list window and would otherwise leak into the next test.
class StandardList : public DocToolsTest {
protected:
    void SetUp() override
    {
        DocToolsTest::SetUp();
        common.Assign(CommonToolBarStyle());
        canExport = GetGridCanExport();
    }
    void TearDown() override
    {
        // The globals go back before the base fixture is taken down, the reverse of the order in
        // SetUp.
        CommonToolBarStyle().Assign(common);
        SetGridCanExport(canExport);
        DocToolsTest::TearDown();
    }

    TGridToolBarStyle common;
    bool canExport = true;
};

// Takes the names of the buttons and menu items while the bar is visible, then expects them as one
// list: buttons first, a separator, the old menu. The comparison covers order and count, so a
// button left behind, doubled or misplaced fails it.
TEST_F(StandardList, a_hidden_tool_bar_puts_its_buttons_on_top_of_the_grid_menu_and_back)
{
    Open();
    const QStringList buttons = ActionNames(list->ButtonBar()->actions());
    const QStringList menu = ActionNames(list->PopupMenu()->actions());
    ASSERT_TRUE(list->ButtonBar()->isVisible());

    // The window gets a style of its own here, so hiding the bar does not touch the common style.
    list->ToolBarStyle()->SetDef(false);
    list->ToolBarStyle()->Visible = false;
    list->ApplyToolBarStyle();

    EXPECT_FALSE(list->ButtonBar()->isVisible());
    EXPECT_EQ(ActionNames(list->PopupMenu()->actions()), buttons + QStringList{kMovedItemsSeparator} + menu);

    list->ToolBarStyle()->Visible = true;
    list->ApplyToolBarStyle();
    EXPECT_TRUE(list->ButtonBar()->isVisible());
    // Showing the bar again has to undo the move completely: the buttons are back in their old
    // order and no separator stays in the menu.
    EXPECT_EQ(ActionNames(list->ButtonBar()->actions()), buttons);
    EXPECT_EQ(ActionNames(list->PopupMenu()->actions()), menu);
}

TEST_F(StandardList, buttons_in_the_menu_still_run_their_operation)
{
    Open();
    list->ToolBarStyle()->SetDef(false);
    list->ToolBarStyle()->Visible = false;
    list->ApplyToolBarStyle();
    // Rows count from 0, so row 2 is the document with id 3, the one the UPDATE renames behind the
    // window's back.
    list->GetDataSet()->SetCurrentRow(2);
    admin.Exec(QStringLiteral("UPDATE doc SET name = 'Акт сверки' WHERE id = 3"));

    // The action is looked up by name and triggered while its button sits in the menu. Reading the
    // new name from the current row proves both that the list was read again and that it still
    // stands on id 3.
    list->Button(QStringLiteral("BtnRefresh"))->trigger();
    EXPECT_EQ(list->GetDataSet()->FieldValue(QStringLiteral("name")).toString(), QStringLiteral("Акт сверки"));
}

TEST_F(StandardList, a_window_follows_the_common_style_until_it_saves_its_own)
{
    // Set before Open(), so the window is built with the bar already hidden.
    CommonToolBarStyle().Visible = false;
    Open();
    EXPECT_FALSE(list->ButtonBar()->isVisible());
    EXPECT_TRUE(list->ActionGroup());

    list->ToolBarStyle()->SetDef(false);
    list->ToolBarStyle()->Visible = true;
    list->ToolBarStyle()->Align = TGridToolBarStyle::alTop;
    list->close();
    // The default passed here is 0 and the expected value 1, so an entry that was never written
    // fails the check.
    EXPECT_EQ(settings->ReadInteger(QStringLiteral("DocTools"), QStringLiteral("Align"), 0), 1);

    // The common style still says hidden, so a visible bar at the top can only come from the style
    // the window saved when it closed.
    Open();
    EXPECT_TRUE(list->ButtonBar()->isVisible());
    EXPECT_EQ(list->ToolBarSide(), TGridToolBarStyle::alTop);
    EXPECT_LT(list->ButtonBar()->geometry().top(), list->PanelGrid()->geometry().top());
}

// The window never calls SetDef(false) here, so it still follows the common style. Changing the
// field comes first and RefreshAllToolbars() then carries it to the open window, which also has to
// turn the bar upright for a side position.
TEST_F(StandardList, a_new_common_style_reaches_the_open_windows_that_follow_it)
{
    Open();
    list->show();
    QApplication::processEvents();
    CommonToolBarStyle().Align = TGridToolBarStyle::alRight;
    RefreshAllToolbars();
    EXPECT_EQ(list->ToolBarSide(), TGridToolBarStyle::alRight);
    EXPECT_EQ(list->ButtonBar()->orientation(), Qt::Vertical);
}

TEST_F(StandardList, the_window_size_is_kept_between_openings)
{
    Open();
    list->setGeometry(40, 50, 640, 420);
    list->close();
    // The entry begins with left, top, width and height, so the rectangle 40, 50, 640 x 420 gives
    // "40,50,640,420" before the last field.
    EXPECT_EQ(settings->ReadString(QStringLiteral("FormSize"), QStringLiteral("DocTools_"), QString()),
              QStringLiteral("40,50,640,420,0"));
    Open();
    EXPECT_EQ(list->geometry(), QRect(40, 50, 640, 420));
}

// A choice list run modally and ended with Enter (choose) or Esc keeps its
// size and its columns as a close would.
class ModalChoiceList : public StandardList, public ::testing::WithParamInterface<std::pair<Qt::Key, int>> {};

// Opens the same list twice under one modal runner. The first run resizes the window and a column
// and ends it with the key under test; the second only measures the column and leaves.
TEST_P(ModalChoiceList, keeps_its_size_and_columns)
{
    const auto [key, answer] = GetParam();
    // Also tells the two openings apart: -1 is neither Rejected (0) nor Accepted (1), so the
    // runner sees a value of 0 or more only after the first run has stored its result.
    int result = -1;
    int widthAtReopen = 0;
    // The runner uses list, so the window has to be assigned to it before it is run. It stays
    // installed for both openings and is put back by hand below.
    const TModalRunner previous = SetModalRunnerFor<TFormDataSet>([&](TFormDataSet& window) {
        window.setWindowModality(Qt::ApplicationModal);
        window.show();
        // No modal event loop runs here, so the runner shows the window and handles pending events
        // itself before it measures or types.
        QApplication::processEvents();
        if (result >= 0) { // the second opening only looks
            widthAtReopen = list->Grid()->columnWidth(1);
            window.reject();
            return window.result();
        }
        window.setGeometry(40, 50, 640, 420);
        list->Grid()->setColumnWidth(1, 210);
        list->Grid()->setFocus();
        // The key goes to the grid, which has the focus as it would for a clerk, so this also
        // covers the way the key takes from the grid to the window.
        QTest::keyClick(list->Grid(), key);
        QApplication::processEvents();
        result = window.result();
        return result;
    });
    // With IsChild off the list is run through the modal runner, so result is already filled when
    // Open() returns.
    Open([](TDocTools& l) { l.IsChild = false; });
    EXPECT_EQ(result, answer);
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(settings->ReadString(QStringLiteral("FormSize"), QStringLiteral("DocTools_"), QString()),
              QStringLiteral("40,50,640,420,0"));
    // Destroys the first window, so the 210 pixels seen at the second opening can only come from
    // what was saved.
    list.reset();
    Open([](TDocTools& l) { l.IsChild = false; });
    SetModalRunner(previous);
    EXPECT_EQ(widthAtReopen, 210);
}

INSTANTIATE_TEST_SUITE_P(Keys, ModalChoiceList,
                         ::testing::Values(std::pair{Qt::Key_Return, int(QDialog::Accepted)},
                                           std::pair{Qt::Key_Escape, int(QDialog::Rejected)}),
                         [](const auto& info) { return std::string(info.index == 0 ? "enter" : "escape"); });

TEST_F(StandardList, a_size_saved_off_the_screen_opens_on_it)
{
    // Written before Open() to stand for a window last closed on a monitor that is gone. The
    // position 5000, 4000 has to be given up, while the size 640 x 420 is kept.
    settings->WriteString(QStringLiteral("FormSize"), QStringLiteral("DocTools_"),
                          QStringLiteral("5000,4000,640,420,0"));
    Open();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(screen.contains(list->geometry())) << list->geometry().x() << "," << list->geometry().y();
    EXPECT_EQ(list->size(), QSize(640, 420));
}

TEST_F(StandardList, export_items_are_hidden_while_the_program_forbids_export)
{
    // The permission is set before the window is built; the fixture's TearDown puts it back.
    SetGridCanExport(false);
    Open();
    EXPECT_FALSE(list->MenuItem(QStringLiteral("nFile"))->isVisible());
    EXPECT_FALSE(list->MenuItem(QStringLiteral("nCopyToClip"))->isVisible());
    EXPECT_TRUE(list->MenuItem(QStringLiteral("nPrints"))->isVisible()) << "print items ignore the rights";
    EXPECT_TRUE(list->GetOperations().test(kOpPrint));
    // The permission only hides the menu items: the export operation stays in the window's set of
    // operations.
    EXPECT_TRUE(list->GetOperations().test(kOpExport));
}

TEST_F(StandardList, print_of_the_marked_rows_needs_marked_rows)
{
    Open();
    QMenu* prints = list->MenuItem(QStringLiteral("nPrints"))->menu();
    // The item's state is worked out when the submenu is about to open. Emitting the signal by
    // hand runs that step without a popup on the screen, and it has to be repeated after the mark
    // is set.
    emit prints->aboutToShow();
    EXPECT_FALSE(list->MenuItem(QStringLiteral("nPrintSel"))->isEnabled());
    list->GetGrid()->SetCurrentRowSelected(true);
    emit prints->aboutToShow();
    EXPECT_TRUE(list->MenuItem(QStringLiteral("nPrintSel"))->isEnabled());
}

TEST_F(StandardList, marking_items_follow_the_rows)
{
    // Emptied before Open(), so the window never sees a row. Marking everything is then disabled,
    // while the print submenu itself stays enabled.
    admin.Exec(QStringLiteral("DELETE FROM doc"));
    Open();
    EXPECT_FALSE(list->MenuItem(QStringLiteral("NSelAll"))->isEnabled());
    EXPECT_TRUE(list->MenuItem(QStringLiteral("nPrints"))->isEnabled());
}

TEST_F(StandardList, the_wide_cursor_item_switches_the_whole_row_cursor)
{
    Open();
    list->MenuItem(QStringLiteral("nWideCursor"))->trigger();
    EXPECT_TRUE(list->GetCursorMode());
    EXPECT_TRUE(list->MenuItem(QStringLiteral("nWideCursor"))->isChecked());
    // With the cursor covering the whole row, the item that removes the current column is
    // disabled.
    EXPECT_FALSE(list->PopupMenu()->findChild<QAction*>(QStringLiteral("nDelCol"))->isEnabled());
}

TEST_F(StandardList, visible_field_names_skip_hidden_columns)
{
    Open();
    EXPECT_EQ(list->GetVisibleFieldNames(), QStringLiteral("id;name;summa"));
    // Column 1 is "name", so the menu item acts on it and "id;name;summa" becomes "id;summa".
    list->Grid()->SetCurrentColumn(1);
    list->PopupMenu()->findChild<QAction*>(QStringLiteral("nDelCol"))->trigger();
    EXPECT_EQ(list->GetVisibleFieldNames(), QStringLiteral("id;summa"));
}

TEST_F(StandardList, the_common_grid_font_reaches_the_grid)
{
    // StandardList restores only the tool bar style and the export permission, so this test keeps
    // the old font and puts it back itself.
    const TLwFont saved = CommonStyle().GridFont()->Font();
    TLwFont font = saved;
    font.Name = QStringLiteral("Courier New");
    font.SetSize(14);
    CommonStyle().GridFont()->SetFont(font);
    Open();
    // 14 was set before the window opened and 11 is set while it is open, so both ways for the
    // font to reach the grid are covered.
    EXPECT_EQ(list->Grid()->font().pointSize(), 14);
    font.SetSize(11);
    CommonStyle().GridFont()->SetFont(font);
    EXPECT_EQ(list->Grid()->font().pointSize(), 11);
    CommonStyle().GridFont()->SetFont(saved);
}

// Both kinds of marking (the grid's check boxes and the plain multi-row
// selection) keep one list of marks that every road reaches and the grid
// paints.
class MarkingRoads : public DocToolsTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        DocToolsTest::SetUp();
        saved = GridOwnMarking();
        // The kind of marking is chosen before Open(), so the grid is built with it. The parameter
        // true means check boxes, false the plain multi-row selection.
        SetGridOwnMarking(GetParam());
        Open();
        list->show();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        SetGridOwnMarking(saved);
        DocToolsTest::TearDown();
    }
    // The background a row's "Сумма" cell is painted with, right of its text.
    QColor Painted(int row) const
    {
        TLwDBGrid* grid = list->Grid();
        // Column 2 is the amount. visualRect() answers in viewport coordinates, which is why the
        // picture is taken of the viewport and not of the whole grid.
        const QRect cell = grid->visualRect(grid->model()->index(row, 2));
        const QImage picture = grid->viewport()->grab().toImage();
        return picture.pixelColor(cell.right() - 3, cell.center().y());
    }
    // Visits each marked bookmark in the dataset to read its id, so the current row moves and ends
    // on the last bookmark visited. The ids are sorted, so the order in which rows were marked
    // does not matter.
    QList<int> MarkedIds() const
    {
        QList<int> ids;
        ILwDBGrid* grid = list->GetGrid();
        for (int i = 0; i < grid->GetSelectedCount(); ++i) {
            list->GetDataSet()->GotoBookmark(grid->GetSelectedBookmark(i));
            ids << list->CurrentId();
        }
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    bool saved = false;
};

// Marks rows by Shift+arrow, Space and Ctrl+click in one run, then compares both the painted
// backgrounds and the list of marks. With rows 0, 2 and 3 marked the ids are 1, 3 and 4.
TEST_P(MarkingRoads, shift_arrows_space_and_ctrl_click_mark_rows_the_grid_paints)
{
    TLwDBGrid* grid = list->Grid();
    // Row 4 is neither marked nor made current in this test, so its background serves as the
    // unmarked colour.
    const QColor plain = Painted(4);
    QTest::keyClick(grid, Qt::Key_Down, Qt::ShiftModifier); // marks Приказ, moves to Счёт
    QTest::keyClick(grid, Qt::Key_Down);                    // to Акт
    QTest::keyClick(grid, Qt::Key_Space);                   // marks Акт
    // Row 3 is id 4; column 1 is its name cell.
    const QRect cell = grid->visualRect(grid->model()->index(3, 1));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ControlModifier, cell.center()); // marks Накладная
    QApplication::processEvents();

    // Read before MarkedIds(), which moves the current row.
    EXPECT_EQ(list->CurrentId(), 4);
    EXPECT_NE(Painted(0), plain);
    // Row 1 was passed by a plain Down, which must leave no mark on it.
    EXPECT_EQ(Painted(1), plain);
    EXPECT_EQ(Painted(2), Painted(0));
    EXPECT_EQ(MarkedIds(), (QList<int>{1, 3, 4}));

    QTest::keyClick(grid, Qt::Key_Space); // a second mark on Накладная takes it off
    EXPECT_EQ(MarkedIds(), (QList<int>{1, 3}));
}

TEST_P(MarkingRoads, select_all_marks_every_row_and_paints_it)
{
    // Sampled before the marks are set, and compared again after they are taken off: the row has
    // to return to exactly this colour.
    const QColor plain = Painted(4);
    list->MenuItem(QStringLiteral("NSelAll"))->trigger();
    QApplication::processEvents();
    EXPECT_EQ(MarkedIds(), (QList<int>{1, 2, 3, 4, 5}));
    EXPECT_NE(Painted(4), plain);
    list->MenuItem(QStringLiteral("NUnSelAll"))->trigger();
    QApplication::processEvents();
    EXPECT_EQ(list->GetGrid()->GetSelectedCount(), 0);
    EXPECT_EQ(Painted(4), plain);
}

INSTANTIATE_TEST_SUITE_P(Kinds, MarkingRoads, ::testing::Bool(), [](const ::testing::TestParamInfo<bool>& info) {
    return std::string(info.param ? "check_boxes" : "plain_selection");
});

// Checks the text and alignment the grid's model gives out for three kinds of column: money
// (summa), plain number (id, rate) and text (name). Money gets grouping, two decimals and the
// currency sign; the plain number 1.25 shows just as "1,25".
TEST_F(StandardList, amounts_show_in_the_money_format_and_numbers_stand_to_the_right)
{
    admin.Exec(QStringLiteral("ALTER TABLE doc ADD COLUMN rate double precision"));
    admin.Exec(QStringLiteral("UPDATE doc SET summa = 7471.5, rate = 1.25 WHERE id = 1"));
    admin.Exec(QStringLiteral("UPDATE doc SET summa = 0 WHERE id = 2"));
    // The definition is appended to the list's own three, so rate becomes column 3.
    Open([](TDocTools& l) { l.ColumnDefs << QStringLiteral("Ставка;rate;6"); });
    QAbstractItemModel* model = list->Grid()->model();
    const QChar nbsp(0x00A0);
    // 7471.5 is split into thousands with a no-break space and padded to two decimals, so a plain
    // space in the grouping would fail here.
    EXPECT_EQ(model->index(0, 2).data().toString(), QStringLiteral("7") + nbsp + QStringLiteral("471,50р."));
    EXPECT_EQ(model->index(0, 3).data().toString(), QStringLiteral("1,25"));
    // Trimmed first, so a cell of blanks also counts as empty.
    EXPECT_EQ(model->index(1, 2).data().toString().trimmed(), QString()) << "a zero amount shows empty";
    // An amount below one keeps its leading zero and is not taken for an empty one.
    EXPECT_EQ(model->index(2, 2).data().toString(), QStringLiteral("0,25р."));
    for (int column : {0, 2, 3})
        EXPECT_EQ(Qt::Alignment(model->index(0, column).data(Qt::TextAlignmentRole).toInt()) & Qt::AlignHorizontal_Mask,
                  Qt::AlignRight)
            << column;
    EXPECT_EQ(Qt::Alignment(model->index(0, 1).data(Qt::TextAlignmentRole).toInt()) & Qt::AlignHorizontal_Mask,
              Qt::AlignLeft);
    ILwDBGrid* grid = list->GetGrid();
    EXPECT_EQ(grid->GetColumnAlignment(grid->GetColumn(2)) & Qt::AlignHorizontal_Mask, Qt::AlignRight)
        << "prints take the grid's alignment";
}

TEST_F(StandardList, a_list_docked_in_a_page_shows_no_close_button_and_esc_leaves_it_there)
{
    // Declared in the test, so it is destroyed at the end of the test body, before the fixture's
    // own members.
    QWidget page;
    page.setObjectName(QStringLiteral("Page"));
    page.resize(600, 400);
    page.show();
    Open([&page](TDocTools& l) { l.Dock(&page); });
    QApplication::processEvents();
    ASSERT_TRUE(list->isVisible());
    QWidget* exit = list->ButtonBar()->widgetForAction(list->Button(QStringLiteral("BtnExit")));
    // The bar may have made no widget for the exit action, or have made one and hidden it; either
    // way the clerk sees no button.
    EXPECT_TRUE(!exit || !exit->isVisible());
    list->Grid()->setFocus();
    QTest::keyClick(list->Grid(), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_TRUE(list->isVisible());
    EXPECT_EQ(list->parentWidget(), &page);
    // The page is the list's parent and would delete it in its own destructor. Destroying the list
    // first keeps it from being deleted twice.
    list.reset();
}

TEST_F(StandardList, closing_the_list_closes_the_windows_opened_for_it)
{
    Open();
    list->show();
    QWidget* opened = nullptr;
    // Passing the list as the owner is what ties the new window to it; the form list hands the
    // window back through opened.
    ASSERT_TRUE(GetFormList()->FindOrCreateForm(nullptr, FormClassOf<QDialog>(), 0, list.get(), false, opened));
    // Turns null if the window is deleted, so the checks after the close never touch a dead
    // pointer.
    QPointer<QWidget> watch = opened;
    opened->show();
    EXPECT_TRUE(list->close());
    ASSERT_TRUE(watch);
    EXPECT_FALSE(watch->isVisible());
    // Closing only hid the window, so the test deletes it.
    delete watch.data();
}

// Makes the window too narrow for one row of buttons and checks that each visible action keeps a
// visible button lying wholly inside the bar, with the bar itself still inside the window.
TEST_F(StandardList, a_narrow_window_wraps_its_tool_bar_and_hides_no_button)
{
    Open();
    list->resize(380, 400);
    list->show();
    QApplication::processEvents();
    // A second pass gives layout changes caused by the first one time to settle before anything is
    // measured.
    QApplication::processEvents();
    QToolBar* bar = list->ButtonBar();
    int rows = 0;
    int lastTop = -1;
    for (QAction* action : bar->actions()) {
        if (!action->isVisible())
            continue;
        QWidget* button = bar->widgetForAction(action);
        ASSERT_TRUE(button) << action->objectName().toStdString();
        EXPECT_TRUE(button->isVisible()) << action->objectName().toStdString();
        EXPECT_TRUE(bar->rect().contains(button->geometry())) << action->objectName().toStdString();
        // A button lower than the last counted top starts a new row. Tops of 2, 2, 30, 30 count as
        // two rows: 2 is above the starting -1 and 30 above 2.
        if (button->geometry().top() > lastTop) {
            ++rows;
            lastTop = button->geometry().top();
        }
    }
    EXPECT_GT(rows, 1);
    EXPECT_LE(bar->geometry().bottom(), list->rect().bottom());
}

// A list of 5 000 rows with amounts and dates, at the window's default
// size, as a clerk sees it: every button, amounts to the right with two
// decimals and a comma, whole row numbers. With LW_SHOW_LIST_MS set the
// window stays up that long (for a look under a virtual display).
TEST_F(StandardList, a_long_list_of_amounts_and_dates_shows_whole)
{
    admin.Exec(QStringLiteral("DELETE FROM doc"));
    admin.Exec(QStringLiteral("ALTER TABLE doc ADD COLUMN dt date"));
    // Amounts and dates follow from the row number: row 1 gets 1234.75 and row 5000 gets
    // 6172500.25. The remainder keeps the day offset between 0 and 365, so the dates stay within
    // the leap year 2024.
    admin.Exec(QStringLiteral("INSERT INTO doc SELECT i, 'Документ ' || i, i * 1234.5 + 0.25, "
                              "DATE '2024-01-01' + i % 366 FROM generate_series(1, 5000) AS i"));
    Open([](TDocTools& l) {
        l.ColumnDefs = QStringList{QStringLiteral("Код;id;6"), QStringLiteral("Название;name;20"),
                                   QStringLiteral("Сумма;summa;16"), QStringLiteral("Дата;dt;12")};
        l.Grid()->SetNumerated(true);
    });
    list->show();
    QApplication::processEvents();
    QApplication::processEvents();
    TLwDBGrid* grid = list->Grid();
    // Fatal, because the checks below index row 4999.
    ASSERT_EQ(grid->model()->rowCount(), 5000);

    QToolBar* bar = list->ButtonBar();
    // Separators are skipped: only real buttons have to be whole.
    for (QAction* action : bar->actions())
        if (action->isVisible() && !action->isSeparator()) {
            QWidget* button = bar->widgetForAction(action);
            ASSERT_TRUE(button);
            EXPECT_TRUE(button->isVisible() && bar->rect().contains(button->geometry()))
                << action->text().toStdString();
        }
    // One to three digits, then groups of a no-break space and three digits, a comma, two decimals
    // and the sign. The last row, 6172500.25, has two such groups and the first row, 1234.75, has
    // one.
    const QRegularExpression money(QStringLiteral("^\\d{1,3}(\u00A0\\d{3})*,\\d{2}р\\.$"));
    for (int row : {0, 4999}) {
        const QModelIndex amount = grid->model()->index(row, 2);
        EXPECT_TRUE(money.match(amount.data().toString()).hasMatch()) << amount.data().toString().toStdString();
        EXPECT_TRUE(Qt::Alignment(amount.data(Qt::TextAlignmentRole).toInt()) & Qt::AlignRight);
    }
    // The first row has i = 1, and 1 % 366 is one day after 1 January.
    EXPECT_EQ(grid->model()->index(0, 3).data().toString(), QStringLiteral("02.01.2024"));
    const int numberRoom = grid->verticalHeader()->width() - 11;
    // 5000 is the longest row number here; it has to fit in the remaining width with two pixels to
    // spare.
    EXPECT_GE(numberRoom, grid->verticalHeader()->fontMetrics().horizontalAdvance(QStringLiteral("5000")) + 2);
    // An unset variable reads as 0, so ordinary runs do not wait.
    if (const int ms = qEnvironmentVariableIntValue("LW_SHOW_LIST_MS"); ms > 0)
        QTest::qWait(ms);
}

TEST_F(StandardList, ctrl_f2_sorts_the_list_by_its_columns)
{
    // Collects messages instead of showing them, so the test can check that sorting raised none.
    RecordingDialogs dialogs;
    ScopedDialogs scoped{dialogs};
    Open();
    QStringList offered;
    // Plays the clerk in the sort window: notes the columns on offer, marks "Сумма", switches it
    // to descending and confirms. Any other dataset window that comes up is rejected, which leaves
    // offered empty and fails the test.
    const TModalRunner previous = SetModalRunnerFor<TFormDataSet>([&](TFormDataSet& window) {
        auto* dialog = dynamic_cast<TGridOrderBy*>(&window);
        if (!dialog)
            return int(QDialog::Rejected);
        window.show();
        QApplication::processEvents();
        EXPECT_EQ(dialog->ToolBarSide(), TGridToolBarStyle::alRight);
        EXPECT_EQ(dialog->ButtonBar()->orientation(), Qt::Vertical);
        TMTable* items = dialog->MTable();
        for (int row = 0; row < items->RowCount(); ++row)
            offered << items->RowValue(row, dialog->MTableCaption()->Index()).toString();
        ILwDBGrid* grid = dialog->GetGrid();
        // The same steps serve the mark and the descending flag: go to the row, find the field's
        // column, press Space.
        for (const TMTableField* field : {dialog->MTableMark(), dialog->DescField()}) {
            // Set again on each pass, so the second Space falls on the same row wherever the first
            // one left the cursor.
            items->SetCurrentRow(2); // Сумма
            for (int i = 0; i < grid->GetColumnCount(); ++i)
                if (grid->GetColumnField(grid->GetColumn(i)) == field->Index())
                    dialog->Grid()->SetCurrentColumn(i);
            QTest::keyClick(dialog->Grid(), Qt::Key_Space);
        }
        dialog->Button(QStringLiteral("BtnSelect"))->trigger();
        QApplication::processEvents();
        return window.result();
    });
    // The sort window is run inside this key press, so offered and the new order are ready when it
    // returns.
    QTest::keyClick(list->Grid(), Qt::Key_F2, Qt::ControlModifier);
    SetModalRunner(previous);
    EXPECT_EQ(offered, (QStringList{QStringLiteral("Код"), QStringLiteral("Название"), QStringLiteral("Сумма")}));
    EXPECT_TRUE(dialogs.Calls().isEmpty());
    EXPECT_EQ(list->Order().GetOrderBy(), QStringLiteral("summa DESC"));
    EXPECT_EQ(admin.Exec(QStringLiteral("SELECT id FROM doc ") + list->GetOrderByClause()).ValueAt(0, 0).toInt(), 4)
        << "the clause is one the server takes: the largest amount first";
}

TEST_F(StandardList, a_text_file_names_the_characters_code_page_1251_cannot_hold_before_writing)
{
    // Code page 1251 has no place for "Ә" and "→", but it does hold "і" and the other letters, so
    // only the first two may be named in the warning.
    admin.Exec(QStringLiteral("UPDATE doc SET name = 'Әліпби → 2' WHERE id = 1"));
    RecordingDialogs dialogs;
    ScopedDialogs scoped{dialogs};
    Open();
    const QString path = dir.filePath(QStringLiteral("list.txt"));
    // Both answers are lined up before the action runs: the file name for the file dialog, then No
    // for the warning.
    dialogs.AnswerFile(path);
    dialogs.AnswerMessage(mrNo);
    list->MenuItem(QStringLiteral("nSaveAsTxt"))->trigger();
    ASSERT_EQ(dialogs.MessageTexts().size(), 1);
    const QString warning = dialogs.MessageTexts().first();
    EXPECT_TRUE(warning.startsWith(QStringLiteral("Символы Ә → нельзя записать в файл")))
        << warning.toStdString() << ": the letters the page holds are not named";
    EXPECT_FALSE(QFile::exists(path)) << "declined: nothing written";

    // The earlier answers are used up, so the second attempt needs its own.
    dialogs.AnswerFile(path);
    dialogs.AnswerMessage(mrYes);
    list->MenuItem(QStringLiteral("nSaveAsTxt"))->trigger();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Each character the page lacks becomes a question mark, so "Әліпби → 2" is read back as
    // "?ліпби ? 2".
    EXPECT_TRUE(FromCp1251(file.readAll()).contains(QStringLiteral("?ліпби ? 2")));
}

TEST_F(StandardList, a_click_on_the_check_box_marks_the_row)
{
    const bool saved = GridOwnMarking();
    // Check boxes have to be switched on before the grid is built. StandardList does not save this
    // switch, so the test restores it at the end.
    SetGridOwnMarking(true);
    Open();
    list->show();
    QApplication::processEvents();
    QHeaderView* indicator = list->Grid()->verticalHeader();
    // The middle of the third row in the header's viewport coordinates, so the click lands in row
    // 2 whatever the row height.
    const int y = indicator->sectionViewportPosition(2) + indicator->sectionSize(2) / 2;
    QTest::mouseClick(indicator->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(5, y));
    EXPECT_EQ(list->GetGrid()->GetSelectedCount(), 1);
    EXPECT_TRUE(list->GetGrid()->GetCurrentRowSelected());
    // The click has to move the current row as well as mark it: row 2 is id 3.
    EXPECT_EQ(list->CurrentId(), 3);
    SetGridOwnMarking(saved);
}

} // namespace
