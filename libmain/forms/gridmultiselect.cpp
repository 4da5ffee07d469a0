/*
 * Shows the rows of an in-memory selection that the window owns and lets the user delete from it.
 * The table is attached in the constructor, and its post and delete events refresh the actions and
 * menus. SetSelection fills it by copying another table and asks for new columns. Execute refuses
 * a selection that is not open. DoOperation carries out deletion itself and leaves the other codes
 * to the base.
 */
#include "libmain/forms/gridmultiselect.h"

#include "libmain/comp/ilwdbgrid.h"
#include "libmain/comp/listoperations.h"
#include "libmain/forms/gridmtmark.h"
#include "libmain/memtable/lwmultiselect.h"
#include "platform/exception.h"

#include <QAction>

#include <algorithm>

TGridMultiSelect::TGridMultiSelect(QWidget* parent) : TGridTools(parent), selection_(std::make_unique<TLwMultiSelect>())
{
    selection_->AfterPost = [this](TMTable&) { SelectionChanged(); };
    selection_->AfterDelete = [this](TMTable&) { SelectionChanged(); };
    KeepOpen = true;
    // Choosing is allowed on an open selection, even an empty one.
    SetActionTag(Button(QStringLiteral("BtnSelect")), 1005);
    TActionSet operations;
    operations.set(kOpAdd);
    operations.set(kOpDelete);
    operations.set(kOpSelect);
    SetOperations(operations);
    SetDataSet(selection_.get());
}

TGridMultiSelect::~TGridMultiSelect()
{
    // selection_ is destroyed before the base class is, so the table is detached while it still
    // exists.
    SetDataSet(nullptr);
}

void TGridMultiSelect::SetSelection(TMTable& source)
{
    selection_->Assign(source);
    SetRebuildColumns(true);
}

void TGridMultiSelect::GetColumnDefs(QStringList& lines)
{
    lines = MTableColumnDefs(*selection_);
}

void TGridMultiSelect::SelectionChanged()
{
    UpdateActions(true);
    UpdateMenus();
}

bool TGridMultiSelect::DoOperation(int code, QVariant& key)
{
    if (code != kOpDelete)
        return TGridTools::DoOperation(code, key);
    ILwDBGrid* grid = GetGrid();
    if (!HasRows())
        return false;
    if (!grid || grid->GetSelectedCount() == 0) {
        selection_->Delete();
    } else {
        // Rows go from the last position up, so the others keep theirs.
        QList<int> rows;
        // Bookmarks are turned into row numbers before the marks are cleared and before the first
        // delete; one that gives a negative row is passed over. Marked rows 1, 3 and 4 are deleted
        // as 4, 3, 1.
        for (int i = 0; i < grid->GetSelectedCount(); ++i) {
            const int row = selection_->BookmarkRow(grid->GetSelectedBookmark(i));
            if (row >= 0)
                rows << row;
        }
        grid->ClearSelection();
        std::sort(rows.begin(), rows.end(), std::greater<int>());
        for (int row : rows) {
            selection_->SetCurrentRow(row);
            selection_->Delete();
        }
    }
    DoChange();
    return false;
}

int TGridMultiSelect::Execute()
{
    if (!selection_->Active())
        throw Exception(QStringLiteral("MultiSelect not active"));
    const int result = TGridTools::Execute();
    // Only an accepted window turns 0 into -1; after any other close the base's result is passed
    // on unchanged.
    if (this->result() == QDialog::Accepted && result == 0)
        return -1;
    return result;
}

void TGridMultiSelect::ShowSetup()
{
    if (IsDataSetActive() && RebuildPending())
        DataSetOpened();
    TGridTools::ShowSetup();
}
