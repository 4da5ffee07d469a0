/*
 * Draws the buttons' pictures with plain painter primitives laid out on a 12 by 12 grid, so one
 * set of coordinates serves boxes of different sizes. DrawFltGlyph sets up the pen, brush and
 * transform and hands over to a helper for the number asked. DrawFltCellButton paints the button
 * face first, then tries the drawn picture, the common icon and an ellipsis, in that order.
 */
#include "libmain/filter/gui/fltglyphs.h"

#include "libmain/comp/dmbmp.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QWidget>

#include <algorithm>

namespace {

// Pictures are laid out on a 12 × 12 grid and scaled to the box.
constexpr qreal kGrid = 12.0;

void Dots(QPainter* painter, qreal y)
{
    // Each x is the centre of a square two units wide, so 2.5 covers 1.5 to 3.5.
    for (const qreal x : {2.5, 6.0, 9.5})
        painter->drawRect(QRectF(x - 1, y - 1, 2, 2));
}

void DrawSheet(QPainter* painter)
{
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(QRectF(2.5, 0.5, 7, 11));
    for (const qreal y : {3.5, 6.0, 8.5})
        painter->drawLine(QPointF(4, y), QPointF(8, y));
}

void DrawDropDown(QPainter* painter)
{
    const QPointF points[] = {{2, 4}, {10, 4}, {6, 9}};
    painter->drawPolygon(points, 3);
}

void DrawByName(QPainter* painter)
{
    // A letter over the chooser's dots: the book is searched by name.
    painter->setBrush(Qt::NoBrush);
    painter->drawLine(QPointF(2.5, 7.5), QPointF(6, 0.5));
    painter->drawLine(QPointF(6, 0.5), QPointF(9.5, 7.5));
    painter->drawLine(QPointF(4, 5), QPointF(8, 5));
    // The brush was switched off for the letter; without filling it again the dots would come out
    // hollow.
    painter->setBrush(painter->pen().color());
    Dots(painter, 10.5);
}

void DrawCalendar(QPainter* painter)
{
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(QRectF(0.5, 1.5, 11, 10));
    painter->setBrush(painter->pen().color());
    painter->drawRect(QRectF(0.5, 1.5, 11, 2.5));
    for (const qreal y : {6.0, 9.0})
        for (const qreal x : {3.0, 6.0, 9.0})
            painter->drawRect(QRectF(x - 0.75, y - 0.75, 1.5, 1.5));
}

} // namespace

bool DrawFltGlyph(QPainter* painter, const QRect& box, int imageNumber, const QColor& color)
{
    // Unknown numbers are refused before the painter is touched, so the caller can go on to
    // another picture with its state intact.
    if (imageNumber != 19 && (imageNumber < 32 || imageNumber > 35))
        return false;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->translate(box.topLeft());
    painter->scale(box.width() / kGrid, box.height() / kGrid);
    // The pen is scaled together with the grid: in a 24 pixel box a width of 1 becomes 2 pixels.
    QPen pen(color);
    pen.setWidthF(1.0);
    painter->setPen(pen);
    painter->setBrush(color);
    switch (imageNumber) {
    case 19:
        DrawSheet(painter);
        break;
    case 32:
        DrawDropDown(painter);
        break;
    case 33:
        DrawByName(painter);
        break;
    case 34:
        Dots(painter, 6.0);
        break;
    default:
        DrawCalendar(painter);
        break;
    }
    painter->restore();
    return true;
}

void DrawFltCellButton(QPainter* painter, const QWidget* widget, const QRect& rect, bool pressed, int imageNumber)
{
    QStyleOptionButton option;
    option.rect = rect;
    option.state = QStyle::State_Enabled | (pressed ? QStyle::State_Sunken : QStyle::State_Raised);
    widget->style()->drawControl(QStyle::CE_PushButtonBevel, &option, painter, widget);
    // A margin of one pixel is kept on each side: a 17 × 20 button gets a picture of 12, a 10 × 20
    // one a picture of 8.
    const int side = std::min({12, rect.width() - 2, rect.height() - 2});
    if (side <= 0)
        return;
    // A pressed button moves its picture one pixel right and down, along with the sunken face.
    const int shift = pressed ? 1 : 0;
    const QRect image(rect.left() + (rect.width() - side) / 2 + shift, rect.top() + (rect.height() - side) / 2 + shift,
                      side, side);
    const QColor color = widget->palette().color(QPalette::ButtonText);
    if (DrawFltGlyph(painter, image, imageNumber, color))
        return;
    const QIcon icon = DMBmp().Icon(imageNumber);
    if (!icon.isNull()) {
        icon.paint(painter, image);
        return;
    }
    painter->setPen(color);
    painter->drawText(rect, Qt::AlignCenter, QStringLiteral("…"));
}
