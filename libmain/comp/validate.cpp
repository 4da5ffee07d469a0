/*
 * Reads values out of dialog controls and checks them on the way. The text validators pass the
 * control's text to a Check function, which may alter it and fill in a message; a failure goes
 * through Refuse, whose constant false becomes the validator's own result. Date editors are read
 * through IDateEdit instead of their text. ValidateContainer works apart from these, recursing
 * over child widgets and letting lookups check themselves.
 */
#include "libmain/comp/validate.h"

#include "libmain/comp/controlvalues.h"
#include "libmain/comp/fieldeditors.h"
#include "libmain/util/strutils.h"
#include "libmain/util/valuechecks.h"
#include "platform/dialogs.h"

#include <QCheckBox>
#include <QWidget>

namespace {

// Shows the refusal with the field's label and takes the user to the field.
bool Refuse(const QString& msg, QWidget* control)
{
    ShowControlMessage(msg, control);
    if (IsControlReachable(control))
        FocusControlShowPages(control);
    return false;
}

// Writes text back only when the control shows something else, so that an
// unchanged control keeps its cursor and undo history.
void WriteBack(QWidget* control, const QString& text)
{
    if (GetControlText(control) != text)
        SetControlValue(control, text);
}

bool CanFocus(const QWidget* w)
{
    // Qt reports a widget as visible only when its ancestors are shown too, so an editor on a
    // hidden tab page cannot focus and passes the date checks below.
    return w && w->isVisible() && w->isEnabled();
}

// The string validators: the trimmed text goes back even on a refusal, so
// the control shows what was checked.
template <typename Check>
bool ValidateTextControl(QString& s, QWidget* control, Check check)
{
    if (!IsControlReachable(control))
        return true;
    s = GetControlText(control);
    QString msg;
    const bool ok = check(s, msg);
    WriteBack(control, s);
    return ok || Refuse(msg, control);
}

} // namespace

bool ValidateStrControl(QString& s, QWidget* control, bool required, int maxLen)
{
    return ValidateTextControl(s, control,
                               [&](QString& text, QString& msg) { return CheckStrValue(text, msg, required, maxLen); });
}

bool ValidateMaskControl(QString& s, QWidget* control, bool allowTrailingStar, int maxLen, bool required)
{
    return ValidateTextControl(s, control, [&](QString& text, QString& msg) {
        return CheckMaskValue(text, msg, allowTrailingStar, maxLen, required);
    });
}

bool ValidateFloatControl(double& x, QWidget* control, int decimals, bool required)
{
    // Reachability is not tested before reading, unlike in ValidateTextControl: an unreachable
    // control can still be refused, and Refuse then shows the message without moving the focus.
    QString text = GetControlText(control);
    QString msg;
    const bool ok = CheckFloatValue(text, x, msg, decimals, required);
    WriteBack(control, text);
    return ok || Refuse(msg, control);
}

bool ValidateFloatControl3(double& x, QWidget* control, bool required)
{
    return ValidateFloatControl(x, control, 3, required);
}

bool ValidateIntControl(int& n, QWidget* control, bool required)
{
    if (auto* box = qobject_cast<QCheckBox*>(control)) {
        n = box->isChecked() ? 1 : 0;
        return true;
    }
    QString text = RemoveNumberBlanks(GetControlText(control));
    const QString trimmed = TrimBlanks(text);
    if (trimmed != text) {
        // Control characters around the number: show the control without
        // them and take what it shows now (a mask edit may add its literals).
        SetControlValue(control, trimmed);
        text = RemoveNumberBlanks(GetControlText(control));
    }
    QString msg;
    return CheckIntValue(text, n, msg, required) || Refuse(msg, control);
}

bool ValidateDateControl(TDateTime& d, QWidget* control, bool required)
{
    // The required argument is not consulted for a date editor; CheckDateRequired makes that test
    // from the editor's own IsDateRequired.
    if (auto* edit = dynamic_cast<const IDateEdit*>(control)) {
        d = edit->Date();
        return true;
    }
    QString msg;
    return CheckDateValue(GetControlText(control), d, msg, required) || Refuse(msg, control);
}

bool CheckDateRequired(QWidget* dateEdit)
{
    auto* edit = dynamic_cast<const IDateEdit*>(dateEdit);
    if (!edit || !CanFocus(dateEdit))
        return true;
    QString msg;
    if (CheckDateRequiredValue(edit->Date(), edit->IsDateRequired(), msg))
        return true;
    ShowControlMessage(msg, dateEdit);
    FocusControlShowPages(dateEdit);
    return false;
}

bool ValidateDateRange(QWidget* editFrom, QWidget* editTo)
{
    if (!CanFocus(editFrom))
        return true;
    // CheckDateRequired has already shown its message and moved the focus, so only the false is
    // passed on; the || stops at the first refusal, giving one message at most.
    if (!CheckDateRequired(editFrom) || !CheckDateRequired(editTo))
        return false;
    auto* from = dynamic_cast<const IDateEdit*>(editFrom);
    auto* to = dynamic_cast<const IDateEdit*>(editTo);
    // CheckDateRequired also accepts widgets that are not date editors, so the casts can still be
    // null here.
    if (!from || !to)
        return true;
    QString msg;
    if (CheckDateRangeValue(from->Date(), to->Date(), msg))
        return true;
    ShowMessage(msg);
    FocusControlShowPages(editFrom);
    return false;
}

bool ValidateContainer(QWidget* container)
{
    if (!container)
        return true;
    for (QObject* child : container->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        // The children include layouts and other plain objects, which the cast turns into null.
        if (!w || w->isWindow())
            continue;
        // Taking this branch also keeps the walk out of a lookup's own child widgets, whether or
        // not it is reachable.
        if (auto* lookup = dynamic_cast<ICustomRefLook*>(w)) {
            if (IsControlReachable(w) && !lookup->DoCheck())
                return false;
        } else if (IsWindowedControl(w) && !ValidateContainer(w)) {
            return false;
        }
    }
    return true;
}
