#pragma once

#include "libmain/forms/gridmultiselect.h"

class TFormFltRow;

// The records chosen for a multiple reference selection, shown in the
// field properties window (its host form). The user deletes rows as in any
// selection list; adding runs the field's chooser (the window handles the
// add operation). Every change goes back to the field at once: the field
// takes a copy of the list and recomputes its value and display text.
class TGridFltRef_ : public TGridMultiSelect {
    Q_OBJECT

public:
    explicit TGridFltRef_(TFormFltRow* host);

    void DoChange() override;

protected:
    // Esc closes the properties window, not the list inside it.
    void GridKeyDown(QKeyEvent* event) override;
};
