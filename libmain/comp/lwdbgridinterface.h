/*
 * Lets code that knows only ILwDBGrid read and change a data grid: its source, fields, columns,
 * row selection and editing switches. Calls arrive as virtual methods on an object that holds a
 * pointer to the grid, with Model and Col as helpers for the grid's model and its own column type.
 * Columns are looked up by index and then passed around as TLwGridColumn pointers. A subclass can
 * replace single answers and inherit the rest.
 */
#pragma once

#include "libmain/comp/ilwdbgrid.h"

class TLwDBGrid;
class TLwDBGridColumn;
class TLwDBGridModel;

// The grid interface of the data grid, owned by the grid. The grid view
// answers some operations otherwise and derives from it.
class TLwDBGridInterface : public ILwDBGrid {
public:
    // Only stores the pointer, so the object can be built while the grid's own constructor is
    // still running, as the grid view does.
    explicit TLwDBGridInterface(TLwDBGrid* grid) : grid_(grid) {}

    QWidget* GetControl() const override;
    QObject* GetOwnerComponent() const override;
    QString GetName() const override;
    QFont GetTitleFont() const override;
    QFont GetFont() const override;
    bool GetDefaultColumns() const override;
    TLwDataSource* GetDataSource() const override;
    void SetDataSource(TLwDataSource* source) override;
    bool GetAllowEdit() const override;
    void SetAllowEdit(bool on) override;
    bool GetRowSelect() const override;
    void SetRowSelect(bool on) override;
    QString GetSubType() const override;
    void SetSubType(const QString& subType) override;
    int GetSelectedIndex() const override;
    void SetSelectedIndex(int index) override;
    int GetSelectedField() const override;
    void SetSelectedField(int field) override;
    int GetFieldCount() const override;
    int GetField(int index) const override;

    int GetColumnCount() const override;
    // The model keeps each column in its own heap object, so a column's address survives a move.
    // ClearColumns and a rebuild of the default columns destroy the objects, and pointers kept
    // from before must be dropped.
    TLwGridColumn* GetColumn(int index) const override;
    int GetColumnField(TLwGridColumn* column) const override;
    QString GetColumnFieldName(TLwGridColumn* column) const override;
    void SetColumnFieldName(TLwGridColumn* column, const QString& name) override;
    QString GetColumnCaption(TLwGridColumn* column) const override;
    void SetColumnCaption(TLwGridColumn* column, const QString& text) override;
    bool GetColumnVisible(TLwGridColumn* column) const override;
    void SetColumnVisible(TLwGridColumn* column, bool on) override;
    Qt::Alignment GetColumnAlignment(TLwGridColumn* column) const override;
    void SetColumnAlignment(TLwGridColumn* column, Qt::Alignment alignment) override;
    bool GetColumnWordWrap(TLwGridColumn*) const override;
    int GetColumnWidth(TLwGridColumn* column) const override;
    void SetColumnWidth(TLwGridColumn* column, int width) override;
    int GetColumnDefaultWidth(TLwGridColumn* column) const override;
    void SetColumnTextColor(TLwGridColumn* column, TColor color) override;
    TColor GetColumnTextColor(TLwGridColumn* column) const override;
    void SetColumnColor(TLwGridColumn* column, TColor color) override;
    TColor GetColumnColor(TLwGridColumn* column) const override;
    int GetColumnIndex(TLwGridColumn* column) const override;
    void SetColumnIndex(TLwGridColumn* column, int index) override;

    int GetRowHeight() const override;
    bool GetCellLook(int row, TLwGridColumn* column, QString& text, QFont& font) const override;
    int GetSelectedCount() const override;
    // TBookmark may be empty; test it before taking its value.
    TBookmark GetSelectedBookmark(int index) const override;
    bool GetCurrentRowSelected() const override;
    void SetCurrentRowSelected(bool on) override;
    void BeginUpdate() override;
    void EndUpdate() override;
    void ClearSelection() override;
    // The datasets of the lists are read-only results: the rows go from the
    // database, and the list is read again.
    void DeleteSelected() override;
    void BeginColumnsUpdate() override;
    void EndColumnsUpdate() override;
    void ClearColumns() override;
    TLwGridColumn* AddColumn() override;

protected:
    TLwDBGridModel* Model() const;
    // Turns the general column pointer into the grid's own type. It is protected so that overrides
    // in a derived interface can use it, as the grid view does to read wordWrap.
    TLwDBGridColumn* Col(TLwGridColumn* column) const;
    void Changed(TLwGridColumn* column);

    TLwDBGrid* grid_;
};
