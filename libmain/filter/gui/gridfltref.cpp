/*
 * Passes a change of the selection on to the filter field behind the host form, then refreshes the
 * grid line and the controls that show that field.
 */
#include "libmain/filter/gui/gridfltref.h"

#include "libmain/filter/fltselect.h"
#include "libmain/filter/gui/fltgrid.h"
#include "libmain/filter/gui/formfltrow.h"
#include "libmain/memtable/lwmultiselect.h"

#include <QApplication>
#include <QKeyEvent>

TGridFltRef_::TGridFltRef_(TFormFltRow* host) : TGridMultiSelect(host)
{
    setObjectName(QStringLiteral("GridFltRef_"));
    SetHostForm(host);
}

void TGridFltRef_::DoChange()
{
    TGridMultiSelect::DoChange();
    auto* host = qobject_cast<TFormFltRow*>(HostForm());
    TFltGrid* grid = host ? host->Grid() : nullptr;
    TFltGridRow* row = host ? host->Row() : nullptr;
    // A missing host, a missing row or a field of another class all end as null here, so one test
    // covers them.
    auto* field = row ? dynamic_cast<TFltSelect*>(row->Field()) : nullptr;
    if (!field)
        return;
    // An edit still open in the grid is committed before the field's selection is replaced.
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
