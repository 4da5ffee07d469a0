#pragma once

#include "libmain/comp/lwcolor.h"
#include "libmain/data/dataset.h"

#include <QFont>
#include <QRect>
#include <QString>

class QObject;
class QWidget;
class TLwDataSource;

// A column of a grid as the grid interface hands it out: the grid's own
// column object, only ever given back to the same grid's interface.
class TLwGridColumn {
public:
    virtual ~TLwGridColumn() = default;
};

// What the windows, templates, exports and printing use of a grid without
// knowing which grid it is. Fields are named by their index in the data
// source's dataset (-1: no field). Operations taking a column throw
// Exception "Invalid class typecast" for a column of another grid class.
// Header sections exist only in grids with banded headers; the defaults
// answer as a grid without them does.
class ILwDBGrid {
public:
    virtual ~ILwDBGrid() = default;

    virtual QWidget* GetControl() const = 0;
    virtual QObject* GetOwnerComponent() const = 0;
    virtual QString GetName() const = 0;
    virtual QFont GetTitleFont() const = 0;
    virtual QFont GetFont() const = 0;
    // The columns are the automatic ones made from the dataset.
    virtual bool GetDefaultColumns() const = 0;
    virtual TLwDataSource* GetDataSource() const = 0;
    virtual void SetDataSource(TLwDataSource* source) = 0;
    virtual bool GetAllowEdit() const = 0;
    virtual void SetAllowEdit(bool on) = 0;
    // Whole-row cursor.
    virtual bool GetRowSelect() const = 0;
    virtual void SetRowSelect(bool on) = 0;
    virtual QString GetSubType() const = 0;
    virtual void SetSubType(const QString& subType) = 0;
    virtual int GetSelectedIndex() const = 0;
    virtual void SetSelectedIndex(int index) = 0;
    virtual int GetSelectedField() const = 0;
    virtual void SetSelectedField(int field) = 0;
    virtual int GetFieldCount() const = 0;
    // The dataset field of the index'th field the grid shows.
    virtual int GetField(int index) const = 0;

    virtual int GetColumnCount() const = 0;
    virtual TLwGridColumn* GetColumn(int index) const = 0;
    virtual int GetColumnField(TLwGridColumn* column) const = 0;
    virtual QString GetColumnFieldName(TLwGridColumn* column) const = 0;
    virtual void SetColumnFieldName(TLwGridColumn* column, const QString& name) = 0;
    virtual QString GetColumnCaption(TLwGridColumn* column) const = 0;
    virtual void SetColumnCaption(TLwGridColumn* column, const QString& text) = 0;
    virtual bool GetColumnVisible(TLwGridColumn* column) const = 0;
    virtual void SetColumnVisible(TLwGridColumn* column, bool on) = 0;
    virtual Qt::Alignment GetColumnAlignment(TLwGridColumn* column) const = 0;
    virtual void SetColumnAlignment(TLwGridColumn* column, Qt::Alignment alignment) = 0;
    virtual bool GetColumnWordWrap(TLwGridColumn* column) const = 0;
    virtual int GetColumnWidth(TLwGridColumn* column) const = 0;
    virtual void SetColumnWidth(TLwGridColumn* column, int width) = 0;
    virtual int GetColumnDefaultWidth(TLwGridColumn* column) const = 0;
    virtual void SetColumnTextColor(TLwGridColumn* column, TColor color) = 0;
    virtual TColor GetColumnTextColor(TLwGridColumn* column) const = 0;
    virtual void SetColumnColor(TLwGridColumn* column, TColor color) = 0;
    virtual TColor GetColumnColor(TLwGridColumn* column) const = 0;
    // Position of the column among the columns; moving it shifts the others.
    virtual int GetColumnIndex(TLwGridColumn* column) const = 0;
    virtual void SetColumnIndex(TLwGridColumn* column, int index) = 0;

    virtual int GetHeaderSectionHeight() const { return 0; }
    virtual int GetHeaderStripCount() const { return 1; }

    virtual int GetRowHeight() const = 0;
    // What a cell of the row shows where the list shows it otherwise than
    // its field's text in the grid's font (group rows in bold, a list of
    // values one a line): text and font are given and the answer is true.
    // Columns are fitted to what their cells show.
    virtual bool GetCellLook(int /*row*/, TLwGridColumn* /*column*/, QString& /*text*/, QFont& /*font*/) const
    {
        return false;
    }
    // Marked rows, in the order they were marked.
    virtual int GetSelectedCount() const = 0;
    virtual TBookmark GetSelectedBookmark(int index) const = 0;
    virtual bool GetCurrentRowSelected() const = 0;
    virtual void SetCurrentRowSelected(bool on) = 0;
    // Paint lock; the calls nest.
    virtual void BeginUpdate() = 0;
    virtual void EndUpdate() = 0;
    virtual void ClearSelection() = 0;
    // Removes the marked rows from the dataset, where the dataset can.
    virtual void DeleteSelected() = 0;
    virtual void BeginColumnsUpdate() = 0;
    virtual void EndColumnsUpdate() = 0;
    virtual void ClearColumns() = 0;
    virtual TLwGridColumn* AddColumn() = 0;
};

// What a grid widget derives from so that SupportsGridView finds its
// interface; the interface object belongs to the grid.
class ILwDBGridProvider {
public:
    virtual ~ILwDBGridProvider() = default;
    virtual ILwDBGrid* GridInterface() = 0;
};

// The grid interface of a widget, or nullptr when it is not a grid.
ILwDBGrid* SupportsGridView(QObject* component);

// The operations below accept a null grid and then answer the empty answer.

// Average character width of the grid's font: width of "Woqi" div 4; 10
// without a grid.
int GridAvgCharWidth(const ILwDBGrid* grid);
// Pixels a column needs to show the caption whole in the grid's title font
// made bold (each line of a caption of several lines), with the title's
// margins; 0 without a grid.
int GridTitleWidth(const ILwDBGrid* grid, const QString& caption);
// The first column whose field name equals name, case ignored.
TLwGridColumn* FindColumnByFieldName(const ILwDBGrid* grid, const QString& name);
// The column caption of a dataset field shown by a column, else its label.
QString GetFieldCaption(const ILwDBGrid* grid, int field);
bool GetFieldColumnVisible(const ILwDBGrid* grid, int field);
// Columns rebuilt from the dataset: one per field, caption the field's
// label, width its size in average characters.
void BuildGridViewColumns(ILwDBGrid* grid);
int VisibleColumnCount(const ILwDBGrid* grid);

// The dataset of the grid's data source, or nullptr.
TLwDataSet* GridDataSet(const ILwDBGrid* grid);
