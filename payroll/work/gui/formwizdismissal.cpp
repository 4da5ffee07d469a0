#include "payroll/work/gui/formwizdismissal.h"

#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/gui/fldcontrols.h"
#include "libmain/records/tablerec.h"
#include "libmain/comp/lweditcustom.h"
#include "libmain/util/sqltext.h"
#include "payroll/work/dismissal.h"
#include "payroll/work/gui/bookfield.h"
#include "payroll/work/gui/gridzdn.h"
#include "payroll/work/gui/wizardsteps.h"
#include "payroll/work/ordertemplates.h"
#include "platform/dialogs.h"
#include "platform/exception.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>
#include <QWizardPage>

namespace {

const QString kEmpField = QStringLiteral("EmpCode");

} // namespace

TFormWizDismissal::TFormWizDismissal(TTableRec& order, QWidget* parent)
    : QWizard(parent), order_(order), choice_(std::make_unique<TTableRec>()),
      query_(std::make_unique<TLwQuery>(order.DatabaseName())), dismissal_(std::make_unique<TDismissal>(order))
{
    setObjectName(QStringLiteral("FormWizDismissal"));
    setWindowTitle(QStringLiteral("Приказ об увольнении"));
    SetUpOrderWizard(*this);
    // Enter finishes typing a field; it never moves the clerk on a step.
    setOption(QWizard::NoDefaultButton, true);
    choice_->AddFields({kEmpField + QStringLiteral(" INT")});
    choice_->FieldByName(kEmpField)->OnChange = [this](TFldRec*) { ShowEmployee(); };
    // Tasks left by an earlier order of this session are not this one's.
    try {
        ClearTmpZdnTable(*query_);
    } catch (const std::exception& e) {
        ShowQueryError(e);
    }

    setPage(StepOrder, BuildOrderPage());
    setPage(StepTasks, BuildTasksPage());
    setPage(StepFinish, BuildFinishPage());
    setStartId(StepOrder);
    BindControls(page(StepOrder), &order_);
    BindControls(empBox_, choice_.get());
    NumberWizardSteps(*this);
}

TFormWizDismissal::~TFormWizDismissal() = default;

QWizardPage* TFormWizDismissal::BuildOrderPage()
{
    QWizardPage* page = NewWizardPage(QStringLiteral("Общая информация"), "TabOrder");
    QFormLayout* form = AddOrderFields(page);
    empBox_ = new QWidget(page);
    auto* row = new QHBoxLayout(empBox_);
    row->setContentsMargins(0, 0, 0, 0);
    TLwEditCustom* emp = NewBookField(empBox_, "eEmp", "EmpCode", 226);
    emp->Required = true;
    lEmpFio_ = new QLabel(empBox_);
    lEmpFio_->setObjectName(QStringLiteral("lEmpFio"));
    row->addWidget(emp);
    row->addWidget(lEmpFio_, 1);
    form->addRow(QStringLiteral("Работник"), empBox_);
    return page;
}

QWizardPage* TFormWizDismissal::BuildTasksPage()
{
    QWizardPage* page = NewWizardPage(QStringLiteral("Задания"), "TabZdn");
    auto* layout = new QVBoxLayout(page);
    tasks_ = new TGridEmpZdn(page);
    tasks_->setWindowFlags(Qt::Widget);
    tasks_->UseSessionTasks();
    layout->addWidget(tasks_);
    return page;
}

QWizardPage* TFormWizDismissal::BuildFinishPage()
{
    return NewFinishPage(QStringLiteral("Добавление заданий"), QStringLiteral("Можно добавлять"));
}

void TFormWizDismissal::SetEmployee(int key)
{
    choice_->FieldByName(kEmpField)->SetAsInteger(key);
}

int TFormWizDismissal::Employee() const
{
    return choice_->FieldByName(kEmpField)->GetAsInteger();
}

void TFormWizDismissal::ShowEmployee()
{
    lEmpFio_->clear();
    empFound_ = false;
    if (Employee() == 0)
        return;
    try {
        query_->SetSql({QStringLiteral("SELECT Fio FROM ZpEmp WHERE KeyEmp=") + SqlInt(Employee())});
        RunQuery(query_.get(), true);
        empFound_ = !query_->IsEmpty();
        if (empFound_)
            lEmpFio_->setText(query_->ValueAt(0).toString());
        query_->Close();
    } catch (const std::exception& e) {
        query_->Close();
        ShowQueryError(e);
    }
}

bool TFormWizDismissal::validateCurrentPage()
{
    if (!ValidateFieldControls(currentPage()))
        return false;
    if (currentId() == StepOrder)
        return LeaveOrder();
    return true;
}

bool TFormWizDismissal::LeaveOrder()
{
    if (!empFound_) {
        ShowWarning(QStringLiteral("Работник не найден"));
        return false;
    }
    dismissal_->EmpKey = Employee();
    // The order has no key until it is written: the final tasks get it then.
    tasks_->NewOrdCode = 0;
    tasks_->SetMasterValue(dismissal_->EmpKey);
    tasks_->Execute();
    tasks_->Reopen();
    return true;
}

void TFormWizDismissal::accept()
{
    if (!ConfirmOrderEntry())
        return;
    try {
        dismissal_->Write(*query_);
    } catch (const EAbort&) {
        return;
    } catch (const std::exception& e) {
        ShowQueryError(e);
        return;
    }
    QWizard::accept();
}

void TFormWizDismissal::keyPressEvent(QKeyEvent* event)
{
    if (!CancelOnF10(*this, event))
        QWizard::keyPressEvent(event);
}
