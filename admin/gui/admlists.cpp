/*
 * Helpers for setting up list windows: they build filter fields from a table of definitions, grant
 * every action right and right-align a column. Each works on a list or grid that already exists.
 */
#include "admin/gui/admlists.h"

#include "libmain/comp/lwdbgrid.h"
#include "libmain/comp/lwdbgridmodel.h"
#include "libmain/filter/dbflt.h"
#include "libmain/filter/fltboolean.h"
#include "libmain/filter/fltdate.h"
#include "libmain/filter/fltnumeric.h"
#include "libmain/filter/fltstring.h"
#include "libmain/forms/formdataset.h"
#include "libmain/forms/gridtools.h"

TFltField* AddAdmFilterFields(TFormDataSet& list, std::initializer_list<TAdmFltDef> fields)
{
    // Stays nullptr when the table of definitions is empty.
    TFltField* last = nullptr;
    for (const TAdmFltDef& def : fields) {
        switch (def.Kind) {
        case TAdmFlt::String:
            last = new TFltString(&list);
            break;
        case TAdmFlt::Date:
            last = new TFltDate(&list);
            break;
        case TAdmFlt::Integer:
            last = new TFltInteger(&list);
            break;
        case TAdmFlt::Boolean:
            last = new TFltBoolean(&list);
            // Boolean fields alone get ToSQL switched off; the other kinds keep what their class
            // sets.
            last->ToSQL = false;
            break;
        }
        last->SetName(QLatin1String(def.Name));
        last->SetTitle(QString::fromUtf16(def.Title));
        last->SetFieldName(QLatin1String(def.Field));
        last->SetFilter(list.GetFilter());
    }
    return last;
}

void GrantAllRights(TFormDataSet& list)
{
    TActionSet all;
    all.set();
    list.SetRights(all);
}

void AlignFieldRight(TGridTools& list, const QString& field)
{
    TLwDBGrid* grid = list.Grid();
    // The handler keeps its own copy of field because it runs long after this call. Assigning it
    // replaces any handler the grid had before.
    grid->OnCellAlignment = [grid, field](int, int column, Qt::Alignment& alignment) {
        // The column is looked up at each call, so the alignment follows the field if columns
        // move. Only the horizontal bits change; the vertical alignment is kept.
        const TLwDBGridColumn* shown = grid->GridModel()->Column(column);
        if (shown && shown->fieldName.compare(field, Qt::CaseInsensitive) == 0)
            alignment = (alignment & ~Qt::AlignHorizontal_Mask) | Qt::AlignRight;
    };
}
