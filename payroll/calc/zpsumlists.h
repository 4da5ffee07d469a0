#pragma once

#include "libmain/containers/datacollection.h"
#include "payroll/core/zpdeffunctions.h"
#include "platform/datetime.h"

#include <QString>

class TZpNuList;

// One dated version of a summation list.
class TZpSumList : public TDataItem {
public:
    QString Shifr;
    // The version applies from this date on; 0 when the row has none.
    TDateTime InpDate;
    QString Name;
    // The member codes, ascending.
    TNuList Codes;

    void ReadFields(const QVariantList& FieldList) override;
};

// The summation lists of ZpSLst in every version, ordered by shifr and date,
// followed by the three built-in lists of all accruals, deductions and
// transfers.
class TZpSLists : public TDataCollection {
public:
    TZpSLists();

    void PrepareQuery() override;
    // Reads the lists and appends the built-in ones from codes.
    bool LoadWith(const TZpNuList& codes);

    TZpSumList* Items(int index) const { return static_cast<TZpSumList*>(GetItem(index)); }
    // The codes of the version of list name (case ignored) in force at date:
    // the latest version that starts on or before it, the earliest when all
    // start later; a date of 0 takes the latest version. Null when there is
    // no list of that name.
    const TNuList* FindCodes(QStringView name, TDateTime date = TDateTime()) const;
    // The version item itself, with the same choice.
    const TZpSumList* FindList(QStringView name, TDateTime date = TDateTime()) const;

private:
    void AddBuiltIn(const QString& shifr, const QString& name, const TZpNuList& codes, int type);
};
