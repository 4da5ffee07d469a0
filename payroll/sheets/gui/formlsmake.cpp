/*
 * Asks for the data of a payment sheet, has missing calculations run and then generates the
 * sheets. The dialog's fields live in an in-memory record that the controls are bound to; code
 * that changes the record later binds the control again to show it. SetSource() tells whether the
 * sheets are for a list's rows, one employee or subdivisions, and must come before the dialog is
 * run. Generate() plans, calculates and generates in that order and leaves the outcome in First,
 * Count and HasChildCalc. RunSheetGeneration() reads them after the dialog closes and prints the
 * sheet or opens the book.
 */
#include "payroll/sheets/gui/formlsmake.h"

#include "libmain/arm/customarm.h"
#include "libmain/books/budgetref.h"
#include "libmain/books/sbdref.h"
#include "libmain/comp/dateedit.h"
#include "libmain/comp/fldcontrols.h"
#include "libmain/comp/lwdbgrid.h"
#include "libmain/comp/lwfldreflookup.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/comp/monthyearedit.h"
#include "libmain/data/dataset.h"
#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/forms/gridtools.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "libmain/refs/gui/formref.h"
#include "libmain/settings/lwinifile.h"
#include "libmain/settings/lwsqlinifile.h"
#include "libmain/util/dates.h"
#include "libmain/util/sqltext.h"
#include "libmain/util/strutils.h"
#include "payroll/accounting/buhsection.h"
#include "payroll/calc/gui/formcalc.h"
#include "payroll/core/zpcurrent.h"
#include "payroll/core/zprights.h"
#include "payroll/core/zpsections.h"
#include "payroll/refs/coubranches.h"
#include "payroll/refs/simplebooks.h"
#include "payroll/refs/zpcalcsref.h"
#include "payroll/sheets/gui/dialogkeys.h"
#include "payroll/sheets/gui/platvedprint.h"
#include "payroll/sheets/gui/sheetwidgets.h"
#include "payroll/sheets/lsrecords.h"
#include "payroll/sheets/lssection.h"
#include "payroll/sheets/sheetgeneration.h"
#include "payroll/work/wgbkarm.h"
#include "platform/dialogs.h"
#include "platform/pg/pgconnection.h"
#include "platform/pg/pgresult.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// The recent comments, kept in the program's settings.
const QString kIniSection = QStringLiteral("FormLSMake");
const QString kIniComments = QStringLiteral("CommItem");

// The field must be one of those added to the record, as the result of the search is used
// unchecked.
int Field(const TTableRec& rec, const char* name)
{
    return rec.FieldByName(QString::fromLatin1(name))->GetAsInteger();
}

// Null when the running arm is not a payroll one; the callers check for it and then do without
// banks and accounts.
TWgbkArm* PayrollArm()
{
    return dynamic_cast<TWgbkArm*>(GetCustomArm());
}

// The focus after a refusal: the field the refusal is about.
QWidget* RefusalField(const TFormLSMake& form, const QString& refusal)
{
    // Refusals are recognised by their text, so the generator has to return these very constants.
    // Any other refusal puts the focus on the calculation.
    if (refusal == kSheetNumberRefusal)
        return form.EVedNum();
    if (refusal == kSheetPeriodRefusal || refusal == kSheetClosedPeriodRefusal)
        return form.EVedPer();
    return form.EClcID();
}

} // namespace

TFormLSMake::TFormLSMake(QWidget* parent) : QDialog(parent), rec_(std::make_unique<TTableRec>())
{
    setObjectName(QStringLiteral("FormLSMake"));
    setWindowTitle(QStringLiteral("Генерация ведомости"));
    // The controls find their values by these names, so a field renamed here must be renamed at
    // its control too.
    rec_->AddFields({QStringLiteral("VedNum VARCHAR(10)"), QStringLiteral("VedDate DATETIME"),
                     QStringLiteral("VedPer DATETIME"), QStringLiteral("Podr INT"), QStringLiteral("ClcID INT"),
                     QStringLiteral("ShzCode INT"), QStringLiteral("BankID INT"), QStringLiteral("Bud INT"),
                     QStringLiteral("Comm VARCHAR(255)")});
    auto* grid = new QGridLayout(this);
    int row = 0;
    // Puts the label into the current row without moving on; the control added next to it advances
    // the row.
    const auto label = [&](const QString& caption) { grid->addWidget(new QLabel(caption, this), row, 0); };
    label(QStringLiteral("Рег-ный №"));
    auto* numberRow = new QHBoxLayout;
    eVedNum_ = new TRefFieldEdit(this);
    eVedNum_->setObjectName(QStringLiteral("EVedNum"));
    eVedNum_->FieldName = QStringLiteral("VedNum");
    eVedNum_->setMaxLength(10);
    auto* next = new QPushButton(QStringLiteral("..."), this);
    next->setObjectName(QStringLiteral("BtnNextNum"));
    next->setFixedWidth(28);
    connect(next, &QPushButton::clicked, this, &TFormLSMake::FillNextNumber);
    numberRow->addWidget(eVedNum_);
    numberRow->addWidget(next);
    grid->addLayout(numberRow, row++, 1);
    label(QStringLiteral("от"));
    eVedDate_ = new TDateEdit(this);
    eVedDate_->setObjectName(QStringLiteral("EVedDate"));
    eVedDate_->SetFieldName(QStringLiteral("VedDate"));
    eVedDate_->Required = true;
    grid->addWidget(eVedDate_, row++, 1);
    label(QStringLiteral("За период"));
    eVedPer_ = new TMonthYearEdit(this);
    eVedPer_->setObjectName(QStringLiteral("EVedPer"));
    eVedPer_->SetFldRecName(QStringLiteral("VedPer"));
    eVedPer_->SetDefaultDay(1);
    eVedPer_->Required = true;
    grid->addWidget(eVedPer_, row++, 1);
    const auto lookup = [&](const char* name, const QString& caption, const char* field, int book, bool required) {
        return AddBookLookup(*this, *grid, row, name, caption, field, book, required);
    };
    ePodr_ = lookup("EPodr", QStringLiteral("Подразделение"), "Podr", kSbdRefNumber, false);
    label(QStringLiteral("Группа подразд."));
    // The label is fetched back from the grid so that it can be hidden together with its combo
    // box.
    QLabel* groupLabel = qobject_cast<QLabel*>(grid->itemAtPosition(row, 0)->widget());
    eVed_ = new QComboBox(this);
    eVed_->setObjectName(QStringLiteral("EVed"));
    // The blank first item carries 0, meaning no group. That is why real groups exist only when
    // the count is above 1.
    eVed_->addItem(QString(), 0);
    if (TLwDatabase* db = CurDatabase()) {
        const PgResult groups =
            db->Connection().Exec(QStringLiteral("SELECT ID, COALESCE(Name,'') FROM ZpRpt WHERE Type=10 AND Kind=")
                                  + SqlInt(ZpCurrent().CurPlaceCode) + QStringLiteral(" ORDER BY Name, ID"));
        for (int i = 0; i < groups.RowCount(); ++i)
            eVed_->addItem(groups.TextAt(i, 1), groups.TextAt(i, 0).toInt());
    }
    grid->addWidget(eVed_, row++, 1, 1, 2);
    // The group panel only for a place that has groups.
    eVed_->setVisible(eVed_->count() > 1);
    if (groupLabel)
        groupLabel->setVisible(eVed_->count() > 1);
    // Connected after the filling, because the first item added moves the index from -1 to 0 and
    // would already call the slot.
    connect(eVed_, &QComboBox::currentIndexChanged, this, &TFormLSMake::UpdateSbdOrGroup);
    eClcID_ = lookup("EClcID", QStringLiteral("Расчет"), "ClcID", kZpCalcsRefNumber, true);
    // Sheets are made for parent calculations: a child's come with them.
    eClcID_->RefUseWhere = true;
    eClcID_->SetExternalWhere(
        QStringLiteral("ID NOT IN (SELECT DISTINCT DstID FROM TblToTbl WHERE SrcTbl='ZpCalcs' AND DstTbl='ZpCalcs')"));
    eShzCode_ = lookup("EShzCode", QStringLiteral("Статья затрат"), "ShzCode", kZpShzRefNumber, true);
    // The bank only where employees are in several banks: each sheet then
    // pays the employees of one bank.
    TWgbkArm* arm = PayrollArm();
    severalBanks_ = arm && arm->HasSeveralBanks();
    // Remembered before the lookup is added, since the loop below needs the row the lookup was put
    // into.
    const int bankRow = row;
    eBankId_ = lookup("EBankId", QStringLiteral("Банк"), "BankID", kZpBankRefNumber, false);
    // Hides whatever stands in the bank's row, label included. Empty cells have no item, hence the
    // check.
    for (int column = 0; column < grid->columnCount(); ++column)
        if (QLayoutItem* item = grid->itemAtPosition(bankRow, column); item && item->widget())
            item->widget()->setVisible(severalBanks_);
    eBud_ = lookup("EBud", QStringLiteral("Бюджет"), "Bud", kBudgetRefNumber, false);
    label(QStringLiteral("Примечание"));
    eComm_ = new TRefFieldEdit(this);
    eComm_->setObjectName(QStringLiteral("EComm"));
    eComm_->FieldName = QStringLiteral("Comm");
    eComm_->Required = false;
    eComm_->setMaxLength(255);
    cbComm_ = new QComboBox(this);
    cbComm_->setObjectName(QStringLiteral("CbComm"));
    cbComm_->setEditable(true);
    // Text typed by the clerk is not added to the list here; Generate() puts it among the recent
    // comments in the settings.
    cbComm_->setInsertPolicy(QComboBox::NoInsert);
    // The combo box takes over eComm_ as its line edit, so a picked recent comment lands in the
    // editor that belongs to the Comm field.
    cbComm_->setLineEdit(eComm_);
    if (const TLwSqlIniFile* ini = ProgramSettings())
        cbComm_->addItems(ini->ReadString(kIniSection, kIniComments, QString()).split(u';', Qt::SkipEmptyParts));
    // Adding items selects the first one; without this the latest comment would be preset for each
    // new sheet.
    cbComm_->setCurrentIndex(-1);
    grid->addWidget(cbComm_, row++, 1, 1, 2);
    rgKind_ = new QGroupBox(QStringLiteral(" Создавать ведомость "), this);
    rgKind_->setObjectName(QStringLiteral("RgKind"));
    auto* kinds = new QVBoxLayout(rgKind_);
    const auto radio = [&](const char* name, const QString& caption) {
        auto* button = new QRadioButton(caption, rgKind_);
        button->setObjectName(QLatin1String(name));
        kinds->addWidget(button);
        return button;
    };
    rbAll_ = radio("RbAll", QStringLiteral("По всем"));
    rbMarked_ = radio("RbMarked", QStringLiteral("По выделенным"));
    rbCurrent_ = radio("RbCurrent", QStringLiteral("По текущему"));
    rbCurrent_->setChecked(true);
    rgKind_->setVisible(false);
    grid->addWidget(rgKind_, row++, 0, 1, 3);
    cbAccount_ = new QCheckBox(QStringLiteral("С лицевыми счетами"), this);
    cbAccount_->setObjectName(QStringLiteral("CbAccount"));
    cbNoAccount_ = new QCheckBox(QStringLiteral("Без лицевых счетов"), this);
    cbNoAccount_->setObjectName(QStringLiteral("CbNoAccount"));
    // Starts from the choice kept since the last successful generation with these boxes. They stay
    // hidden until SetSource() finds that accounts matter.
    cbAccount_->setChecked(RememberedAccountBox(true));
    cbNoAccount_->setChecked(RememberedAccountBox(false));
    cbAccount_->setVisible(false);
    cbNoAccount_->setVisible(false);
    grid->addWidget(cbAccount_, row++, 0, 1, 3);
    grid->addWidget(cbNoAccount_, row++, 0, 1, 3);
    cbProv_ = new QCheckBox(QStringLiteral("Создать проводки"), this);
    cbProv_->setObjectName(QStringLiteral("CbProv"));
    cbProv_->setVisible(ZpRights().Value(TZpRights::PostingsGeneration));
    grid->addWidget(cbProv_, row++, 0, 1, 3);
    btnOk_ = AddDialogButtons(*this, *grid, row, QStringLiteral("Составить"));
    connect(btnOk_, &QPushButton::clicked, this, [this] {
        if (Generate())
            accept();
    });

    const TZpCurrentState& current = ZpCurrent();
    // The defaults go in before the change handlers are set, so they trigger nothing; the calls
    // that follow do that work once. The period must be there before FillNextNumber(), which reads
    // it, and all of it before the controls are bound.
    rec_->FieldByName(QStringLiteral("VedDate"))->SetAsDateTime(Today());
    rec_->FieldByName(QStringLiteral("VedPer"))->SetAsDateTime(current.CurCalcMY);
    // 0 means that no subdivision is current, and the field is then left empty. The calculation
    // below is treated alike.
    if (const int podr = GetCurrentPodr(); podr != 0)
        rec_->FieldByName(QStringLiteral("Podr"))->SetAsInteger(podr);
    if (const int clc = GetCurrentClcID(); clc != 0)
        rec_->FieldByName(QStringLiteral("ClcID"))->SetAsInteger(clc);
    rec_->FieldByName(QStringLiteral("ClcID"))->OnChange = [this](TFldRec*) { TakeDefaultExpenseItem(); };
    rec_->FieldByName(QStringLiteral("Podr"))->OnChange = [this](TFldRec*) { UpdateSbdOrGroup(); };
    TakeDefaultExpenseItem();
    FillNextNumber();
    BindControls(this, rec_.get());
    UpdateSbdOrGroup();
}

// An employee key above 0 stands for one employee, whose subdivision, budget and, with several
// banks, bank become the defaults. Without a list and a key the sheet is made by subdivisions. May
// overwrite what the constructor put into the record, so values meant to win must be set
// afterwards.
void TFormLSMake::SetSource(TGridTools* list, int empKey)
{
    list_ = list;
    empKey_ = empKey;
    // The radio group only with a list window; without one the sheet is of
    // the current employee (or of the subdivisions).
    rgKind_->setVisible(list_ != nullptr);
    if (!list_)
        rbCurrent_->setChecked(true);
    TWgbkArm* arm = PayrollArm();
    const bool accounts = list_ && arm && arm->HasEmpAccount();
    // Kept as a flag because isVisible() stays false until the dialog itself is shown.
    accountsShown_ = accounts;
    cbAccount_->setVisible(accounts);
    cbNoAccount_->setVisible(accounts);
    TLwDatabase* db = CurDatabase();
    if (empKey_ > 0 && db) {
        // The bank column is selected under the same flag that guards its reading below; the two
        // conditions must stay together.
        const PgResult emp =
            db->Connection().Exec(QStringLiteral("SELECT COALESCE(Podr,0), COALESCE(Bud,0)")
                                  + (severalBanks_ ? QStringLiteral(", COALESCE(BankId,0)") : QString())
                                  + QStringLiteral(" FROM ZpEmp WHERE KeyEmp=") + SqlInt(empKey_));
        if (emp.RowCount() > 0) {
            rec_->FieldByName(QStringLiteral("Podr"))->SetAsInteger(emp.TextAt(0, 0).toInt());
            rec_->FieldByName(QStringLiteral("Bud"))->SetAsInteger(emp.TextAt(0, 1).toInt());
            if (severalBanks_)
                rec_->FieldByName(QStringLiteral("BankID"))->SetAsInteger(emp.TextAt(0, 2).toInt());
        }
    }
    // Bound again, as the record changed after the constructor had bound the controls.
    BindControls(this, rec_.get());
    UpdateSbdOrGroup();
}

// Returns 0 for no filter, 1 for employees with an account, 2 for those without. Both boxes
// ticked, or neither, choose everybody: only a difference between them filters. With just
// CbNoAccount ticked the result is 2.
int TFormLSMake::AccountFilter() const
{
    if (!accountsShown_)
        return 0;
    if (cbAccount_->isChecked() == cbNoAccount_->isChecked())
        return 0;
    return cbAccount_->isChecked() ? 1 : 2;
}

// A single employee takes precedence over the list. The result is empty without a list, without
// rows or when the list has no KeyEmp column; Generate() treats an empty choice as nothing to do.
QList<int> TFormLSMake::ChosenEmployees() const
{
    if (empKey_ > 0)
        return {empKey_};
    QList<int> keys;
    const TLwDataSet* data = list_ ? list_->GetDataSet() : nullptr;
    if (!data || !list_->HasRows())
        return keys;
    const int keyField = data->FieldIndex(QStringLiteral("KeyEmp"));
    const int accountField = data->FieldIndex(QStringLiteral("Account"));
    if (keyField < 0)
        return keys;
    // The account boxes choose rows only where the list shows accounts.
    const int accounts = accountField >= 0 ? AccountFilter() : 0;
    // Adds a row unless the account filter drops it; negative rows are skipped. A row whose
    // Account is blank has no account: filter 1 wants one and leaves the row out, filter 2 takes
    // it.
    const auto take = [&](int row) {
        if (row < 0)
            return;
        if (accounts != 0) {
            const bool has = !data->RowValue(row, accountField).toString().trimmed().isEmpty();
            if (has != (accounts == 1))
                return;
        }
        keys << data->RowValue(row, keyField).toInt();
    };
    if (rbCurrent_->isChecked()) {
        keys << data->RowValue(data->CurrentRow(), keyField).toInt();
    } else if (rbMarked_->isChecked()) {
        QList<int> marks = list_->Grid()->Marks();
        // None marked: the current row counts as marked.
        if (marks.isEmpty())
            take(data->CurrentRow());
        // Marks are bookmarks, not row numbers, and have to be converted before the row is read.
        for (int mark : marks)
            take(data->BookmarkRow(mark));
    } else {
        for (int row = 0; row < data->RowCount(); ++row)
            take(row);
    }
    return keys;
}

// A subdivision and a group exclude each other: choosing one disables the other's control, and
// clearing it enables that control again. Called on each change of either.
void TFormLSMake::UpdateSbdOrGroup()
{
    const bool group = eVed_->currentData().toInt() != 0;
    const bool podr = Field(*rec_, "Podr") != 0;
    ePodr_->setEnabled(!group);
    eVed_->setEnabled(!podr);
}

// A calculation with a default item fixes it: the item is written and the lookup is locked.
// Without one the earlier value stays and the clerk may choose. The rebinding is needed because
// the lookup would go on showing the old item.
void TFormLSMake::TakeDefaultExpenseItem()
{
    TLwDatabase* db = CurDatabase();
    if (!db)
        return;
    const int item = DefaultExpenseItem(db->Connection(), Field(*rec_, "ClcID"));
    if (item != 0) {
        rec_->FieldByName(QStringLiteral("ShzCode"))->SetAsInteger(item);
        eShzCode_->BindTableRec(rec_.get());
    }
    eShzCode_->setEnabled(item == 0);
}

TFormLSMake::~TFormLSMake() = default;

// Static variables shared by the dialogs of one program run and lost when it ends. A reference is
// returned so that Generate() can assign through the call.
bool& TFormLSMake::RememberedAccountBox(bool withAccount)
{
    static bool with = false;
    static bool without = false;
    return withAccount ? with : without;
}

// Replaces whatever number is in the field. A later change of the period does not renew the
// number; the "..." button asks for it again.
void TFormLSMake::FillNextNumber()
{
    TLwDatabase* db = CurDatabase();
    if (!db)
        return;
    rec_->FieldByName(QStringLiteral("VedNum"))
        ->SetAsString(NextSheetNumber(db->Connection(), CurCou(), 0,
                                      rec_->FieldByName(QStringLiteral("VedPer"))->GetAsDateTime()));
    eVedNum_->BindTableRec(rec_.get());
}

// True means that the dialog may close, not that sheets exist: with nobody chosen it returns true
// and Count tells the difference. On a refusal or an error it returns false and the dialog stays
// open with its data, except when a calculation run is broken off, which rejects the dialog.
bool TFormLSMake::Generate()
{
    if (!ValidateFieldControls(this))
        return false;
    // Checked here as well, so that a number made of spaces does not pass.
    if (rec_->FieldByName(QStringLiteral("VedNum"))->GetAsString().trimmed().isEmpty()) {
        ShowMessage(QStringLiteral("Обязательный ввод!"));
        eVedNum_->setFocus();
        return false;
    }
    const TLSSection* section = GetLsSection();
    const TZpCurrentState& current = ZpCurrent();
    TSheetGenParams p;
    p.VedNum = rec_->FieldByName(QStringLiteral("VedNum"))->GetAsString();
    p.VedDate = rec_->FieldByName(QStringLiteral("VedDate"))->GetAsDateTime();
    // Any day of the month is brought to the first: 17 March becomes 1 March, so periods compare
    // as months.
    p.VedPer = FirstDayOfMonth(rec_->FieldByName(QStringLiteral("VedPer"))->GetAsDateTime());
    p.CalcMonth = current.CurCalcMY;
    p.Place = current.CurPlaceCode;
    p.Ruz = CurCou();
    p.ClcID = Field(*rec_, "ClcID");
    p.ShzCode = Field(*rec_, "ShzCode");
    p.Bud = Field(*rec_, "Bud");
    p.SeveralBanks = severalBanks_;
    p.BankId = severalBanks_ ? Field(*rec_, "BankID") : 0;
    p.AccountFilter = AccountFilter();
    p.Postings = cbProv_->isVisible() && cbProv_->isChecked();
    // The posting context is filled only when postings are asked for.
    if (p.Postings) {
        p.PostingContext.PlanId = BuhCurrentPlan();
        p.PostingContext.Place = GetCurPlace();
        p.PostingContext.Shuser = CurLoginName();
        p.PostingsOpenFrom = [](int budget) { return ClosedPeriodEnd(budget); };
    }
    // A disabled group box counts as no group, and a group clears the subdivision, so the
    // generator never gets both. Group 3 gives Ved 3 and Podr 0; subdivision 7 with no group gives
    // Ved 0 and Podr 7.
    p.Ved = eVed_->isEnabled() ? eVed_->currentData().toInt() : 0;
    p.Podr = p.Ved != 0 ? 0 : Field(*rec_, "Podr");
    p.Comm = rec_->FieldByName(QStringLiteral("Comm"))->GetAsString();
    // Stored before the generation, so the comment is kept for the next time even if the sheets
    // are refused.
    if (TLwSqlIniFile* ini = ProgramSettings()) {
        QStringList recent;
        for (int i = 0; i < cbComm_->count(); ++i)
            recent << cbComm_->itemText(i);
        ini->WriteString(kIniSection, kIniComments, PushRecentComment(recent, p.Comm).join(u';'));
    }
    p.MakeCode = section->MakeCode;
    p.CheckCode = section->CheckCode;
    p.NuCode = section->NuCode;
    if (TNUSection* nu = GetNUSection())
        p.NewBolCode = nu->FieldByName(QStringLiteral("NewBol"))->GetAsInteger();
    try {
        const QList<int> employees = ChosenEmployees();
        // A null pointer says that the sheets are not limited to picked employees. It differs from
        // an empty list, which says that the picking found nobody.
        const QList<int>* chosen = ForEmployees() ? &employees : nullptr;
        // The employees not yet calculated in the month are calculated
        // first, so that the sheets pay what the month's results say.
        const TSheetGenCalcPlan plan = PlanSheetGenCalc(CurDatabase()->Connection(), p, chosen);
        // Looked at before any calculation is started, so that no time goes into results for a
        // sheet that cannot be made.
        if (!plan.Refusal.isEmpty()) {
            ShowMessage(plan.Refusal);
            RefusalField(*this, plan.Refusal)->setFocus();
            return false;
        }
        // Nobody chosen in the list: the dialog closes, and no sheet is made.
        if (chosen && employees.isEmpty())
            return true;
        // A clerk who may not run the calculation generates from the results
        // as they stand (the server would refuse his run anyway).
        const QList<int> calculations = ZpRights().Value(TZpRights::CalcRun) ? plan.Calculations : QList<int>();
        // For everyone the selection text is empty; otherwise it holds subdivisions, or employee
        // keys when ListIsKeys is set. If a run returns false, no sheets are made from incomplete
        // results: reject() closes the dialog, and the false result keeps the button and F2 from
        // accepting it afterwards.
        for (int clc : calculations)
            if (!RunCalcForSelection(clc, plan.Everyone ? QString() : plan.Subdivisions, false, false,
                                     plan.ListIsKeys)) {
                reject();
                return false;
            }
        const TSheetGenResult result = GenerateSheets(CurDatabase()->Connection(), p, chosen);
        // The generation can refuse on its own account even though the plan did not, so this is
        // checked again.
        if (!result.Refusal.isEmpty()) {
            ShowMessage(result.Refusal);
            RefusalField(*this, result.Refusal)->setFocus();
            return false;
        }
        First = result.First;
        Count = result.Count;
        HasChildCalc = result.HasChild;
        // Only a successful run gets here, so a refused or failed one leaves the remembered choice
        // alone.
        if (accountsShown_) {
            RememberedAccountBox(true) = cbAccount_->isChecked();
            RememberedAccountBox(false) = cbNoAccount_->isChecked();
        }
        return true;
    } catch (const std::exception& e) {
        ShowError(QString::fromUtf8(e.what()));
        return false;
    }
}

// F2 does the same as the "Составить" button, since both accept only after Generate() agrees.
void TFormLSMake::keyPressEvent(QKeyEvent* event)
{
    if (!HandleDialogKeys(*this, *event, [this] { return Generate(); }))
        QDialog::keyPressEvent(event);
}

// On entry key is the employee, used only without a list; on return it is the first sheet made. It
// is overwritten even when the dialog is cancelled, so callers have to go by the result and not by
// key.
bool RunSheetGeneration(TGridTools* list, int& key, int clcId)
{
    TFormLSMake form;
    // Set before SetSource(), whose binding then shows it. The field's change handler also takes
    // the default expense item of this calculation.
    if (clcId > 0)
        form.Rec().FieldByName(QStringLiteral("ClcID"))->SetAsInteger(clcId);
    form.SetSource(list, list ? 0 : key);
    // Acceptance alone is not enough: a dialog closed with nobody chosen is accepted with Count 0
    // and is reported as no sheets made.
    const bool ok = RunModal(form) == QDialog::Accepted && form.Count > 0;
    key = form.First;
    if (!ok) {
        ShowMessage(QStringLiteral("Ведомости не сформированы"));
        return false;
    }
    // One sheet (with its child calculation's, two) is printed at once;
    // more are told, and from a list shown in the sheets' book.
    if (!list || form.RbCurrent()->isChecked() || form.Count == 1 || (form.HasChildCalc && form.Count <= 2)) {
        PrintSheet(form.First);
        return true;
    }
    // Reached from a list, for example, with two sheets and no child calculation, or with three
    // sheets.
    ShowMessage(QStringLiteral("Сформировано ведомостей: ") + QString::number(form.Count));
    // Opens the book at the first new sheet. What is selected there is not passed on: key stays
    // the first sheet made.
    if (TLsRef* book = GetLsRef()) {
        QVariant code = form.First;
        QString text;
        book->SelectRecord(code, text, false, false);
    }
    return true;
}

bool RunSheetGeneration(int& key, int clcId)
{
    return RunSheetGeneration(nullptr, key, clcId);
}
