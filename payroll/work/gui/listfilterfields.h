#pragma once

#include "libmain/forms/formdataset.h"

#include <QString>

// A filter field of class T made for the list's filter: named, titled and
// on the column given, switched off.
template <class T>
T* AddListFilterField(TFormDataSet* owner, const char* name, const QString& title, const QString& column)
{
    auto* field = new T(owner);
    field->SetName(QString::fromLatin1(name));
    field->SetTitle(title);
    field->SetFieldName(column);
    field->SetFilter(owner->GetFilter());
    return field;
}

class TFltCou;
class TFltIntSimple;

// The place and branch fields of a list over several places: the place field
// only for a user of the head branch (null otherwise), preset to the current
// place and on; the branch field on Plc.Reg writes no condition of its own,
// the list applies it through the branch rules (null without branches).
struct TPlaceCouFields {
    TFltIntSimple* Place = nullptr;
    TFltCou* Cou = nullptr;
};
TPlaceCouFields AddPlaceCouFields(TFormDataSet* owner, const QString& placeTitle, const QString& placeColumn);
