#pragma once

#include "payroll/work/gui/orderwizard.h"

#include <memory>

class TCharOrder;
class TLwQuery;
class TTableRec;
class TWizCharSteps;
class TWizEmpField;

// "Приказ об изменении характеристик": for one employee adds, changes and
// ends additional characteristics and adds tasks, as the order template
// that fits him proposes and the clerk corrects, and writes it all only
// when the clerk confirms on the last step, in one transaction: the order,
// the characteristic values and the tasks. A failure leaves the database
// as it was and is shown; cancelling writes nothing. The session's task
// table is emptied when the wizard opens.
class TFormWizChangeChar : public TOrderWizard {
    Q_OBJECT

public:
    enum Step { StepOrder, StepAdd, StepChange, StepStop, StepTasks, StepFinish };

    // order: the new order's record as the order list prepared it (kind 6,
    // place, calculation month, user); not owned.
    explicit TFormWizChangeChar(TTableRec& order, QWidget* parent = nullptr);
    ~TFormWizChangeChar() override;

    // Puts the employee into "Работник" as if the clerk had chosen him.
    void SetEmployee(int key);
    int Employee() const;
    TCharOrder& Changes() const { return *changes_; }
    TWizCharSteps& Steps() const { return *steps_; }

    bool validateCurrentPage() override;

protected:
    void initializePage(int id) override;
    void WriteOrder() override;
    bool SkipsPage(int id) const override;

private:
    QWizardPage* BuildOrderPage();
    void ReadEmployee();

    TTableRec& order_;
    std::unique_ptr<TTableRec> emp_;
    std::unique_ptr<TLwQuery> query_;
    std::unique_ptr<TCharOrder> changes_;
    TWizEmpField* empField_ = nullptr;
    TWizCharSteps* steps_ = nullptr;
};
