/*
 * Builds a sort order from the columns of a grid over a memory table and sorts the rows in place.
 * Opening the data set rebuilds the order and then sorts; the sort operation sorts again with the
 * order the user has set. The order passes through the user's settings at each rebuild, so
 * SaveToIni, SetFields and LoadFromIni must keep this sequence.
 */
#include "libmain/forms/gridmtable.h"

#include "libmain/comp/ilwdbgrid.h"
#include "libmain/comp/listoperations.h"
#include "libmain/db/sortorder.h"
#include "libmain/forms/gridmtmark.h"
#include "libmain/memtable/mtable.h"
#include "libmain/settings/lwinifile.h"

#include <QAction>
#include <QMenu>

TGridMTable::TGridMTable(QWidget* parent) : TGridTools(parent)
{
    setWindowTitle(QStringLiteral("GridMTable"));
    SetActionTag(Button(QStringLiteral("BtnSort")), 1010);
    Order().AutoSave = true;
    for (const char* name : {"nDelCol", "nAllCol"})
        if (QAction* item = PopupMenu()->findChild<QAction*>(QLatin1String(name)))
            connect(item, &QAction::triggered, this, &TGridMTable::RebuildOrderFromGrid);
    CollectOperations();
}

void TGridMTable::GetColumnDefs(QStringList& lines)
{
    // Another kind of data set, or none, leaves the list of columns empty.
    const auto* table = dynamic_cast<const TMTable*>(GetDataSet());
    lines = table ? MTableColumnDefs(*table) : QStringList();
}

void TGridMTable::RebuildOrderFromGrid()
{
    // With AutoSave off or no user settings, the fields are replaced and nothing is restored.
    TLwIniFile* ini = Order().AutoSave ? UserSettings() : nullptr;
    if (ini)
        Order().SaveToIni(*ini);
    QStringList lines;
    ILwDBGrid* grid = GetGrid();
    if (grid && IsDataSetActive())
        for (int i = 0; i < grid->GetColumnCount(); ++i) {
            TLwGridColumn* column = grid->GetColumn(i);
            const QString field = grid->GetColumnFieldName(column);
            // An item has the form "caption;field". Columns without a field name or without a
            // field in the data set cannot be sorted by and are left out.
            if (!field.isEmpty() && grid->GetColumnField(column) >= 0)
                lines << grid->GetColumnCaption(column) + u';' + field;
        }
    Order().SetFields(lines);
    // The user's order survives the rebuild.
    if (ini)
        Order().LoadFromIni(*ini);
}

void TGridMTable::DataSetOpened()
{
    TGridTools::DataSetOpened();
    if (!IsDataSetActive())
        return;
    RebuildOrderFromGrid();
    SortInMemory();
}

bool TGridMTable::DoAction(int code)
{
    const bool result = TGridTools::DoAction(code);
    if (result && code == kOpSort) {
        SortInMemory();
        // The result turns false although the operation succeeded, because the rows have been
        // sorted here already.
        return false;
    }
    return result;
}

// Remembers the current row by value, sorts, and looks the row up again, since its position
// changes with the sort. An empty table gives no key, and then the first row stays current.
void TGridMTable::SortInMemory()
{
    auto* table = dynamic_cast<TMTable*>(GetDataSet());
    if (!table || !table->Active())
        return;
    // The row is found again by its key, or by all its values without one.
    QString keyFields = GetKeyFieldName();
    keyFields.replace(u',', u';');
    QVariant key;
    if (!table->IsEmpty()) {
        if (keyFields.trimmed().isEmpty()) {
            QStringList names;
            QVariantList values;
            // Without key fields, the values of the non-blob data fields stand for the row; rows
            // equal in all of them cannot be told apart.
            for (int i = 0; i < table->FieldCount(); ++i)
                if (table->Field(i)->FieldKind() == TFieldKind::Data && !table->Field(i)->IsBlob()) {
                    names << table->Field(i)->FieldName();
                    values << table->Field(i)->Value();
                }
            keyFields = names.join(u';');
            // One field is looked up by its bare value, several by a list in the order of the
            // names.
            key = values.size() == 1 ? values.first() : QVariant(values);
        } else {
            key = table->FieldValues(keyFields);
        }
    }
    if (ILwDBGrid* grid = GetGrid())
        grid->ClearSelection();
    // The memory table sorts one way for all its fields: the first item's
    // direction decides.
    QStringList fields;
    bool descending = false;
    // An order by field A descending and then field B ascending gives the fields "A,B" and
    // descending = true; the direction of B is dropped.
    for (QString item : GetOrderBy().split(u',', Qt::SkipEmptyParts)) {
        item = item.trimmed();
        bool desc = false;
        SplitDesc(item, desc);
        if (fields.isEmpty())
            descending = desc;
        fields << item;
    }
    // Set for an empty order too, which clears the index fields; the rows are then not sorted.
    table->SetIndexFields(fields.join(u','));
    if (!fields.isEmpty()) {
        table->SetDescendingSort(descending);
        MTableSort(*table);
        table->DataChanged();
    }
    table->First();
    if (!keyFields.isEmpty() && key.isValid())
        table->Locate(keyFields, key, 0);
}

void TGridMTable::ShowSetup()
{
    if (IsDataSetActive() && RebuildPending())
        DataSetOpened();
    TGridTools::ShowSetup();
}
