#pragma once

class QObject;

// The visible and enabled state and the sub-items of the components that
// list windows bind their actions to: controls (QWidget), and menu and
// toolbar items (QAction). Any other object, or null, answers false, 0 or
// nullptr and is left alone.

// A control's own Visible flag (false once it was hidden, whatever its
// parents show), or an action's.
bool GetCompVisible(const QObject* comp);
void SetCompVisible(QObject* comp, bool visible);
// A control's own Enabled flag (false once it was disabled, whatever its
// parents), or an action's.
bool GetCompEnabled(const QObject* comp);
void SetCompEnabled(QObject* comp, bool enabled);

// The sub-items: the actions of a menu, menu bar or toolbar (its top items),
// or of an action's drop-down menu.
int GetCompItemCount(const QObject* comp);
// Sub-item index (0-based) of the same kinds; nullptr when out of range.
QObject* GetCompItem(const QObject* comp, int index);
