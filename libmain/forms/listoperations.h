#pragma once

class QAction;

// Operation codes of list windows; a record card's mode is one of 1, 2, 3, 4
// and 8.
enum TListOperation : int {
    kOpNone = 0,
    kOpAdd = 1,
    kOpChange = 2,
    kOpDelete = 3,
    kOpView = 4,
    kOpSelect = 5,
    kOpPrint = 6,
    kOpPrint2 = 7,
    kOpCopy = 8,
    kOpFilter = 9,
    kOpSort = 10,
    kOpRefresh = 13,
    kOpExport = 14,
    kOpImport = 15,
};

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
