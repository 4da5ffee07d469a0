#pragma once

#include "platform/datetime.h"

class QWidget;

// What the validation layer needs to know of the framework's field editors.
// A field editor is an ordinary Qt control (a QLineEdit, or a QPlainTextEdit /
// QTextEdit for the memo editor) that also implements one of these
// interfaces; the validators find them with dynamic_cast, so a control that
// implements none is treated by its Qt kind alone. The bases are virtual so
// that an editor may implement several of them.

// Any field editor.
class ILwEditCustom {
public:
    virtual ~ILwEditCustom() = default;
    // The control whose text names the field in messages (a label, usually);
    // nullptr when there is none. Not owned.
    virtual QWidget* LabelControl() const = 0;
};

// The memo field editor. With RemoveHard off its text is taken as it stands;
// with RemoveHard on its lines are joined as for any memo.
class IFldMemoEdit : public virtual ILwEditCustom {
public:
    virtual bool RemoveHard() const = 0;
};

// The date editor.
class IDateEdit : public virtual ILwEditCustom {
public:
    // The date shown; a zero TDateTime when the editor is empty.
    virtual TDateTime Date() const = 0;
    // Whether the card may not be saved without a date.
    virtual bool IsDateRequired() const = 0;
};

// A select edit: an edit whose value is chosen from a list and checked by
// its own validation.
class ICustomSelEdit : public virtual ILwEditCustom {
public:
    // Checks the value; on a refusal the editor has told the user and taken
    // the focus, and false comes back.
    virtual bool DoCheck() = 0;
};

// The select edit of reference-book lookups: the one kind of select edit
// that validating a whole container asks to check itself.
class ICustomRefLook : public virtual ICustomSelEdit {};
