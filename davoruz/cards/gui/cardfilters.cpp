#include "davoruz/cards/gui/cardfilters.h"

#include "payroll/refs/coubranches.h"
#include "payroll/refs/zpfilters.h"

TFltZpPlaces* AddCardsPlaceFilter(TDBFlt& filter, const QString& column)
{
    TFltZpPlaces* place = AddPlaceFilter(filter, nullptr, QStringLiteral("FltPlace"), false, column);
    place->SetTitle(QStringLiteral("Расчетное место"));
    // Only the head branch may look at other places' cards.
    place->SetUsrEdit(CurCou() == GetHeadCouCode());
    return place;
}
