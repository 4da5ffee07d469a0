#pragma once

#include <QList>
#include <QPointer>
#include <QSet>
#include <QTabBar>

class QMdiArea;
class QMdiSubWindow;

// The list of the frame's child windows under the frame: a tab a shown window
// (one hidden for reuse is not open),
// captioned as the window, the active one selected; a click brings its
// window forward. It follows the windows as they open, close and change
// their captions.
class TMdiWindowList : public QTabBar {
    Q_OBJECT
public:
    explicit TMdiWindowList(QMdiArea* area, QWidget* parent = nullptr);

    // The child window of the tab; nullptr when none.
    QMdiSubWindow* WindowAt(int index) const;
    // The tabs again from the frame's windows.
    void Refresh();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Follow(QMdiSubWindow* window);
    void RefreshLater();

    QMdiArea* area_;
    QList<QPointer<QMdiSubWindow>> windows_;
    QSet<QObject*> followed_;
    bool pending_ = false;
    bool filling_ = false;
};
