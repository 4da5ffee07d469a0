/*
 * Turns masked clock text into a time and back, and steps its parts. Normalised fills the gaps,
 * ParseClock splits the result without judging ranges, and ReadText and StepTime test those.
 * SetValue updates value_ before the text, so an owner told by PartChanged can already read the
 * new time. Typed text reaches value_ in Validate or when a step is taken.
 */
#include "libmain/comp/customtimeedit.h"

#include "libmain/comp/datetimeedit.h"

#include <QKeyEvent>
#include <QTime>

#include <cmath>

namespace {

// "hh:mm:ss" of the masked text, blanks read as zeros.
QString Normalised(const QString& shown, bool withSeconds)
{
    // Gaps become zeros where they stand: "1_:3_" reads as 10:30:00, while "9_:__" becomes
    // 90:00:00 and fails the range test.
    QString text = shown;
    text.replace(u'_', u'0');
    text.replace(u' ', u'0');
    if (!withSeconds)
        text += QStringLiteral(":00");
    return text;
}

bool ParseClock(const QString& text, int& h, int& m, int& s)
{
    const QStringList parts = text.split(u':');
    if (parts.size() != 3)
        return false;
    bool okH = false, okM = false, okS = false;
    h = parts[0].toInt(&okH);
    m = parts[1].toInt(&okM);
    s = parts[2].toInt(&okS);
    return okH && okM && okS;
}

} // namespace

TCustomTimeEdit::TCustomTimeEdit(TDateTimeEdit* owner, QWidget* parent) : TLwFldUpDown(parent), owner_(owner)
{
    setObjectName(QStringLiteral("TimeEdit"));
    NeedUpdateFormat = false;
    TextToField = false;
    setInputMask(QStringLiteral("99:99;_"));
    connect(this, &QLineEdit::textChanged, this, [this] {
        if (Notify && owner_)
            owner_->PartChanged(this);
    });
}

void TCustomTimeEdit::SetWithSeconds(bool on)
{
    if (on == withSeconds_)
        return;
    withSeconds_ = on;
    const bool notify = Notify;
    // The time stays the same while mask and text change, so the owner is not told; the earlier
    // Notify is put back, as it may have been off already.
    Notify = false;
    setInputMask(on ? QStringLiteral("99:99:99;_") : QStringLiteral("99:99;_"));
    SetValue(value_);
    Notify = notify;
}

void TCustomTimeEdit::SetValue(TDateTime value)
{
    value_ = value.TimePart();
    // Midnight is no time and shows empty.
    if (value_.IsZero()) {
        SetEditorText(QString());
        return;
    }
    const QString format = withSeconds_ ? QStringLiteral("hh:mm:ss") : QStringLiteral("hh:mm");
    SetEditorText(value_.ToQTime().toString(format));
}

bool TCustomTimeEdit::ReadText(TDateTime& time) const
{
    int h = 0, m = 0, s = 0;
    if (!ParseClock(Normalised(displayText(), withSeconds_), h, m, s) || h > 23 || m > 59 || s > 59)
        return false;
    time = h == 0 && m == 0 && s == 0 ? TDateTime() : TDateTime::FromTime(h, m, s);
    return true;
}

bool TCustomTimeEdit::Validate()
{
    // A value put in with seconds the editor does not show keeps them as
    // long as the user leaves the text as it was shown.
    if (text() != ShownText()) {
        // ValidationError throws, so an unreadable text does not reach SetValue and value_ keeps
        // its last time.
        TDateTime t;
        if (!ReadText(t))
            ValidationError(QStringLiteral("Недопустимое время!"));
        SetValue(t);
    }
    if (Required && value_.IsZero())
        ValidationError(QStringLiteral("Обязательное время!"));
    return true;
}

bool TCustomTimeEdit::ValidateField()
{
    return Guarded([this] { return Validate(); });
}

void TCustomTimeEdit::StepTime(int step)
{
    int h = 0, m = 0, s = 0;
    // Steps start from the shown text, not from value_: 14:30:45 shown as 14:30 steps up at the
    // minute to 14:31:00.
    if (!ParseClock(Normalised(displayText(), withSeconds_), h, m, s))
        return;
    const bool selected = hasSelectedText();
    const int selStart = selected ? selectionStart() : cursorPosition();
    const int selLength = selected ? int(selectedText().size()) : 0;
    if (selLength > 2)
        return;
    // The end of the selection picks the part: 0 to 2 is the hour, 4 and 5 the minute, 7 and 8 the
    // second; 3 and 6 lie just after a colon and do nothing.
    const int end = selStart + selLength;
    if (end < 3)
        h += step;
    else if (end == 4 || end == 5)
        m += step;
    else if (withSeconds_ && (end == 7 || end == 8))
        s += step;
    else
        return;
    // There is no carry: 14:59 stepped up at the minute stays 14:59.
    if (h < 0 || m < 0 || s < 0 || h > 23 || m > 59 || s > 59)
        return;
    SetValue(h == 0 && m == 0 && s == 0 ? TDateTime() : TDateTime::FromTime(h, m, s));
    setFocus(Qt::OtherFocusReason);
    // SetValue has replaced the text, so the caret or selection is restored for the next step to
    // hit the same part.
    if (selLength == 0 && selStart == 0)
        setSelection(0, 1);
    else if (selLength > 0)
        setSelection(selStart, selLength);
    else
        setCursorPosition(selStart);
}

void TCustomTimeEdit::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Backspace) {
        TDateTime t;
        if (ReadText(t) && t.IsZero())
            SetValue(TDateTime());
    }
    TLwFldUpDown::keyPressEvent(event);
}
