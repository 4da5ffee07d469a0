#pragma once

#include "libmain/comp/lweditcustom.h"

#include <functional>

class TCustomSelEdit;

// The check of a selection edit: select is true when the button asks the
// form to open a chooser, false when the typed text is being validated.
// False refuses (the handler has told the user why).
using TCheckEvent = std::function<bool(TCustomSelEdit* sender, bool select)>;

// A field editor whose button and whose validation both run one check,
// OnCheck, in which the form opens a chooser or verifies the text. The
// button shows common image 32.
class TCustomSelEdit : public TLwEditCustom, public virtual ICustomSelEdit {
    Q_OBJECT
public:
    explicit TCustomSelEdit(QWidget* parent = nullptr);

    // Kept with the form; no behaviour of its own.
    bool Filtered = false;
    TCheckEvent OnCheck;

    // ICustomSelEdit: the validating check; a refusal has been shown and
    // answers false.
    bool DoCheck() override;
    // Without OnCheck: true. Otherwise its answer; a refused validation
    // (select false) throws EAbort after taking the focus back (the handler
    // has told the user), a refused choice answers false.
    virtual bool DoCheck(bool select);

    // The base check, then (with NeedValidate) DoCheck(false).
    bool Validate() override;
    void ButtonClick(TLwSpeedButton* button) override;

protected:
    // A tab stop that can take the focus and is not read-only.
    bool CanRefocus() const;
};

// The plain selection edit: a passed check writes the trimmed text into the
// bound field.
class TSelectEdit : public TCustomSelEdit {
    Q_OBJECT
public:
    using TCustomSelEdit::DoCheck;
    using TCustomSelEdit::TCustomSelEdit;
    bool DoCheck(bool select) override;
};
