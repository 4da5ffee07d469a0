/*
 * Runs the date half of the date-time editor: masked typing, a calendar button and the check made
 * on leaving. Typed text and the held date are separate: typing just reports a change to the
 * owner, and value_ follows once Validate has read the text or a calendar date is chosen. Both
 * ways end in SetValue, which rewrites the text. The button and Down open the calendar through
 * DropDown, while Enter and loss of focus run the plain check.
 */
#include "libmain/comp/customdateedit.h"

#include "libmain/comp/dateedit.h"
#include "libmain/comp/datetimeedit.h"
#include "libmain/comp/formcalendar.h"
#include "libmain/comp/lweditcustom.h"
#include "libmain/comp/lwspeedbutton.h"
#include "libmain/util/periods.h"
#include "platform/dialogs.h"

#include <QApplication>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QStyle>

// The smaller font height sets the extra room, so a large editor font does not inflate it: border
// 1, font height 32 and system font height 16 give 4 + 32 + 4 + 1 = 41.
int DateTimePartMinHeight(const QWidget* part)
{
    const int border = part->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, part);
    const int fontHeight = QFontMetrics(part->font()).height();
    const int systemHeight = QFontMetrics(QApplication::font()).height();
    return 4 * border + fontHeight + qMin(fontHeight, systemHeight) / 4 + 1;
}

TCustomDateEdit::TCustomDateEdit(TDateTimeEdit* owner, QWidget* parent) : QLineEdit(parent), owner_(owner)
{
    setObjectName(QStringLiteral("DateEdit"));
    setInputMask(QStringLiteral("99.99.9999;_"));
    button_ = new TLwSpeedButton(this);
    button_->setObjectName(QStringLiteral("Button"));
    button_->SetEditControl(this);
    button_->SetImageIndex(35);
    button_->setCursor(Qt::ArrowCursor);
    button_->setMinimumWidth(15);
    // Must agree with resizeEvent: a button 20 wide keeps the right 22 pixels free, so the text
    // does not run under it.
    setTextMargins(0, 0, buttonWidth_ + 2, 0);
    connect(button_, &QAbstractButton::clicked, this, [this] {
        if ((focusPolicy() & Qt::TabFocus) && isEnabled())
            setFocus(Qt::OtherFocusReason);
        DropDown();
    });
    connect(this, &QLineEdit::textChanged, this, [this] { Change(); });
}

void TCustomDateEdit::SetValue(TDateTime value)
{
    // Stored before the text changes, because setText reports to the owner through Change and
    // Value() must already answer the new date.
    value_ = value.DatePart();
    setText(value_.IsZero() ? QString() : DateToStrDMY(value_));
}

void TCustomDateEdit::Change()
{
    if (Notify && owner_)
        owner_->PartChanged(this);
}

bool TCustomDateEdit::Validate(bool calendarMode)
{
    TDateTime d;
    const bool readable = ReadMaskedDate(displayText(), d);
    if (calendarMode) {
        ShowCalendar(readable ? d : value_);
        return true;
    }
    if (!readable) {
        ShowMessage(QStringLiteral("Недопустимая дата!"));
        return false;
    }
    SetValue(d);
    if (Required && d.IsZero()) {
        ShowMessage(QStringLiteral("Обязательная дата!"));
        return false;
    }
    return true;
}

void TCustomDateEdit::ShowCalendar(TDateTime date)
{
    TDateTime chosen = date;
    if (ShowCalendarFor(this, chosen))
        SetValue(chosen);
    if (isEnabled())
        setFocus(Qt::OtherFocusReason);
}

int TCustomDateEdit::MinimumHeight() const
{
    return DateTimePartMinHeight(this);
}

void TCustomDateEdit::keyPressEvent(QKeyEvent* event)
{
    // Enter on the keypad carries KeypadModifier; without removing it that key would count as
    // Enter with a modifier.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (event->key() == Qt::Key_Down) {
        event->accept();
        if (!isReadOnly())
            DropDown();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Enter with a modifier (Ctrl+Enter: save) belongs to the window.
        if (mods != Qt::NoModifier) {
            event->ignore();
            return;
        }
        event->accept();
        if (Validate())
            PressTabKey();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void TCustomDateEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // Switching windows or opening a popup is not leaving. leaving_ keeps a focus change during
    // Validate's message from starting a second check.
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason || leaving_
        || !isEnabled() || !isVisible())
        return;
    leaving_ = true;
    const bool ok = Validate();
    leaving_ = false;
    if (!ok && (focusPolicy() & Qt::TabFocus))
        setFocus(Qt::OtherFocusReason);
}

void TCustomDateEdit::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    const int w = qMax(15, buttonWidth_);
    button_->setGeometry(width() - w - 2, 2, w, height() - 4);
}
