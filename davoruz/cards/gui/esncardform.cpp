#include "davoruz/cards/gui/esncardform.h"

#include "davoruz/cards/gui/gridesntax.h"
#include "davoruz/cards/gui/invsprav.h"
#include "davoruz/core/incarm.h"
#include "libmain/comp/dateedit.h"
#include "libmain/comp/fldcombobox.h"
#include "libmain/comp/lweditcustom.h"
#include "libmain/comp/lwfldreflookup.h"
#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/runquery.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "payroll/refs/coubranches.h"
#include "platform/pg/pgconnection.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

TFldEdit* EsnCardEdit(QWidget* parent, const char* name, const char* field)
{
    auto* edit = new TFldEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->SetFieldName(QString::fromLatin1(field));
    return edit;
}

void AddEsnCardRow(QGridLayout* grid, int row, int column, const QString& caption, QWidget* editor)
{
    auto* label = new QLabel(caption, editor->parentWidget());
    label->setBuddy(editor);
    grid->addWidget(label, row, column);
    grid->addWidget(editor, row, column + 1);
}

int EsnCardInt(const TTableRec* rec, const char* name)
{
    const TFldRec* field = rec ? rec->FindField(QString::fromLatin1(name)) : nullptr;
    return field ? field->GetAsInteger() : 0;
}

QString EsnCardText(const TTableRec* rec, const char* name)
{
    const TFldRec* field = rec ? rec->FindField(QString::fromLatin1(name)) : nullptr;
    return field ? field->GetAsString().trimmed() : QString();
}

} // namespace

TEsnCardForm::TEsnCardForm(QWidget* parent) : TIncCardForm(parent)
{
    setObjectName(QStringLiteral("EsnCardForm"));
    SetBaseCaption(QStringLiteral("Карточка единого социального налога"));
    LockEnabled = true;
    resize(980, 600);
    auto* layout = new QVBoxLayout(Body());

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Год"), Body()));
    eYear_ = EsnCardEdit(Body(), "EYear", "iYear");
    eYear_->Required = true;
    eYear_->setMaximumWidth(70);
    top->addWidget(eYear_);
    auto* tabNumLabel = new QLabel(QStringLiteral("Табельный номер"), Body());
    TFldEdit* tabNum = EsnCardEdit(Body(), "ETabNum", "TabNum");
    tabNum->Required = true;
    tabNum->setMaximumWidth(100);
    tabNumLabel->setBuddy(tabNum);
    top->addWidget(tabNumLabel);
    top->addWidget(tabNum);
    lFio_ = new QLabel(Body());
    lFio_->setObjectName(QStringLiteral("LFio"));
    QFont bold = lFio_->font();
    bold.setBold(true);
    lFio_->setFont(bold);
    top->addWidget(lFio_, 1);
    cbSrcId_ = new QComboBox(Body());
    cbSrcId_->setObjectName(QStringLiteral("cbSrcId"));
    cbSrcId_->addItems({QStringLiteral("Данные из вагебука"), QStringLiteral("Данные введенные вручную"),
                        QStringLiteral("Суммарные данные")});
    top->addWidget(cbSrcId_);
    layout->addLayout(top);

    auto* second = new QHBoxLayout;
    auto* regLabel = new QLabel(QStringLiteral("RUZ"), Body());
    eReg_ = new QComboBox(Body());
    eReg_->setObjectName(QStringLiteral("EReg"));
    regLabel->setBuddy(eReg_);
    // The branches the user may see, all of them first.
    for (const QString& line : CouLookupItems(0, 0, true, false, false))
        eReg_->addItem(line.section(u';', 0, 0), line.section(u';', 1).toInt());
    eReg_->setMinimumWidth(240);
    eReg_->setEnabled(CurCou() == GetHeadCouCode());
    second->addWidget(regLabel);
    second->addWidget(eReg_);
    second->addStretch();
    layout->addLayout(second);

    pages_ = new QTabWidget(Body());
    pages_->setObjectName(QStringLiteral("PageControl"));
    layout->addWidget(pages_, 1);
    auto* card = new QWidget(pages_);
    card->setObjectName(QStringLiteral("tsCard"));
    auto* tax = new QWidget(pages_);
    tax->setObjectName(QStringLiteral("tsTax"));
    pages_->addTab(card, QStringLiteral("Карточка"));
    pages_->addTab(tax, QStringLiteral("Налог"));

    auto* cardLayout = new QVBoxLayout(card);
    auto* person = new QGroupBox(QStringLiteral(" Физическое лицо "), card);
    auto* personGrid = new QGridLayout(person);
    AddEsnCardRow(personGrid, 0, 0, QStringLiteral("ИНН"), EsnCardEdit(person, "EInn", "Inn"));
    auto* sex = new TFldComboBox(person);
    sex->setObjectName(QStringLiteral("ESex"));
    sex->SetFieldName(QStringLiteral("Sex"));
    sex->SetIsNumeric(true);
    sex->SetChoiceList({QStringLiteral("Мужской;М;1"), QStringLiteral("Женский;Ж;2")});
    AddEsnCardRow(personGrid, 0, 2, QStringLiteral("Пол"), sex);
    auto* docKind = new TLwFldRefLookup(person);
    docKind->setObjectName(QStringLiteral("ERefCode"));
    docKind->SetFieldName(QStringLiteral("RefCode"));
    docKind->SetSysNo(235);
    AddEsnCardRow(personGrid, 1, 0, QStringLiteral("Код документа, удостоверяющего личность"), docKind);
    docKind->CreateDisplayLabel(160, true, 4);
    AddEsnCardRow(personGrid, 1, 2, QStringLiteral("Серия, номер документа"), EsnCardEdit(person, "EDocNum", "DocNum"));
    auto* birthDay = new TDateEdit(person);
    birthDay->setObjectName(QStringLiteral("EBirthDay"));
    birthDay->SetFieldName(QStringLiteral("BirthDay"));
    AddEsnCardRow(personGrid, 2, 0, QStringLiteral("Дата рождения"), birthDay);
    cardLayout->addWidget(person);

    auto* address = new QGroupBox(QStringLiteral(" Адрес "), card);
    auto* addressGrid = new QGridLayout(address);
    const struct {
        const char* name;
        const char* field;
        const char* caption;
    } parts[] = {
        {"ECntrCode", "CntrCode", "Код страны"},
        {"EInd", "Ind", "Индекс"},
        {"ERegCode", "RegCode", "Код региона"},
        {"ERajon", "Rajon", "Район"},
        {"ECity", "City", "Город"},
        {"ENasPunkt", "NasPunkt", "Нас. пункт"},
        {"EStreet", "Street", "Улица"},
        {"EBldNum", "BldNum", "Дом"},
        {"EKorpNum", "KorpNum", "Корпус"},
        {"EAprNum", "AprNum", "Квартира"},
    };
    int at = 0;
    for (const auto& part : parts) {
        AddEsnCardRow(addressGrid, at / 3, at % 3 * 2, QString::fromUtf8(part.caption),
                      EsnCardEdit(address, part.name, part.field));
        ++at;
    }
    for (int column : {1, 3, 5})
        addressGrid->setColumnStretch(column, 1);
    cardLayout->addWidget(address);
    auto* invCaption = new QLabel(QStringLiteral("Справки об инвалидности"), card);
    invCaption->setObjectName(QStringLiteral("pInvSprav"));
    invCaption->setFont(bold);
    cardLayout->addWidget(invCaption);
    // The certificates' list is the page's form, docked under the caption.
    SetPageControl(pages_);
    pages_->setCurrentIndex(kPageTax);

    cbSrcId_->setCurrentIndex(kSourceBoth);
    list_.SourceMode = kSourceBoth;
    list_.RegFilter = 0;
    list_.UserReg = CurCou();
    connect(cbSrcId_, &QComboBox::currentIndexChanged, this, &TEsnCardForm::SourceChanged);
    connect(eReg_, &QComboBox::currentIndexChanged, this, &TEsnCardForm::RegChanged);
}

TEsnCardForm::~TEsnCardForm() = default;

int TEsnCardForm::CardKey() const
{
    return EsnCardInt(GetRec(), "CardKey");
}

TGridEsnTax* TEsnCardForm::TaxGrid() const
{
    return qobject_cast<TGridEsnTax*>(ExistingPageForm(kPageTax));
}

TGridInvSprav* TEsnCardForm::InvSpravList() const
{
    return qobject_cast<TGridInvSprav*>(ExistingPageForm(kPageCard));
}

QString TEsnCardForm::GetLockKind(TTableRec*) const
{
    return QStringLiteral("Карточка ЕСН");
}

void TEsnCardForm::BindControls()
{
    TChildFormAvto::BindControls();
    const TTableRec* rec = GetRec();
    const TIncMainPars& pars = IncMainParams();
    list_.MonthLimit = EsnCardInt(rec, "iYear") == pars.Year && pars.Month >= 1 ? pars.Month : 12;
    list_.SetCard(CardKey());
    QStringList names;
    for (const char* part : {"iFamily", "iName", "iPatronymic"})
        if (const QString name = EsnCardText(rec, part); !name.isEmpty())
            names << name;
    lFio_->setText(names.join(u' '));
    RefreshTax();
}

void TEsnCardForm::ApplyModeToControls()
{
    TChildFormAvto::ApplyModeToControls();
    // The year is the card's for good; identity, address and certificates
    // are the tax card editor's.
    EnableControl(eYear_, false);
    pages_->widget(kPageCard)->setEnabled(false);
}

TPageFormClass TEsnCardForm::PageFormClass(int index) const
{
    if (index == kPageCard)
        return [](QWidget* owner) -> QWidget* { return new TGridInvSprav(owner); };
    if (index == kPageTax) {
        TEsnIncLst* list = const_cast<TEsnIncLst*>(&list_);
        return [list](QWidget* owner) -> QWidget* { return new TGridEsnTax(list, owner); };
    }
    return nullptr;
}

bool TEsnCardForm::GetPageActions(QWidget* form, int index, TActionSet& ops, TTableRec* rec, int mode)
{
    const bool edit = TChildFormAvto::GetPageActions(form, index, ops, rec, mode);
    if (index == kPageCard)
        ops = ActionSetOf({kOpView, kOpSort});
    return edit;
}

void TEsnCardForm::SetupPageForm(QWidget* form, int index, TTableRec* rec, int mode)
{
    if (auto* grid = qobject_cast<TGridEsnTax*>(form)) {
        grid->SetAllowEdit(InModeSet(mode, TModeSet::Edit));
        grid->Execute();
        grid->SetDataSetActive(true);
        return;
    }
    if (auto* certificates = qobject_cast<TGridInvSprav*>(form))
        certificates->SetEditable(false);
    TChildFormAvto::SetupPageForm(form, index, rec, mode);
    // Making the page's list enables its sheet: this one stays closed.
    pages_->widget(kPageCard)->setEnabled(false);
}

void TEsnCardForm::SourceChanged(int index)
{
    if (list_.SourceMode == index)
        return;
    list_.SourceMode = index;
    RefreshTax();
}

void TEsnCardForm::RegChanged(int index)
{
    const int code = eReg_->itemData(index).toInt();
    if (list_.RegFilter == code)
        return;
    list_.RegFilter = code;
    RefreshTax();
}

void TEsnCardForm::RefreshTax()
{
    if (TGridEsnTax* grid = TaxGrid())
        grid->Repaint();
}

bool TEsnCardForm::WriteLines(int state, TTableRec* rec)
{
    Q_UNUSED(state);
    Q_UNUSED(rec);
    return list_.Save(CardKey());
}
