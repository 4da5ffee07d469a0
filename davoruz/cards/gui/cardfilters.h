#pragma once

#include "libmain/forms/formdataset.h"

#include <QString>

#include <utility>

class TDBFlt;
class TFltZpPlaces;

// A filter field of class T (made with args after its owner) in the card
// list's filter: named, titled and on the column given, switched off.
template <class T, class... Args>
T* AddCardsFilterField(TFormDataSet* owner, const char* name, const QString& title, const QString& column,
                       Args&&... args)
{
    auto* field = new T(owner, std::forward<Args>(args)...);
    field->SetName(QString::fromLatin1(name));
    field->SetTitle(title);
    field->SetFieldName(column);
    field->SetFilter(owner->GetFilter());
    return field;
}

// "Расчетное место" ("FltPlace") of a card list on the card's place column:
// only a user of the head branch may choose another place than the one given.
TFltZpPlaces* AddCardsPlaceFilter(TDBFlt& filter, const QString& column);
