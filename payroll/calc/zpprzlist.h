#pragma once

#include "libmain/containers/datacollection.h"
#include "payroll/calc/parsedata.h"

// A definition of an additional characteristic (ZpDefPrz) in the dictionary.
class TZpPrzListItem : public TDataItem {
public:
    TZpPrzItem Item;

    void ReadFields(const QVariantList& FieldList) override;
};

// The definitions of additional characteristics, keyed by shifr.
class TZpPrzList : public TDataCollection {
public:
    TZpPrzList();

    void PrepareQuery() override;

    const TZpPrzItem* Items(int index) const { return &static_cast<TZpPrzListItem*>(GetItem(index))->Item; }
    // The definition of that shifr in any letter case, or null.
    const TZpPrzItem* FindByShifr(QStringView shifr);
};
