/*
 * Turns keys handed to a pop-up list into a growing search text and makes the first item beginning
 * with it current. A printable key passes from keyPressEvent to the search text, stamped by Clock,
 * and the result goes to FindPrefix; keys that neither type nor reset fall to QListWidget. Mouse
 * releases are reported through OnRelease.
 */
#include "libmain/comp/typesearchlist.h"

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>

namespace {

constexpr qint64 kSearchPauseMs = 2000;
constexpr int kSearchMax = 32;

} // namespace

qint64 SteadyClockMs()
{
    static QElapsedTimer timer;
    if (!timer.isValid())
        timer.start();
    return timer.elapsed();
}

const QString& TTypedSearch::Type(const QString& character, qint64 now)
{
    // Strictly more: a gap of 2000 ms still extends the text, 2001 ms starts it afresh.
    if (now - lastKey_ > kSearchPauseMs)
        text_.clear();
    lastKey_ = now;
    // A character beyond the limit is dropped, yet its time was recorded above, so continued
    // typing keeps the full text alive.
    if (text_.size() < kSearchMax)
        text_ += character;
    return text_;
}

void TTypedSearch::Reset()
{
    text_.clear();
    lastKey_ = 0;
}

TTypeSearchList::TTypeSearchList(QWidget* parent) : QListWidget(parent), Clock(SteadyClockMs)
{
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::Box);
    setUniformItemSizes(true);
    hide();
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
        search_.Reset();
        return;
    }
    const QString t = event->text();
    if (t.size() == 1 && t.at(0).isPrint()) {
        const int row = FindPrefix(*this, search_.Type(t, Clock()));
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
