/*
 * Runs the card of a single posting: builds its editors, keeps dependent fields in step while the
 * user works, and checks the record before it is saved. EditPosting opens a fresh card on the
 * caller's record, once or in a loop for a series of new postings. The change handlers read and
 * write the record rather than the editors, so the record is the state they share. Three
 * remembered values, startSum_, autoComm_ and docDate_, tell what the user changed by hand;
 * RecAssigned and BindControls fill them and must run before editing begins.
 */
#include "payroll/accounting/gui/formprov.h"

#include "libmain/books/cbcref.h"
#include "libmain/comp/dateedit.h"
#include "libmain/comp/fldcombobox.h"
#include "libmain/comp/listoperations.h"
#include "libmain/comp/lweditcustom.h"
#include "libmain/comp/lwfldreflookup.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/records/fldrec.h"
#include "libmain/refs/customref.h"
#include "libmain/refs/reflist.h"
#include "libmain/util/numbers.h"
#include "libmain/util/sqltext.h"
#include "payroll/accounting/buhpostings.h"
#include "payroll/accounting/buhsection.h"
#include "payroll/accounting/buhsql.h"
#include "payroll/accounting/buhtables.h"
#include "payroll/accounting/gui/pickcbc.h"
#include "payroll/accounting/gui/postingside.h"
#include "payroll/refs/coubranches.h"
#include "platform/dialogs.h"
#include "platform/exception.h"

#include <QBoxLayout>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

namespace {

TDateEdit* AddDate(QFormLayout* form, QWidget* parent, const QString& caption, const char* name, const char* field)
{
    auto* edit = new TDateEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->SetFieldName(QString::fromLatin1(field));
    edit->Required = true;
    form->addRow(caption, edit);
    return edit;
}

} // namespace

QStringList ZhoChoiceItems()
{
    QStringList items{QStringLiteral(";0")};
    auto query = NewBuhQuery();
    // PlanCond keeps the list to the current chart. Id is the second sort key, so journals with
    // the same number come in a fixed order.
    RunQueryLines(query.get(), true,
                  {QStringLiteral("SELECT Id, Shifr, Name FROM BUHZHO WHERE ") + PlanCond(QStringLiteral("Plan_Id"))
                   + QStringLiteral(" ORDER BY Shifr, Id")});
    // A row with Id 7, Shifr "1" and Name "Касса" becomes "1 - Касса;7": the text shown stands
    // before the semicolon, the value stored after it.
    for (query->First(); !query->Eof(); query->Next())
        items << query->Field(1).AsString().trimmed() + QStringLiteral(" - ") + query->Field(2).AsString().trimmed()
                     + u';' + QString::number(query->Field(0).AsInteger());
    query->Close();
    return items;
}

// No record is attached while the card is built. The handlers made here therefore call Prov() when
// they fire, and nothing in the constructor may read a field.
TFormProv::TFormProv(QWidget* parent) : TChildFormAvto(parent)
{
    setObjectName(QStringLiteral("FormProv"));
    SetBaseCaption(QStringLiteral("Проводка"));
    LockEnabled = true;
    auto* body = new QVBoxLayout(Body());

    auto* head = new QWidget(Body());
    auto* headForm = new QFormLayout(head);
    headForm->setContentsMargins(0, 0, 0, 0);
    eNumDoc_ = AddFieldEdit(headForm, head, QStringLiteral("Рег.№"), "ENumDoc", "numdoc", 10);
    eNumDoc_->Required = true;
    eDateDoc_ = AddDate(headForm, head, QStringLiteral("от"), "EDateDoc", "datedoc");
    eSumPrv_ = AddFieldEdit(headForm, head, QStringLiteral("Сумма"), "ESumPrv", "sumprv");
    eSumPrv_->Required = true;
    eSumPrv_->SetButtonHint(QStringLiteral("Сумма документа"));
    // Puts back the sum the record had when it was assigned. PrepareRec shows the button only
    // while a document's posting is being added and that sum is not zero.
    eSumPrv_->OnButtonClick = [this](QObject*) {
        Prov()->FieldByName(QStringLiteral("sumprv"))->SetAsCurrency(startSum_);
    };
    eDateReg_ = AddDate(headForm, head, QStringLiteral("от"), "EDateReg", "datereg");
    body->addWidget(head);

    // Builds one side and stores its widgets in the members of that side. Both sides share this
    // code, so a change here affects debit and credit alike.
    const auto side = [this](bool debit) {
        const TPostingSide made = AddPostingSide(Body(), this, debit, true);
        (debit ? lDebFull_ : lCreFull_) = made.Full;
        (debit ? lDebName_ : lCreName_) = made.Name;
        (debit ? eDeb_ : eCre_) = made.Acc;
        (debit ? eDebCbc_ : eCreCbc_) = made.Cbc;
        (debit ? eDebCosgu_ : eCreCosgu_) = made.CosguBook;
        (debit ? eDebReg_ : eCreReg_) = made.Reg;
        // The flag is captured by value, because the handler fires long after this call has
        // returned.
        made.Acc->OnUpdateRecord = [this, debit](QObject*, TTableRec*, TFldRec*, const QString&) {
            AccountChanged(debit);
        };
        made.Cbc->OnUpdateRecord = [this, debit](QObject*, TTableRec*, TFldRec*, const QString&) { CbcChanged(debit); };
        made.Cbc->SetButtonEditStyle(TLwButtonEditStyle::LwBESCustom);
        made.Cbc->SetButtonHint(QStringLiteral("Выбрать КБК из справочника"));
        made.Cbc->OnButtonClick = [this, debit](QObject*) { PickSideCbc(debit); };
        made.Cosgu->OnUpdateRecord = [this](QObject*, TTableRec*, TFldRec*, const QString&) { RefreshFullLines(); };
        return made.Box;
    };
    auto* sides = new QHBoxLayout();
    sides->addWidget(side(true));
    sides->addWidget(side(false));
    body->addLayout(sides);

    auto* tail = new QWidget(Body());
    auto* tailForm = new QFormLayout(tail);
    tailForm->setContentsMargins(0, 0, 0, 0);
    eComm_ = AddFieldEdit(tailForm, tail, QStringLiteral("Содержание"), "EComm", "comm", 70);
    eZho_ = AddFieldCombo(tailForm, tail, QStringLiteral("Журнал-ордер"), "EZho", "ZhoCode");
    eZho_->Required = true;
    eZho_->SetChoiceList(ZhoChoiceItems());
    eZho_->OnUpdateRecord = [this](QObject*, TTableRec*, TFldRec*, const QString&) {
        // The journal chosen is the one new postings start with.
        BuhValues().BuhZhoCode = Prov()->FieldByName(QStringLiteral("ZhoCode"))->GetAsInteger();
        // The choice is stored as soon as the field changes, so it stays even if the card is then
        // cancelled.
        SaveBuhSettings();
    };
    eBud_ = AddFieldEdit(tailForm, tail, QStringLiteral("Бюджет"), "EBud", "BudCode");
    eBud_->setEnabled(false);
    body->addWidget(tail);

    lPlan_ = new QLabel(PanelBtn());
    lPlan_->setObjectName(QStringLiteral("LPlan"));
    if (auto* panel = qobject_cast<QBoxLayout*>(PanelBtn()->layout()))
        panel->insertWidget(0, lPlan_);
    eDateDoc_->OnUpdateRecord = [this](QObject*, TTableRec*, TFldRec*, const QString&) { DocDateChanged(); };
    resize(720, sizeHint().height());
}

// The cast is not checked: the card must be given a TProvRec. RecAssigned and BindControls test
// GetRec() first, since they can be reached without a record.
TProvRec* TFormProv::Prov() const
{
    return static_cast<TProvRec*>(GetRec());
}

// Trimming makes a field of blanks count as empty, which the isEmpty() tests and the code
// comparisons in this class rely on.
QString TFormProv::Text(const char* field) const
{
    return Prov()->FieldByName(QString::fromLatin1(field))->GetAsString().trimmed();
}

void TFormProv::SetText(const char* field, const QString& value)
{
    Prov()->FieldByName(QString::fromLatin1(field))->SetAsString(value);
}

void TFormProv::SetRec(TTableRec* rec)
{
    if (rec) {
        // A posting read before the card came is read again under the row
        // version, so that another clerk's change saved meanwhile is seen,
        // not overwritten.
        const bool stored = Mode() != kOpAdd && Mode() != kOpCopy;
        // A record already guarded and holding a row version is not read again. Adding and copying
        // have no stored row of their own yet, so they only switch the guard on.
        if (!rec->GuardRowVersion || (stored && rec->RowVersion().isEmpty())) {
            rec->GuardRowVersion = true;
            if (stored)
                rec->Read();
        }
        const auto items = [this, rec](const char* field) {
            const int code = rec->FieldByName(QString::fromLatin1(field))->GetAsInteger();
            return CouLookupItems(code, 1, CurCou() == GetHeadCouCode(), true, AllCouMode);
        };
        // Money as accountants read it: thousands apart, two decimals.
        if (auto* sum = dynamic_cast<TFldFloat*>(rec->FieldByName(QStringLiteral("sumprv"))))
            sum->DisplayFormat = QStringLiteral("#,##0.00");
        // Both lists and the sum format are set before the base call below attaches the record, so
        // the editors find them ready.
        eDebReg_->SetChoiceList(items("DebReg"));
        eCreReg_->SetChoiceList(items("CreReg"));
    }
    TChildFormAvto::SetRec(rec);
}

int TFormProv::BeginEdit(int mode, TTableRec* rec)
{
    // A new posting is written on OK only: nothing in advance, no lock.
    if (InModeSet(mode, TModeSet::Add))
        return mode;
    return TChildFormAvto::BeginEdit(mode, rec);
}

QString TFormProv::GetLockKind(TTableRec* rec) const
{
    Q_UNUSED(rec);
    return QStringLiteral("Проводка");
}

void TFormProv::RecAssigned()
{
    TChildFormAvto::RecAssigned();
    if (!GetRec())
        return;
    // The registration date decides whether a stored posting may still be touched. If the check
    // refuses it, change (2) or delete (3) turns into view (4), and the controls and buttons, set
    // for the former mode, are brought into line.
    if ((Mode() == kOpChange || Mode() == kOpDelete)
        && !CheckPostingDate(Prov()->FieldByName(QStringLiteral("BudCode"))->GetAsInteger(),
                             QStringLiteral("Дата регистрации"),
                             Prov()->FieldByName(QStringLiteral("datereg"))->GetAsDateTime())) {
        SetMode(kOpView);
        ApplyModeToControls();
        UpdateButtons();
    }
    // CanSave compares the sum with this value to see whether it was altered, and DocDateChanged
    // compares the registration date with the date kept next.
    startSum_ = Prov()->FieldByName(QStringLiteral("sumprv"))->GetAsCurrency();
    docDate_ = Prov()->FieldByName(QStringLiteral("datedoc"))->GetAsDateTime();
}

void TFormProv::BindControls()
{
    TChildFormAvto::BindControls();
    if (!GetRec())
        return;
    // Taken from the accounts as loaded. A stored comment equal to this text counts as generated
    // and will follow later account changes; a different one is left alone.
    autoComm_ = GeneratedComm();
    RestrictCosgu(true);
    RestrictCosgu(false);
    RefreshFullLines();
    lPlan_->setText(QStringLiteral("План счетов: ") + Text("Plan_ID"));
}

void TFormProv::PrepareRec()
{
    const bool docFixed = DocMode && (Mode() == kOpAdd || Mode() == kOpChange || Mode() == kOpCopy);
    TChildFormAvto::PrepareRec();
    // With a zero starting sum the button would have nothing to offer, so it is hidden then as
    // well.
    eSumPrv_->SetButtonEditStyle(Mode() == kOpAdd && DocMode && startSum_.Raw() != 0 ? TLwButtonEditStyle::LwBESCustom
                                                                                     : TLwButtonEditStyle::LwBESNone);
    // Follows the base call, so nothing done there can enable the document's number and date
    // again.
    if (docFixed) {
        eNumDoc_->setEnabled(false);
        eDateDoc_->setEnabled(false);
    }
}

// An empty or unknown account gives an empty string, so callers need not check the account first.
QString TFormProv::AccName(const QString& acc) const
{
    if (acc.trimmed().isEmpty())
        return QString();
    TPlanRec plan;
    return ReadAccByPath(plan, acc.trimmed()) ? plan.FieldByName(QStringLiteral("Name"))->GetAsString().trimmed()
                                              : QString();
}

// Accounts named "Касса" and "Банк" give "Касса-Банк". The dash is there even when both names are
// empty, so the result is never an empty string.
QString TFormProv::GeneratedComm() const
{
    return AccName(Text("Deb")) + u'-' + AccName(Text("Cre"));
}

// Replaces the comment only if it is empty or still the text generated last, ignoring case. With
// "Касса-" generated and untouched, choosing a credit account named "Банк" makes it "Касса-Банк",
// while a typed "Аванс" stays.
void TFormProv::AccountChanged(bool debit)
{
    const QString generated = GeneratedComm();
    const QString comm = Text("comm");
    if (comm.isEmpty() || comm.compare(autoComm_, Qt::CaseInsensitive) == 0)
        SetText("comm", generated);
    // Must come after the comparison above, which needs the former text. It is updated even when
    // the comment was kept, so that the next change compares with the present accounts.
    autoComm_ = generated;
    // The side's КОСГУ becomes the account's default for that side.
    QString debCosgu;
    // DefaultCosgu takes one account and has an output for each side. Only the output of the side
    // that changed is used; it replaces whatever code stood there.
    QString creCosgu;
    auto query = NewBuhQuery();
    DefaultCosgu(*query, Text("Plan_Id"), Text(debit ? "Deb" : "Cre"), debCosgu, creCosgu);
    SetText(debit ? "DebCOSGU" : "CreCOSGU", debit ? debCosgu : creCosgu);
    // Both calls read the record, so they come after the new code is written.
    RestrictCosgu(debit);
    RefreshFullLines();
}

void TFormProv::RestrictCosgu(bool debit)
{
    TLwFldRefLookup* lookup = debit ? eDebCosgu_ : eCreCosgu_;
    const TCustomRef* book = lookup->Ref();
    // The condition is added to the look-up's own query, so the column carries that book's alias
    // prefix. Without a book the bare column name is used.
    const QString column =
        book ? book->AliasPrefix() + book->ColumnName(QStringLiteral("shifr")) : QStringLiteral("Shifr");
    lookup->SetExternalWhere(CosguByPlanCond(Text("Plan_Id"), Text(debit ? "Deb" : "Cre"), column));
    // The list is read again, for the new account.
    lookup->Query()->Close();
}

// Carries a code over to the other side. If debit becomes A while credit is empty, credit takes A
// without a question. If debit then becomes B, the user is asked, and Yes puts B in credit.
// Changing credit to C leaves the filled debit as it is.
void TFormProv::CbcChanged(bool debit)
{
    const QString own = Text(debit ? "DebCBC" : "CreCBC");
    const QString other = Text(debit ? "CreCBC" : "DebCBC");
    if (other.isEmpty())
        SetText(debit ? "CreCBC" : "DebCBC", own);
    else if (debit && other != own
             && Dialogs().MessageDlg(QStringLiteral("Проставить ") + own + QStringLiteral(" в кредит?"),
                                     TMsgDlgType::Confirmation, mbYes | mbNo)
                    == mrYes)
        SetText("CreCBC", own);
    RefreshFullLines();
}

void TFormProv::PickSideCbc(bool debit)
{
    TLwEditCustom* edit = debit ? eDebCbc_ : eCreCbc_;
    // Read before the pick, since the last step must know whether the field really changed.
    const QString before = Text(debit ? "DebCBC" : "CreCBC");
    if (!PickCbc(edit))
        return;
    // A code not in force on the document's date is still taken, with a word.
    const TCustomRef* book = RefByNumber(kCbcRefNumber);
    // The dates come from the record of the КБК book. If the book or a date column is absent, that
    // part of the check is skipped.
    const TTableRec* chosen = book ? book->Rec.get() : nullptr;
    const TFldRec* beg = chosen ? chosen->FindField(QStringLiteral("BegDate")) : nullptr;
    const TFldRec* end = chosen ? chosen->FindField(QStringLiteral("EndDate")) : nullptr;
    const TDateTime doc = Prov()->FieldByName(QStringLiteral("datedoc"))->GetAsDateTime();
    // A zero date means no limit on that side, and the limits themselves are in force. With
    // BegDate on day 100, a document of day 99 brings the message and one of day 100 does not.
    if ((beg && beg->GetAsDateTime().Value() > 0 && beg->GetAsDateTime() > doc)
        || (end && end->GetAsDateTime().Value() > 0 && end->GetAsDateTime() < doc))
        ShowMessage(QStringLiteral("Даты документа и КВК не соответствуют!"));
    // A refused code ends the pick. An accepted new code reaches CbcChanged through the editor's
    // OnUpdateRecord, so the direct call below is kept for an unchanged code; otherwise the user
    // could be asked twice.
    if (!edit->ValidateField())
        return;
    // The same code again changes no field: the other side is offered it all
    // the same.
    if (Text(debit ? "DebCBC" : "CreCBC") == before)
        CbcChanged(debit);
}

void TFormProv::DocDateChanged()
{
    // The registration date follows the document's while it was the same.
    TFldRec* reg = Prov()->FieldByName(QStringLiteral("datereg"));
    const TDateTime doc = Prov()->FieldByName(QStringLiteral("datedoc"))->GetAsDateTime();
    if (reg->GetAsDateTime() == docDate_)
        reg->SetAsDateTime(doc);
    // Set last, because the test above needs the former date. With both dates on day 5, moving the
    // document to 8 moves the registration too; if that is then set to 9, moving the document to
    // 10 leaves it at 9.
    docDate_ = doc;
}

// Works from the record, so call it after the fields are written. Both sides are redrawn because
// CbcChanged may have altered the opposite one.
void TFormProv::RefreshFullLines()
{
    lDebFull_->setText(AccFullNumber(Text("DebCBC"), Text("Deb"), Text("DebCOSGU")));
    lCreFull_->setText(AccFullNumber(Text("CreCBC"), Text("Cre"), Text("CreCOSGU")));
    lDebName_->setText(AccName(Text("Deb")));
    lCreName_->setText(AccName(Text("Cre")));
}

// КОСГУ and РУЗ are demanded only on a side that has an account. Passing false lifts the demand on
// both sides.
void TFormProv::SetCheckRequired(bool on)
{
    eDebCosgu_->Required = on && !Text("Deb").isEmpty();
    eDebReg_->Required = on && !Text("Deb").isEmpty();
    eCreCosgu_->Required = on && !Text("Cre").isEmpty();
    eCreReg_->Required = on && !Text("Cre").isEmpty();
}

bool TFormProv::CheckSide(bool debit)
{
    QString message;
    const TPostingAccFault fault =
        CheckPostingAcc(Text(debit ? "Deb" : "Cre"), Text(debit ? "DebCBC" : "CreCBC"), message);
    if (fault == TPostingAccFault::None)
        return true;
    // A fault may come without a text. The focus still moves and the check still fails.
    if (!message.isEmpty())
        ShowMessage(message);
    QWidget* at = fault == TPostingAccFault::NoCbc ? static_cast<QWidget*>(debit ? eDebCbc_ : eCreCbc_)
                                                   : static_cast<QWidget*>(debit ? eDeb_ : eCre_);
    at->setFocus();
    return false;
}

bool TFormProv::CheckAll()
{
    if (!TChildFormAvto::CheckAll())
        return false;
    // The checks stop at the first fault, debit before credit, so the user gets one message and
    // the focus stays on its field.
    if (!CheckSide(true) || !CheckSide(false))
        return false;
    // This rule concerns the two sides together, so it waits until each has passed alone. An empty
    // string means no objection.
    const QString ruz = PostingRuzError(Prov()->FieldByName(QStringLiteral("DebReg"))->GetAsInteger(),
                                        Prov()->FieldByName(QStringLiteral("CreReg"))->GetAsInteger());
    if (!ruz.isEmpty()) {
        ShowMessage(ruz);
        eDebReg_->setFocus();
        return false;
    }
    return true;
}

bool TFormProv::CanSave()
{
    // Viewing and deleting write no field values, so the checks below do not apply to them.
    if (Mode() != kOpAdd && Mode() != kOpChange && Mode() != kOpCopy)
        return true;
    if (!CheckPostingDate(Prov()->FieldByName(QStringLiteral("BudCode"))->GetAsInteger(),
                          QStringLiteral("Дата регистрации"),
                          Prov()->FieldByName(QStringLiteral("datereg"))->GetAsDateTime())) {
        eDateReg_->setFocus();
        return false;
    }
    // A sum typed by hand no longer follows a template's coefficient.
    if (RoundDigits(Prov()->FieldByName(QStringLiteral("sumprv"))->GetAsCurrency(), 2, false)
        != RoundDigits(startSum_, 2, false)) {
        // The sums are compared at two decimals: 100.004 against 100.00 counts as unchanged,
        // 100.01 as changed.
        SetText("Sign", QStringLiteral("="));
        Prov()->FieldByName(QStringLiteral("Value"))->SetAsFloat(0);
    }
    auto query = NewBuhQuery();
    // The pair of accounts is checked last, against the database. On refusal the focus goes to
    // debit, or to credit if the debit editor is disabled.
    if (!PostingAllowed(*query, Text("Deb"), Text("Cre"))) {
        (eDeb_->isEnabled() ? eDeb_ : eCre_)->setFocus();
        ShowMessage(QStringLiteral("Недопустимая проводка"));
        return false;
    }
    return true;
}

bool TFormProv::eventFilter(QObject* watched, QEvent* event)
{
    // A typed "," in an account number is its ".".
    if ((watched == eDeb_ || watched == eCre_) && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->text() == QStringLiteral(",")) {
        // Typing "201,11" gives "201.11". Returning true swallows the key press; otherwise the
        // comma would be typed as well.
        static_cast<TLwEditCustom*>(watched)->insert(QStringLiteral("."));
        return true;
    }
    return TChildFormAvto::eventFilter(watched, event);
}

bool EditPosting(int mode, TProvRec& rec, bool repeatAdd, bool allCou)
{
    // Only an add can repeat. In other modes repeatAdd still turns DocMode off, but the card opens
    // once.
    const bool series = repeatAdd && mode == kOpAdd;
    if (series)
        rec.FieldByName(QStringLiteral("doc_id"))->SetAsInteger(0);
    int lastKey = 0;
    for (;;) {
        // Each round gets a new card, so the remembered sum, comment and date are taken afresh
        // from the prepared record.
        TFormProv card;
        card.DocMode = !repeatAdd;
        card.AllCouMode = allCou;
        try {
            // EAbort means the card could not be opened, so the call ends without showing it.
            card.InitCard(mode, &rec);
        } catch (const EAbort&) {
            return false;
        }
        const bool ok = RunModal(card) == QDialog::Accepted;
        if (!series)
            return ok;
        if (!ok)
            break;
        // Kept before the key is cleared below. After saving keys 51 and 52 and then cancelling,
        // lastKey is 52; cancelling the first card leaves it 0 and the result is false.
        lastKey = rec.FieldByName(QStringLiteral("KeyProv"))->GetAsInteger();
        // The next posting starts as a copy of this one with an empty sum and
        // without its key and document.
        rec.FieldByName(QStringLiteral("sumprv"))->SetAsCurrency(Currency());
        rec.FieldByName(QStringLiteral("KeyProv"))->SetNull();
        rec.FieldByName(QStringLiteral("doc_id"))->SetAsInteger(0);
        rec.FieldByName(QStringLiteral("HDoc_Id"))->SetAsInteger(0);
    }
    if (lastKey == 0)
        return false;
    // The record still holds the cancelled copy, so the last saved posting is read back over it.
    rec.ReadByKey(lastKey);
    return true;
}
