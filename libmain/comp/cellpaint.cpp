/*
 * Works out where check boxes and small images sit in a grid cell, paints them, and tests whether
 * a point hits them. Painting and hit testing share the two geometry functions, GetCenteredSquare
 * and GetCellImageRect, so a change to either moves the picture and its clickable area together.
 */
#include "libmain/comp/cellpaint.h"

#include "libmain/comp/dmbmp.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QWidget>

QRect GetCenteredSquare(const QRect& rect, int alignment)
{
    if (rect.width() < rect.height())
        return rect;
    const int side = rect.height();
    int left = rect.left();
    // QRect::right() is the last pixel inside, hence the + 1. For left 10, width 50 and height 20,
    // right() is 59 and the square starts at 40; centred it would start at 25.
    if (alignment == 1)
        left = rect.right() + 1 - side;
    else if (alignment == 2)
        left = rect.left() + (rect.width() - side) / 2;
    return QRect(left, rect.top(), side, side);
}

void DrawCheckBox(QPainter* painter, const QWidget* widget, const QRect& rect, bool checked, bool enabled)
{
    QStyleOptionButton option;
    option.rect = GetCenteredSquare(rect, 2);
    option.state = checked ? QStyle::State_On : QStyle::State_Off;
    if (enabled)
        option.state |= QStyle::State_Enabled;
    const QStyle* style = widget ? widget->style() : nullptr;
    // Without a widget there is no style to draw with, so no box appears.
    if (style)
        style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, painter, widget);
}

void DrawCellFrame(QPainter* painter, const QWidget* widget, const QRect& rect, bool checked)
{
    const QRect square = GetCenteredSquare(rect.adjusted(1, 1, -1, -1), 2);
    // The caller sets the brush beforehand; the fill comes first because the box is painted over
    // it.
    painter->fillRect(square, painter->brush());
    DrawCheckBox(painter, widget, square, checked, true);
}

void DrawCellMarkBox(QPainter* painter, const QRect& rect, bool marked)
{
    const QRect square = GetCenteredSquare(rect.adjusted(1, 1, -1, -1), 2);
    painter->fillRect(square, painter->brush());
    if (marked)
        DMBmp().Icon(0).paint(painter, QRect(square.topLeft(), QSize(16, 16)));
}

QRect GetCellImageRect(const QRect& rect, int alignment)
{
    const QSize size(16, 16);
    int left = rect.left() + 4;
    if (alignment == 1)
        left = rect.right() + 1 - 4 - size.width();
    else if (alignment == 2)
        left = rect.left() + (rect.width() - size.width()) / 2;
    // In a row 20 high the image starts 2 pixels down; in one 12 high it starts 2 pixels above the
    // cell.
    const int top = rect.top() + (rect.height() - size.height()) / 2;
    return QRect(QPoint(left, top), size);
}

bool IsPointInCheckBox(const QRect& cell, const QPoint& point, int alignment)
{
    // The cell is not inset here, so the area is slightly larger than the square DrawCellFrame
    // paints.
    return GetCenteredSquare(cell, alignment).contains(point);
}

bool IsPointInCellArea(const QRect& cell, const QPoint& point, int alignment)
{
    return GetCellImageRect(cell, alignment).contains(point);
}
