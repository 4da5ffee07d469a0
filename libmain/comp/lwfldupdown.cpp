/*
 * Puts a second button above the one of the base editor and turns both into steps of an integer.
 * ButtonClick picks the direction and Step does the work: it reads the text, adds or subtracts
 * Increment, limits the result, shows it and has the record updated. The up button exists only in
 * the custom button style, so upButton_ may be null.
 */
#include "libmain/comp/lwfldupdown.h"

#include "libmain/comp/lwspeedbutton.h"
#include "platform/exception.h"

TLwFldUpDown::TLwFldUpDown(QWidget* parent) : TLwEditCustom(parent)
{
    SetButtonEditStyle(TLwButtonEditStyle::LwBESCustom);
}

void TLwFldUpDown::UpdateButton()
{
    TLwEditCustom::UpdateButton();
    // The pointer is cleared as well as deleted, because the return below leaves the editor
    // without an up button and the other methods test for that.
    delete upButton_;
    upButton_ = nullptr;
    if (ButtonEditStyle() != TLwButtonEditStyle::LwBESCustom)
        return;
    upButton_ = CreateButton();
    upButton_->setArrowType(Qt::UpArrow);
    upButton_->SetAutoRepeat(true);
    upButton_->show();
    Button()->setArrowType(Qt::DownArrow);
    Button()->SetAutoRepeat(true);
}

void TLwFldUpDown::PositionButton()
{
    if (!upButton_ || !Button()) {
        TLwEditCustom::PositionButton();
        return;
    }
    const QRect r = rect().adjusted(1, 1, -1, -1);
    // An odd pixel goes to the upper button: a height of 21 gives 11 above and 10 below.
    const int upHeight = (r.height() + 1) / 2;
    // QRect::right() is the last column inside the rectangle, hence the + 1.
    const int x = r.right() + 1 - ButtonWidth();
    upButton_->setGeometry(x, r.top(), ButtonWidth(), upHeight);
    Button()->setGeometry(x, r.top() + upHeight, ButtonWidth(), r.height() - upHeight);
}

void TLwFldUpDown::UpdateButtonHint()
{
    TLwEditCustom::UpdateButtonHint();
    if (upButton_)
        upButton_->setToolTip(ButtonHint());
}

TLwSpeedButton* TLwFldUpDown::GetButtonForKey(int key)
{
    if (key == Qt::Key_Down)
        return Button();
    if (key == Qt::Key_Up)
        return upButton_;
    return nullptr;
}

void TLwFldUpDown::ButtonClick(TLwSpeedButton* button)
{
    if (!FocusEditor())
        return;
    Step(button != upButton_);
}

int TLwFldUpDown::GetValue() const
{
    bool ok = false;
    const int n = text().trimmed().toInt(&ok);
    return ok ? n : 0;
}

void TLwFldUpDown::SetValue(int value)
{
    setText(QString::number(value));
}

void TLwFldUpDown::Step(bool down)
{
    const QString t = text().trimmed();
    bool ok = false;
    // The sum is formed in 64 bits, so a step from INT_MAX cannot overflow before it is limited.
    qint64 n = t.toInt(&ok);
    if (t.isEmpty())
        n = 0;
    else if (!ok)
        n = MinValue;
    n += down ? -qint64(Increment) : qint64(Increment);
    // Equal limits mean no limits. Otherwise MinValue must be the smaller one, as qBound requires.
    if (MinValue != MaxValue)
        n = qBound(qint64(MinValue), n, qint64(MaxValue));
    n = qBound(qint64(INT_MIN), n, qint64(INT_MAX));
    SetValue(int(n));
    try {
        EditorUpdateRecord();
    } catch (const Exception&) {
        // A refused step leaves the stepped text for the user to correct.
    }
}
