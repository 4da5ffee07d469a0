/*
 * Keeps a date, its masked text and the bound field in step. SetDate is the common path for typed,
 * chosen and loaded dates: it stores the date, shows it and writes the field when that differs.
 * Text comes in through ReadMaskedDate, field values through NotifyField. DoAfterUpdateRecord is
 * called separately, by validation and the calendar paths, once the date has changed.
 */
#include "libmain/comp/dateedit.h"

#include "libmain/comp/formcalendar.h"
#include "libmain/comp/lwcalendar.h"
#include "libmain/records/fldrec.h"
#include "libmain/settings/programsettings.h"
#include "libmain/util/dates.h"
#include "libmain/util/periods.h"

#include <QKeyEvent>
#include <QTimer>

bool ReadMaskedDate(const QString& shown, TDateTime& d)
{
    QString text = shown;
    text.replace(u'_', u' ');
    QStringList parts = text.split(u'.');
    bool blank = true;
    bool zeros = true;
    for (QString& part : parts) {
        part.remove(u' ');
        blank = blank && part.isEmpty();
        zeros = zeros && !part.isEmpty() && part.count(u'0') == part.size();
    }
    if (blank || zeros) {
        d = TDateTime();
        return true;
    }
    // Parts may be missing at the end, down to day and month: "05.03.____" is passed on as
    // "05.03", but "__.03.2024" and "05.__.____" are refused.
    while (!parts.isEmpty() && parts.constLast().isEmpty())
        parts.removeLast();
    if (parts.size() < 2 || parts.contains(QString()))
        return false;
    d = StrToDateDMY(parts.join(u'.'));
    return !d.IsZero();
}

TDateEdit::TDateEdit(QWidget* parent) : TCustomSelEdit(parent)
{
    NeedUpdateFormat = false;
    setInputMask(QStringLiteral("99.99.9999;_"));
    SetButtonCommonImage(35);
}

void TDateEdit::SetDate(TDateTime date)
{
    date_ = date;
    setText(date.IsZero() ? QString() : DateToStrDMY(date));
    TFldRec* f = GetEditorField();
    if (!f)
        return;
    const TDateTime stored = f->GetAsDateTime();
    // An equal field is left alone, so loading a stored date neither raises OnBeforeUpdateRecord
    // nor writes, and a write that comes back through NotifyField ends here.
    if (stored == date_)
        return;
    if (OnBeforeUpdateRecord)
        OnBeforeUpdateRecord(this, GetEditorTableRecord(), f, FieldName());
    f->SetAsDateTime(date_);
}

void TDateEdit::SetUseCurrentDate(bool on)
{
    useCurrentDate_ = on;
    if (on)
        SetDate(Today());
}

void TDateEdit::LoadFromField()
{
    loading_ = true;
    TLwEditCustom::LoadFromField();
    loading_ = false;
}

void TDateEdit::NotifyField()
{
    const TFldRec* f = GetEditorField();
    if (!f)
        return;
    // Today is filled in only during a load; a field emptied later shows an empty date.
    if (f->IsNull() && loading_ && useCurrentDate_)
        SetDate(Today());
    else
        SetDate(f->GetAsDateTime());
}

bool TDateEdit::DoCheck(bool select)
{
    if (select) {
        TDateTime d = date_;
        TDateTime typed;
        // An unreadable text opens the calendar on the held date.
        if (ReadMaskedDate(displayText(), typed))
            d = typed;
        const TDateTime before = date_;
        ShowCalendar(d);
        if (date_ != before)
            DoAfterUpdateRecord();
        return true;
    }
    TDateTime d;
    if (!ReadMaskedDate(displayText(), d))
        ValidationError(QStringLiteral("Недопустимая дата!"));
    SetDate(d);
    if (Required && d.IsZero())
        ValidationError(QStringLiteral("Обязательная дата!"));
    // OnCheck runs last, when a bound field already holds the new date.
    return TCustomSelEdit::DoCheck(false);
}

bool TDateEdit::Validate()
{
    const TDateTime before = date_;
    if (NeedValidate())
        DoCheck(false);
    // Needed when NeedValidate is off: DoCheck has not run, so the held date is tested without
    // reading the text.
    if (Required && date_.IsZero())
        ValidationError(QStringLiteral("Обязательный ввод!"));
    if (date_ != before)
        DoAfterUpdateRecord();
    return true;
}

void TDateEdit::ShowCalendar(TDateTime date)
{
    const auto follow = [this](TLwCalendar* calendar) { CalendarChanged(calendar); };
    TDateTime chosen = date;
    if (ShowCalendarFor(this, chosen, follow))
        SetDate(chosen);
    FocusEditor();
}

void TDateEdit::CalendarChanged(TLwCalendar* calendar)
{
    if (!AutoChange || !calendar || calendar->Date() == date_)
        return;
    SetDate(calendar->Date());
    DoAfterUpdateRecord();
}

bool TDateEdit::HandleButtonKey(QKeyEvent* event)
{
    if (event->key() != Qt::Key_Down)
        return false;
    if (isReadOnly())
        return true;
    Guarded([this] { return DoCheck(true); });
    return true;
}

void TDateEdit::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (!isReadOnly())
        SetDate(Today());
    TCustomSelEdit::mouseDoubleClickEvent(event);
}

// The timer of 0 lets the mouse press finish first; a selection made at once would be lost when
// the click places the caret. Tied to this editor, the timer is dropped if the editor is destroyed
// before it fires.
void TDateEdit::focusInEvent(QFocusEvent* event)
{
    TCustomSelEdit::focusInEvent(event);
    // A click would put the caret where it landed; the option selects the
    // whole date as the keyboard does.
    if (event->reason() == Qt::MouseFocusReason && GlbOptions().GlbControlSelectOnClick)
        QTimer::singleShot(0, this, [this] { selectAll(); });
}
