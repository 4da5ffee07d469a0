/*
 * Adds a settlement-place field to a filter and selects a place in it. AddIncPlaceFilter builds
 * the field and presets it from IncMainParams(); SetIncPlace selects a given place or switches the
 * field off.
 */
#include "davoruz/core/incplacefilter.h"

#include "davoruz/core/incarm.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/filter/dbflt.h"
#include "libmain/filter/fltreglist.h"
#include "libmain/refs/customref.h"
#include "libmain/refs/reflist.h"
#include "libmain/util/sqltext.h"
#include "payroll/refs/zpfilters.h"
#include "payroll/refs/zpplace.h"

TFltZpPlaces* AddIncPlaceFilter(TDBFlt& filter, TFltField* parent, const QString& fieldName)
{
    auto* field = new TFltZpPlaces(&filter);
    PlaceFltField(field, &filter, parent, fieldName, QString(), QStringLiteral("Расчетное место"),
                  QStringLiteral("FltPlace"), FltFieldCount(&filter, parent));
    field->SetSprNum(kCommonPlaceRefNumber);
    const TCustomRef* book = RefByNumber(kCommonPlaceRefNumber);
    // Without a reference book the field takes a single choice.
    field->SetMultiSelected(book && book->MultiSelect);
    field->UserPlacesOnly = true;
    PresetIncPlace(*field);
    return field;
}

void PresetIncPlace(TFltSelect& field)
{
    const TIncMainPars& main = IncMainParams();
    // With no current place the field keeps its state, whereas SetIncPlace switches it off for 0.
    if (main.Place == 0)
        return;
    field.AddValue(main.Place, QStringLiteral("(%1) %2").arg(main.Shifr.trimmed(), main.Name.trimmed()));
    field.SetIsOn(true);
}

void SetIncPlace(TFltSelect& field, int place)
{
    if (place == 0) {
        // Only the switch changes here; no value is removed.
        field.SetIsOn(false);
        return;
    }
    // The current place's code and name are already in memory, which saves the query.
    if (place == IncMainParams().Place) {
        PresetIncPlace(field);
        return;
    }
    TLwQuery query;
    RunQueryLines(&query, true, {QStringLiteral("SELECT Shifr, Name FROM ZpPlace WHERE KeyPlc=") + SqlInt(place)});
    // A key without a row is still selected, captioned by number: 57 gives "(57)".
    const QString caption = query.IsEmpty() ? QStringLiteral("(%1)").arg(place)
                                            : QStringLiteral("(%1) %2").arg(query.Field(0).AsString().trimmed(),
                                                                            query.Field(1).AsString().trimmed());
    query.Close();
    field.AddValue(place, caption);
    field.SetIsOn(true);
}
