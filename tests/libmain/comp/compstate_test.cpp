/*
 * Checks helpers that treat widgets, actions and menus alike: reading and setting the visible and
 * enabled flags, and counting and fetching the items a component holds. The tests build small
 * widgets that are not shown, so what is read is the component's own flag and not what is on the
 * screen.
 */
#include "libmain/comp/compstate.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QToolBar>
#include <gtest/gtest.h>

namespace {

TEST(CompState, reads_and_sets_the_own_flags_of_controls_and_actions)
{
    QWidget window;
    auto* panel = new QWidget(&window);
    auto* button = new QPushButton(panel);
    QAction action(QStringLiteral("Добавить"));
    for (QObject* comp : std::initializer_list<QObject*>{button, &action}) {
        EXPECT_TRUE(GetCompVisible(comp));
        EXPECT_TRUE(GetCompEnabled(comp));
        SetCompVisible(comp, false);
        SetCompEnabled(comp, false);
        EXPECT_FALSE(GetCompVisible(comp));
        EXPECT_FALSE(GetCompEnabled(comp));
        SetCompVisible(comp, true);
        SetCompEnabled(comp, true);
        EXPECT_TRUE(GetCompVisible(comp));
        EXPECT_TRUE(GetCompEnabled(comp));
    }
    // The parent's state is not the control's own.
    panel->setEnabled(false);
    panel->hide();
    EXPECT_TRUE(GetCompEnabled(button));
    EXPECT_TRUE(GetCompVisible(button));

    // A plain QObject is neither a control nor an action: both it and null read as false, and
    // setting a flag on it must simply pass.
    QObject other;
    EXPECT_FALSE(GetCompVisible(&other));
    EXPECT_FALSE(GetCompEnabled(nullptr));
    SetCompVisible(&other, true);
}

TEST(CompState, counts_and_returns_the_items_of_menus_toolbars_and_actions)
{
    QMenuBar bar;
    QMenu* file = bar.addMenu(QStringLiteral("Файл"));
    QAction* open = file->addAction(QStringLiteral("Открыть"));
    // recent is the action that stands for the submenu. Asked for items it answers for that
    // submenu, while open, with no menu behind it, has 0.
    QAction* recent = file->addMenu(QStringLiteral("Последние"))->menuAction();
    recent->menu()->addAction(QStringLiteral("a.txt"));
    QToolBar toolBar;
    QAction* add = toolBar.addAction(QStringLiteral("Добавить"));
    toolBar.addAction(recent);

    EXPECT_EQ(GetCompItemCount(&bar), 1);
    EXPECT_EQ(GetCompItem(&bar, 0), file->menuAction());
    EXPECT_EQ(GetCompItemCount(file->menuAction()), 2);
    EXPECT_EQ(GetCompItemCount(file), 2);
    EXPECT_EQ(GetCompItem(file, 0), open);
    EXPECT_EQ(GetCompItemCount(recent), 1);
    EXPECT_EQ(GetCompItemCount(open), 0);
    EXPECT_EQ(GetCompItemCount(&toolBar), 2);
    EXPECT_EQ(GetCompItem(&toolBar, 0), add);
    // The toolbar has items 0 and 1, so 2 and -1 lie just outside either end and give null.
    EXPECT_EQ(GetCompItem(&toolBar, 2), nullptr);
    EXPECT_EQ(GetCompItem(&toolBar, -1), nullptr);
    QPushButton button;
    EXPECT_EQ(GetCompItemCount(&button), 0);
    EXPECT_EQ(GetCompItem(nullptr, 0), nullptr);
}

} // namespace
