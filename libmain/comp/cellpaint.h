#pragma once

#include <QRect>

class QPainter;
class QWidget;

// Drawing of check boxes, check marks and images in grid cells. Alignment:
// 1 right, 2 centred, anything else left.

// The rectangle itself when it is narrower than high; otherwise a square as
// high as it, placed by the alignment.
QRect GetCenteredSquare(const QRect& rect, int alignment);
// A standard check box in the centred square of rect, in the style of
// widget.
void DrawCheckBox(QPainter* painter, const QWidget* widget, const QRect& rect, bool checked, bool enabled);
// rect inset by 1: its centred square filled with the painter's brush and an
// enabled check box in it.
void DrawCellFrame(QPainter* painter, const QWidget* widget, const QRect& rect, bool checked);
// rect inset by 1: its centred square filled with the painter's brush and,
// when marked, the check mark at the square's top-left corner.
void DrawCellMarkBox(QPainter* painter, const QRect& rect, bool marked);
// The square of a check mark image (16 × 16): 4 pixels from the right edge,
// centred, or 4 pixels from the left edge; centred vertically.
QRect GetCellImageRect(const QRect& rect, int alignment);
// Whether the point lies in the centred square of the cell (edges
// included).
bool IsPointInCheckBox(const QRect& cell, const QPoint& point, int alignment);
// Whether the point lies in GetCellImageRect of the cell (edges included).
bool IsPointInCellArea(const QRect& cell, const QPoint& point, int alignment);
