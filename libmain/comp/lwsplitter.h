#pragma once

#include <QList>
#include <QPointer>
#include <QSplitter>

#include <functional>

// How a control stands in its parent; the splitter's resize mode follows
// from its neighbours' alignments.
enum class TLwAlign { None, Top, Bottom, Left, Right, Client };

// A splitter bar between two controls that resizes one of them while the
// user drags it. The mode decides which (by the alignments):
// 1 ControlFirst aligned top or bottom, ControlSecond missing or client:
//   ControlFirst gets a new height;
// 2 ControlFirst client, ControlSecond bottom or top: ControlSecond's height;
// 3 ControlFirst left or right, ControlSecond missing or client:
//   ControlFirst's width;
// 4 ControlFirst client, ControlSecond right or left: ControlSecond's width;
// 0 otherwise, without ControlFirst, or when the splitter's own alignment is
//   not that of the control to resize: nothing moves.
// The bar stays TopLeftLimit pixels from the top (left) edge and
// BottomRightLimit from the bottom (right) edge; a position outside them or
// refused by OnPosChanging shows the no-drop cursor. Escape during a drag
// puts the sizes back; a completed drag raises OnPosChanged.
class TLwSplitter : public QSplitter {
    Q_OBJECT

public:
    explicit TLwSplitter(QWidget* parent = nullptr);

    // A neighbour and its alignment; the splitter itself is refused (none).
    // The neighbours become the splitter's two panes.
    void SetControlFirst(QWidget* control, TLwAlign align);
    void SetControlSecond(QWidget* control, TLwAlign align);
    QWidget* ControlFirst() const { return first_; }
    QWidget* ControlSecond() const { return second_; }
    TLwAlign Align() const { return align_; }
    void SetAlign(TLwAlign align);

    int ResizeMode() const;
    // The bar's cursor: vertical split for modes 1 and 2, horizontal split
    // for 3 and 4, the arrow for 0.
    Qt::CursorShape SplitCursor() const;
    // The control that the mode resizes, or nullptr.
    QWidget* ResizedControl() const;

    int TopLeftLimit = 20;
    int BottomRightLimit = 20;
    // For every drag position and at the release (splitter coordinates).
    std::function<void(TLwSplitter& splitter, int x, int y, bool& allowChange)> OnPosChanging;
    std::function<void(TLwSplitter& splitter)> OnPosChanged;

protected:
    QSplitterHandle* createHandle() override;

private:
    friend class TLwSplitterHandle;
    void UpdateMode();
    // The handle's position clipped to the limits; clipped tells whether it
    // moved.
    int ClipPosition(int pos, bool& clipped) const;

    QPointer<QWidget> first_;
    QPointer<QWidget> second_;
    TLwAlign firstAlign_ = TLwAlign::None;
    TLwAlign secondAlign_ = TLwAlign::None;
    TLwAlign align_ = TLwAlign::None;
};
