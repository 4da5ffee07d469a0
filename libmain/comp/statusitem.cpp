#include "libmain/comp/statusitem.h"

#include <QEvent>
#include <QPainter>

#include <algorithm>

TStatusItem::TStatusItem(QWidget* parent) : QLabel(parent)
{
    setContentsMargins(6, 0, 12, 0);
}

QSize TStatusItem::minimumSizeHint() const
{
    const QMargins m = contentsMargins();
    return {m.left() + m.right() + fontMetrics().horizontalAdvance(QStringLiteral("Ww…")),
            QLabel::minimumSizeHint().height()};
}

QString TStatusItem::ShownText() const
{
    return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
}

void TStatusItem::paintEvent(QPaintEvent*)
{
    const QString shown = ShownText();
    setToolTip(shown == text() ? QString() : text());
    QPainter painter(this);
    // The active colour whatever the bar's state: a value, not a control.
    painter.setPen(palette().color(QPalette::Active, foregroundRole()));
    painter.drawText(contentsRect(), int(alignment() | Qt::AlignVCenter), shown);
}

TStatusStrip::TStatusStrip(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

TStatusItem* TStatusStrip::AddItem(const QString& name)
{
    auto* item = new TStatusItem(this);
    item->setObjectName(name);
    items_.append(item);
    updateGeometry();
    return item;
}

QSize TStatusStrip::sizeHint() const
{
    // The bar lays its items out by their hints and hides what does not fit:
    // the strip asks for no more than its least, and as an expanding item
    // grows into the room left.
    return minimumSizeHint();
}

QSize TStatusStrip::minimumSizeHint() const
{
    int width = 0;
    int height = 0;
    for (const TStatusItem* item : items_) {
        width += item->minimumSizeHint().width();
        height = std::max(height, item->sizeHint().height());
    }
    return {width, height};
}

bool TStatusStrip::event(QEvent* event)
{
    // An item whose text changed asks its parent to lay it out again.
    if (event->type() == QEvent::LayoutRequest)
        Arrange();
    return QWidget::event(event);
}

void TStatusStrip::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Arrange();
}

void TStatusStrip::Arrange()
{
    QList<int> wanted;
    int total = 0;
    for (const TStatusItem* item : items_) {
        wanted.append(std::max(item->sizeHint().width(), item->minimumSizeHint().width()));
        total += wanted.last();
    }
    // The widest items are cut to one common width, the least that makes
    // the whole fit; the others keep what they ask.
    int cap = total;
    if (total > width()) {
        QList<int> sorted = wanted;
        std::sort(sorted.begin(), sorted.end());
        int room = width();
        qsizetype left = sorted.size();
        for (int w : sorted) {
            if (w * left > room)
                break;
            room -= w;
            --left;
        }
        cap = left > 0 ? int(room / left) : total;
    }
    int x = 0;
    for (qsizetype i = 0; i < items_.size(); ++i) {
        const int w = std::max(std::min(wanted[i], cap), items_[i]->minimumSizeHint().width());
        items_[i]->setGeometry(x, 0, w, height());
        x += w;
    }
}
