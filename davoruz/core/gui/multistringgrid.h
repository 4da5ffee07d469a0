#pragma once

#include <QStyledItemDelegate>
#include <QTableWidget>

#include <functional>

class TMultiStringGrid;

// Whether the cell (column, row) is drawn word-wrapped.
using TMultiLineDraw = std::function<void(TMultiStringGrid& grid, int column, int row, bool& multiLine)>;

// A string grid whose leading FixedRows rows and FixedColumns columns are
// captions (never edited, drawn as headers), and which draws the cells its
// owner names word-wrapped and vertically centred, for long row captions.
class TMultiStringGrid : public QTableWidget {
    Q_OBJECT
public:
    explicit TMultiStringGrid(QWidget* parent = nullptr);

    int FixedRows = 1;
    int FixedColumns = 1;
    TMultiLineDraw OnMultiLineDraw;

    bool IsFixedCell(int column, int row) const { return row < FixedRows || column < FixedColumns; }
    bool IsMultiLineCell(int column, int row);
    // The cell's text; empty for a cell without an item.
    QString Cell(int column, int row) const;
    // Sets the text, making the item when there is none.
    void SetCell(int column, int row, const QString& text);
};

// Draws the word-wrapped cells of a TMultiStringGrid and the fixed cells as
// captions; the numeric grid's delegate builds on it.
class TMultiStringDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit TMultiStringDelegate(TMultiStringGrid* grid);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    TMultiStringGrid* grid_;
};
