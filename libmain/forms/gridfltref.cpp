/*
 * Feeds a multiple-selection list docked in a properties window, and carries the user's changes
 * back to the filter field. ShowSelection binds the list to one field's selection and opens or
 * refreshes it. Each later change arrives in DoChange, which reaches the field through the host
 * window's current row. InstallFltSelectionList registers the maker that builds the list.
 */
#include "libmain/forms/gridfltref.h"

#include "libmain/comp/listoperations.h"
#include "libmain/filter/fltselect.h"
#include "libmain/filter/gui/fltgrid.h"
#include "libmain/filter/gui/formfltrow.h"
#include "libmain/memtable/lwmultiselect.h"

#include <QApplication>
#include <QKeyEvent>

TGridFltRef_::TGridFltRef_(TFormFltRow* host, QWidget* panel, std::function<void()> onAdd) : TGridMultiSelect(host)
{
    setObjectName(QStringLiteral("GridFltRef_"));
    SetHostForm(host);
    Dock(panel);
    OnOperation = [onAdd = std::move(onAdd)](TFormDataSet*, int code, bool& handled) {
        // Codes other than kOpAdd stay unhandled here.
        handled = code == kOpAdd;
        if (handled)
            onAdd();
        // The list is in memory and shows its rows already; a re-read
        // would close it.
        return false;
    };
}

void TGridFltRef_::ShowSelection(const QString& fieldName, TLwMultiSelect& selection)
{
    SetSubType(fieldName);
    SetSelection(selection);
    if (isVisible())
        ShowSetup();
    else
        Execute();
}

void TGridFltRef_::DoChange()
{
    TGridMultiSelect::DoChange();
    auto* host = qobject_cast<TFormFltRow*>(HostForm());
    TFltGrid* grid = host ? host->Grid() : nullptr;
    TFltGridRow* row = host ? host->Row() : nullptr;
    // A missing host or row, or a field that is not a TFltSelect, gives null here, and then
    // nothing is written back.
    auto* field = row ? dynamic_cast<TFltSelect*>(row->Field()) : nullptr;
    if (!field)
        return;
    grid->CommitEdit();
    field->ApplySelection(*SelectionSet());
    grid->RepaintLine(grid->CurrentLine());
    host->UpdateControls();
}

void TGridFltRef_::GridKeyDown(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && HostForm()) {
        QApplication::sendEvent(HostForm(), event);
        return;
    }
    TGridMultiSelect::GridKeyDown(event);
}

void InstallFltSelectionList()
{
    // The maker allocates with new and passes host on as the parent of the new list.
    SetFltSelectionListMaker([](TFormFltRow* host, QWidget* panel, std::function<void()> onAdd) {
        return new TGridFltRef_(host, panel, std::move(onAdd));
    });
}
