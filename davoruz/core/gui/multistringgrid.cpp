/*
 * Draws a table whose leading rows and columns look like headers and whose chosen cells wrap their
 * text. The delegate asks the grid about the cell at each paint, and the wrapping question goes on
 * to the owner's callback, so a changed answer shows at the next repaint.
 */
#include "davoruz/core/gui/multistringgrid.h"

#include <QApplication>
#include <QHeaderView>
#include <QPainter>

TMultiStringGrid::TMultiStringGrid(QWidget* parent) : QTableWidget(parent)
{
    // The captions are ordinary cells, so row and column numbers count the fixed ones too.
    horizontalHeader()->hide();
    verticalHeader()->hide();
    setItemDelegate(new TMultiStringDelegate(this));
}

bool TMultiStringGrid::IsMultiLineCell(int column, int row)
{
    bool multiLine = false;
    if (OnMultiLineDraw)
        OnMultiLineDraw(*this, column, row, multiLine);
    return multiLine;
}

QString TMultiStringGrid::Cell(int column, int row) const
{
    const QTableWidgetItem* cell = item(row, column);
    return cell ? cell->text() : QString();
}

void TMultiStringGrid::SetCell(int column, int row, const QString& text)
{
    if (QTableWidgetItem* cell = item(row, column)) {
        cell->setText(text);
        return;
    }
    auto* cell = new QTableWidgetItem(text);
    // The flags are set only when the item is made; a later change of FixedRows or FixedColumns
    // leaves existing items as they were.
    if (IsFixedCell(column, row))
        cell->setFlags(Qt::ItemIsEnabled);
    setItem(row, column, cell);
}

TMultiStringDelegate::TMultiStringDelegate(TMultiStringGrid* grid) : QStyledItemDelegate(grid), grid_(grid)
{}

void TMultiStringDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const int column = index.column();
    const int row = index.row();
    const bool fixed = grid_->IsFixedCell(column, row);
    if (fixed)
        painter->fillRect(option.rect, option.palette.button());
    if (!grid_->IsMultiLineCell(column, row)) {
        if (fixed) {
            QStyleOptionViewItem plain = option;
            plain.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
            QStyledItemDelegate::paint(painter, plain, index);
        } else {
            QStyledItemDelegate::paint(painter, option, index);
        }
        return;
    }
    // Word-wrapped, narrowed by two pixels on the left; centred when it is
    // lower than the cell, else from the top and cut at the cell's bottom.
    const QRect area = option.rect.adjusted(2, 0, 0, 0);
    const QString text = index.data(Qt::DisplayRole).toString();
    const int flags = Qt::TextWordWrap | Qt::AlignLeft;
    const QRect needed = option.fontMetrics.boundingRect(area, flags, text);
    QRect target = area;
    // A text 16 pixels high in a cell of 40 starts (40 - 16) / 2 = 12 pixels down.
    if (needed.height() < area.height())
        target.setTop(area.top() + (area.height() - needed.height()) / 2);
    // Saved and restored so that the clip and the pen do not carry over to the next cell painted.
    painter->save();
    painter->setClipRect(option.rect);
    painter->setPen(option.palette.color(QPalette::Text));
    painter->drawText(target, flags, text);
    painter->restore();
}
