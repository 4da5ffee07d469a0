#pragma once

#include "platform/datetime.h"

#include <QString>

class QWidget;

// Validators of card and dialog controls. Each returns true when the value is
// accepted and hands the value back through its first argument. They never
// raise: a refusal shows the message with the field's label
// (ShowControlMessage), brings the control's tab page to the front and
// focuses it (when the control is reachable), and answers false. The texts
// and rules of the checks are those of libmain/util/valuechecks.h.

// A control that is not reachable is accepted without being read (s stays).
// Otherwise s := the control's text, checked with CheckStrValue; the trimmed
// text is written back to the control even on a refusal.
bool ValidateStrControl(QString& s, QWidget* control, bool required, int maxLen);
// The same with CheckMaskValue.
bool ValidateMaskControl(QString& s, QWidget* control, bool allowTrailingStar, int maxLen, bool required);

// x := the control's text read as an amount (CheckFloatValue), rounded to
// `decimals` decimals; the rounded text is written back to the control.
bool ValidateFloatControl(double& x, QWidget* control, int decimals, bool required);
bool ValidateFloatControl3(double& x, QWidget* control, bool required); // 3 decimals

// A check box: n := 1 when checked, else 0, always accepted. Otherwise the
// control's text without blanks and thousands separators, read strictly as
// an integer (CheckIntValue); empty is 0.
bool ValidateIntControl(int& n, QWidget* control, bool required);

// A date editor (IDateEdit): d := its date, accepted. Otherwise the control's
// text read day first (CheckDateValue); an untouched mask is no date (0).
bool ValidateDateControl(TDateTime& d, QWidget* control, bool required);

// Accepted when the date editor cannot take the focus, holds a date, or is
// not Required; otherwise "Обязательная дата!" is shown with its label, the
// editor is focused and the answer is false. A control that is not a date
// editor is accepted.
bool CheckDateRequired(QWidget* dateEdit);

// Accepted when editFrom cannot take the focus. Otherwise both editors must
// pass CheckDateRequired; then a start date later than the end date shows
// "Начальная дата больше конечной!", focuses editFrom and refuses. An empty
// end date is an open end and accepted.
bool ValidateDateRange(QWidget* editFrom, QWidget* editTo);

// Walks the container's child controls in order: a reachable reference
// lookup (ICustomRefLook) checks itself with DoCheck, an unreachable one is
// skipped, any other windowed control is walked in turn (separate windows
// owned by the container are not). The first refusal stops the walk and
// answers false.
bool ValidateContainer(QWidget* container);
