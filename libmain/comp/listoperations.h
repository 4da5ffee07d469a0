#pragma once

#include "libmain/records/operationcodes.h"

class QAction;

// The tag of an action of a list window: group × 1000 + operation code,
// kept as the action's data. The operation ties the action to rights and to
// what it runs; the group says when it is enabled: 1 while the list is open,
// 9 whenever the tool bar is, any other group while the list has rows; group
// 0 is never switched by the list.
int ActionTag(const QAction* action);
void SetActionTag(QAction* action, int tag);
inline int TagGroup(int tag)
{
    return tag / 1000;
}
inline int TagOperation(int tag)
{
    return tag % 1000;
}
