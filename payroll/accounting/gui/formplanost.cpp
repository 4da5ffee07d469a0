/*
 * Implements the two list pages of an account card, the opening balances and the КОСГУ codes, and
 * the card that edits one balance. Both grids take the account from the host's master record and
 * build their SQL from its path, the current plan and, for balances, the closed period date. A
 * balance operation passes through BeforeOperation, which prepares the record and remembers the
 * row's key, then the card, then AfterCard, which has the КБК sums rebuilt. The КОСГУ page writes
 * its codes under the level-2 account, and the balance card checks a typed code against that same
 * list. Database work started by the grids' own actions runs inside ChartGuarded.
 */
#include "payroll/accounting/gui/formplanost.h"

#include "libmain/books/budgetref.h"
#include "libmain/comp/fldcombobox.h"
#include "libmain/comp/listoperations.h"
#include "libmain/comp/lwdbgrid.h"
#include "libmain/comp/lweditcustom.h"
#include "libmain/comp/lwfldreflookup.h"
#include "libmain/data/dataset.h"
#include "libmain/data/datasource.h"
#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "libmain/refs/customref.h"
#include "libmain/util/sqltext.h"
#include "payroll/accounting/buhchart.h"
#include "payroll/accounting/buhrefs.h"
#include "payroll/accounting/buhsection.h"
#include "payroll/accounting/buhsql.h"
#include "payroll/accounting/buhtables.h"
#include "payroll/accounting/gui/pickcbc.h"
#include "payroll/refs/coubranches.h"
#include "platform/dialogs.h"
#include "platform/pg/pgconnection.h"

#include <QAction>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolBar>

namespace {

// The head office's RUZ, where "УВО" moves a balance.
constexpr int kUvoCou = 100;

// Gives an empty string when there is no master record or it has no Path field, so callers must be
// ready for an empty account number.
QString MasterPath(const TFormDataSet& list)
{
    const TTableRec* rec = list.MasterRec();
    const TFldRec* path = rec ? rec->FindField(QStringLiteral("Path")) : nullptr;
    return path ? path->GetAsString().trimmed() : QString();
}

// Falls back to 0 for a missing record or field, so AccountHasSub then reports an account without
// sub-accounts.
int MasterInt(const TFormDataSet& list, const char* name)
{
    const TTableRec* rec = list.MasterRec();
    const TFldRec* field = rec ? rec->FindField(QString::fromLatin1(name)) : nullptr;
    return field ? field->GetAsInteger() : 0;
}

} // namespace

// The result tells callers whether work ran to its end: they reopen the list or go on only on
// true, since on false the message has already been shown. Only exceptions derived from
// std::exception are caught; anything else passes through to the caller.
bool ChartGuarded(const std::function<void()>& work)
{
    try {
        work();
        return true;
    } catch (const std::exception& e) {
        ShowError(QString::fromUtf8(e.what()));
        return false;
    }
}

// --- "Остатки по бюджетам" ---

TGridPlanOst_::TGridPlanOst_(QWidget* parent) : TGridTools(parent)
{
    setObjectName(QStringLiteral("GridPlanOst"));
    SetKeyFieldName(QStringLiteral("Id"));
    btnUvo_ = new QAction(QStringLiteral("УВО"), this);
    btnUvo_->setObjectName(QStringLiteral("BtnUvo"));
    btnUvo_->setToolTip(QStringLiteral("Перенести остаток на УВО"));
    SetActionTag(btnUvo_, 2000);
    btnUvo_->setVisible(false);
    // The button goes before the last action of the bar. On an empty bar the null position makes
    // Qt append it.
    const QList<QAction*> bar = ButtonBar()->actions();
    ButtonBar()->insertAction(bar.isEmpty() ? nullptr : bar.last(), btnUvo_);
    addAction(btnUvo_);
    connect(btnUvo_, &QAction::triggered, this, &TGridPlanOst_::MoveToUvo);
    // The buttons follow the row the cursor stands on.
    connect(DataSource(), &TLwDataSource::scrolled, this, [this] { UpdateActions(true); });
}

QString TGridPlanOst_::Account() const
{
    return MasterPath(*this);
}

bool TGridPlanOst_::AccountHasSub() const
{
    return MasterInt(*this, "TypeSub") != 0;
}

std::unique_ptr<TTableRec> TGridPlanOst_::CreateDataRecord()
{
    return std::make_unique<TBuhOstRec>();
}

QDialog* TGridPlanOst_::CreateCardForm(int code)
{
    Q_UNUSED(code);
    return new TFormPlanOst(this);
}

// The rights can only take operations away from what the host offers, and a null rights record
// takes away nothing. "УВО" changes a stored balance, so it needs the change operation to survive
// this filter as well as the current RUZ being 100.
void TGridPlanOst_::SetOperations(const TActionSet& operations)
{
    TActionSet ops = operations;
    const TBuhRights* rights = BuhRights();
    if (rights && !rights->ChangeBalances) {
        ops.reset(kOpAdd);
        ops.reset(kOpChange);
        ops.reset(kOpDelete);
        ops.reset(kOpCopy);
    }
    TGridTools::SetOperations(ops);
    btnUvo_->setVisible(ops.test(kOpChange) && CurCou() == kUvoCou);
}

void TGridPlanOst_::PrepareQuery()
{
    TGridTools::PrepareQuery();
    const QString acc = Account();
    const QString date = SqlDate(ClosedPeriodDate());
    const QString plan = SqlStr(BuhCurrentPlan());
    // A head RUZ sees its branches' balances, as the chart window does with
    // its RUZ choice off: the head office (100) has to reach the rows it
    // moves to itself with "УВО".
    const int ownCou = CurCou() == GetHeadCouCode() ? 0 : CurCou();
    const QString cou = MakeCouWhere(QStringLiteral("AND"), ownCou, nullptr, QStringLiteral("o.Reg"));
    // Both forms of the query share this part. A balance without a budget is left out. A budget
    // marked deleted is hidden unless the row still holds a nonzero debit or credit, so money on
    // it stays visible. The left join with COALESCE also keeps rows whose budget is missing from
    // BuhSrcFin.
    const QString budJoin =
        QStringLiteral(" FROM buhost o LEFT OUTER JOIN BuhSrcFin Bud ON Bud.Id=o.BudCode WHERE o.Plan_Id=") + plan
        + QStringLiteral(" AND o.DateClose=") + date
        + QStringLiteral(" AND COALESCE(o.BudCode,0)<>0 AND (COALESCE(Bud.Del,0)=0 OR"
                         " COALESCE(o.DebBeg,0)<>0 OR COALESCE(o.CreBeg,0)<>0) ")
        + cou;
    QStringList sql;
    if (!AccountHasSub()) {
        sql << QStringLiteral("SELECT o.Id,o.DebBeg,o.CreBeg,o.Reg,o.BudCode,Bud.Shifr BudShifr,Bud.Name BudName,"
                              "COALESCE(o.CBC,'') CBC,COALESCE(o.COSGU,'') COSGU")
                   + budJoin + QStringLiteral(" AND o.Path=") + SqlStr(acc);
    } else {
        // The sums of the accounts below, without editing.
        sql << QStringLiteral("SELECT MIN(o.Id) Id,SUM(o.DebBeg) DebBeg,SUM(o.CreBeg) CreBeg,o.Reg,o.BudCode,"
                              "MIN(Bud.Shifr) BudShifr,MIN(Bud.Name) BudName,COALESCE(o.CBC,'') CBC,"
                              "COALESCE(o.COSGU,'') COSGU")
                   + budJoin + QStringLiteral(" AND o.Path") + SqlLikeTail(SqlEscapeLike(acc) + QStringLiteral(".%"))
                   + QStringLiteral(" GROUP BY o.Reg,o.BudCode,COALESCE(o.CBC,''),COALESCE(o.COSGU,'')"
                                    " HAVING COALESCE(SUM(o.DebBeg),0)<>0 OR COALESCE(SUM(o.CreBeg),0)<>0");
    }
    // An empty КОСГУ sorts first, which puts a КБК row directly above the КОСГУ rows that break it
    // down. The indent added in SetFieldFormats relies on this order.
    sql << QStringLiteral("ORDER BY BudShifr,Reg,CBC,COSGU");
    qSelect()->SetSqlText(sql.join(u'\n'));
}

void TGridPlanOst_::GetColumnDefs(QStringList& lines)
{
    lines.clear();
    lines << QStringLiteral("Шифр;BudShifr;8") << QStringLiteral("RUZ;Reg;12");
    if (BuhSchema().HasCbc)
        lines << QStringLiteral("КБК;CBC;15");
    if (BuhSchema().HasCosgu)
        lines << QStringLiteral("КОСГУ;COSGU;15");
    lines << QStringLiteral("Название;BudName;30") << QStringLiteral("Дебет;DebBeg;12")
          << QStringLiteral("Кредит;CreBeg;12");
}

// The handlers replace only the text shown. Code that reads Reg or CBC through FieldValue still
// gets the stored value, without the RUZ name or the indent.
void TGridPlanOst_::SetFieldFormats(TLwDataSet* dataSet)
{
    TGridTools::SetFieldFormats(dataSet);
    auto* query = dynamic_cast<TLwQuery*>(dataSet);
    if (!query)
        return;
    query->SetOnGetText(QStringLiteral("Reg"), [](const TLwField& field, QString& text, bool) {
        text = field.IsNull() ? QString() : FormatCouName(field.AsInteger());
    });
    // A КБК line of the КОСГУ breakdown stands indented.
    query->SetOnGetText(QStringLiteral("CBC"), [query](const TLwField& field, QString& text, bool) {
        text = field.AsString().trimmed();
        if (!query->FieldValue(QStringLiteral("COSGU")).toString().trimmed().isEmpty())
            text = QStringLiteral("  ") + text;
    });
}

// Setting code to kOpNone cancels the operation. Adding, changing and copying require HostCanSave
// to agree first; deleting does not.
void TGridPlanOst_::BeforeOperation(int& code, QVariant& key)
{
    TGridTools::BeforeOperation(code, key);
    if ((code == kOpAdd || code == kOpChange || code == kOpCopy) && !HostCanSave()) {
        code = kOpNone;
        return;
    }
    // The key is taken before the card opens because the clerk may change the КБК there. If a row
    // moves from КБК A to КБК B, the recalculation must still be told about A, which the saved row
    // no longer names. Rows without a КОСГУ are not part of a breakdown and leave the list empty.
    touched_.clear();
    if ((code == kOpChange || code == kOpDelete) && HasRows()
        && !GetDataSet()->FieldValue(QStringLiteral("COSGU")).toString().trimmed().isEmpty())
        touched_ << TBalanceKey{GetDataSet()->FieldValue(QStringLiteral("BudCode")).toInt(),
                                GetDataSet()->FieldValue(QStringLiteral("Reg")).toInt(),
                                GetDataSet()->FieldValue(QStringLiteral("CBC")).toString().trimmed()};
    TTableRec* rec = DataRec();
    if (!rec || (code != kOpAdd && code != kOpCopy))
        return;
    // A new balance gets the same account, date and plan that PrepareQuery filters by; with other
    // values the saved row would not appear in this list.
    if (code == kOpAdd) {
        rec->Clear();
        rec->FieldByName(QStringLiteral("BudCode"))->SetAsInteger(CurBudCode());
        rec->FieldByName(QStringLiteral("Path"))->SetAsString(Account());
        rec->FieldByName(QStringLiteral("DateClose"))->SetAsDateTime(ClosedPeriodDate());
    }
    // These lines serve adding and copying alike. A copy of another RUZ's balance therefore starts
    // under the clerk's current RUZ, while its account, budget and amounts stay as copied.
    rec->FieldByName(QStringLiteral("Plan_Id"))->SetAsString(BuhCurrentPlan());
    rec->FieldByName(QStringLiteral("Reg"))->SetAsInteger(CurCou());
    // The copy must not carry the key of the row it was made from.
    if (code == kOpCopy)
        if (TFldRec* id = rec->FindField(QStringLiteral("Id")))
            id->SetNull();
}

// Does nothing for an account not kept by КОСГУ, whose КБК rows are entered directly and must not
// be overwritten by sums. The commit is reached only if the recalculation did not throw. A failure
// is shown but not reported to AfterCard, which carries on either way.
void TGridPlanOst_::AfterBalancesChanged()
{
    const QString acc = Account();
    auto query = NewBuhQuery();
    if (acc.isEmpty() || !AccByCosgu(*query, acc))
        return;
    ChartGuarded([&] {
        PgTransaction tx(query->Database()->Connection());
        RecalcCbcRows(*query, acc, ClosedPeriodDate(), touched_);
        tx.Commit();
    });
}

// The sums are rebuilt before the base class does its own work after the card. A cancelled card or
// a mere viewing changes no balance and skips the recalculation.
void TGridPlanOst_::AfterCard(bool result, int code)
{
    if (result && code != kOpView)
        AfterBalancesChanged();
    TGridTools::AfterCard(result, code);
}

// Runs for the row under the cursor and can only disable further what the base class left enabled.
void TGridPlanOst_::ActionStateChanging(QAction* action, bool& enabled)
{
    TGridTools::ActionStateChanging(action, enabled);
    if (!enabled || !HasRows())
        return;
    const int reg = GetDataSet()->FieldValue(QStringLiteral("Reg")).toInt();
    const int operation = TagOperation(ActionTag(action));
    // "УВО" needs a stored КОСГУ row not yet in RUZ 100. Accounts with sub-accounts are excluded
    // because their rows are sums, and moving the Id of a sum would move just one of the balances
    // in it.
    if (action == btnUvo_)
        enabled = !GetDataSet()->FieldValue(QStringLiteral("COSGU")).toString().trimmed().isEmpty() && !AccountHasSub()
                  && reg != kUvoCou;
    else if (operation == kOpChange || operation == kOpDelete)
        enabled = CurCou() == GetHeadCouCode() || CurCou() == reg || CurCou() == kUvoCou;
}

void TGridPlanOst_::MoveToUvo()
{
    if (!HasRows())
        return;
    const int id = GetDataSet()->FieldValue(QStringLiteral("Id")).toInt();
    const int reg = GetDataSet()->FieldValue(QStringLiteral("Reg")).toInt();
    if (!Confirm(QStringLiteral("Поменять RUZ ") + QString::number(reg) + QStringLiteral(" на 100?")))
        return;
    // Two outcomes are kept apart: an exception, which ChartGuarded has already shown, and a row
    // that no longer exists, which comes back as false and needs its own message.
    bool found = true;
    if (!ChartGuarded([&] {
            auto query = NewBuhQuery();
            found = MoveBalanceToUvo(*query, id);
        }))
        return;
    if (!found) {
        ShowMessage(QStringLiteral("Не могу прочитать запись!"));
        return;
    }
    // The key is set before reopening so that the cursor can return to the moved row, which is
    // looked up by the same Id.
    SetKeyValue(id);
    Reopen();
    DoChange();
}

// --- "Остаток по счету" ---

TFormPlanOst::TFormPlanOst(QWidget* parent) : TChildFormAvto(parent)
{
    setObjectName(QStringLiteral("FormPlanOst"));
    SetBaseCaption(QStringLiteral("Остаток по счету"));
    auto* form = new QFormLayout(Body());
    eBudCode_ = new TLwFldRefLookup(Body());
    eBudCode_->setObjectName(QStringLiteral("EBudCode"));
    eBudCode_->SetFieldName(QStringLiteral("BudCode"));
    eBudCode_->SetSysNo(kBudgetRefNumber);
    form->addRow(QStringLiteral("Бюджет"), eBudCode_);
    ePath_ = new QLineEdit(Body());
    ePath_->setObjectName(QStringLiteral("EPath"));
    ePath_->setReadOnly(true);
    form->addRow(QStringLiteral("Счет"), ePath_);
    // Builds an edit bound to a record field and adds it to the form; a maxLength of 0 leaves the
    // length unlimited.
    const auto edit = [&](const char* name, const char* field, const QString& caption, int maxLength) {
        auto* e = new TLwEditCustom(Body());
        e->setObjectName(QString::fromLatin1(name));
        e->SetFieldName(QString::fromLatin1(field));
        if (maxLength > 0)
            e->setMaxLength(maxLength);
        form->addRow(caption, e);
        return e;
    };
    eDebBeg_ = edit("EDebBeg", "DebBeg", QStringLiteral("Остаток по дебету"), 0);
    eCreBeg_ = edit("ECreBeg", "CreBeg", QStringLiteral("Остаток по кредиту"), 0);
    eCbc_ = edit("ECBC", "CBC", QStringLiteral("КБК"), 20);
    eCbc_->SetButtonEditStyle(TLwButtonEditStyle::LwBESCustom);
    eCbc_->SetButtonHint(QStringLiteral("Выбрать КБК из справочника"));
    eCbc_->OnButtonClick = [this](QObject*) {
        if (PickCbc(eCbc_))
            eCbc_->ValidateField();
    };
    eReg_ = new TFldComboBox(Body());
    eReg_->setObjectName(QStringLiteral("EReg"));
    eReg_->SetFieldName(QStringLiteral("Reg"));
    eReg_->SetIsNumeric(true);
    form->addRow(QStringLiteral("RUZ"), eReg_);
    eCosgu_ = edit("ECOSGU", "COSGU", QStringLiteral("КОСГУ"), 3);
    // The rows are hidden, not left out, so eCbc_ and eCosgu_ are valid pointers whatever the
    // schema, and CanSave may use them without a check.
    if (!BuhSchema().HasCbc)
        form->setRowVisible(eCbc_, false);
    if (!BuhSchema().HasCosgu)
        form->setRowVisible(eCosgu_, false);
    resize(420, sizeHint().height());
}

// Loads the account's kind before the base class takes the record, because both the folding of the
// amounts and the later enabling of the sides depend on it. If the account is not found,
// typeBalance_ and hasSub_ keep their values, initially 2 and false, which leaves both sides open.
void TFormPlanOst::SetRec(TTableRec* rec)
{
    if (rec) {
        const QString path = rec->FieldByName(QStringLiteral("Path"))->GetAsString().trimmed();
        ePath_->setText(path);
        auto query = NewBuhQuery();
        RunQueryLines(query.get(), true,
                      {QStringLiteral("SELECT COALESCE(TypeBalance,0),COALESCE(TypeSub,0) FROM buhplan WHERE Plan_Id=")
                       + SqlStr(BuhCurrentPlan()) + QStringLiteral(" AND Path=") + SqlStr(path)});
        if (!query->IsEmpty()) {
            typeBalance_ = query->Field(0).AsInteger();
            hasSub_ = query->Field(1).AsInteger() != 0;
        }
        query->Close();
        // Shown folded by the account's kind.
        SplitSaldoRec(*rec, typeBalance_);
        // The record's own RUZ is passed in when the choices are built, and the list is in place
        // before the base class receives the record.
        const int code = rec->FieldByName(QStringLiteral("Reg"))->GetAsInteger();
        eReg_->SetChoiceList(CouLookupItems(code, 1, CurCou() == GetHeadCouCode(), true, false));
    }
    TChildFormAvto::SetRec(rec);
}

// Applied after the base class so that these stricter rules win. It reads what SetRec stored: kind
// 0 allows only the debit, kind 1 only the credit, and another value allows both. With
// sub-accounts neither amount can be typed.
void TFormPlanOst::ApplyModeToControls()
{
    TChildFormAvto::ApplyModeToControls();
    const bool edit = InModeSet(Mode(), TModeSet::Edit);
    const bool add = InModeSet(Mode(), TModeSet::Add);
    eDebBeg_->setEnabled(edit && !hasSub_ && typeBalance_ != 1);
    eCreBeg_->setEnabled(edit && !hasSub_ && typeBalance_ != 0);
    // Budget and RUZ are part of the key that identifies a balance, so they can be chosen only
    // while adding.
    eBudCode_->setEnabled(edit && add);
    eReg_->setEnabled(edit && add && GetCouRightsKind() == 2);
    ePath_->setEnabled(false);
}

// An empty КОСГУ is accepted, since a balance may be kept by КБК alone. A filled one must be
// listed for the level-2 account in the current plan, the same place TGridCOSGU_ adds codes to;
// otherwise the card stays open with the focus on the field.
bool TFormPlanOst::CanSave()
{
    if (!TChildFormAvto::CanSave())
        return false;
    TTableRec* rec = GetRec();
    if (!rec || !InModeSet(Mode(), TModeSet::Edit))
        return true;
    const QString cosgu = rec->FieldByName(QStringLiteral("COSGU"))->GetAsString().trimmed();
    if (cosgu.isEmpty())
        return true;
    // Only the codes listed for the account's level-2 account.
    auto query = NewBuhQuery();
    RunQueryLines(query.get(), true,
                  {QStringLiteral("SELECT 1 FROM BuhCOSGUByPlan WHERE Plan_Id=") + SqlStr(BuhCurrentPlan())
                   + QStringLiteral(" AND Path=") + SqlStr(AccHead2(ePath_->text())) + QStringLiteral(" AND COSGU=")
                   + SqlStr(cosgu)});
    const bool listed = !query->IsEmpty();
    query->Close();
    if (!listed) {
        ShowMessage(QStringLiteral("КОСГУ ") + cosgu + QStringLiteral(" нет в списке КОСГУ счета"));
        eCosgu_->setFocus();
        return false;
    }
    return true;
}

// --- "КОСГУ" ---

TGridCOSGU_::TGridCOSGU_(QWidget* parent) : TGridTools(parent)
{
    setObjectName(QStringLiteral("GridCOSGU"));
    SetKeyFieldName(QStringLiteral("COSGU"));
}

// Codes are kept once for the level-2 account, so adding, deleting or marking one here affects
// every account beneath it.
QString TGridCOSGU_::Level2() const
{
    return AccHead2(MasterPath(*this));
}

void TGridCOSGU_::PrepareQuery()
{
    TGridTools::PrepareQuery();
    // The left join keeps a code listed even when the КОСГУ book has no entry for it; its name and
    // Ref.Id are then empty. Ref.Id is selected so that DoAction can open the book on the current
    // code.
    qSelect()->SetSqlText(
        QStringLiteral("SELECT Ref.Id,TTT.COSGU,Ref.Name,COALESCE(TTT.Deb,' ') Deb,COALESCE(TTT.Cre,' ') Cre"
                       " FROM BuhCOSGUByPlan TTT LEFT OUTER JOIN BuhCOSGU Ref ON Ref.Shifr=TTT.COSGU"
                       " WHERE TTT.Path=")
        + SqlStr(Level2()) + QStringLiteral(" AND TTT.Plan_Id=") + SqlStr(BuhCurrentPlan())
        + QStringLiteral(" ORDER BY TTT.COSGU"));
}

void TGridCOSGU_::GetColumnDefs(QStringList& lines)
{
    lines.clear();
    lines << QStringLiteral("Шифр;COSGU;8") << QStringLiteral("Для ДБ;Deb;7") << QStringLiteral("Для КР;Cre;7")
          << QStringLiteral("Название;Name;30");
}

// A stored "*" is shown as "Да" and anything else as blank. ToggleMark compares the stored value,
// so it tests for "*" and not for the shown word.
void TGridCOSGU_::SetFieldFormats(TLwDataSet* dataSet)
{
    TGridTools::SetFieldFormats(dataSet);
    if (auto* query = dynamic_cast<TLwQuery*>(dataSet))
        for (const char* side : {"Deb", "Cre"})
            query->SetOnGetText(QString::fromLatin1(side), [](const TLwField& field, QString& text, bool) {
                text = field.AsString().trimmed() == QStringLiteral("*") ? QStringLiteral("Да") : QString();
            });
}

// Adding and deleting are handled here without a card; other operations go to the base class.
// False means nothing was attempted: no book, no choice, no row or no confirmation. True is
// returned even if the database refused, as the error has been shown by then.
bool TGridCOSGU_::DoAction(int code)
{
    if (code == kOpAdd) {
        TCustomRef* book = CosguRef();
        if (!book)
            return false;
        QVariant chosen = HasRows() ? GetDataSet()->FieldValue(QStringLiteral("Id")) : QVariant();
        QString shifr;
        QString name;
        if (!book->Select(chosen, shifr, nullptr, 0, false, true, name) || shifr.trimmed().isEmpty())
            return false;
        AddCode(shifr.trimmed());
        return true;
    }
    if (code == kOpDelete) {
        if (!HasRows())
            return false;
        const QString cosgu = GetDataSet()->FieldValue(QStringLiteral("COSGU")).toString().trimmed();
        if (!Confirm(QStringLiteral("Удалить запись?")))
            return false;
        if (ChartGuarded([&] {
                auto query = NewBuhQuery();
                DeleteAccCosgu(*query, Level2(), cosgu);
            })) {
            Reopen();
            DoChange();
        }
        return true;
    }
    return TGridTools::DoAction(code);
}

void TGridCOSGU_::AddCode(const QString& cosgu)
{
    if (ChartGuarded([&] {
            auto query = NewBuhQuery();
            AddAccCosgu(*query, Level2(), cosgu);
        })) {
        // КОСГУ is the key field of this grid, so setting it before the reopen puts the cursor on
        // the code just added.
        SetKeyValue(cosgu);
        Reopen();
        DoChange();
    }
}

// The side is the field name, Deb or Cre, and is passed on as it is. The new state comes from the
// row as loaded: if the cell looks blank but another clerk has set the mark since, the call asks
// for "set" again and the mark stays. The reopen then shows the marks as stored.
void TGridCOSGU_::ToggleMark(const QString& side)
{
    if (!HasRows())
        return;
    const QString cosgu = GetDataSet()->FieldValue(QStringLiteral("COSGU")).toString().trimmed();
    // The clerk flips what he sees: a mark another clerk set meanwhile is
    // not taken away unseen.
    const bool shown = GetDataSet()->FieldValue(side).toString().trimmed() == QStringLiteral("*");
    if (ChartGuarded([&] {
            auto query = NewBuhQuery();
            SetAccCosguMark(*query, Level2(), cosgu, side, !shown);
        })) {
        SetKeyValue(cosgu);
        Reopen();
    }
}

// Only a plain Space on the Deb or Cre cell is taken, and returning true keeps the grid from
// handling it too. Space with a modifier, or on another column, goes on to the base class.
bool TGridCOSGU_::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Grid() && event->type() == QEvent::KeyPress && HasRows()) {
        auto* key = static_cast<QKeyEvent*>(event);
        const int field = Grid()->SelectedField();
        if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier && field >= 0) {
            const QString name = GetDataSet()->FieldName(field);
            if (name.compare(QStringLiteral("Deb"), Qt::CaseInsensitive) == 0
                || name.compare(QStringLiteral("Cre"), Qt::CaseInsensitive) == 0) {
                ToggleMark(name);
                return true;
            }
        }
    }
    return TGridTools::eventFilter(watched, event);
}
