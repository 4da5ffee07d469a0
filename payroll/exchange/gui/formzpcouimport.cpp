/*
 * Leads the import of one RUZ's data through its steps: loading the file, matching the reference
 * books, then merging the result into the base. The chosen RUZ and its period decide what is open:
 * EnableMergeButtons unlocks the matching and final steps once both are known. The period comes
 * from the loaded file, or from program settings when a RUZ is picked again. Each step holds busy_
 * through SetBusy while it runs, so that another cannot start, and a scope guard releases it on
 * the way out.
 */
#include "payroll/exchange/gui/formzpcouimport.h"

#include "libmain/comp/dateedit.h"
#include "libmain/comp/lwfldreflookup.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/db/runquery.h"
#include "libmain/records/operationcodes.h"
#include "libmain/refs/reflist.h"
#include "libmain/rights/actionset.h"
#include "libmain/settings/lwinifile.h"
#include "libmain/settings/lwsqlinifile.h"
#include "libmain/util/dates.h"
#include "libmain/util/msgbox.h"
#include "payroll/core/payrollcommands.h"
#include "payroll/exchange/branchmerge.h"
#include "payroll/exchange/gui/formzpimport.h"
#include "payroll/exchange/staffload.h"
#include "payroll/refs/couref.h"
#include "payroll/refs/gui/gridcouchgref.h"
#include "platform/dialogs.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QTime>
#include <QVBoxLayout>

namespace {

const QString kCommonSection = QStringLiteral("Общая");

// One matching step: the button's caption, the number CurRefOf finds the book by, and the
// operation codes OpenBook turns into an action set.
struct TCouStep {
    const char16_t* Caption;
    int Book;
    QList<int> Operations;
};

// The correspondence buttons: the book and what its window offers besides
// its own operations.
const TCouStep kCouSteps[] = {
    {u"Сведение подразделений", 10, {kOpChange}},      {u"Сведение сотрудников", 3, {kOpAdd, kOpChange, kOpCopy}},
    {u"Сведение бюджетов", 31, {kOpChange}},           {u"Сведение НУ", 210, {kOpChange}},
    {u"Сведение расчетов", 256, {kOpAdd, kOpChange}},  {u"Сведение календарей", 242, {kOpChange}},
    {u"Сведение доп.характеристик", 230, {kOpChange}},
};

// Buttons are appended to the layout, so the order of calls is the order on screen.
QPushButton* StepButton(QWidget* parent, QVBoxLayout* layout, const QString& caption, const QString& name)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    layout->addWidget(button);
    return button;
}

} // namespace

TFormZpCouImport::TFormZpCouImport(QWidget* parent) : TChildFormAvto(parent)
{
    setObjectName(QStringLiteral("FormZpCouImport"));
    DbBound = false;
    FixedCaptions = true;
    auto* layout = new QVBoxLayout(Body());
    // The import button must stay first in steps_: StepButtons skips element 0 and
    // EnableMergeButtons treats it separately.
    steps_ << StepButton(Body(), layout, QStringLiteral("Импорт из файла"), QStringLiteral("BtnStartImport"));

    auto* regRow = new QHBoxLayout;
    auto* regLabel = new QLabel(QStringLiteral("RUZ"), Body());
    eReg_ = new TLwFldRefLookup(Body());
    eReg_->setObjectName(QStringLiteral("EReg"));
    eReg_->SetSysNo(kCouRefNumber);
    eReg_->SetByShifr(true);
    eReg_->Required = true;
    eReg_->SetLabelControl(regLabel);
    eReg_->setMaximumWidth(110);
    eRegName_ = new QLabel(Body());
    eRegName_->setObjectName(QStringLiteral("ERegName"));
    eReg_->SetDisplayControl(eRegName_);
    regLabel->setBuddy(eReg_);
    regRow->addWidget(regLabel);
    regRow->addWidget(eReg_);
    regRow->addWidget(eRegName_, 1);
    layout->addLayout(regRow);

    auto* periodRow = new QHBoxLayout;
    periodRow->addWidget(new QLabel(QStringLiteral("За период"), Body()));
    periodRow->addWidget(new QLabel(QStringLiteral("c"), Body()));
    eDateBeg_ = new TDateEdit(Body());
    eDateBeg_->setObjectName(QStringLiteral("EDateBeg"));
    // The dates are shown but not typed; they are set from an import or from the stored period.
    eDateBeg_->setEnabled(false);
    periodRow->addWidget(eDateBeg_);
    periodRow->addWidget(new QLabel(QStringLiteral("по"), Body()));
    eDateEnd_ = new TDateEdit(Body());
    eDateEnd_->setObjectName(QStringLiteral("EDateEnd"));
    eDateEnd_->setEnabled(false);
    periodRow->addWidget(eDateEnd_);
    periodRow->addStretch(1);
    layout->addLayout(periodRow);

    // Counts entries of kCouSteps, not buttons on screen: the hidden button takes no number, so
    // the one after it is still BtnBook3 and opens entry 3.
    int index = 0;
    for (const TCouStep& step : kCouSteps) {
        if (index == 3) {
            // Sources of financing are matched with the budgets; the button
            // stays for the layout the clerks know, hidden.
            btnSrcFin_ = StepButton(Body(), layout, QStringLiteral("Сведение источников финансирования"),
                                    QStringLiteral("BtnSrcFin"));
            btnSrcFin_->hide();
        }
        QPushButton* button = StepButton(Body(), layout, QString::fromUtf16(step.Caption),
                                         QStringLiteral("BtnBook") + QString::number(index));
        // The index is captured by value; a reference would leave each button looking at a loop
        // variable that is gone by the time of the click.
        connect(button, &QPushButton::clicked, this, [this, index] { OpenBook(index); });
        steps_ << button;
        ++index;
    }
    btnFinal_ = StepButton(Body(), layout, QStringLiteral("Завершение импорта"), QStringLiteral("BtnFinal"));
    eProgress_ = new QProgressBar(Body());
    eProgress_->setObjectName(QStringLiteral("EProgress"));
    eProgress_->setValue(0);
    layout->addWidget(eProgress_);
    lMess_ = new QLabel(Body());
    lMess_->setObjectName(QStringLiteral("LMess"));
    layout->addWidget(lMess_);

    connect(steps_[0], &QPushButton::clicked, this, [this] { BtnStartImportClick(); });
    connect(btnFinal_, &QPushButton::clicked, this, [this] { BtnFinalClick(); });
    eReg_->OnUpdateRecord = [this](QObject*, TTableRec*, TFldRec*, const QString&) { ERegUpdateRecord(); };

    SetMode(kOpChange);
    BtnOk()->hide();
    BtnCancel()->setText(QStringLiteral("Закрыть"));
    // Sets the buttons' starting state, since no event may have done so yet.
    EnableMergeButtons();
    resize(420, sizeHint().height());
}

TFormZpCouImport::~TFormZpCouImport() = default;

QString TFormZpCouImport::GetBaseCaption() const
{
    return QStringLiteral("Импорт RUZ");
}

// The steps that need a RUZ and a period: the seven book buttons, then the final one, which is not
// kept in steps_.
QList<QPushButton*> TFormZpCouImport::StepButtons() const
{
    return steps_.mid(1) + QList<QPushButton*>{btnFinal_};
}

// An empty or non-numeric key converts to 0, which the form treats as no RUZ chosen.
int TFormZpCouImport::SelectedCou() const
{
    return eReg_->KeyValue().toInt();
}

// The period to use when none is stored: zero dates, which keep the merge steps closed, except for
// kUvoCou.
void TFormZpCouImport::DefaultPeriod(int cou, TDateTime& from, TDateTime& to)
{
    from = TDateTime();
    to = TDateTime();
    if (cou == kUvoCou) {
        // The month the staff workbook was loaded for.
        from = TUvoLoadSettings::Read().LoadMonth();
        // One month on and one day back: from 1 March it goes to 1 April, then to 31 March.
        to = TDateTime::FromQDate(from.ToQDate().addMonths(1).addDays(-1));
    }
}

void TFormZpCouImport::EnableMergeButtons()
{
    // Testing the start date is enough, as both dates are set together.
    const bool on = !busy_ && SelectedCou() != 0 && !eDateBeg_->Date().IsZero();
    for (QPushButton* b : StepButtons())
        b->setEnabled(on);
    btnSrcFin_->setEnabled(on);
    // Loading a file needs no RUZ beforehand, since the import itself supplies one.
    steps_[0]->setEnabled(!busy_);
}

// Adds the current time to a status, as in "text 14:05:09"; an empty text clears the line.
void TFormZpCouImport::ShowMergeStatus(const QString& text)
{
    if (text.isEmpty())
        lMess_->clear();
    else
        lMess_->setText(text + u' ' + Now().ToQTime().toString(QStringLiteral("HH:mm:ss")));
    // Lets the label repaint during a long merge. User input is held back until normal event
    // handling resumes, so no click is acted on in the middle of it.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TFormZpCouImport::SetBusy(bool busy)
{
    // The flag is set before EnableMergeButtons, which reads it.
    busy_ = busy;
    eReg_->setEnabled(!busy);
    BtnCancel()->setEnabled(!busy);
    EnableMergeButtons();
}

// Brings the period in line with the chosen RUZ. The defaults serve as fallback for the stored
// dates, and with no RUZ both dates become zero, which closes the merge steps.
void TFormZpCouImport::ERegUpdateRecord()
{
    const int cou = SelectedCou();
    TDateTime from;
    TDateTime to;
    DefaultPeriod(cou, from, to);
    if (cou != 0)
        if (TLwSqlIniFile* ini = ProgramSettings()) {
            // Each RUZ has its own pair of keys: number 5 reads ZpCouImportDateBeg5 and
            // ZpCouImportDateEnd5.
            from = ini->ReadDate(kCommonSection, QStringLiteral("ZpCouImportDateBeg") + QString::number(cou), from);
            to = ini->ReadDate(kCommonSection, QStringLiteral("ZpCouImportDateEnd") + QString::number(cou), to);
        }
    eDateBeg_->SetDate(from);
    eDateEnd_->SetDate(to);
    EnableMergeButtons();
}

void TFormZpCouImport::BtnStartImportClick()
{
    if (busy_)
        return;
    TFormZpImport import(this);
    import.SetBranchMode(true);
    // A RUZ already chosen here is offered in the import dialog.
    if (SelectedCou() != 0)
        import.EReg()->SetKeyValue(SelectedCou());
    SetBusy(true);
    // Released after the new dates are in place, so its EnableMergeButtons sees them and opens the
    // next steps.
    const auto idle = qScopeGuard([this] { SetBusy(false); });
    // Unless the import is accepted, the RUZ and period stay as they were.
    if (RunModal(import) != QDialog::Accepted)
        return;
    // The key is set before the dates: should the change trigger ERegUpdateRecord, the stored
    // period it loads is overwritten below by the file's own.
    eReg_->SetKeyValue(import.GetCou());
    // Widens the file's months to whole ones: February to March gives 1 February to 31 March.
    const TDateTime from = FirstDayOfMonth(import.MinMY());
    const TDateTime to = LastDayOfMonth(import.MaxMY());
    eDateBeg_->SetDate(from);
    eDateEnd_->SetDate(to);
    // Stored under the keys ERegUpdateRecord reads, so choosing this RUZ later brings the period
    // back.
    if (TLwSqlIniFile* ini = ProgramSettings()) {
        const QString cou = QString::number(import.GetCou());
        ini->WriteFloatDef(kCommonSection, QStringLiteral("ZpCouImportDateBeg") + cou, TDateTime(), from);
        ini->WriteFloatDef(kCommonSection, QStringLiteral("ZpCouImportDateEnd") + cou, TDateTime(), to);
    }
}

void TFormZpCouImport::OpenBook(int index)
{
    if (busy_ || index < 0 || index >= int(std::size(kCouSteps)))
        return;
    // A book that is not found ends the step quietly, before the form is marked busy.
    TCustomRef* book = CurRefOf(kCouSteps[index].Book);
    if (!book)
        return;
    SetBusy(true);
    const auto idle = qScopeGuard([this] { SetBusy(false); });
    try {
        TActionSet operations;
        for (int op : kCouSteps[index].Operations)
            operations.set(size_t(op));
        ShowCouChgRef(book, operations, SelectedCou());
    } catch (const std::exception& e) {
        ShowQueryError(e);
    }
}

void TFormZpCouImport::BtnFinalClick()
{
    if (busy_)
        return;
    if (!AskYesNo(QStringLiteral("Записываем пришедшие данные в базу?"), GetBaseCaption(), true))
        return;
    SetBusy(true);
    // The bar goes back to zero along with the lock, whether the merge finished, stopped or threw.
    const auto idle = qScopeGuard([this] {
        eProgress_->setValue(0);
        SetBusy(false);
    });
    TBranchMerge merge;
    merge.OnStatus = [this](const QString& status) { ShowMergeStatus(status); };
    // A second question, asked from within the merge once there is a plan of changes to show; the
    // answer is returned to TBranchMerge.
    merge.OnConfirm = [this](const QList<TImportChange>& plan) {
        return AskYesNo(ImportPlanText(plan) + QStringLiteral("\r\nПродолжить?"), GetBaseCaption(), true);
    };
    bool done = false;
    try {
        done = merge.Run(SelectedCou(), eDateBeg_->Date(), eDateEnd_->Date());
    } catch (const std::exception& e) {
        // The last status is cleared first, so it does not remain under the error.
        ShowMergeStatus(QString());
        ShowQueryError(e);
        return;
    }
    ShowMergeStatus(QString());
    // Looked at before the result: anything left unmapped is shown as a warning in place of the
    // completion message.
    if (!merge.Unmapped().isEmpty()) {
        ShowWarning(merge.Unmapped());
        return;
    }
    // A false result with nothing unmapped ends without a message.
    if (done)
        ShowMessage(QString::fromUtf16(kMergeDone));
}

void RegisterCouImportCommands()
{
    // The form lives on the stack for the length of the modal run, so each command starts with a
    // fresh one.
    RegisterPayrollCommand(QStringLiteral("NImportRuz"), [](QWidget* mainForm) {
        TFormZpCouImport form(mainForm);
        RunModal(form);
    });
}
