#pragma once

#include "libmain/forms/childformavto.h"

class QComboBox;
class QLabel;
class QLineEdit;

// "Добавление задания": the first step of adding a task from a task list.
// It asks for the employee (by personnel number) and the code, offers only
// the codes that take tasks, proposes the employee and code of the previous
// add, fills the employee's accounting attributes into the new task, and
// tells the list which card comes next. It writes nothing itself.
class TFormSel : public TChildFormAvto {
    Q_OBJECT

public:
    explicit TFormSel(QWidget* parent = nullptr);

    QLineEdit* EEmpCode() const { return eEmpCode_; }
    QLabel* LFio() const { return lFio_; }
    QComboBox* ENuCode() const { return eNuCode_; }
    // The task is for an employee whose card is not written yet (an order
    // being entered): no employee is asked, and the task keeps the employee
    // attributes the list gave it.
    bool NewEmployee = false;
    // The chosen code's type minus 1 (2: a transfer); 0 when not found.
    int ResultKind() const { return resultKind_; }

    void SetRec(TTableRec* rec) override;
    void BindControls() override;
    void ApplyModeToControls() override;
    bool CheckAll() override;
    bool ApplyRec(int state, TTableRec* rec) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ShowEmp();

    QLineEdit* eEmpCode_ = nullptr;
    QLabel* lFio_ = nullptr;
    QComboBox* eNuCode_ = nullptr;
    int resultKind_ = 0;
    int empKey_ = 0;
};
