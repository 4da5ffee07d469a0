/*
 * Feeds a Qt table view from a dataset: a request for a cell asks the dataset for that row's text
 * at that moment. Signals of the data source lead to a model reset, in which default columns are
 * rebuilt and column names are matched to field numbers again. Column changes take a similar route
 * through ResetColumns, which an update bracket can hold back. Edits travel the other way, from
 * setData into the dataset. DataActive is checked before rows are touched, as the source or
 * dataset may be missing or closed.
 */
#include "libmain/comp/lwdbgridmodel.h"

#include "libmain/data/datasource.h"
#include "platform/dialogs.h"
#include "platform/exception.h"

#include <QFontMetrics>

TLwDBGridModel::TLwDBGridModel(QObject* parent) : QAbstractTableModel(parent)
{}

TLwDataSet* TLwDBGridModel::DataSet() const
{
    // source_ is a QPointer, so a destroyed source reads as null here instead of dangling.
    return source_ ? source_->DataSet() : nullptr;
}

bool TLwDBGridModel::DataActive() const
{
    return source_ && source_->Enabled() && DataSet() && DataSet()->Active();
}

void TLwDBGridModel::SetDataSource(TLwDataSource* source)
{
    if (source == source_)
        return;
    for (const auto& c : connections_)
        disconnect(c);
    connections_.clear();
    source_ = source;
    if (source_) {
        // These signals can mean other fields as well as other rows, so they lead to a full reset;
        // a change to one row only repaints that row.
        for (auto signal : {&TLwDataSource::opened, &TLwDataSource::closed, &TLwDataSource::dataChanged,
                            &TLwDataSource::dataSetReplaced})
            connections_ << connect(source_, signal, this, &TLwDBGridModel::ResetRows);
        connections_ << connect(source_, &TLwDataSource::rowChanged, this, [this](int row) {
            if (row >= 0 && row < rowCount())
                emit dataChanged(index(row, 0), index(row, columnCount() - 1));
        });
    }
    ResetRows();
}

void TLwDBGridModel::ResetRows()
{
    // Columns and field numbers change between begin and end, so an attached view never reads a
    // half-built state. columnsReset goes out before rowsReset, and both after the reset is
    // complete.
    beginResetModel();
    if (defaultColumns_)
        BuildDefaultColumns();
    ResolveFields();
    endResetModel();
    if (defaultColumns_)
        emit columnsReset();
    emit rowsReset();
}

void TLwDBGridModel::ResolveFields()
{
    TLwDataSet* data = DataActive() ? DataSet() : nullptr;
    for (auto& column : columns_)
        column->field = data ? data->FieldIndex(column->fieldName) : -1;
}

void TLwDBGridModel::BuildDefaultColumns()
{
    columns_.clear();
    TLwDataSet* data = DataActive() ? DataSet() : nullptr;
    if (!data)
        return;
    for (int field = 0; field < data->FieldCount(); ++field) {
        auto column = std::make_unique<TLwDBGridColumn>();
        column->fieldName = data->FieldName(field);
        column->caption = data->FieldLabel(field);
        columns_.push_back(std::move(column));
    }
}

Qt::Alignment TLwDBGridModel::ColumnAlignment(const TLwDBGridColumn& column) const
{
    // A column with only a vertical flag, say AlignVCenter, has no horizontal bits and still
    // follows its field: right for a numeric field, left otherwise.
    if (column.alignment & Qt::AlignHorizontal_Mask)
        return column.alignment;
    const bool number = column.field >= 0 && DataActive() && IsNumericFieldType(DataSet()->FieldDataType(column.field));
    return number ? Qt::AlignRight : Qt::AlignLeft;
}

TLwDBGridColumn* TLwDBGridModel::Column(int index) const
{
    return index >= 0 && index < ColumnCount() ? columns_[index].get() : nullptr;
}

int TLwDBGridModel::IndexOf(const TLwGridColumn* column) const
{
    for (int i = 0; i < ColumnCount(); ++i)
        if (columns_[i].get() == column)
            return i;
    return -1;
}

void TLwDBGridModel::ResetColumns()
{
    if (columnsUpdate_ > 0) {
        columnsDirty_ = true;
        return;
    }
    columnsDirty_ = false;
    beginResetModel();
    // Default columns are built only when the list is empty, as after ClearColumns. A list
    // reordered by MoveColumn keeps its new order until ResetRows builds it afresh.
    if (defaultColumns_ && columns_.empty())
        BuildDefaultColumns();
    ResolveFields();
    endResetModel();
    emit columnsReset();
}

TLwDBGridColumn* TLwDBGridModel::AddColumn()
{
    // The first explicit column ends the default set: with five default columns shown, one call
    // leaves one column, not six.
    if (defaultColumns_)
        columns_.clear();
    defaultColumns_ = false;
    columns_.push_back(std::make_unique<TLwDBGridColumn>());
    ResetColumns();
    return columns_.back().get();
}

void TLwDBGridModel::ClearColumns()
{
    columns_.clear();
    defaultColumns_ = true;
    ResetColumns();
}

void TLwDBGridModel::MoveColumn(int from, int to)
{
    if (from < 0 || from >= ColumnCount() || to < 0 || to >= ColumnCount() || from == to)
        return;
    auto column = std::move(columns_[from]);
    columns_.erase(columns_.begin() + from);
    // The target is the final position, counted after the removal: moving 0 to 2 in A B C D gives
    // B C D, then B C A D.
    columns_.insert(columns_.begin() + to, std::move(column));
    ResetColumns();
}

void TLwDBGridModel::EndColumnsUpdate()
{
    // Brackets nest; only the outermost end resets, and only if something changed meanwhile. An
    // end without a begin is ignored, so the counter never drops below zero.
    if (columnsUpdate_ > 0 && --columnsUpdate_ == 0 && columnsDirty_)
        ResetColumns();
}

void TLwDBGridModel::ColumnChanged(int index)
{
    if (columnsUpdate_ > 0) {
        columnsDirty_ = true;
        return;
    }
    if (TLwDBGridColumn* column = Column(index)) {
        TLwDataSet* data = DataActive() ? DataSet() : nullptr;
        column->field = data ? data->FieldIndex(column->fieldName) : -1;
        emit headerDataChanged(Qt::Horizontal, index, index);
        // With no rows the last index would be row -1, so there is nothing to announce.
        if (rowCount() > 0)
            emit dataChanged(this->index(0, index), this->index(rowCount() - 1, index));
    }
}

int TLwDBGridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() || !DataActive() ? 0 : DataSet()->RowCount();
}

int TLwDBGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount();
}

QVariant TLwDBGridModel::data(const QModelIndex& index, int role) const
{
    const TLwDBGridColumn* column = Column(index.column());
    if (!column || !DataActive())
        return QVariant();
    if (column->checkBox) {
        if (role == Qt::CheckStateRole) {
            // The text is trimmed first, so a 0 with blanks around it still leaves the box empty,
            // while 1 or x ticks it. A column without a field is unticked.
            const QString text =
                column->field >= 0 ? DataSet()->RowText(index.row(), column->field).trimmed() : QString();
            const bool ticked = !text.isEmpty() && text != u'0';
            return ticked ? Qt::Checked : Qt::Unchecked;
        }
        if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
            return QVariant();
    }
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
    case Qt::EditRole: // the editor starts from the text the user sees
        return column->field >= 0 ? DataSet()->RowText(index.row(), column->field) : QString();
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(ColumnAlignment(*column) | Qt::AlignVCenter);
    case Qt::ForegroundRole:
        // An empty QVariant leaves the colour to the view's palette; only a colour set on the
        // column overrides it.
        return column->textColor == clWindowText ? QVariant() : QVariant(ToQColor(column->textColor));
    case Qt::BackgroundRole:
        return column->color == clWindow ? QVariant() : QVariant(ToQColor(column->color));
    default:
        return QVariant();
    }
}

QVariant TLwDBGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal) {
        const TLwDBGridColumn* column = Column(section);
        if (!column)
            return QVariant();
        if (role == Qt::DisplayRole)
            return column->caption;
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(titleAlignment_);
        return QVariant();
    }
    return QVariant();
}

void TLwDBGridModel::SetTitleAlignment(Qt::Alignment alignment)
{
    if (alignment == titleAlignment_)
        return;
    titleAlignment_ = alignment;
    if (!columns_.empty())
        emit headerDataChanged(Qt::Horizontal, 0, int(columns_.size()) - 1);
}

bool TLwDBGridModel::CanEditCell(const QModelIndex& index) const
{
    const TLwDBGridColumn* column = Column(index.column());
    // DataActive stands before CanModify because it guarantees that DataSet is not null.
    return editable_ && column && !column->readOnly && column->field >= 0 && DataActive() && DataSet()->CanModify()
           && index.row() >= 0 && index.row() < rowCount();
}

Qt::ItemFlags TLwDBGridModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags result = QAbstractTableModel::flags(index);
    if (CanEditCell(index))
        result |= Qt::ItemIsEditable;
    return result;
}

bool TLwDBGridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // Checked again because setData can be called directly, without the view having asked flags.
    if (role != Qt::EditRole || !CanEditCell(index))
        return false;
    try {
        DataSet()->SetRowValue(index.row(), Column(index.column())->field, value);
    } catch (const Exception& e) {
        ShowError(e.Message());
        return false;
    }
    emit dataChanged(index, index);
    return true;
}
