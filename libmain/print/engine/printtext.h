#pragma once

#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>

class QPainter;

// Wrapped text in a rectangle, as labels, grid cells and the reports of
// other parts draw it. Widths are measured with the painter's font on its
// device (the page device for recorded pages).
//
// Codes: layout 0 top, 1 centre, 2 bottom; alignment 0 left, 1 right,
// 2 centre.

// The width of a text in the unit the caller wraps in.
using TTextWidth = std::function<qreal(const QString& text)>;

// Cuts the first line off rest (which keeps what follows). A blank that
// makes the line as wide as width or wider ends it; with byWord the line
// breaks only at blanks (a word longer than width stays whole, overhanging),
// without it at any character that makes the line wider than width.
QString TakeTextLine(QString& rest, bool byWord, qreal width, const TTextWidth& textWidth);
// The lines of text wrapped at width: each line of the text (split at line
// breaks) trimmed of blanks at both ends, an empty one kept empty, the others
// cut with TakeTextLine. Nothing when width is 0 or less.
QStringList SplitTextLines(const QString& text, bool byWord, qreal width, const TTextWidth& textWidth);

// The lines of text and the rectangle they take: with autoWidth the text's
// width (with wordWrap, the widest line wrapped at rect's width by words),
// with autoHeight the lines' height; the rectangle keeps its left, right or
// centre as aligned, and its top.
QStringList CalcTextRect(QPainter& painter, QRect& rect, const QString& text, bool byWord, bool autoHeight,
                         bool autoWidth, bool wordWrap, int alignment);
// Draws the lines into rect, each clipped to its own band and to rect;
// bottom layout draws the last lines and drops the first that do not fit.
void DrawTextLines(QPainter& painter, const QRect& rect, const QStringList& lines, int lineHeight, int layout,
                   bool wordWrap, int alignment);
// Draws text into rect: without wordWrap (or with autoHeight) line breaks
// become blanks; then CalcTextRect and DrawTextLines.
void DrawTextInRect(QPainter& painter, QRect rect, QString text, bool byWord, bool autoHeight, bool autoWidth,
                    int layout, bool wordWrap, int alignment);
// The height of a line of the painter's font, its leading included.
int TextLineHeight(const QPainter& painter);
