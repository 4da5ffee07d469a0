#pragma once

class QColor;
class QPainter;
class QRect;
class QWidget;

// The pictures of the filter grid's buttons, drawn with the painter so that
// they need no image files: 19 the clue button of the current line (the
// field's properties), 32 a drop-down list, 33 a reference book chosen from
// by name, 34 a reference book or another chooser, 35 a calendar. False for
// another number (nothing drawn).
bool DrawFltGlyph(QPainter* painter, const QRect& box, int imageNumber, const QColor& color);

// A cell button: the button face, raised or pressed, with its picture
// (a common image of another number shows as "…" when it has none).
void DrawFltCellButton(QPainter* painter, const QWidget* widget, const QRect& rect, bool pressed, int imageNumber);
