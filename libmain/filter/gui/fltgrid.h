#pragma once

#include "libmain/filter/gui/fltgridrow.h"

#include <QPointer>
#include <QStringList>
#include <QTableView>

#include <functional>
#include <memory>

class QPainter;
class TDBFlt;
class TFltField;
class TFltGridModel;
class TFltInplace;
class TLwFontLink;

// The control in which the user edits a filter: one line per field or
// detail line of a field, with a check box that switches it on or off, its
// title (indented under its group, with an expand glyph where it can be
// expanded) and its value, edited in place by the value editor. Inverted
// fields show a red indicator; the "clue" button at the right end of the
// current title (or a right click) asks the host for the field's
// properties (OnClueClick).
//
// Columns: 0 indicator, 1 field title, 2 value. The grid never interprets a
// value: it goes through the fields' row protocol.
class TFltGrid : public QTableView {
    Q_OBJECT
public:
    explicit TFltGrid(QWidget* parent = nullptr);
    ~TFltGrid() override;

    TDBFlt* Filter() const { return filter_; }
    // Binding rebuilds the lines; nullptr clears the grid. The grid listens
    // to the filter's changes while bound.
    void SetFilter(TDBFlt* filter);
    // Entries "prefix.field name" (or a field name) choosing the fields shown
    // and their order; when none matches, every top-level field is shown.
    QStringList EditFields() const { return editFields_; }
    void SetEditFields(const QStringList& fields);
    QString ColFieldCaption = QStringLiteral("Поле");
    QString ColValueCaption = QStringLiteral("Значение");
    bool ShowIndicator() const { return showIndicator_; }
    void SetShowIndicator(bool on);
    // Follows the common style's grid font.
    bool UserStyle() const { return userStyle_; }
    void SetUserStyle(bool on);

    // Some field changed since the lines were last rebuilt.
    bool Modified = false;
    // Right button released, or the clue button of the current line clicked.
    std::function<void(TFltGrid* sender, int x, int y)> OnClueClick;
    // Set by the filter window: fields were hidden or shown again.
    std::function<void(TFltGrid* sender)> OnUsrVisibleChange;

    const TFltGridRows& Rows() const { return *rows_; }
    // The lines shown, in grid order (grid row r shows VisibleRow(r)).
    int VisibleCount() const { return static_cast<int>(visible_.size()); }
    TFltGridRow* VisibleRow(int row) const;
    int RowOfLine(const TFltGridRow* line) const;
    TFltGridRow* CurrentRow() const;
    TFltField* CurrentField() const;
    // Makes the line current (committing the editor first).
    void SetCurrentLine(int row);
    int CurrentLine() const;
    TFltInplace* Editor() const { return editor_; }

    // Rebuilds the lines from the filter; Modified is cleared.
    void RebuildRows();
    // Hands the editor text to the current line when it differs; when the
    // field then shows another text (letter case aside), the editor shows
    // the field's text.
    void CommitEdit();
    // Reloads the editor from the current line (discards typing).
    void ReloadEditor();
    void ShowAllFields();
    // More than one top-level field is shown and editable by the user.
    bool HasSeveralVisibleFields() const;
    // The hint of the field under the point (viewport coordinates).
    QString GetHintAtCursor(const QPoint& pos) const;
    void BeginUpdate();
    void EndUpdate();
    bool Updating() const { return updateCount_ > 0; }

    // Switches the current line on or off (not for read-only fields).
    void ToggleCurrentField();
    // Expands or collapses a line.
    void ToggleExpanded(int row);
    // The grid's own key handling (the editor hands its keys here first);
    // true when the key was used.
    bool HandleKey(QKeyEvent* event);
    // Width of every cell button and check box.
    int ButtonWidth() const;
    // The glyph and clue-button areas of a title cell (viewport coordinates).
    QRect GlyphRect(int row) const;
    QRect ClueRect(int row) const;
    // Repaints a line's cells.
    void RepaintLine(int row);
    // The number of lines a page holds.
    int PageSize() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    void BuildRows(bool clearModified);
    void AddFieldRows(TFltField* field, int level);
    void Recount();
    void FieldChanged(TFltField* field);
    void FilterChanged();
    void PlaceEditor();
    void UpdateSizes();
    void ApplyStyleFont();
    void MoveTo(int row);

    TDBFlt* filter_ = nullptr;
    std::unique_ptr<TFltGridRows> rows_;
    std::vector<TFltGridRow*> visible_;
    TFltGridModel* model_;
    TFltInplace* editor_;
    QStringList editFields_;
    bool showIndicator_ = true;
    bool userStyle_ = false;
    int updateCount_ = 0;
    int previousRow_ = -1;
    bool moving_ = false;
    std::unique_ptr<TLwFontLink> fontLink_;
};

// Paints one cell of the grid (row: grid line, from 0).
void PaintFltGridCell(const TFltGrid* grid, QPainter* painter, const QRect& rect, int row, int column);
