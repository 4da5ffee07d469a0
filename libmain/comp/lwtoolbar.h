#pragma once

#include <QToolBar>

// A tool bar that, lying horizontally inside a window, wraps its items onto
// as many rows as its width needs instead of hiding them behind an
// extension button. Standing vertically or floating it behaves as a plain
// tool bar.
class TLwToolBar : public QToolBar {
    Q_OBJECT
public:
    explicit TLwToolBar(const QString& title, QWidget* parent = nullptr);

    // The height the items take at a width, wrapped.
    int WrappedHeight(int width) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool Wraps() const;
    // Wraps the items or hands them back to the base layout, as the bar's
    // orientation and docking now ask.
    void FollowPlacement();
    // Lays the items out in rows over the whole bar; the bar asks its
    // window for the height that needs.
    void LayOutRows();
    // Places the items (or only measures when place is false) and answers
    // the height they need.
    int Flow(int width, bool place) const;

    void LayOutRowsLater();

    bool layingOut_ = false;
    bool pending_ = false;
};
