#pragma once

#include <QList>

class QAction;
class QMenu;

// Linked copies of a window's tool-bar items, for menus that offer the same
// commands (the "Действия" menu of the grid-view list window). A copy has
// its source's text, icon, hint, check state, visibility and enabled state
// as they are when it is made, tag 0, and runs its source when triggered,
// only while the source is visible and enabled. A copy of a sub-menu makes
// copies of the sub-menu's items each time it opens. Copies of the standard
// buttons show their standard keys (Ins, Ctrl+Ins, Ctrl+Enter, Ctrl+F3, Del,
// Shift+F2, Ctrl+F2, Enter) beside the text: the keys stay the grid's, the
// menu only names them.

// The copy, appended to target.
QAction* CloneToolItem(QMenu* target, QAction* item);
// Frees target's items and fills it with copies of source.
void CloneToolItems(QMenu* target, const QList<QAction*>& source);
// Removes the keys shown beside the copies' texts, in sub-menus too.
void ClearShortCuts(QMenu* menu);
