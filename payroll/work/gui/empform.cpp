/*
 * Runs the employee card, a tabbed form over one record that also starts calculations, adds
 * orders, moves the employee between months and carries out transfers and returns. The constructor
 * builds the controls; ApplyModeToControls decides by mode which tabs, fields and buttons are
 * open. CheckAll validates the input, and CanSave does the work special to deletion, transfer and
 * return. SetRec keeps a copy of the record in saved_ as the baseline for finding changes, and the
 * order, transfer and personal data paths renew it after writing. The month in
 * ZpCurrent().CurCalcMY is shared state that MoveMonth changes.
 */
#include "payroll/work/gui/empform.h"

#include "payroll/work/gui/formadddoc.h"

#include "libmain/arm/customarm.h"
#include "libmain/arm/virtualarm.h"
#include "libmain/comp/dateedit.h"
#include "libmain/comp/fldcombobox.h"
#include "libmain/comp/listoperations.h"
#include "libmain/comp/lweditcustom.h"
#include "libmain/comp/lwfldreflookup.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/comp/validate.h"
#include "libmain/db/equeryexception.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/lwvirtualdatabase.h"
#include "libmain/db/runquery.h"
#include "libmain/forms/formdataset.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/rechelpers.h"
#include "libmain/records/tablerec.h"
#include "libmain/util/dates.h"
#include "payroll/calc/gui/formcalc.h"
#include "payroll/core/zpcurrent.h"
#include "payroll/core/zprights.h"
#include "payroll/refs/gui/zpplacewindows.h"
#include "payroll/work/empcardops.h"
#include "payroll/work/gui/empnotes.h"
#include "payroll/work/gui/formadddoc.h"
#include "payroll/work/gui/formchgemp.h"
#include "payroll/work/gui/gridempbase.h"
#include "payroll/work/gui/gridemprec.h"
#include "payroll/work/monthtransition.h"
#include "payroll/work/wgbkarm.h"
#include "platform/dialogs.h"
#include "platform/pg/pgconnection.h"

#include <QDate>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <array>

namespace {

const QString kIdentity = QStringLiteral("KeyEmp,MainSpr,MainCode");

// The array is created on first use, so a page can be registered even from another unit's static
// initialisation. An entry left empty means the page has no form, and its tab is hidden.
std::array<TPageFormClass, TEmpForm::PageTotal>& RegisteredPages()
{
    static std::array<TPageFormClass, TEmpForm::PageTotal> pages;
    return pages;
}

// Indexed by Page, so the order must follow that enum. The constructor reads the texts as UTF-8.
const char* const kPageCaptions[TEmpForm::PageTotal] = {"Карточка",   "Карточка",      "Доп.характеристики", "Задание",
                                                        "Результаты", "Отпуска",       "Больничные",         "Заметки",
                                                        "Календарь",  "Справки по зп", "Реестры ФСС"};

// Null when the program runs under another kind of workstation; callers then behave as if its
// options were off, for example by hiding the account panel.
TWgbkArm* WgbkArmOrNull()
{
    return dynamic_cast<TWgbkArm*>(GetCustomArm());
}

bool ImplementationStage()
{
    TWgbkArm* arm = WgbkArmOrNull();
    return arm && arm->IsImplementationStage();
}

QToolButton* AddButton(QHBoxLayout* bar, QWidget* parent, const char* name, const QString& text, const QString& hint)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(text);
    button->setToolTip(hint);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    bar->addWidget(button);
    return button;
}

// A missing record or field counts as empty, as do a null, a zero date, a text of blanks and the
// number 0. So Podr = 0 is empty and Podr = 7 is not. EnableIfEmpty and the check of the place
// both rest on this.
bool FieldIsEmpty(TTableRec* rec, const QString& name)
{
    TFldRec* field = rec ? rec->FindField(name) : nullptr;
    if (!field || field->IsNull())
        return true;
    if (field->IsDateKind())
        return field->GetAsDateTime().IsZero();
    if (field->IsStringKind())
        return field->GetAsString().trimmed().isEmpty();
    return field->GetAsInteger() == 0;
}

// Gives 0 when the record or the field is missing; MoveMonth and lFioButtonClick treat such a 0 as
// no key.
int IntField(TTableRec* rec, const char* name)
{
    TFldRec* field = rec ? rec->FindField(QString::fromLatin1(name)) : nullptr;
    return field ? field->GetAsInteger() : 0;
}

int CalcYear()
{
    return ZpCurrent().CurCalcMY.ToQDate().year();
}

} // namespace

// A second registration for the same page replaces the first. It has to happen before a card
// applies its mode, since that is when the tab's visibility is decided.
void TEmpForm::RegisterPage(Page page, TPageFormClass formClass)
{
    RegisteredPages()[page] = std::move(formClass);
}

TEmpForm::TEmpForm(QWidget* parent) : TChildFormAvto(parent)
{
    setObjectName(QStringLiteral("EmpForm"));
    CardPeriod = ZpCurrent().CurCalcMY;
    if (GetCurrentClcID() != 0)
        chosenCalc_ = GetCurrentClcID();
    auto* layout = new QVBoxLayout(Body());

    auto* bar = new QHBoxLayout;
    btnCalc_ = AddButton(bar, Body(), "BtnCalc", QStringLiteral("Рассчитать"), QStringLiteral("Расчет работника"));
    calcMenu_ = new QMenu(btnCalc_);
    calcMenu_->setObjectName(QStringLiteral("CalcMenu"));
    btnCalc_->setMenu(calcMenu_);
    // In this popup mode a click on the button itself runs PrepareCalc, while its arrow opens the
    // menu, which is built afresh on aboutToShow.
    btnCalc_->setPopupMode(QToolButton::MenuButtonPopup);
    connect(calcMenu_, &QMenu::aboutToShow, this, &TEmpForm::BuildCalcMenu);
    connect(btnCalc_, &QToolButton::clicked, this, &TEmpForm::PrepareCalc);
    btnOrder_ = AddButton(bar, Body(), "BtnOrder", QStringLiteral("Приказ"), QStringLiteral("Добавить приказ"));
    connect(btnOrder_, &QToolButton::clicked, this, &TEmpForm::AddOrder);
    btnMonthBack_ =
        AddButton(bar, Body(), "BtnPriorMonth", QStringLiteral("<<"), QStringLiteral("Возврат к предыдущему месяцу"));
    btnMonthNext_ =
        AddButton(bar, Body(), "BtnNextMonth", QStringLiteral(">>"), QStringLiteral("Переход к новому месяцу"));
    connect(btnMonthBack_, &QToolButton::clicked, this, [this] { MoveMonth(-1); });
    connect(btnMonthNext_, &QToolButton::clicked, this, [this] { MoveMonth(1); });
    btnPrior_ = AddButton(bar, Body(), "BtnPrior", QStringLiteral("<"), QStringLiteral("Предыдущая карточка"));
    btnNext_ = AddButton(bar, Body(), "BtnNext", QStringLiteral(">"), QStringLiteral("Следующая карточка"));
    connect(btnPrior_, &QToolButton::clicked, this, [this] { Neighbour(-1); });
    connect(btnNext_, &QToolButton::clicked, this, [this] { Neighbour(1); });
    bar->addStretch();
    layout->addLayout(bar);

    auto* fioRow = new QHBoxLayout;
    lFio_ = new QLabel(Body());
    lFio_->setObjectName(QStringLiteral("lFio"));
    btnFio_ = new QToolButton(Body());
    btnFio_->setObjectName(QStringLiteral("BtnFio"));
    btnFio_->setText(QStringLiteral("..."));
    btnFio_->setToolTip(QStringLiteral("Изменение данных о работнике"));
    connect(btnFio_, &QToolButton::clicked, this, &TEmpForm::lFioButtonClick);
    fioRow->addWidget(lFio_, 1);
    fioRow->addWidget(btnFio_);
    layout->addLayout(fioRow);

    auto* pages = new QTabWidget(Body());
    pages->setObjectName(QStringLiteral("PageControl"));
    for (int i = 0; i < PageTotal; ++i) {
        auto* sheet = new QWidget(pages);
        sheet->setObjectName(QStringLiteral("Sheet%1").arg(i));
        // PageDef gets its form layout further down, and a Qt widget can hold only one layout.
        if (i != PageDef)
            new QVBoxLayout(sheet);
        pages->addTab(sheet, QString::fromUtf8(kPageCaptions[i]));
    }
    layout->addWidget(pages, 1);

    defPage_ = pages->widget(PageDef);
    defLayout_ = new QFormLayout(defPage_);
    panelDateMove_ = new QWidget(defPage_);
    panelDateMove_->setObjectName(QStringLiteral("PanelDateMove"));
    auto* moveRow = new QHBoxLayout(panelDateMove_);
    moveRow->setContentsMargins(0, 0, 0, 0);
    auto* moveLabel = new QLabel(QStringLiteral("Дата перевода"), panelDateMove_);
    // No field name is given here: in a transfer the date is input for the operation, not a column
    // of the card. ApplyModeToControls binds it when the record does have a DateMove field.
    eDateMove_ = new TDateEdit(panelDateMove_);
    eDateMove_->setObjectName(QStringLiteral("eDateMove"));
    eDateMove_->SetLabelControl(moveLabel);
    moveRow->addWidget(moveLabel);
    moveRow->addWidget(eDateMove_);
    defLayout_->addRow(panelDateMove_);
    eBegDate_ = AddDate(QStringLiteral("Дата приема"), "eBegDate", "BegDate");
    eBegDate_->Required = true;
    eEndDate_ = AddDate(QStringLiteral("Увольнения:"), "eEndDate", "EndDate");
    auto* sex = new TFldComboBox(defPage_);
    sex->setObjectName(QStringLiteral("eSex"));
    sex->SetFieldName(QStringLiteral("Sex"));
    sex->SetChoiceList({QStringLiteral("Мужской;М"), QStringLiteral("Женский;Ж")});
    sex->setEnabled(false);
    AddDefRow(QStringLiteral("Пол"), sex, "PSex");
    AddDate(QStringLiteral("Дата рождения:"), "eBirthDay", "BirthDay");
    auto* persNum = new TFldEdit(defPage_);
    persNum->setObjectName(QStringLiteral("ePersNum"));
    persNum->SetFieldName(QStringLiteral("PersNum"));
    AddDefRow(QStringLiteral("Личный номер:"), persNum, "PPersNum");

    panelAccount_ = new QWidget(defPage_);
    panelAccount_->setObjectName(QStringLiteral("PanelAccount"));
    auto* accountRow = new QHBoxLayout(panelAccount_);
    accountRow->setContentsMargins(0, 0, 0, 0);
    auto* account = new TFldEdit(panelAccount_);
    account->setObjectName(QStringLiteral("eAccount"));
    account->SetFieldName(QStringLiteral("Account"));
    account->setMaxLength(20);
    eAccount_ = account;
    accountRow->addWidget(new QLabel(QStringLiteral("Лицевой счет"), panelAccount_));
    accountRow->addWidget(account);
    auto* bank = new TLwFldRefLookup(panelAccount_);
    bank->setObjectName(QStringLiteral("eBankId"));
    bank->SetFieldName(QStringLiteral("BankId"));
    accountRow->addWidget(new QLabel(QStringLiteral("Банк"), panelAccount_));
    accountRow->addWidget(bank);
    defLayout_->addRow(panelAccount_);
    // Without a TWgbkArm both the account panel and the bank look-up stay hidden. The look-up gets
    // its book only under the condition that also shows it.
    TWgbkArm* arm = WgbkArmOrNull();
    panelAccount_->setVisible(arm && arm->HasEmpAccount());
    bank->setVisible(arm && arm->HasSeveralBanks());
    if (arm && arm->HasSeveralBanks())
        bank->SetSysNo(3017);

    ePodr_ = AddLookup(QStringLiteral("Подразделение"), "ePodr", "Podr", 10);
    eGrp_ = AddLookup(QStringLiteral("Группа"), "eGrpCode", "GrpCode", 213);
    eKat_ = AddLookup(QStringLiteral("Категория"), "eKat", "Kat", 212);
    eClndr_ = AddLookup(QStringLiteral("Календарь"), "eClndr", "Clndr", 242);
    AddLookup(QStringLiteral("Бюджет"), "eBud", "Bud", 31);
    ePlace_ = AddLookup(QStringLiteral("Расч. место"), "ePlace", "Place", 229);
    AddLookup(QStringLiteral("Должность"), "ePostCode", "PostCode", 236);
    eVidOpl_ = AddLookup(QStringLiteral("Система оплат"), "eVidOpl", "VidOpl", 211);
    SetPageControl(pages);
}

TEmpForm::~TEmpForm()
{
    // Remembers the open tab for the next card. The tab control still exists here, because Qt
    // deletes child widgets in the base class destructor, which runs later.
    LastPage() = PageControl()->currentIndex();
}

// One flag for each page, shared by the cards opened during the program's run. The lambda runs
// once, on the first call, so that the flags start as true and not as the default false.
bool& TEmpForm::RememberedCheck(Page page)
{
    static std::array<bool, PageTotal> checks = [] {
        std::array<bool, PageTotal> all{};
        all.fill(true);
        return all;
    }();
    return checks[page];
}

// Shared by successive cards; -1 means that no card has been closed yet.
int& TEmpForm::LastPage()
{
    static int page = -1;
    return page;
}

void TEmpForm::SetupPageForm(QWidget* form, int index, TTableRec* rec, int mode)
{
    // The period pages (characteristics, tasks, results) show the card's
    // month and tell the card when the user moves it.
    if (auto* period = qobject_cast<TGridEmpBase*>(form)) {
        // The month and the flag are set before the handler is attached, so on a page's first
        // setup they do not come back to PagePeriodChanged as if the user had changed them.
        if (!CardPeriod.IsZero())
            period->SetPeriodDate(CardPeriod);
        if (index >= 0 && index < PageTotal)
            period->SetCheckFlag(RememberedCheck(Page(index)));
        period->OnPeriodChange = [this](QObject* sender, bool checked, TDateTime date) {
            PagePeriodChanged(sender, checked, date);
        };
    }
    // The base setup comes last, when the page already stands on the card's month.
    TChildFormAvto::SetupPageForm(form, index, rec, mode);
}

// The current tab is taken as the source of the change, not the sender. Only the three period
// pages remember their flag, but the month is kept in any case, and SetupPageForm gives it to
// period pages set up later.
void TEmpForm::PagePeriodChanged(QObject* sender, bool checked, TDateTime period)
{
    Q_UNUSED(sender);
    const int page = PageControl()->currentIndex();
    if (page == PagePrz || page == PageZdn || page == PageRes)
        RememberedCheck(Page(page)) = checked;
    CardPeriod = period;
}

QWidget* TEmpForm::AddDefRow(const QString& caption, QWidget* editor, const char* rowName)
{
    auto* label = new QLabel(caption, defPage_);
    label->setBuddy(editor);
    label->setObjectName(QString::fromLatin1(rowName));
    // An editor of another class keeps just the buddy link to its label.
    if (auto* custom = dynamic_cast<TLwEditCustom*>(editor))
        custom->SetLabelControl(label);
    defLayout_->addRow(label, editor);
    return label;
}

// The result is a plain QWidget because the editor may be either of two classes; callers must not
// count on a look-up.
QWidget* TEmpForm::AddLookup(const QString& caption, const char* name, const char* field, int book)
{
    QWidget* editor = nullptr;
    if (Arm() && Arm()->RefByNumber(book)) {
        auto* edit = new TLwFldRefLookup(defPage_);
        edit->SetFieldName(QString::fromLatin1(field));
        edit->SetSysNo(book);
        editor = edit;
    } else {
        // Without the book at hand the code itself is typed.
        auto* edit = new TFldEdit(defPage_);
        edit->SetFieldName(QString::fromLatin1(field));
        editor = edit;
    }
    editor->setObjectName(QString::fromLatin1(name));
    AddDefRow(caption, editor, name);
    return editor;
}

TDateEdit* TEmpForm::AddDate(const QString& caption, const char* name, const char* field)
{
    auto* edit = new TDateEdit(defPage_);
    edit->setObjectName(QString::fromLatin1(name));
    edit->SetFieldName(QString::fromLatin1(field));
    AddDefRow(caption, edit, name);
    return edit;
}

// Both tests read the incoming set, not the one being built. A set with change but no delete gains
// transfer; one with view and delete gains return. A set holding view, change and delete therefore
// gains return only.
TActionSet TEmpForm::AdjustModeSet(const TActionSet& set) const
{
    TActionSet out = set;
    // A transfer edits the card; a return only shows the row it undoes.
    if (set.test(kOpChange) && !set.test(kOpDelete))
        out.set(kOpTransfer);
    if (set.test(kOpView) && set.test(kOpDelete))
        out.set(kOpReturn);
    return out;
}

// The copy is taken before the base receives the record, so anything altered from then on shows up
// as a difference from saved_. A null record clears the baseline.
void TEmpForm::SetRec(TTableRec* rec)
{
    saved_ = rec ? std::make_unique<TFldsRec>(*rec) : nullptr;
    TChildFormAvto::SetRec(rec);
}

// The month appears only when it departs from the one the list works in: with the list in March
// and the employee moved back to February, the caption names February.
QString TEmpForm::GetBaseCaption() const
{
    QString caption = QStringLiteral("Карточка работника");
    const TDateTime calc = ZpCurrent().CurCalcMY;
    if (!ListCalcMY.IsZero() && calc != ListCalcMY)
        caption += QStringLiteral(" Расчетный период: ") + FormatCalcMonth(calc.ToQDate());
    return caption;
}

QString TEmpForm::GetModeCaption() const
{
    if (Mode() == kOpTransfer)
        return QStringLiteral("Перевод");
    if (Mode() == kOpReturn)
        return QStringLiteral("Возврат");
    return TChildFormAvto::GetModeCaption();
}

QString TEmpForm::GetOkCaption() const
{
    if (Mode() == kOpTransfer)
        return QStringLiteral("Перевести");
    if (Mode() == kOpReturn)
        return QStringLiteral("Возвратить");
    return TChildFormAvto::GetOkCaption();
}

// A value already present is locked unless changes are free. In change mode outside the
// implementation stage, Kat = 5 is closed while Kat = 0 can still be filled in.
void TEmpForm::EnableIfEmpty(QWidget* editor, const QString& field, bool freeChange)
{
    EnableControl(editor, freeChange || FieldIsEmpty(GetRec(), field));
}

void TEmpForm::ApplyModeToControls()
{
    TChildFormAvto::ApplyModeToControls();
    const int mode = Mode();
    const bool stage = ImplementationStage();
    const bool freeChange = stage || mode == kOpTransfer;
    QTabWidget* pages = PageControl();
    // Tab visibility is settled before a tab is chosen, because the choice below asks whether the
    // remembered tab is visible.
    pages->setTabVisible(PageDef, stage || mode == kOpTransfer || mode == kOpReturn);
    for (int i = 0; i < PageTotal; ++i)
        if (i != PageRec && i != PageDef && i != PageAdd)
            pages->setTabVisible(i, bool(RegisteredPages()[i]) && mode != kOpTransfer);
    pages->setTabVisible(PageAdd, mode != kOpTransfer);
    // PageDef wins during the implementation stage and in a transfer. Otherwise the remembered tab
    // opens if it is in range, visible and not PageDef; failing that, PageRec, which is also where
    // the initial -1 leads.
    if (stage || mode == kOpTransfer)
        pages->setCurrentIndex(PageDef);
    else if (LastPage() >= 0 && LastPage() < PageTotal && LastPage() != PageDef && pages->isTabVisible(LastPage()))
        pages->setCurrentIndex(LastPage());
    else
        pages->setCurrentIndex(PageRec);
    const bool defEditable =
        (mode == kOpAdd || mode == kOpChange || mode == kOpCopy || mode == kOpTransfer) && !FromMoveList;
    // A return keeps the page itself enabled although its fields are not editable; they are
    // switched off one by one below.
    defPage_->setEnabled(defEditable || mode == kOpReturn);
    EnableIfEmpty(ePodr_, QStringLiteral("Podr"), freeChange);
    EnableIfEmpty(eKat_, QStringLiteral("Kat"), freeChange);
    EnableIfEmpty(eGrp_, QStringLiteral("GrpCode"), freeChange);
    EnableIfEmpty(eVidOpl_, QStringLiteral("VidOpl"), freeChange);
    EnableIfEmpty(eClndr_, QStringLiteral("Clndr"), freeChange);
    EnableIfEmpty(ePlace_, QStringLiteral("Place"), freeChange);
    EnableIfEmpty(eBegDate_, QStringLiteral("BegDate"), freeChange);
    EnableIfEmpty(eAccount_, QStringLiteral("Account"), freeChange);
    EnableControl(eEndDate_, freeChange);
    // Skips the transfer date's panel and editor, whose state is set further down. In the modes
    // other than return the page as a whole is already disabled, so isEnabled() is false for its
    // children and they stay closed.
    if (!defEditable)
        for (QWidget* editor : defPage_->findChildren<QWidget*>())
            if (editor != panelDateMove_ && editor != eDateMove_)
                editor->setEnabled(editor->isEnabled() && mode != kOpReturn);

    const bool calcRight = ZpRights().Value(TZpRights::CalcRun);
    // The presence of a DateMove field, not the mode, tells a transfer row from an ordinary card.
    // Such a row hides the calculation, order and month buttons and shows the date panel.
    const bool transferRow = GetRec() && GetRec()->FindField(QStringLiteral("DateMove"));
    // "Приказ" goes with "Рассчитать".
    for (QToolButton* button : {btnCalc_, btnOrder_}) {
        button->setEnabled(mode == kOpChange);
        button->setVisible(calcRight && mode != kOpTransfer && !transferRow);
    }
    // Moving the month takes both rights, the one to calculate and the one to change the period.
    const bool monthRight = calcRight && ZpRights().Value(TZpRights::PeriodChange);
    for (QToolButton* button : {btnMonthBack_, btnMonthNext_})
        button->setVisible(monthRight && mode == kOpChange && !transferRow);
    btnPrior_->setVisible(ShowNeighbourButtons);
    btnNext_->setVisible(ShowNeighbourButtons);
    btnFio_->setEnabled(!FromMoveList && (mode == kOpChange || mode == kOpAdd));
    panelDateMove_->setVisible(mode == kOpTransfer || transferRow);
    eDateMove_->setEnabled(mode == kOpTransfer);
    eDateMove_->Required = mode == kOpTransfer;
    // A transfer row shows its own stored date. For a new transfer today's date is offered only
    // while the editor is empty, so applying the mode again does not overwrite a date already
    // typed.
    if (transferRow)
        eDateMove_->SetFieldName(QStringLiteral("DateMove"));
    else if (mode == kOpTransfer && eDateMove_->Date().IsZero())
        eDateMove_->SetDate(Today());
}

void TEmpForm::BindControls()
{
    TChildFormAvto::BindControls();
    // Set only while still zero, so binding again after MoveMonth does not shift the month that
    // FormCloseQuery compares with.
    if (qobject_cast<TFormDataSet*>(OwnerForm.data()) && ListCalcMY.IsZero())
        ListCalcMY = ZpCurrent().CurCalcMY;
    ShowFioLine();
}

void TEmpForm::ShowFioLine()
{
    TTableRec* rec = GetRec();
    if (!rec)
        return;
    auto text = [rec](const char* name) {
        TFldRec* f = rec->FindField(QString::fromLatin1(name));
        return f ? f->GetAsString().trimmed() : QString();
    };
    lFio_->setText(QStringLiteral("Таб.№: ") + text("TabNum") + QStringLiteral("    ") + text("Fio")
                   + QStringLiteral("       ") + GetPlaceCouCaption(IntField(rec, "Place")));
}

bool TEmpForm::CheckAll()
{
    // When the record differs from saved_, a record page that already exists rebuilds its
    // properties before the base validates. A page not opened yet is not created for this.
    TTableRec* rec = GetRec();
    if (rec && saved_ && RecordsDiffer(*rec, *saved_, kIdentity, false) != 0)
        if (QWidget* page = ExistingPageForm(PageRec))
            if (auto* list = qobject_cast<TGridEmpRec*>(page))
                list->BuildProperties();
    if (!TChildFormAvto::CheckAll())
        return false;
    // An untouched empty start date is refused as well as a cleared one.
    if (InModeSet(Mode(), TModeSet::Edit) && !CheckDateRequired(eBegDate_))
        return false;
    // The place is required of the record: its editor may show no name
    // where the places book is not at hand.
    if (InModeSet(Mode(), TModeSet::Edit) && FieldIsEmpty(rec, QStringLiteral("Place"))) {
        ShowMessage(QStringLiteral("Обязательный ввод!\r\nРасч. место"));
        ePlace_->setFocus();
        return false;
    }
    return true;
}

// A deletion is only checked here, while a transfer and a return do their own writing and give
// false if refused or failed. The other modes have nothing to add and pass.
bool TEmpForm::CanSave()
{
    switch (Mode()) {
    case kOpDelete:
        return CheckDelete();
    case kOpTransfer:
        return ApplyTransfer();
    case kOpReturn:
        return ApplyReturn();
    default:
        return true;
    }
}

// PageDef has no page form because the constructor places its controls directly on the tab.
// Indexes outside the known range give an empty class.
TPageFormClass TEmpForm::PageFormClass(int index) const
{
    switch (index) {
    case PageRec:
        return [](QWidget* owner) -> QWidget* { return new TGridEmpRec(owner); };
    case PageDef:
        return nullptr;
    case PageAdd:
        return [](QWidget* owner) -> QWidget* { return new TGridEmpAdd(owner); };
    default:
        return index >= 0 && index < PageTotal ? RegisteredPages()[index] : nullptr;
    }
}

QString TEmpForm::PageKeyField(int index) const
{
    Q_UNUSED(index);
    return QStringLiteral("KeyEmp");
}

bool TEmpForm::GetPageActions(QWidget* form, int index, TActionSet& ops, TTableRec* rec, int mode)
{
    if (index == PageRec) {
        ops = TActionSet();
        return false;
    }
    // Notes are the card's side matter: they are written at once, whatever
    // the card's mode allows for its own row.
    if (index == PageAdd && mode != kOpView && mode != kOpTransfer && mode != kOpReturn)
        mode = kOpChange;
    // The altered mode goes to the base, which fills ops; the results page therefore loses its
    // add, change, delete and copy actions only after this call.
    const bool edit = TChildFormAvto::GetPageActions(form, index, ops, rec, mode);
    if (index == PageRes)
        for (int op : {kOpAdd, kOpChange, kOpDelete, kOpCopy})
            ops.reset(op);
    return edit;
}

// Applies once something has been posted. With the list in March, a card standing in February
// cannot be closed, while one standing in April can, as only an earlier month is refused.
bool TEmpForm::FormCloseQuery()
{
    if (Posted() && !ListCalcMY.IsZero() && ZpCurrent().CurCalcMY < ListCalcMY) {
        ShowMessage(QStringLiteral("Необходим возврат в расчетный период"));
        return false;
    }
    return TChildFormAvto::FormCloseQuery();
}

void TEmpForm::MoveMonth(int step)
{
    // The month is read before the move, so the new one is counted from where the card stood. The
    // shared month changes only if PriorPeriod or NextPeriod succeeded; otherwise card and
    // employee stay together in the old month.
    const TDateTime from = ZpCurrent().CurCalcMY;
    const int key = IntField(GetRec(), "KeyEmp");
    if (key == 0 || !(step < 0 ? PriorPeriod(key) : NextPeriod(key)))
        return;
    // The card goes on in the employee's month: closing it waits until the
    // employee is back in the month the list works in.
    ZpCurrent().CurCalcMY = step < 0 ? PriorMonthStart(from) : NextMonthStart(from);
    // Without this flag FormCloseQuery would not hold the card open in an earlier month.
    SetPosted(true);
    const QString modeName = GetModeCaption();
    setWindowTitle(modeName.isEmpty() ? GetBaseCaption() : GetBaseCaption() + QStringLiteral(" (") + modeName + u')');
    // Only pages already created are refreshed. PageDef has no page form to refresh.
    for (int page = 0; page < PageTotal; ++page)
        if (page != PageDef && ExistingPageForm(page))
            RefreshPage(page);
}

// Leaving for a neighbouring card goes through the OK button, so it meets the same handling as an
// ordinary OK. The direction, -1 or 1, is stored first because the click is handled at once,
// before this method returns.
void TEmpForm::Neighbour(int step)
{
    NeighbourStep = step;
    BtnOk()->click();
}

// Rebuilt on each use, since the choices depend on the employee and the current month. The
// calculation's ID is stored in the action as well, which is how PrepareCalc finds the current
// one.
void TEmpForm::BuildCalcMenu()
{
    calcMenu_->clear();
    TTableRec* rec = GetRec();
    if (!rec)
        return;
    for (const TEmpCalcChoice& choice : EmpCalcChoices(IntField(rec, "KeyEmp"), ZpCurrent().CurCalcMY)) {
        QAction* item = calcMenu_->addAction(choice.Name);
        const int id = choice.ID;
        item->setData(id);
        connect(item, &QAction::triggered, this, [this, id] { RunCalcItem(id); });
    }
}

// Having nothing to calculate ends the method before any check or write. The run is given only
// keys, not the record, so pending edits have to be written first.
void TEmpForm::PrepareCalc()
{
    BuildCalcMenu();
    if (calcMenu_->actions().isEmpty()) {
        ShowMessage(QStringLiteral("Нет заданий для расчета!"));
        return;
    }
    if (!CheckAll())
        return;
    if (GetRec() && GetRec()->Modified() && !UpdateRec(GetRec()))
        return;
    SetPosted(true);
    // If no choice matches the current calculation, nothing runs; the user can still pick another
    // from the menu.
    for (QAction* item : calcMenu_->actions())
        if (item->data().toInt() == GetCurrentClcID()) {
            RunCalcItem(GetCurrentClcID());
            return;
        }
}

// The record is written when it reports a modification and also when it merely differs from
// saved_. A failed check or write stops the order before its dialog opens.
void TEmpForm::AddOrder()
{
    TTableRec* rec = GetRec();
    if (!rec || !CheckAll())
        return;
    // The order starts from the card as written: the clerk's edits go first.
    if ((rec->Modified() || (saved_ && RecordsDiffer(*rec, *saved_, QString(), true) != 0)) && !UpdateRec(rec))
        return;
    SetPosted(true);
    int key = IntField(rec, "KeyEmp");
    if (!ShowAddOrderDialog(key, false, this))
        return;
    // The order may have changed the employee's row, so the record is read again before the
    // baseline is renewed. A failed read is shown, and the card goes on with what the record then
    // holds.
    try {
        rec->ReadByKey(IntField(rec, "KeyEmp"));
    } catch (const std::exception& e) {
        ShowQueryError(e);
    }
    saved_ = std::make_unique<TFldsRec>(*rec);
    ShowFioLine();
    // The pages show what the order wrote when they are shown again.
    if (PageControl() && ExistingPageForm(PageControl()->currentIndex()))
        RefreshPage(PageControl()->currentIndex());
}

// chosenCalc_ holds the calculation during the run and the refresh of the results, then goes back
// to -1. The results tab is brought forward only if its page was created earlier.
void TEmpForm::RunCalcItem(int clcID)
{
    chosenCalc_ = clcID;
    RunCalcForEmp(IntField(GetRec(), "KeyEmp"), clcID);
    SetPosted(true);
    if (ExistingPageForm(PageRes)) {
        PageControl()->setCurrentIndex(PageRes);
        RefreshPage(PageRes);
    }
    chosenCalc_ = -1;
}

bool TEmpForm::CheckDelete()
{
    // An empty text means the deletion is allowed; otherwise the text is the reason shown to the
    // user.
    const QString refusal = EmpDeleteRefusal(IntField(GetRec(), "KeyEmp"), CalcYear());
    if (refusal.isEmpty())
        return true;
    ShowMessage(refusal);
    return false;
}

// Needs both the record and saved_, as the transfer is worked out from the difference between
// them. The checks come first, then the transfer is written, and only then are the tax card
// questions asked.
bool TEmpForm::ApplyTransfer()
{
    TTableRec* rec = GetRec();
    const TDateTime date = eDateMove_->Date();
    const TTransferRefusal refusal = CheckEmpTransfer(*rec, *saved_, date, ZpCurrent().CurCalcMY);
    if (refusal != TTransferRefusal::None) {
        ShowMessage(TransferRefusalText(refusal));
        // When nothing was changed the cursor goes to the department, the first field a transfer
        // would alter; other refusals lead to the date.
        if (refusal == TTransferRefusal::NothingChanged)
            ePodr_->setFocus();
        else
            eDateMove_->setFocus();
        return false;
    }
    if (!WriteEmpTransfer(*rec, *saved_, date))
        return false;
    // From here on the transfer is written, so the card counts as posted even if a tax card update
    // below fails.
    SetPosted(true);
    const int mainCode = IntField(rec, "MainCode");
    const int mainSpr = IntField(rec, "MainSpr");
    const QString title = QStringLiteral("Перевод работника");
    struct Question {
        const char* field;
        const char* text;
    };
    const Question questions[] = {
        {"BegDate", "Изменилась дата поступления. Обновить налоговую карточку?"},
        {"EndDate", "Изменилась дата увольнения. Обновить налоговую карточку?"},
    };
    bool ok = true;
    // A question is asked only for a date that differs from saved_. Answering no is not a failure.
    // The update stands to the left of && ok, so a failure for BegDate does not skip the one for
    // EndDate.
    for (const Question& q : questions) {
        const QString field = QString::fromLatin1(q.field);
        if (RecordsDiffer(*rec, *saved_, field, true) == 0)
            continue;
        if (Dialogs().MessageDlg(QString::fromUtf8(q.text), TMsgDlgType::Confirmation, mbYes | mbNo, title) == mrYes)
            ok =
                UpdateTaxCardDate(field, rec->FieldByName(field)->GetAsDateTime(), CalcYear(), mainCode, mainSpr) && ok;
    }
    // Renewed even when a tax card update failed, because the transfer itself is already stored
    // and must not count as a pending change.
    saved_ = std::make_unique<TFldsRec>(*rec);
    return ok;
}

bool TEmpForm::ApplyReturn()
{
    QString message;
    if (ApplyEmpReturn(*GetRec(), message)) {
        SetPosted(true);
        return true;
    }
    // A failure that brings no text is passed on without a message.
    if (!message.isEmpty())
        ShowMessage(message);
    return false;
}

void TEmpForm::lFioButtonClick()
{
    TTableRec* rec = GetRec();
    if (FromMoveList || !rec)
        return;
    // The dialog edits a copy, so cancelling leaves the card's record as it was.
    TTableRec copy(static_cast<const TFldsRec&>(*rec));
    TFormChgEmp dialog(this);
    dialog.OpenWith(kOpChange, &copy);
    if (RunModal(dialog) != QDialog::Accepted) {
        PageControl()->setFocus();
        return;
    }
    // A card of no person yet has no book row or tax card to follow it.
    const QStringList statements = IntField(rec, "MainCode") != 0 ? ChgEmpStatements(*rec, copy) : QStringList();
    // The statements and the card's own row are written in one transaction. The statements are
    // built from the old record and the edited copy, so they must exist before AssignValues makes
    // the two alike.
    const bool written = RunInTransaction(*rec, [&] {
        if (!statements.isEmpty()) {
            TLwQuery q;
            q.SetSql({statements.join(QStringLiteral(";\n"))});
            RunQuery(&q, false);
        }
        rec->AssignValues(copy);
        return UpdateRec(rec);
    });
    if (!written)
        return;
    // The written values become the new baseline; otherwise CheckAll and AddOrder would still see
    // them as unsaved edits.
    saved_ = std::make_unique<TFldsRec>(*rec);
    SetPosted(true);
    ShowFioLine();
    // The record page is refreshed only when it exists and is the one on show.
    if (ExistingPageForm(PageRec) && PageControl()->currentIndex() == PageRec)
        RefreshPage(PageRec);
}
