#pragma once

#include <QFrame>
#include <QString>

#include <functional>

// A panel that the user folds to a strip and opens again with the small
// arrow button in its top-left corner (the 17 × 17 square one pixel inside
// the client area). The registry record card groups its optional blocks in
// such panels and folds some of them itself.
//
// Folded, the panel keeps 19 pixels of its height (clVertical) or width
// (clHorizontal), hides every child and shows MinCaption; opened, it gets its
// size back and shows every child, also one hidden before it was folded. A
// click toggles only when it ends on the button it started on.
class TJPanel : public QFrame {
    Q_OBJECT

public:
    enum TMinOrientation { clVertical, clHorizontal };
    static constexpr int kMinSize = 19;
    static constexpr int kButtonSize = 17;

    explicit TJPanel(QWidget* parent = nullptr);

    bool MinButton() const { return minButton_; }
    void SetMinButton(bool on);
    QString MinCaption() const { return minCaption_; }
    void SetMinCaption(const QString& caption);
    QString Caption() const { return caption_; }
    void SetCaption(const QString& caption);
    Qt::Alignment Alignment() const { return alignment_; }
    void SetAlignment(Qt::Alignment alignment);
    TMinOrientation MinOrientation() const { return orientation_; }
    // Takes effect only before the panel is first shown (while its form is
    // built); later changes are ignored.
    void SetMinOrientation(TMinOrientation orientation);

    bool Minimized() const { return minimized_; }
    // Folds (true) or opens (false); nothing when the state is already so.
    // OnMinimize follows every change.
    void SetMinimized(bool on);
    std::function<void(TJPanel* sender)> OnMinimize;

    // The button's square in the panel's coordinates.
    QRect ButtonRect() const;
    bool ButtonPressed() const { return pressed_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void SetPressed(bool on);

    bool minButton_ = false;
    QString minCaption_;
    QString caption_;
    Qt::Alignment alignment_ = Qt::AlignCenter;
    TMinOrientation orientation_ = clVertical;
    bool loaded_ = false;
    bool minimized_ = false;
    // The size and its limits before folding.
    int savedSize_ = 0;
    int savedMin_ = 0;
    int savedMax_ = QWIDGETSIZE_MAX;
    bool pressed_ = false;
    bool tracking_ = false;
};
