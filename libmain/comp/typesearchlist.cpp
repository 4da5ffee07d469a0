#include "libmain/comp/typesearchlist.h"

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>

namespace {

constexpr qint64 kSearchPauseMs = 2000;
constexpr int kSearchMax = 32;

qint64 SteadyMs()
{
    static QElapsedTimer timer;
    if (!timer.isValid())
        timer.start();
    return timer.elapsed();
}

} // namespace

TTypeSearchList::TTypeSearchList(QWidget* parent) : QListWidget(parent), Clock(SteadyMs)
{
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::Box);
    setUniformItemSizes(true);
    hide();
}

void TTypeSearchList::ResetSearch()
{
    searchText_.clear();
    lastKey_ = 0;
}

int TTypeSearchList::FindPrefix(const QListWidget& list, const QString& prefix)
{
    for (int i = 0; i < list.count(); ++i)
        if (list.item(i)->text().startsWith(prefix, Qt::CaseInsensitive))
            return i;
    return -1;
}

void TTypeSearchList::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Escape) {
        searchText_.clear();
        return;
    }
    const QString t = event->text();
    if (t.size() == 1 && t.at(0).isPrint()) {
        const qint64 now = Clock();
        if (now - lastKey_ > kSearchPauseMs)
            searchText_.clear();
        lastKey_ = now;
        if (searchText_.size() < kSearchMax)
            searchText_ += t;
        const int row = FindPrefix(*this, searchText_);
        if (row >= 0)
            setCurrentRow(row);
        return;
    }
    QListWidget::keyPressEvent(event);
}

void TTypeSearchList::mouseReleaseEvent(QMouseEvent* event)
{
    QListWidget::mouseReleaseEvent(event);
    if (OnRelease)
        OnRelease(viewport()->rect().contains(event->position().toPoint()));
}
