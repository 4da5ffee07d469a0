#include "libmain/forms/gridtools.h"

#include "libmain/comp/gridtoolbarstyle.h"
#include "libmain/comp/lwstyle.h"
#include "libmain/util/strutils.h"
#include "tests/libmain/forms/doctools.h"

#include "tests/libmain/comp/actionnames.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QToolBar>

namespace {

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
        CommonToolBarStyle().Assign(common);
        SetGridCanExport(canExport);
        DocToolsTest::TearDown();
    }

    TGridToolBarStyle common;
    bool canExport = true;
};

TEST_F(StandardList, a_hidden_tool_bar_puts_its_buttons_on_top_of_the_grid_menu_and_back)
{
    Open();
    const QStringList buttons = ActionNames(list->ButtonBar()->actions());
    const QStringList menu = ActionNames(list->PopupMenu()->actions());
    ASSERT_TRUE(list->ButtonBar()->isVisible());

    list->ToolBarStyle()->SetDef(false);
    list->ToolBarStyle()->Visible = false;
    list->ApplyToolBarStyle();

    EXPECT_FALSE(list->ButtonBar()->isVisible());
    EXPECT_EQ(ActionNames(list->PopupMenu()->actions()), buttons + QStringList{kMovedItemsSeparator} + menu);

    list->ToolBarStyle()->Visible = true;
    list->ApplyToolBarStyle();
    EXPECT_TRUE(list->ButtonBar()->isVisible());
    EXPECT_EQ(ActionNames(list->ButtonBar()->actions()), buttons);
    EXPECT_EQ(ActionNames(list->PopupMenu()->actions()), menu);
}

TEST_F(StandardList, buttons_in_the_menu_still_run_their_operation)
{
    Open();
    list->ToolBarStyle()->SetDef(false);
    list->ToolBarStyle()->Visible = false;
    list->ApplyToolBarStyle();
    list->GetDataSet()->SetCurrentRow(2);
    admin.Exec(QStringLiteral("UPDATE doc SET name = 'Акт сверки' WHERE id = 3"));

    list->Button(QStringLiteral("BtnRefresh"))->trigger();
    EXPECT_EQ(list->GetDataSet()->FieldValue(QStringLiteral("name")).toString(), QStringLiteral("Акт сверки"));
}

TEST_F(StandardList, a_window_follows_the_common_style_until_it_saves_its_own)
{
    CommonToolBarStyle().Visible = false;
    Open();
    EXPECT_FALSE(list->ButtonBar()->isVisible());
    EXPECT_TRUE(list->ActionGroup());

    list->ToolBarStyle()->SetDef(false);
    list->ToolBarStyle()->Visible = true;
    list->ToolBarStyle()->Align = TGridToolBarStyle::alTop;
    list->close();
    EXPECT_EQ(settings->ReadInteger(QStringLiteral("DocTools"), QStringLiteral("Align"), 0), 1);

    Open();
    EXPECT_TRUE(list->ButtonBar()->isVisible());
    EXPECT_EQ(list->ToolBarSide(), TGridToolBarStyle::alTop);
    EXPECT_LT(list->ButtonBar()->geometry().top(), list->PanelGrid()->geometry().top());
}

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
    EXPECT_EQ(settings->ReadString(QStringLiteral("FormSize"), QStringLiteral("DocTools_"), QString()),
              QStringLiteral("40,50,640,420,0"));
    Open();
    EXPECT_EQ(list->geometry(), QRect(40, 50, 640, 420));
}

TEST_F(StandardList, export_items_are_hidden_while_the_program_forbids_export)
{
    SetGridCanExport(false);
    Open();
    EXPECT_FALSE(list->MenuItem(QStringLiteral("nFile"))->isVisible());
    EXPECT_FALSE(list->MenuItem(QStringLiteral("nCopyToClip"))->isVisible());
    EXPECT_TRUE(list->MenuItem(QStringLiteral("nPrints"))->isVisible()) << "print items ignore the rights";
    EXPECT_TRUE(list->GetOperations().test(kOpPrint));
    EXPECT_TRUE(list->GetOperations().test(kOpExport));
}

TEST_F(StandardList, print_of_the_marked_rows_needs_marked_rows)
{
    Open();
    QMenu* prints = list->MenuItem(QStringLiteral("nPrints"))->menu();
    emit prints->aboutToShow();
    EXPECT_FALSE(list->MenuItem(QStringLiteral("nPrintSel"))->isEnabled());
    list->GetGrid()->SetCurrentRowSelected(true);
    emit prints->aboutToShow();
    EXPECT_TRUE(list->MenuItem(QStringLiteral("nPrintSel"))->isEnabled());
}

TEST_F(StandardList, marking_items_follow_the_rows)
{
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
    EXPECT_FALSE(list->PopupMenu()->findChild<QAction*>(QStringLiteral("nDelCol"))->isEnabled());
}

TEST_F(StandardList, visible_field_names_skip_hidden_columns)
{
    Open();
    EXPECT_EQ(list->GetVisibleFieldNames(), QStringLiteral("id;name;summa"));
    list->Grid()->SetCurrentColumn(1);
    list->PopupMenu()->findChild<QAction*>(QStringLiteral("nDelCol"))->trigger();
    EXPECT_EQ(list->GetVisibleFieldNames(), QStringLiteral("id;summa"));
}

TEST_F(StandardList, the_common_grid_font_reaches_the_grid)
{
    const TLwFont saved = CommonStyle().GridFont()->Font();
    TLwFont font = saved;
    font.Name = QStringLiteral("Courier New");
    font.SetSize(14);
    CommonStyle().GridFont()->SetFont(font);
    Open();
    EXPECT_EQ(list->Grid()->font().pointSize(), 14);
    font.SetSize(11);
    CommonStyle().GridFont()->SetFont(font);
    EXPECT_EQ(list->Grid()->font().pointSize(), 11);
    CommonStyle().GridFont()->SetFont(saved);
}

} // namespace
