#pragma once

#include "libmain/filter/gui/fltselectionlist.h"
#include "libmain/forms/gridmultiselect.h"

class TFormFltRow;

// The records chosen for a multiple reference selection, shown in the
// field properties window (its host form). The user deletes rows as in any
// selection list; adding runs the field's chooser (the window handles the
// add operation). Every change goes back to the field at once: the field
// takes a copy of the list and recomputes its value and display text.
class TGridFltRef_ : public TGridMultiSelect, public TFltSelectionList {
    Q_OBJECT

public:
    // Docked into the host's panel; onAdd runs the host's chooser.
    TGridFltRef_(TFormFltRow* host, QWidget* panel, std::function<void()> onAdd);

    void DoChange() override;
    QWidget* Widget() override { return this; }
    void ShowSelection(const QString& fieldName, TLwMultiSelect& selection) override;
    TLwMultiSelect* SelectionSet() override { return TGridMultiSelect::SelectionSet(); }
    void SaveLayout() override { TGridMultiSelect::SaveLayout(); }

protected:
    // Esc closes the properties window, not the list inside it.
    void GridKeyDown(QKeyEvent* event) override;
};

// Lets the field properties window of every filter list the chosen records
// in this window; the program's start calls it.
void InstallFltSelectionList();
