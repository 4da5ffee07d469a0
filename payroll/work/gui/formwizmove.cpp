/*
 * Transfers an employee: the clerk fills in a new order, edits the card, then corrects the
 * characteristics and tasks. RunTransferWizard is the way in; it reads the card, locks it, reads
 * it again and runs the wizard on that record. The card page is bound directly to the caller's
 * record, and transfer_ joins this record with the order for the final write. The template is
 * looked up after the card step, when the new attributes are already entered.
 */
#include "payroll/work/gui/formwizmove.h"

#include "libmain/arm/customarm.h"
#include "libmain/comp/fldcheckbox.h"
#include "libmain/comp/fldcontrols.h"
#include "libmain/comp/lweditcustom.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/db/doclocks.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/forms/formdataset.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "payroll/core/zpcurrent.h"
#include "payroll/refs/payrollsql.h"
#include "payroll/refs/zptablerecs.h"
#include "payroll/work/emptransfer.h"
#include "payroll/work/gui/wizardsteps.h"
#include "payroll/work/gui/wizcharsteps.h"
#include "payroll/work/orderdocs.h"
#include "payroll/work/ordertemplates.h"
#include "payroll/work/przeditrows.h"
#include "payroll/work/wgbkarm.h"
#include "platform/dialogs.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QWizardPage>

// emp is not owned and is used throughout, so it must outlive the wizard. The order record, in
// contrast, is created here and belongs to the wizard.
TFormWizMove::TFormWizMove(TTableRec& emp, QWidget* parent)
    : TOrderWizard(parent),
      emp_(emp),
      order_(std::make_unique<TZpDocsRec>(emp.DatabaseName())),
      query_(std::make_unique<TLwQuery>(emp.DatabaseName()))
{
    setObjectName(QStringLiteral("FormWizMove"));
    setWindowTitle(QStringLiteral("Перевод работника"));
    // The next steps depend on each other: the order record is initialised, the transfer is built
    // on it, and steps_ takes a reference to the transfer. The pages come last because they are
    // built with steps_.
    InitDocRecord(*order_, kDocTransfer, 0);
    transfer_ = std::make_unique<TEmpTransfer>(*order_, emp_);
    transfer_->CalcMonth = ZpCurrent().CurCalcMY;
    steps_ = new TWizCharSteps(*this, *transfer_, emp_, {StepAdd, StepChange, StepStop, StepTasks});
    // Tasks left by an earlier order of this session are not this one's.
    try {
        steps_->Gathered().Clear(*query_);
    } catch (const std::exception& e) {
        ShowQueryError(e);
    }

    setPage(StepOrder, BuildOrderPage());
    setPage(StepCard, BuildCardPage());
    setPage(StepAdd, steps_->NewGridPage(TPrzEditRows::kInsert));
    setPage(StepChange, steps_->NewGridPage(TPrzEditRows::kChange));
    setPage(StepStop, steps_->NewGridPage(TPrzEditRows::kStop));
    setPage(StepTasks, steps_->NewTasksPage());
    setPage(StepFinish, NewFinishPage(QStringLiteral("Перевод"), QStringLiteral("Можно переводить работника")));
    setStartId(StepOrder);
    BindControls(page(StepOrder), order_.get());
    // The two pages edit different records: the order page the new order, the card page the
    // employee's own card.
    BindControls(page(StepCard), &emp_);
    steps_->TakeActions(true);
}

TFormWizMove::~TFormWizMove() = default;

QWizardPage* TFormWizMove::BuildOrderPage()
{
    QWizardPage* page = NewWizardPage(QStringLiteral("Приказ о переводе работника"), "TabOrder");
    QFormLayout* form = AddOrderFields(page);
    auto* emp = new QLineEdit(page);
    emp->setObjectName(QStringLiteral("eEmp"));
    // The employee is fixed by the caller, so his name is only shown and can't be changed here.
    emp->setEnabled(false);
    emp->setText(emp_.FieldByName(QStringLiteral("Fio"))->GetAsString());
    form->addRow(QStringLiteral("Работник"), emp);
    form->addRow(steps_->NewActionsBox(page));
    return page;
}

QWizardPage* TFormWizMove::BuildCardPage()
{
    QWizardPage* page = NewWizardPage(QStringLiteral("Карточка работника"), "TabEmpCard");
    auto* form = new QFormLayout(page);
    AddBookRows(form, page,
                {{"Подразделение", "ePodr", "Podr", 10, true},
                 {"Должность", "ePostCode", "PostCode", 236, false},
                 {"Категория", "eKat", "Kat", 212, true},
                 {"Группа", "eGrpCode", "GrpCode", 213, true},
                 {"Календарь", "eClndr", "Clndr", 242, true},
                 {"Бюджет", "eBud", "Bud", 31, true}});
    // The cast gives null both when there is no current arm and when it is of another type; the
    // account row is then left out.
    auto* arm = dynamic_cast<TWgbkArm*>(GetCustomArm());
    if (arm && arm->HasEmpAccount()) {
        auto* account = new TFldEdit(page);
        account->setObjectName(QStringLiteral("eAccount"));
        account->SetFieldName(QStringLiteral("Account"));
        // An account once given is the card's for good.
        account->setReadOnly(!emp_.FieldByName(QStringLiteral("Account"))->GetAsString().trimmed().isEmpty());
        form->addRow(QStringLiteral("Лицевой счет"), account);
    }
    auto* main = new TFldCheckBox(page);
    main->setObjectName(QStringLiteral("eFlgMain"));
    main->SetFieldName(QStringLiteral("FlgMain"));
    main->setText(QStringLiteral("Основная карточка"));
    form->addRow(QString(), main);
    AddBookRows(form, page,
                {{"Расч. место", "ePlace", "Place", 228, true}, {"Система оплаты", "eVidOpl", "VidOpl", 211, false}});
    return page;
}

bool TFormWizMove::SkipsPage(int id) const
{
    return steps_->Skips(id);
}

void TFormWizMove::initializePage(int id)
{
    QWizard::initializePage(id);
    steps_->PageEntered(id, *query_, *order_, emp_.FieldByName(QStringLiteral("Place"))->GetAsInteger());
}

bool TFormWizMove::validateCurrentPage()
{
    // Only what the clerk can reach on this step is checked.
    if (!ValidateFieldControls(currentPage()))
        return false;
    switch (currentId()) {
    case StepOrder:
        // The clerk can return to this step and choose other actions, so they are taken each time
        // it is left. The template has to wait for the card step.
        steps_->TakeActions(true);
        return true;
    case StepCard:
        return steps_->FindTemplate(*query_, kDocTransfer);
    case StepTasks:
        return steps_->LeaveTasks(*query_);
    default:
        return true;
    }
}

void TFormWizMove::WriteOrder()
{
    transfer_->Write(*query_);
}

namespace {

// Holds the employee's card locked for this program while a wizard edits
// it; a card this program holds already (its card window is open) is left
// to that holder.
class TEmpLock {
public:
    // The key text is kept from the start, so unlocking uses exactly the key that was locked,
    // whatever happens to the record in between.
    explicit TEmpLock(TTableRec& emp)
        : emp_(emp), key_(DocKeyText(emp.FieldByName(QStringLiteral("KeyEmp"))->GetValue()))
    {}
    ~TEmpLock()
    {
        // Only a lock taken by this object is released. If the card was already locked in this
        // program, held_ stays false and the earlier holder keeps its lock.
        if (held_)
            UnlockDoc(&emp_.Query(), emp_.TableName(), key_);
    }
    // False when another user holds the card (said with his name) or the
    // lock could not be taken (shown).
    bool Take()
    {
        if (IsDocLockedHere(emp_.TableName(), key_))
            return true;
        QString user;
        QString workstation;
        // These variables bring this user's identity into the lock call; after a refusal the
        // message about the holder is built from the same variables.
        CurrentLockIdentity(&emp_, user, workstation);
        TDateTime date;
        const TLockDocResult result = LockDoc(&emp_.Query(), emp_.TableName(), key_,
                                              QStringLiteral("Перевод работника"), true, user, workstation, date);
        if (result == ldNotLocked) {
            held_ = true;
            return true;
        }
        if (result == ldLockedByOther)
            ShowMessage(LockedByText(QString(), date, user, workstation));
        return false;
    }

private:
    TTableRec& emp_;
    QString key_;
    bool held_ = false;
};

} // namespace

bool RunTransferWizard(int empKey, QWidget* parent)
{
    TZpEmpRec emp(GetCurDatabaseName());
    // This first read is needed for the lock itself, whose key comes from the record's KeyEmp
    // field.
    try {
        if (!emp.ReadByKey(empKey)) {
            ShowMessage(QStringLiteral("Работник не найден"));
            return false;
        }
    } catch (const std::exception& e) {
        ShowQueryError(e);
        return false;
    }
    // Declared after emp and before the wizard, because destruction runs in reverse: the wizard
    // goes first, then the lock is released, and only then the record whose query the unlocking
    // uses.
    TEmpLock lock(emp);
    if (!lock.Take())
        return false;
    // The card is read again under the lock: what another user wrote
    // before is what the clerk changes.
    try {
        if (!emp.ReadByKey(empKey))
            return false;
    } catch (const std::exception& e) {
        ShowQueryError(e);
        return false;
    }
    TFormWizMove wizard(emp, parent);
    // True only when the wizard was accepted; cancelling gives false, just like a missing card, a
    // lock not obtained or a failed read.
    return RunModal(wizard) == QDialog::Accepted;
}
