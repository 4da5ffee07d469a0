#pragma once

#include "libmain/forms/childformavto.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QTabWidget;

// "Результат расчета": one result (ZpRez). A result is entered by hand only
// when it is added: the code, the employee, the calculation, the months and
// the sum; its accounting attributes follow the employee. The task that
// produced a result shows its code and parameters. Adding a hand result
// closes the employee's calculation of the month unless it has a mark, so
// that a new run keeps it; deleting the last result of that calculation
// takes the mark away. Both in the transaction of the write, which is
// stamped with the user and the time.
class TFormRes : public TChildFormAvto {
    Q_OBJECT

public:
    explicit TFormRes(QWidget* parent = nullptr);

    QLineEdit* ENuCode() const { return eNuCode_; }
    QLineEdit* EEmpCode() const { return eEmpCode_; }
    QComboBox* EClc() const { return eClc_; }
    QDateEdit* ECalcMY() const { return eCalcMY_; }
    QDateEdit* ERepMY() const { return eRepMY_; }
    QLineEdit* ERez() const { return eRez_; }
    QCheckBox* ECalced() const { return eCalced_; }
    QGroupBox* GbZdn() const { return gbZdn_; }
    QLabel* LUser() const { return lUser_; }

    void BindControls() override;
    void ApplyModeToControls() override;
    bool CheckAll() override;
    bool ApplyRec(int state, TTableRec* rec) override;
    bool InsertRec(TTableRec* rec) override;
    bool DeleteRec(TTableRec* rec) override;

private:
    bool AddMode() const;
    void ShowCode();
    void ShowEmp();
    void ShowTask();
    void ShowAttributes();
    void FillCalcChoice();
    bool Refuse(QWidget* control, const QString& message);

    QTabWidget* pages_;
    QLineEdit* eNuCode_;
    QLabel* lNuName_;
    QLineEdit* eEmpCode_;
    QLabel* lFio_;
    QComboBox* eClc_;
    QGroupBox* gbZdn_;
    QLabel* lZdnCode_;
    QLabel* lPar_[3];
    QLabel* lParValue_[3];
    QDateEdit* eCalcMY_;
    QDateEdit* eRepMY_;
    QLineEdit* eRez_;
    QCheckBox* eCalced_;
    QLineEdit* eAttr_[8];
    QLabel* lUser_;
};

// "Изменение работника": the employee the marked results move to.
class TFormChgRes : public QDialog {
    Q_OBJECT

public:
    explicit TFormChgRes(QWidget* parent = nullptr);

    QLineEdit* EEmpCode() const { return eEmpCode_; }
    // The employee chosen; 0 while none.
    int EmpKey() const { return empKey_; }
    void accept() override;

private:
    QLineEdit* eEmpCode_;
    QLabel* lFio_;
    int empKey_ = 0;
};
