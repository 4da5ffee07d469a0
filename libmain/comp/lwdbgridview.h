#pragma once

#include "libmain/comp/lwdbgrid.h"

#include <QList>

#include <functional>

class TLwDBGridView;

// The selection of the grid view: bookmarks of the dataset sorted in
// bookmark order, so that a row is looked up by binary search. The last
// look-up is remembered until the list changes.
class TExBookmarkList {
public:
    explicit TExBookmarkList(TLwDBGridView* grid) : grid_(grid) {}

    // Empties the list; a list that was not empty repaints the grid view.
    void Clear();
    int GetCount() const { return static_cast<int>(items_.size()); }
    int Get(int index) const { return items_.at(index); }
    const QList<int>& Items() const { return items_; }
    // Whether the bookmark is in the list; position: where it is, or where
    // it would go.
    bool Find(int bookmark, int& position) const;
    bool Contains(int bookmark) const;
    // Whether the dataset's current record is in the list. Both throw
    // Exception "DataSetClosed" while the grid view's dataset is not open.
    bool GetCurrentRowSelected() const;
    void SetCurrentRowSelected(bool value);
    // Adds or removes a bookmark without repainting; false when nothing
    // changed.
    bool Set(int bookmark, bool on);
    // Empties the list without repainting; false when it was empty.
    bool Empty();
    // The grid view's data link became active or inactive: the list is
    // emptied.
    void LinkActive(bool value);
    bool IsLinkActive() const { return linkActive_; }

private:
    int CurrentBookmark() const;
    void Changed() { cacheValid_ = false; }

    TLwDBGridView* grid_;
    QList<int> items_;
    bool linkActive_ = false;
    mutable bool cacheValid_ = false;
    mutable int cacheBookmark_ = 0;
    mutable int cachePosition_ = -1;
    mutable bool cacheFound_ = false;
};

// The second data grid of the framework, for lists that show word-wrapped
// cells and for the grid-view list window. It is the data grid over the same
// table model with these differences: the selection is a bookmark list in
// dataset order (TExBookmarkList), toggled by the indicator's check box or
// by Ctrl+click on a row; the indicator has fixed widths (12, plus 17 for
// the check boxes, plus 25 for the numbers) and, with multi-selection, two
// boxes in its title that select every row or clear the selection; only a
// cell's own column counts for the find highlight; there is no incremental
// locator (typing goes to the window); the common grid font is followed
// only while UserStyle is on, and then by the titles too. Opening, closing
// or replacing the dataset empties the selection.
class TLwDBGridView : public TLwDBGrid {
    Q_OBJECT

public:
    explicit TLwDBGridView(QWidget* parent = nullptr);
    ~TLwDBGridView() override;

    TExBookmarkList& Bookmarks() { return bookmarks_; }
    const TExBookmarkList& Bookmarks() const { return bookmarks_; }

    void SetDataSource(TLwDataSource* source) override;
    const QList<int>& Marks() const override { return bookmarks_.Items(); }
    int IndicatorWidth() const override;
    static int IndicatorWidthFor(bool multiSelect, bool numerated);
    // Width of the row numbers in the indicator: 25, or 0 without numbers.
    int NumberAreaWidth() const { return Numerated() ? NumberWidth(25) : 0; }

    bool UserStyle() const { return userStyle_; }
    void SetUserStyle(bool on);

    // A key handler may set the key to 0: the grid view then leaves the
    // key alone.
    std::function<void(int& key, Qt::KeyboardModifiers shift)> OnBeforeKeyDown;
    std::function<void(int& key, Qt::KeyboardModifiers shift)> OnAfterKeyDown;

    // The title of the indicator column (its select-all and clear boxes).
    QWidget* IndicatorTitle() const { return indicatorTitle_; }
    // The two boxes in a title area of that size.
    static QRect SelectAllBox(const QSize& area);
    static QRect ClearBox(const QSize& area);

protected:
    bool MarkStored(int bookmark) const override;
    bool StoreMark(int bookmark, bool on) override;
    bool ClearMarkStore() override;
    void PaintIndicatorCell(QPainter* painter, const QWidget* indicator, const QRect& rect, int row) const override;
    void IndicatorMousePress(QMouseEvent* event, int row) override;
    bool IsHighlighted(int row, int column) const override;
    bool CanStartLocator(const QString& text) const override;
    void ApplyGridFont() override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void updateGeometries() override;

private:
    friend class TExBookmarkList;
    friend class TLwGridViewTitle;
    bool CanSelect() const;
    void TitlePressed(QMouseEvent* event);
    void UpdateLinkActive();
    // The selection field is set and the focused column shows another
    // field: the row's box is drawn unchecked.
    bool MarkShownInFocusedColumn() const;

    TExBookmarkList bookmarks_;
    bool userStyle_ = true;
    QWidget* indicatorTitle_ = nullptr;
};
