#pragma once

#include "libmain/forms/childformavto.h"
#include "payroll/work/batchtasks.h"

#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QWidget;
class TMonthYearEdit;

// "Добавление заданий пачкой": one code's task for many employees, as a
// batch of the current calculation month. The task's values are typed once,
// or the batch's own formula (kind 11) gives one value per employee, which
// fills the parameter chosen under "Заполнять". An employee whose
// calculation is closed gets no task; the others lose their open calculation
// mark, as any new task of the month requires a new calculation.
class TAddPacForm : public TChildFormAvto {
    Q_OBJECT

public:
    explicit TAddPacForm(const std::vector<int>& keys, QWidget* parent = nullptr);

    QComboBox* ENU() const { return eNU_; }
    QComboBox* EPac() const { return ePac_; }
    QComboBox* ECalc() const { return eCalc_; }
    TMonthYearEdit* EMY() const { return eMY_; }
    QLineEdit* EPPrc() const { return eParams_[0]; }
    QLineEdit* EPDays() const { return eParams_[1]; }
    QLineEdit* EPSum() const { return eParams_[2]; }
    QLineEdit* ECSum() const { return eCSum_; }
    QCheckBox* CbCalc() const { return cbCalc_; }
    QCheckBox* CbFormul() const { return cbFormul_; }
    QComboBox* EPar() const { return ePar_; }
    QCheckBox* ChkAddZero() const { return chkAddZero_; }
    // The last entry's result.
    const TBatchTaskResult& Result() const { return result_; }

    void ApplyModeToControls() override;
    // The required fields, then the entry itself; false keeps the dialog.
    bool CheckAll() override;

private:
    void CodeChanged();
    void BatchChanged();
    void UpdatePanels();
    bool Require(QComboBox* box, const QString& caption);
    // The values typed for every employee (disabled editors count as 0);
    // false, said naming the field, when one does not read as a number.
    bool ReadTypedValues(TBatchTaskValues& values);

    std::vector<int> keys_;
    QComboBox* eNU_;
    QComboBox* ePac_;
    QComboBox* eCalc_;
    TMonthYearEdit* eMY_;
    QLabel* lParams_[3];
    QLineEdit* eParams_[3];
    QWidget* panelParams_;
    QWidget* panelFormul_;
    QLabel* lCSum_;
    QLineEdit* eCSum_;
    QCheckBox* cbCalc_;
    QCheckBox* cbFormul_;
    QLabel* lPar_;
    QComboBox* ePar_;
    QCheckBox* chkAddZero_;
    int cRound_ = 2;
    bool brkOkr_ = false;
    bool hasFormulas_ = false;
    TBatchTaskResult result_;
};

// Shows the batch entry for the employees of keys (in the list's order);
// without employees "Добавить" is hidden. True when tasks were entered.
bool ShowAddPac(QWidget* parent, const std::vector<int>& keys);
