#pragma once

#include "libmain/print/engine/prform.h"
#include "platform/currency.h"
#include "platform/datetime.h"

#include <memory>

class TDBFlt;
class TFltNuCode;
class TFltPeriod;
class TprLabel;

// The calendar months from the month of `from` to that of `to`, both
// counted; 0 when `to` is before `from`.
int WageCertMonths(TDateTime from, TDateTime to);
// The average of a total over months, rounded to kopecks halves away from
// zero.
Currency WageCertAverage(Currency total, int months);

// The two one-page certificates of one employee (Key) over a period of
// months, printed as band reports: the filter "Фильтр" asks the period, the
// accruals left out and the deductions taken in; every month of the period
// gets its line, months without pay with empty sums. The two code lists are
// kept between runs in the payroll report settings.
class TPrWageCertificate : public TPrDetailForm {
public:
    ~TPrWageCertificate() override;

    TDBFlt& Flt() const { return *flt_; }
    TFltPeriod* FltCalcMY() const { return calcMY_; }
    TFltNuCode* FltNoNach() const { return noNach_; }
    TFltNuCode* FltUd() const { return ud_; }

    // The stored code lists, the filter dialog and the period's check;
    // false when the clerk cancels or the period is wrong (said).
    bool Ask();
    // The data and the bands (asking first unless Ask was answered).
    bool Execute() override;

    // What was printed (read by tests): the totals and their words.
    QString Caption(const char* label) const;

protected:
    // midForm: the average earnings certificate (accruals and deductions
    // apart), else the salary certificate (the chosen deductions lower the
    // month's pay).
    TPrWageCertificate(bool midForm, const QString& listName);
    void BeforePrint() override;
    void AfterPrint() override;
    virtual void BuildLayout() = 0;
    virtual void FillCaptions(Currency nach, Currency ud) = 0;
    TprLabel* Label(const char* name) const;
    TprLabel* AddLabel(TPrintPanel* panel, const char* name, int x, int y, int w, int h, const QString& caption,
                       int align = 0);

    bool midForm_;
    QString listName_;
    TDateTime from_, to_;
    QString periodText_;
    QString empName_, prof_;
    TDateTime begDate_;

private:
    bool Prepare();
    void DropTable();

    std::unique_ptr<TDBFlt> flt_;
    TFltPeriod* calcMY_ = nullptr;
    TFltNuCode* noNach_ = nullptr;
    TFltNuCode* ud_ = nullptr;
    QList<std::pair<QString, TprLabel*>> labels_;
    bool tableMade_ = false;
    bool asked_ = false;
};

// "Справка о среднем заработке": the months' accruals and deductions, their
// totals and the average monthly pay before and after deductions, in figures
// and in words.
class TPrFormMidWgbk : public TPrWageCertificate {
public:
    TPrFormMidWgbk();

protected:
    void BuildLayout() override;
    void FillCaptions(Currency nach, Currency ud) override;
};

// "Справка о заработной плате": the months' pay (accruals less the chosen
// deductions) and the total in figures and in words.
class TPrMonWgbk : public TPrWageCertificate {
public:
    TPrMonWgbk();

protected:
    void BuildLayout() override;
    void FillCaptions(Currency nach, Currency ud) override;
};

// The employee list's print items "Справка о среднем заработке" and
// "Справка о заработной плате": kind 1 prints at once, kind 2 previews;
// nothing is printed (nor said) when the clerk cancels the filter.
bool PrintWageCertificate(TPrWageCertificate& form, int keyEmp, int kind);
bool PrintWageCertificate(bool midForm, int keyEmp, int kind);
