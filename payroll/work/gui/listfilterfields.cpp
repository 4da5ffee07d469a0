/*
 * Adds the place and branch filter fields to a list, whose own filter must already exist because
 * the branch field is added to it directly.
 */
#include "payroll/work/gui/listfilterfields.h"

#include "libmain/filter/fltnumeric.h"
#include "payroll/core/zpcurrent.h"
#include "payroll/refs/coubranches.h"
#include "payroll/refs/fltcou.h"

TPlaceCouFields AddPlaceCouFields(TFormDataSet* owner, const QString& placeTitle, const QString& placeColumn)
{
    TPlaceCouFields fields;
    if (CurCou() == GetHeadCouCode()) {
        fields.Place = AddListFilterField<TFltIntSimple>(owner, "FltPlace", placeTitle, placeColumn);
        // With no current place, code 0, the field is left empty and off.
        if (ZpCurrent().CurPlaceCode != 0) {
            fields.Place->SetRowText(0, QString::number(ZpCurrent().CurPlaceCode));
            fields.Place->SetIsOn(true);
        }
    }
    fields.Cou = AddCouBitsFilter(*owner->GetFilter(), QStringLiteral("Plc.Reg"));
    if (fields.Cou)
        fields.Cou->ToSQL = false;
    return fields;
}
