/*
 * Rearranges the menu bar that the TGridTools constructor has already built, moving actions
 * instead of creating new ones. It then reduces the tags to their group part and collects the
 * operations again, because the base constructor collected them from the old tags.
 */
#include "libmain/forms/gridtoolbar.h"

#include "libmain/comp/listoperations.h"
#include "libmain/comp/lwdbgrid.h"

#include <QMenu>
#include <QMenuBar>

namespace {

// Keeps the group and drops the operation, so 2014 becomes 2000; separators and items tagged 0 are
// left alone.
void SetGroupTags(QMenu* menu)
{
    for (QAction* action : menu->actions())
        if (!action->isSeparator() && ActionTag(action) != 0)
            SetActionTag(action, TagGroup(ActionTag(action)) * 1000);
}

} // namespace

TGridToolBar::TGridToolBar(QWidget* parent) : TGridTools(parent)
{
    setWindowTitle(QStringLiteral("GridToolBar"));
    MenuBar()->setObjectName(QStringLiteral("MainMenu"));
    Grid()->SetShowCellTips(false);

    // The same commands, in the classic order: the report is saved from
    // the set-up menu, which comes first.
    QMenu* setup = MenuItem(QStringLiteral("nSetup"))->menu();
    QAction* save = MenuItem(QStringLiteral("nSave"));
    QAction* wide = MenuItem(QStringLiteral("nWideCursor"));
    // Removing an action only unlinks it: the File menu still owns it and must stay alive.
    MenuItem(QStringLiteral("nFile"))->menu()->removeAction(save);
    setup->insertSeparator(wide);
    // Both inserts go before the wide cursor item, which gives separator, save, wide cursor.
    setup->insertAction(wide, save);
    MenuBar()->removeAction(MenuItem(QStringLiteral("nFile")));
    MenuBar()->removeAction(setup->menuAction());
    MenuBar()->insertAction(MenuItem(QStringLiteral("nFind1")), setup->menuAction());
    if (QAction* sum = MenuSumButton())
        sum->setVisible(false);

    for (const char* name : {"nSetup", "nFind1", "nSelect", "NMNWindows", "nPrints"}) {
        QAction* menu = MenuItem(QLatin1String(name));
        SetActionTag(menu, TagGroup(ActionTag(menu)) * 1000);
        SetGroupTags(menu->menu());
    }
    SetActionTag(save, 2000);
    CollectOperations();
}
