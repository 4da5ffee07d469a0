#pragma once

#include "payroll/work/esnrecalc.h"
#include "payroll/work/gui/formstoredsql.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

// "Пересчет ЕСН": recarries, month by month, the accumulators of the
// employees with tax results in the range, then runs the stored text −1.
// Years up to the last closed one may not be recalculated; the closed year
// and the branch are edited at the head branch only, the employee by
// administrators only. The move to the next month asks it, preset to the
// current place.
class TFormRecalcEsn : public TFormStoredSql {
    Q_OBJECT
public:
    explicit TFormRecalcEsn(QWidget* parent = nullptr);

    TMonthYearEdit* EMinMY() const { return eMinMY_; }
    TMonthYearEdit* EMaxMY() const { return eMaxMY_; }
    QCheckBox* CbByPlace() const { return cbByPlace_; }
    QComboBox* EReg() const { return eReg_; }
    QLineEdit* EZpGodEsnClose() const { return eZpGodEsnClose_; }
    QLineEdit* EEmp() const { return eEmp_; }

    bool ByPlace() const { return byPlace_; }
    void SetByPlace(bool on);
    // What the controls ask for now.
    TEsnRecalcRange Range() const;

    TStoredSqlParams Params() const override;

protected:
    void FormShow() override;
    QString Refusal() override;
    bool Run() override;

private:
    // The closed year typed: kept for the program and in its settings.
    void StoreClosedYear();
    void ShowEmpName();

    TMonthYearEdit* eMinMY_;
    TMonthYearEdit* eMaxMY_;
    QCheckBox* cbByPlace_;
    QComboBox* eReg_;
    QLineEdit* eZpGodEsnClose_;
    QLineEdit* eEmp_;
    QLabel* lEmpName_;
    bool byPlace_ = true;
};

// The tax recalculation as a step of the move to the next month: true when
// it ran.
bool AskMonthTaxRecalc();
