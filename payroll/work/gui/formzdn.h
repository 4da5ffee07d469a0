#pragma once

#include "payroll/work/gui/formzdnbase.h"

#include <memory>

class QCheckBox;
class TZpAllClndr;
class TZpClndr;

// The card of a task whose code is not a transfer ("Задание"): the three
// parameters titled by the code's task format, the hand-given sum, the
// reference month and the dates of validity. A vacation code counts its
// days (working or calendar days of its calendar) as the dates change, and
// the start date moves the reference month to its own.
class TFormZdn : public TFormZdnBase {
    Q_OBJECT

public:
    explicit TFormZdn(QWidget* parent = nullptr);
    ~TFormZdn() override;

    QLineEdit* EParam(int index) const { return eParams_[index]; }
    QLabel* LParam(int index) const { return lParams_[index]; }
    QLineEdit* EBegDate() const { return eBegDate_; }
    QLineEdit* EEndDate() const { return eEndDate_; }
    QDateEdit* ERepMY() const { return eRepMY_; }
    void BindControls() override;
    void ApplyModeToControls() override;

protected:
    bool ReadControls() override;
    bool CalcRequired() const override;
    void FormShow() override;

private:
    void UpdateParamEdits();
    void BegDateChanged();
    void RecalcDays();
    bool DatesRequired() const;

    QLineEdit* eParams_[3] = {};
    QLabel* lParams_[3] = {};
    QDateEdit* eRepMY_ = nullptr;
    QLineEdit* eBegDate_ = nullptr;
    QLineEdit* eEndDate_ = nullptr;
    std::unique_ptr<TZpAllClndr> calendars_;
    TZpClndr* vacationCalendar_ = nullptr;
    bool countHolidays_ = false;
    TDateTime shownBegDate_;
};
