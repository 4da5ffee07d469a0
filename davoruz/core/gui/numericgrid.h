#pragma once

#include "davoruz/core/gui/multistringgrid.h"
#include "platform/currency.h"

#include <QLineEdit>
#include <QList>

#include <functional>

class TNumericGrid;

// The in-place editor of the numeric grid.
class TNumericGridEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TNumericGridEdit(QWidget* parent);
};

// A grid for entering amounts. Only open cells are edited: the grid's
// Editing is on, the cell is no caption, and neither its row nor its
// column is closed. Typing keeps a would-be text and whether it is a number
// (empty counts, as 0): "," and "." both give the decimal comma, a second
// one is refused with a beep; Enter with a text that is no number beeps,
// Tab and the vertical keys do nothing then, and a click elsewhere empties
// the cell. Enter moves to the next open cell in reading order (Shift+Enter
// the previous one), wrapping around. The owner stores the cells into its
// data on OnSaveGrid and writes them anew on OnFillGrid; both fire after a
// move by Enter, by the vertical keys and by a click, and OnSaveGrid also
// when the focus leaves the grid (a cell that is no number is emptied
// instead, and the focus stays).
class TNumericGrid : public TMultiStringGrid {
    Q_OBJECT
public:
    explicit TNumericGrid(QWidget* parent = nullptr);

    bool Editing = true;
    std::function<void()> OnFillGrid;
    std::function<void()> OnSaveGrid;

    // Each call replaces the list.
    void SetClosedRows(const QList<int>& rows) { closedRows_ = rows; }
    void SetClosedColumns(const QList<int>& columns) { closedColumns_ = columns; }
    bool IsClosedCell(int column, int row) const;

    // Empty after trimming, or a number with "," or "." as decimal separator
    // (blanks between digit groups allowed).
    static bool IsNumberText(const QString& text);
    // The amount of the cell (0 when empty or no number).
    Currency Value(int column, int row) const;
    // Writes the amount, blank for zero.
    void SetValue(int column, int row, Currency value);
    // "1 234 567,89" for a number text, blank for zero; other text as it is.
    static QString DisplayAmount(const QString& text);

    bool IsEditingCell() const { return editing_; }
    bool IsValidText() const { return valid_; }
    TNumericGridEdit* Editor() const { return editor_; }
    // The context of the editors' "destroyed" connections: a member, so it goes
    // (and the connections with it) before QWidget's destructor deletes an
    // editor still open or waiting for deleteLater.
    QObject* EditorWatch() { return &editorWatch_; }

    // The delegate tells the grid.
    void EditorOpened(TNumericGridEdit* editor, int column, int row);
    void EditorClosed(TNumericGridEdit* editor);
    // The key typed in the editor; true when it is dropped.
    bool EditorKey(TNumericGridEdit* editor, QKeyEvent* event);
    // The editor loses the focus; true when the grid handled it.
    bool EditorFocusOut(TNumericGridEdit* editor);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    void MoveToOpenCell(bool backward);
    void FireSaveAndFill();
    void FocusMoved(QWidget* old, QWidget* now);
    bool Owns(const QWidget* widget) const;

    bool editing_ = false;
    bool valid_ = true;
    bool leavingRefused_ = false;
    int rememberedColumn_ = -1;
    int rememberedRow_ = -1;
    QList<int> closedRows_;
    QList<int> closedColumns_;
    TNumericGridEdit* editor_ = nullptr;
    QObject editorWatch_;
};
