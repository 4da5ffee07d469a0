/*
 * Exercises the grid-view list window: how program-wide options and user rights shape its menus
 * and panels, and how selected rows are printed, deleted and chosen. GridViewOptions and the
 * export flag are shared by the whole program, so the fixture saves them in SetUp and restores
 * them in TearDown. A test sets its options first, then calls OpenView, then works through menu
 * items, clicks or keys. Effects are checked outside the window where possible, in the database or
 * on the recorded print pages.
 */
#include "libmain/forms/griddbgridview.h"

#include "libmain/comp/lwdbgridview.h"
#include "libmain/forms/formfind.h"
#include "libmain/print/engine/printerpreview.h"
#include "libmain/util/strutils.h"
#include "tests/libmain/comp/actionnames.h"
#include "tests/libmain/forms/doctools.h"
#include "tests/libmain/print/engine/pagereader.h"
#include "tests/support/modalrunnerfor.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QToolBar>

namespace {

// The grid-view list window over table doc (id, name, summa) of session A.
class TDocGridView : public TGridDBGridView {
public:
    TDocGridView()
    {
        setObjectName(QStringLiteral("DocGridView"));
        resize(600, 400);
        qSelect()->SetDatabaseName(QStringLiteral("A"));
        TableName = QStringLiteral("doc");
        SetKeyFieldName(QStringLiteral("id"));
    }
    void PrepareQuery() override
    {
        // Sorting by id ties row numbers to records: row 0 is id 1, row 3 is id 4.
        qSelect()->SetSqlText(QStringLiteral("SELECT * FROM doc ORDER BY id"));
        TGridDBGridView::PrepareQuery();
    }
    void GetColumnDefs(QStringList& lines) override
    {
        lines = {QStringLiteral("Код;id;6"), QStringLiteral("Название;name;20"), QStringLiteral("Сумма;summa;10")};
    }
};

// The documents of DocToolsTest in the grid-view list window, with the
// program-wide options put back after each test.
class GridViewList : public DocToolsTest {
protected:
    void SetUp() override
    {
        DocToolsTest::SetUp();
        // This is a copy. Tests write through the reference GridViewOptions returns, so the saved
        // values stay untouched.
        options = GridViewOptions();
        canExport = GetGridCanExport();
    }
    void TearDown() override
    {
        // The window goes first, so it never lives on under options changed back beneath it.
        view.reset();
        GridViewOptions() = options;
        SetGridCanExport(canExport);
        DocToolsTest::TearDown();
    }

    // Opened as a free window, or as a choice when the runner is given.
    TDocGridView* OpenView(const std::function<void(TDocGridView&)>& setup = nullptr, bool child = true)
    {
        view = std::make_unique<TDocGridView>();
        view->IsChild = child;
        if (setup)
            setup(*view);
        // A window that isn't a child is only built here; the caller runs Execute itself once its
        // modal runner is in place.
        if (child) {
            view->Execute();
            QApplication::processEvents();
            view->Grid()->setFocus();
        }
        return view.get();
    }
    QList<int> Ids()
    {
        QList<int> ids;
        // Asks the database over the admin connection, so the result doesn't depend on what the
        // window has loaded.
        const PgResult r = admin.Exec(QStringLiteral("SELECT id FROM doc ORDER BY id"));
        for (int i = 0; i < r.RowCount(); ++i)
            ids << r.ValueAt(i, 0).toInt();
        return ids;
    }
    QAction* Item(const char* name) { return view->MenuItem(QLatin1String(name)); }
    void CtrlClick(int row)
    {
        TLwDBGridView* grid = view->Grid();
        const QPoint at = grid->visualRect(grid->model()->index(row, 1)).center();
        // With Ctrl held, a click toggles the row and keeps the rest of the selection, so a second
        // click on the same row takes it out again.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ControlModifier, at);
    }
    // Opens and closes a menu of the menu bar as the user does.
    void OpenMenu(const char* name, const std::function<void(QMenu*)>& whileOpen = nullptr)
    {
        QMenu* menu = Item(name)->menu();
        // Unlike exec, popup returns at once, so the test keeps control while the menu is open. It
        // also emits aboutToShow, which gives items a chance to update their state.
        menu->popup(view->mapToGlobal(QPoint(0, 0)));
        QApplication::processEvents();
        if (whileOpen)
            whileOpen(menu);
        menu->hide();
        QApplication::processEvents();
    }

    TGridViewOptions options;
    bool canExport = true;
    std::unique_ptr<TDocGridView> view;
};

TEST_F(GridViewList, default_options_give_no_button_panel_and_no_actions_menu_but_the_file_menu)
{
    OpenView();
    EXPECT_FALSE(view->PanelBtn()->isVisible());
    EXPECT_FALSE(Item("nActions")->isVisible());
    EXPECT_TRUE(Item("nFile")->isVisible());
    EXPECT_TRUE(Item("nSave")->isVisible());
    EXPECT_TRUE(view->ButtonBar()->actions().contains(view->Button(QStringLiteral("BtnSelect"))));
    EXPECT_EQ(view->Grid()->IndicatorWidth(), 29);
    EXPECT_EQ(view->Grid()->model()->rowCount(), 5);
    EXPECT_EQ(view->GetGrid()->GetColumnCaption(view->GetGrid()->GetColumn(1)), QStringLiteral("Название"));
}

TEST_F(GridViewList, the_options_hide_the_file_menu_and_report_saving_and_number_the_rows)
{
    // Options are set before the window is built, so it opens with them already in force.
    GridViewOptions().FileMenu = false;
    GridViewOptions().SaveReport = false;
    GridViewOptions().Numerated = true;
    OpenView();
    EXPECT_FALSE(Item("nFile")->isVisible());
    EXPECT_FALSE(Item("nSave")->isVisible());
    // Row numbers need room: the indicator is 29 wide by default and grows by 25 here.
    EXPECT_EQ(view->Grid()->IndicatorWidth(), 54);
}

TEST_F(GridViewList, printing_the_selection_is_possible_only_once_rows_are_selected)
{
    OpenView();
    // The state is read while the menu is open, and the menu is opened again after the clicks to
    // see it change.
    OpenMenu("nPrints", [&](QMenu*) { EXPECT_FALSE(Item("nPrintSel")->isEnabled()); });
    CtrlClick(1);
    CtrlClick(3);
    OpenMenu("nPrints", [&](QMenu*) { EXPECT_TRUE(Item("nPrintSel")->isEnabled()); });
    // Any earlier preview is dropped, so the pages read below come from this printing alone.
    FreePrinterPreview();
    Item("nPrintSel")->trigger();
    // What reached the pages: the two selected rows and no other.
    QStringList printed;
    TPrinterPreview* recorder = GetPrinterPreview();
    for (int i = 0; i < recorder->PageCount(); ++i) {
        PageReader reader;
        // The recorder counts pages from 0 and the reader from 1, hence i + 1.
        reader.Read(recorder->GetPage(i), i + 1);
        printed << reader.PageTexts(i + 1);
    }
    FreePrinterPreview();
    // Rows 1 and 3 were selected and must appear; the name from unselected row 0 must not. On
    // failure the joined texts show what was printed.
    EXPECT_TRUE(printed.contains(QStringLiteral("Счёт"))) << printed.join(u'|').toStdString();
    EXPECT_TRUE(printed.contains(QStringLiteral("Накладная")));
    EXPECT_FALSE(printed.contains(QStringLiteral("Приказ")));
}

TEST_F(GridViewList, rows_chosen_with_ctrl_click_are_the_rows_deleted_from_the_database)
{
    OpenView();
    CtrlClick(0);
    CtrlClick(3);
    // Row 3 is clicked twice and so drops out, leaving rows 0 and 2. Ids 1 and 3 are deleted and
    // the question speaks of 2 records.
    CtrlClick(3);
    CtrlClick(2);
    dialogs.AnswerMessage(mrYes);
    ASSERT_TRUE(view->DeleteMarked(qa.get()));
    EXPECT_EQ(dialogs.Calls().at(0).text, QStringLiteral("Отмечено записей: 2.\rУдалить их все?"));
    EXPECT_EQ(Ids(), (QList<int>{2, 4, 5}));

    view->Button(QStringLiteral("BtnRefresh"))->trigger();
    EXPECT_EQ(view->Grid()->model()->rowCount(), 3);
    // The selection is empty after the refresh, so old row positions can't now point at other
    // records.
    EXPECT_EQ(view->GetGrid()->GetSelectedCount(), 0);
}

TEST_F(GridViewList, the_selection_menu_selects_all_and_clears)
{
    OpenView();
    Item("nSelAll")->trigger();
    EXPECT_EQ(Item("nSelAll")->text(), QStringLiteral("Отметить все"));
    EXPECT_EQ(view->Grid()->Marks(), (QList<int>{0, 1, 2, 3, 4}));
    Item("NUnSelAll")->trigger();
    EXPECT_TRUE(view->Grid()->Marks().isEmpty());
}

TEST_F(GridViewList, print_and_export_items_follow_the_rights_and_the_program_options)
{
    OpenView();
    EXPECT_TRUE(Item("nPrintQuery")->isVisible());
    TActionSet rights = view->Rights();
    rights.reset(kOpPrint);
    // Rights act on a window that is already open: the print item vanishes at once, while copying,
    // which isn't printing, stays.
    view->SetRights(rights);
    EXPECT_FALSE(Item("nPrintQuery")->isVisible());
    EXPECT_TRUE(Item("nCopyToClip")->isVisible());
    view.reset();

    // Two separate switches are turned off here: Print governs the two print items, the export
    // flag governs copying and saving as text.
    GridViewOptions().Print = false;
    SetGridCanExport(false);
    OpenView();
    EXPECT_FALSE(Item("nPrintQuery")->isVisible());
    EXPECT_FALSE(Item("nPrintSel")->isVisible());
    EXPECT_FALSE(Item("nCopyToClip")->isVisible());
    EXPECT_FALSE(Item("nSaveAsTxt")->isVisible());
}

TEST_F(GridViewList, the_actions_menu_offers_the_tool_bar_commands_with_their_keys)
{
    GridViewOptions().ActionsMenu = true;
    OpenView();
    ASSERT_TRUE(Item("nActions")->isVisible());
    // The record is changed behind the window's back, so the new name can appear only if the
    // refresh really reads the data again.
    admin.Exec(QStringLiteral("UPDATE doc SET name = 'Акт сверки' WHERE id = 3"));
    view->GetDataSet()->SetCurrentRow(2);
    QAction* refresh = nullptr;
    OpenMenu("nActions", [&](QMenu* menu) {
        EXPECT_EQ(ActionNames(menu->actions()), ActionNames(view->ButtonBar()->actions()));
        for (QAction* a : menu->actions()) {
            if (a->objectName() == QLatin1String("BtnAdd")) {
                // In a Qt menu the text after the tab is shown as the shortcut.
                EXPECT_EQ(a->text(), QStringLiteral("Добавить\tIns"));
            }
            if (a->objectName() == QLatin1String("BtnRefresh"))
                refresh = a;
        }
    });
    ASSERT_NE(refresh, nullptr);
    EXPECT_EQ(refresh->text(), QStringLiteral("Обновить"));
    refresh->trigger();
    // The value is read from the current row, so this also shows that the refresh stayed on the
    // record with id 3.
    EXPECT_EQ(view->GetDataSet()->FieldValue(QStringLiteral("name")).toString(), QStringLiteral("Акт сверки"));
}

TEST_F(GridViewList, the_button_panel_chooses_the_current_row)
{
    GridViewOptions().ButtonPanel = true;
    int chosen = -1;
    const TModalRunner previous = SetModalRunnerFor<TFormDataSet>([&](TFormDataSet& form) {
        form.show();
        QApplication::processEvents();
        auto& list = static_cast<TDocGridView&>(form);
        EXPECT_TRUE(list.PanelBtn()->isVisible());
        EXPECT_TRUE(list.BtnSelectPan()->isVisible());
        // With the panel on, the choice button sits there and is left out of the tool bar.
        EXPECT_FALSE(list.ButtonBar()->actions().contains(list.Button(QStringLiteral("BtnSelect"))));
        list.GetDataSet()->SetCurrentRow(3);
        QTest::mouseClick(list.BtnSelectPan(), Qt::LeftButton);
        return form.result();
    });
    OpenView(nullptr, false);
    chosen = view->Execute();
    SetModalRunner(previous);
    // Execute returns the key of the chosen record, not the dialog result: row 3 holds id 4.
    EXPECT_EQ(chosen, 4);
}

TEST_F(GridViewList, a_docked_window_hides_its_button_panel)
{
    GridViewOptions().ButtonPanel = true;
    QWidget page;
    page.resize(500, 300);
    page.show();
    // Docking is done in the setup step, so the window already sits in the page when it is
    // executed.
    OpenView([&](TDocGridView& list) { list.Dock(&page); });
    view->Execute();
    QApplication::processEvents();
    EXPECT_TRUE(view->isVisible());
    EXPECT_FALSE(view->PanelBtn()->isVisible());
    // The page is a local and is destroyed before TearDown runs, so the window docked in it has to
    // go first.
    view.reset();
}

TEST_F(GridViewList, typing_in_the_grid_opens_the_find_dialog_with_the_letter)
{
    OpenView();
    // Puts the cursor in the name column before the letter is typed.
    view->Grid()->SetCurrentColumn(1);
    QStringList seen;
    const TModalRunner previous = SetModalRunnerFor<TFormFind>([&](TFormFind& form) {
        form.show();
        QApplication::processEvents();
        seen << form.EText()->currentText();
        form.done(QDialog::Rejected);
        return int(QDialog::Rejected);
    });
    // The text is given separately because the key code alone can't express a Cyrillic letter.
    QTest::sendKeyEvent(QTest::Click, view->Grid(), Qt::Key_A, QStringLiteral("Н"), Qt::NoModifier);
    SetModalRunner(previous);
    // The find form is discarded so that its text doesn't carry over into a later test.
    FreeFindForm();
    EXPECT_EQ(seen, QStringList{QStringLiteral("Н")});
    // The letter went to the dialog, so the grid has no locator of its own open.
    EXPECT_EQ(view->Grid()->Locator(), nullptr);
}

} // namespace
