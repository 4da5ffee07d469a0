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
