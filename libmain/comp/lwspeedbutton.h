#pragma once

#include <QPointer>
#include <QToolButton>

// The button that field editors carry at their right edge. It never takes
// the focus (the editor keeps it), shows a common image (libmain/comp/dmbmp.h)
// or an arrow, and with AutoRepeat clicks again and again while it is held:
// the first repeat after 400 ms, then every 100 ms.
class TLwSpeedButton : public QToolButton {
    Q_OBJECT
public:
    explicit TLwSpeedButton(QWidget* parent = nullptr);

    // The editor the button belongs to; cleared when that editor goes.
    QWidget* EditControl() const { return editControl_; }
    void SetEditControl(QWidget* editor) { editControl_ = editor; }

    bool AutoRepeat() const { return autoRepeat(); }
    void SetAutoRepeat(bool on);

    // The picture of a common image number; -1 shows none.
    int ImageIndex() const { return imageIndex_; }
    void SetImageIndex(int number);

private:
    QPointer<QWidget> editControl_;
    int imageIndex_ = -1;
};

// The width of the editors' buttons: the width of a vertical scroll bar.
int DefaultButtonWidth();
