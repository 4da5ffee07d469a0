#pragma once

#include "libmain/comp/colorchooser.h"
#include "libmain/comp/lwcolor.h"
#include "libmain/forms/gridmtmark.h"

#include <QPointer>

#include <functional>

class QLineEdit;
class QToolButton;
class TGridCustomDataSet;
class TLwGridColumn;

// "Настройка колонок": the columns of a list window's grid with their
// visibility ("Видна"), width ("Ширина"), text and background colours.
// Every change reaches the grid and its column template at once: there is
// nothing to apply. The last visible column cannot be hidden; a visible
// column's width must be between 1 and 999, a hidden one's between 0 and
// 999. Widths and colours are edited in place (F2, a typed character or a
// double click); colour cells offer a colour choice.
class TGridColsSet : public TGridMTMark {
    Q_OBJECT

public:
    explicit TGridColsSet(QWidget* parent = nullptr);
    ~TGridColsSet() override;

    TGridCustomDataSet* ListWindow() const { return listWindow_; }
    // Also empties the table.
    void SetListWindow(TGridCustomDataSet* window);

    void LoadRows() override;
    void ToggleMark(int field) override;
    // Moves (buttons and dragging) reach the grid at once.
    void MoveRow(int distance, bool moveCurrent) override;

    void FillFromGrid();
    // The width the dialog shows for a grid column.
    int ColumnWidthForDialog(TLwGridColumn* column) const;
    // Before a post: refuses widths out of range.
    void ValidateWidth();
    void ApplyColumnsLater();
    void ApplyColumns();
    void ApplyToGrid();
    void UpdateMarkButton();
    void ShowAll();

    // The in-place editor of the current cell; false when the column is not
    // editable. start replaces the text.
    bool OpenEditor(const QString& start = QString());
    // Writes the editor's text into the row and posts it; false when the
    // post was refused (the editor stays open).
    bool CommitEditor();
    void CancelEditor();
    QLineEdit* Editor() const { return editor_; }
    // The colour choice of a colour cell.
    void ChooseColor();

    bool PaintCell(QPainter* painter, const QStyleOptionViewItem& option, int row, int field) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void GridDblClick() override;

private:
    bool IsEditableField(int field) const;
    bool IsColorField(int field) const;
    void DetachEvents();
    void AttachEvents();

    QPointer<TGridCustomDataSet> listWindow_;
    TMTableField* fname_ = nullptr;
    TMTableField* colWidth_ = nullptr;
    TMTableField* textColor_ = nullptr;
    TMTableField* fonColor_ = nullptr;
    QLineEdit* editor_ = nullptr;
    QToolButton* colorButton_ = nullptr;
    bool applyPending_ = false;
};

// The colour number of a Qt colour (0x00BBGGRR).
TColor FromQColor(const QColor& color);
