#pragma once

#include "libmain/comp/ilwdbgrid.h"
#include "libmain/comp/lwgridheader.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QTableView>

#include <functional>

class QColor;
#include <memory>

class TLwDataSource;
class TLwDBGridModel;
class TLwFontLink;
class TLwDBGrid;

// The indicator column of the data grid: the current-row arrow, a check box
// per row when the grid marks rows itself, and row numbers.
class TLwGridIndicator : public TLwGridHeader {
    Q_OBJECT

public:
    explicit TLwGridIndicator(TLwDBGrid* grid);
    QSize sizeHint() const override;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    TLwDBGrid* grid_;
};

// The data grid of the list windows: a table view over one model on the
// data source's dataset, reading rows in place. It adds its own row marking
// (check boxes in the indicator column), row numbers, highlighting of a find
// text, tips with the whole text of a cell that does not fit, an
// incremental locator over the column title, one record per wheel notch and
// a paint lock. Its current row is the dataset's current row.
class TLwDBGrid : public QTableView, public ILwDBGridProvider {
    Q_OBJECT

public:
    explicit TLwDBGrid(QWidget* parent = nullptr);
    ~TLwDBGrid() override;

    ILwDBGrid* GridInterface() override { return interface_.get(); }
    TLwDBGridModel* GridModel() const { return model_; }
    TLwDataSource* DataSource() const;
    virtual void SetDataSource(TLwDataSource* source);
    TLwDataSet* DataSet() const;

    QString SubType;
    // Text and fields (";"-separated; empty: all) whose cells are painted as
    // found.
    QString HighlightText;
    QString HighlightFields;

    bool AllowEdit() const { return allowEdit_; }
    // Cells of an editable dataset are edited in place (a typed character or
    // F2 opens the editor; a column's pick list becomes a drop-down list).
    void SetAllowEdit(bool on);
    bool RowSelect() const;
    void SetRowSelect(bool on);
    bool ShowTitles() const;

    // The grid's own marking of rows, with check boxes in the indicator.
    bool MultiSelected() const { return multiSelected_; }
    void SetMultiSelected(bool on);
    // The plain multi-row selection of grids that show no check boxes. Both
    // kinds keep one list of marks: Shift+Up/Down, Space, Ctrl+click and
    // the marking commands set the same marks, and marked rows are painted
    // as selected.
    bool RowMarking() const { return rowMarking_; }
    void SetRowMarking(bool on);
    bool MarksRows() const { return multiSelected_ || rowMarking_; }
    bool MultiSelectActive() const;
    bool Numerated() const { return numerated_; }
    void SetNumerated(bool on);
    // Width of the indicator column: 11, plus a row height for the check
    // boxes, plus 3/2 row height for the numbers.
    virtual int IndicatorWidth() const;
    // The width of the row numbers: least, or what the largest number
    // needs.
    int NumberWidth(int least) const;
    // The number shown at a row position: its position among the rows the
    // dataset shows, from 1.
    int RowNumber(int row) const;

    // Marks are bookmarks of the dataset, kept in the order they were made.
    virtual const QList<int>& Marks() const { return marks_; }
    bool IsRowMarked(int row) const;
    bool IsCurrentRowMarked() const;
    void SetCurrentRowMarked(bool on);
    void ToggleRowMark(int row);
    void ClearMarks();
    void MarkAllRows(bool invert);
    // When not empty, marked rows are painted marked only in this field's
    // column; changing it clears the marks.
    QString SelectionFieldName() const { return selectionFieldName_; }
    void SetSelectionFieldName(const QString& name);

    bool ShowCellTips() const { return showCellTips_; }
    void SetShowCellTips(bool on) { showCellTips_ = on; }

    // Painting stops until the matching UnlockPaint.
    void LockPaint() { ++paintLock_; }
    void UnlockPaint();
    bool PaintLocked() const { return paintLock_ > 0; }

    int CurrentColumn() const;
    void SetCurrentColumn(int column);
    // The dataset field of the current column; -1 for none.
    int SelectedField() const;
    int RowHeight() const;
    int GetRecordCount() const;
    // The text and font a cell shows, when the list shows some otherwise
    // than the field's text in the grid's font (OnRowFont, OnCellText);
    // false, leaving both as they were, when it shows every cell so.
    bool CellLook(int row, int column, QString& text, QFont& font) const;

    // The locator while one is open.
    QLineEdit* Locator() const { return locator_; }
    Qt::KeyboardModifiers LastShift() const { return lastShift_; }

    // Called before the grid handles a mouse press.
    std::function<void(QMouseEvent*)> OnBeforeMouseDown;
    std::function<void(QMouseEvent*)> OnAfterMouseDown;
    // The font of a row's cells, from the grid's font (a list draws some
    // rows in italics or bold).
    std::function<void(int row, QFont& font)> OnRowFont;
    // The text a cell shows, from its field's text (a list of values shown
    // one a line); what the cell holds, copied or edited, stays the
    // field's. A row of cells of several lines is as tall as its lines.
    std::function<void(int row, int column, QString& text)> OnCellText;
    // The text colour of a row that is not selected (invalid: the grid's).
    std::function<void(int row, QColor& colour)> OnRowColor;
    // The font and text colour of one cell, after OnRowFont; current: the
    // cell under the cursor, marked: the row is one of the marked rows.
    std::function<void(int row, int column, bool current, bool marked, QFont& font, QColor& textColor)> OnCellStyle;
    // The alignment of one cell's text, from its column's (a list whose
    // columns mix numbers and texts puts the numbers to the right).
    std::function<void(int row, int column, Qt::Alignment& alignment)> OnCellAlignment;

    // Asked before the in-place editor shows; may turn enabled off.
    std::function<void(bool& enabled)> OnCanEditShow;
    // Whether one cell may not be edited while the grid allows editing
    // (report grids with computed cells); asked before the editor shows.
    std::function<bool(int row, int column)> OnCellReadOnly;
    // The background of one cell (invalid: the grid's own); current: the
    // cell under the cursor.
    std::function<void(int row, int column, bool current, QColor& background)> OnCellBackground;

signals:
    void marksChanged();
    // The ellipsis button of an in-place editor was pressed (or Ctrl+Enter
    // in it).
    void editButtonClicked();

protected:
    // The mark store: whether a bookmark is marked, marking or unmarking it
    // (false when nothing changed) and emptying it (false when it was
    // empty). Callers repaint through MarksChanged.
    virtual bool MarkStored(int bookmark) const;
    virtual bool StoreMark(int bookmark, bool on);
    virtual bool ClearMarkStore();
    void MarksChanged();
    // The indicator cell of a row (check box, number, current-row arrow)
    // and a press on it.
    virtual void PaintIndicatorCell(QPainter* painter, const QWidget* indicator, const QRect& rect, int row) const;
    virtual void IndicatorMousePress(QMouseEvent* event, int row);
    // The arrow at the right edge of the current row's indicator cell.
    void PaintCurrentRowArrow(QPainter* painter, const QWidget* indicator, const QRect& rect, int row) const;
    virtual bool IsHighlighted(int row, int column) const;
    // HighlightFields lists the field (or lists none, so every field counts).
    bool HighlightsField(const QString& fieldName) const;
    virtual bool CanStartLocator(const QString& text) const;
    // The common grid font, once the user has one.
    virtual void ApplyGridFont();
    void UpdateIndicatorWidth();
    void SetGridInterface(std::unique_ptr<ILwDBGrid> face) { interface_ = std::move(face); }
    TLwGridIndicator* IndicatorHeader() const { return indicator_; }

    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;

private:
    friend class TLwGridIndicator;
    friend class TLwDBGridDelegate;
    void ApplyColumns();
    void ShowDataSetRow();
    // Each row whose cells show several lines as tall as the most of them.
    void FitRowsToLines();
    void StartLocator(const QString& text);
    void LocatorSearch(bool next);
    void EndLocator();

    std::unique_ptr<ILwDBGrid> interface_;
    std::unique_ptr<TLwFontLink> fontLink_;
    TLwDBGridModel* model_;
    TLwGridIndicator* indicator_;
    bool allowEdit_ = false;
    bool multiSelected_ = false;
    bool rowMarking_ = false;
    bool numerated_ = false;
    bool showCellTips_ = false;
    int paintLock_ = 0;
    bool syncing_ = false;
    QList<int> marks_;
    QSet<int> markSet_;
    QString selectionFieldName_;
    QPointer<QLineEdit> locator_;
    Qt::KeyboardModifiers lastShift_;
};
