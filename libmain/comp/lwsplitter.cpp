/*
 * Derives a resize mode from the alignments of the splitter and its two neighbours, and carries
 * out the drag itself instead of leaving it to QSplitterHandle. Each setter ends in UpdateMode,
 * which turns the mode into an orientation, a pane order and stretch factors. While dragging, the
 * handle asks its owner for the mode, the veto and the clipped position, then calls moveSplitter.
 * The mode is not stored but worked out at each call, so it follows a neighbour that is deleted.
 */
#include "libmain/comp/lwsplitter.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>

namespace {

bool IsVerticalSide(TLwAlign a)
{
    return a == TLwAlign::Top || a == TLwAlign::Bottom;
}

bool IsHorizontalSide(TLwAlign a)
{
    return a == TLwAlign::Left || a == TLwAlign::Right;
}

} // namespace

// The bar between the two panes: the drag of the splitter's mode, with its
// limits, veto and Escape.
class TLwSplitterHandle : public QSplitterHandle {
public:
    TLwSplitterHandle(Qt::Orientation orientation, TLwSplitter* parent)
        : QSplitterHandle(orientation, parent), owner_(parent)
    {
        // The user's field keeps the focus: the handle holds the keyboard
        // only while it is dragged, for Escape.
        setFocusPolicy(Qt::NoFocus);
    }

    void Refresh() { setCursor(owner_->SplitCursor()); }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        // In mode 0 no drag starts, and the move and release handlers then do nothing.
        if (event->button() != Qt::LeftButton || owner_->ResizeMode() == 0)
            return;
        dragging_ = true;
        saved_ = owner_->sizes();
        // Where in the bar the press fell. Pressed 2 pixels in, a pointer at 102 asks for the
        // bar's edge at 100, so the bar does not jump to the pointer.
        pressOffset_ = Along(event->position().toPoint());
        lastPos_ = Along(pos());
        grabKeyboard();
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (!dragging_)
            return;
        // Measured in the splitter's coordinates, because the handle itself moves during the drag.
        const QPoint at = owner_->mapFromGlobal(event->globalPosition().toPoint());
        bool allow = true;
        if (owner_->OnPosChanging)
            owner_->OnPosChanging(*owner_, at.x(), at.y(), allow);
        if (!allow) {
            setCursor(Qt::ForbiddenCursor);
            return;
        }
        bool clipped = false;
        const int target = owner_->ClipPosition(Along(at) - pressOffset_, clipped);
        setCursor(clipped ? Qt::ForbiddenCursor : owner_->SplitCursor());
        if (target != lastPos_) {
            moveSplitter(target);
            // Read back rather than set to target: QSplitter may stop earlier, for instance at a
            // pane's minimum size.
            lastPos_ = Along(pos());
        }
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (!dragging_)
            return;
        // The drag ends before the callbacks run, and the keyboard is given back whether or not
        // the release is allowed.
        dragging_ = false;
        releaseKeyboard();
        const QPoint at = owner_->mapFromGlobal(event->globalPosition().toPoint());
        bool allow = true;
        if (owner_->OnPosChanging)
            owner_->OnPosChanging(*owner_, at.x(), at.y(), allow);
        // A refused release keeps the last position shown.
        if (allow) {
            bool clipped = false;
            moveSplitter(owner_->ClipPosition(Along(at) - pressOffset_, clipped));
        }
        Refresh();
        // Raised after a refused release too, but not after Escape: that clears dragging_, so the
        // release that follows returns at once.
        if (owner_->OnPosChanged)
            owner_->OnPosChanged(*owner_);
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        if (dragging_ && event->key() == Qt::Key_Escape) {
            dragging_ = false;
            releaseKeyboard();
            owner_->setSizes(saved_);
            Refresh();
            return;
        }
        QSplitterHandle::keyPressEvent(event);
    }

private:
    int Along(const QPoint& p) const { return orientation() == Qt::Horizontal ? p.x() : p.y(); }

    TLwSplitter* owner_;
    bool dragging_ = false;
    QList<int> saved_;
    int pressOffset_ = 0;
    int lastPos_ = 0;
};

TLwSplitter::TLwSplitter(QWidget* parent) : QSplitter(parent)
{
    setObjectName(QStringLiteral("LwSplitter"));
    setOpaqueResize(true);
    setChildrenCollapsible(false);
    setHandleWidth(3);
}

QSplitterHandle* TLwSplitter::createHandle()
{
    // QSplitter asks for a handle for each widget inserted, while the mode may still be changing;
    // UpdateMode sets the cursors again at its end.
    auto* handle = new TLwSplitterHandle(orientation(), this);
    handle->Refresh();
    return handle;
}

void TLwSplitter::SetControlFirst(QWidget* control, TLwAlign align)
{
    first_ = control == this ? nullptr : control;
    firstAlign_ = align;
    UpdateMode();
}

void TLwSplitter::SetControlSecond(QWidget* control, TLwAlign align)
{
    second_ = control == this ? nullptr : control;
    secondAlign_ = align;
    UpdateMode();
}

void TLwSplitter::SetAlign(TLwAlign align)
{
    align_ = align;
    UpdateMode();
}

int TLwSplitter::ResizeMode() const
{
    if (!first_)
        return 0;
    // A missing second control counts as client, so the first one can be resized alone.
    const bool secondClient = !second_ || secondAlign_ == TLwAlign::Client;
    int mode = 0;
    TLwAlign resized = TLwAlign::None;
    if (IsVerticalSide(firstAlign_) && secondClient) {
        mode = 1;
        resized = firstAlign_;
    } else if (firstAlign_ == TLwAlign::Client && second_ && IsVerticalSide(secondAlign_)) {
        mode = 2;
        resized = secondAlign_;
    } else if (IsHorizontalSide(firstAlign_) && secondClient) {
        mode = 3;
        resized = firstAlign_;
    } else if (firstAlign_ == TLwAlign::Client && second_ && IsHorizontalSide(secondAlign_)) {
        mode = 4;
        resized = secondAlign_;
    }
    // A first control aligned Left with no second gives mode 3, but only if the splitter is
    // aligned Left as well; with its initial None the result is 0.
    return mode != 0 && align_ == resized ? mode : 0;
}

Qt::CursorShape TLwSplitter::SplitCursor() const
{
    switch (ResizeMode()) {
    case 1:
    case 2:
        return Qt::SplitVCursor;
    case 3:
    case 4:
        return Qt::SplitHCursor;
    default:
        return Qt::ArrowCursor;
    }
}

QWidget* TLwSplitter::ResizedControl() const
{
    switch (ResizeMode()) {
    case 1:
    case 3:
        return first_;
    case 2:
    case 4:
        return second_;
    default:
        return nullptr;
    }
}

void TLwSplitter::UpdateMode()
{
    const int mode = ResizeMode();
    // Mode 0 leaves the orientation as it was.
    if (mode != 0)
        setOrientation(mode <= 2 ? Qt::Vertical : Qt::Horizontal);
    // The pane on the top or left side comes first.
    QWidget* resized = ResizedControl();
    QWidget* other = resized == first_ ? second_.data() : first_.data();
    const TLwAlign side = resized == first_ ? firstAlign_ : secondAlign_;
    QList<QWidget*> panes;
    if (resized && (side == TLwAlign::Top || side == TLwAlign::Left))
        panes = {resized, other};
    else if (resized)
        panes = {other, resized};
    else
        panes = {first_.data(), second_.data()};
    int index = 0;
    for (QWidget* pane : panes) {
        if (!pane)
            continue;
        // insertWidget moves a pane that is already in the splitter, so repeated calls reorder the
        // panes without doubling them.
        insertWidget(index, pane);
        // With factor 0 the resized control keeps its size when the splitter grows, and the other
        // pane takes the difference. In mode 0 both panes get 1.
        setStretchFactor(index, pane == resized ? 0 : 1);
        ++index;
    }
    for (int i = 0; i < count(); ++i)
        if (auto* handle = dynamic_cast<TLwSplitterHandle*>(this->handle(i)))
            handle->Refresh();
}

int TLwSplitter::ClipPosition(int pos, bool& clipped) const
{
    const int extent = orientation() == Qt::Horizontal ? width() : height();
    const int low = TopLeftLimit;
    // In a splitter 200 wide with limits of 20 and a bar of 3, the bar's left edge may go up to
    // 177, so 190 becomes 177 and counts as clipped. At a width of 30 the sum gives 7; std::max
    // raises it to 20, since std::clamp needs low to be no greater than high.
    const int high = std::max(low, extent - BottomRightLimit - handleWidth());
    const int result = std::clamp(pos, low, high);
    clipped = result != pos;
    return result;
}
