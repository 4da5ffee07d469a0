/*
 * Gives widgets and actions one common interface for visibility, enabled state and sub-items,
 * deciding by run-time type. The getters read what was set on the object itself, so a value can be
 * saved and restored without the parents' state leaking in. SubItems is the single source for both
 * the count and the indexed access, which keeps the two consistent.
 */
#include "libmain/comp/compstate.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QWidget>

namespace {

QList<QAction*> SubItems(const QObject* comp)
{
    if (auto* action = qobject_cast<const QAction*>(comp)) {
        const QMenu* menu = action->menu();
        return menu ? menu->actions() : QList<QAction*>();
    }
    if (qobject_cast<const QMenu*>(comp) || qobject_cast<const QMenuBar*>(comp) || qobject_cast<const QToolBar*>(comp))
        return static_cast<const QWidget*>(comp)->actions();
    return {};
}

} // namespace

bool GetCompVisible(const QObject* comp)
{
    if (auto* w = qobject_cast<const QWidget*>(comp))
        return !(w->testAttribute(Qt::WA_WState_Hidden) && w->testAttribute(Qt::WA_WState_ExplicitShowHide));
    if (auto* action = qobject_cast<const QAction*>(comp))
        return action->isVisible();
    return false;
}

void SetCompVisible(QObject* comp, bool visible)
{
    if (auto* w = qobject_cast<QWidget*>(comp))
        w->setVisible(visible);
    else if (auto* action = qobject_cast<QAction*>(comp))
        action->setVisible(visible);
}

bool GetCompEnabled(const QObject* comp)
{
    if (auto* w = qobject_cast<const QWidget*>(comp))
        return !w->testAttribute(Qt::WA_ForceDisabled);
    if (auto* action = qobject_cast<const QAction*>(comp))
        return action->isEnabled();
    return false;
}

void SetCompEnabled(QObject* comp, bool enabled)
{
    if (auto* w = qobject_cast<QWidget*>(comp))
        w->setEnabled(enabled);
    else if (auto* action = qobject_cast<QAction*>(comp))
        action->setEnabled(enabled);
}

int GetCompItemCount(const QObject* comp)
{
    // Separators are actions too, so they are counted and take up an index.
    return static_cast<int>(SubItems(comp).size());
}

QObject* GetCompItem(const QObject* comp, int index)
{
    const QList<QAction*> items = SubItems(comp);
    return index >= 0 && index < items.size() ? items.at(index) : nullptr;
}
