#pragma once

#include <QString>

#include <functional>

class QWidget;
class TFormFltRow;
class TLwMultiSelect;

// The list of the records chosen for a multiple reference selection, shown
// in the field properties window. A record list is a list window, and the
// list windows stand above the filter windows: the window folder that makes
// them registers its maker at the program's start (InstallFltSelectionList).
// Without a maker the properties window shows no list.
class TFltSelectionList {
public:
    virtual ~TFltSelectionList() = default;

    // The list as a widget, placed into the properties window's panel.
    virtual QWidget* Widget() = 0;
    // Shows the records of a field, remembering the columns per field name.
    virtual void ShowSelection(const QString& fieldName, TLwMultiSelect& selection) = 0;
    // The records as the user left them.
    virtual TLwMultiSelect* SelectionSet() = 0;
    // Gives the records back to the field (after an addition).
    virtual void DoChange() = 0;
    virtual void SaveLayout() = 0;
};

// Makes the list inside a properties window's panel; the list calls onAdd
// for its add operation.
using TFltSelectionListMaker =
    std::function<TFltSelectionList*(TFormFltRow* host, QWidget* panel, std::function<void()> onAdd)>;

void SetFltSelectionListMaker(TFltSelectionListMaker maker);
const TFltSelectionListMaker& FltSelectionListMaker();
