#pragma once

#include "libmain/forms/gridtools.h"

#include <QPoint>

#include <memory>

class QPainter;
class QStyleOptionViewItem;
class TMTable;
class TMTableField;

// A list of captions held in memory with a check-mark column: the user
// ticks entries (Space or a click on the check box in the mark column,
// "Отметить"), moves them ("Вверх", "Вниз", or dragging a row) and applies
// ("Применить"). Subclasses fill the table in LoadRows and read it back in
// AcceptMarks. Enter does nothing here: only "Применить" applies.
//
// The table: Sid (the caller's identifier, hidden), Mark ("*" when ticked),
// Caption (the text shown).
class TGridMTMark : public TGridTools {
    Q_OBJECT

public:
    explicit TGridMTMark(QWidget* parent = nullptr);
    ~TGridMTMark() override;

    TMTable* MTable() const { return mtable_.get(); }
    TMTableField* MTableSid() const { return sid_; }
    TMTableField* MTableMark() const { return mark_; }
    TMTableField* MTableCaption() const { return caption_; }
    int DragFromRow = 0;

    // With moveCurrent the current row moves by distance; otherwise the row
    // at that distance is moved to the current position.
    virtual void MoveRow(int distance, bool moveCurrent);
    // field: a column of MTable.
    virtual bool IsMarkField(int field) const;
    // Toggles when the point (viewport coordinates) is on the check box of
    // the current cell of the mark column.
    virtual bool ClickMarkCell(const QPoint& point);
    virtual void LoadRows() {}
    virtual void AcceptMarks() {}
    virtual void MoveUp();
    virtual void MoveDown();
    virtual void ToggleMark(int field);
    void ClearRows();
    void ReloadRows();

    int Execute() override;
    void PrepareOpen() override;
    bool DoAction(int code) override;
    void GetColumnDefs(QStringList& lines) override;
    void Dock(QWidget* parent) override;

    // Paints a cell itself; false leaves it to the grid.
    virtual bool PaintCell(QPainter* painter, const QStyleOptionViewItem& option, int row, int field);

protected:
    // Makes the fields anew (the table must be closed): subclasses call it
    // with their own list; Sid, Mark and Caption are found by name.
    void RebindFields();
    bool eventFilter(QObject* watched, QEvent* event) override;
    void GridKeyDown(QKeyEvent* event) override;
    void GridDblClick() override {}
    void FillTable();
    bool Editing() const;
    // The dataset field of the grid's current column; -1 for none.
    int SelectedField() const;

private:
    void GridAfterMouseDown(QMouseEvent* event);
    void DragOver(const QPoint& point);
    void EndDrag(const QPoint& point);
    int RowAt(const QPoint& point) const;

    std::unique_ptr<TMTable> mtable_;
    TMTableField* sid_ = nullptr;
    TMTableField* mark_ = nullptr;
    TMTableField* caption_ = nullptr;
    QPoint pressPoint_;
    bool armed_ = false;
    bool dragging_ = false;
};

// The column definitions of the visible fields of an in-memory table:
// "label;name;display width".
QStringList MTableColumnDefs(const TMTable& table);
