#pragma once

#include <QString>

class QAbstractButton;
class QWidget;

// A control's value as text whatever its kind, written back the same way,
// and the messages and focusing that the validators of cards use. Field
// editors are recognised by the interfaces of fieldeditors.h. A null control
// reads as an empty text and is otherwise ignored.

// The control's text by its kind, in this order: the memo field editor with
// RemoveHard off: its text as it is; any memo (QPlainTextEdit, QTextEdit):
// its lines with trailing blanks removed, empty lines dropped, joined by
// single blanks; a line edit, with an input mask or without: its text with
// the mask's literals; a combo box: its current text; a label: its text.
// Every other control gives an empty text.
QString GetControlText(const QWidget* control);

// Writes text into the control: a check box is checked when text is a
// non-zero integer and unchecked otherwise (a text that is not a number
// counts as 0; the state changes only when it differs); a line edit, memo or
// label takes the text; a non-editable combo box selects the first item equal
// to text ignoring case (none: the selection stays), an editable one takes
// the text. Other controls: nothing.
void SetControlValue(QWidget* control, const QString& text);

// Limits the text length of a line edit (mask edits and field editors
// included), a memo or an editable combo box to n characters; n <= 0 lifts
// the limit. A memo cuts what was typed or pasted beyond the limit. Nothing
// for other controls.
void SetControlMaxLength(QWidget* control, int n);

// msg; when control is a field editor whose LabelControl has a non-empty
// text, "\r\n" and that text follow.
QString ControlMessageText(const QString& msg, const QWidget* control);

// Shows ControlMessageText(msg, control) through the dialog seam.
void ShowControlMessage(const QString& msg, const QWidget* control);

// Whether the control is a windowed one: anything but a label, which is drawn
// on its parent and never takes the focus.
bool IsWindowedControl(const QWidget* control);

// True when control is windowed, enabled, and it and every parent up to its
// window are shown: a page of a tab widget counts as shown when its tab is
// visible or it is the current page, any other widget when it has not been
// hidden (a window not yet shown counts as shown, so a card can be checked
// while it is being set up).
bool IsControlReachable(const QWidget* control);

// Brings the nearest tab page around a windowed control to the front and
// gives the control the focus. A page whose tab is hidden, or that cannot be
// made current, leaves the focus alone. Exceptions raised while switching the
// page or focusing are swallowed.
void FocusControlShowPages(QWidget* control);

// The confirming key of a dialog (F2, Ctrl+Enter): a reachable button is
// brought to the front and focused, and clicked when it got the focus (the
// editor that had it may refuse its value and keep it).
void PressWhenFocused(QAbstractButton* button);
