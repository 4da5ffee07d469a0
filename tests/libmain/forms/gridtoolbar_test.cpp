/*
 * Tests a list window that puts its commands into a classic menu bar. A small subclass points the
 * window at table doc, Execute opens it, and the tests then compare the visible menu texts and
 * look at single items. The export permission is shared state, so the fixture saves it and puts it
 * back.
 */
#include "libmain/forms/gridtoolbar.h"

#include "libmain/comp/lwdbgrid.h"
#include "libmain/util/strutils.h"
#include "tests/libmain/forms/doctools.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace {

// The classic-menu list window over table doc of session A.
class TDocToolBar : public TGridToolBar {
public:
    TDocToolBar()
    {
        resize(600, 400);
        qSelect()->SetDatabaseName(QStringLiteral("A"));
        TableName = QStringLiteral("doc");
        SetKeyFieldName(QStringLiteral("id"));
        IsChild = true;
    }
    void PrepareQuery() override
    {
        // The query text has to be in place before the base class prepares the query.
        qSelect()->SetSqlText(QStringLiteral("SELECT * FROM doc ORDER BY id"));
        TGridToolBar::PrepareQuery();
    }
};

class ClassicList : public DocToolsTest {
protected:
    void SetUp() override
    {
        DocToolsTest::SetUp();
        canExport = GetGridCanExport();
        window = std::make_unique<TDocToolBar>();
    }
    void TearDown() override
    {
        // The window goes first, while the session set up by the base fixture still exists.
        window.reset();
        SetGridCanExport(canExport);
        DocToolsTest::TearDown();
    }
    // Leaves out hidden actions and turns separators into "-", so one list comparison checks the
    // order, the grouping and the visibility of a menu.
    static QStringList Items(const QList<QAction*>& actions)
    {
        QStringList items;
        for (QAction* action : actions)
            if (action->isVisible())
                items << (action->isSeparator() ? QStringLiteral("-") : action->text());
        return items;
    }

    bool canExport = true;
    std::unique_ptr<TDocToolBar> window;
};

TEST_F(ClassicList, arranges_the_commands_in_the_classic_menu)
{
    window->Execute();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("GridToolBar"));
    EXPECT_EQ(Items(window->MenuBar()->actions()), (QStringList{"Настройка", "Поиск", "Выделение", "Окна", "Печать"}));
    EXPECT_EQ(
        Items(window->MenuItem(QStringLiteral("nSetup"))->menu()->actions()),
        (QStringList{"Cтиль отображения ...", "Авто-ширина", "-", "Сохранить отчет ...", "Курсор по ширине таблицы"}));
    EXPECT_EQ(window->Grid()->model()->rowCount(), 5);
    EXPECT_FALSE(window->Grid()->ShowCellTips());
}

TEST_F(ClassicList, neither_rights_nor_the_export_permission_hide_a_menu_item)
{
    // The export is forbidden and only viewing is granted, yet the items must stay visible, and
    // copying must stay enabled too.
    SetGridCanExport(false);
    window->SetRights(TActionSet().set(kOpView));
    window->Execute();
    for (const char* name : {"nCopyToClip", "nSaveAsTxt", "nSave", "nPrintQuery", "nSum"})
        EXPECT_TRUE(window->MenuItem(QLatin1String(name))->isVisible()) << name;
    EXPECT_TRUE(window->MenuItem(QStringLiteral("nCopyToClip"))->isEnabled());
}

} // namespace
