#pragma once

#include "libmain/containers/datacollection.h"
#include "payroll/refs/gradepercent.h"
#include "platform/currency.h"
#include "platform/datetime.h"

#include <QHash>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

// One band of a grade table.
struct TZpTabLine {
    Currency MinSum;
    Currency MaxSum;
    // The percentage in millionths of a per cent (12.5 % is 12 500 000), so
    // that a band's value is money arithmetic with no binary fractions.
    std::int64_t PrcMicro = 0;
    Currency FixSum;
};

// One dated version of a grade table (ZPHTab) with its bands in ascending order.
class TZpTabTbl : public TDataItem {
public:
    int ID = 0;
    QString Shifr;
    TDateTime InpDate;
    // Set: later bands take the whole base instead of the part above the band below.
    bool NotMin = false;
    std::vector<TZpTabLine> Lines;
    // The index of the newest version of the same shifr in the list.
    int GroupIndex = -1;

    void ReadFields(const QVariantList& FieldList) override;
    // The value of base by the bands: the first band whose MaxSum is not below
    // base (the top band when base is above all) gives (base - the band
    // below's MaxSum, or base itself for the first band or with NotMin) × Prc
    // + FixSum, rounded half to even at the currency's precision. 0 without bands.
    Currency Calc(Currency base) const;
};

// A grade table as formulas name it: every version of one shifr, newest first.
class TGradeTable {
public:
    QString Shifr;
    std::vector<const TZpTabTbl*> Versions;

    // The version in force at date: the newest that starts on or before it;
    // the oldest when all start later. Null without versions.
    const TZpTabTbl* VersionAt(TDateTime date) const;
    // The value of base by the version in force at date; date becomes the
    // start date of the version used (later than asked when all start later).
    // 0 without versions.
    Currency ValueAt(TDateTime& date, Currency base) const;
};

// The grade tables of the database, read in one query with their bands.
class TZpTabList : public TDataCollection {
public:
    TZpTabList();

    // False on any error; the list is then empty.
    bool Load() override;

    TZpTabTbl* Items(int index) const { return static_cast<TZpTabTbl*>(GetItem(index)); }
    // The table of that shifr in any letter case, or null.
    const TGradeTable* FindTable(QStringView shifr) const;
    // The value of the table of that shifr at date (see TGradeTable::ValueAt);
    // 0 for an unknown shifr, date unchanged.
    Currency GetValue(QStringView shifr, TDateTime& date, Currency base) const;

private:
    bool DoLoad();
    std::vector<std::unique_ptr<TGradeTable>> tables_;
    QHash<QString, int> byShifr_; // upper-case shifr → index in tables_
};
