#pragma once

#include "payroll/work/gui/orderwizard.h"
#include "payroll/work/sessiontasks.h"

#include <memory>

class TWizEmpField;
class TDismissal;
class TGridEmpZdn;
class TLwQuery;
class TTableRec;

// "Приказ об увольнении": dismisses one employee — the order, the final
// tasks — and writes it only when the clerk confirms on the last step, in
// one transaction: the order, the employee's end date, the end date of the
// person's tax card of that year and the tasks. A failure leaves the
// database as it was and is shown; cancelling writes nothing. The session's
// task table is emptied when the wizard opens, so no task of an earlier
// order is taken over.
class TFormWizDismissal : public TOrderWizard {
    Q_OBJECT

public:
    enum Step { StepOrder, StepTasks, StepFinish };

    // order: the new order's record as the order list prepared it (kind 4,
    // place, calculation month, user); not owned.
    explicit TFormWizDismissal(TTableRec& order, QWidget* parent = nullptr);
    ~TFormWizDismissal() override;

    // Puts the employee into "Работник" as if the clerk had chosen him.
    void SetEmployee(int key);
    int Employee() const;
    TGridEmpZdn* Tasks() const { return tasks_; }

    bool validateCurrentPage() override;

protected:
    void WriteOrder() override;

private:
    QWizardPage* BuildOrderPage();
    QWizardPage* BuildTasksPage();
    QWizardPage* BuildFinishPage();
    bool LeaveOrder();

    TTableRec& order_;
    std::unique_ptr<TLwQuery> query_;
    std::unique_ptr<TDismissal> dismissal_;
    TSessionTasks gathered_;
    TWizEmpField* emp_ = nullptr;
    TGridEmpZdn* tasks_ = nullptr;
};
