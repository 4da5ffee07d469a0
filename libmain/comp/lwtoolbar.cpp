#include "libmain/comp/lwtoolbar.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLayout>
#include <QStyle>
#include <QStyleOptionToolBar>
#include <QTimer>
#include <QToolButton>

TLwToolBar::TLwToolBar(const QString& title, QWidget* parent) : QToolBar(title, parent)
{
    // The bar's own layout puts what does not fit behind an extension
    // button; the filter keeps it from laying the items out while the bar
    // wraps, and lays them out in rows instead.
    installEventFilter(this);
    connect(this, &QToolBar::orientationChanged, this, [this] { FollowPlacement(); });
    connect(this, &QToolBar::topLevelChanged, this, [this] { FollowPlacement(); });
}

void TLwToolBar::FollowPlacement()
{
    if (Wraps()) {
        LayOutRows();
        return;
    }
    setMinimumHeight(0);
    layout()->setEnabled(true);
    layout()->invalidate();
    QCoreApplication::postEvent(this, new QEvent(QEvent::LayoutRequest));
}

bool TLwToolBar::Wraps() const
{
    return orientation() == Qt::Horizontal && !isWindow();
}

void TLwToolBar::LayOutRowsLater()
{
    if (pending_)
        return;
    pending_ = true;
    QTimer::singleShot(0, this, [this] {
        pending_ = false;
        LayOutRows();
    });
}

bool TLwToolBar::eventFilter(QObject* watched, QEvent* event)
{
    // The base layout shows its extension button when it has laid the bar
    // out its own way (on showing, for one): the rows are laid out again.
    if (watched != this && event->type() == QEvent::Show && Wraps()) {
        LayOutRowsLater();
        return false;
    }
    if (watched != this || !Wraps())
        return QToolBar::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::ActionAdded:
    case QEvent::ActionChanged:
    case QEvent::ActionRemoved:
        // The base layout, switched off, no longer follows the actions.
        LayOutRowsLater();
        return QToolBar::eventFilter(watched, event);
    case QEvent::Resize:
    case QEvent::LayoutRequest:
        // The base layout would take back what does not fit in one row: it
        // never sees these.
        LayOutRows();
        return true;
    case QEvent::Show:
        // Showing lays the bar out the base way first: lay it out again
        // once that is done.
        LayOutRowsLater();
        LayOutRows();
        return false;
    default:
        return QToolBar::eventFilter(watched, event);
    }
}

int TLwToolBar::Flow(int width, bool place) const
{
    const QMargins margins = layout() ? layout()->contentsMargins() : QMargins();
    const int spacing = layout() ? qMax(0, layout()->spacing()) : 0;
    int handle = 0;
    if (isMovable()) {
        QStyleOptionToolBar option;
        initStyleOption(&option);
        handle = style()->pixelMetric(QStyle::PM_ToolBarHandleExtent, &option, this);
    }
    const int left = margins.left() + handle;
    const int right = width - margins.right();
    int x = left;
    int y = margins.top();
    int rowHeight = 0;
    for (QAction* action : actions()) {
        QWidget* w = widgetForAction(action);
        if (!w)
            continue;
        if (!action->isVisible()) {
            if (place && !w->isHidden())
                w->hide();
            continue;
        }
        const QSize size = w->sizeHint();
        if (x > left && x + size.width() > right) {
            x = left;
            y += rowHeight + spacing;
            rowHeight = 0;
        }
        if (place) {
            w->setGeometry(x, y, size.width(), size.height());
            if (w->isHidden())
                w->show();
        }
        x += size.width() + spacing;
        rowHeight = qMax(rowHeight, size.height());
    }
    return y + rowHeight + margins.bottom();
}

int TLwToolBar::WrappedHeight(int width) const
{
    return Flow(width, false);
}

void TLwToolBar::LayOutRows()
{
    if (layingOut_ || !Wraps())
        return;
    layingOut_ = true;
    // The base layout keeps to one row and hides what does not fit; it
    // runs whenever a button is shown, so left on it would hide again what
    // the rows show, for ever. While the bar wraps, the rows alone place
    // the buttons.
    layout()->setEnabled(false);
    if (auto* extension = findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"))) {
        if (!extension->property("lwWatched").toBool()) {
            extension->setProperty("lwWatched", true);
            extension->installEventFilter(this);
        }
        extension->hide();
    }
    const int height = Flow(width(), true);
    if (minimumHeight() != height)
        setMinimumHeight(height);
    layingOut_ = false;
}
