/*
 * Sums the numeric columns of a grid and shows the totals in a modal window. Show drives the work:
 * Prepare rebuilds items_ and hands each chosen row to AddRow, then Fill copies the items into the
 * window's own table before Execute runs it. The dataset must be open before Prepare, since the
 * items and their sums are built from its fields and rows.
 */
#include "libmain/forms/gridseltotsum.h"

#include "libmain/comp/gridexport.h"
#include "libmain/comp/ilwdbgrid.h"
#include "libmain/print/engine/waitcursor.h"
#include "platform/variant.h"

#include <QHash>

bool TCalcTotal::Prepare()
{
    // Starting from an empty list keeps a second Show from adding to the sums of the first.
    items_.clear();
    return true;
}

void TCalcTotal::AddRow(int row)
{
    Q_UNUSED(row);
}

QString TCalcTotal::Caption() const
{
    return QStringLiteral("Итоги (Отмечено %1 из %2)").arg(SelectedCount()).arg(RecordCount());
}

void TCalcTotal::Show()
{
    bool prepared = false;
    {
        // The inner block ends the wait cursor before the modal window opens, so only the
        // gathering runs under it.
        TWaitCursor wait;
        prepared = Prepare();
    }
    if (!prepared)
        return;
    TGridSelTotSum window;
    window.setWindowTitle(Caption());
    window.Fill(items_, NumberFormat);
    window.Execute();
}

int TCalcGridTotal::RecordCount() const
{
    const TLwDataSet* data = GridDataSet(grid_);
    return data && data->Active() ? data->RowCount() : 0;
}

int TCalcGridTotal::SelectedCount() const
{
    return grid_ ? grid_->GetSelectedCount() : 0;
}

bool TCalcGridTotal::Prepare()
{
    TCalcTotal::Prepare();
    const TLwDataSet* data = GridDataSet(grid_);
    // With no open dataset this still succeeds, leaving no items, and Show then opens an empty
    // list.
    if (!data || !data->Active())
        return true;
    QHash<int, TLwGridColumn*> shown;
    for (int i = 0; i < grid_->GetColumnCount(); ++i) {
        TLwGridColumn* column = grid_->GetColumn(i);
        const int field = grid_->GetColumnField(column);
        // Several columns can show one field; the first visible one is kept, so the field is
        // summed once under that column's caption. A negative field number means the column has no
        // field to sum.
        if (field >= 0 && grid_->GetColumnVisible(column) && !shown.contains(field))
            shown.insert(field, column);
    }
    // Walking the fields puts the items in dataset order, whatever order the columns stand in.
    for (int field = 0; field < data->FieldCount(); ++field) {
        TLwGridColumn* column = shown.value(field);
        if (!column || !IsNumericFieldType(data->FieldDataType(field)))
            continue;
        QString caption = grid_->GetColumnCaption(column);
        if (caption.isEmpty())
            caption = data->FieldLabel(field);
        items_.append({data->FieldName(field), caption, field, 0});
    }
    const bool marked = grid_->GetSelectedCount() >= 2;
    for (int row : GridRowsToWrite(grid_, marked, true))
        AddRow(row);
    return true;
}

void TCalcGridTotal::AddRow(int row)
{
    const TLwDataSet* data = GridDataSet(grid_);
    for (TCalcItem& item : items_) {
        const QVariant value = data->RowValue(row, item.Field);
        // Nulls add nothing: values 10, null and 2.5 give 12.5, and a column of nulls stays at 0.
        if (!VarIsEmptyOrNull(value))
            item.Value += VarToNumber(value);
    }
}

TGridSelTotSum::TGridSelTotSum(QWidget* parent) : TGridMTable(parent)
{
    setObjectName(QStringLiteral("GridSelTotSum"));
    setWindowTitle(QStringLiteral("Итоги"));
    TMTableField* name = table_.AddField(QStringLiteral("Name"), ftString, 100);
    name->SetDisplayLabel(QStringLiteral("Колонка"));
    name->SetDisplayWidth(30);
    TMTableField* value = table_.AddField(QStringLiteral("Value"), ftFloat);
    value->SetDisplayLabel(QStringLiteral("Сумма"));
    value->SetDisplayWidth(14);
    table_.SetDisplayFormat(QStringLiteral("Value"), QStringLiteral("#,##0.###"));
    // Nothing to add, change or delete: the sums are the grid's.
    SetOperations(TActionSet());
    SetDataSet(&table_);
    resize(420, 260);
}

void TGridSelTotSum::Fill(const QList<TCalcItem>& items, const QString& format)
{
    table_.Close();
    table_.SetDisplayFormat(QStringLiteral("Value"), format);
    table_.Open();
    for (const TCalcItem& item : items) {
        table_.Append();
        table_.FieldByName(QStringLiteral("Name")).SetValue(item.Caption);
        table_.FieldByName(QStringLiteral("Value")).SetValue(item.Value);
        table_.Post();
    }
    table_.First();
}
