/*
 * Sorts the bar's action events into those that need a new layout and those that need only a
 * repaint, by comparing an item's present look with the one stored at its last layout.
 */
#include "libmain/comp/lwmenubar.h"

#include <QAction>
#include <QActionEvent>
#include <QIcon>
#include <QStyle>

TLwMenuBar::TLwMenuBar(QWidget* parent) : QMenuBar(parent)
{}

TLwMenuBar::TItemLook TLwMenuBar::LookOf(const QAction* action)
{
    return {action->text(),         action->icon().cacheKey(), action->font(),
            action->menu<QMenu*>(), action->isVisible(),       action->isSeparator()};
}

void TLwMenuBar::actionEvent(QActionEvent* event)
{
    const QAction* action = event->action();
    if (event->type() == QEvent::ActionRemoved) {
        // The hash is keyed by address: an entry left behind could be matched by a later action
        // created at the same place.
        laidOut_.remove(action);
    } else {
        TItemLook look = LookOf(action);
        if (event->type() == QEvent::ActionChanged && isVisible() && !isNativeMenuBar()
            && !style()->inherits("QStyleSheetStyle")) {
            if (const auto known = laidOut_.constFind(action); known != laidOut_.cend() && *known == look) {
                // The bar paints each item in the state it has then.
                update();
                return;
            }
        }
        laidOut_.insert(action, std::move(look));
    }
    QMenuBar::actionEvent(event);
}
