/*
 * Gives two kinds of postings list their common working: filter fields, WHERE condition, caption,
 * button states and the way from a row to the card that edits it. The budget code ties these
 * together: it narrows the condition, fills new postings and blocks adding while it is 0. An
 * operation on a row runs in two steps whose order matters: BeforeOperation prepares the record
 * and sets operation_, then RunCard reads that flag to choose the posting card or the operation
 * card. AddOperation goes round both steps with a record of its own.
 */
#include "payroll/accounting/gui/postingsbase.h"

#include "libmain/books/budgetref.h"
#include "libmain/comp/dmbmp.h"
#include "libmain/comp/listoperations.h"
#include "libmain/data/dataset.h"
#include "libmain/data/datasource.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/filter/dbflt.h"
#include "libmain/filter/fltboolean.h"
#include "libmain/filter/fltdate.h"
#include "libmain/filter/fltlook.h"
#include "libmain/filter/fltreglist.h"
#include "libmain/records/fldrec.h"
#include "libmain/util/sqltext.h"
#include "payroll/accounting/buhfilters.h"
#include "payroll/accounting/buhsection.h"
#include "payroll/accounting/buhsql.h"
#include "payroll/accounting/buhtableids.h"
#include "payroll/accounting/buhtables.h"
#include "payroll/accounting/gui/docpostings.h"
#include "payroll/accounting/gui/formprov.h"
#include "payroll/accounting/gui/gridcngcbc.h"
#include "payroll/accounting/gui/operationcard.h"
#include "payroll/accounting/optemplates.h"
#include "payroll/accounting/postinglist.h"
#include "payroll/refs/coubranches.h"
#include "payroll/refs/fltcou.h"
#include "platform/dialogs.h"

#include <QAction>
#include <QMenuBar>
#include <QToolBar>

namespace {

// Which card a row of postings opens: its posting, or the operation of
// several postings it belongs to.
enum class TPostingRowCard { Posting, Operation };

// Before changing, deleting or viewing a row's posting (rec read on it): a
// posting written from a source document is not changed, nor deleted while
// its document exists ("Проводка добавлена из документа"; code becomes
// none); a posting of an operation of several postings moves the record to
// the operation's first posting.
TPostingRowCard PreparePostingRowOperation(int& code, TTableRec& rec, bool deleteByHeader)
{
    const QString tableId = rec.FieldByName(QStringLiteral("Table_Id"))->GetAsString().trimmed();
    const int docId = rec.FieldByName(QStringLiteral("Doc_Id"))->GetAsInteger();
    auto query = NewBuhQuery();
    if (code == kOpChange || code == kOpDelete) {
        // A posting written from a source document changes only there (a
        // deleted document leaves its postings to the list).
        const QString docTable =
            deleteByHeader ? rec.FieldByName(QStringLiteral("HTable_Id"))->GetAsString().trimmed() : tableId;
        // A change is refused as soon as the posting names a source table, without asking the
        // database; a delete is refused only while DocExists finds the document. So once the
        // document is gone, a change still stops here but a delete goes on.
        const bool fromDoc =
            !tableId.isEmpty()
            && (code == kOpChange
                || DocExists(query.get(), docTable, rec.FieldByName(QStringLiteral("HDoc_Id"))->GetAsInteger()));
        if (fromDoc) {
            ShowMessage(QStringLiteral("Проводка добавлена из документа"));
            code = kOpNone;
            return TPostingRowCard::Posting;
        }
    }
    // Without a document number there is no operation to count postings for, so the posting card
    // serves.
    if (docId == 0)
        return TPostingRowCard::Posting;
    // The condition is built from the row's Table_Id and Doc_Id. Suppose it finds the keys 101,
    // 102 and 103 and the user stands on 102: first is 101 and count is 3, so the record is read
    // again on 101 and the operation card is chosen. With a count of 1 the record stays where it
    // is.
    RunQueryLines(query.get(), true,
                  {QStringLiteral("SELECT MIN(KeyProv),COUNT(*) FROM BUHPROV"),
                   QStringLiteral("WHERE ") + DocPostingsCond(QString(), TPostingDoc{QString(), 0, tableId, docId})});
    const int first = query->Field(0).AsInteger();
    const int count = query->Field(1).AsInteger();
    query->Close();
    if (count <= 1)
        return TPostingRowCard::Posting;
    auto* prov = dynamic_cast<TProvRec*>(&rec);
    // The read is skipped when the record already stands on the first posting. After a failed read
    // Operation is still returned, but RunCard tests the code before operation_ and opens nothing
    // for kOpNone.
    if (prov && first != rec.FieldByName(QStringLiteral("KeyProv"))->GetAsInteger() && !prov->ReadByKey(first)) {
        ShowMessage(QStringLiteral("Невозможно прочитать запись!"));
        code = kOpNone;
    }
    return TPostingRowCard::Operation;
}

// A new posting of a postings list: the user's branch on both sides, the
// list's budget, the section's date, КБК and journal.
void FillNewPosting(TTableRec& rec, int budCode)
{
    // Reg, DebReg and CreReg all start as the user's branch. Reg is the one ActionStateChanging
    // later passes to MayChangeRow, so it decides who may change the posting.
    const auto set = [&rec](const char* field, const QVariant& value) {
        rec.FieldByName(QString::fromLatin1(field))->SetAsVariant(value);
    };
    set("Reg", CurCou());
    rec.FieldByName(QStringLiteral("DateDoc"))->SetAsDateTime(BuhValues().BuhDocDate);
    rec.FieldByName(QStringLiteral("DateReg"))->SetAsDateTime(BuhValues().BuhDocDate);
    set("BudCode", budCode);
    set("DebCBC", BuhValues().BuhCurCbc);
    set("CreCBC", BuhValues().BuhCurCbc);
    set("DebReg", CurCou());
    set("CreReg", CurCou());
    set("ZhoCode", BuhValues().BuhZhoCode);
}

// One side's fields of a postings filter: the group "Дебет"/"Кредит" with
// account, source of financing, КБК, КОСГУ, "Есть субсчета" and, with
// account groups, the group.
void AddPostingSideFields(TDBFlt& filter, bool debit)
{
    // The side's name serves in component names, column names and table aliases: the debit gives
    // FltDebCBC and Prv.DebCBC, but also Deb.SrcFin and GrpDeb.Grp. A query under these conditions
    // must therefore join accounts as Deb and Cre and account groups as GrpDeb and GrpCre. The
    // drill-down finds fields by component name and skips a missing one silently, so renaming a
    // field here would lose its condition unnoticed.
    const QString side = debit ? QStringLiteral("Deb") : QStringLiteral("Cre");
    auto* group = new TFltLook(&filter);
    PlaceFltField(group, &filter, nullptr, QString(), QString(),
                  debit ? QStringLiteral("Дебет") : QStringLiteral("Кредит"), QStringLiteral("FltGrp") + side,
                  FltFieldCount(&filter, nullptr));
    AddFltAccSelect(filter, group, 0, false, QStringLiteral("Prv.") + side, QString(), QStringLiteral("Счет"),
                    QStringLiteral("Flt") + side);
    TFltBits* srcFin = AddFltSrcFin(filter, group, 1, side + QStringLiteral(".SrcFin"));
    // Both sides get this field from the same helper, so each needs its own name and title; the
    // drill-down looks for FltSrcFinDeb and FltSrcFinCre.
    srcFin->SetName(QStringLiteral("FltSrcFin") + side);
    srcFin->SetTitle(debit ? QStringLiteral("Ист.фин.дебета") : QStringLiteral("Ист.фин.кредита"));
    AddFltCbc(filter, group, QStringLiteral("Prv.") + side + QStringLiteral("CBC"), QStringLiteral("Код бюдж.класс."),
              QStringLiteral("Flt") + side + QStringLiteral("CBC"));
    AddFltCosgu(filter, group, QStringLiteral("Flt") + side + QStringLiteral("COSGU"),
                QStringLiteral("Prv.") + side + QStringLiteral("COSGU"));
    auto* typeSub = new TFltBoolean(&filter);
    PlaceFltField(typeSub, &filter, group, QStringLiteral("TypeSub"), side, QStringLiteral("Есть субсчета"),
                  QStringLiteral("Flt") + side + QStringLiteral("TypeSub"), FltFieldCount(&filter, group));
    AddFltAccGrpSelect(filter, group, FltFieldCount(&filter, group), false,
                       QStringLiteral("Grp") + side + QStringLiteral(".Grp"), QString(),
                       QStringLiteral("Группа счетов"), QStringLiteral("Flt") + side + QStringLiteral("Grp"));
}

} // namespace

TGridPostingsBase::TGridPostingsBase(QWidget* parent) : TGridTools(parent)
{
    SetKeyFieldName(QStringLiteral("KeyProv"));
    // The list starts on the user's current budget. If that is 0, GetWhere adds no budget
    // condition.
    budCode_ = CurBudCode();
    nAddOper_ = new QAction(QStringLiteral("Доб.операцию"), this);
    nAddOper_->setObjectName(QStringLiteral("BtnAddOper"));
    nAddOper_->setToolTip(QStringLiteral("Добавить операцию"));
    DMBmp().SetItemImage(nAddOper_, 43);
    // The button goes before the second one on the bar. With fewer than two, value(1) yields null
    // and Qt appends the action at the end.
    ButtonBar()->insertAction(ButtonBar()->actions().value(1), nAddOper_);
    addAction(nAddOper_);
    connect(nAddOper_, &QAction::triggered, this, [this] { AddOperation(); });
    // Change and delete follow the RUZ of the row the clerk stands on.
    connect(DataSource(), &TLwDataSource::scrolled, this, [this] { UpdateActions(true); });
}

TGridPostingsBase::~TGridPostingsBase() = default;

// Until this is called nBud_ stays null, so a user of NBud() must allow for that.
void TGridPostingsBase::AddBudgetItem()
{
    nBud_ = MenuBar()->addAction(QStringLiteral("Бюджет"));
    nBud_->setObjectName(QStringLiteral("NBud"));
    connect(nBud_, &QAction::triggered, this, [this] { ChangeBudget(); });
}

// The registration date is created first because the Shuser field takes it as its DateField.
// UpdateCaption also reads the period from it and shows none while fltDateReg_ is null.
void TGridPostingsBase::AddPostingFilterFields()
{
    TDBFlt& filter = *GetFilter();
    fltDateReg_ = AddFltPrvDateReg(filter, QStringLiteral("Prv.DateReg"));
    AddFltPrvPlace(filter, QStringLiteral("Prv.Place"));
    AddFltPrvShuser(filter, QStringLiteral("Prv.Shuser"))->DateField = fltDateReg_;
    AddFltPrvDateDoc(filter, QStringLiteral("Prv.DateDoc"));
    AddFltPrvNumDoc(filter, QStringLiteral("Prv.NumDoc"));
    AddFltPrvZho(filter, QStringLiteral("Prv.ZhoCode"), nullptr);
    AddFltPrvComm(filter, QStringLiteral("Prv.Comm"));
    AddPostingSideFields(filter, true);
    AddPostingSideFields(filter, false);
    AddFltPrvSum(filter, QStringLiteral("Prv.SumPrv"));
    AddFltPrvTableId(filter, QStringLiteral("Prv.Table_Id"));
}

// The field may come back null, hence the check. With ToSQL off, its ticks reach the query only
// through PostingCouCond in GetWhere, not as a separate test of Prv.DebReg.
void TGridPostingsBase::AddCouFilterField()
{
    fltCou_ = AddCouBitsFilter(*GetFilter(), QStringLiteral("Prv.DebReg"));
    if (fltCou_)
        fltCou_->ToSQL = false;
}

// The current budget is switched before the caption is rebuilt, because UpdateCaption shows a
// budget name only when budCode_ equals CurBudCode(). The rows are not read again here: the caller
// follows up with Reopen or Execute.
void TGridPostingsBase::SetBudCode(int code)
{
    budCode_ = code;
    // The list's budget is the one the user works in.
    if (CurBudCode() != code)
        SetCurBudCode(code);
    UpdateCaption();
}

// The base condition and the branch condition join in only when they are not empty. Budget 5 adds
// Prv.BudCode=5, while 0 adds nothing and leaves postings of all budgets in. PostingCouCond
// receives fltCou_ even when it is null, which is the case in a list without the branch field.
QString TGridPostingsBase::GetWhere()
{
    QStringList parts;
    if (const QString own = TGridTools::GetWhere(); !own.isEmpty())
        parts << own;
    parts << PlanCond(QStringLiteral("Prv.Plan_Id"));
    if (budCode_ != 0)
        parts << QStringLiteral("Prv.BudCode=") + SqlInt(budCode_);
    if (const QString cou = PostingCouCond(CurCou(), fltCou_); !cou.isEmpty())
        parts << cou;
    return parts.join(QStringLiteral(" AND "));
}

void TGridPostingsBase::RebuildColumns()
{
    TGridTools::RebuildColumns();
    // Alignment has to follow the base call, which builds the columns it works on.
    AlignCouColumnsLeft(this);
}

void TGridPostingsBase::UpdateCaption()
{
    QString caption = BaseCaption() + u' ';
    if (fltDateReg_ && fltDateReg_->IsOn())
        caption += fltDateReg_->GetPeriodCaption();
    // CurBudName() names the user's current budget, not the list's, so the name appears only while
    // the two codes agree; otherwise the caption would show the wrong budget.
    if (budCode_ != 0 && budCode_ == CurBudCode()) {
        const QString name = CurBudName().trimmed();
        if (!name.isEmpty())
            caption += QStringLiteral(" (") + name + u')';
    }
    setWindowTitle(caption.trimmed());
}

// The base decides first, and what it disabled stays disabled; the checks here can only restrict
// further. Adding needs a chosen budget, and changing or deleting needs MayChangeRow to accept the
// branch in the row's Reg. In an empty list the base's answer for change and delete stands.
void TGridPostingsBase::ActionStateChanging(QAction* action, bool& enabled)
{
    TGridTools::ActionStateChanging(action, enabled);
    if (!enabled)
        return;
    const int op = TagOperation(ActionTag(action));
    if (op == kOpAdd)
        enabled = budCode_ != 0;
    if ((op == kOpChange || op == kOpDelete) && HasRows())
        enabled = MayChangeRow(GetDataSet()->FieldValue(QStringLiteral("Reg")).toInt());
}

void TGridPostingsBase::UpdateActions(bool enabled)
{
    // The base call comes first so that the button copies the add action's state after the update
    // and not before it. This also runs each time the data source reports a scroll.
    TGridTools::UpdateActions(enabled);
    // "Доб.операцию" goes with the add right and the list's budget.
    const QAction* add = FindActionByOperation(kOpAdd);
    nAddOper_->setEnabled(enabled && add && add->isVisible() && add->isEnabled());
}

// RunCard casts the record to TProvRec and returns false for another type, so an override must
// still return a TProvRec or a descendant.
std::unique_ptr<TTableRec> TGridPostingsBase::CreateDataRecord()
{
    return std::make_unique<TProvRec>();
}

void TGridPostingsBase::BeforeOperation(int& code, QVariant& key)
{
    // Cleared at the start so that an add or an early return does not inherit the choice made for
    // the previous row.
    operation_ = false;
    const TLwDataSet* data = GetDataSet();
    const bool row = HasRows() && code != kOpAdd;
    const Currency rowSum = row ? data->FieldValue(QStringLiteral("SumPrv")).value<Currency>() : Currency();
    const int docId = row ? data->FieldValue(QStringLiteral("Doc_Id")).toInt() : 0;
    TGridTools::BeforeOperation(code, key);
    TTableRec* rec = DataRec();
    if (!rec || code == kOpNone)
        return;
    if (code == kOpAdd) {
        FillNewPosting(*rec, budCode_);
        return;
    }
    operation_ = PreparePostingRowOperation(code, *rec, DeleteByHeader) == TPostingRowCard::Operation;
    // When the record has moved to the operation's first posting, its SumPrv is that posting's
    // sum, so the sum of the chosen row is put back. With RowSumAlways off this is done only for a
    // row that has a document number.
    if (code != kOpNone && (RowSumAlways || docId != 0))
        rec->FieldByName(QStringLiteral("SumPrv"))->SetAsCurrency(rowSum);
}

// Relies on BeforeOperation having run for the same operation. An add arrives with operation_
// false and so goes to the posting card, where RepeatAdd applies.
bool TGridPostingsBase::RunCard(int code, QDialog* card)
{
    Q_UNUSED(card);
    auto* rec = dynamic_cast<TProvRec*>(DataRec());
    if (!rec)
        return false;
    if (code == kOpNone)
        return false;
    if (operation_)
        return EditOperation(code, *rec);
    return EditPosting(code, *rec, RepeatAdd, false);
}

void TGridPostingsBase::AddOperation()
{
    if (budCode_ == 0)
        return;
    TProvRec rec;
    FillNewPosting(rec, budCode_);
    if (!EditOperation(kOpAdd, rec))
        return;
    // The new posting's key is set before Reopen so that the list can come back standing on it. A
    // cancelled card returns above and leaves the list as it was.
    SetKeyValue(rec.FieldByName(QStringLiteral("KeyProv"))->GetValue());
    Reopen();
}

void TGridPostingsBase::ChangeBudget()
{
    if (!ChangeBudgetDialog())
        return;
    // The dialog has already changed the current budget, so SetBudCode only takes it over and
    // renews the caption. The row's key is kept for Reopen; an empty list has no key to read.
    SetBudCode(CurBudCode());
    if (HasRows())
        SetKeyValue(ReadKeyFromDataSet());
    Reopen();
}
