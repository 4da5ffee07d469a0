/*
 * Runs the order that changes one employee's characteristics, step by step. Choosing the employee
 * reads his record into emp_ and puts his key into changes_, and the later steps and the final
 * write work on those same two objects. Leaving the order step takes the chosen actions and looks
 * up a template, so both are settled before the characteristic and task pages are entered. Which
 * pages are passed over is asked of steps_, and the order is written only through WriteOrder.
 */
#include "payroll/work/gui/formwizchangechar.h"

#include "libmain/comp/fldcontrols.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "payroll/refs/zptablerecs.h"
#include "payroll/work/gui/wizardsteps.h"
#include "payroll/work/gui/wizcharsteps.h"
#include "payroll/work/orderchars.h"
#include "payroll/work/orderdocs.h"
#include "payroll/work/ordertemplates.h"
#include "payroll/work/przeditrows.h"
#include "platform/dialogs.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QWizardPage>

TFormWizChangeChar::TFormWizChangeChar(TTableRec& order, QWidget* parent)
    : TOrderWizard(parent),
      order_(order),
      emp_(std::make_unique<TZpEmpRec>(order.DatabaseName())),
      query_(std::make_unique<TLwQuery>(order.DatabaseName())),
      changes_(std::make_unique<TCharOrder>(order))
{
    setObjectName(QStringLiteral("FormWizChangeChar"));
    setWindowTitle(QStringLiteral("Приказ об изменении характеристик"));
    emp_->Clear();
    // Has to exist before any page is built: the order page takes its actions box from it, and the
    // grid and task pages are made by it.
    steps_ = new TWizCharSteps(*this, *changes_, *emp_, {StepAdd, StepChange, StepStop, StepTasks});
    // Tasks left by an earlier order of this session are not this one's.
    try {
        steps_->Gathered().Clear(*query_);
    } catch (const std::exception& e) {
        ShowQueryError(e);
    }

    setPage(StepOrder, BuildOrderPage());
    setPage(StepAdd, steps_->NewGridPage(TPrzEditRows::kInsert));
    setPage(StepChange, steps_->NewGridPage(TPrzEditRows::kChange));
    setPage(StepStop, steps_->NewGridPage(TPrzEditRows::kStop));
    setPage(StepTasks, steps_->NewTasksPage());
    setPage(StepFinish,
            NewFinishPage(QStringLiteral("Добавление заданий и признаков"), QStringLiteral("Можно добавлять")));
    setStartId(StepOrder);
    // page() finds a page only after setPage, and empField_ is created while the order page is
    // built, so both bindings follow the setPage calls.
    BindControls(page(StepOrder), &order_);
    empField_->Bind();
    steps_->TakeActions(false);
}

TFormWizChangeChar::~TFormWizChangeChar() = default;

QWizardPage* TFormWizChangeChar::BuildOrderPage()
{
    QWizardPage* page = NewWizardPage(QStringLiteral("Общая информация"), "TabOrder");
    QFormLayout* form = AddOrderFields(page);
    empField_ = new TWizEmpField(page, order_.DatabaseName());
    empField_->OnChange = [this] { ReadEmployee(); };
    form->addRow(QStringLiteral("Работник"), empField_->Box());
    form->addRow(steps_->NewActionsBox(page));
    return page;
}

void TFormWizChangeChar::SetEmployee(int key)
{
    empField_->SetEmployee(key);
}

int TFormWizChangeChar::Employee() const
{
    return empField_->Employee();
}

void TFormWizChangeChar::ReadEmployee()
{
    // Record and key are reset first, so an unknown employee or a failed read leaves EmpKey at 0.
    // For example, after employee 15 a choice that finds nobody turns EmpKey from 15 to 0, and the
    // order step can't be left.
    emp_->Clear();
    changes_->EmpKey = 0;
    if (!empField_->Found())
        return;
    try {
        if (emp_->ReadByKey(Employee()))
            changes_->EmpKey = Employee();
    } catch (const std::exception& e) {
        ShowQueryError(e);
    }
}

bool TFormWizChangeChar::SkipsPage(int id) const
{
    return steps_->Skips(id);
}

void TFormWizChangeChar::initializePage(int id)
{
    QWizard::initializePage(id);
    // The place is read from emp_ at each entry, so it follows a change of employee made after
    // going back.
    steps_->PageEntered(id, *query_, order_, emp_->FieldByName(QStringLiteral("Place"))->GetAsInteger());
}

bool TFormWizChangeChar::validateCurrentPage()
{
    // Only what the clerk can reach on this step is checked.
    if (!ValidateFieldControls(currentPage()))
        return false;
    switch (currentId()) {
    case StepOrder:
        if (changes_->EmpKey == 0) {
            ShowWarning(QStringLiteral("Работник не найден"));
            return false;
        }
        // Taken again because the clerk may have changed the actions since the wizard opened. The
        // template is looked up after that, and a false result keeps him on this step.
        steps_->TakeActions(false);
        return steps_->FindTemplate(*query_, kDocChangeChar);
    case StepTasks:
        return steps_->LeaveTasks(*query_);
    default:
        return true;
    }
}

void TFormWizChangeChar::WriteOrder()
{
    changes_->Write(*query_);
}
