/*
 * Wraps, measures and draws text in a rectangle with the metrics of the painter's font.
 * DrawTextInRect runs the whole path: CalcTextRect wraps the text through SplitTextLines and
 * TakeTextLine and resizes the rectangle, then DrawTextLines places the lines and clips those that
 * stand out. Nothing is kept between calls, so the painter's font and device must stay the same
 * from measuring to drawing. Rectangles are QRect, whose right and bottom are the last pixels
 * inside, hence the ones added and subtracted.
 */
#include "libmain/print/engine/printtext.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QRegularExpression>
#include <QtMath>

#include <algorithm>

namespace {

TTextWidth PainterWidth(const QPainter& painter)
{
    // The metrics are copied into the returned function, so it outlives this call and keeps
    // measuring with the font the painter has now.
    const QFontMetricsF metrics(painter.font(), painter.device());
    return [metrics](const QString& text) { return metrics.horizontalAdvance(text); };
}

QStringList TextLines(const QString& text)
{
    // The two-character break comes first in the pattern, so that it counts as one break and not
    // as two with an empty line between.
    return text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
}

// Where text of the painter's font starts so that its reference point is
// (x, y): the point is the left, right or centre of the text by alignment,
// and its top, or its bottom with bottomAligned.
QPointF TextOrigin(const QFontMetricsF& metrics, const QString& text, qreal x, qreal y, int alignment,
                   bool bottomAligned)
{
    const qreal width = metrics.horizontalAdvance(text);
    if (alignment == 1)
        x -= width;
    else if (alignment == 2)
        x -= width / 2;
    // drawText takes a baseline: a top reference moves down by the ascent, a bottom one up by the
    // descent.
    return QPointF(x, bottomAligned ? y - metrics.descent() : y + metrics.ascent());
}

} // namespace

// Each call on a non-empty rest removes at least one character, which is what lets SplitTextLines
// loop until rest is empty.
QString TakeTextLine(QString& rest, bool byWord, qreal width, const TTextWidth& textWidth)
{
    QString line;
    if (textWidth(rest) <= width) {
        line = rest;
        rest.clear();
        return line;
    }
    // Positions are counted from 1, as breaks are kept: brk 0 is none yet.
    int brk = 0;
    for (int i = 1; i <= rest.size(); ++i) {
        if (rest.at(i - 1) == u' ') {
            if (textWidth(rest.left(i)) >= width) {
                // The blank broken at goes into neither part. Without an earlier break the first
                // word leaves whole: by words, at one unit a character and width 4, "abcdef gh"
                // gives "abcdef" and keeps "gh".
                const int end = byWord && brk > 0 ? brk : i;
                line = rest.left(end - 1);
                rest = rest.mid(end);
                return line;
            }
            brk = i;
        } else if (!byWord) {
            if (textWidth(rest.left(i)) > width) {
                // brk is the last position that still fitted: at width 4 "abcdef" gives "abcd" and
                // keeps "ef". With none, one character is taken although it is too wide.
                const int end = brk > 0 ? brk : i;
                line = rest.left(end);
                rest = rest.mid(end);
                return line;
            }
            brk = i;
        }
    }
    // Reached by words when only the last word overflows: at width 7 "ab cd ef" has brk 6, gives
    // "ab cd" and keeps "ef". Without a blank the single word stays whole.
    if (brk == 0) {
        line = rest;
        rest.clear();
    } else {
        line = rest.left(brk - 1);
        rest = rest.mid(brk);
    }
    return line;
}

QStringList SplitTextLines(const QString& text, bool byWord, qreal width, const TTextWidth& textWidth)
{
    QStringList lines;
    if (width <= 0)
        return lines;
    for (const QString& source : TextLines(text)) {
        QString rest = source.trimmed();
        if (rest.isEmpty()) {
            lines << QString();
            continue;
        }
        while (!rest.isEmpty())
            lines << TakeTextLine(rest, byWord, width, textWidth);
    }
    return lines;
}

QStringList CalcTextRect(QPainter& painter, QRect& rect, const QString& text, bool byWord, bool autoHeight,
                         bool autoWidth, bool wordWrap, int alignment)
{
    const TTextWidth measure = PainterWidth(painter);
    const QFontMetricsF metrics(painter.font(), painter.device());
    int width = rect.width();
    if (autoWidth) {
        if (wordWrap) {
            // This first wrap goes by words whatever byWord says and only finds the width; the
            // lines returned come from a second wrap at that width. A word wider than rect makes
            // the result wider than rect.
            qreal widest = 0;
            for (const QString& line : SplitTextLines(text, true, rect.width(), measure))
                widest = std::max(widest, measure(line));
            width = qCeil(widest);
        } else {
            width = qCeil(measure(text));
        }
    }
    const QStringList lines = wordWrap ? SplitTextLines(text, byWord, width, measure) : QStringList{text};
    int height = rect.height();
    if (autoHeight) {
        if (wordWrap) {
            qreal total = 0;
            // An empty line is measured as a blank, since the bounding rectangle of an empty
            // string has no height.
            for (const QString& line : lines)
                total += metrics.boundingRect(line.isEmpty() ? QStringLiteral(" ") : line).height();
            height = qCeil(total);
        } else {
            height = qCeil(metrics.height());
        }
    }
    switch (alignment) {
    case 0:
        rect.setRight(rect.left() + width - 1);
        break;
    case 1:
        rect.setLeft(rect.right() + 1 - width);
        break;
    case 2: {
        // Half the difference goes to each side: from 100 to 110 wide, c is 5. For a narrower text
        // c is negative and both sides move in.
        const int c = (width - rect.width()) / 2;
        rect.setRight(rect.right() + c);
        rect.setLeft(rect.left() - c);
        break;
    }
    default:
        break;
    }
    rect.setBottom(rect.top() + height - 1);
    return lines;
}

void DrawTextLines(QPainter& painter, const QRect& rect, const QStringList& lines, int lineHeight, int layout,
                   bool wordWrap, int alignment)
{
    const QFontMetricsF metrics(painter.font(), painter.device());
    const int offset = alignment == 1 ? rect.width() : alignment == 2 ? rect.width() / 2 : 0;
    const int x = rect.left() + offset;
    const int left = rect.left();
    const int right = rect.left() + rect.width();
    const int top = rect.top();
    const int bottom = rect.top() + rect.height();
    const bool bottomAligned = layout == 2;
    // A line that stands inside its band is drawn unclipped: most lines do,
    // and a clip recorded around each would make a page several times
    // larger.
    const auto draw = [&](const QString& line, const QRect& clip, int y) {
        const QPointF origin = TextOrigin(metrics, line, x, y, alignment, bottomAligned);
        const QRectF extent(origin.x(), origin.y() - metrics.ascent(), metrics.horizontalAdvance(line),
                            metrics.ascent() + metrics.descent());
        // Fractional metrics may stand out by up to half a pixel without causing a clip.
        if (QRectF(clip).adjusted(-0.5, -0.5, 0.5, 0.5).contains(extent)) {
            painter.drawText(origin, line);
            return;
        }
        painter.save();
        // Intersecting respects a clip the caller has set, and restore removes this band's clip
        // before the next line.
        painter.setClipRect(clip, Qt::IntersectClip);
        painter.drawText(origin, line);
        painter.restore();
    };
    if (!wordWrap) {
        const int y = layout == 1 ? top + (rect.height() - lineHeight) / 2 : layout == 2 ? bottom : top;
        draw(lines.value(0), rect, y);
        return;
    }
    const int count = int(lines.size());
    if (layout == 2) {
        // Counts from the last line upwards. With rect from 0 to 100, lineHeight 30 and five
        // lines, the bottoms are 100, 70, 40 and 10; the next, -20, ends the loop, so the first
        // line is dropped and the second is cut at the top.
        for (int k = 0; k < count; ++k) {
            const int lineBottom = bottom - k * lineHeight;
            if (lineBottom < top)
                break;
            const QRect band(QPoint(left, std::max(top, lineBottom - lineHeight)),
                             QPoint(right - 1, std::min(bottom, lineBottom) - 1));
            draw(lines.at(count - 1 - k), band, lineBottom);
        }
        return;
    }
    // Centred lines taller than rect start above it: five lines of 30 in a height of 100 give top
    // - 25, so they overflow equally at both ends.
    const int y = layout == 1 ? top + (rect.height() - count * lineHeight) / 2 : top;
    for (int k = 0; k < count; ++k) {
        const int lineTop = y + k * lineHeight;
        if (lineTop > bottom)
            break;
        const QRect band(QPoint(left, std::max(top, lineTop)),
                         QPoint(right - 1, std::min(bottom, lineTop + lineHeight) - 1));
        draw(lines.at(k), band, lineTop);
    }
}

// rect and text are copies, so neither the resizing nor the replaced line breaks reach the caller.
void DrawTextInRect(QPainter& painter, QRect rect, QString text, bool byWord, bool autoHeight, bool autoWidth,
                    int layout, bool wordWrap, int alignment)
{
    if (!wordWrap || autoHeight)
        text.replace(QRegularExpression(QStringLiteral("\r\n|\r|\n")), QStringLiteral(" "));
    const int lineHeight = TextLineHeight(painter);
    const QStringList lines = CalcTextRect(painter, rect, text, byWord, autoHeight, autoWidth, wordWrap, alignment);
    DrawTextLines(painter, rect, lines, lineHeight, layout, wordWrap, alignment);
}

int TextLineHeight(const QPainter& painter)
{
    return qCeil(QFontMetricsF(painter.font(), painter.device()).lineSpacing());
}
