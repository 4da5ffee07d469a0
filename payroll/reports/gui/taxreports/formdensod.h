#pragma once

#include "libmain/print/template/gui/formfrcust.h"

#include <memory>

class TDBFlt;
class TFltNuCode;
class TFltPeriod;
class TLwQuery;

// "Справка о з/п": one employee's accruals and deductions month by month
// over a period, with the totals accrued, deducted and paid out. The period
// defaults to the year up to the month before the calculation month; the
// codes of the saved list "Отч_НетНУ" (section "Отч_ДенСод") are left out
// while that field is on.
class TFormDenSod : public TFormFrCust {
    Q_OBJECT

public:
    explicit TFormDenSod(QWidget* parent = nullptr);
    ~TFormDenSod() override;
    int EmpCode = 0;
    TDBFlt* DBFlt1() const { return flt_; }
    TFltPeriod* FltCalcMY() const { return fltCalcMY_; }
    TFltNuCode* FltDelNU() const { return fltDelNU_; }

protected:
    bool CanRun() override;
    void BeforeRun() override;

private:
    QString SavedExcluded() const;
    TDBFlt* flt_;
    TFltPeriod* fltCalcMY_;
    TFltNuCode* fltDelNU_;
    std::unique_ptr<TLwQuery> rTable_;
    std::unique_ptr<TLwQuery> nuQuery_;
    std::unique_ptr<TLwQuery> queryTotal_;
};

void ShowDenSod(int empCode, QWidget* parent = nullptr);
void RegisterDenSodCommands();
