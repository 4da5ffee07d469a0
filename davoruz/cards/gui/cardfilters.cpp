#include "davoruz/cards/gui/cardfilters.h"

#include "davoruz/core/incplacefilter.h"
#include "payroll/refs/coubranches.h"
#include "payroll/refs/zpfilters.h"

TFltZpPlaces* AddCardsPlaceFilter(TDBFlt& filter, const QString& column)
{
    TFltZpPlaces* place = AddIncPlaceFilter(filter, nullptr, column);
    // Only the head branch may look at other places' cards.
    place->SetUsrEdit(CurCou() == GetHeadCouCode());
    return place;
}
