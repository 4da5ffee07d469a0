#include "libmain/print/gui/printpanel.h"

#include <QLabel>
#include <QLayout>
#include <QPainter>

TPrintPanel::TPrintPanel(QWidget* parent) : QFrame(parent)
{
    setFrameShape(QFrame::Box);
    setLineWidth(1);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
}

int TPrintPanel::PrintHeight(int dpi) const
{
    return height() * dpi / logicalDpiY();
}

int TPrintPanel::PaintBand(QPainter& painter, const QPoint& at) const
{
    // A hidden panel's layout is not run by itself: place the labels first.
    if (layout())
        layout()->activate();
    const QPaintDevice* device = painter.device();
    const double sx = double(device->logicalDpiX()) / logicalDpiX();
    const double sy = double(device->logicalDpiY()) / logicalDpiY();
    painter.save();
    painter.translate(at);
    painter.scale(sx, sy);
    for (QObject* child : children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (!widget || widget->isHidden())
            continue;
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            // Text is drawn as text, so that the printout stays sharp.
            painter.save();
            QFont font = label->font();
            // The painter is scaled to screen pixels: the font must be sized
            // in those pixels, not in the device's points.
            if (font.pointSizeF() > 0)
                font.setPixelSize(qRound(font.pointSizeF() * logicalDpiY() / 72.0));
            painter.setFont(font);
            painter.setPen(label->palette().color(QPalette::WindowText));
            const QRect rect =
                label->geometry().adjusted(label->margin(), label->margin(), -label->margin(), -label->margin());
            int flags = int(label->alignment());
            if (label->wordWrap())
                flags |= Qt::TextWordWrap;
            painter.drawText(rect, flags, label->text());
            painter.restore();
        } else {
            widget->render(&painter, widget->pos(), QRegion(), QWidget::DrawChildren);
        }
    }
    painter.restore();
    return qRound(height() * sy);
}
