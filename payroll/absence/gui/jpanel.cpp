/*
 * Draws a framed panel with a caption and an arrow button, and folds or opens it. The mouse
 * handlers follow a press on the button until its release and then call SetMinimized, which other
 * code may also call directly. That method saves or restores the size, hides or shows the
 * children, lays out the parent again and calls OnMinimize last. paintEvent works only from the
 * stored state, so the setters for the captions, alignment and button just store a value and
 * request a repaint.
 */
#include "payroll/absence/gui/jpanel.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

TJPanel::TJPanel(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("JPanel"));
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(1);
}

void TJPanel::SetMinButton(bool on)
{
    minButton_ = on;
    update();
}

void TJPanel::SetMinCaption(const QString& caption)
{
    minCaption_ = caption;
    update();
}

void TJPanel::SetCaption(const QString& caption)
{
    caption_ = caption;
    update();
}

void TJPanel::SetAlignment(Qt::Alignment alignment)
{
    alignment_ = alignment;
    update();
}

void TJPanel::SetMinOrientation(TMinOrientation orientation)
{
    // The saved size is a height or a width depending on the orientation, so the orientation must
    // not change between a fold and the opening that follows it.
    if (!loaded_)
        orientation_ = orientation;
}

void TJPanel::showEvent(QShowEvent* event)
{
    loaded_ = true;
    QFrame::showEvent(event);
}

// Painting and hit testing share this rectangle, so the drawn button and the clickable area agree.
// With the one-pixel frame the contents start at 1,1 and the square covers pixels 2 to 18 on both
// axes.
QRect TJPanel::ButtonRect() const
{
    return QRect(contentsRect().topLeft() + QPoint(1, 1), QSize(kButtonSize, kButtonSize));
}

void TJPanel::SetMinimized(bool on)
{
    if (on == minimized_)
        return;
    minimized_ = on;
    const bool vertical = orientation_ == clVertical;
    if (on) {
        // Saved before the size is fixed, because setFixedHeight and setFixedWidth overwrite both
        // limits. A vertical panel 120 high keeps 120 here and then becomes 19 with both limits at
        // 19.
        savedSize_ = vertical ? height() : width();
        savedMin_ = vertical ? minimumHeight() : minimumWidth();
        savedMax_ = vertical ? maximumHeight() : maximumWidth();
        if (vertical)
            setFixedHeight(kMinSize);
        else
            setFixedWidth(kMinSize);
    } else {
        // The limits come back before the size: while the maximum is still 19, a resize to the
        // saved 120 would be cut to 19.
        if (vertical) {
            setMinimumHeight(savedMin_);
            setMaximumHeight(savedMax_);
            resize(width(), savedSize_);
        } else {
            setMinimumWidth(savedMin_);
            setMaximumWidth(savedMax_);
            resize(savedSize_, height());
        }
    }
    // Every child goes with the fold and comes back with the opening, also
    // one hidden before.
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        child->setVisible(!on);
    // Lays the parent out now instead of on a later event, so OnMinimize runs after the neighbours
    // have moved.
    if (parentWidget() && parentWidget()->layout())
        parentWidget()->layout()->activate();
    update();
    if (OnMinimize)
        OnMinimize(this);
}

void TJPanel::SetPressed(bool on)
{
    if (pressed_ == on)
        return;
    pressed_ = on;
    update(ButtonRect());
}

void TJPanel::mousePressEvent(QMouseEvent* event)
{
    if (minButton_ && event->button() == Qt::LeftButton && ButtonRect().contains(event->position().toPoint())) {
        tracking_ = true;
        SetPressed(true);
        return;
    }
    QFrame::mousePressEvent(event);
}

void TJPanel::mouseMoveEvent(QMouseEvent* event)
{
    if (tracking_) {
        // Leaving the button during a press raises it and coming back sinks it again; the click
        // stays open until the release.
        SetPressed(ButtonRect().contains(event->position().toPoint()));
        return;
    }
    QFrame::mouseMoveEvent(event);
}

void TJPanel::mouseReleaseEvent(QMouseEvent* event)
{
    if (!tracking_) {
        QFrame::mouseReleaseEvent(event);
        return;
    }
    // Tracking and the pressed look are reset before the toggle, because SetMinimized may run
    // outside code through OnMinimize.
    tracking_ = false;
    // The release decides by where it happens, whatever moves came before.
    const bool onButton = ButtonRect().contains(event->position().toPoint());
    SetPressed(false);
    if (onButton)
        SetMinimized(!minimized_);
}

void TJPanel::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    QRect text = contentsRect().adjusted(2, 0, -2, 0);
    // The text starts clear of the button: with its right edge at 18, the caption begins at 22.
    if (minButton_)
        text.setLeft(ButtonRect().right() + 4);
    QString caption = minimized_ ? minCaption_ : caption_;
    caption.replace(u'\t', QStringLiteral("        "));
    // Only the horizontal part of the alignment counts; the caption is centred vertically whatever
    // SetAlignment was given.
    painter.drawText(text, int((alignment_ & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter), caption);
    if (!minButton_)
        return;
    QStyleOptionButton button;
    button.initFrom(this);
    button.rect = ButtonRect();
    button.state |= pressed_ ? QStyle::State_Sunken : QStyle::State_Raised;
    style()->drawPrimitive(QStyle::PE_PanelButtonBevel, &button, &painter, this);
    QStyleOption arrow;
    arrow.initFrom(this);
    arrow.rect = ButtonRect().adjusted(3, 3, -3, -3);
    if (pressed_)
        arrow.rect.translate(1, 1);
    const bool vertical = orientation_ == clVertical;
    // The arrow points the way the edge will move: up on an open vertical panel, down on a folded
    // one.
    const QStyle::PrimitiveElement element =
        vertical ? (minimized_ ? QStyle::PE_IndicatorArrowDown : QStyle::PE_IndicatorArrowUp)
                 : (minimized_ ? QStyle::PE_IndicatorArrowRight : QStyle::PE_IndicatorArrowLeft);
    style()->drawPrimitive(element, &arrow, &painter, this);
}
