#pragma once

#include <functional>

class QWidget;
class TFldRec;
class TTableRec;

// The exchange of field objects with controls, over plain Qt widgets and the
// framework's field editors (libmain/forms/fieldeditors.h).

// Shows the field's value: float kinds in the field's display format with
// the system decimal separator, integers as decimal text, Booleans as 1 or 0
// (a check box is checked for 1), text (a line edit is limited to the field's size when it has one);
// dates go into a QDateEdit / QDateTimeEdit as a date, a zero date clears a
// masked line edit, any other control gets "dd.mm.yy".
void PutToControl(const TFldRec& field, QWidget* control);

// Reads and checks the control's input by the field's kind with the card
// validators (libmain/forms/validate.h), which show their own messages and
// focus the control; on success the value is stored (a date only when it
// differs) and shown again. False when the input was refused. A field of a
// kind without a control form shows "Недопустимый тип=%d Name=%s" and
// answers true.
bool GetFromControl(TFldRec& field, QWidget* control, bool required);

// What a data-aware control implements to be bound to a record and to
// validate itself (the framework's field editors and containers with a
// record link).
class IRecBoundControl {
public:
    virtual ~IRecBoundControl() = default;
    virtual void BindTableRec(TTableRec* rec) = 0;
    // Checks and takes the input; on a refusal the control has told the
    // user and taken the focus.
    virtual bool ValidateField() = 0;
};

// Called for each control before it is bound; setting bind to false skips it
// (its children are still walked).
using TBindFilter = std::function<void(QWidget* control, bool& bind)>;

// Walks the control tree from root (root included): every IRecBoundControl
// that the filter lets through gets the record.
void BindControls(QWidget* root, TTableRec* rec, const TBindFilter& filter = nullptr);
void BindFormToRecord(QWidget* form, TTableRec* rec, const TBindFilter& filter = nullptr);

// Walks the tree: every reachable (shown and enabled) IRecBoundControl
// validates itself; false at the first refusal.
bool ValidateFieldControls(QWidget* root);
