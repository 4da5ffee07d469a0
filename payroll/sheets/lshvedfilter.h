#pragma once

#include "payroll/refs/zpfilters.h"
#include "platform/datetime.h"

class PgConnection;
class TFltDate;
class TFltExist;
class TFltPeriod;
class TFltReal;
class TFltSelect;
class TFltString;
class TFltZpPlaces;

// "Ведомость" (FltHVed, prefix Hdr): the payment sheets' filter, used by
// the sheet list and the lines window. The period and the sheet's date
// default to the current calculation month, the place to the current one.
// The subdivision field writes no condition of its own: SbdCondition
// turns it into one that also takes the groups of subdivisions that hold
// a chosen one.
class TZpLSHVedFilter : public TZpCustomFilter {
public:
    explicit TZpLSHVedFilter(TDBFlt& filter);

    TFltPeriod* FltVedPer() const { return vedPer_; }
    TFltSelect* FltSbd() const { return sbd_; }
    TFltSelect* FltBud() const { return bud_; }
    // "Банк": only where employees are in several banks (else nullptr).
    TFltSelect* FltBank() const { return bank_; }
    TFltSelect* FltCalc() const { return calc_; }
    TFltString* FltVedNum() const { return vedNum_; }
    TFltDate* FltVedDate() const { return vedDate_; }
    TFltZpPlaces* FltPlace() const { return place_; }
    TFltReal* FltSalSum() const { return salSum_; }
    TFltExist* FltLsClosed() const { return closed_; }

    // Presets the subdivision field with one subdivision (0 leaves it).
    void PresetSbd(int sbdCode);
    // The period and the sheet's date that still hold the defaults of the
    // month they were preset for move to the month given; a range the user
    // chose stays. A list kept for reuse calls it as it opens again, so
    // that after a month move it shows the new month's sheets.
    void FollowMonth(TDateTime month);

    // With the subdivision field on: the sheets of the chosen subdivisions
    // (those below a chosen one included, as the field chooses them) and
    // of the groups of place that hold one of them; empty otherwise.
    QString SbdCondition(PgConnection& connection, int place);

private:
    // Sets the period (and the sheet's date, for a month) to the month's
    // defaults where asked, and remembers the month.
    void MoveToMonth(TDateTime month, bool period, bool dates);

    TFltPeriod* vedPer_ = nullptr;
    TFltSelect* sbd_ = nullptr;
    TFltSelect* bud_ = nullptr;
    TFltSelect* bank_ = nullptr;
    TFltSelect* calc_ = nullptr;
    TFltString* vedNum_ = nullptr;
    TFltDate* vedDate_ = nullptr;
    TFltZpPlaces* place_ = nullptr;
    TFltReal* salSum_ = nullptr;
    TFltExist* closed_ = nullptr;
    // The calculation month whose defaults the period and the date hold.
    TDateTime month_;
};
