/*
 * Edits one tax card: personal data, deduction rights, month figures and dependent lists. Most
 * editors are tied to a record column by name; the check boxes, the declared-deduction choice, the
 * person panel and the month grids are loaded in BindControls, and the boxes and grids are put
 * back in CheckAll, which must run before CanSave and the write. The month grids share list_,
 * which WriteLines stores together with the card. They are made when their page is first shown, so
 * code that uses them must expect them to be missing.
 */
#include "davoruz/cards/gui/cardform.h"

#include "davoruz/cards/cardchecks.h"
#include "davoruz/cards/cardcreation.h"
#include "davoruz/cards/cardsql.h"
#include "davoruz/cards/gui/childcardgrid.h"
#include "davoruz/cards/gui/gridcards.h"
#include "davoruz/cards/gui/gridretax.h"
#include "davoruz/cards/gui/invsprav.h"
#include "davoruz/cards/payrollimport.h"
#include "davoruz/core/incarm.h"
#include "davoruz/core/inccatalogue.h"
#include "davoruz/core/increfs.h"
#include "davoruz/core/incrights.h"
#include "libmain/books/empref.h"
#include "libmain/books/flatref.h"
#include "libmain/comp/dateedit.h"
#include "libmain/comp/fldcombobox.h"
#include "libmain/comp/listoperations.h"
#include "libmain/comp/lweditcustom.h"
#include "libmain/comp/lwfldsqllookup.h"
#include "libmain/comp/selectpanel.h"
#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/forms/custommainform.h"
#include "libmain/forms/gridcustomdataset.h"
#include "libmain/forms/lwformlist.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "libmain/refs/customref.h"
#include "libmain/refs/reflist.h"
#include "libmain/util/personname.h"
#include "libmain/util/snilscheck.h"
#include "libmain/util/sqltext.h"
#include "libmain/util/variants.h"
#include "payroll/refs/coubranches.h"
#include "payroll/refs/gui/kladdress.h"
#include "payroll/refs/zpplace.h"
#include "platform/dialogs.h"
#include "platform/pg/pgconnection.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// The pages of the card in their order: what a page holds is made when it is
// first shown, by the card itself (its own fields, the month pages) or by
// the framework (the lists: PageFormClass).
struct TCardPageDef {
    // Tabs are added in the order of the table below but found later by this value, as in
    // pages_->widget(kPageMain). Each value must therefore equal the position of its row.
    TCardForm::Page index;
    const char* name;
    const char* caption;
};
const TCardPageDef kCardPages[] = {
    {TCardForm::kPageCard, "tsCard", "Карточка"},          {TCardForm::kPageDeductions, "tsDeductions", "Вычеты"},
    {TCardForm::kPageMain, "tsMain", "Основной доход"},    {TCardForm::kPageDividends, "tsDivid", "Дивиденды"},
    {TCardForm::kPageProfit, "tsProfit", "Мат. выгода"},   {TCardForm::kPageTax, "tsTaxItog", "Налог"},
    {TCardForm::kPageProperty, "tsProperty", "Имущество"}, {TCardForm::kPageReTax, "tsReTax", "Перерасчеты"},
    {TCardForm::kPageDocsIn, "tsDocsIn", "Вх. справки"},   {TCardForm::kPageDocsOut, "tsDocsOut", "Исх. справки"},
};

// The columns whose change a saved card of a payroll place writes back into
// the employees book.
const char* const kBookColumns[] = {"TabNum",      "iFamily", "iName",  "iPatronymic", "Phone",
                                    "PostAddress", "RefCode", "DocNum", "DocDate",     "DocDistr"};

TDateEdit* CardDate(QWidget* parent, const char* name, const char* field)
{
    auto* edit = new TDateEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->SetFieldName(QString::fromLatin1(field));
    return edit;
}

// Each line ends with the code that belongs to its caption, as in "Резидент;1"; the box is told
// that the codes are numeric before it gets the lines.
TFldComboBox* CardChoice(QWidget* parent, const char* name, const char* field, const QStringList& lines)
{
    auto* box = new TFldComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->SetFieldName(QString::fromLatin1(field));
    box->SetIsNumeric(true);
    box->SetChoiceList(lines);
    return box;
}

// A missing record, a missing column and a stored 0 all give 0, so callers can treat 0 as "not
// set" but cannot tell these cases apart.
int CardInt(const TTableRec* rec, const char* name)
{
    const TFldRec* field = rec ? rec->FindField(QString::fromLatin1(name)) : nullptr;
    return field ? field->GetAsInteger() : 0;
}

// A missing record or column gives an empty text, just as an empty column would.
QString CardText(const TTableRec* rec, const char* name)
{
    const TFldRec* field = rec ? rec->FindField(QString::fromLatin1(name)) : nullptr;
    return field ? field->GetAsString() : QString();
}

// Without the record or the column nothing is written and nothing is reported.
void SetCardInt(TTableRec* rec, const char* name, int value)
{
    if (TFldRec* field = rec ? rec->FindField(QString::fromLatin1(name)) : nullptr)
        field->SetAsInteger(value);
}

// A new card keeps the number it was given unless another card of its year
// took it meanwhile; the numbers stay locked until the card is written.
void KeepCardNumberFree(TTableRec* rec)
{
    TLwQuery query;
    // The lock comes before the count: otherwise another user could take the number between the
    // check and the insert. It needs the transaction that InsertRec opens around this call.
    LockCardNumbers(query);
    const int year = CardInt(rec, "iYear");
    const int number = CardInt(rec, "CardNum");
    // A number of 0 or less skips the count and gets a new number at once. If 17 was offered and
    // another card of the year already has 17, the count is 1 and the card takes the next number.
    if (number > 0
        && CardsScalarInt(query, {QStringLiteral("SELECT COUNT(*) FROM IncCards WHERE iYear=") + SqlInt(year)
                                  + QStringLiteral(" AND CardNum=") + SqlInt(number)})
               == 0)
        return;
    SetCardInt(rec, "CardNum", NextCardNum(query, year));
}

// The card's person as the employees book keeps him.
TCardPerson CardPersonOf(TLwQuery& query, const TTableRec* rec)
{
    TCardPerson person;
    person.TabNum = CardText(rec, "TabNum");
    person.Family = CardText(rec, "iFamily");
    person.Name = CardText(rec, "iName");
    person.Patronymic = CardText(rec, "iPatronymic");
    // The card stores the document kind as a code, while the book's person carries its name; the
    // query is needed for this translation.
    person.DocKind = DocKindName(query, CardInt(rec, "RefCode"));
    person.DocNum = CardText(rec, "DocNum");
    person.DocDistr = CardText(rec, "DocDistr");
    // If the record has no such column, the date keeps the value a new TCardPerson gives it.
    if (const TFldRec* date = rec->FindField(QStringLiteral("DocDate")))
        person.DocDate = date->GetAsDateTime();
    person.Phone = CardText(rec, "Phone");
    person.PostAddress = CardText(rec, "PostAddress");
    return person;
}

// The codes and counts of a card that 0 leaves unset (no document kind, no
// country, no post, no responsible employee, no children, no other
// deduction): a new card has them empty, so that their boxes stand empty
// and stay so unless the clerk fills them.
void EmptyUnsetCodes(TTableRec* rec)
{
    static const char* const codes[] = {"RefCode",     "StatusDoc", "CntrCode", "PostCode",
                                        "PostOtvCode", "OtvCode",   "ChildCnt", "DdcOther"};
    // Only a stored 0 is changed; a real code stays, and a column the record lacks is passed over.
    for (const char* name : codes)
        if (TFldRec* field = rec ? rec->FindField(QString::fromLatin1(name)) : nullptr;
            field && !field->IsNull() && field->GetAsInteger() == 0)
            field->SetNull();
}

} // namespace

// Builds the header, the tabs and the buttons without any record. Values arrive later through
// BindControls, and the signals are connected last, when the controls they use exist.
TCardForm::TCardForm(QWidget* parent)
    : TMonthCardForm(parent, "CardForm", QStringLiteral("Налоговая карточка"), 900, 560)
{
    QVBoxLayout* layout = BodyLayout();

    auto* header = new QGridLayout;
    header->addWidget(new QLabel(QStringLiteral("№ карточки"), Body()), 0, 0);
    header->addWidget(FieldEdit(Body(), "ECardNum", "CardNum"), 0, 1);
    header->addWidget(new QLabel(QStringLiteral("Год"), Body()), 0, 2);
    auto* year = FieldEdit(Body(), "EYear", "iYear");
    // The year starts out locked because card numbers are unique within it, and the searches for
    // duplicates and for free persons depend on it too.
    year->setEnabled(false);
    header->addWidget(year, 0, 3);
    header->addWidget(MakeSourceChoice(), 0, 4);
    auto* regLabel = new QLabel(QStringLiteral("RUZ"), Body());
    regLabel->setBuddy(MakeBranchChoice());
    header->addWidget(regLabel, 0, 5);
    header->addWidget(EReg(), 0, 6);
    lReg_ = new QLabel(QStringLiteral("RUZ"), Body());
    lReg_->setObjectName(QStringLiteral("LReg"));
    header->addWidget(lReg_, 0, 7);
    layout->addLayout(header);

    auto* person = new QGridLayout;
    spMain_ = new TSelectPanel(Body());
    spMain_->setObjectName(QStringLiteral("spMain"));
    spMain_->SetWithType(true);
    spMain_->List()->setObjectName(QStringLiteral("spMain_SelectType"));
    // The panel's editor is the card's tab number.
    spMain_->Look()->setObjectName(QStringLiteral("ETabNum"));
    spMain_->Label()->setObjectName(QStringLiteral("spMain_SelLabel"));
    spMain_->SetRequired(true);
    // The order matters: the employees come first and are the book offered to a card that names
    // none.
    spMain_->SetRefList({kEmpRefNumber, kFlatRefNumber});
    spMain_->SetFields(QString(), QStringLiteral("MainSpr"), QString(), QString(), QStringLiteral("MainCode"));
    // The code, shifr and name are references into the panel, so SelectPerson changes what the
    // panel shows by writing to them.
    spMain_->OnSelect = [this](TSelectPanel*, bool select, short sprNum, const QString&, int& code, QString& shifr,
                               QString& name) { return SelectPerson(select, sprNum, code, shifr, name); };
    eFamily_ = FieldEdit(Body(), "EFamily", "iFamily");
    eFamily_->Required = true;
    auto* tabNumLabel = new QLabel(QStringLiteral("Таб.№"), Body());
    tabNumLabel->setBuddy(spMain_->Look());
    person->addWidget(tabNumLabel, 0, 0);
    person->addWidget(spMain_, 0, 1, 1, 9);
    AddRow(person, 1, 0, QStringLiteral("Фамилия"), eFamily_);
    AddRow(person, 1, 2, QStringLiteral("Имя"), FieldEdit(Body(), "EName", "iName"));
    AddRow(person, 1, 4, QStringLiteral("Отчество"), FieldEdit(Body(), "EPatronymic", "iPatronymic"));
    AddRow(person, 1, 6, QStringLiteral("Пол"),
           CardChoice(Body(), "ESex", "Sex", {QStringLiteral("Мужской;М;1"), QStringLiteral("Женский;Ж;2")}));
    for (int column : {1, 3, 5})
        person->setColumnStretch(column, 1);
    layout->addLayout(person);

    pages_ = new QTabWidget(Body());
    pages_->setObjectName(QStringLiteral("PageControl"));
    layout->addWidget(pages_, 1);
    for (const TCardPageDef& page : kCardPages) {
        // The main income page is a tab widget itself, because it holds three grids: income,
        // deductions and tax. The static_cast to mainPages_ below relies on this choice.
        QWidget* sheet = page.index == kPageMain ? new QTabWidget(pages_) : new QWidget(pages_);
        sheet->setObjectName(QString::fromLatin1(page.name));
        // PageShown adds a grid to sheet->layout() without testing it, so these pages need their
        // layout now. The range test relies on the dividends, benefit, tax and property pages
        // having neighbouring numbers.
        if (page.index >= kPageDividends && page.index <= kPageProperty) {
            auto* fill = new QVBoxLayout(sheet);
            fill->setContentsMargins(0, 0, 0, 0);
        }
        pages_->addTab(sheet, QString::fromUtf8(page.caption));
    }
    mainPages_ = static_cast<QTabWidget*>(pages_->widget(kPageMain));

    QWidget* card = pages_->widget(kPageCard);
    auto* cardColumns = new QHBoxLayout(card);
    auto* cardLeft = new QVBoxLayout;
    auto* cardRight = new QVBoxLayout;
    cardColumns->addLayout(cardLeft, 5);
    cardColumns->addLayout(cardRight, 4);
    auto* gni = new QWidget(card);
    gni->setObjectName(QStringLiteral("pGni"));
    auto* gniGrid = new QGridLayout(gni);
    gniGrid->setContentsMargins(0, 0, 0, 0);
    eInn_ = FieldEdit(gni, "EInn", "Inn");
    eStNom_ = FieldEdit(gni, "EStNom", "StNom");
    AddRow(gniGrid, 0, 0, QStringLiteral("ИНН"), eInn_);
    AddRow(gniGrid, 1, 0, QStringLiteral("Номер страхового свидетельства"), eStNom_);
    cardLeft->addWidget(gni);
    cardLeft->addWidget(BuildAddressBox(card));
    cardLeft->addStretch();
    auto* document = new QGroupBox(QStringLiteral("  Документ, удостоверяющий личность  "), card);
    auto* docGrid = new QGridLayout(document);
    eDocNum_ = FieldEdit(document, "EDocNum", "DocNum");
    AddRow(docGrid, 0, 0, QStringLiteral("Вид документа"), FieldEdit(document, "ERefCode", "RefCode"));
    AddRow(docGrid, 0, 2, QStringLiteral("Серия, номер"), eDocNum_);
    AddRow(docGrid, 1, 0, QStringLiteral("Дата выдачи"), CardDate(document, "EDocDate", "DocDate"));
    AddRow(docGrid, 1, 2, QStringLiteral("Кем выдан"), FieldEdit(document, "EDocDistr", "DocDistr"));
    AddRow(docGrid, 2, 0, QStringLiteral("Дата рождения"), CardDate(document, "EBirthDay", "BirthDay"));
    cardRight->addWidget(document);
    auto* status = new QGroupBox(QStringLiteral(" Статус "), card);
    auto* statusGrid = new QGridLayout(status);
    AddRow(statusGrid, 0, 0, QStringLiteral("Гражданство (код страны)"),
           FieldEdit(status, "ECountryCode", "CountryCode"));
    AddRow(statusGrid, 0, 2, QStringLiteral("Статус"),
           CardChoice(status, "EStatus", "Status", {QStringLiteral("Резидент;1"), QStringLiteral("Нерезидент;2")}));
    AddRow(statusGrid, 1, 0, QStringLiteral("Документ, подтверждающий статус"),
           FieldEdit(status, "EStatusDoc", "StatusDoc"));
    cardRight->addWidget(status);
    auto* post = new QWidget(card);
    post->setObjectName(QStringLiteral("pPost"));
    auto* postGrid = new QGridLayout(post);
    postGrid->setContentsMargins(0, 0, 0, 0);
    ePostCode_ = FieldEdit(post, "EPostCode", "PostCode");
    ePostDate_ = CardDate(post, "EPostDate", "PostDate");
    AddRow(postGrid, 0, 0, QStringLiteral("Должность"), ePostCode_);
    AddRow(postGrid, 0, 2, QStringLiteral("Дата назначения"), ePostDate_);
    AddRow(postGrid, 1, 0, QStringLiteral("Дата приема на работу"), CardDate(post, "EBegDate", "BegDate"));
    AddRow(postGrid, 1, 2, QStringLiteral("Дата увольнения"), CardDate(post, "EEndDate", "EndDate"));
    cardRight->addWidget(post);
    auto* responsible = new QGroupBox(QStringLiteral("   Ответственный за ведение налоговой карточки  "), card);
    auto* responsibleGrid = new QGridLayout(responsible);
    AddRow(responsibleGrid, 0, 0, QStringLiteral("Таб. №"), FieldEdit(responsible, "EOtvCode", "OtvCode"));
    AddRow(responsibleGrid, 0, 2, QStringLiteral("Должность"), FieldEdit(responsible, "EPostOtvCode", "PostOtvCode"));
    cardRight->addWidget(responsible);
    cardRight->addStretch();

    QWidget* deductions = pages_->widget(kPageDeductions);
    auto* ddcLayout = new QVBoxLayout(deductions);
    auto* rights = new QGroupBox(QStringLiteral(" Право на стандартные налоговые вычеты "), deductions);
    auto* rightsGrid = new QGridLayout(rights);
    AddRow(rightsGrid, 0, 0, QStringLiteral("Основание"), FieldEdit(rights, "EDdcdOsn", "DdcdOsn"));
    int column = 0;
    // The order of the captions fixes the bit of each box: box 0 stands for bit 0 of DdcRights,
    // and so on. BindControls and CheckAll both go by the position in ddcRights_.
    for (const QString& caption : DeductionRightCaptions()) {
        auto* box = new QCheckBox(caption, rights);
        // The size is read before the box is appended, so the names count from ChkDdc0.
        box->setObjectName(QStringLiteral("ChkDdc%1").arg(ddcRights_.size()));
        ddcRights_.append(box);
        rightsGrid->addWidget(box, 1, column++);
    }
    auto* declared = new QGroupBox(QStringLiteral(" Стандартные вычеты заявлены "), rights);
    auto* declaredLayout = new QHBoxLayout(declared);
    stanDdc_ = new QButtonGroup(this);
    for (const char* caption : {"Да", "Нет"}) {
        auto* button = new QRadioButton(QString::fromUtf8(caption), declared);
        button->setObjectName(QStringLiteral("RbStanDdc%1").arg(stanDdc_->buttons().size()));
        // The count is taken before the button joins the group, so "Да" gets the id 0 and "Нет"
        // the id 1. These ids are not the stored values: StanDdcIndex and StanDdcStored convert
        // between the two.
        stanDdc_->addButton(button, int(stanDdc_->buttons().size()));
        declaredLayout->addWidget(button);
    }
    rightsGrid->addWidget(declared, 2, 0, 1, 3);
    // The child boxes fill a row of their own, so the column count starts again.
    column = 0;
    // As with the rights above, the position of a caption is the bit of its box, here in ChildExp.
    for (const QString& caption : ChildDeductionCaptions()) {
        auto* box = new QCheckBox(caption, rights);
        box->setObjectName(QStringLiteral("ChkChild%1").arg(childExp_.size()));
        childExp_.append(box);
        rightsGrid->addWidget(box, 3, column++);
    }
    AddRow(rightsGrid, 4, 0, QStringLiteral("Кол-во детей"), FieldEdit(rights, "EChildCnt", "ChildCnt"));
    AddRow(rightsGrid, 4, 2, QStringLiteral("период действия вычета"),
           FieldEdit(rights, "EChildPeriod", "ChildPeriod"));
    AddRow(rightsGrid, 5, 0, QStringLiteral("Основание"), FieldEdit(rights, "EChildOsn", "ChildOsn"));
    auto* widow = new QLabel(QStringLiteral("Документы, подтвердающие статус вдовы (вдовца), одинокого родителя, "
                                            "опекуна или попечителя, разведенного\nсупруга, не получающего алименты:"),
                             rights);
    rightsGrid->addWidget(widow, 6, 0, 1, 4);
    rightsGrid->addWidget(FieldEdit(rights, "EWidowOsn", "WidowOsn"), 7, 0, 1, 4);
    rightsGrid->addWidget(
        new QLabel(QStringLiteral("Право на налоговые вычеты, предусмотренные в п. 2, 3 ст. 221 НК РФ"), rights), 8, 0,
        1, 4);
    AddRow(rightsGrid, 9, 0, QStringLiteral("вид вычета"), FieldEdit(rights, "EDdcOther", "DdcOther"));
    AddRow(rightsGrid, 9, 2, QStringLiteral("основание"), FieldEdit(rights, "EDdcOtherOsn", "DdcOtherOsn"));
    AddRow(rightsGrid, 10, 0,
           QStringLiteral("Номер уведомления, подтверждающего право на имущественный налоговый вычет"),
           FieldEdit(rights, "EInfNum", "InfNum"));
    AddRow(rightsGrid, 11, 0, QStringLiteral("Дата выдачи уведомления"), CardDate(rights, "EInfDate", "InfDate"));
    AddRow(rightsGrid, 12, 0, QStringLiteral("Код налогового органа, выдавшего уведомление"),
           FieldEdit(rights, "ECNO", "CNO"));
    for (int column : {1, 3})
        rightsGrid->setColumnStretch(column, 1);
    ddcLayout->addWidget(rights);
    ddcLayout->addStretch();
    SetPageControl(pages_);

    btnCert_ = new QPushButton(QStringLiteral("Создать справку"), PanelBtn());
    btnCert_->setObjectName(QStringLiteral("BtnCreateDoc"));
    btnCert_->setToolTip(QStringLiteral("Создать исходящую  справку"));
    connect(btnCert_, &QPushButton::clicked, this, &TCardForm::BtnCertificateClick);
    btnImport_ = new QPushButton(QStringLiteral("Из \"Вагебука\""), PanelBtn());
    btnImport_->setObjectName(QStringLiteral("BtnImport"));
    btnImport_->setToolTip(QStringLiteral("Добавить в карточку данные из \"Вагебука\""));
    // The person's disability certificates change the contribution rates;
    // they are kept with the card and entered from here, in every mode (only
    // shown while the card is).
    auto* invSprav = new QPushButton(QStringLiteral("Справки инвалидов"), PanelBtn());
    invSprav->setObjectName(QStringLiteral("BtnInvSprav"));
    // The card's own buttons stand before OK and Cancel, in this order.
    if (auto* buttons = qobject_cast<QHBoxLayout*>(PanelBtn()->layout())) {
        // Inserting at 0, 1 and 2 pushes the buttons already in the layout to the right and keeps
        // the order of the list.
        int at = 0;
        for (QPushButton* button : {invSprav, btnCert_, btnImport_})
            buttons->insertWidget(at++, button);
    }
    connect(btnImport_, &QPushButton::clicked, this, &TCardForm::BtnImportClick);
    auto* books = new QPushButton(QStringLiteral("Справочники"), PanelBtn());
    books->setObjectName(QStringLiteral("BtnRefs"));
    books->setToolTip(QStringLiteral("Справочники (доходы, скидки и расходы, вычеты)"));
    // Inserted at 0 after the other three, the books button ends up leftmost, before the
    // certificates of disability.
    if (auto* buttons = qobject_cast<QHBoxLayout*>(PanelBtn()->layout()))
        buttons->insertWidget(0, books);
    // Enter belongs to the editors, as on every card: no button of the card
    // answers it as the dialog's default, or Enter in a closed cell would
    // make a certificate of the card.
    for (QPushButton* button : {invSprav, btnCert_, btnImport_, books})
        button->setAutoDefault(false);
    booksMenu_ = new QMenu(this);
    booksMenu_->setObjectName(QStringLiteral("pmRefs"));
    booksMenu_->addAction(QStringLiteral("Виды доходов"), this, [this] { OpenBook(TIncIncRef::kNumber); })
        ->setObjectName(QStringLiteral("nIncRef"));
    booksMenu_->addAction(QStringLiteral("Виды вычетов"), this, [this] { OpenBook(TIncDedRef::kNumber); })
        ->setObjectName(QStringLiteral("nDedRef"));
    connect(books, &QPushButton::clicked, this, &TCardForm::ShowBooksMenu);
    // The key, the mode and the rights are read at the click, not here, because the form is built
    // before it shows a card. Changing the certificates needs both an editing mode and the right
    // to the cards.
    connect(invSprav, &QPushButton::clicked, this,
            [this] { ShowInvSprav(CardKey(), InModeSet(Mode(), TModeSet::Edit) && IncRights().CanCards(1), this); });

    // The list is bound with the source left by the card used before. The connection that
    // remembers a new choice is made only afterwards.
    BindMonthList(list_, RememberedSource());
    // The choice is offered to the next card, whatever this one shows.
    connect(CbSrcId(), &QComboBox::currentIndexChanged, this, [](int index) { RememberedSource() = index; });
    // QTabWidget reports a change when its first tab is added. Connected after the tabs are in
    // place, PageShown hears only later switches.
    connect(pages_, &QTabWidget::currentChanged, this, &TCardForm::PageShown);
    // editingFinished comes on Enter or loss of focus and not when code sets the text, so filling
    // the form does not start a search for duplicates.
    connect(eInn_, &QLineEdit::editingFinished, this, [this] { UniqueLeft(eInn_, true); });
    connect(eStNom_, &QLineEdit::editingFinished, this, [this] { UniqueLeft(eStNom_, false); });
    connect(eDocNum_, &QLineEdit::editingFinished, this, &TCardForm::DocNumLeft);
}

// One value serves all card windows for as long as the program runs. It is returned by reference
// so that the constructor's handler can assign to it.
int& TCardForm::RememberedSource()
{
    static int source = 0;
    return source;
}

// Gives null for an id without a button. BindControls uses the result untested, so StanDdcIndex
// has to return 0 or 1.
QRadioButton* TCardForm::StanDdcButton(int index) const
{
    return qobject_cast<QRadioButton*>(stanDdc_->button(index));
}

// All cards share one lock kind, whatever the record holds.
QString TCardForm::GetLockKind(TTableRec* rec) const
{
    Q_UNUSED(rec);
    return QStringLiteral("Налоговая карточка");
}

// Loads the whole form from the record. It also runs again after an import, so each step has to
// replace what an earlier run left, including in grids that already exist.
void TCardForm::BindControls()
{
    TTableRec* rec = GetRec();
    // Done before the base class binds the editors, so that they see empty values instead of
    // zeros. Stored cards keep their zeros.
    if (Mode() == kOpAdd)
        EmptyUnsetCodes(rec);
    TChildFormAvto::BindControls();
    BindPersonPanel(rec);
    StanDdcButton(StanDdcIndex(CardInt(rec, "StanDdc")))->setChecked(true);
    // Box number n shows bit n of the stored number; CheckAll packs the boxes again in the same
    // order.
    const int ddcRights = CardInt(rec, "DdcRights");
    for (int bit = 0; bit < ddcRights_.size(); ++bit)
        ddcRights_.at(bit)->setChecked(BitChecked(ddcRights, bit));
    const int childExp = CardInt(rec, "ChildExp");
    for (int bit = 0; bit < childExp_.size(); ++bit)
        childExp_.at(bit)->setChecked(BitChecked(childExp, bit));
    LoadMonthList();
    // Taken after the record is complete, this is the state against which WriteBackToPayroll
    // decides what the user has changed.
    KeepReadValues(rec);
    lReg_->setText(QStringLiteral("RUZ- ") + FormatPlaceCouName(CardInt(rec, "Place")));
    const bool editable = InModeSet(Mode(), TModeSet::Edit);
    // Grids made for an earlier mode must learn the present one before ShowMonthPages fills them
    // again.
    for (TChildCardGrid* grid : Grids())
        grid->Editable = editable;
    ShowMonthPages();
    // The debts belong to the income grid but are bound by card key, apart from the month list.
    // The pointer is null until the main income page has been opened.
    if (TGridIncBasic* income = IncomeBasicPage()) {
        income->SetDebtsEditable(editable);
        income->BindDebts(CardKey());
    }
}

// Returns only the grids made so far, so callers need no null tests. A page never shown has no
// grid and so no input to collect.
QList<TChildCardGrid*> TCardForm::Grids() const
{
    QList<TChildCardGrid*> grids;
    for (TChildCardGrid* grid : {income_, deductions_, incomeTax_})
        if (grid)
            grids.append(grid);
    grids.append(grids_.values());
    return grids;
}

// Null until the main income page has been shown, since qobject_cast passes a null pointer
// through.
TGridDeductBasic* TCardForm::DeductionPage() const
{
    return qobject_cast<TGridDeductBasic*>(deductions_);
}

TGridIncBasic* TCardForm::IncomeBasicPage() const
{
    return qobject_cast<TGridIncBasic*>(income_);
}

// Has the grids hand over what was typed before the list is stored; CheckAll calls it for this
// reason. Pages not yet shown leave list_ as it was loaded.
void TCardForm::KeepMonthPages()
{
    for (TChildCardGrid* grid : Grids())
        grid->SaveGrid();
}

// The opposite direction of KeepMonthPages: the existing grids are filled anew after list_ has
// been loaded. Grids made later fill themselves in PageShown.
void TCardForm::ShowMonthPages()
{
    for (TChildCardGrid* grid : Grids())
        grid->FillGrid();
}

// Makes the grids of a month page on its first showing and does nothing on later ones. Pages of
// other kinds pass through without effect.
void TCardForm::PageShown(int index)
{
    const bool editable = InModeSet(Mode(), TModeSet::Edit);
    // A new grid missed the last BindControls, so it gets here what existing grids got there: the
    // editing state and its content.
    const auto make = [&](TChildCardGrid* grid, const char* name) {
        grid->setObjectName(QString::fromLatin1(name));
        grid->Editable = editable;
        grid->FillGrid();
        return grid;
    };
    // The three grids of this page are made together, so testing income_ alone is enough.
    if (index == kPageMain && !income_) {
        // The typed pointer is kept beside income_ because the debts calls exist on TGridIncBasic
        // and not on the common grid type.
        auto* income = new TGridIncBasic(&list_, mainPages_);
        income_ = make(income, "GridIncBasic");
        income->SetDebtsEditable(editable);
        income->BindDebts(CardKey());
        mainPages_->addTab(income_, QStringLiteral("Доход"));
        deductions_ = make(new TGridDeductBasic(&list_, mainPages_), "GridDeductBasic");
        mainPages_->addTab(deductions_, QStringLiteral("Вычеты"));
        incomeTax_ = make(new TGridIncTax(&list_, mainPages_), "GridIncTax");
        mainPages_->addTab(incomeTax_, QStringLiteral("Налог"));
        return;
    }
    using TMaker = TChildCardGrid* (*)(TIncLst*, QWidget*);
    // The lambdas capture nothing, which lets them convert to plain function pointers and the
    // table stay static; the list and the parent are passed at the call.
    static const QMap<int, std::pair<TMaker, const char*>> makers{
        {kPageDividends, {[](TIncLst* l, QWidget* p) -> TChildCardGrid* { return new TGridDivid(l, p); }, "GridDivid"}},
        {kPageProfit, {[](TIncLst* l, QWidget* p) -> TChildCardGrid* { return new TGridProfit(l, p); }, "GridProfit"}},
        {kPageTax, {[](TIncLst* l, QWidget* p) -> TChildCardGrid* { return new TGridTaxItog(l, p); }, "GridTaxItog"}},
        {kPageProperty,
         {[](TIncLst* l, QWidget* p) -> TChildCardGrid* {
              return new TGridIncKinds(l, 0, kGroupSales, QStringLiteral("Код дохода"), TGridIncKinds::NoFooter, p);
          },
          "GridIncProp"}},
    };
    // Leaves for a page without a maker, such as the card's own fields, and for a page whose grid
    // exists. Without the second test each visit would add another grid.
    if (!makers.contains(index) || grids_.contains(index))
        return;
    QWidget* sheet = pages_->widget(index);
    TChildCardGrid* grid = makers.value(index).first(&list_, sheet);
    // Once in grids_, the grid takes part in saving, refilling and mode changes through Grids().
    grids_.insert(index, make(grid, makers.value(index).second));
    sheet->layout()->addWidget(grid);
}

// Warns when another card has the same INN or insurance number. The typed value stays in the
// editor whatever the answer; only the focus differs.
void TCardForm::UniqueLeft(TFldEdit* edit, bool inn)
{
    const QString value = edit->text().trimmed();
    // An empty number is no duplicate: more than one card may lack it.
    if (value.isEmpty())
        return;
    TLwQuery query;
    QString holder;
    try {
        // The card's own key goes along so that a saved card is not reported as its own duplicate,
        // and the year limits the search. On a database error the user sees it and may move on.
        holder = DuplicateCardHolder(query, inn ? TCardUnique::Inn : TCardUnique::StNom, value, Year(), CardKey());
    } catch (const std::exception& e) {
        ShowQueryError(e);
        return;
    }
    if (holder.isEmpty())
        return;
    const QString what = inn ? QStringLiteral("Такой ИНН") : QStringLiteral("Такой Страховой номер");
    // "Yes" accepts the shared number. Any other answer repeats the warning and brings the focus
    // back to the editor.
    if (Dialogs().MessageDlg(what + QStringLiteral(" уже используется у ") + holder + QStringLiteral(". Продолжить?"),
                             TMsgDlgType::Confirmation, mbYes | mbNo)
        == mrYes)
        return;
    ShowMessage(what + QStringLiteral(" уже используется."));
    edit->setFocus();
}

// An early check of the typed number against the document kind now in the record. CanSave repeats
// it, because the kind can still be changed after the number was left.
void TCardForm::DocNumLeft()
{
    TLwQuery query;
    try {
        if (DocNumFitsKind(query, eDocNum_->text().trimmed(), CardInt(GetRec(), "RefCode")))
            return;
    } catch (const std::exception& e) {
        ShowQueryError(e);
        return;
    }
    ShowMessage(QStringLiteral("Неверный формат"));
    eDocNum_->setFocus();
}

// Moves into the record what no bound editor writes there, then lets the base class check. CanSave
// and the write read the record, so they see old boxes and grids unless this has run.
bool TCardForm::CheckAll()
{
    TTableRec* rec = GetRec();
    // checkedId is -1 when no button is marked; qMax turns that into 0, the id of "Да".
    SetCardInt(rec, "StanDdc", StanDdcStored(qMax(stanDdc_->checkedId(), 0)));
    QList<bool> rights, children;
    for (QCheckBox* box : ddcRights_)
        rights.append(box->isChecked());
    for (QCheckBox* box : childExp_)
        children.append(box->isChecked());
    SetCardInt(rec, "DdcRights", BitsOf(rights));
    SetCardInt(rec, "ChildExp", BitsOf(children));
    KeepMonthPages();
    // The debts are not part of list_, so the income grid stores them by a call of its own.
    if (TGridIncBasic* income = IncomeBasicPage())
        income->SaveDebts();
    return TChildFormAvto::CheckAll();
}

// Decides whether the record may be written. Each refusal leads the user to the field concerned,
// and the checks stop at the first one.
bool TCardForm::CanSave()
{
    if (!TChildFormAvto::CanSave())
        return false;
    // A card being deleted need not have correct fields; otherwise a faulty one could not be
    // removed.
    if (Mode() == kOpDelete)
        return true;
    TTableRec* rec = GetRec();
    // Blanks alone do not count as a tab number.
    if (CardText(rec, "TabNum").trimmed().isEmpty()) {
        pages_->setCurrentIndex(kPageCard);
        spMain_->Look()->setFocus();
        return false;
    }
    // A wrong check number does not forbid saving. "Yes" means the user wants to correct it and
    // stops the save; with any other answer the card goes on to the next check.
    if (!CheckSnils(CardText(rec, "StNom"), true)
        && Dialogs().MessageDlg(
               QStringLiteral("Контрольное число Страхового номера не совпадает с расчитанным. Желаете исправить?"),
               TMsgDlgType::Confirmation, mbYes | mbNo, QStringLiteral("Ошибка в Страховом номере"))
               == mrYes) {
        pages_->setCurrentIndex(kPageCard);
        eStNom_->setFocus();
        return false;
    }
    TLwQuery query;
    bool fits = true;
    try {
        // Unlike on leaving the field, a failed query here refuses the save, since the number
        // could not be checked.
        fits = DocNumFitsKind(query, CardText(rec, "DocNum").trimmed(), CardInt(rec, "RefCode"));
    } catch (const std::exception& e) {
        ShowQueryError(e);
        return false;
    }
    if (!fits) {
        ShowMessage(QStringLiteral("Неверный формат"));
        pages_->setCurrentIndex(kPageCard);
        eDocNum_->setFocus();
        return false;
    }
    return true;
}

// True only for a new or copied card of a payroll place whose person is not linked to a book. A
// person chosen from a book has a MainCode and must not be entered there twice.
bool TCardForm::CreatesBookPerson() const
{
    return IncMainParams().IsZpPlace && (Mode() == kOpAdd || Mode() == kOpCopy) && CardInt(GetRec(), "MainCode") == 0;
}

// Wraps the base class's insert in a transaction so that the check of the card number and the
// insert stand or fall together.
bool TCardForm::InsertRec(TTableRec* rec)
{
    TLwDatabase* database = CurDatabase();
    // Without a record or a database there is nothing to wrap, and the base class deals with the
    // case.
    if (!rec || !database)
        return TChildFormAvto::InsertRec(rec);
    try {
        PgTransaction transaction(database->Connection());
        // The number may change here, so this has to come before the record is inserted. A false
        // result below leaves before Commit.
        KeepCardNumberFree(rec);
        if (!TChildFormAvto::InsertRec(rec))
            return false;
        transaction.Commit();
    } catch (const std::exception& e) {
        ShowQueryError(e);
        return false;
    }
    return true;
}

// Enters a new person in the book first, because the card needs the code of that entry in its own
// row.
void TCardForm::BeforeWriteRec(TTableRec* rec)
{
    if (!CreatesBookPerson())
        return;
    // The person becomes an entry of the book the panel stands on.
    const int book = spMain_->SprNum() == kFlatRefNumber ? kFlatRefNumber : kEmpRefNumber;
    TLwQuery query;
    // The code means something only together with its book, so MainCode and MainSpr are set as a
    // pair. The panel may have stood on no known book, in which case the employees are used.
    SetCardInt(rec, "MainCode", InsertBookPerson(query, book, CardPersonOf(query, rec)));
    SetCardInt(rec, "MainSpr", book);
}

bool TCardForm::WriteLines(int state, TTableRec* rec)
{
    // The month list and the payroll's copies go with the card or not at all.
    if (!list_.Save(CardKey()))
        return false;
    // Only a changed card writes back. For a new one, the person was either taken from the book or
    // has just been entered there by BeforeWriteRec.
    if (state == kOpChange && IncMainParams().IsZpPlace)
        WriteBackToPayroll(rec);
    return true;
}

void TCardForm::AfterWriteLines(TTableRec* rec)
{
    // A card that stays open compares its next save with what is written now.
    KeepReadValues(rec);
}

// Remembers the values that WriteBackToPayroll compares with. It runs after loading and after each
// successful write, or a second save would send the same changes again.
void TCardForm::KeepReadValues(const TTableRec* rec)
{
    readValues_.clear();
    // The birth date is listed apart from kBookColumns because it is written back by a different
    // call and under other conditions.
    QStringList columns{QStringLiteral("BirthDay")};
    for (const char* column : kBookColumns)
        columns << QString::fromLatin1(column);
    for (const QString& column : columns)
        if (const TFldRec* field = rec ? rec->FindField(column) : nullptr)
            readValues_.insert(column, field->GetValue());
}

// Carries changes of the person from the card to the payroll. Nothing is sent when the values
// equal those last read or written, so saving an untouched person does not overwrite the book.
void TCardForm::WriteBackToPayroll(TTableRec* rec)
{
    // A column missing from the record never counts as changed.
    const auto changed = [&](const QString& column) {
        const TFldRec* field = rec->FindField(column);
        return field && !VarEqual(field->GetValue(), readValues_.value(column));
    };
    TLwQuery query;
    const int mainCode = CardInt(rec, "MainCode");
    const int mainSpr = CardInt(rec, "MainSpr");
    bool personChanged = false;
    for (const char* column : kBookColumns)
        personChanged = personChanged || changed(QString::fromLatin1(column));
    // One changed column is enough to send the whole person: after a new phone number alone, the
    // names and the document go along too. This applies only to persons of book 3 with a known
    // code.
    if (personChanged && mainCode != 0 && mainSpr == 3) {
        UpdateBookEmployee(query, mainCode, CardPersonOf(query, rec));
    }
    const TFldRec* birthDay = rec->FindField(QStringLiteral("BirthDay"));
    // The birth date is sent for a person of whichever book the card names. An emptied date is not
    // sent, so clearing it on the card leaves the payroll's date as it was.
    if (mainCode != 0 && mainSpr != 0 && birthDay && !birthDay->IsNull() && changed(QStringLiteral("BirthDay")))
        UpdatePayrollBirthDay(query, mainSpr, mainCode, birthDay->GetAsDateTime());
}

void TCardForm::UpdateButtons()
{
    TChildFormAvto::UpdateButtons();
    // Importing needs a card that is already stored, because the import works by its key. The
    // button is hidden elsewhere and greyed for a person outside book 3; without a record CardInt
    // gives 0, which greys it too.
    btnImport_->setVisible(Mode() == kOpChange && IncMainParams().IsZpPlace);
    btnImport_->setEnabled(CardInt(GetRec(), "MainSpr") == 3);
    // The command is supplied from outside and may be unset; calling an empty function object
    // would throw.
    btnCert_->setEnabled(Mode() == kOpChange && bool(CardListHooks().CreateCertificate));
}

// The base class sets all controls by mode first and the exceptions follow. In the opposite order
// it could undo them.
void TCardForm::ApplyModeToControls()
{
    TChildFormAvto::ApplyModeToControls();
    // The post of a payroll employee is the payroll's to change.
    const bool payrollPost = Mode() == kOpChange && IncMainParams().IsZpPlace;
    // The casts give the two different editor classes one common type, which the braced list of
    // the loop needs.
    for (QWidget* editor : {static_cast<QWidget*>(ePostCode_), static_cast<QWidget*>(ePostDate_)})
        EnableControl(editor, !payrollPost && InModeSet(Mode(), TModeSet::Edit));
    // Whose card it is may be chosen only while a payroll place's card is new.
    EnableControl(spMain_->List(), IncMainParams().IsZpPlace && Mode() == kOpAdd);
}

void TCardForm::BindPersonPanel(TTableRec* rec)
{
    // A card that names no book yet is offered the employees (the first
    // book of the panel) rather than being written as of no book at all.
    if (spMain_->List()->count() == 0)
        spMain_->SetRefList({kEmpRefNumber, kFlatRefNumber});
    // Books the program does not know are never written into the card as
    // "no book": the panel then only shows the tab number.
    if (spMain_->List()->count() > 0) {
        // The book is written into the record before the panel is bound to it, so the panel starts
        // on the employees.
        if (rec && CardInt(rec, "MainSpr") == 0)
            SetCardInt(rec, "MainSpr", kEmpRefNumber);
        spMain_->SetTableRec(rec);
        CheckSelectPanelCodes({spMain_});
    }
    // Outside the payroll the book's shifr is no tab number: the card's own
    // is shown, as it is for a card whose person the book does not know.
    if ((!IncMainParams().IsZpPlace && Mode() != kOpAdd) || spMain_->Shifr().isEmpty())
        spMain_->SetValues(spMain_->SprNum(), spMain_->SprName(), spMain_->Code(), CardText(rec, "TabNum"),
                           spMain_->Name());
}

// Serves two events of the panel: with select set, the user asks to pick a person; otherwise the
// user has typed a tab number. Both end by writing to the references what the panel is to show.
bool TCardForm::SelectPerson(bool select, int sprNum, int& code, QString& shifr, QString& name)
{
    // The person of a stored card is not exchanged: in change mode the call reports success and
    // alters nothing.
    if (select)
        return Mode() == kOpChange || ChoosePerson(sprNum, code, shifr, name);
    TTableRec* rec = GetRec();
    const QString typed = shifr.trimmed();
    const QString current = CardText(rec, "TabNum");
    // An unchanged number needs no query; this also covers simply passing through the editor.
    if (typed == current)
        return true;
    bool used = false;
    // An emptied editor skips the search and the message and gets the card's present number back.
    if (!typed.isEmpty()) {
        try {
            TLwQuery query;
            used = TabNumInUse(query, typed, Year(), CardKey());
        } catch (const std::exception& e) {
            ShowQueryError(e);
            // A check that failed counts as "in use", so a number that could not be verified does
            // not enter the record.
            used = true;
        }
        if (!used) {
            if (TFldRec* field = rec->FindField(QStringLiteral("TabNum")))
                field->SetAsString(typed);
            // The panel gets the trimmed text, the same as the record now holds.
            shifr = typed;
            return true;
        }
        ShowMessage(QStringLiteral("Такой табельный номер уже используется."));
    }
    // The card keeps its number; the editor shows it again and keeps the focus.
    shifr = current;
    return true;
}

// Lets the user pick a person from the book and copies that person into the card. A false result
// leaves the card and the panel's values untouched, because the choice is kept in local variables
// until it has been checked.
bool TCardForm::ChoosePerson(int sprNum, int& code, QString& shifr, QString& name)
{
    TCustomRef* book = sprNum > 0 ? RefByNumber(sprNum) : nullptr;
    if (!book)
        return false;
    // Only persons without a card of the card's year are offered, for
    // choosing only; the book is given back as it was however the choice ends.
    const int access = book->GetAccess();
    const QString fixed = book->FixedWhere;
    // The book object is shared with other windows, so its filter and access are put back on each
    // way out, exceptions included. The guard holds copies, as the book's own values change right
    // after.
    const auto restore = qScopeGuard([book, access, fixed] {
        book->FixedWhere = fixed;
        book->SetAccess(access);
    });
    // The minimum only lowers the access: a user with less than viewing rights gains none here.
    book->SetAccess(std::min(access, int(TCustomRef::kAccessView)));
    QString where = fixed;
    // The new condition is joined to the filter the book already had, so its earlier limits stay
    // in force. For book 3 and year 2011 the subquery finds the persons with a card of that book
    // and year, and they are left out.
    AppendAnd(where, book->AliasPrefix() + book->ColumnName(QStringLiteral("code"))
                         + QStringLiteral(" NOT IN (SELECT MainCode FROM IncCards WHERE MainSpr=") + SqlInt(sprNum)
                         + QStringLiteral(" AND iYear=") + SqlInt(Year()) + u')');
    book->FixedWhere = where;
    QVariant chosen = code != 0 ? QVariant(code) : book->EmptyCode();
    QString chosenShifr = shifr;
    QString chosenName = name;
    // Filled by the callback with the record of the chosen entry. It has to remain readable until
    // CopyPerson is done with it.
    TTableRec* entry = nullptr;
    if (!book->Lookup(false, true, false, true, chosen, chosenShifr, chosenName,
                      [&entry](TTableRec& found) { entry = &found; })
        || VarIsBlank(chosen) || !entry)
        return false;
    // Asked again after the choice, since another user may have made a card for this person while
    // the list was open.
    if (!CheckNoCardInYear(chosen.toInt(), sprNum, Year()))
        return false;
    CopyPerson(*entry);
    SetPosted(true);
    code = chosen.toInt();
    // The panel shows the tab number just copied to the card, which need not equal the shifr the
    // lookup returned.
    shifr = CardText(GetRec(), "TabNum");
    name = chosenName.trimmed();
    return true;
}

// Takes the names and the tab number from a book entry. The two books name their columns
// differently, so the entry's own columns decide how it is read.
void TCardForm::CopyPerson(const TTableRec& entry)
{
    TTableRec* rec = GetRec();
    const auto text = [&entry](const char* column) {
        const TFldRec* field = entry.FindField(QString::fromLatin1(column));
        return field ? field->GetAsString().trimmed() : QString();
    };
    QString family, name, patronymic;
    // A book with a single full-name column has it split into three parts; other books keep the
    // parts separately.
    if (entry.FindField(QStringLiteral("FIO")))
        SplitFullName(text("FIO"), family, name, patronymic);
    else {
        family = text("family");
        name = text("Name");
        patronymic = text("Patronymic");
    }
    // The number comes from "tabnum" where the entry has such a column, even if it is empty there,
    // and otherwise from "NumCnt".
    const QString tabNum = entry.FindField(QStringLiteral("tabnum")) ? text("tabnum") : text("NumCnt");
    const std::pair<const char*, QString> values[] = {
        {"TabNum", tabNum}, {"iFamily", family}, {"iName", name}, {"iPatronymic", patronymic}};
    for (const auto& [column, value] : values)
        if (TFldRec* field = rec->FindField(QString::fromLatin1(column)))
            field->SetAsString(value);
    // The editors were bound earlier and do not follow a change of the record, so they are set as
    // well; if not, the old names would stay on the screen. The tab number is missing here because
    // the panel shows it through shifr.
    for (const auto& [editor, value] :
         {std::pair{"EFamily", family}, std::pair{"EName", name}, std::pair{"EPatronymic", patronymic}})
        if (auto* edit = findChild<QLineEdit*>(QString::fromLatin1(editor)))
            edit->setText(value);
}

void TCardForm::ShowBooksMenu()
{
    // popup returns at once and the chosen action runs later from the event loop.
    booksMenu_->popup(QCursor::pos());
}

void TCardForm::OpenBook(int number)
{
    // The books open as the main window's books menu opens them.
    if (auto* main = qobject_cast<TCustomMainForm*>(ApplicationMainForm()))
        main->OpenRefNumber(number);
}

void TCardForm::SetMode(int mode)
{
    TChildFormAvto::SetMode(mode);
    // A card being added has no certificates yet.
    const bool adding = mode == kOpAdd || mode == kOpCopy;
    // The tabs are hidden and not removed, because removal would shift the numbers of the
    // remaining tabs and break the page constants.
    pages_->setTabVisible(kPageDocsIn, !adding);
    pages_->setTabVisible(kPageDocsOut, !adding);
}

// Tells the framework which list to create for a page. Null stands for pages this form fills
// itself, in the constructor or in PageShown.
TPageFormClass TCardForm::PageFormClass(int index) const
{
    if (index == kPageReTax)
        return [](QWidget* owner) -> QWidget* { return new TGridReTax(owner); };
    // The certificate lists come from a hook, so that the card need not know their class. While
    // the hook is unset, these pages fall through to null.
    if ((index == kPageDocsIn || index == kPageDocsOut) && CardFormHooks().CertificatePage) {
        const int direction = index == kPageDocsIn ? 1 : 0;
        // The key and the direction (1 for incoming, 0 for outgoing) are copied into the function,
        // which therefore keeps the card it was asked for.
        const int card = CardKey();
        return [direction, card](QWidget* owner) -> QWidget* {
            return CardFormHooks().CertificatePage(owner, direction, card);
        };
    }
    return nullptr;
}

void TCardForm::SetupPageForm(QWidget* form, int index, TTableRec* rec, int mode)
{
    if (auto* list = qobject_cast<TGridCustomDataSet*>(form); list && index >= kPageReTax)
        list->DockToolBar(4);
    TChildFormAvto::SetupPageForm(form, index, rec, mode);
}

bool TCardForm::GetPageActions(QWidget* form, int index, TActionSet& ops, TTableRec* rec, int mode)
{
    const bool edit = TChildFormAvto::GetPageActions(form, index, ops, rec, mode);
    // Changed after the base class has filled the set, so that it cannot overrule this:
    // certificates are not copied from the card, but they can be printed.
    if (index == kPageDocsIn || index == kPageDocsOut) {
        ops.reset(kOpCopy);
        ops.set(kOpPrint);
    }
    return edit;
}

// Stores the open card without closing it, for commands that then work on the stored data. The
// card must already exist, since it is written as a change.
bool TCardForm::SaveForCommand()
{
    TTableRec* rec = GetRec();
    // The order is essential: CheckAll moves the controls into the record, CanSave judges the
    // record, and only then is it written. The first failure ends the chain.
    if (!rec || !CheckAll() || !CanSave() || !WriteRecAndLines(kOpChange, rec))
        return false;
    SetPosted(true);
    return true;
}

void TCardForm::BtnCertificateClick()
{
    // The hook is tested first, so that nothing is stored when no certificate can be made. The
    // save makes the user's latest input available to the certificate.
    if (!CardListHooks().CreateCertificate || !SaveForCommand())
        return;
    UpdateButtons();
    CardListHooks().CreateCertificate(CardKey(), Year());
    pages_->setCurrentIndex(kPageDocsOut);
    // Switching to the page does not reload a list that was shown before, so the new certificate
    // is fetched explicitly.
    RefreshPage(kPageDocsOut);
}

// Adds payroll data to the open card. The card is stored before the import and read again after
// it, so the user's input is not lost and the form shows the result.
void TCardForm::BtnImportClick()
{
    TTableRec* rec = GetRec();
    if (!SaveForCommand())
        return;
    if (!ImportCardFromPayroll(CardKey(), Year(), CardInt(rec, "MainSpr"), CardInt(rec, "MainCode")))
        return;
    // The import may have changed the card's row: read it anew.
    try {
        rec->Read();
    } catch (const std::exception& e) {
        // A failed reading is reported, but the form is still bound again, because the month
        // figures may have changed.
        ShowQueryError(e);
    }
    // Loads the month list, refills the grids and takes new comparison values, so imported data
    // does not count as the user's changes.
    BindControls();
    // A recalculation list not yet opened needs no refresh; it reads its data when it is made.
    if (ExistingPageForm(kPageReTax))
        RefreshPage(kPageReTax);
}

// One set of hooks for the whole program, made on first use. They start out unset, so
// PageFormClass tests before it offers a page.
TCardFormHooks& CardFormHooks()
{
    static TCardFormHooks hooks;
    return hooks;
}

// Lays out the address editors and registers them with address_, which joins them into one
// address. The table drives both the layout and the registration.
QGroupBox* TCardForm::BuildAddressBox(QWidget* page)
{
    auto* box = new QGroupBox(QStringLiteral("  Адрес  "), page);
    box->setObjectName(QStringLiteral("gbAddress"));
    auto* grid = new QGridLayout(box);
    address_ = new TKlAddress(this);
    struct TAddressField {
        const char* name;
        const char* field;
        const char* caption;
        int part; // TKlAddress::Part, -1 none
        int row;
        int column;
    };
    static const TAddressField fields[] = {
        {"ECntrCode", "CntrCode", "Код страны", TKlAddress::Country, 0, 0},
        {"EInd", "Ind", "Индекс", TKlAddress::PostIndex, 0, 2},
        {"ERegCode", "RegCode", "Код региона", TKlAddress::Region, 0, 4},
        {"ERajon", "Rajon", "Район", TKlAddress::District, 1, 0},
        {"ECity", "City", "Город", TKlAddress::City, 1, 2},
        {"ENasPunkt", "NasPunkt", "Нас. пункт", TKlAddress::Settlement, 1, 4},
        {"EStreet", "Street", "Улица", TKlAddress::Street, 2, 0},
        {"EBldNum", "BldNum", "Дом", TKlAddress::House, 2, 2},
        {"EKorpNum", "KorpNum", "Корпус", TKlAddress::Building, 2, 4},
        {"EAprNum", "AprNum", "Квартира", TKlAddress::Flat, 3, 0},
        {"EPhone", "Phone", "Телефон", -1, 3, 2},
        {"EPostAddress", "PostAddress", "Почтовый адрес", -1, 4, 0},
    };
    for (const TAddressField& field : fields) {
        TLwEditCustom* editor = nullptr;
        // The parts from Region to Street become lookups, the rest plain editors. The test relies
        // on these parts being consecutive in TKlAddress::Part; -1 falls outside the range.
        if (field.part >= TKlAddress::Region && field.part <= TKlAddress::Street) {
            editor = new TLwFldSqlLookup(box);
            editor->setMinimumWidth(100);
        } else
            editor = new TFldEdit(box);
        editor->setObjectName(QString::fromLatin1(field.name));
        editor->SetFieldName(QString::fromLatin1(field.field));
        if (field.part >= 0)
            address_->SetEditor(TKlAddress::Part(field.part), editor);
        // The postal address is the one composed from the other parts. Its editor spans the
        // columns 1 to 5 of its row, so it is placed here and skips AddRow.
        if (qstrcmp(field.field, "PostAddress") == 0) {
            address_->SetComposedEdit(editor);
            auto* label = new QLabel(QString::fromUtf8(field.caption), box);
            label->setBuddy(editor);
            grid->addWidget(label, field.row, field.column);
            grid->addWidget(editor, field.row, field.column + 1, 1, 5);
            continue;
        }
        AddRow(grid, field.row, field.column, QString::fromUtf8(field.caption), editor);
    }
    // Done after the loop, because the street's editor exists only then.
    if (auto* street = qobject_cast<TLwFldSqlLookup*>(address_->Editor(TKlAddress::Street)))
        address_->SetLinkedLookup(street);
    address_->OnHouseLookup = [this](QObject*, const QVariant& streetId) { HouseLookup(streetId); };
    for (int column : {1, 3, 5})
        grid->setColumnStretch(column, 1);
    address_->SetEnabled(true);
    return box;
}

// Fills in the post index once a house is known. The street goes both by its id and by the names
// typed, so a null id still leaves the names to search by.
void TCardForm::HouseLookup(const QVariant& streetId)
{
    const auto text = [this](TKlAddress::Part part) {
        TLwEditCustom* editor = address_->Editor(part);
        return editor ? editor->text().trimmed() : QString();
    };
    // The values are assigned by position, so their order has to follow the members of
    // TCardStreet.
    TCardStreet street{text(TKlAddress::Region), text(TKlAddress::District), text(TKlAddress::City),
                       text(TKlAddress::Settlement), text(TKlAddress::Street)};
    QString index;
    try {
        TLwQuery query;
        index =
            HousePostIndex(query, streetId.isNull() ? QString() : streetId.toString(), street, text(TKlAddress::House));
    } catch (const std::exception& e) {
        ShowQueryError(e);
        return;
    }
    // When nothing is found, an index typed by hand stays.
    if (index.isEmpty())
        return;
    TLwEditCustom* editor = address_->Editor(TKlAddress::PostIndex);
    editor->setText(index);
    // Setting the text from code does not count as finished editing, so the record gets the index
    // directly; otherwise it might be shown but not stored.
    if (TTableRec* rec = GetRec())
        if (TFldRec* field = rec->FindField(QStringLiteral("Ind")))
            field->SetAsString(index);
}
