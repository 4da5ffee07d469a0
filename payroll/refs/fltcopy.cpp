/*
 * Copies a filter field's choice and state to another: the whole selection when both sides can
 * hold one, otherwise just the single code and name.
 */
#include "payroll/refs/fltcopy.h"

#include "libmain/filter/fltselect.h"
#include "libmain/memtable/lwmultiselect.h"

void CopyFltSelection(TFltSelect& source, TFltSelect& target)
{
    if (source.HasActiveSelection() && target.MultiSelected() && target.Ref())
        target.ApplySelection(*source.Selection());
    else
        target.SetSelected(source.SelectedCode(), source.SelectedName());
    target.SetIsOn(source.IsOn());
    target.CanRestored = false;
    if (target.IsOn())
        target.SetUsrEdit(false);
    target.Changed();
}
