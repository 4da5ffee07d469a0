#include "admin/gui/mdiwindowlist.h"

#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>

TMdiWindowList::TMdiWindowList(QMdiArea* area, QWidget* parent) : QTabBar(parent), area_(area)
{
    setObjectName(QStringLiteral("MdiWindowList"));
    setDocumentMode(true);
    setExpanding(false);
    setElideMode(Qt::ElideRight);
    setUsesScrollButtons(true);
    // The height of a tab also while no window is open: the list keeps its
    // place under the frame.
    setMinimumHeight(fontMetrics().height() + 10);
    connect(area_, &QMdiArea::subWindowActivated, this, [this] { Refresh(); });
    connect(this, &QTabBar::currentChanged, this, [this](int index) {
        if (filling_)
            return;
        if (QMdiSubWindow* window = WindowAt(index); window && window != area_->activeSubWindow()) {
            if (window->isMinimized())
                window->showNormal();
            area_->setActiveSubWindow(window);
        }
    });
    // A click on the tab of the active window after another window took
    // the focus away still brings it forward.
    connect(this, &QTabBar::tabBarClicked, this, [this](int index) {
        if (QMdiSubWindow* window = WindowAt(index))
            area_->setActiveSubWindow(window);
    });
    Refresh();
}

QMdiSubWindow* TMdiWindowList::WindowAt(int index) const
{
    return index >= 0 && index < windows_.size() ? windows_.at(index).data() : nullptr;
}

void TMdiWindowList::Follow(QMdiSubWindow* window)
{
    // Once a window: a hidden one is not among the tabs but still followed.
    if (followed_.contains(window))
        return;
    followed_.insert(window);
    connect(window, &QObject::destroyed, this, [this, window] { followed_.remove(window); });
    connect(window, &QObject::destroyed, this, [this] { RefreshLater(); });
    window->installEventFilter(this);
}

bool TMdiWindowList::eventFilter(QObject* watched, QEvent* event)
{
    // A window closed into hiding, shown again or captioned anew.
    switch (event->type()) {
    case QEvent::Hide:
    case QEvent::Show:
    case QEvent::WindowTitleChange:
        RefreshLater();
        break;
    default:
        break;
    }
    return QTabBar::eventFilter(watched, event);
}

void TMdiWindowList::RefreshLater()
{
    if (pending_)
        return;
    pending_ = true;
    QTimer::singleShot(0, this, [this] {
        pending_ = false;
        Refresh();
    });
}

void TMdiWindowList::Refresh()
{
    QList<QPointer<QMdiSubWindow>> windows;
    for (QMdiSubWindow* window : area_->subWindowList(QMdiArea::CreationOrder)) {
        Follow(window);
        if (!window->isHidden())
            windows << window;
    }
    filling_ = true;
    while (count() > windows.size())
        removeTab(count() - 1);
    for (int i = 0; i < windows.size(); ++i) {
        const QString caption = windows.at(i)->windowTitle();
        if (i < count())
            setTabText(i, caption);
        else
            addTab(caption);
        setTabToolTip(i, caption);
    }
    windows_ = windows;
    setCurrentIndex(windows_.indexOf(area_->activeSubWindow()));
    filling_ = false;
}
