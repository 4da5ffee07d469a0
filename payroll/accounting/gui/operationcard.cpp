/*
 * Edits one accounting operation as a card, with number, date, sum and budget above and the
 * postings on a page below, and keeps the two in step. A new number or date goes from the head to
 * the postings already entered, and a change in the postings brings their total back to the head.
 * Dates are checked against the closed period when the date is edited and again before a deletion.
 * Deleting an operation, or cancelling a new one, takes its postings along. EditOperation runs the
 * card modally on the caller's record.
 */
#include "payroll/accounting/gui/operationcard.h"

#include "libmain/comp/dateedit.h"
#include "libmain/comp/listoperations.h"
#include "libmain/comp/lweditcustom.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/records/fldrec.h"
#include "payroll/accounting/buhsection.h"
#include "payroll/accounting/buhsql.h"
#include "payroll/accounting/buhtables.h"
#include "payroll/accounting/optemplates.h"
#include "platform/dialogs.h"
#include "platform/exception.h"

#include <QBoxLayout>
#include <QFormLayout>
#include <QTabWidget>

// Gives an operation without a key the id its postings go under: with KeyProv 0 and id 57 the key
// becomes 57, while a key of 40 stays 40. GetKeyValue then returns it.
void TGridParProv_::SetDocId(int id)
{
    TGridParProv::SetDocId(id);
    if (TTableRec* card = MasterRec())
        if (TFldRec* key = card->FindField(QStringLiteral("KeyProv")); key && key->GetAsInteger() == 0)
            key->SetAsInteger(id);
}

TFormProvs::TFormProvs(QWidget* parent) : TChildFormAvto(parent)
{
    setObjectName(QStringLiteral("FormProvs"));
    SetBaseCaption(QStringLiteral("Операция"));
    DbBound = false;
    auto* body = new QVBoxLayout(Body());
    auto* head = new QWidget(Body());
    auto* form = new QFormLayout(head);
    form->setContentsMargins(0, 0, 0, 0);
    eNumDoc_ = new TLwEditCustom(head);
    eNumDoc_->setObjectName(QStringLiteral("ENumDoc"));
    eNumDoc_->SetFieldName(QStringLiteral("numdoc"));
    eNumDoc_->setMaxLength(10);
    eNumDoc_->Required = true;
    form->addRow(QStringLiteral("Рег.№"), eNumDoc_);
    eDateDoc_ = new TDateEdit(head);
    eDateDoc_->setObjectName(QStringLiteral("EDateDoc"));
    eDateDoc_->SetFieldName(QStringLiteral("DateDoc"));
    eDateDoc_->Required = true;
    form->addRow(QStringLiteral("от"), eDateDoc_);
    eSumPrv_ = new TLwEditCustom(head);
    eSumPrv_->setObjectName(QStringLiteral("ESumPrv"));
    eSumPrv_->SetFieldName(QStringLiteral("SumPrv"));
    // Not typed by hand: PostingsSaved writes the sum from the postings.
    eSumPrv_->setEnabled(false);
    form->addRow(QStringLiteral("на сумму"), eSumPrv_);
    eBud_ = new TLwEditCustom(head);
    eBud_->setObjectName(QStringLiteral("EBud"));
    eBud_->SetFieldName(QStringLiteral("BudCode"));
    eBud_->setEnabled(false);
    form->addRow(QStringLiteral("Бюджет"), eBud_);
    body->addWidget(head);
    pages_ = new QTabWidget(Body());
    pages_->setObjectName(QStringLiteral("Pages"));
    auto* sheet = new QWidget(pages_);
    sheet->setObjectName(QStringLiteral("PagePostings"));
    pages_->addTab(sheet, QStringLiteral("Проводки"));
    body->addWidget(pages_, 1);
    SetPageControl(pages_);
    // Index 0 is the postings page, the same index that Postings() and PageFormClass use. Putting
    // another tab before it means changing all of them.
    PreloadPageList = {0};
    eNumDoc_->OnUpdateRecord = [this](QObject*, TTableRec*, TFldRec*, const QString&) { NumberChanged(); };
    // Runs while the edit has the new date and the record still the old one, so DateChanging can
    // refuse it. DateChanged comes afterwards and reads the record.
    eDateDoc_->OnBeforeUpdateRecord = [this](QObject*, TTableRec*, TFldRec* field, const QString&) {
        DateChanging(field);
    };
    eDateDoc_->OnUpdateRecord = [this](QObject*, TTableRec*, TFldRec*, const QString&) { DateChanged(); };
    resize(900, 520);
}

// The cast is unchecked, so the card must be given a TProvRec, as EditOperation does. Without a
// record the result is null.
TProvRec* TFormProvs::Prov() const
{
    return static_cast<TProvRec*>(GetRec());
}

// Null while the page does not exist, so callers test it or ask PageHasRows first.
TGridParProv_* TFormProvs::Postings()
{
    return qobject_cast<TGridParProv_*>(GetPageForm(0));
}

TPageFormClass TFormProvs::PageFormClass(int index) const
{
    if (index != 0)
        return TChildFormAvto::PageFormClass(index);
    return [](QWidget* owner) -> QWidget* { return new TGridParProv_(owner); };
}

QString TFormProvs::PageKeyField(int index) const
{
    Q_UNUSED(index);
    return QStringLiteral("Doc_Id");
}

// The format is set before the base method binds the controls, so the sum is formatted from its
// first display.
void TFormProvs::BindControls()
{
    // Money as accountants read it: thousands apart, two decimals.
    if (GetRec())
        if (auto* sum = dynamic_cast<TFldFloat*>(GetRec()->FieldByName(QStringLiteral("SumPrv"))))
            sum->DisplayFormat = QStringLiteral("#,##0.00");
    TChildFormAvto::BindControls();
}

void TFormProvs::SetupPageCard(QWidget* form, int index)
{
    TChildFormAvto::SetupPageCard(form, index);
    auto* page = qobject_cast<TGridParProv_*>(form);
    // A page of another class, or a card without a record, gets only the base setup.
    if (!page || !GetRec())
        return;
    page->SetTable(Prov()->FieldByName(QStringLiteral("Table_Id"))->GetAsString().trimmed());
    page->HTableName = Prov()->FieldByName(QStringLiteral("HTable_Id"))->GetAsString().trimmed();
    page->HDocId = Prov()->FieldByName(QStringLiteral("HDoc_Id"))->GetAsInteger();
    page->DocNumField = QStringLiteral("NumDoc");
    page->DocDateField = QStringLiteral("DateDoc");
    page->DocSumField = QStringLiteral("SumPrv");
    // Every change reported by the page ends in PostingsSaved, which keeps the sum in the head
    // equal to the postings' total.
    page->OnChange = [this](TFormDataSet*) {
        PagePosted();
        PostingsSaved();
    };
}

// False also when the page has not been made, so a true result lets the caller use Postings()
// without a test.
bool TFormProvs::PageHasRows()
{
    TGridParProv_* page = Postings();
    return page && page->HasRows();
}

void TFormProvs::PostingsSaved()
{
    if (TGridParProv_* page = Postings()) {
        Prov()->FieldByName(QStringLiteral("SumPrv"))->SetAsCurrency(page->GetPostingsTotal());
        // The field was set directly and not through the edit, so the edit has to be told to show
        // the new value.
        eSumPrv_->SyncText();
    }
}

void TFormProvs::NumberChanged()
{
    // Number and date are passed together, so the date goes along unchanged from the record.
    // Without rows there is nothing to update.
    if (PageHasRows())
        Postings()->UpdateDocPostings(Prov()->FieldByName(QStringLiteral("NumDoc"))->GetAsString().trimmed(),
                                      Prov()->FieldByName(QStringLiteral("DateDoc"))->GetAsDateTime());
}

void TFormProvs::DateChanging(TFldRec* field)
{
    const TDateTime date = eDateDoc_->Date();
    // An operation without postings may take a date in the closed period, since no posting would
    // move there.
    if (CheckPostingDate(Prov()->FieldByName(QStringLiteral("BudCode"))->GetAsInteger(), QString(), date)
        || !PageHasRows())
        return;
    // The old date stays, and so does the focus.
    ShowMessage(QStringLiteral("Дата документа меньше\nдаты последнего закрытого периода проводок"));
    eDateDoc_->SetDate(field ? field->GetAsDateTime() : TDateTime());
    eDateDoc_->setFocus();
    // Ends the update, so the refused date does not go on to the record or the postings.
    throw EAbort();
}

void TFormProvs::DateChanged()
{
    const TDateTime date = Prov()->FieldByName(QStringLiteral("DateDoc"))->GetAsDateTime();
    if (PageHasRows())
        Postings()->UpdateDocPostings(Prov()->FieldByName(QStringLiteral("NumDoc"))->GetAsString().trimmed(), date);
    // Kept in the shared accounting values even when the operation has no postings.
    BuhValues().BuhDocDate = date;
}

// Returns the mode the card goes on in: the requested one if the lock is obtained or not needed,
// kOpView if the record is held but may be viewed, 0 if it is not to be opened.
int TFormProvs::BeginEdit(int mode, TTableRec* rec)
{
    // The operation is held under its first posting while it is changed or
    // deleted; a new one has nothing to hold yet.
    if (!rec || (mode != kOpChange && mode != kOpDelete))
        return mode;
    LockEnabled = true;
    bool openForView = false;
    if (LockRec(rec, openForView))
        return mode;
    if (!openForView)
        return 0;
    // The mode goes first, since the controls and buttons are then brought in line with it.
    SetMode(kOpView);
    ApplyModeToControls();
    UpdateButtons();
    return kOpView;
}

QString TFormProvs::GetLockKind(TTableRec* rec) const
{
    Q_UNUSED(rec);
    return QStringLiteral("Операция");
}

QVariant TFormProvs::GetKeyValue() const
{
    return GetRec() ? GetRec()->FieldByName(QStringLiteral("KeyProv"))->GetValue() : QVariant(0);
}

// The base checks come first. Only a deletion with postings needs the date check; other modes
// pass, as the date is checked while it is edited.
bool TFormProvs::CanSave()
{
    if (!TChildFormAvto::CanSave())
        return false;
    if (Mode() != kOpDelete || !PageHasRows())
        return true;
    // Postings of a closed period stay: their balances are closed.
    auto query = NewBuhQuery();
    // The earliest registration date is enough: if it lies after the closed period, so do the
    // later ones.
    return CheckPostingDate(Prov()->FieldByName(QStringLiteral("BudCode"))->GetAsInteger(),
                            QStringLiteral("Дата регистрации"), EarliestDateReg(*query, Postings()->Doc()));
}

// The postings are deleted before the base method deals with the operation's own record.
bool TFormProvs::ApplyRec(int state, TTableRec* rec)
{
    if (Mode() == kOpDelete)
        if (TGridParProv_* page = Postings())
            page->DeleteDocPostings();
    return TChildFormAvto::ApplyRec(state, rec);
}

void TFormProvs::CancelRec(int state, TTableRec* rec)
{
    // A new operation goes with the postings entered so far.
    if (InModeSet(Mode(), TModeSet::Add))
        if (TGridParProv_* page = Postings(); page && page->GetDocId() != 0)
            page->DeleteDocPostings();
    TChildFormAvto::CancelRec(state, rec);
}

// An EAbort while the card is being set up counts as a cancelled edit. Only InitCard is covered:
// exceptions raised while the card runs are not caught here.
bool EditOperation(int mode, TProvRec& rec)
{
    TFormProvs card;
    try {
        card.InitCard(mode, &rec);
    } catch (const EAbort&) {
        return false;
    }
    return RunModal(card) == QDialog::Accepted;
}
