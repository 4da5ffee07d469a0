/*
 * Drives the lists of sick-leave and vacation documents: one grid class serves both kinds and four
 * modes, and the free functions below build it for each use. The kind is fixed at construction,
 * while the mode decides the order, columns, filters and operations, so the mode has to be set
 * before the window is executed. On opening, PrepareQuery turns the period, filters, branch and
 * mode into a TAbsenceRegisterQuery and takes the SQL text from it. The current row then limits
 * the actions twice: ActionStateChanging greys them out, and BeforeOperation may still turn a
 * change or deletion into a view.
 */
#include "payroll/absence/gui/gridabsence.h"

#include "libmain/comp/listoperations.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/comp/monthyearedit.h"
#include "libmain/data/dataset.h"
#include "libmain/data/datasource.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/queryutils.h"
#include "libmain/filter/dbflt.h"
#include "libmain/filter/fltboolean.h"
#include "libmain/filter/fltnumeric.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "libmain/util/dates.h"
#include "libmain/util/periods.h"
#include "libmain/util/sqltext.h"
#include "payroll/absence/absencedays.h"
#include "payroll/absence/gui/formabsence.h"
#include "payroll/absence/gui/gridsumfobol.h"
#include "payroll/calc/codesets.h"
#include "payroll/core/payrollcommands.h"
#include "payroll/core/zpcurrent.h"
#include "payroll/core/zprights.h"
#include "payroll/core/zpsections.h"
#include "payroll/refs/coubranches.h"
#include "payroll/refs/fltcou.h"
#include "payroll/refs/zpfilters.h"
#include "payroll/refs/zptablerecs.h"
#include "payroll/sheets/gui/gridlshved.h"
#include "payroll/work/gui/empform.h"
#include "payroll/work/gui/listfilterfields.h"
#include "payroll/work/monthtransition.h"
#include "payroll/work/zdnrules.h"
#include "platform/dialogs.h"
#include "platform/variant.h"

#include <QAction>
#include <QBoxLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

namespace {

const QString kAmountFormat = QStringLiteral("#,##0.###;; ");

// Head-branch users are not tied to their own place in RegisterQuery, and they alone get the place
// columns of the sick-leave list.
bool IsHeadCouUser()
{
    return CurCou() == GetHeadCouCode();
}

} // namespace

// Builds the parts in the order in which they are needed. The period panel, the print item and the
// employee filter must exist before the closing SetRegisterMode(0), which dereferences them, and
// hasMonthCnt_ must be known before that call rebuilds the columns.
TGridAbsence::TGridAbsence(bool sickLeave, QWidget* parent) : TGridTools(parent), sickLeave_(sickLeave)
{
    setObjectName(sickLeave ? QStringLiteral("GridBol") : QStringLiteral("GridOtp"));
    setWindowTitle(sickLeave ? QStringLiteral("Больничные листы") : QStringLiteral("Отпускные"));
    GetFilter()->Title = sickLeave ? QStringLiteral("Фильтр больничных") : QStringLiteral("Фильтр отпускных");
    SetKeyFieldName(QStringLiteral("KeyZdn"));
    TableName = QStringLiteral("ZpZdn");
    // A document changed in its card is locked for the others until saved.
    DocLocking = true;
    // The column may be absent from the table, so this flag guards its use in the statement, the
    // columns and the defaults of a new document.
    hasMonthCnt_ = ColumnExists(QString(), QStringLiteral("ZpZdn"), QStringLiteral("MonthCnt"));

    period_ = new TMonthPeriodPanel(this);
    period_->OnChanged = [this] { Reopen(); };

    QMenu* print = MenuBar()->addMenu(QStringLiteral("Печать"));
    print->menuAction()->setObjectName(QStringLiteral("nPrint"));
    nPrintReestr_ =
        print->addAction(sickLeave ? QStringLiteral("Печать реестра") : QStringLiteral("Печать реестра отпускных"));
    nPrintReestr_->setObjectName(QStringLiteral("nPrintReestr"));
    // The print window gets this list's parent, not the list itself, so it does not depend on the
    // list staying alive.
    connect(nPrintReestr_, &QAction::triggered, this, [this] { ShowAbsenceRegisterPrint(parentWidget(), sickLeave_); });

    TDateTime from, to;
    DefaultAbsencePeriod(ZpCurrent().CurCalcMY, from, to);
    SetPeriod(from, to);
    // A failure to read the settings is shown and leaves codes_ empty, so the check below handles
    // it like an empty setting and the list can still be built.
    try {
        codes_ = sickLeave ? GetBolCodes() : GetOtpCodes();
    } catch (const std::exception& e) {
        ShowError(QString::fromUtf8(e.what()));
    }
    if (codes_.isEmpty()) {
        codes_ = QStringLiteral("-1");
        ShowMessage(sickLeave ? QStringLiteral("Отсутствует настройка больничных")
                              : QStringLiteral("Отсутствует настройка отпускных"));
    }

    fltNuCode_ =
        AddListFilterField<TFltIntSimple>(this, "FltNUCode", QStringLiteral("Код НУ"), QStringLiteral("Zdn.NuCode"));
    fltLS_ = AddListFilterField<TFltIntSimple>(this, "FltLS", QStringLiteral("Ведомость"),
                                               sickLeave ? QStringLiteral("VedCode")
                                                         : QStringLiteral("COALESCE(VedCode,0)"));
    // The sheet condition is kept out of the general filter text; RegisterQuery passes it
    // separately as SheetWhere.
    fltLS_->ToSQL = false;
    const TPlaceCouFields placeCou =
        AddPlaceCouFields(this, QStringLiteral("Расчетное место"), QStringLiteral("Zdn.Place"));
    fltPlace_ = placeCou.Place;
    fltCou_ = placeCou.Cou;
    // The employees' own fields, for the registers of many employees; the
    // documents of dismissed employees stay in the register.
    fltEmp_ = TZpEmpFilter::CreateHidden(*GetFilter());
    fltEmp_->FltIsUv()->SetIsOn(false);

    // Whether an action is allowed depends on the current row (totals line, branch), so each move
    // to another row re-evaluates the actions.
    connect(DataSource(), &TLwDataSource::scrolled, this, [this] { UpdateActions(true); });
    SetRegisterMode(0);
}

TGridAbsence::~TGridAbsence() = default;

// Mode 0 keeps the plain section name and the other modes append their digit, so a section "X"
// becomes "X2" for the printable register and the modes do not share settings.
QString TGridAbsence::GetIniSection() const
{
    return TGridTools::GetIniSection() + (mode_ != 0 ? QString::number(mode_) : QString());
}

// Runs once from the constructor with 0 and again from the functions that make a list of another
// mode. It must come before Execute, and before a caller's own SetOperations, because mode 2 sets
// operations here that such a call is meant to replace.
void TGridAbsence::SetRegisterMode(int mode)
{
    mode_ = mode;
    DefaultOrderBy = ManyEmployees() ? QStringLiteral("Emp.TabNum,Zdn.NuCode") : QStringLiteral("Zdn.NuCode");
    if (!ManyEmployees()) {
        // One employee's documents run from January of the current year.
        const QDate month = MonthOf(ZpCurrent().CurCalcMY).ToQDate();
        // Only the start moves: with a calculation month of May 2024 the period begins in January
        // 2024 and keeps its end. Without a valid calculation month the period stays as it was.
        if (month.isValid())
            SetPeriod(TDateTime::FromDate(month.year(), 1, 1), period_->To());
    }
    if (mode == 2) {
        setWindowTitle(sickLeave_ ? QStringLiteral("Реестр больничных") : QStringLiteral("Реестр отпускных"));
        TActionSet ops;
        ops.set(kOpFilter);
        ops.set(kOpSort);
        SetOperations(ops);
        // View is added after the operations are set, so it is granted as a right without being
        // among the operations of the printable register.
        ops.set(kOpView);
        SetRights(ops);
    }
    nPrintReestr_->setVisible(mode == 0);
    // The group's fields are offered and applied only where the register
    // lists many employees.
    fltEmp_->SetUsrEdit(ManyEmployees());
    fltEmp_->ToSQL = ManyEmployees();
    RebuildColumns();
}

// Switches the statement to the by-sheet form even when the key list is empty. It takes effect at
// the next opening, when RegisterQuery reads both fields.
void TGridAbsence::SetSheets(const QString& sheetKeys)
{
    bySheet_ = true;
    sheetKeys_ = sheetKeys;
}

void TGridAbsence::SetPeriod(TDateTime from, TDateTime to)
{
    period_->SetPeriod(from, to);
}

void TGridAbsence::SetPeriodEnd(TDateTime month)
{
    if (MonthOf(month) != period_->To())
        SetPeriod(period_->From(), month);
}

// The master value counts only in modes 1 and 3; a general list gives 0 even if one was set. A
// one-employee list whose master value is not a number also gives 0, and RegisterQuery then
// applies the branch condition to it.
int TGridAbsence::MasterEmp() const
{
    return ManyEmployees() ? 0 : GetMasterValue().toInt();
}

// Collects the state afresh for every opening. It is not a pure getter: it sets ToSQL of the place
// filter, and that must happen before GetWhere builds the filter text.
TAbsenceRegisterQuery TGridAbsence::RegisterQuery()
{
    TAbsenceRegisterQuery q;
    q.SickLeave = sickLeave_;
    q.Mode = mode_;
    q.BySheet = bySheet_;
    q.SheetKeys = sheetKeys_;
    q.Codes = codes_;
    q.CodeFilterOn = fltNuCode_->IsOn();
    q.From = period_->From();
    q.To = period_->To();
    q.MasterEmp = MasterEmp();
    q.ExcludeKey = ExcludeKey;
    // A head-branch user's place field narrows the general lists only.
    if (fltPlace_)
        fltPlace_->ToSQL = ManyEmployees() || q.MasterEmp == 0;
    q.FilterWhere = TGridTools::GetWhere();
    // One employee's documents are not narrowed by branch; the condition applies only when no
    // single employee is given. OwnPlace below is independent of this and is filled for every user
    // outside the head branch.
    if (q.MasterEmp == 0)
        q.CouWhere = MakeCouWhere(QString(), CurCou(), fltCou_, QStringLiteral("Plc.Reg"));
    if (!IsHeadCouUser())
        q.OwnPlace = ZpCurrent().CurPlaceCode;
    if (fltLS_->IsOn())
        q.SheetWhere = fltLS_->GetSql();
    q.HasMonthCnt = hasMonthCnt_;
    // A missing section or field must not stop the list from opening, so the code falls back to 0
    // without a message.
    if (sickLeave_)
        try {
            q.BolDaysCode = GetNUSection()->FieldByName(QStringLiteral("BolDays"))->GetAsInteger();
        } catch (const std::exception&) {
            q.BolDaysCode = 0;
        }
    q.OrderBy = GetOrderBy();
    return q;
}

// Fills in default operations only when nobody has set them. Callers such as ChooseContinuation
// therefore set theirs first, and a repeated Execute of the kept register finds them set and skips
// the block.
int TGridAbsence::Execute()
{
    if (mode_ != 2 && GetOperations().none()) {
        TActionSet ops;
        ops.set(kOpView);
        // Without the TaskChange right the list offers viewing, filtering and sorting only.
        if (ZpRights().Value(TZpRights::TaskChange)) {
            ops.set(kOpAdd);
            ops.set(kOpChange);
            ops.set(kOpDelete);
        }
        ops.set(kOpFilter);
        SetOperations(ops);
        SetRights(ops);
    }
    // The register always sorts.
    TActionSet ops = GetOperations();
    ops.set(kOpSort);
    SetOperations(ops);
    TActionSet rights = GetRightsOperations();
    rights.set(kOpSort);
    SetRights(rights);
    return TGridTools::Execute();
}

std::unique_ptr<TTableRec> TGridAbsence::CreateDataRecord()
{
    return std::make_unique<TZpZdnRec>(qSelect()->DatabaseName());
}

// The base preparation runs first, because the statement text set afterwards has to be the one
// that remains.
void TGridAbsence::PrepareQuery()
{
    TGridTools::PrepareQuery();
    qSelect()->SetSqlText(AbsenceRegisterSql(RegisterQuery()));
}

// Each entry reads caption;field;width. The set depends on the mode, the kind, the user's branch
// and the presence of MonthCnt, so a change of mode must be followed by RebuildColumns.
void TGridAbsence::GetColumnDefs(QStringList& lines)
{
    lines.clear();
    if (ManyEmployees())
        // The number's column also says "В том числе:" above the codes' totals.
        lines << QStringLiteral("Таб.№;TabNum;10") << QStringLiteral("ФИО;FIO;30");
    lines << QStringLiteral("Расчет;ClcShifr;10") << QStringLiteral("Код НУ;NuCode;10");
    if (sickLeave_)
        lines << QStringLiteral("% опл;pPrc;10") << QStringLiteral("Метод расч;CMet;10");
    lines << QStringLiteral("Начало;BegDate;10") << QStringLiteral("Конец;EndDate;10")
          << QStringLiteral("Дней/часов;pDays;10") << QStringLiteral("За месяц;RepMY;15")
          << QStringLiteral("Продолж;GrpZdn;8") << QStringLiteral("Ручная;Calced;6") << QStringLiteral("Сумма;Rez;10");
    if (hasMonthCnt_)
        lines << QStringLiteral("Месяцев;MonthCnt;10");
    lines << QStringLiteral("№ вед-ти;VedNum;10") << QStringLiteral("Дата вед-ти;VedDate;10");
    // The two kinds use different conditions: sick leave shows the place to head-branch users,
    // vacations only when the current branch code is 20.
    if (sickLeave_ ? IsHeadCouUser() : CurCou() == 20)
        lines << QStringLiteral("Место;PlcName;20") << QStringLiteral("RUZ;RegName;15");
}

// The second part of an item is an SQL expression, so its alias must match the ones used in the
// register's statement (Emp, Zdn).
void TGridAbsence::GetOrderItems(QStringList& items)
{
    if (ManyEmployees()) {
        AddOrderItem(items, QStringLiteral("Таб.№"), QStringLiteral("Emp.TabNum"));
        AddOrderItem(items, QStringLiteral("ФИО"), QStringLiteral("Emp.FIO"));
    }
    AddOrderItem(items, QStringLiteral("Код НУ"), QStringLiteral("Zdn.NuCode"));
    AddOrderItem(items, QStringLiteral("Начало"), QStringLiteral("Zdn.BegDate"));
    AddOrderItem(items, QStringLiteral("Сумма"), QStringLiteral("Zdn.Rez"));
}

void TGridAbsence::SetFieldFormats(TLwDataSet* dataSet)
{
    TGridTools::SetFieldFormats(dataSet);
    auto* query = dynamic_cast<TLwQuery*>(dataSet);
    if (!query)
        return;
    SetFieldsDisplayFormat(*query, {QStringLiteral("pDays"), QStringLiteral("Rez")}, kAmountFormat);
    if (query->FieldIndex(QStringLiteral("MonthCnt")) >= 0)
        SetFieldsDisplayFormat(*query, {QStringLiteral("MonthCnt")}, QStringLiteral("0;; "));
    // The month's name is given for display only; other requests for the text get the plain value,
    // and a null month gives an empty text in both cases.
    if (query->FieldIndex(QStringLiteral("RepMY")) >= 0)
        query->SetOnGetText(QStringLiteral("RepMY"), [](const TLwField& field, QString& text, bool displayText) {
            text = field.IsNull() ? QString() : displayText ? MonthYearName(field.AsDateTime()) : field.AsString();
        });
}

// The title names the period, which may have changed since the last opening, so it is renewed
// after each one.
void TGridAbsence::DoAfterOpen()
{
    TGridTools::DoAfterOpen();
    UpdateCaption();
}

void TGridAbsence::UpdateCaption()
{
    if (mode_ != 2)
        return;
    setWindowTitle((sickLeave_ ? QStringLiteral("Реестр больничных листов ") : QStringLiteral("Реестр отпускных "))
                   + PeriodToStr(true, period_->From(), period_->LastDay()));
}

// Gives 0 for an empty list and also for a null or non-numeric value, so callers can treat 0 as
// "no such value".
int TGridAbsence::RowInt(const char* field) const
{
    return HasRows() ? GetDataSet()->FieldValue(QLatin1String(field)).toInt() : 0;
}

// Only ever narrows what the base class allows. In an empty list RowInt gives 0 for KeyZdn, so the
// operations on a document are disabled there just as on a totals line.
void TGridAbsence::ActionStateChanging(QAction* action, bool& enabled)
{
    TGridTools::ActionStateChanging(action, enabled);
    if (!enabled)
        return;
    const int op = TagOperation(ActionTag(action));
    if (op != kOpChange && op != kOpDelete && op != kOpView && op != kOpCopy && op != kOpSelect)
        return;
    // The totals are no documents.
    if (RowInt("NN") != 0 || RowInt("KeyZdn") == 0) {
        enabled = false;
        return;
    }
    if (op == kOpChange || op == kOpDelete) {
        // A row with branch 0 is open to everyone, otherwise the user needs the right to that
        // branch. Viewing, copying and selecting do not ask for it.
        const int reg = RowInt("Reg");
        enabled = !ReadOnly && (reg == 0 || HasCouRight(reg));
    }
}

// Settles the real operation before the base class sees it, then fills the defaults of a new
// document. The order matters: the base call must receive the final code, and the defaults need
// the record that DataRec returns after it.
void TGridAbsence::BeforeOperation(int& code, QVariant& key)
{
    if (code != kOpAdd && HasRows()) {
        TZdnRowState row;
        row.ParentCalc = RowInt("ParentCalc");
        row.ZdPrz = RowInt("ZdPrz");
        code = EffectiveTaskOperation(code, row);
        // Any calculation month other than the current one counts, later ones included. With May
        // current, an unpaid sick-leave document of April opens for viewing only, while an unpaid
        // April vacation can still be changed. A document with a sheet number is view-only for
        // both kinds.
        const bool pastMonth = MonthOf(VarToDateTime(GetDataSet()->FieldValue(QStringLiteral("CalcMY"))))
                               != MonthOf(ZpCurrent().CurCalcMY);
        const bool paid = !GetDataSet()->FieldValue(QStringLiteral("VedNum")).toString().trimmed().isEmpty();
        if ((code == kOpChange || code == kOpDelete) && ((sickLeave_ && pastMonth) || paid))
            code = kOpView;
    }
    TGridTools::BeforeOperation(code, key);
    if (code != kOpAdd || !DataRec())
        return;
    TTableRec& task = *DataRec();
    task.FieldByName(QStringLiteral("Place"))->SetAsInteger(ZpCurrent().CurPlaceCode);
    task.FieldByName(QStringLiteral("CalcMY"))->SetAsDateTime(MonthOf(ZpCurrent().CurCalcMY));
    task.FieldByName(QStringLiteral("RepMY"))->SetAsDateTime(MonthOf(ZpCurrent().CurCalcMY));
    task.FieldByName(QStringLiteral("BegDate"))->SetAsDateTime(Today());
    if (sickLeave_)
        task.FieldByName(QStringLiteral("pPrc"))->SetAsFloat(100);
    // In a general list this is 0; the card is then told through EmployeeGiven that no employee
    // was given.
    task.FieldByName(QStringLiteral("EmpCode"))->SetAsInteger(MasterEmp());
    task.FieldByName(QStringLiteral("ZdPrz"))->SetAsInteger(0);
    task.FieldByName(QStringLiteral("Calced"))->SetAsInteger(0);
    task.FieldByName(QStringLiteral("GrpZdn"))->SetAsInteger(0);
    // The month count is only a suggestion from the settings, so if they cannot be read the
    // document is still added, without this default.
    if (hasMonthCnt_)
        try {
            TZpRepSection* section = GetZpRepSection();
            task.FieldByName(QStringLiteral("MonthCnt"))
                ->SetAsInteger(sickLeave_ ? section->GetBolMonthCnt() : section->GetOtpMonthCnt());
        } catch (const std::exception&) {
        }
}

// EmployeeGiven follows the same MasterEmp value that BeforeOperation writes into a new document,
// so the card and the record agree.
QDialog* TGridAbsence::CreateCardForm(int code)
{
    Q_UNUSED(code);
    TFormAbsence* card = sickLeave_ ? static_cast<TFormAbsence*>(new TFormBol()) : new TFormOtp();
    card->EmployeeGiven = MasterEmp() != 0;
    card->SaveOnlyChanged = true;
    return card;
}

bool TGridAbsence::RunCard(int code, QDialog* card)
{
    Q_UNUSED(code);
    return card && RunModal(*card) == QDialog::Accepted;
}

// Runs the list modally as a picker and frees it on return. The mode goes first because it moves
// the start of the period to January, and SetPeriodEnd then changes the end alone. The operations
// must be set before Execute, which would otherwise put in the defaults. A result that is not
// positive comes back as 0.
int ChooseContinuation(bool sickLeave, int empKey, int excludeKey)
{
    std::unique_ptr<TGridAbsence> list(sickLeave ? static_cast<TGridAbsence*>(new TGridBol()) : new TGridOtp());
    list->SetRegisterMode(3);
    list->SetPeriodEnd(ZpCurrent().CurCalcMY);
    list->ExcludeKey = excludeKey;
    list->SetMasterValue(empKey);
    TActionSet ops;
    ops.set(kOpSelect);
    ops.set(kOpSort);
    list->SetOperations(ops);
    // Choosing is viewing.
    ops.set(kOpView);
    list->SetRights(ops);
    list->Filtered = false;
    list->StoreFiltered = false;
    const int chosen = list->Execute();
    return chosen > 0 ? chosen : 0;
}

TGridAbsence* ShowAbsenceRegister(QWidget* mainForm, bool sickLeave)
{
    // QPointer clears itself when the window is destroyed, so the next call builds a new one
    // instead of using a dead pointer. While a window exists, the mainForm of later calls is
    // ignored.
    static QPointer<TGridAbsence> registers[2];
    QPointer<TGridAbsence>& kept = registers[sickLeave ? 0 : 1];
    if (!kept) {
        kept = sickLeave ? static_cast<TGridAbsence*>(new TGridBol(mainForm)) : new TGridOtp(mainForm);
        kept->IsChild = true;
        kept->KeepOpen = true;
        kept->CloseAction = 1;
    }
    kept->Execute();
    return kept;
}

// Makes a new window on each call. It deletes itself on closing, so a caller must not keep the
// returned pointer beyond that.
TGridAbsence* ShowAbsenceRegisterPrint(QWidget* mainForm, bool sickLeave)
{
    auto* list = sickLeave ? static_cast<TGridAbsence*>(new TGridBol(mainForm)) : new TGridOtp(mainForm);
    list->SetRegisterMode(2);
    list->IsChild = true;
    list->setAttribute(Qt::WA_DeleteOnClose);
    list->Execute();
    return list;
}

// Sheets 12 and 15 become the key list "12,15". The operations are set after SetRegisterMode(2) in
// order to replace its set, which drops filtering and leaves sorting. The window deletes itself on
// closing.
TGridAbsence* ShowAbsenceRegisterBySheets(QWidget* parent, bool sickLeave, const QList<int>& sheets)
{
    auto* list = sickLeave ? static_cast<TGridAbsence*>(new TGridBol(parent)) : new TGridOtp(parent);
    list->setObjectName(list->objectName() + QStringLiteral("ByLS"));
    list->SetRegisterMode(2);
    QStringList keys;
    for (int key : sheets)
        keys << QString::number(key);
    list->SetSheets(keys.join(u','));
    // The sheets choose the documents: no filter of its own.
    list->Filtered = false;
    list->StoreFiltered = false;
    TActionSet ops;
    ops.set(kOpSort);
    list->SetOperations(ops);
    ops.set(kOpView);
    list->SetRights(ops);
    list->IsChild = true;
    list->setAttribute(Qt::WA_DeleteOnClose);
    list->Execute();
    return list;
}

// Connects the lists to the menu, the payment-sheet list and the employee card. The names
// NBolReestr and NOtpReestr are registered twice: from the sheet list they print the marked
// sheets, from the main window the register of the period.
void RegisterAbsenceCommands()
{
    RegisterSheetListPrint(
        {QStringLiteral("NBolReestr"), QStringLiteral("Реестр больничных по выделенным"),
         [](QWidget* list, const QList<int>& sheets) { ShowAbsenceRegisterBySheets(list, true, sheets); }});
    RegisterSheetListPrint(
        {QStringLiteral("NOtpReestr"), QStringLiteral("Реестр отпускных по выделенным"),
         [](QWidget* list, const QList<int>& sheets) { ShowAbsenceRegisterBySheets(list, false, sheets); }});
    RegisterPayrollCommand(QStringLiteral("nBol"), [](QWidget* main) { ShowAbsenceRegister(main, true); });
    RegisterPayrollCommand(QStringLiteral("nOtp"), [](QWidget* main) { ShowAbsenceRegister(main, false); });
    RegisterPayrollCommand(QStringLiteral("NBolReestr"), [](QWidget* main) { ShowAbsenceRegisterPrint(main, true); });
    RegisterPayrollCommand(QStringLiteral("NOtpReestr"), [](QWidget* main) { ShowAbsenceRegisterPrint(main, false); });
    // The kind is captured by value, because the returned function is called long after this one
    // has ended. It only creates the list in mode 1 and does not execute it.
    const auto page = [](bool sickLeave) -> TPageFormClass {
        return [sickLeave](QWidget* owner) -> QWidget* {
            auto* list = sickLeave ? static_cast<TGridAbsence*>(new TGridBol(owner)) : new TGridOtp(owner);
            list->SetRegisterMode(1);
            return list;
        };
    };
    TEmpForm::RegisterPage(TEmpForm::PageBol, page(true));
    TEmpForm::RegisterPage(TEmpForm::PageOtp, page(false));
    RegisterSumFoBolPage();
}
