/*
 * Windows for keeping operation templates: a filtered list of headers, a card for one header with
 * a page of its lines, a card for one line, a list of the lines of several templates, and a dialog
 * that changes many headers at once. Adding or copying a header writes it to the database first,
 * because lines are found by its key. When the list is opened for selection it may also ask for a
 * date and a sum, and hands them back through TemplateChoice(). The code typed above the list, its
 * filter field and the saved setting are kept in step, guarded by one flag.
 */
#include "payroll/accounting/gui/optemplatewindows.h"

#include "libmain/books/budgetref.h"
#include "libmain/comp/dateedit.h"
#include "libmain/comp/fldcombobox.h"
#include "libmain/comp/listoperations.h"
#include "libmain/comp/lwdbgrid.h"
#include "libmain/comp/lweditcustom.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/data/dataset.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/filter/dbflt.h"
#include "libmain/filter/fltbits.h"
#include "libmain/filter/fltboolean.h"
#include "libmain/filter/fltfield.h"
#include "libmain/filter/fltstring.h"
#include "libmain/records/fldrec.h"
#include "libmain/refs/customref.h"
#include "libmain/refs/gui/refwindows.h"
#include "libmain/settings/lwsqlinifile.h"
#include "libmain/settings/programsettings.h"
#include "libmain/util/dates.h"
#include "libmain/util/numbers.h"
#include "libmain/util/sqltext.h"
#include "libmain/util/strutils.h"
#include "payroll/accounting/buhrefs.h"
#include "payroll/accounting/buhsection.h"
#include "payroll/accounting/buhsql.h"
#include "payroll/accounting/buhtableids.h"
#include "payroll/accounting/buhtables.h"
#include "payroll/accounting/gui/formprov.h"
#include "payroll/accounting/gui/postingside.h"
#include "platform/dialogs.h"
#include "platform/exception.h"

#include <QAction>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>

#include <cmath>

namespace {

// The index is the bit number in SrcFin, so the first name stands for 1, the second for 2 and the
// third for 4. Both the card and the bulk dialog build their boxes from this order; reordering the
// names would change what stored values mean.
const char* const kSrcFinNames[] = {"Бюджет", "ПД", "ЦС и БП"};

// A typed "," in an account number is its ".".
bool AccountComma(QObject* watched, QEvent* event, std::initializer_list<QLineEdit*> accounts)
{
    // The typed text is compared, not the key code, so the comma is caught on whatever key the
    // keyboard layout puts it.
    if (event->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(event)->text() != QStringLiteral(","))
        return false;
    for (QLineEdit* edit : accounts)
        if (watched == edit) {
            // insert() replaces a selection just as typing would. Returning true then swallows the
            // key press, otherwise the comma would be entered after the dot.
            edit->insert(QStringLiteral("."));
            return true;
        }
    return false;
}

// The first 35 characters of an account's name, trimmed.
QString Name35(const QString& acc)
{
    return BuhAccountName(acc).left(35).trimmed();
}

// A NULL coefficient shows as an empty cell and never reaches the number format.
void ShowCoefficient(TLwQuery* query, const QString& field)
{
    query->SetOnGetText(field, [](const TLwField& f, QString& text, bool) {
        text = f.IsNull() ? QString() : FormatDisplayNumber(QStringLiteral("#,##0.###;; "), f.AsFloat());
    });
}

void ShowSrcFin(TLwQuery* query, const QString& field)
{
    query->SetOnGetText(field, [](const TLwField& f, QString& text, bool) { text = SrcFinText(f.AsInteger()); });
}

// The last template code typed above the list, kept between sessions. With no settings store the
// read gives an empty string and StoreShifrIni drops the write, so the list still works but
// remembers nothing.
QString ShifrIni()
{
    TLwSqlIniFile* ini = ProgramSettings();
    return ini ? ini->ReadString(QStringLiteral("Hbo"), QStringLiteral("FltShifr"), QString()) : QString();
}

void StoreShifrIni(const QString& text)
{
    if (TLwSqlIniFile* ini = ProgramSettings())
        ini->WriteString(QStringLiteral("Hbo"), QStringLiteral("FltShifr"), text);
}

} // namespace

// Looks the account up by its full number and returns its trimmed name. An empty or unknown number
// gives an empty string, which callers take as "leave the present name alone".
QString BuhAccountName(const QString& acc)
{
    if (acc.trimmed().isEmpty())
        return QString();
    TPlanRec plan;
    return ReadAccByPath(plan, acc.trimmed()) ? plan.FieldByName(QStringLiteral("Name"))->GetAsString().trimmed()
                                              : QString();
}

// --- the line card ---

TFormDbo::TFormDbo(QWidget* parent) : TChildFormAvto(parent)
{
    setObjectName(QStringLiteral("FormDbo"));
    SetBaseCaption(QStringLiteral("Шаблон проводки"));
    NoBeginEdit = true;
    auto* body = new QVBoxLayout(Body());
    // Builds one half of the card and files its widgets under the debit or the credit members. A
    // change of account goes to AccountChanged, which may rewrite other fields; the other two
    // editors only affect the full number line.
    const auto side = [this](bool debit) {
        const TPostingSide made = AddPostingSide(Body(), this, debit, false);
        (debit ? lDebFull_ : lCreFull_) = made.Full;
        (debit ? eDeb_ : eCre_) = made.Acc;
        (debit ? eDebCbc_ : eCreCbc_) = made.Cbc;
        (debit ? eDebCosgu_ : eCreCosgu_) = made.Cosgu;
        made.Acc->OnUpdateRecord = [this, debit](QObject*, TTableRec*, TFldRec*, const QString&) {
            AccountChanged(debit);
        };
        made.Cbc->OnUpdateRecord = [this](QObject*, TTableRec*, TFldRec*, const QString&) { RefreshFullLines(); };
        made.Cosgu->OnUpdateRecord = [this](QObject*, TTableRec*, TFldRec*, const QString&) { RefreshFullLines(); };
        return made.Box;
    };
    auto* sides = new QHBoxLayout();
    sides->addWidget(side(true));
    sides->addWidget(side(false));
    body->addLayout(sides);

    auto* tail = new QWidget(Body());
    auto* form = new QFormLayout(tail);
    form->setContentsMargins(0, 0, 0, 0);
    eComm_ = AddFieldEdit(form, tail, QStringLiteral("Содержание"), "EComm", "comm", 70);
    eSign_ = new TFldComboBox(tail);
    eSign_->setObjectName(QStringLiteral("ESign"));
    eSign_->SetFieldName(QStringLiteral("Sign"));
    eSign_->SetChoiceList({QStringLiteral(" ; "), QStringLiteral("*;*"), QStringLiteral("/;/"), QStringLiteral("%;%")});
    form->addRow(QStringLiteral("Операция ( *, /, % )"), eSign_);
    eValue_ = AddFieldEdit(form, tail, QStringLiteral("Коэффициент"), "EValue", "value");
    eZho_ = new TFldComboBox(tail);
    eZho_->setObjectName(QStringLiteral("EZho"));
    eZho_->SetFieldName(QStringLiteral("ZhoCode"));
    eZho_->SetIsNumeric(true);
    eZho_->Required = true;
    eZho_->SetChoiceList(ZhoChoiceItems());
    form->addRow(QStringLiteral("Журнал-ордер"), eZho_);
    body->addWidget(tail);
    resize(720, sizeHint().height());
}

QString TFormDbo::Text(const char* field) const
{
    return GetRec()->FieldByName(QString::fromLatin1(field))->GetAsString().trimmed();
}

void TFormDbo::SetText(const char* field, const QString& value)
{
    GetRec()->FieldByName(QString::fromLatin1(field))->SetAsString(value);
}

// Joins the two account names with a hyphen, each cut to 35 characters so that a long debit name
// cannot push the credit name out. An account that is not found leaves its half empty.
QString TFormDbo::GeneratedComm() const
{
    return Name35(Text("Deb")) + u'-' + Name35(Text("Cre"));
}

void TFormDbo::BindControls()
{
    TChildFormAvto::BindControls();
    // Text() uses the record without checking it, so nothing below may run while the card has
    // none.
    if (!GetRec())
        return;
    // The text loaded with the line counts as generated. Changing an account on an existing line
    // therefore replaces it, until the clerk edits the text by hand.
    autoComm_ = Text("comm");
    RefreshFullLines();
}

// Runs when one side's account has been changed: it refills that side's COSGU, renews the
// description if the clerk has not written one, and redraws the full numbers last, when the new
// COSGU is already in the record.
void TFormDbo::AccountChanged(bool debit)
{
    const QString acc = Text(debit ? "Deb" : "Cre");
    QString debCosgu;
    QString creCosgu;
    auto query = NewBuhQuery();
    // The call fills a default for both sides, but only the changed side's value is stored. The
    // other side's COSGU may have been chosen by hand and must stay.
    DefaultCosgu(*query, Text("Plan_Id"), acc, debCosgu, creCosgu);
    SetText(debit ? "DebCOSGU" : "CreCOSGU", debit ? debCosgu : creCosgu);
    const QString comm = Text("comm");
    // The description follows the accounts only while it is empty or still equals the last
    // automatic text, ignoring case. If the automatic text was "Касса-Расчеты" and the field still
    // says so, a new debit account rewrites it; if the clerk has typed "Аванс", it is kept.
    if (comm.isEmpty() || comm.compare(autoComm_, Qt::CaseInsensitive) == 0) {
        autoComm_ = GeneratedComm();
        SetText("comm", autoComm_);
    }
    RefreshFullLines();
}

void TFormDbo::RefreshFullLines()
{
    lDebFull_->setText(AccFullNumber(Text("DebCBC"), Text("Deb"), Text("DebCOSGU")));
    lCreFull_->setText(AccFullNumber(Text("CreCBC"), Text("Cre"), Text("CreCOSGU")));
}

// The general field checks come first; then the sign and the coefficient are judged together,
// since neither can be checked alone. A refusal shows the reason and puts the focus on the
// coefficient.
bool TFormDbo::CheckAll()
{
    if (!TChildFormAvto::CheckAll())
        return false;
    const QString error = TemplateLineError(Text("Sign"), GetRec()->FieldByName(QStringLiteral("value"))->GetAsFloat());
    if (error.isEmpty())
        return true;
    ShowMessage(error);
    eValue_->setFocus();
    return false;
}

bool TFormDbo::eventFilter(QObject* watched, QEvent* event)
{
    if (AccountComma(watched, event, {eDeb_, eCre_}))
        return true;
    return TChildFormAvto::eventFilter(watched, event);
}

// --- the lines page of the template card ---

TGridDbo_::TGridDbo_(QWidget* parent) : TGridTools(parent)
{
    setObjectName(QStringLiteral("GridDbo_"));
    SetBaseCaption(QStringLiteral("Шаблоны проводок"));
    SetKeyFieldName(QStringLiteral("code"));
    DefaultOrderBy = QStringLiteral("Dbo.code");
    CardClass = CardClassOf<TFormDbo>();
    DocLocking = true;
    // Made once: each hooks the account column at every opening.
    debText_ = NewAccGetText(qSelect(), QStringLiteral("Deb"), QStringLiteral("DebCBC"), QStringLiteral("DebCOSGU"));
    creText_ = NewAccGetText(qSelect(), QStringLiteral("Cre"), QStringLiteral("CreCBC"), QStringLiteral("CreCOSGU"));
}

TGridDbo_::~TGridDbo_() = default;

std::unique_ptr<TTableRec> TGridDbo_::CreateDataRecord()
{
    return std::make_unique<TDboRec>();
}

// The journal is joined with an outer join so that a line whose ZhoCode matches no journal is
// still listed, with an empty journal number.
void TGridDbo_::PrepareQuery()
{
    TGridTools::PrepareQuery();
    QStringList lines{QStringLiteral("SELECT Dbo.code, Dbo.Deb, Dbo.DebCBC, Dbo.DebCOSGU, Dbo.Cre, Dbo.CreCBC,"
                                     " Dbo.CreCOSGU, Dbo.sign, Dbo.value, Dbo.comm, Dbo.ZhoCode, Zho.Shifr ZhoShifr"),
                      QStringLiteral("FROM buhdoper Dbo"),
                      QStringLiteral("LEFT OUTER JOIN BUHZHO Zho ON Zho.Id=Dbo.ZhoCode")};
    AppendWhereAndOrder(lines);
    qSelect()->SetSql(lines);
}

// Restricts the page to the lines of the template open in the card. This needs the template's key,
// which is why TFormHbo::BeginEdit writes a new header before the page is used.
QString TGridDbo_::GetWhere()
{
    return QStringLiteral("Dbo.hcode=") + SqlInt(GetMasterValue().toInt());
}

void TGridDbo_::GetColumnDefs(QStringList& lines)
{
    lines = QStringList{QStringLiteral("Дебет;deb;10"),
                        QStringLiteral("Кредит;cre;10"),
                        QStringLiteral("Ф;sign;2"),
                        QStringLiteral("Коэфф-т;value;8"),
                        QStringLiteral("Содержание проводки;comm;30"),
                        ZhoNumCaption() + QStringLiteral(";ZhoShifr;8")};
}

void TGridDbo_::SetFieldFormats(TLwDataSet* dataSet)
{
    TGridTools::SetFieldFormats(dataSet);
    ShowCoefficient(qSelect(), QStringLiteral("value"));
}

// Gives a new or copied line its owner and chart of accounts before the line card opens. Without
// hcode the saved line would not match GetWhere and would vanish from the page; plan_id is what
// the line card passes on when it looks up the default COSGU.
void TGridDbo_::BeforeOperation(int& code, QVariant& key)
{
    TGridTools::BeforeOperation(code, key);
    if ((code == kOpAdd || code == kOpCopy) && DataRec()) {
        DataRec()->FieldByName(QStringLiteral("hcode"))->SetAsInteger(GetMasterValue().toInt());
        DataRec()->FieldByName(QStringLiteral("plan_id"))->SetAsString(BuhCurrentPlan());
    }
}

// --- the template card ---

TFormHbo::TFormHbo(QWidget* parent) : TFormRef(parent)
{
    setObjectName(QStringLiteral("FormHbo"));
    SetBaseCaption(QStringLiteral("Шаблон операции"));
    auto* panel = new QWidget(Body());
    panel->setObjectName(QStringLiteral("PHbo"));
    auto* form = new QFormLayout(panel);
    form->setContentsMargins(0, 0, 0, 0);
    eBaseAcc_ = AddFieldEdit(form, panel, QStringLiteral("Базовый счет"), "EBaseAcc", "BaseAcc", 30);
    eBaseAcc_->installEventFilter(this);
    eBaseAcc_->OnUpdateRecord = [this](QObject*, TTableRec*, TFldRec*, const QString&) { BaseAccChanged(); };
    srcFinBox_ = new QWidget(panel);
    auto* kinds = new QHBoxLayout(srcFinBox_);
    kinds->setContentsMargins(0, 0, 0, 0);
    for (int bit = 0; bit < 3; ++bit) {
        eSrcFin_[bit] = new QCheckBox(QString::fromUtf8(kSrcFinNames[bit]), srcFinBox_);
        eSrcFin_[bit]->setObjectName(QStringLiteral("ESrcFin%1").arg(bit));
        kinds->addWidget(eSrcFin_[bit]);
    }
    form->addRow(QStringLiteral("Источник финансирования"), srcFinBox_);
    ePlace_ = AddFieldEdit(form, panel, QStringLiteral("Раб.место"), "EPlace", "Place", 20);
    pages_ = new QTabWidget(Body());
    pages_->setObjectName(QStringLiteral("Pages"));
    auto* sheet = new QWidget(pages_);
    sheet->setObjectName(QStringLiteral("PageLines"));
    pages_->addTab(sheet, QStringLiteral("Шаблоны проводок"));
    // The base card has already laid out its own code and name fields, so the panel and the pages
    // are appended below them, and the stretch of 1 gives spare height to the lines.
    if (auto* body = qobject_cast<QBoxLayout*>(Body()->layout())) {
        body->addWidget(panel);
        body->addWidget(pages_, 1);
    }
    SetPageControl(pages_);
    PreloadPageList = {0};
    resize(760, 520);
}

QCheckBox* TFormHbo::ESrcFin(int bit) const
{
    return eSrcFin_[bit];
}

// Null while the lines page has no form, or has one of another type, because the cast is checked.
TGridDbo_* TFormHbo::Lines()
{
    return qobject_cast<TGridDbo_*>(GetPageForm(0));
}

TPageFormClass TFormHbo::PageFormClass(int index) const
{
    if (index != 0)
        return TFormRef::PageFormClass(index);
    return [](QWidget* owner) -> QWidget* { return new TGridDbo_(owner); };
}

// Modes that do not add go straight to the base card. For an add or a copy the header is saved
// first, then a copy also takes over the source's lines under the new key. For example, copying
// template 12 remembers 12, clears the key, saves the header as, say, 40, and copies the lines of
// 12 to 40.
int TFormHbo::BeginEdit(int mode, TTableRec* rec)
{
    if (!rec || !InModeSet(mode, TModeSet::Add))
        return TFormRef::BeginEdit(mode, rec);
    // The template is written and held at once, so that its lines can
    // refer to it; a copy reads its source's key before.
    const int source = mode == kOpCopy ? rec->FieldByName(QStringLiteral("code"))->GetAsInteger() : 0;
    // Clearing the key makes the record a new one. The source key must have been read by now, as
    // it is lost here.
    rec->FieldByName(QStringLiteral("code"))->SetNull();
    if (TFldRec* src = rec->FindField(QStringLiteral("SrcCode")))
        src->SetAsInteger(0);
    NoBeginEdit = false;
    // This calls the grandparent's method, passing over TFormRef::BeginEdit, which serves the
    // modes that do not add. Once it succeeds, the record's code holds the new key that the
    // copying below relies on.
    const int state = TChildFormAvto::BeginEdit(mode, rec);
    // A zero state means editing did not begin, and a zero source means there is nothing to copy
    // from, as with a plain add.
    if (state == 0 || source == 0)
        return state;
    try {
        auto query = NewBuhQuery();
        CopyTemplateLines(*query, source, rec->FieldByName(QStringLiteral("code"))->GetAsInteger());
    } catch (...) {
        // If copying the lines fails, the header just written is released and deleted, so no
        // half-made copy stays in the list. The error then goes on to the caller.
        UnlockRec(rec);
        rec->Delete();
        throw;
    }
    return state;
}

void TFormHbo::BindControls()
{
    TFormRef::BindControls();
    TTableRec* rec = GetRec();
    if (!rec)
        return;
    // The three boxes are not bound to the field, so its bits are spread over them here and
    // gathered again in CanSave. A value of 5 ticks the first and third boxes. Where the table has
    // no SrcFin column the whole row is hidden.
    TFldRec* srcFin = rec->FindField(QStringLiteral("SrcFin"));
    srcFinBox_->setVisible(srcFin != nullptr);
    for (int bit = 0; bit < 3; ++bit)
        eSrcFin_[bit]->setChecked(srcFin && (srcFin->GetAsInteger() & (1 << bit)));
    if (THboRefClass* book = HboRef()) {
        auto* completer = new QCompleter(book->ShifrList(false), EShifr());
        completer->setCaseSensitivity(Qt::CaseInsensitive);
        EShifr()->setCompleter(completer);
    }
}

// Names the template after its base account. An unknown account leaves the present name as it is;
// otherwise the record and the editor are both set, so that they agree when the card is saved.
void TFormHbo::BaseAccChanged()
{
    const QString name = BuhAccountName(eBaseAcc_->text());
    if (name.isEmpty())
        return;
    GetRec()->FieldByName(QStringLiteral("name"))->SetAsString(name);
    EName()->setText(name);
}

bool TFormHbo::CanSave()
{
    if (!TFormRef::CanSave())
        return false;
    // Outside the editing modes there is nothing to gather or ask, so the card may close at once.
    if (!InModeSet(Mode(), TModeSet::Edit))
        return true;
    if (TFldRec* srcFin = GetRec()->FindField(QStringLiteral("SrcFin"))) {
        // Packs the boxes back into bits: first and third ticked give 1 + 4 = 5, and none ticked
        // gives 0, which marks a template that serves every source.
        int bits = 0;
        for (int bit = 0; bit < 3; ++bit)
            if (eSrcFin_[bit]->isChecked())
                bits |= 1 << bit;
        srcFin->SetAsInteger(bits);
    }
    // A template without lines is allowed, but only after a question. Yes keeps the card open and
    // turns to the lines page; No saves the template empty. The lines are counted in the database,
    // as each is saved by its own card.
    auto query = NewBuhQuery();
    if (TemplateLineCount(*query, GetRec()->FieldByName(QStringLiteral("code"))->GetAsInteger()) == 0
        && Dialogs().MessageDlg(QStringLiteral("Нет проводок! Добавим?"), TMsgDlgType::Warning, mbYes | mbNo,
                                QStringLiteral("Предупреждение"))
               == mrYes) {
        pages_->setCurrentIndex(0);
        return false;
    }
    return true;
}

bool TFormHbo::eventFilter(QObject* watched, QEvent* event)
{
    if (AccountComma(watched, event, {eBaseAcc_}))
        return true;
    return TFormRef::eventFilter(watched, event);
}

// --- the template list ---

TGridHbo::TGridHbo(QWidget* parent) : TGridSpr(parent)
{
    setObjectName(QStringLiteral("GridHbo"));
    auto* top = new QWidget(PanelGrid());
    top->setObjectName(QStringLiteral("PTop"));
    auto* row = new QHBoxLayout(top);
    row->setContentsMargins(2, 2, 2, 2);
    row->addWidget(new QLabel(QStringLiteral("Шифр"), top));
    eShifr_ = new QComboBox(top);
    eShifr_->setObjectName(QStringLiteral("EShifr"));
    eShifr_->setEditable(true);
    eShifr_->lineEdit()->setMaxLength(8);
    eShifr_->setInsertPolicy(QComboBox::NoInsert);
    eShifr_->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("WWWWWWWW")) + 24);
    row->addWidget(eShifr_);
    pDate_ = new QWidget(top);
    pDate_->setObjectName(QStringLiteral("PDate"));
    auto* dateRow = new QHBoxLayout(pDate_);
    dateRow->setContentsMargins(0, 0, 0, 0);
    dateRow->addWidget(new QLabel(QStringLiteral("Дата пров."), pDate_));
    eDate_ = new TDateEdit(pDate_);
    eDate_->setObjectName(QStringLiteral("EDate"));
    eDate_->Required = true;
    dateRow->addWidget(eDate_);
    row->addWidget(pDate_);
    pSum_ = new QWidget(top);
    pSum_->setObjectName(QStringLiteral("PSum"));
    auto* sumRow = new QHBoxLayout(pSum_);
    sumRow->setContentsMargins(0, 0, 0, 0);
    sumRow->addWidget(new QLabel(QStringLiteral("Сумма"), pSum_));
    eSum_ = new QLineEdit(pSum_);
    eSum_->setObjectName(QStringLiteral("ESum"));
    sumRow->addWidget(eSum_);
    row->addWidget(pSum_);
    row->addStretch(1);
    // Both panels stay hidden until Execute finds out whether the caller wants a date or a sum.
    pDate_->setVisible(false);
    pSum_->setVisible(false);
    // The fixed height keeps the strip as low as its editors, so the grid below gets the rest.
    top->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    if (auto* layout = qobject_cast<QBoxLayout*>(PanelGrid()->layout()))
        layout->insertWidget(0, top);
    // The signal comes with every keystroke and also whenever the code itself changes the box.
    // ShifrTyped tells the two apart by filling_.
    connect(eShifr_, &QComboBox::currentTextChanged, this, [this](const QString& text) { ShifrTyped(text); });
    eSum_->installEventFilter(this);

    auto* utils = MenuBar()->addMenu(QStringLiteral("Утилиты"));
    utils->menuAction()->setObjectName(QStringLiteral("nUtils"));
    nChgMarked_ = utils->addAction(QStringLiteral("Изменение отмеченных..."));
    nChgMarked_->setObjectName(QStringLiteral("nChgMarked"));
    SetActionTag(nChgMarked_, 2002);
    connect(nChgMarked_, &QAction::triggered, this, [this] { ChangeMarked(); });
    nProvs_ = MenuBar()->addAction(QStringLiteral("Проводки"));
    nProvs_->setObjectName(QStringLiteral("nProvs"));
    nProvs_->setToolTip(QStringLiteral("Проводки шаблонов операций"));
    SetActionTag(nProvs_, 2000);
    connect(nProvs_, &QAction::triggered, this, [this] { ShowLines(); });
}

TGridHbo::~TGridHbo() = default;

// Adds this list's own filter fields the first time it is given a book. The flag prevents doubles
// when the book is set again; a null book leaves the flag down, so a later real one still gets its
// fields.
void TGridHbo::SetRef(TCustomRef* book)
{
    TGridSpr::SetRef(book);
    if (!book || ownFields_)
        return;
    ownFields_ = true;
    // The base account (an account and its sub-accounts by the number's
    // start) and the workplace, its value the workstation's.
    const auto add = [this, book](const char* name, const char* column, const QString& title) {
        auto* field = new TFltString(this);
        field->SetName(QString::fromLatin1(name));
        field->SetFieldName(book->AliasPrefix() + QString::fromLatin1(column));
        field->SetTitle(title);
        field->SetOptions(TFltStrOptions(fsoUpCase) | fsoSubLStr);
        field->SetFilter(GetFilter());
        return field;
    };
    add("FltBaseAcc", "BaseAcc", QStringLiteral("Базовый счет"));
    // Offered, not applied: templates of every workplace are listed until
    // the clerk switches the field on.
    TFltString* place = add("FltPlace", "Place", QStringLiteral("Раб.место"));
    place->SetRowText(0, GetCurPlace());
    place->SetIsOn(false);
    if (!HboRef() || !HboRef()->HasSrcFin())
        return;
    // Templates without a source of financing serve every source.
    srcFin_ =
        AddFltSrcFinBits(*GetFilter(), nullptr, GetFilter()->Count(), book->AliasPrefix() + QStringLiteral("SrcFin"));
    // The field's usual condition would drop templates with no source set. SrcFinTemplateCond
    // writes the whole condition instead, and rsReplace puts it in place of the usual one.
    srcFin_->OnSqlValue = [](TFltField* field, const QString& name, QString& value, TReplaceSql& replace) {
        value = SrcFinTemplateCond(field->GetCondition(), name, field->GetInverted());
        replace = rsReplace;
    };
}

bool TGridHbo::Selecting() const
{
    return GetOperations().test(kOpSelect) && !IsChild;
}

// Reloads the codes offered while keeping what is typed. Clearing and filling the box change its
// text, so filling_ is raised to stop each step from refiltering the list. The blank first item
// lets the clerk go back to no code; codes of deleted templates are offered only while the deleted
// filter is on.
void TGridHbo::FillShifrList()
{
    const QString typed = eShifr_->currentText();
    filling_ = true;
    eShifr_->clear();
    eShifr_->addItem(QString());
    if (THboRefClass* book = HboRef())
        eShifr_->addItems(book->ShifrList(DelField() && DelField()->IsOn()));
    eShifr_->setCurrentText(typed);
    filling_ = false;
}

// Prepares the strip and the filter, then opens the list. The order matters: the saved code has to
// be in the filter before the base call, so that the first query is already narrowed by it.
int TGridHbo::Execute()
{
    if (Book())
        DefaultOrderBy =
            Book()->AliasPrefix() + QStringLiteral("Shifr,") + Book()->AliasPrefix() + QStringLiteral("BaseAcc");
    const bool selecting = GetOperations().test(kOpSelect);
    const TTemplateChoice& choice = TemplateChoice();
    pDate_->setVisible(selecting && choice.AskDate);
    pSum_->setVisible(selecting && choice.AskSum);
    // A date left from an earlier choice is offered again; a zero date means none was given, and
    // today is offered.
    if (selecting && choice.AskDate)
        eDate_->SetDate(choice.Date.Value() == 0 ? Today() : choice.Date);
    sum_ = choice.Sum.ToDouble();
    if (selecting && choice.AskSum)
        eSum_->setText(FormatDisplayNumber(QStringLiteral("0.##"), sum_));
    FillShifrList();
    filling_ = true;
    eShifr_->setCurrentText(ShifrIni());
    filling_ = false;
    if (TFltField* shifr = ShifrField(); shifr && !eShifr_->currentText().isEmpty()) {
        shifr->SetRowText(0, eShifr_->currentText());
        shifr->SetIsOn(true);
    }
    return TGridSpr::Execute();
}

// Applies the typed code to the filter and reopens the list. Text equal to the filter's value is
// ignored, which spares a needless query.
void TGridHbo::ShifrTyped(const QString& text)
{
    if (filling_)
        return;
    TFltField* shifr = ShifrField();
    if (!shifr || shifr->GetRowText(0) == text)
        return;
    shifr->SetRowText(0, text);
    if (!text.isEmpty())
        shifr->SetIsOn(true);
    StoreShifrIni(text);
    // The current row's key is kept before reopening, so the list can return to that row if it
    // still passes the filter.
    SetKeyValue(ReadKeyFromDataSet());
    Reopen();
}

// After the filter dialog is accepted, the box above the list takes over its code, or becomes
// empty if that field is off. filling_ keeps this from reopening the list, and the result is saved
// for next time.
bool TGridHbo::AskFilter()
{
    if (!TGridSpr::AskFilter())
        return false;
    if (TFltField* shifr = ShifrField()) {
        filling_ = true;
        eShifr_->setCurrentText(shifr->IsOn() ? shifr->GetRowText(0) : QString());
        filling_ = false;
        StoreShifrIni(eShifr_->currentText());
    }
    return true;
}

// SrcFin is selected only where the book has the column, because naming a missing column would
// make the whole query fail. GetColumnDefs applies the same test, so that the grid never shows a
// field that was not read.
QString TGridHbo::GetSelectSql()
{
    const QString p = Book()->AliasPrefix();
    QString sql = TGridSpr::GetSelectSql() + u',' + p + QStringLiteral("BaseAcc,") + p + QStringLiteral("Place");
    if (HboRef() && HboRef()->HasSrcFin())
        sql += u',' + p + QStringLiteral("SrcFin");
    return sql;
}

void TGridHbo::GetColumnDefs(QStringList& lines)
{
    TGridSpr::GetColumnDefs(lines);
    const QString p = Book()->AliasPrefix();
    lines << QStringLiteral("Баз.счет;") + p + QStringLiteral("BaseAcc;10")
          << QStringLiteral("Раб.место;") + p + QStringLiteral("Place;10");
    if (HboRef() && HboRef()->HasSrcFin())
        lines << QStringLiteral("Источник финансирования;SrcFin;10");
}

void TGridHbo::SetFieldFormats(TLwDataSet* dataSet)
{
    TGridSpr::SetFieldFormats(dataSet);
    ShowSrcFin(qSelect(), QStringLiteral("SrcFin"));
}

void TGridHbo::BeforeOperation(int& code, QVariant& key)
{
    TGridSpr::BeforeOperation(code, key);
    if (!DataRec())
        return;
    if (code == kOpAdd) {
        DataRec()->FieldByName(QStringLiteral("Plan_Id"))->SetAsString(BuhCurrentPlan());
        // A new template serves the sources the list is filtered on.
        if (srcFin_ && srcFin_->IsOn())
            if (TFldRec* bits = DataRec()->FindField(QStringLiteral("SrcFin"))) {
                int set = 0;
                // Joins the codes of the ticked filter items into one value: items with codes 1
                // and 4 give 5. With none ticked the result is 0.
                for (int i = 0; i < srcFin_->ItemCount(); ++i)
                    if (srcFin_->GetItem(i).checked)
                        set |= srcFin_->GetItem(i).code;
                bits->SetAsInteger(set);
            }
    }
    // A copy carries its source's key to the card, which copies the lines.
    if (code == kOpCopy)
        DataRec()->FieldByName(QStringLiteral("code"))->SetAsVariant(key);
}

// Reads the sum into sum_, rounded to three decimals. Text that is not a number shows a message
// and returns false with the focus on the field. With the sum not asked for, it succeeds and
// leaves sum_ alone.
bool TGridHbo::ReadSum()
{
    if (!pSum_->isVisible())
        return true;
    try {
        sum_ = RoundDigits(ParseAmount(eSum_->text()), 3, false);
    } catch (const std::exception&) {
        ShowMessage(QStringLiteral("Недопустимое значение!"));
        eSum_->setFocus();
        return false;
    }
    return true;
}

// For a selection, checks the sum and the date first, then lets the base list choose the row, and
// only then stores the answers. A refusal at any step therefore leaves the date and sum in
// TemplateChoice() as they were.
bool TGridHbo::DoAction(int code)
{
    if (code == kOpSelect && Selecting()) {
        TTemplateChoice& choice = TemplateChoice();
        if (!ReadSum())
            return false;
        if (pDate_->isVisible()) {
            try {
                eDate_->Validate();
            } catch (const std::exception&) {
                eDate_->setFocus();
                return false;
            }
            // An empty date can pass validation as far as this code knows, so it is refused here
            // on its own.
            if (eDate_->Date().Value() == 0) {
                ShowMessage(QStringLiteral("Введите дату"));
                eDate_->setFocus();
                return false;
            }
        }
        if (pSum_->isVisible() && sum_ == 0) {
            ShowMessage(QStringLiteral("Введите сумму"));
            eSum_->setFocus();
            return false;
        }
        if (!TGridSpr::DoAction(code))
            return false;
        if (choice.AskDate)
            choice.Date = eDate_->Date();
        // The raw value counts ten-thousandths, so 12.345 becomes 123450. Rounding is needed
        // because the product of a binary fraction may fall just short of the whole number, and
        // plain truncation would lose a unit.
        if (choice.AskSum)
            choice.Sum = Currency::FromRaw(std::llround(sum_ * 10000));
        return true;
    }
    return TGridSpr::DoAction(code);
}

// Opens the lines of the marked templates, or of the current one if none is marked. In that case
// the row is marked just long enough to be collected, and its mark is removed before the window
// opens.
void TGridHbo::ShowLines()
{
    if (!HasRows())
        return;
    const bool autoMark = Grid()->Marks().isEmpty();
    if (autoMark)
        Grid()->SetCurrentRowMarked(true);
    TGridDbo lines;
    const TLwDataSet* data = GetDataSet();
    const int index = data->FieldIndex(QStringLiteral("code"));
    for (int mark : Grid()->Marks())
        if (const int row = data->BookmarkRow(mark); row >= 0)
            lines.Templates << data->RowValue(row, index).toInt();
    if (autoMark)
        Grid()->SetCurrentRowMarked(false);
    lines.IsChild = false;
    lines.Execute();
}

// Asks for new values, starting from the current template, and writes the ticked ones to every
// marked template. Its key is read first, so that the list can return to that row after reopening.
void TGridHbo::ChangeMarked()
{
    if (!HasRows() || !DataRec())
        return;
    const QVariant key = ReadKeyFromDataSet();
    DataRec()->Clear();
    DataRec()->SetFieldValues(DataRec()->PrimaryFields(), QStringLiteral(","), key);
    // The grid's query holds only some columns, so the record is read afresh by its key before the
    // dialog is filled from it.
    if (!DataRec()->Read()) {
        ShowMessage(QStringLiteral("Не могу прочитать запись"));
        return;
    }
    TFormTemplsChg dialog;
    dialog.Start(*DataRec());
    dialog.SetMode(kOpChange);
    // The dialog only collects values. Saving is done below by ChangeTemplates for the whole set
    // of codes, not through the dialog's record.
    dialog.DbBound = false;
    dialog.SetRec(DataRec());
    if (RunModal(dialog) != QDialog::Accepted)
        return;
    // With nothing marked, the change applies to the current row.
    if (Grid()->Marks().isEmpty())
        Grid()->SetCurrentRowMarked(true);
    QList<int> codes;
    const TLwDataSet* data = GetDataSet();
    const int index = data->FieldIndex(QStringLiteral("code"));
    for (int mark : Grid()->Marks())
        if (const int row = data->BookmarkRow(mark); row >= 0)
            codes << data->RowValue(row, index).toInt();
    try {
        auto query = NewBuhQuery();
        ChangeTemplates(*query, dialog.Change(), codes);
    } catch (const std::exception& e) {
        // On an error the marks stay, so the clerk can try again with the same choice; they are
        // cleared only after success.
        ShowQueryError(e);
        return;
    }
    Grid()->ClearMarks();
    SetKeyValue(key);
    Reopen();
}

// --- the lines of chosen templates ---

TGridDbo::TGridDbo(QWidget* parent) : TGridTools(parent)
{
    setObjectName(QStringLiteral("GridDbo"));
    SetBaseCaption(QStringLiteral("Проводки шаблонов операций"));
    setWindowTitle(BaseCaption());
    SetKeyFieldName(QStringLiteral("code"));
    CardClass = CardClassOf<TFormDbo>();
    DocLocking = true;
    TActionSet ops = GetOperations();
    // Adding is switched off because the window shows lines of several templates, and a new line
    // would have no single template to belong to.
    ops.reset(kOpAdd);
    SetOperations(ops);
    debText_ = NewAccGetText(qSelect(), QStringLiteral("Deb"), QStringLiteral("DebCBC"), QStringLiteral("DebCOSGU"));
    creText_ = NewAccGetText(qSelect(), QStringLiteral("Cre"), QStringLiteral("CreCBC"), QStringLiteral("CreCOSGU"));
    resize(900, 420);
}

TGridDbo::~TGridDbo() = default;

std::unique_ptr<TTableRec> TGridDbo::CreateDataRecord()
{
    return std::make_unique<TDboRec>();
}

// The header's key is renamed HdrCode so that Code remains the line's key, which the grid uses to
// find and open a row. The inner join means a template without lines does not appear, while the
// outer join keeps lines that have no journal.
void TGridDbo::PrepareQuery()
{
    TGridTools::PrepareQuery();
    const bool srcFin = HboRef() && HboRef()->HasSrcFin();
    QStringList lines{QStringLiteral("SELECT Hdr.Code HdrCode,Hdr.BaseAcc,Hdr.Shifr,Hdr.Name,")
                          + (srcFin ? QStringLiteral("Hdr.SrcFin,") : QString())
                          + QStringLiteral("Hdr.Place,Lst.Code,Lst.Deb,Lst.Cre,Lst.DebCBC,Lst.DebCOSGU,Lst.CreCBC,"
                                           "Lst.CreCOSGU,Lst.Sign,Lst.Value,Zho.Shifr ZhoShifr,Lst.Comm"),
                      QStringLiteral("FROM buhhoper Hdr"), QStringLiteral("JOIN buhdoper Lst ON Hdr.Code=Lst.HCode"),
                      QStringLiteral("LEFT OUTER JOIN BUHZHO Zho ON Zho.Id=Lst.ZhoCode")};
    AppendWhereAndOrder(lines);
    qSelect()->SetSql(lines);
}

// Adds the chosen templates to the grid's own condition: codes 4 and 9 give "Hdr.Code IN (4,9)".
// An empty IN list is not valid in standard SQL, so with no templates a false condition is used
// and the window is empty.
QString TGridDbo::GetWhere()
{
    QStringList codes;
    for (int code : Templates)
        codes << SqlInt(code);
    QString where = TGridTools::GetWhere();
    AppendAnd(where,
              codes.isEmpty() ? QStringLiteral("1=0") : QStringLiteral("Hdr.Code IN (") + codes.join(u',') + u')');
    return where;
}

// The two keys are always put last, so rows that are equal in the clerk's chosen order still come
// out in the same sequence each time.
QString TGridDbo::GetOrderBy()
{
    QString order = TGridTools::GetOrderBy();
    return order.isEmpty() ? QStringLiteral("Hdr.Code,Lst.Code") : order + QStringLiteral(",Hdr.Code,Lst.Code");
}

void TGridDbo::GetColumnDefs(QStringList& lines)
{
    lines = QStringList{QStringLiteral("Баз.счет;BaseAcc;10"),
                        QStringLiteral("Шифр;Shifr;10"),
                        QStringLiteral("Наименование;Name;20"),
                        QStringLiteral("Раб.место;Place;10"),
                        QStringLiteral("Дебет;Deb;10"),
                        QStringLiteral("Кредит;Cre;10"),
                        QStringLiteral("Ф;Sign;2"),
                        QStringLiteral("Коэфф-т;Value;8"),
                        QStringLiteral("Содержание проводки;Comm;30"),
                        ZhoNumCaption() + QStringLiteral(";ZhoShifr;8")};
    if (HboRef() && HboRef()->HasSrcFin())
        lines << QStringLiteral("Источник финансирования;SrcFin;10");
}

void TGridDbo::SetFieldFormats(TLwDataSet* dataSet)
{
    TGridTools::SetFieldFormats(dataSet);
    ShowCoefficient(qSelect(), QStringLiteral("Value"));
    ShowSrcFin(qSelect(), QStringLiteral("SrcFin"));
}

// --- the change of marked templates ---

TFormTemplsChg::TFormTemplsChg(QWidget* parent) : TChildFormAvto(parent)
{
    setObjectName(QStringLiteral("FormTemplsChg"));
    SetBaseCaption(QStringLiteral("Шаблон операций"));
    auto* form = new QFormLayout(Body());
    const auto tick = [this](const QString& caption, const char* name) {
        auto* box = new QCheckBox(caption, Body());
        box->setObjectName(QString::fromLatin1(name));
        return box;
    };
    cBaseAcc_ = tick(QStringLiteral("Базовый счет"), "CBaseAcc");
    eBaseAcc_ = new QLineEdit(Body());
    eBaseAcc_->setObjectName(QStringLiteral("EBaseAcc"));
    eBaseAcc_->setMaxLength(30);
    lBaseName_ = new QLabel(Body());
    form->addRow(cBaseAcc_, eBaseAcc_);
    form->addRow(QString(), lBaseName_);
    cShifr_ = tick(QStringLiteral("Шифр"), "CShifr");
    eShifr_ = new QComboBox(Body());
    eShifr_->setObjectName(QStringLiteral("EShifr"));
    eShifr_->setEditable(true);
    eShifr_->lineEdit()->setMaxLength(10);
    if (THboRefClass* book = HboRef())
        eShifr_->addItems(book->ShifrList(false));
    form->addRow(cShifr_, eShifr_);
    cName_ = tick(QStringLiteral("Название"), "CName");
    eName_ = new QLineEdit(Body());
    eName_->setObjectName(QStringLiteral("EName"));
    eName_->setMaxLength(100);
    form->addRow(cName_, eName_);
    cSrcFin_ = tick(QStringLiteral("Источник финансирования"), "CSrcFin");
    auto* kinds = new QWidget(Body());
    auto* row = new QHBoxLayout(kinds);
    row->setContentsMargins(0, 0, 0, 0);
    for (int bit = 0; bit < 3; ++bit) {
        eSrcFin_[bit] = new QCheckBox(QString::fromUtf8(kSrcFinNames[bit]), kinds);
        eSrcFin_[bit]->setObjectName(QStringLiteral("ESrcFin%1").arg(bit));
        row->addWidget(eSrcFin_[bit]);
    }
    form->addRow(cSrcFin_, kinds);
    const bool srcFin = HboRef() && HboRef()->HasSrcFin();
    cSrcFin_->setVisible(srcFin);
    kinds->setVisible(srcFin);
    cPlace_ = tick(QStringLiteral("Раб.место"), "CPlace");
    ePlace_ = new QLineEdit(Body());
    ePlace_->setObjectName(QStringLiteral("EPlace"));
    ePlace_->setMaxLength(20);
    form->addRow(cPlace_, ePlace_);
    // A chosen base account names the templates after it.
    connect(eBaseAcc_, &QLineEdit::editingFinished, this, [this] {
        // This dialog turns commas into dots when the field is left, not key by key as the cards
        // do. It has to happen before the lookup, which needs the number in its stored form.
        eBaseAcc_->setText(eBaseAcc_->text().replace(u',', u'.'));
        const QString name = BuhAccountName(eBaseAcc_->text());
        lBaseName_->setText(name);
        // An unknown account clears the label but does not wipe the name already entered. The tick
        // for the name is not touched here, so the clerk still decides whether it is written.
        if (!name.isEmpty())
            eName_->setText(name);
    });
}

// Fills the editors from one template as a starting point and sets no change ticks. A column the
// record does not have gives an empty text or unticked boxes.
void TFormTemplsChg::Start(const TTableRec& rec)
{
    const auto text = [&rec](const char* field) {
        const TFldRec* f = rec.FindField(QString::fromLatin1(field));
        return f ? f->GetAsString().trimmed() : QString();
    };
    eBaseAcc_->setText(text("BaseAcc"));
    lBaseName_->setText(BuhAccountName(text("BaseAcc")));
    eShifr_->setCurrentText(text("Shifr"));
    eName_->setText(text("Name"));
    ePlace_->setText(text("Place"));
    const TFldRec* srcFin = rec.FindField(QStringLiteral("SrcFin"));
    for (int bit = 0; bit < 3; ++bit)
        eSrcFin_[bit]->setChecked(srcFin && (srcFin->GetAsInteger() & (1 << bit)));
}

TTemplateChange TFormTemplsChg::Change() const
{
    TTemplateChange change;
    change.SetBaseAcc = cBaseAcc_->isChecked();
    change.BaseAcc = eBaseAcc_->text().trimmed();
    change.SetShifr = cShifr_->isChecked();
    change.Shifr = eShifr_->currentText().trimmed();
    change.SetName = cName_->isChecked();
    change.Name = eName_->text().trimmed();
    // isHidden() is true only for a box hidden on purpose, as when the book has no SrcFin.
    // isVisible() would not do, because Change() is also called after the dialog has closed, when
    // every child counts as invisible.
    change.SetSrcFin = !cSrcFin_->isHidden() && cSrcFin_->isChecked();
    for (int bit = 0; bit < 3; ++bit)
        if (eSrcFin_[bit]->isChecked())
            change.SrcFin |= 1 << bit;
    change.SetPlace = cPlace_->isChecked();
    change.Place = ePlace_->text().trimmed();
    return change;
}

// Demands at least one tick, then a value for each ticked account, code or name. Workplace and
// source of financing may be ticked and left empty, which is how they are cleared.
bool TFormTemplsChg::CheckAll()
{
    const TTemplateChange change = Change();
    if (!change.Any()) {
        ShowMessage(QStringLiteral("Нет отмеченных"));
        return false;
    }
    // The rows refer to strings inside change, so that object has to outlive the table. The first
    // empty value in this order gets the message and the focus.
    const struct {
        bool on;
        const QString& value;
        QWidget* editor;
    } required[] = {{change.SetBaseAcc, change.BaseAcc, eBaseAcc_},
                    {change.SetShifr, change.Shifr, eShifr_},
                    {change.SetName, change.Name, eName_}};
    for (const auto& r : required)
        if (r.on && r.value.isEmpty()) {
            ShowMessage(QStringLiteral("Обязательный ввод!"));
            r.editor->setFocus();
            return false;
        }
    return true;
}

// Ties the two class names to the windows made here, so that shared reference-book code can open
// them by name. It has to run before a book asks for either name.
void RegisterOpTemplateWindows()
{
    RegisterRefListClass(QStringLiteral("TGridHbo"),
                         [](QWidget* owner) -> TFormDataSet* { return new TGridHbo(owner); });
    RegisterRefCardClass(QStringLiteral("TFormHbo"), [](QWidget* owner) -> TFormRef* { return new TFormHbo(owner); });
}
