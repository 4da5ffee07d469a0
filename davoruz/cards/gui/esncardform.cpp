/*
 * Builds the window of the social tax card and ties its two tabs to the record and to the month
 * list list_. The constructor lays out the controls and hands the tab widget to the base class;
 * PageFormClass supplies the form for each tab and SetupPageForm prepares it. Binding a record
 * loads the list before the tax grid is repainted from it, and WriteLines saves the list under the
 * card's key. The card tab is for reading only and is disabled again wherever the base class may
 * have enabled it.
 */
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

// A missing record and a missing field both give an empty string, so callers need no checks of
// their own.
QString EsnCardText(const TTableRec* rec, const char* name)
{
    const TFldRec* field = rec ? rec->FindField(QString::fromLatin1(name)) : nullptr;
    return field ? field->GetAsString().trimmed() : QString();
}

} // namespace

TEsnCardForm::TEsnCardForm(QWidget* parent)
    : TMonthCardForm(parent, "EsnCardForm", QStringLiteral("Карточка единого социального налога"), 980, 600)
{
    QVBoxLayout* layout = BodyLayout();

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Год"), Body()));
    eYear_ = FieldEdit(Body(), "EYear", "iYear");
    eYear_->Required = true;
    eYear_->setMaximumWidth(70);
    top->addWidget(eYear_);
    auto* tabNumLabel = new QLabel(QStringLiteral("Табельный номер"), Body());
    TFldEdit* tabNum = FieldEdit(Body(), "ETabNum", "TabNum");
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
    top->addWidget(MakeSourceChoice());
    layout->addLayout(top);

    auto* second = new QHBoxLayout;
    auto* regLabel = new QLabel(QStringLiteral("RUZ"), Body());
    QComboBox* branch = MakeBranchChoice();
    regLabel->setBuddy(branch);
    branch->setMinimumWidth(240);
    // The branch can be chosen only when the current branch is the head one; elsewhere the box
    // just shows its value.
    branch->setEnabled(CurCou() == GetHeadCouCode());
    second->addWidget(regLabel);
    second->addWidget(branch);
    second->addStretch();
    layout->addLayout(second);

    pages_ = new QTabWidget(Body());
    pages_->setObjectName(QStringLiteral("PageControl"));
    layout->addWidget(pages_, 1);
    auto* card = new QWidget(pages_);
    card->setObjectName(QStringLiteral("tsCard"));
    auto* tax = new QWidget(pages_);
    tax->setObjectName(QStringLiteral("tsTax"));
    // The order of these two calls fixes the tab indexes, and kPageCard and kPageTax must agree
    // with it.
    pages_->addTab(card, QStringLiteral("Карточка"));
    pages_->addTab(tax, QStringLiteral("Налог"));

    auto* cardLayout = new QVBoxLayout(card);
    auto* person = new QGroupBox(QStringLiteral(" Физическое лицо "), card);
    auto* personGrid = new QGridLayout(person);
    AddRow(personGrid, 0, 0, QStringLiteral("ИНН"), FieldEdit(person, "EInn", "Inn"));
    auto* sex = new TFldComboBox(person);
    sex->setObjectName(QStringLiteral("ESex"));
    sex->SetFieldName(QStringLiteral("Sex"));
    sex->SetIsNumeric(true);
    sex->SetChoiceList({QStringLiteral("Мужской;М;1"), QStringLiteral("Женский;Ж;2")});
    AddRow(personGrid, 0, 2, QStringLiteral("Пол"), sex);
    auto* docKind = new TLwFldRefLookup(person);
    docKind->setObjectName(QStringLiteral("ERefCode"));
    docKind->SetFieldName(QStringLiteral("RefCode"));
    docKind->SetSysNo(235);
    AddRow(personGrid, 1, 0, QStringLiteral("Код документа, удостоверяющего личность"), docKind);
    docKind->CreateDisplayLabel(160, true, 4);
    AddRow(personGrid, 1, 2, QStringLiteral("Серия, номер документа"), FieldEdit(person, "EDocNum", "DocNum"));
    auto* birthDay = new TDateEdit(person);
    birthDay->setObjectName(QStringLiteral("EBirthDay"));
    birthDay->SetFieldName(QStringLiteral("BirthDay"));
    AddRow(personGrid, 2, 0, QStringLiteral("Дата рождения"), birthDay);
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
        // Three parts to a row, each taking two grid columns. The fifth part, ECity, has at = 4
        // and so goes to row 1, column 2; the tenth starts row 3.
        AddRow(addressGrid, at / 3, at % 3 * 2, QString::fromUtf8(part.caption),
               FieldEdit(address, part.name, part.field));
        ++at;
    }
    // The odd columns share the spare width, while the even ones, where each pair starts, keep
    // their natural size.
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

    BindMonthList(list_, kSourceBoth);
}

TEsnCardForm::~TEsnCardForm() = default;

// Null as long as the tab's form has not been made, so callers must check the result.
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

// The list has to be loaded before ShowMonthPages, or the grid would repaint the values of the
// previous state.
void TEsnCardForm::BindControls()
{
    TChildFormAvto::BindControls();
    LoadMonthList();
    const TTableRec* rec = GetRec();
    QStringList names;
    // Empty parts are skipped before joining, so a record without iPatronymic gives two words and
    // no trailing space.
    for (const char* part : {"iFamily", "iName", "iPatronymic"})
        if (const QString name = EsnCardText(rec, part); !name.isEmpty())
            names << name;
    lFio_->setText(names.join(u' '));
    ShowMonthPages();
}

// The base class goes first because it sets the controls by mode; the two closures after it then
// hold in every mode.
void TEsnCardForm::ApplyModeToControls()
{
    TChildFormAvto::ApplyModeToControls();
    // The year is the card's for good; identity, address and certificates
    // are the tax card editor's.
    EnableControl(eYear_, false);
    // In Qt a disabled parent disables its children too, so this one call closes the identity and
    // address fields and the certificates' list.
    pages_->widget(kPageCard)->setEnabled(false);
}

// Returns a maker for the tab's form and creates nothing itself; an index other than these two
// gives null.
TPageFormClass TEsnCardForm::PageFormClass(int index) const
{
    if (index == kPageCard)
        return [](QWidget* owner) -> QWidget* { return new TGridInvSprav(owner); };
    if (index == kPageTax) {
        // The method is const but the grid takes a list it can change, hence the cast. The lambda
        // keeps the address of this form's own member, so the grid must not be used after the form
        // is gone.
        TEsnIncLst* list = const_cast<TEsnIncLst*>(&list_);
        return [list](QWidget* owner) -> QWidget* { return new TGridEsnTax(list, owner); };
    }
    return nullptr;
}

// On the card tab the base class's set of actions is replaced by viewing and sorting, while its
// return value is passed on unchanged.
bool TEsnCardForm::GetPageActions(QWidget* form, int index, TActionSet& ops, TTableRec* rec, int mode)
{
    const bool edit = TChildFormAvto::GetPageActions(form, index, ops, rec, mode);
    if (index == kPageCard)
        ops = ActionSetOf({kOpView, kOpSort});
    return edit;
}

// The tax grid is set up entirely here and skips the base class's setup: editing is allowed or not
// by the mode, then the grid is executed and activated. The certificates' list is made read-only
// before the base setup runs.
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

// Does nothing while the tax tab has no grid yet.
void TEsnCardForm::ShowMonthPages()
{
    if (TGridEsnTax* grid = TaxGrid())
        grid->Repaint();
}

// The month list is saved as a whole under the card's key, whatever the state and record passed
// in, and its result is returned to the caller.
bool TEsnCardForm::WriteLines(int state, TTableRec* rec)
{
    Q_UNUSED(state);
    Q_UNUSED(rec);
    return list_.Save(CardKey());
}
