#pragma once

#include <QString>

class TDBFlt;
class TFltField;
class TFltSelect;
class TFltZpPlaces;

// The income program's calculation-place field of a filter ("Расчетное
// место", named FltPlace) on the column fieldName, the next field of parent
// (or of the filter): a choice in the common places book that keeps the
// query to the places open to the user, preset to the current income place
// and switched on.
TFltZpPlaces* AddIncPlaceFilter(TDBFlt& filter, TFltField* parent, const QString& fieldName);

// Puts the current income place into the field ("(shifr) name") and
// switches it on; nothing without a current place.
void PresetIncPlace(TFltSelect& field);

// Puts the place into the field ("(shifr) name", as the places book holds
// it) and switches it on; 0 switches the field off (every place open to the
// user). Throws on a server error.
void SetIncPlace(TFltSelect& field, int place);
