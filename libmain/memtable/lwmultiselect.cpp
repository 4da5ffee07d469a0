/*
 * Display settings are copied after the structure and rows, since copying recreates the fields; a
 * field without a namesake in the source keeps its defaults.
 */
#include "libmain/memtable/lwmultiselect.h"

void TLwMultiSelect::Assign(TMTable& source)
{
    if (&source == this)
        return;
    Close();
    CopyFromTable(source);
    for (int i = 0; i < FieldCount(); ++i) {
        TMTableField* f = Field(i);
        if (const TMTableField* from = source.FindField(f->FieldName())) {
            f->SetVisible(from->Visible());
            f->SetDisplayLabel(from->DisplayLabel());
            f->SetDisplayWidth(from->DisplayWidth());
        }
    }
}
