/*
 * Dismisses one employee in three steps: the order with the employee, the final tasks, and the
 * confirmation. Leaving the first step checks that the dismissal is allowed, then hands the
 * employee's key to both the dismissal and the task grid. The grid and the dismissal share
 * gathered_, so the write works with the tasks the clerk has edited.
 */
#include "payroll/work/gui/formwizdismissal.h"

#include "libmain/comp/fldcontrols.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "payroll/refs/zptablerecs.h"
#include "payroll/work/dismissal.h"
#include "payroll/work/gui/gridzdn.h"
#include "payroll/work/gui/wizardsteps.h"
#include "payroll/work/ordertemplates.h"
#include "platform/dialogs.h"

#include <QFormLayout>
#include <QVBoxLayout>
#include <QWizardPage>

TFormWizDismissal::TFormWizDismissal(TTableRec& order, QWidget* parent)
    : TOrderWizard(parent),
      order_(order),
      query_(std::make_unique<TLwQuery>(order.DatabaseName())),
      dismissal_(std::make_unique<TDismissal>(order))
{
    setObjectName(QStringLiteral("FormWizDismissal"));
    // The same object is given to the grid in BuildTasksPage; with two different ones the clerk's
    // edits would not reach the dismissal.
    dismissal_->Gathered = &gathered_;
    setWindowTitle(QStringLiteral("Приказ об увольнении"));
    // Tasks left by an earlier order of this session are not this one's.
    try {
        gathered_.Clear(*query_);
    } catch (const std::exception& e) {
        ShowQueryError(e);
    }

    setPage(StepOrder, BuildOrderPage());
    setPage(StepTasks, BuildTasksPage());
    setPage(StepFinish, BuildFinishPage());
    setStartId(StepOrder);
    BindControls(page(StepOrder), &order_);
    // emp_ is created by BuildOrderPage, so it can be bound only after that page has been built.
    emp_->Bind();
    NumberWizardSteps(*this);
}

TFormWizDismissal::~TFormWizDismissal() = default;

QWizardPage* TFormWizDismissal::BuildOrderPage()
{
    QWizardPage* page = NewWizardPage(QStringLiteral("Общая информация"), "TabOrder");
    QFormLayout* form = AddOrderFields(page);
    emp_ = new TWizEmpField(page, order_.DatabaseName());
    form->addRow(QStringLiteral("Работник"), emp_->Box());
    return page;
}

QWizardPage* TFormWizDismissal::BuildTasksPage()
{
    QWizardPage* page = NewWizardPage(QStringLiteral("Задания"), "TabZdn");
    auto* layout = new QVBoxLayout(page);
    tasks_ = new TGridEmpZdn(page);
    // With plain widget flags Qt shows the grid inside the page's layout; a widget flagged as a
    // window would open on its own even though it has a parent.
    tasks_->setWindowFlags(Qt::Widget);
    tasks_->UseSessionTasks(gathered_);
    layout->addWidget(tasks_);
    return page;
}

QWizardPage* TFormWizDismissal::BuildFinishPage()
{
    return NewFinishPage(QStringLiteral("Добавление заданий"), QStringLiteral("Можно добавлять"));
}

void TFormWizDismissal::SetEmployee(int key)
{
    emp_->SetEmployee(key);
}

int TFormWizDismissal::Employee() const
{
    return emp_->Employee();
}

bool TFormWizDismissal::validateCurrentPage()
{
    if (!ValidateFieldControls(currentPage()))
        return false;
    // Leaving the order step does the real work; the other steps need no more than valid field
    // controls.
    if (currentId() == StepOrder)
        return LeaveOrder();
    return true;
}

bool TFormWizDismissal::LeaveOrder()
{
    // Every check comes before the key is handed on, so a refusal or a failed read leaves
    // dismissal_ and the grid as they were.
    if (!emp_->Found()) {
        ShowWarning(QStringLiteral("Работник не найден"));
        return false;
    }
    try {
        TZpEmpRec emp(order_.DatabaseName());
        if (emp.ReadByKey(Employee())) {
            // The refusal text depends on both the employee's record and the order's start date,
            // so it is asked for anew each time the step is left. An empty text means there is no
            // objection.
            const QString refusal =
                DismissalRefusal(emp, order_.FieldByName(QStringLiteral("BegDate"))->GetAsDateTime());
            if (!refusal.isEmpty()) {
                ShowWarning(refusal);
                return false;
            }
        }
    } catch (const std::exception& e) {
        ShowQueryError(e);
        return false;
    }
    dismissal_->EmpKey = Employee();
    // The order has no key until it is written: the final tasks get it then.
    tasks_->NewOrdCode = 0;
    // The employee is set before the grid runs and reopens. This is repeated on each successful
    // leaving of the step, so going back and choosing someone else moves the grid to the new
    // employee.
    tasks_->SetMasterValue(dismissal_->EmpKey);
    tasks_->Execute();
    tasks_->Reopen();
    return true;
}

void TFormWizDismissal::WriteOrder()
{
    dismissal_->Write(*query_);
}
