/*
 * Builds and runs the card of one payment sheet: a header of bound editors, tabs for the sheet's
 * lines, postings and payment orders, and buttons that recreate or delete postings. The
 * constructor only makes the widgets; AfterRecAssigned, BindControls and ApplyModeToControls fit
 * them to the record and mode. Page forms are made by PageFormClass and tied to the sheet's key in
 * SetupPageCard, and a change in the lines comes back through LinesChanged to renew the totals.
 * CanSave asks about a number already in use, and UpdateRec saves the header together with the
 * number and date last read.
 */
#include "payroll/sheets/gui/formlsved.h"

#include "libmain/books/budgetref.h"
#include "libmain/books/empref.h"
#include "libmain/books/sbdref.h"
#include "libmain/comp/dateedit.h"
#include "libmain/comp/listoperations.h"
#include "libmain/comp/lweditcustom.h"
#include "libmain/comp/lwfldreflookup.h"
#include "libmain/comp/monthyearedit.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/lwvirtualdatabase.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "libmain/util/dates.h"
#include "libmain/util/numbers.h"
#include "libmain/util/sqltext.h"
#include "libmain/util/strutils.h"
#include "payroll/accounting/buhsection.h"
#include "payroll/accounting/buhsql.h"
#include "payroll/accounting/optemplates.h"
#include "payroll/core/zprights.h"
#include "payroll/refs/coubranches.h"
#include "payroll/refs/simplebooks.h"
#include "payroll/refs/zpcalcsref.h"
#include "payroll/refs/zpplace.h"
#include "payroll/sheets/gui/gridlslplp.h"
#include "payroll/sheets/gui/gridlslved.h"
#include "payroll/sheets/gui/sheetwidgets.h"
#include "payroll/sheets/lsrecords.h"
#include "payroll/sheets/sheetcard.h"
#include "payroll/work/wgbkarm.h"
#include "platform/dialogs.h"
#include "platform/pg/pgconnection.h"
#include "platform/pg/pgresult.h"

#include <QAction>
#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

namespace {

// Names the sheet both as header document and as posting document, on the postings page and in
// SheetPostingsOpen. Both places must use the same name, or the period check would look at other
// postings than the page shows.
const QString kSheetTable = QStringLiteral("LSHPVed");

// Gives null for a missing record. IntOf, DateOf and TextOf turn a null into 0, an empty date or
// an empty string, so reading needs no check; code that writes through the result needs the field
// to exist.
TFldRec* FieldOf(TTableRec* rec, const char* name)
{
    return rec ? rec->FindField(QString::fromLatin1(name)) : nullptr;
}

// A missing record or field reads as 0, the same as a stored 0, which the callers take as "none".
int IntOf(TTableRec* rec, const char* name)
{
    const TFldRec* f = FieldOf(rec, name);
    return f ? f->GetAsInteger() : 0;
}

// The time of day is cut off so that dates compare by day; an empty date has Value() == 0, which
// is how the callers test it.
TDateTime DateOf(TTableRec* rec, const char* name)
{
    const TFldRec* f = FieldOf(rec, name);
    return f ? f->GetAsDateTime().DatePart() : TDateTime();
}

// The text comes back untrimmed; callers that compare or show the sheet number trim it themselves.
QString TextOf(TTableRec* rec, const char* name)
{
    const TFldRec* f = FieldOf(rec, name);
    return f ? f->GetAsString() : QString();
}

// Gives the form in which the card sets a period: 17 March 2024 becomes 1 March 2024. Callers rule
// out an empty date before they call it.
TDateTime FirstOfMonth(TDateTime date)
{
    int y = 0, m = 0, d = 0;
    date.Decode(y, m, d);
    return TDateTime::FromDate(y, m, 1);
}

// A total of the header: worked out from the lines, never typed, and shown
// as the grids show money (thousands apart, the currency string).
class TSumDisplay final : public TLwEditCustom {
public:
    using TLwEditCustom::TLwEditCustom;
    // The formatted text is set after the base call, so that it is what stays in the editor. A
    // null total shows as blank, not as zero.
    void DataChanged() override
    {
        TLwEditCustom::DataChanged();
        const TFldRec* f = GetEditorField();
        SetEditorText(f && !f->IsNull() ? FormatDisplayNumber(FormatMoneyDisplay(), f->GetAsFloat()) : QString());
    }
    // The text is formatted output, not input, so there is nothing to check and leaving the editor
    // is not held up.
    bool ValidateField() override { return true; }
    void ShowSum() { DataChanged(); }
};

// The cast is unchecked: each pointer passed here must come from AddSum, although the members are
// declared with the base type.
void ShowSums(std::initializer_list<TLwEditCustom*> sums)
{
    for (TLwEditCustom* sum : sums)
        static_cast<TSumDisplay*>(sum)->ShowSum();
}

TLwEditCustom* AddSum(QWidget* parent, const char* name, const char* field)
{
    auto* edit = new TSumDisplay(parent);
    edit->setObjectName(QLatin1String(name));
    edit->SetFieldName(QString::fromLatin1(field));
    // The shown text carries separators and a currency string, so it must not be taken back as the
    // field's value.
    edit->TextToField = false;
    return edit;
}

TLwEditCustom* AddEdit(QWidget* parent, const char* name, const char* field, int maxLength)
{
    auto* edit = new TLwEditCustom(parent);
    edit->setObjectName(QLatin1String(name));
    edit->SetFieldName(QString::fromLatin1(field));
    // A maxLength of 0 or less leaves the editor's own limit in place.
    if (maxLength > 0)
        edit->setMaxLength(maxLength);
    return edit;
}

TDateEdit* AddDate(QWidget* parent, const char* name, const char* field)
{
    auto* edit = new TDateEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->SetFieldName(QString::fromLatin1(field));
    return edit;
}

// A panel of one look-up that the card shows or hides as a whole.
QWidget* LookupPanel(QWidget* parent, const char* panel, const char* name, const QString& caption, const char* field,
                     int book, TLwFldRefLookup*& edit)
{
    auto* box = new QWidget(parent);
    box->setObjectName(QLatin1String(panel));
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    // The same width as the label in the group panel, so that captions line up whichever panel is
    // visible.
    grid->setColumnMinimumWidth(0, 90);
    int row = 0;
    // The look-up is handed out through the reference parameter, while the returned panel is what
    // BindControls shows or hides.
    edit = AddBookLookup(*box, *grid, row, name, caption, field, book, false);
    grid->setColumnStretch(2, 1);
    return box;
}

} // namespace

TFormLsVed::TFormLsVed(QWidget* parent) : TChildFormAvto(parent)
{
    setObjectName(QStringLiteral("FormLsVed"));
    SetBaseCaption(QStringLiteral("Платежная ведомость"));
    auto* body = new QVBoxLayout(Body());
    auto* head = new QWidget(Body());
    head->setObjectName(QStringLiteral("PHeader"));
    auto* grid = new QGridLayout(head);
    grid->setContentsMargins(4, 4, 4, 0);
    const auto label = [&](const QString& caption, int row, int column) {
        grid->addWidget(new QLabel(caption, head), row, column);
    };
    label(QStringLiteral("Рег-ный №"), 0, 0);
    auto* numberRow = new QHBoxLayout;
    eVedNum_ = AddEdit(head, "EVedNum", "VedNum", 10);
    eVedNum_->Required = true;
    btnNum_ = new QPushButton(QStringLiteral("..."), head);
    btnNum_->setObjectName(QStringLiteral("BtnNum"));
    btnNum_->setToolTip(QStringLiteral("Следующий номер"));
    btnNum_->setFixedWidth(28);
    // Keeps Enter in a field from pressing this button when the card runs as a dialog.
    btnNum_->setAutoDefault(false);
    connect(btnNum_, &QPushButton::clicked, this, &TFormLsVed::FillNextNumber);
    numberRow->addWidget(eVedNum_);
    numberRow->addWidget(btnNum_);
    grid->addLayout(numberRow, 0, 1);
    label(QStringLiteral("от"), 0, 2);
    eVedDate_ = AddDate(head, "EVedDate", "VedDate");
    eVedDate_->Required = true;
    grid->addWidget(eVedDate_, 0, 3);
    label(QStringLiteral("Период"), 0, 4);
    eVedPer_ = new TMonthYearEdit(head);
    eVedPer_->setObjectName(QStringLiteral("EVedPer"));
    eVedPer_->SetFldRecName(QStringLiteral("VedPer"));
    // A period is held as the first day of its month; DateLeft compares against exactly that day.
    eVedPer_->SetDefaultDay(1);
    eVedPer_->Required = true;
    // Room for the longest month's name.
    eVedPer_->setMinimumWidth(170);
    grid->addWidget(eVedPer_, 0, 5);
    label(QStringLiteral("К выплате"), 1, 0);
    eSalSum_ = AddSum(head, "ESalSum", "SalSum");
    grid->addWidget(eSalSum_, 1, 1);
    label(QStringLiteral("Выплачено"), 1, 2);
    ePaySum_ = AddSum(head, "EPaySum", "PaySum");
    grid->addWidget(ePaySum_, 1, 3);
    label(QStringLiteral("Депонент"), 1, 4);
    eDepSum_ = AddSum(head, "EDepSum", "DepSum");
    grid->addWidget(eDepSum_, 1, 5);
    for (TLwEditCustom* sum : {eSalSum_, ePaySum_, eDepSum_})
        sum->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label(QStringLiteral("Примечание"), 2, 0);
    eComm_ = AddEdit(head, "EComm", "Comm", 255);
    grid->addWidget(eComm_, 2, 1, 1, 5);
    // Rows 0 to 2 are placed by hand above, so the look-up starts at row 3.
    int row = 3;
    eBud_ = AddBookLookup(*head, *grid, row, "EBud", QStringLiteral("Бюджет"), "Bud", kBudgetRefNumber, false);
    // Only the editor columns grow; the captions in columns 0, 2 and 4 keep their own width.
    for (int column : {1, 3, 5})
        grid->setColumnStretch(column, 1);
    body->addWidget(head);

    pSbd_ =
        LookupPanel(Body(), "PSbd", "ESbdCode", QStringLiteral("Подразделение"), "SbdCode", kSbdRefNumber, eSbdCode_);
    body->addWidget(pSbd_);
    pVed_ = new QWidget(Body());
    pVed_->setObjectName(QStringLiteral("PVed"));
    auto* vedRow = new QHBoxLayout(pVed_);
    vedRow->setContentsMargins(4, 0, 4, 0);
    auto* vedLabel = new QLabel(QStringLiteral("Ведомость"), pVed_);
    vedLabel->setMinimumWidth(90);
    vedRow->addWidget(vedLabel);
    // A plain line edit, not bound to a field: the record holds only the group's ID, and
    // ShowGroupName looks up the name.
    eVed_ = new QLineEdit(pVed_);
    eVed_->setObjectName(QStringLiteral("EVed"));
    eVed_->setReadOnly(true);
    vedRow->addWidget(eVed_, 1);
    body->addWidget(pVed_);
    pBank_ = LookupPanel(Body(), "PBank", "EBankId", QStringLiteral("Банк"), "BankId", kZpBankRefNumber, eBankId_);
    body->addWidget(pBank_);

    pages_ = new QTabWidget(Body());
    pages_->setObjectName(QStringLiteral("PageControl"));
    // Tabs are numbered in the order of these calls, which must agree with the page constants,
    // since currentIndex() is compared with PagePostings. Only the extra page gets its controls
    // here; the other three take forms from PageFormClass.
    const auto page = [this](const char* name, const QString& caption) {
        auto* sheet = new QWidget(pages_);
        sheet->setObjectName(QLatin1String(name));
        pages_->addTab(sheet, caption);
        return sheet;
    };
    page("TsLines", QStringLiteral("Содержание"));
    QWidget* extra = page("TsExtra", QStringLiteral("Дополнительно"));
    page("TsProv", QStringLiteral("Проводки"));
    page("TsPlp", QStringLiteral("Платежные поручения"));
    auto* extraGrid = new QGridLayout(extra);
    row = 0;
    eClcID_ =
        AddBookLookup(*extra, *extraGrid, row, "EClcID", QStringLiteral("Расчет"), "ClcID", kZpCalcsRefNumber, false);
    ePlace_ = AddBookLookup(*extra, *extraGrid, row, "EPlace", QStringLiteral("Расчетное место"), "Place",
                            kZpPlaceRefNumber, false);
    extraGrid->addWidget(new QLabel(QStringLiteral("Срок оплаты  c"), extra), row, 0);
    auto* term = new QHBoxLayout;
    eBegDate_ = AddDate(extra, "EBegDate", "BegDate");
    term->addWidget(eBegDate_);
    term->addWidget(new QLabel(QStringLiteral("по"), extra));
    eEndDate_ = AddDate(extra, "EEndDate", "EndDate");
    term->addWidget(eEndDate_);
    term->addStretch(1);
    extraGrid->addLayout(term, row++, 1, 1, 2);
    eKasCode_ =
        AddBookLookup(*extra, *extraGrid, row, "EKasCode", QStringLiteral("Составил"), "KasCode", kEmpRefNumber, false);
    eBuhCode_ =
        AddBookLookup(*extra, *extraGrid, row, "EBuhCode", QStringLiteral("Проверил"), "BuhCode", kEmpRefNumber, false);
    extraGrid->addWidget(new QLabel(QStringLiteral("Закрыта"), extra), row, 0);
    eClsDate_ = AddDate(extra, "EClsDate", "ClsDate");
    extraGrid->addWidget(eClsDate_, row++, 1);
    // By now row is one past the last used row, so this empty row takes the spare height and the
    // fields stay at the top.
    extraGrid->setRowStretch(row, 1);
    extraGrid->setColumnStretch(2, 1);
    body->addWidget(pages_, 1);
    SetPageControl(pages_);

    // The postings buttons stand before "Сохранить" and "Отказ".
    auto* buttons = qobject_cast<QHBoxLayout*>(PanelBtn()->layout());
    btnProv_ = new QPushButton(QStringLiteral("Проводки"), PanelBtn());
    btnProv_->setObjectName(QStringLiteral("BtnProv"));
    btnProv_->setToolTip(QStringLiteral("Создать проводки"));
    btnDelProv_ = new QPushButton(QStringLiteral("Удалить проводку"), PanelBtn());
    btnDelProv_->setObjectName(QStringLiteral("BtnDelProv"));
    for (QPushButton* b : {btnProv_, btnDelProv_}) {
        b->setAutoDefault(false);
        // count() is read anew on each pass. With just the two closing buttons present, the first
        // button goes to index 0 and the second to index 1, which keeps the loop's order.
        if (buttons)
            buttons->insertWidget(buttons->count() - 2, b);
    }
    // The right decides only whether the button is seen; UpdateButtons decides by mode whether it
    // can be pressed.
    btnProv_->setVisible(ZpRights().Value(TZpRights::PostingsGeneration));
    connect(btnProv_, &QPushButton::clicked, this, &TFormLsVed::RecreatePostings);
    connect(btnDelProv_, &QPushButton::clicked, this, &TFormLsVed::DeletePosting);

    // The two handlers work as a pair: this one keeps the old date before the record changes, and
    // the next compares the period with it once the new date is in the record.
    eVedDate_->OnBeforeUpdateRecord = [this](QObject*, TTableRec*, TFldRec* field, const QString&) {
        DateLeaving(field);
    };
    eVedDate_->OnUpdateRecord = [this](QObject*, TTableRec*, TFldRec*, const QString&) { DateLeft(); };
    resize(900, 600);
}

// Gives 0 while no record is assigned.
int TFormLsVed::Key() const
{
    return IntOf(GetRec(), "VedKey");
}

// Null when the page holds no form of this class, so callers must test the result. Postings and
// Orders work the same way.
TGridLSLVed* TFormLsVed::Lines()
{
    return qobject_cast<TGridLSLVed*>(GetPageForm(PageLines));
}

TGridAllLstProv* TFormLsVed::Postings()
{
    return qobject_cast<TGridAllLstProv*>(GetPageForm(PagePostings));
}

TGridLslPlp* TFormLsVed::Orders()
{
    return qobject_cast<TGridLslPlp*>(GetPageForm(PageOrders));
}

// Gives a factory for each page that has a form of its own, and null for the page whose controls
// the constructor has built.
TPageFormClass TFormLsVed::PageFormClass(int index) const
{
    switch (index) {
    case PageLines:
        return [](QWidget* owner) -> QWidget* { return new TGridLSLVed(owner); };
    case PagePostings:
        return [](QWidget* owner) -> QWidget* { return new TGridAllLstProv(owner); };
    case PageOrders: {
        // The key is copied when the factory is asked for, not when it runs, so the record must
        // already carry its key at that point.
        const int key = Key();
        return [key](QWidget* owner) -> QWidget* { return new TGridLslPlp(key, owner); };
    }
    default:
        return nullptr;
    }
}

bool TFormLsVed::GetPageActions(QWidget* form, int index, TActionSet& ops, TTableRec* rec, int mode)
{
    // The base fills the set first and the changes below come after it, so they have the last
    // word. Its result is passed on unchanged.
    const bool edit = TChildFormAvto::GetPageActions(form, index, ops, rec, mode);
    // Lines come from generation and go with the sheet: none is added,
    // copied or deleted on the page.
    if (index == PageLines)
        ops = ActionSetOf({kOpPrint, kOpExport});
    if (index == PageOrders)
        ops.reset(kOpCopy);
    return edit;
}

void TFormLsVed::SetupPageCard(QWidget* form, int index)
{
    // The form's class, not the index, picks the branch below. The payment orders need none, as
    // they got the key in their constructor.
    TChildFormAvto::SetupPageCard(form, index);
    if (auto* lines = qobject_cast<TGridLSLVed*>(form)) {
        lines->SetSheet(Key(), TextOf(GetRec(), "VedNum").trimmed());
        lines->SetSubType(QStringLiteral("ChldLslVed"));
        // Only a card that may be saved changes what the lines pay.
        if (!InModeSet(Mode(), TModeSet::Edit))
            for (QAction* a : {lines->BtnPay(), lines->BtnDep(), lines->BtnDelPay(), lines->BtnDelDep()})
                a->setVisible(false);
        connect(lines, &TGridLSLVed::LinesChanged, this, &TFormLsVed::LinesChanged);
    } else if (auto* postings = qobject_cast<TGridAllLstProv*>(form)) {
        // The sheet is at once the header document and the document of its postings, so both pairs
        // get the same table and key.
        postings->SetHTable(kSheetTable);
        postings->SetHDoc(Key());
        postings->SetTable(kSheetTable);
        postings->SetDocId(Key());
        postings->DocNumField = QStringLiteral("VedNum");
        postings->DocDateField = QStringLiteral("VedDate");
    }
}

void TFormLsVed::BindControls()
{
    TChildFormAvto::BindControls();
    ShowSums({eSalSum_, ePaySum_, eDepSum_});
    // A non-zero SbdSrc means that SbdCode holds a group's ID rather than a subdivision's code.
    // The subdivision look-up would then read it wrongly, so the panel with the group's name takes
    // its place.
    const bool group = IntOf(GetRec(), "SbdSrc") != 0;
    pSbd_->setVisible(!group);
    pVed_->setVisible(group);
    TWgbkArm* arm = GetWgbkArm();
    // Without an arm object the bank panel stays hidden, as it does when there is only one bank.
    pBank_->setVisible(arm && arm->HasSeveralBanks());
    ShowGroupName();
}

void TFormLsVed::ShowGroupName()
{
    // Cleared first, so that a sheet of one subdivision, a group not found or a failed query
    // leaves no name from an earlier record.
    eVed_->clear();
    TTableRec* rec = GetRec();
    if (!rec || IntOf(rec, "SbdSrc") == 0)
        return;
    try {
        // For a group sheet SbdCode is matched with ZpRpt.ID; if no row comes back, the name stays
        // blank.
        const PgResult r = rec->GetDatabase()->Connection().Exec(
            QStringLiteral("SELECT COALESCE(Name,'') FROM ZpRpt WHERE Type=10 AND ID=")
            + SqlInt(IntOf(rec, "SbdCode")));
        if (r.RowCount() > 0)
            eVed_->setText(r.TextAt(0, 0).trimmed());
    } catch (const std::exception& e) {
        ShowError(QString::fromUtf8(e.what()));
    }
}

void TFormLsVed::AfterRecAssigned()
{
    TChildFormAvto::AfterRecAssigned();
    TTableRec* rec = GetRec();
    // A new sheet gets only the dates it lacks, so values set beforehand survive. Opened on 17
    // March 2024 with both empty, it gets that date and the period 1 March 2024.
    if (InModeSet(Mode(), TModeSet::Add)) {
        if (DateOf(rec, "VedDate").Value() == 0)
            FieldOf(rec, "VedDate")->SetAsDateTime(Today());
        if (DateOf(rec, "VedPer").Value() == 0)
            FieldOf(rec, "VedPer")->SetAsDateTime(FirstOfMonth(Today()));
    }
    // The number and date as they stood when the record arrived, after the defaults. UpdateRec
    // passes them to SaveSheetCard beside the new values and renews them after each successful
    // save.
    readNumber_ = TextOf(rec, "VedNum").trimmed();
    readDate_ = DateOf(rec, "VedDate");
}

void TFormLsVed::ApplyModeToControls()
{
    // The base runs first, so that the disabling below holds in whatever mode the card is.
    TChildFormAvto::ApplyModeToControls();
    // What generation decided, and what the lines and the closing keep.
    for (QWidget* w :
         std::initializer_list<QWidget*>{eClcID_, ePlace_, eSbdCode_, eVed_, eSalSum_, ePaySum_, eDepSum_, eClsDate_})
        w->setEnabled(false);
}

void TFormLsVed::UpdateButtons()
{
    TChildFormAvto::UpdateButtons();
    // The same mode test as in the buttons' handlers, so an enabled button is not turned away
    // there for its mode.
    const bool edit = InModeSet(Mode(), TModeSet::Edit);
    if (btnProv_)
        btnProv_->setEnabled(edit);
    if (btnDelProv_)
        btnDelProv_->setEnabled(edit);
}

void TFormLsVed::DateLeaving(TFldRec* field)
{
    // DateLeft needs the old date to tell a period that followed it from one set by hand; without
    // a field the old date counts as empty.
    dateBefore_ = field ? field->GetAsDateTime().DatePart() : TDateTime();
}

void TFormLsVed::DateLeft()
{
    TTableRec* rec = GetRec();
    if (!rec || !InModeSet(Mode(), TModeSet::Edit))
        return;
    // The period follows the date only if it is empty or was the old date's month. With the date
    // going from 17 March to 2 April 2024, a period of 1 March becomes 1 April, while 1 February
    // stays. A filled period also stays when the old date was empty, and clearing the date changes
    // nothing.
    const TDateTime date = DateOf(rec, "VedDate");
    const TDateTime period = DateOf(rec, "VedPer");
    if (date.Value() == 0)
        return;
    // A period the clerk set apart from the date is his.
    if (period.Value() != 0 && (dateBefore_.Value() == 0 || period != FirstOfMonth(dateBefore_)))
        return;
    // The editor and the record are both set, so that the shown period and the one to be saved
    // agree.
    eVedPer_->SetDate(FirstOfMonth(date));
    FieldOf(rec, "VedPer")->SetAsDateTime(FirstOfMonth(date));
}

void TFormLsVed::FillNextNumber()
{
    TTableRec* rec = GetRec();
    if (!rec || !InModeSet(Mode(), TModeSet::Edit))
        return;
    try {
        // The number is asked for the record's current period, so the period should be right
        // before the button is pressed.
        const QString number =
            NextSheetNumber(rec->GetDatabase()->Connection(), CurCou(), Key(), DateOf(rec, "VedPer"));
        // The number goes into the record first; SyncText then brings the editor into line with
        // it.
        FieldOf(rec, "VedNum")->SetAsString(number);
        eVedNum_->SyncText();
    } catch (const std::exception& e) {
        ShowError(QString::fromUtf8(e.what()));
    }
}

bool TFormLsVed::CanSave()
{
    if (!TChildFormAvto::CanSave())
        return false;
    TTableRec* rec = GetRec();
    if (!rec || !InModeSet(Mode(), TModeSet::Edit))
        return true;
    // Only an editable card is checked. If the query fails, the save is stopped, because it is not
    // known whether the number is free.
    bool taken = false;
    try {
        taken = SheetNumberExists(rec->GetDatabase()->Connection(), CurCou(), Key(), TextOf(rec, "VedNum").trimmed(),
                                  DateOf(rec, "VedPer"));
    } catch (const std::exception& e) {
        ShowError(QString::fromUtf8(e.what()));
        return false;
    }
    // A repeated number is a warning, not a ban: "Yes" means the clerk will change it, so the save
    // stops and the focus goes to the number; with another answer the save goes on.
    if (taken
        && Dialogs().MessageDlg(QStringLiteral("Есть ведомость с таким же номером! Поменяем?"), TMsgDlgType::Warning,
                                mbYes | mbNo, QStringLiteral("Предупреждение"))
               == mrYes) {
        eVedNum_->setFocus();
        return false;
    }
    return true;
}

bool TFormLsVed::UpdateRec(TTableRec* rec)
{
    if (!rec)
        return true;
    // Only fields the clerk can edit go into the header, plus the key. The calculation, place,
    // subdivision, totals and closing date are locked on the card and are not passed.
    TSheetCardHeader header;
    header.VedKey = IntOf(rec, "VedKey");
    header.VedNum = TextOf(rec, "VedNum");
    header.VedDate = DateOf(rec, "VedDate");
    header.VedPer = DateOf(rec, "VedPer");
    header.Bud = IntOf(rec, "Bud");
    header.BankId = IntOf(rec, "BankId");
    header.KasCode = IntOf(rec, "KasCode");
    header.BuhCode = IntOf(rec, "BuhCode");
    header.Comm = TextOf(rec, "Comm");
    header.BegDate = DateOf(rec, "BegDate");
    header.EndDate = DateOf(rec, "EndDate");
    try {
        const TSheetResult result = SaveSheetCard(rec->GetDatabase()->Connection(), header, readNumber_, readDate_);
        // A refusal comes back as a result with a message, a database failure as an exception.
        // Both return false and leave the remembered number and date as they were.
        if (!result.Done) {
            ShowMessage(result.Message);
            return false;
        }
    } catch (const std::exception& e) {
        ShowError(QString::fromUtf8(e.what()));
        return false;
    }
    // What was just saved becomes the "last read" state, so a second save from the same open card
    // starts from the stored values. The number is trimmed as in AfterRecAssigned.
    readNumber_ = header.VedNum.trimmed();
    readDate_ = header.VedDate;
    return true;
}

void TFormLsVed::RecreatePostings()
{
    TTableRec* rec = GetRec();
    if (!rec || !InModeSet(Mode(), TModeSet::Edit))
        return;
    // The values come from the record on the card. The budget and period are used for the checks,
    // and the same period then goes to the new postings.
    const int budget = IntOf(rec, "Bud");
    const TDateTime period = DateOf(rec, "VedPer");
    const QString caption = QStringLiteral("Дата регистрации");
    // Postings already in the closed period are not taken back either.
    if (!CheckPostingDate(budget, caption, period) || !SheetPostingsOpen(Key(), budget))
        return;
    if (Dialogs().MessageDlg(QStringLiteral("Пересоздать проводки?"), TMsgDlgType::Confirmation, mbYes | mbNo,
                             QStringLiteral("Создание проводок"))
        != mrYes)
        return;
    const QString number = TextOf(rec, "VedNum").trimmed();
    // When the number yields a non-zero value, that value is passed as text, so 12 goes as "12";
    // when it yields 0, the trimmed number itself is used.
    const int value = SheetNumberValue(number);
    try {
        RecreateSheetPostings(rec->GetDatabase()->Connection(), Key(), value != 0 ? QString::number(value) : number,
                              DateOf(rec, "VedDate"), period,
                              TPostingContext{BuhCurrentPlan(), GetCurPlace(), CurLoginName()}, CurCou());
    } catch (const std::exception& e) {
        ShowError(QString::fromUtf8(e.what()));
        return;
    }
    // Setting the tab that is already current changes nothing in Qt, so in that case the page has
    // to be refreshed explicitly to show the new postings.
    if (pages_->currentIndex() != PagePostings)
        pages_->setCurrentIndex(PagePostings);
    else
        RefreshPage(PagePostings);
    // Reached only when the postings were recreated; a refused check, a "No" or an error returns
    // earlier.
    SetPosted(true);
}

void TFormLsVed::DeletePosting()
{
    // The grid's current row is what gets deleted, so the button acts only while the clerk has the
    // postings page in front of him.
    if (pages_->currentIndex() != PagePostings || !InModeSet(Mode(), TModeSet::Edit))
        return;
    if (TGridAllLstProv* postings = Postings(); postings && postings->HasRows())
        postings->RunAction(kOpDelete, false);
}

void TFormLsVed::LinesChanged()
{
    if (TTableRec* rec = GetRec()) {
        // The totals are worked out in the record first, because ShowSums only redraws what the
        // fields hold.
        RecalcSheetTotals(*rec);
        ShowSums({eSalSum_, ePaySum_, eDepSum_});
    }
    PagePosted();
}

// Tells whether the sheet's existing postings may be replaced. Only the earliest registration date
// is checked: if that one is in an open period, the later ones are not before it. A sheet without
// postings gives an empty date and passes at once; a failed query gives false, so the caller
// leaves the postings alone.
bool SheetPostingsOpen(int key, int budget)
{
    try {
        auto query = NewBuhQuery();
        const TDateTime earliest = EarliestDateReg(*query, TPostingDoc{kSheetTable, key, kSheetTable, key});
        return earliest.Value() == 0 || CheckPostingDate(budget, QStringLiteral("Дата регистрации"), earliest);
    } catch (const std::exception& e) {
        ShowError(QString::fromUtf8(e.what()));
        return false;
    }
}
