/*
 * Controls when a lookup's pop-up list opens and closes and which widget gets each key meanwhile.
 * Derived classes override DropDown and CloseUp and report the result through SetDropped, whose
 * flag steers the key, focus and mouse handling here. PreviewKey sees a key before the editor does
 * and either uses it, passes a copy to the list or leaves it to the editor. While the list is
 * open, an application-wide event filter watches for presses elsewhere.
 */
#include "libmain/comp/lwflddropdown.h"

#include "libmain/comp/lwspeedbutton.h"

#include <QApplication>
#include <QKeyEvent>

namespace {

bool IsUpDown(int key)
{
    return key == Qt::Key_Up || key == Qt::Key_Down;
}

// Climbs the parent chain, starting with o itself. A null w matches nothing, so a list not yet set
// counts as not clicked.
bool IsInside(const QWidget* w, const QObject* o)
{
    for (; o; o = o->parent())
        if (o == w)
            return true;
    return false;
}

} // namespace

TLwFldDropDownCustom::TLwFldDropDownCustom(QWidget* parent) : TLwEditCustom(parent)
{
    SetButtonEditStyle(TLwButtonEditStyle::LwBESCustom);
}

TLwFldDropDownCustom::~TLwFldDropDownCustom()
{
    if (dropped_)
        qApp->removeEventFilter(this);
}

void TLwFldDropDownCustom::UpdateButton()
{
    TLwEditCustom::UpdateButton();
    if (Button())
        Button()->SetImageIndex(32);
}

void TLwFldDropDownCustom::SetDropped(bool on)
{
    // Returning on an unchanged state keeps installing and removing the filter in step.
    if (on == dropped_)
        return;
    dropped_ = on;
    // A click anywhere but on the editor and its list closes the list.
    if (on)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
    update();
}

bool TLwFldDropDownCustom::ButtonDropsDown() const
{
    // isHidden tells whether the button was itself hidden, not whether it is on screen at the
    // moment.
    return Button() && !Button()->isHidden() && DropDownOnButton;
}

void TLwFldDropDownCustom::DropDown()
{
    if (!dropped_)
        BeforeDropDown();
}

void TLwFldDropDownCustom::CloseUp(bool)
{}

void TLwFldDropDownCustom::BeforeDropDown()
{
    const QWidget* dc = DisplayControl();
    // Both geometries are relative to the parent, so they can be compared only when the parent is
    // the same.
    if (dc && dc->parentWidget() == parentWidget()) {
        const QRect e = geometry();
        const QRect d = dc->geometry();
        const int editorRight = e.x() + e.width();
        const bool beside = d.x() >= editorRight && d.x() < editorRight + 10;
        const bool level = qAbs(d.top() - e.top()) < 3 && qAbs(d.bottom() - e.bottom()) < 3;
        // The gap may be 0 to 9 pixels and the edges may differ by up to 2. An editor at x 10 with
        // width 100 and a label at x 112 with width 80 give 112 + 80 - 10 - 2 = 180.
        if (beside && level)
            DropDownWidth = d.x() + d.width() - e.x() - 2;
    }
    if (OnBeforeDropDown)
        OnBeforeDropDown(this);
}

void TLwFldDropDownCustom::ButtonClick(TLwSpeedButton* button)
{
    if (dropped_) {
        CloseUp(false);
        return;
    }
    // The open list depends on the editor having the focus, so nothing opens when the editor
    // cannot get it.
    if (!FocusEditor())
        return;
    if (DropDownOnButton)
        DropDown();
    else
        TLwEditCustom::ButtonClick(button);
}

bool TLwFldDropDownCustom::HandleButtonKey(QKeyEvent* event)
{
    if (!IsUpDown(event->key()))
        return false;
    // The keypad flag is masked out so that the arrows of the numeric keypad act like the others.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (mods & Qt::ShiftModifier)
        return false;
    // With the list open, plain arrows are left for moving in it, while Ctrl or Alt with an arrow
    // closes it and takes the row.
    if (dropped_) {
        if (mods == Qt::NoModifier)
            return false;
        CloseUp(true);
        return true;
    }
    // In a multi-line editor the plain arrows have to move the caret.
    if (mods == Qt::NoModifier && WordWrap)
        return false;
    const bool opens =
        mods == Qt::NoModifier || mods == Qt::ControlModifier || (mods == Qt::AltModifier && ButtonDropsDown());
    if (DropDownOnKey && opens) {
        DropDown();
        return true;
    }
    // A combination that does not open the list presses the visible button instead.
    if (Button() && !Button()->isHidden()) {
        Button()->click();
        return true;
    }
    return false;
}

bool TLwFldDropDownCustom::PreviewKey(QKeyEvent* event)
{
    const int key = event->key();
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (dropped_ && (enter || key == Qt::Key_Escape) && !(mods & Qt::AltModifier)) {
        CloseUp(enter);
        // Tab follows the closing, so the loss of focus it brings finds the list closed and does
        // not cancel the choice.
        if (enter)
            PressTabKey();
        return true;
    }
    if (IsUpDown(key) && DropDownOnKey) {
        // Plain arrows only open a closed list; once it is open they fall through to the list
        // below. Ctrl, or Alt with a button that drops down, works both ways.
        const bool toggles = (mods == Qt::NoModifier && !WordWrap && !dropped_) || mods == Qt::ControlModifier
                             || (mods == Qt::AltModifier && ButtonDropsDown());
        if (toggles) {
            if (dropped_)
                CloseUp(true);
            else
                DropDown();
            return true;
        }
    }
    if (!dropped_ || !dropDownControl_)
        return false;
    if (IsUpDown(key) && mods != Qt::NoModifier) {
        // Shift+Up/Down moves in the editor only; other combinations reach
        // the list and the editor both.
        if (!(mods & Qt::ShiftModifier)) {
            QKeyEvent copy(event->type(), key, event->modifiers(), event->text());
            QCoreApplication::sendEvent(dropDownControl_, &copy);
        }
        return false;
    }
    // Other keys go to the list alone: returning true keeps them from the editor, so typing
    // searches the rows and leaves the text unchanged. The list gets a copy, so its accepting or
    // ignoring does not alter the original event.
    QKeyEvent copy(event->type(), key, event->modifiers(), event->text(), event->isAutoRepeat());
    QCoreApplication::sendEvent(dropDownControl_, &copy);
    return true;
}

void TLwFldDropDownCustom::keyPressEvent(QKeyEvent* event)
{
    if (PreviewKey(event)) {
        event->accept();
        return;
    }
    TLwEditCustom::keyPressEvent(event);
}

void TLwFldDropDownCustom::focusOutEvent(QFocusEvent* event)
{
    // Closed before the base class handles the loss of focus, so that code already finds the list
    // cancelled.
    if (dropped_)
        CloseUp(false);
    TLwEditCustom::focusOutEvent(event);
}

bool TLwFldDropDownCustom::eventFilter(QObject* watched, QEvent* event)
{
    // Presses reach the window objects first; only those on widgets count.
    if (dropped_ && event->type() == QEvent::MouseButtonPress && watched->isWidgetType() && !IsInside(this, watched)
        && !IsInside(dropDownControl_, watched))
        CloseUp(false);
    // The press is not swallowed for closing the list; the base class decides whether it travels
    // on to the widget clicked.
    return TLwEditCustom::eventFilter(watched, event);
}
