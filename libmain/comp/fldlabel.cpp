/*
 * Keeps a label's caption in step with its linked record: a change reported by the link shows the
 * field again, or empties the label when no record is linked.
 */
#include "libmain/comp/fldlabel.h"

#include "libmain/records/fldrec.h"

TFldLabel::TFldLabel(QWidget* parent) : TLwLabel(parent)
{
    link_.OnDataChange = [this](TFieldsRecLink*) {
        if (link_.GetTableRec())
            ShowValue();
        else
            clear();
    };
}

TFldLabel::~TFldLabel()
{
    link_.OnDataChange = nullptr;
}

void TFldLabel::ShowValue()
{
    if (OnDisplayValue)
        OnDisplayValue(this, link_.GetTableRec(), Field(), FieldName());
    if (const TFldRec* f = Field())
        PutToControl(*f, this);
}
