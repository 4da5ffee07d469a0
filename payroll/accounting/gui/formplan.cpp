/*
 * Drives the card of one chart account, with its balance and КОСГУ pages, and three dialogs that
 * renumber an account, ask for a sub-account number or copy sub-accounts. SetupControls keeps the
 * parent's number apart from the account's own; FullPath joins them again for the checks, totals
 * and saves. It also remembers the loaded source and sub-account flag, from which UpdateRec works
 * out what changed. The dialogs do their checking, and two of them their database work, inside
 * CheckAll, so a failure keeps the window open.
 */
#include "payroll/accounting/gui/formplan.h"

#include "libmain/comp/fldcheckbox.h"
#include "libmain/comp/fldcombobox.h"
#include "libmain/comp/listoperations.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "libmain/refs/customref.h"
#include "libmain/util/numbers.h"
#include "libmain/util/sqltext.h"
#include "payroll/accounting/buhchart.h"
#include "payroll/accounting/buhostcalc.h"
#include "payroll/accounting/buhrestruct.h"
#include "payroll/accounting/buhsection.h"
#include "payroll/accounting/buhsql.h"
#include "payroll/accounting/gui/formplanost.h"
#include "payroll/refs/coubranches.h"
#include "platform/dialogs.h"
#include "platform/pg/pgconnection.h"

#include <QBoxLayout>
#include <QEvent>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

namespace {

// Focus is set at once and again on the next pass of the event loop, because the event being
// handled may still move it elsewhere. The control is also the timer's context object, so the
// delayed call is dropped if the control is destroyed first.
void FocusSoon(QWidget* control)
{
    if (!control)
        return;
    control->setFocus();
    QTimer::singleShot(0, control, [control] { control->setFocus(); });
}

QString MoneyText(const Currency& value)
{
    // As accountants read it: thousands apart, two decimals.
    return FormatDisplayNumber(QStringLiteral("#,##0.00"), value.ToDouble());
}

// The longest full account number allowed in the dialogs below, with 30 standing in when PathWidth
// gives zero or less.
int AccountWidth()
{
    return PathWidth() > 0 ? PathWidth() : 30;
}

} // namespace

TFormPlan::TFormPlan(QWidget* parent) : TFormRef(parent)
{
    setObjectName(QStringLiteral("FormPlan"));
    auto* panel = new QWidget(Body());
    panel->setObjectName(QStringLiteral("PPlan"));
    auto* form = new QFormLayout(panel);
    form->setContentsMargins(0, 0, 0, 0);

    eTypeSub_ = new TFldCheckBox(panel);
    eTypeSub_->setObjectName(QStringLiteral("ETypeSub"));
    eTypeSub_->setText(QStringLiteral("Есть субсчета"));
    eTypeSub_->SetFieldName(QStringLiteral("TypeSub"));
    form->addRow(QStringLiteral("Тип счета"), eTypeSub_);

    eTypeBalance_ = new TFldComboBox(panel);
    eTypeBalance_->setObjectName(QStringLiteral("ETypeBalance"));
    eTypeBalance_->SetFieldName(QStringLiteral("TypeBalance"));
    eTypeBalance_->SetIsNumeric(true);
    // The position of each choice must equal its stored value, because ShowKindPanels takes the
    // combo's index as the kind: index 1 is Пассивный and is stored as 1.
    eTypeBalance_->SetChoiceList({QStringLiteral("Активный;0"), QStringLiteral("Пассивный;1"),
                                  QStringLiteral("Активно-пассивный;2"), QStringLiteral("Забалансовый;3")});
    form->addRow(QString(), eTypeBalance_);

    eTypeSaldo_ = new TFldCheckBox(panel);
    eTypeSaldo_->setObjectName(QStringLiteral("ETypeSaldo"));
    eTypeSaldo_->setText(QStringLiteral("Развернутое сальдо"));
    eTypeSaldo_->SetFieldName(QStringLiteral("TypeSaldo"));
    form->addRow(QString(), eTypeSaldo_);

    eByCosgu_ = new TFldCheckBox(panel);
    eByCosgu_->setObjectName(QStringLiteral("EByCosgu"));
    eByCosgu_->setText(QStringLiteral("Остатки по КОСГУ"));
    eByCosgu_->SetFieldName(QStringLiteral("ByCosgu"));
    form->addRow(QString(), eByCosgu_);

    eSrcFin_ = new TFldComboBox(panel);
    eSrcFin_->setObjectName(QStringLiteral("ESrcFin"));
    eSrcFin_->SetFieldName(QStringLiteral("SrcFin"));
    eSrcFin_->SetIsNumeric(true);
    // The blank first choice stores 0, so an account without a source still has a numeric value.
    eSrcFin_->SetChoiceList(
        {QStringLiteral(";0"), QStringLiteral("Бюджет;1"), QStringLiteral("ПД;2"), QStringLiteral("ЦС и БП;3")});
    form->addRow(QStringLiteral("Источник финансирования"), eSrcFin_);

    lDeb_ = new QLabel(QStringLiteral("Остаток по дебету"), panel);
    eDeb_ = new QLineEdit(panel);
    eDeb_->setObjectName(QStringLiteral("EDeb"));
    // The two totals have no field name; ComputeTotals writes their text, and the user can't edit
    // it.
    eDeb_->setReadOnly(true);
    eDeb_->setAlignment(Qt::AlignRight);
    form->addRow(lDeb_, eDeb_);
    lCre_ = new QLabel(QStringLiteral("Остаток по кредиту"), panel);
    eCre_ = new QLineEdit(panel);
    eCre_->setObjectName(QStringLiteral("ECre"));
    eCre_->setReadOnly(true);
    eCre_->setAlignment(Qt::AlignRight);
    form->addRow(lCre_, eCre_);
    pages_ = new QTabWidget(Body());
    pages_->setObjectName(QStringLiteral("Pages"));
    // The order of the captions fixes the page numbers: 0 for balances, 1 for КОСГУ.
    // PageFormClass, GetPageActions and SetupControls rely on these numbers.
    for (const char* caption : {"Остатки по бюджетам", "КОСГУ"}) {
        auto* sheet = new QWidget(pages_);
        pages_->addTab(sheet, QString::fromUtf8(caption));
    }
    if (auto* body = qobject_cast<QBoxLayout*>(Body()->layout())) {
        body->addWidget(panel);
        body->addWidget(pages_, 1);
    }
    SetPageControl(pages_);
    EShifr()->installEventFilter(this);
    // The labels and totals shown depend on the kind, so they are arranged again whenever the
    // selection changes.
    connect(eTypeBalance_, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { ShowKindPanels(); });
    resize(620, 560);
}

// A record whose guard is already on is passed straight to the base, as is a null one.
void TFormPlan::SetRec(TTableRec* rec)
{
    // A change another clerk saved after the card read the account is
    // refused on saving, not overwritten.
    if (rec && !rec->GuardRowVersion) {
        rec->GuardRowVersion = true;
        // A record with no row version yet is read again to get one. Add and copy are left out,
        // since their new row isn't stored yet.
        if (rec->RowVersion().isEmpty() && Mode() != kOpAdd && Mode() != kOpCopy)
            rec->Read();
    }
    TFormRef::SetRec(rec);
}

TPageFormClass TFormPlan::PageFormClass(int index) const
{
    if (index == 0)
        return [](QWidget* owner) -> QWidget* { return new TGridPlanOst_(owner); };
    if (index == 1)
        return [](QWidget* owner) -> QWidget* { return new TGridCOSGU_(owner); };
    return nullptr;
}

// Takes the base's set of actions and narrows it, while still returning the base's own answer. For
// an existing level-3 account, the КОСГУ page loses add, delete, change and copy, gains sorting,
// and keeps viewing if the base allowed it.
bool TFormPlan::GetPageActions(QWidget* form, int index, TActionSet& ops, TTableRec* rec, int mode)
{
    const bool edit = TFormRef::GetPageActions(form, index, ops, rec, mode);
    // An account not yet saved has nothing to list; one with sub-accounts
    // only shows their sums.
    if (InModeSet(mode, TModeSet::Add) || (index == 0 && RecInt("TypeSub") != 0)) {
        for (int op : {kOpAdd, kOpChange, kOpDelete, kOpView, kOpCopy})
            ops.reset(op);
    }
    if (index == 1) {
        ops.set(kOpSort);
        // The КОСГУ setting belongs to the level-2 account, so codes are added and removed only
        // there. They are never changed or copied on this page, whatever the level.
        if (!edit || AccLevel(FullPath()) != 2) {
            ops.reset(kOpAdd);
            ops.reset(kOpDelete);
        }
        ops.reset(kOpChange);
        ops.reset(kOpCopy);
    }
    return edit;
}

void TFormPlan::SetPosted(bool on)
{
    TFormRef::SetPosted(on);
    // A balance saved on the page changes the account's total.
    if (on && GetRec())
        ComputeTotals();
}

// A missing record or field reads as 0, so callers can't tell it from a stored 0.
int TFormPlan::RecInt(const char* name) const
{
    const TTableRec* rec = GetRec();
    const TFldRec* field = rec ? rec->FindField(QString::fromLatin1(name)) : nullptr;
    return field ? field->GetAsInteger() : 0;
}

// With parent 201 and own number 1 this gives 201.1; a top-level account gives just its own
// number. Under a parent the dot is added even while the own number is empty, so only a top-level
// account can have an empty path.
QString TFormPlan::FullPath() const
{
    const QString own = EShifr()->text().trimmed();
    return parent_.isEmpty() ? own : parent_ + u'.' + own;
}

QString TFormPlan::GetBaseCaption() const
{
    return parent_.isEmpty() ? QStringLiteral("Счет") : QStringLiteral("Субсчет счета ") + parent_;
}

// The lock text is made from the Path in the record passed in, not from what stands in the edit
// field.
QString TFormPlan::GetLockKind(TTableRec* rec) const
{
    const TFldRec* path = rec ? rec->FindField(QStringLiteral("Path")) : nullptr;
    return QStringLiteral("Счет :") + (path ? path->GetAsString().trimmed() : QString());
}

void TFormPlan::SetupControls()
{
    TFormRef::SetupControls();
    TTableRec* rec = GetRec();
    const TFldRec* path = rec ? rec->FindField(QStringLiteral("Path")) : nullptr;
    const QString full = path ? path->GetAsString().trimmed() : QString();
    // Has to be set before the calls below that reach FullPath or GetBaseCaption, since both build
    // on it.
    parent_ = AccParent(full);
    // The number typed is the account's own part.
    EShifr()->FieldName = QStringLiteral("Shifr");
    EShifr()->setMaxLength(8);
    LShifr()->setText(QStringLiteral("Номер счета"));
    LName()->setText(QStringLiteral("Название"));
    EShifr()->BindTableRec(rec);
    EShifr()->OnValidate = [this] { return CheckNumber(); };
    // The state as loaded. UpdateRec compares against these two values to find what the user
    // changed.
    loadedSrcFin_ = RecInt("SrcFin");
    loadedTypeSub_ = RecInt("TypeSub");
    // Below level 2 the КОСГУ setting is that of the level-2 account.
    auto query = NewBuhQuery();
    if (AccLevel(full) != 2) {
        // Clearing the field name takes the box off the record, so the inherited setting is shown
        // without being saved as this account's own. This must happen before the controls are
        // bound below.
        eByCosgu_->SetFieldName(QString());
        eByCosgu_->setChecked(AccByCosgu(*query, full));
    }
    ::BindControls(Body(), rec);
    setWindowTitle(GetBaseCaption());
    ShowKindPanels();
    // A new account starts on its balances, an existing one on its КОСГУ.
    pages_->setCurrentIndex(InModeSet(Mode(), TModeSet::Add) ? 0 : 1);
    if (InModeSet(Mode(), TModeSet::Add)) {
        // A new account has no balances yet, so zeros are shown without running the calculation.
        eDeb_->setText(MoneyText(Currency()));
        eCre_->setText(MoneyText(Currency()));
    } else
        ComputeTotals();
}

// Runs when the number field is validated. An empty number passes without touching the record; an
// accepted one also updates the record's Path.
bool TFormPlan::CheckNumber()
{
    const QString own = EShifr()->text().trimmed();
    // A dot would create a further level: 1.2 typed under parent 201 would become 201.1.2.
    if (own.contains(u'.')) {
        ShowMessage(QStringLiteral("Недопустимая точка"));
        FocusSoon(EShifr());
        return false;
    }
    if (own.isEmpty())
        return true;
    auto query = NewBuhQuery();
    if (AccPathTaken(*query, FullPath(), RecInt("Code"))) {
        ShowMessage(QStringLiteral("Такой счет уже есть!"));
        FocusSoon(EShifr());
        return false;
    }
    // Written only after the checks, so the record's Path follows a number that was found free.
    if (TTableRec* rec = GetRec())
        if (TFldRec* path = rec->FindField(QStringLiteral("Path")))
            path->SetAsString(FullPath());
    return true;
}

bool TFormPlan::IsDuplicate()
{
    // The number is checked against the whole number of every account.
    return false;
}

bool TFormPlan::CanSave()
{
    if (!TFormRef::CanSave())
        return false;
    auto query = NewBuhQuery();
    // Looked up again at saving, because another user may have taken the number since the field
    // was validated.
    if (InModeSet(Mode(), TModeSet::Add) && AccPathTaken(*query, FullPath(), RecInt("Code"))) {
        ShowMessage(QStringLiteral("Такой счет уже есть!"));
        FocusSoon(EShifr());
        return false;
    }
    if (Mode() == kOpDelete) {
        const QString path = FullPath();
        // Both the flag and real sub-accounts are needed to refuse here. An account flagged for
        // sub-accounts but having none goes on to the postings check.
        if (RecInt("TypeSub") != 0 && HasSubAccounts(*query, path)) {
            ShowMessage(QStringLiteral("Есть субсчета!"));
            return false;
        }
        if (PostingsExist(*query, path)) {
            ShowMessage(QStringLiteral("Есть проводки!"));
            return false;
        }
    }
    return true;
}

// The base sets the general state first; the lines after it then narrow or adjust single controls,
// so the order matters.
void TFormPlan::ApplyModeToControls()
{
    TFormRef::ApplyModeToControls();
    const int mode = Mode();
    const QString path = parent_.isEmpty() ? EShifr()->text().trimmed() : FullPath();
    // Both flags are reset on each call and looked up only for change and delete, so the other
    // modes run with them false.
    hasSub_ = false;
    hasPostings_ = false;
    if ((mode == kOpChange || mode == kOpDelete) && !path.isEmpty()) {
        auto query = NewBuhQuery();
        hasSub_ = HasSubAccounts(*query, path);
        hasPostings_ = PostingsExist(*query, path);
    }
    const bool edit = AccountEditable();
    // An existing account is renumbered only through "Изменение номера счета".
    EShifr()->setEnabled(edit && mode != kOpChange);
    // The box is locked when postings exist, or when it is set and sub-accounts depend on it. With
    // TypeSub 1, no sub-accounts and no postings, it can still be cleared.
    if (edit)
        eTypeSub_->setEnabled(!((hasSub_ && RecInt("TypeSub") != 0) || hasPostings_));
    eByCosgu_->setEnabled(edit && AccLevel(path) == 2);
    ShowKindPanels();
}

bool TFormPlan::AccountEditable() const
{
    // The chart is kept by the head RUZ; elsewhere "Изменить" serves the
    // balances of the account's page, and the account shows as it is rather
    // than taking changes the save would not keep.
    return InModeSet(Mode(), TModeSet::Edit) && (Mode() != kOpChange || CurCou() == GetHeadCouCode());
}

// Can only hold back what the caller wanted to enable: a request to disable goes through
// unchanged.
void TFormPlan::EnableControl(QWidget* control, bool on)
{
    TFormRef::EnableControl(control, on && AccountEditable());
}

// Kind 0 shows the debit total alone and kind 1 the credit total alone, both labelled simply
// Остаток because there is only one. Other values, including -1 for no selection, show both sides
// with their full captions.
void TFormPlan::ShowKindPanels()
{
    const int kind = eTypeBalance_->currentIndex();
    const bool both = kind != 0 && kind != 1;
    lDeb_->setText(both ? QStringLiteral("Остаток по дебету") : QStringLiteral("Остаток"));
    lCre_->setText(both ? QStringLiteral("Остаток по кредиту") : QStringLiteral("Остаток"));
    lDeb_->setVisible(kind != 1);
    eDeb_->setVisible(kind != 1);
    lCre_->setVisible(kind != 0);
    eCre_->setVisible(kind != 0);
}

// Fills both totals as of the closed period's date by running the balance calculation over a
// one-row temporary table. An empty path skips the calculation and shows zeros.
void TFormPlan::ComputeTotals()
{
    Currency deb;
    Currency cre;
    const QString path = FullPath();
    if (!path.isEmpty()) {
        try {
            TBuhOstCalc calc;
            // A temporary table is visible only to the session that created it, so it is made,
            // read and dropped through the calculator's own query.
            TLwQuery& query = calc.Query();
            // Dropping the table first clears one left behind by an earlier run in this session
            // that stopped before its own drop.
            RunQueryLines(&query, false,
                          {QStringLiteral("DROP TABLE IF EXISTS AccOstTotal;"),
                           QStringLiteral("CREATE TEMP TABLE AccOstTotal (") + BuhOstColumns() + QStringLiteral(");"),
                           QStringLiteral("INSERT INTO AccOstTotal (OstNN,Path,BudCode) VALUES (0,") + SqlStr(path)
                               + QStringLiteral(",0);")});
            calc.TableName = QStringLiteral("AccOstTotal");
            calc.DateFrom = ClosedPeriodDate();
            // Both ends are the same date, since only the opening sums DbBeg and CrBeg are read
            // afterwards.
            calc.DateTo = calc.DateFrom;
            calc.Parts = 1;
            calc.AllAccounts = true;
            calc.CouCode = CurCou();
            calc.Calc();
            // Rows marked IsCBC or IsReg are left out of the sums, and a null mark counts as 0. A
            // row of 100 with no mark and another of 100 with IsCBC 1 give a total of 100, not
            // 200. With no rows left the sums are 0, not null.
            RunQueryLines(&query, true,
                          {QStringLiteral("SELECT round(COALESCE(SUM(DbBeg),0),2),round(COALESCE(SUM(CrBeg),0),2)"
                                          " FROM AccOstTotal WHERE COALESCE(IsCBC,0)=0 AND COALESCE(IsReg,0)=0")});
            if (!query.IsEmpty()) {
                deb = query.Field(0).AsCurrency();
                cre = query.Field(1).AsCurrency();
            }
            query.Close();
            RunQueryLines(&query, false, {QStringLiteral("DROP TABLE IF EXISTS AccOstTotal")});
        } catch (const std::exception& e) {
            // The card stays usable after a failure; totals not read by then are shown as zero.
            ShowError(QString::fromUtf8(e.what()));
        }
    }
    eDeb_->setText(MoneyText(deb));
    eCre_->setText(MoneyText(cre));
}

bool TFormPlan::InsertRec(TTableRec* rec)
{
    // Set again just before inserting, so the stored path matches the number now in the field,
    // even where CheckNumber didn't write it.
    if (TFldRec* path = rec->FindField(QStringLiteral("Path")))
        path->SetAsString(FullPath());
    return TFormRef::InsertRec(rec);
}

bool TFormPlan::UpdateRec(TTableRec* rec)
{
    // The account and what its change means for the balances and the
    // accounts below it are written together.
    auto query = NewBuhQuery();
    // Opened on the connection of this query before the base save. Commit is reached only when
    // both the row and its consequences have been written; a false return or an exception leaves
    // without it.
    PgTransaction tx(query->Database()->Connection());
    if (!TFormRef::UpdateRec(rec))
        return false;
    TAccountSave save;
    save.Path = FullPath();
    // True only when the flag goes from 0 to set. If it was set already, or is being cleared,
    // SubAdded is false, while HasSub tells the state now being saved.
    save.SubAdded = loadedTypeSub_ == 0 && RecInt("TypeSub") != 0;
    save.HasSub = RecInt("TypeSub") != 0;
    save.SrcFin = RecInt("SrcFin");
    save.SrcFinChanged = save.SrcFin != loadedSrcFin_;
    ApplyAccountSave(*query, save, ClosedPeriodDate());
    tx.Commit();
    // Moved forward only after the commit, so a failed save still counts as a change next time,
    // and a second save of the open card doesn't report the same change again.
    loadedSrcFin_ = save.SrcFin;
    loadedTypeSub_ = RecInt("TypeSub");
    return true;
}

// Works from the card's full number and not from the record, and replaces the base deletion.
// CanSave holds the checks for sub-accounts and postings.
bool TFormPlan::DeleteRec(TTableRec* rec)
{
    Q_UNUSED(rec);
    auto query = NewBuhQuery();
    DeleteAccountTree(*query, {FullPath()});
    return true;
}

bool TFormPlan::ApplyRec(int state, TTableRec* rec)
{
    // An account is deleted for good (with its balances), not marked hidden:
    // hiding is the list's "Скрытый".
    if (state == kOpDelete) {
        // This branch returns without calling the base ApplyRec, so it releases the record's lock
        // itself.
        UnlockRec(rec);
        return DeleteRec(rec);
    }
    return TFormRef::ApplyRec(state, rec);
}

bool TFormPlan::eventFilter(QObject* watched, QEvent* event)
{
    // A typed "." has no place in the account's own number.
    if (watched == EShifr() && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // The comma is swallowed like the dot, and nothing is inserted in its place.
        if (key->text() == QStringLiteral(".") || key->text() == QStringLiteral(","))
            return true;
    }
    return TFormRef::eventFilter(watched, event);
}

// --- "Изменение номера счета" ---

TFormChgAcc::TFormChgAcc(const QString& acc, QWidget* parent) : TChildFormAvto(parent)
{
    setObjectName(QStringLiteral("FormChgAcc"));
    DbBound = false;
    FixedCaptions = true;
    SetBaseCaption(QStringLiteral("Изменение номера счета"));
    setWindowTitle(GetBaseCaption());
    auto* form = new QFormLayout(Body());
    eOld_ = new QLineEdit(acc, Body());
    eOld_->setObjectName(QStringLiteral("EOld"));
    eOld_->setReadOnly(true);
    eOld_->setMaxLength(AccountWidth());
    form->addRow(QStringLiteral("Старый номер"), eOld_);
    // Starts with the old number, so the user edits it instead of typing it whole.
    eNew_ = new QLineEdit(acc, Body());
    eNew_->setObjectName(QStringLiteral("ENew"));
    eNew_->setMaxLength(AccountWidth());
    form->addRow(QStringLiteral("Новый номер"), eNew_);
    SetMode(kOpChange);
    BtnOk()->setText(QStringLiteral("Изменить"));
    BtnCancel()->setText(QStringLiteral("Выход"));
    resize(360, sizeHint().height());
}

// The renumbering itself happens here, so the window can close as accepted only after
// ChangeAccount has succeeded. A refusal or an exception leaves done false and returns the focus
// to the new number.
bool TFormChgAcc::CheckAll()
{
    // The trimmed text is put back in the field, so ChangeAccount gets the same number that the
    // user sees.
    eNew_->setText(eNew_->text().trimmed());
    bool done = false;
    try {
        done = ChangeAccount(eNew_->text(), QString(), eOld_->text(), true);
    } catch (const std::exception& e) {
        ShowError(QString::fromUtf8(e.what()));
    }
    if (!done)
        FocusSoon(eNew_);
    return done;
}

// Finds the number by code within the current chart. A missing row or blank number returns false
// before a window opens, and path is changed only after a successful renumbering.
bool ChangeAccountNumberDialog(int code, QString& path)
{
    auto query = NewBuhQuery();
    RunQueryLines(query.get(), true,
                  {QStringLiteral("SELECT Path FROM buhplan WHERE Plan_Id=") + SqlStr(BuhCurrentPlan())
                   + QStringLiteral(" AND Code=") + SqlInt(code)});
    const QString acc = query->IsEmpty() ? QString() : query->Field(0).AsString().trimmed();
    query->Close();
    if (acc.isEmpty())
        return false;
    TFormChgAcc dialog(acc);
    if (RunModal(dialog) != QDialog::Accepted)
        return false;
    path = dialog.ENew()->text().trimmed();
    return true;
}

// --- "Номер субсчета" ---

TFormNewSub::TFormNewSub(const QString& acc, QWidget* parent) : TChildFormAvto(parent), acc_(acc)
{
    setObjectName(QStringLiteral("FormNewSub"));
    DbBound = false;
    FixedCaptions = true;
    SetBaseCaption(QStringLiteral("Номер субсчета"));
    setWindowTitle(GetBaseCaption());
    auto* layout = new QVBoxLayout(Body());
    eSub_ = new QLineEdit(QStringLiteral("0"), Body());
    eSub_->setObjectName(QStringLiteral("ESub"));
    lInfo_ = new QLabel(Body());
    lInfo_->setObjectName(QStringLiteral("LInfo"));
    lInfo_->setWordWrap(true);
    layout->addWidget(new QLabel(QStringLiteral("Номер субсчета счета ") + acc, Body()));
    layout->addWidget(eSub_);
    layout->addWidget(lInfo_);
    connect(eSub_, &QLineEdit::textChanged, this, [this] { UpdateInfo(); });
    // The initial text was set before the signal was connected, so the explanation needs this
    // first call.
    UpdateInfo();
    SetMode(kOpChange);
    BtnOk()->setText(QStringLiteral("Добавить"));
    BtnCancel()->setText(QStringLiteral("Выход"));
    resize(420, sizeHint().height());
}

QString TFormNewSub::Sub() const
{
    return eSub_->text().trimmed();
}

void TFormNewSub::UpdateInfo()
{
    const QString sub = acc_ + u'.' + Sub();
    lInfo_->setText(QStringLiteral("При нажатии на кнопку \"Добавить\" создастся субсчет \"") + sub
                    + QStringLiteral("\" и счет \"") + acc_
                    + QStringLiteral("\" в проводках и документах заменится на этот субсчет \"") + sub + u'"');
}

// Only the first problem found is shown, in the order empty, dot, length. The length is that of
// the whole number: with a limit of 30 and a 28-character account, sub-account 1 makes 30 and
// passes, while 12 makes 31 and is refused.
bool TFormNewSub::CheckAll()
{
    QString message;
    const QString full = acc_ + u'.' + Sub();
    if (Sub().isEmpty())
        message = QStringLiteral("Не определен номер субсчета");
    else if (Sub().contains(u'.'))
        message = QStringLiteral("Недопустимая точка в номере субсчета");
    else if (full.size() > AccountWidth())
        message =
            QStringLiteral("Длина счета \"") + full + QStringLiteral("\" больше ") + QString::number(AccountWidth());
    if (message.isEmpty())
        return true;
    ShowMessage(message);
    FocusSoon(eSub_);
    return false;
}

// Writes nothing to the database. The caller receives only the own part of the number, without the
// parent and its dot.
bool AskNewSubNumber(const QString& acc, QString& sub)
{
    TFormNewSub dialog(acc);
    if (RunModal(dialog) != QDialog::Accepted)
        return false;
    sub = dialog.Sub();
    return true;
}

// --- "Копирование субсчетов" ---

TFormCopyAcc::TFormCopyAcc(const QString& acc, QWidget* parent) : TChildFormAvto(parent)
{
    setObjectName(QStringLiteral("FormCopyAcc"));
    DbBound = false;
    FixedCaptions = true;
    SetBaseCaption(QStringLiteral("Копирование субсчетов"));
    setWindowTitle(GetBaseCaption());
    auto* form = new QFormLayout(Body());
    eOld_ = new QLineEdit(acc, Body());
    eOld_->setObjectName(QStringLiteral("EOld"));
    eOld_->setMaxLength(AccountWidth());
    form->addRow(QStringLiteral("Старый счет"), eOld_);
    // Both fields start with the same account and both can be edited, so the source may be changed
    // as well as the target.
    eNew_ = new QLineEdit(acc, Body());
    eNew_->setObjectName(QStringLiteral("ENew"));
    eNew_->setMaxLength(AccountWidth());
    form->addRow(QStringLiteral("Новый счет"), eNew_);
    SetMode(kOpChange);
    resize(360, sizeHint().height());
}

// Checks and copies in one step, so the window closes as accepted only when the copying has
// finished.
bool TFormCopyAcc::CheckAll()
{
    auto query = NewBuhQuery();
    try {
        const TCopySubCheck check = CheckCopySubAccounts(*query, eOld_->text(), eNew_->text());
        if (!check.Message.isEmpty()) {
            ShowMessage(check.Message);
            // Field 1 points at the old account; other values send the user to the new one.
            FocusSoon(check.Field == 1 ? eOld_ : eNew_);
            return false;
        }
        // The source of financing comes from the check's result, so the copy uses what was found
        // for these same two numbers.
        CopySubAccounts(*query, eOld_->text(), eNew_->text(), check.NewSrcFin);
    } catch (const std::exception& e) {
        ShowError(QString::fromUtf8(e.what()));
        return false;
    }
    return true;
}

// A true result means the sub-accounts have already been copied; the caller has nothing left to
// apply.
bool CopySubAccountsDialog(const QString& acc)
{
    TFormCopyAcc dialog(acc);
    return RunModal(dialog) == QDialog::Accepted;
}
