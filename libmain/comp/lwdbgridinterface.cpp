/*
 * Forwards calls made through the grid interface to one data grid: those about the current cell,
 * marks and painting go to the grid, those about columns to its model. Columns travel as opaque
 * TLwGridColumn pointers, and Col turns one back into the model's own type before its data is read
 * or written. Setters of a column's look write the value first and then call Changed, which tells
 * the model and brings the view's section in line. A batch of column changes belongs between
 * BeginColumnsUpdate and EndColumnsUpdate, because Changed then leaves the view alone.
 */
#include "libmain/comp/lwdbgridinterface.h"

#include "libmain/comp/lwdbgrid.h"
#include "libmain/comp/lwdbgridmodel.h"
#include "libmain/data/datasource.h"
#include "platform/exception.h"

#include <QMdiSubWindow>

QWidget* TLwDBGridInterface::GetControl() const
{
    return grid_;
}

QObject* TLwDBGridInterface::GetOwnerComponent() const
{
    // The list's own window, also where it lives in a frame's area: the
    // frame is the window of every list inside it, and the lists would keep
    // their columns in one section of the settings, each reading another's.
    QWidget* owner = grid_;
    // Stops one level below a QMdiSubWindow, so the result is the widget placed in the subwindow
    // and not the subwindow itself. A grid without a parent is its own window and is returned as
    // is.
    while (!owner->isWindow() && owner->parentWidget() && !qobject_cast<QMdiSubWindow*>(owner->parentWidget()))
        owner = owner->parentWidget();
    return owner;
}

QString TLwDBGridInterface::GetName() const
{
    return grid_->objectName();
}

QFont TLwDBGridInterface::GetTitleFont() const
{
    return grid_->horizontalHeader()->font();
}

QFont TLwDBGridInterface::GetFont() const
{
    return grid_->font();
}

bool TLwDBGridInterface::GetDefaultColumns() const
{
    return Model()->DefaultColumns();
}

TLwDataSource* TLwDBGridInterface::GetDataSource() const
{
    return grid_->DataSource();
}

void TLwDBGridInterface::SetDataSource(TLwDataSource* source)
{
    grid_->SetDataSource(source);
}

bool TLwDBGridInterface::GetAllowEdit() const
{
    return grid_->AllowEdit();
}

void TLwDBGridInterface::SetAllowEdit(bool on)
{
    grid_->SetAllowEdit(on);
}

bool TLwDBGridInterface::GetRowSelect() const
{
    return grid_->RowSelect();
}

void TLwDBGridInterface::SetRowSelect(bool on)
{
    grid_->SetRowSelect(on);
}

QString TLwDBGridInterface::GetSubType() const
{
    return grid_->SubType;
}

void TLwDBGridInterface::SetSubType(const QString& subType)
{
    grid_->SubType = subType;
}

int TLwDBGridInterface::GetSelectedIndex() const
{
    return grid_->CurrentColumn();
}

void TLwDBGridInterface::SetSelectedIndex(int index)
{
    grid_->SetCurrentColumn(index);
}

int TLwDBGridInterface::GetSelectedField() const
{
    return grid_->SelectedField();
}

void TLwDBGridInterface::SetSelectedField(int field)
{
    // Takes the first column bound to the field; when none is, the current column stays. The test
    // for field >= 0 matters because unbound columns hold a negative field, and asking for -1
    // would otherwise select one of them.
    for (int i = 0; i < Model()->ColumnCount(); ++i)
        if (Model()->Column(i)->field == field && field >= 0) {
            grid_->SetCurrentColumn(i);
            return;
        }
}

// Counts only columns bound to a field, so it can be less than GetColumnCount. It is the upper
// bound for the index of GetField.
int TLwDBGridInterface::GetFieldCount() const
{
    int count = 0;
    for (int i = 0; i < Model()->ColumnCount(); ++i)
        count += Model()->Column(i)->field >= 0 ? 1 : 0;
    return count;
}

int TLwDBGridInterface::GetField(int index) const
{
    // The index counts bound columns only: && skips the decrement for an unbound one. With fields
    // 3, -1, 5, GetField(1) passes 3 (index drops to 0), skips -1 and returns 5. A negative or too
    // large index ends in -1.
    for (int i = 0; i < Model()->ColumnCount(); ++i)
        if (Model()->Column(i)->field >= 0 && index-- == 0)
            return Model()->Column(i)->field;
    return -1;
}

int TLwDBGridInterface::GetColumnCount() const
{
    return Model()->ColumnCount();
}

TLwGridColumn* TLwDBGridInterface::GetColumn(int index) const
{
    return Model()->Column(index);
}

int TLwDBGridInterface::GetColumnField(TLwGridColumn* column) const
{
    return Col(column)->field;
}

QString TLwDBGridInterface::GetColumnFieldName(TLwGridColumn* column) const
{
    return Col(column)->fieldName;
}

void TLwDBGridInterface::SetColumnFieldName(TLwGridColumn* column, const QString& name)
{
    Col(column)->fieldName = name;
    Changed(column);
}

QString TLwDBGridInterface::GetColumnCaption(TLwGridColumn* column) const
{
    return Col(column)->caption;
}

void TLwDBGridInterface::SetColumnCaption(TLwGridColumn* column, const QString& text)
{
    Col(column)->caption = text;
    Changed(column);
}

bool TLwDBGridInterface::GetColumnVisible(TLwGridColumn* column) const
{
    return Col(column)->visible;
}

void TLwDBGridInterface::SetColumnVisible(TLwGridColumn* column, bool on)
{
    Col(column)->visible = on;
    Changed(column);
}

Qt::Alignment TLwDBGridInterface::GetColumnAlignment(TLwGridColumn* column) const
{
    // The model works out the alignment from the column, so the answer need not be the value last
    // stored by SetColumnAlignment.
    return grid_->GridModel()->ColumnAlignment(*Col(column));
}

void TLwDBGridInterface::SetColumnAlignment(TLwGridColumn* column, Qt::Alignment alignment)
{
    Col(column)->alignment = alignment;
    Changed(column);
}

bool TLwDBGridInterface::GetColumnWordWrap(TLwGridColumn*) const
{
    return false;
}

int TLwDBGridInterface::GetColumnWidth(TLwGridColumn* column) const
{
    return Col(column)->width;
}

void TLwDBGridInterface::SetColumnWidth(TLwGridColumn* column, int width)
{
    Col(column)->width = width;
    Changed(column);
}

int TLwDBGridInterface::GetColumnDefaultWidth(TLwGridColumn* column) const
{
    return Col(column)->defaultWidth;
}

void TLwDBGridInterface::SetColumnTextColor(TLwGridColumn* column, TColor color)
{
    Col(column)->textColor = color;
    Changed(column);
}

TColor TLwDBGridInterface::GetColumnTextColor(TLwGridColumn* column) const
{
    return Col(column)->textColor;
}

void TLwDBGridInterface::SetColumnColor(TLwGridColumn* column, TColor color)
{
    Col(column)->color = color;
    Changed(column);
}

TColor TLwDBGridInterface::GetColumnColor(TLwGridColumn* column) const
{
    return Col(column)->color;
}

int TLwDBGridInterface::GetColumnIndex(TLwGridColumn* column) const
{
    return Model()->IndexOf(Col(column));
}

void TLwDBGridInterface::SetColumnIndex(TLwGridColumn* column, int index)
{
    // Moving goes straight to the model without Changed, as no property of the column itself is
    // altered.
    Model()->MoveColumn(Model()->IndexOf(Col(column)), index);
}

int TLwDBGridInterface::GetRowHeight() const
{
    return grid_->RowHeight();
}

bool TLwDBGridInterface::GetCellLook(int row, TLwGridColumn* column, QString& text, QFont& font) const
{
    // Looks the column up directly and not through Col, so a column that is not in the model gives
    // false here instead of an exception.
    const int index = grid_->GridModel()->IndexOf(column);
    return index >= 0 && grid_->CellLook(row, index, text, font);
}

int TLwDBGridInterface::GetSelectedCount() const
{
    return static_cast<int>(grid_->Marks().size());
}

TBookmark TLwDBGridInterface::GetSelectedBookmark(int index) const
{
    // An index outside the marks gives a default bookmark. Marks come in the order they were made,
    // not in row order.
    return index >= 0 && index < grid_->Marks().size() ? TBookmark(grid_->Marks()[index]) : TBookmark();
}

bool TLwDBGridInterface::GetCurrentRowSelected() const
{
    return grid_->IsCurrentRowMarked();
}

void TLwDBGridInterface::SetCurrentRowSelected(bool on)
{
    grid_->SetCurrentRowMarked(on);
}

void TLwDBGridInterface::BeginUpdate()
{
    // Locks are counted, so calls may nest, and each needs its own EndUpdate before painting
    // resumes.
    grid_->LockPaint();
}

void TLwDBGridInterface::EndUpdate()
{
    grid_->UnlockPaint();
}

void TLwDBGridInterface::ClearSelection()
{
    grid_->ClearMarks();
}

void TLwDBGridInterface::DeleteSelected()
{
    grid_->ClearMarks();
}

void TLwDBGridInterface::BeginColumnsUpdate()
{
    Model()->BeginColumnsUpdate();
}

void TLwDBGridInterface::EndColumnsUpdate()
{
    Model()->EndColumnsUpdate();
}

void TLwDBGridInterface::ClearColumns()
{
    Model()->ClearColumns();
}

TLwGridColumn* TLwDBGridInterface::AddColumn()
{
    return Model()->AddColumn();
}

TLwDBGridModel* TLwDBGridInterface::Model() const
{
    return grid_->GridModel();
}

TLwDBGridColumn* TLwDBGridInterface::Col(TLwGridColumn* column) const
{
    // The cast gives null for a null pointer or another column type, and IndexOf turns down a
    // column of another grid's model. Callers can therefore use the result unchecked.
    auto* c = dynamic_cast<TLwDBGridColumn*>(column);
    if (!c || Model()->IndexOf(c) < 0)
        throw Exception(QStringLiteral("Invalid class typecast"));
    return c;
}

void TLwDBGridInterface::Changed(TLwGridColumn* column)
{
    const int index = Model()->IndexOf(column);
    Model()->ColumnChanged(index);
    // The model has already been told at this point; only the work on the view's section is
    // skipped during a batch.
    if (Model()->InColumnsUpdate())
        return;
    const TLwDBGridColumn* c = Model()->Column(index);
    // Showing a section gives it back its old size and reports that as a
    // resize, which would overwrite the column's own width: keep it.
    const int width = c->width;
    // A width of 0 or less hides the section too, while the column's visible flag stays as it was.
    // A visible column set to width 0 vanishes, and setting it to 80 later shows it again at 80.
    grid_->setColumnHidden(index, !c->visible || width <= 0);
    if (c->visible && width > 0 && grid_->columnWidth(index) != width)
        grid_->setColumnWidth(index, width);
}
