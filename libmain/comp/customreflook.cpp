/*
 * Resolves typed text to a text and code through OnLookup and decides whether the user may leave
 * the editor. An edit sets modified_; DoCheck(false) then runs the lookup, and SetValue stores the
 * answer as accepted and clears the flag. CheckRefLooks applies the same check to a whole
 * container.
 */
#include "libmain/comp/customreflook.h"

#include "libmain/comp/controlvalues.h"

#include <QApplication>
#include <QScopeGuard>

TCustomRefLook::TCustomRefLook(QWidget* parent) : TCustomSelEdit(parent)
{
    TextToField = false;
    connect(this, &QLineEdit::textChanged, this, [this] {
        if (!setting_)
            modified_ = true;
    });
}

void TCustomRefLook::SetValue(const QString& text, int code)
{
    setting_ = true;
    const auto done = qScopeGuard([this] { setting_ = false; });
    SetEditorText(text);
    acceptedText_ = text;
    code_ = code;
    modified_ = false;
}

void TCustomRefLook::Clear()
{
    SetValue(QString(), 0);
}

void TCustomRefLook::focusInEvent(QFocusEvent* event)
{
    TCustomSelEdit::focusInEvent(event);
    modified_ = false;
}

bool TCustomRefLook::RunLookup(bool select)
{
    if (!OnLookup)
        return true;
    // The handler works on copies, so a refusal leaves the accepted text and code as they were.
    QString text = GetText();
    int code = code_;
    if (!OnLookup(select, text, code))
        return false;
    SetValue(text, code);
    return true;
}

bool TCustomRefLook::DoCheck(bool select)
{
    if (select)
        return RunLookup(true);
    bool modified = modified_ || GetText() != acceptedText_;
    if (GetText().isEmpty()) {
        if (Required) {
            modified = true;
        } else {
            // Erasing is looked up once: with code 7 held, the lookup gets an empty text and 0;
            // the next check finds nothing held and passes.
            const bool held = code_ != 0 || !acceptedText_.isEmpty();
            SetValue(QString(), 0);
            modified = held;
        }
    }
    if (!modified || !OnLookup)
        return true;
    if (CancelControl && QApplication::focusWidget() == CancelControl.data())
        return true;
    const QString text = GetText();
    const int code = code_;
    if (!RunLookup(false))
        return false;
    // A typed "ab" completed to "abc" stops here; SetValue has accepted "abc", so the next check
    // of the untouched text passes without a lookup.
    if (GetText() == text && code_ == code)
        return true;
    // The user sees the resolved value before moving on.
    FocusControlShowPages(this);
    return false;
}

bool TCustomRefLook::UpdateRecordIfChanged()
{
    return !NeedValidate() || DoCheck(false);
}

bool CheckRefLooks(QWidget* container)
{
    if (!container)
        return true;
    // The order of children(), which need not be the tab order, decides which failure comes first.
    for (QObject* child : container->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (!widget || widget->isWindow())
            continue;
        if (auto* look = qobject_cast<TCustomRefLook*>(widget)) {
            if (IsControlReachable(look) && look->isEnabled() && !look->DoCheck(false))
                return false;
        } else if (!CheckRefLooks(widget)) {
            return false;
        }
    }
    return true;
}
