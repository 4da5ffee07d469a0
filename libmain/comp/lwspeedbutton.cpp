/*
 * Sets up a button that leaves the focus where it is and turns image numbers into icons; its width
 * comes from the application's style, or is 16 while there is no application.
 */
#include "libmain/comp/lwspeedbutton.h"

#include "libmain/comp/dmbmp.h"

#include <QApplication>
#include <QStyle>

TLwSpeedButton::TLwSpeedButton(QWidget* parent) : QToolButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
    setAutoRaise(false);
    setAutoRepeatDelay(400);
    setAutoRepeatInterval(100);
    resize(DefaultButtonWidth(), 25);
}

void TLwSpeedButton::SetAutoRepeat(bool on)
{
    setAutoRepeat(on);
}

void TLwSpeedButton::SetImageIndex(int number)
{
    imageIndex_ = number;
    setIcon(number >= 0 ? DMBmp().Icon(number) : QIcon());
}

int DefaultButtonWidth()
{
    return qApp ? qApp->style()->pixelMetric(QStyle::PM_ScrollBarExtent) : 16;
}
