/*
 * Funnels the button and the validation into DoCheck(bool), which asks OnCheck. A refused
 * validation travels as an exception, which Guarded turns into false for DoCheck() and
 * ButtonClick. TSelectEdit adds the write to the field after a pass.
 */
#include "libmain/comp/customseledit.h"

#include "libmain/comp/lwspeedbutton.h"
#include "libmain/records/fldrec.h"

TCustomSelEdit::TCustomSelEdit(QWidget* parent) : TLwEditCustom(parent)
{
    SetButtonEditStyle(TLwButtonEditStyle::LwBESCustom);
    SetButtonCommonImage(32);
}

bool TCustomSelEdit::CanRefocus() const
{
    return (focusPolicy() & Qt::TabFocus) && isEnabled() && isVisible() && !isReadOnly();
}

bool TCustomSelEdit::DoCheck()
{
    return Guarded([this] { return DoCheck(false); });
}

bool TCustomSelEdit::DoCheck(bool select)
{
    if (!OnCheck || OnCheck(this, select))
        return true;
    // The handler has told the user why; a refused value keeps the editor.
    if (!select)
        ValidationError(QString());
    // Reached only for a refused choice: after a refused validation ValidationError has already
    // left by its exception.
    if (CanRefocus())
        FocusEditor();
    return false;
}

bool TCustomSelEdit::Validate()
{
    if (!TLwEditCustom::Validate())
        return false;
    return !NeedValidate() || DoCheck(false);
}

void TCustomSelEdit::ButtonClick(TLwSpeedButton*)
{
    if (!FocusEditor())
        return;
    Guarded([this] { return DoCheck(true); });
}

bool TSelectEdit::DoCheck(bool select)
{
    if (!TCustomSelEdit::DoCheck(select))
        return false;
    if (TFldRec* f = GetEditorField())
        f->SetAsString(text().trimmed());
    return true;
}
