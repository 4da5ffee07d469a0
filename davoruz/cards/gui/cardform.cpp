#include "davoruz/cards/gui/cardform.h"

#include "davoruz/cards/cardchecks.h"
#include "davoruz/cards/cardcreation.h"
#include "davoruz/cards/cardsql.h"
#include "davoruz/cards/gui/childcardgrid.h"
#include "davoruz/cards/payrollimport.h"
#include "davoruz/core/incarm.h"
#include "davoruz/core/inccatalogue.h"
#include "libmain/comp/dateedit.h"
#include "libmain/comp/listoperations.h"
#include "libmain/comp/lweditcustom.h"
#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "libmain/util/snilscheck.h"
#include "libmain/util/sqltext.h"
#include "payroll/refs/coubranches.h"
#include "platform/dialogs.h"
#include "platform/pg/pgconnection.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

enum CardPage { kPageCard, kPageDeductions, kPageMain, kPageDividends, kPageProperty };

TFldEdit* CardEdit(QWidget* parent, const char* name, const char* field)
{
    auto* edit = new TFldEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->SetFieldName(QString::fromLatin1(field));
    return edit;
}

TDateEdit* CardDate(QWidget* parent, const char* name, const char* field)
{
    auto* edit = new TDateEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->SetFieldName(QString::fromLatin1(field));
    return edit;
}

int CardInt(const TTableRec* rec, const char* name)
{
    const TFldRec* field = rec ? rec->FindField(QString::fromLatin1(name)) : nullptr;
    return field ? field->GetAsInteger() : 0;
}

QString CardText(const TTableRec* rec, const char* name)
{
    const TFldRec* field = rec ? rec->FindField(QString::fromLatin1(name)) : nullptr;
    return field ? field->GetAsString() : QString();
}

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
    LockCardNumbers(query);
    const int year = CardInt(rec, "iYear");
    const int number = CardInt(rec, "CardNum");
    if (number > 0
        && CardsScalarInt(query, {QStringLiteral("SELECT COUNT(*) FROM IncCards WHERE iYear=") + SqlInt(year)
                                  + QStringLiteral(" AND CardNum=") + SqlInt(number)})
               == 0)
        return;
    SetCardInt(rec, "CardNum", NextCardNum(query, year));
}

// Label and editor in a row of a grid layout.
void AddRow(QGridLayout* grid, int row, int column, const QString& caption, QWidget* editor)
{
    auto* label = new QLabel(caption, editor->parentWidget());
    label->setBuddy(editor);
    grid->addWidget(label, row, column);
    grid->addWidget(editor, row, column + 1);
}

} // namespace

TCardForm::TCardForm(QWidget* parent) : TChildFormAvto(parent)
{
    setObjectName(QStringLiteral("CardForm"));
    SetBaseCaption(QStringLiteral("Налоговая карточка"));
    LockEnabled = true;
    resize(900, 560);
    auto* layout = new QVBoxLayout(Body());

    auto* header = new QGridLayout;
    header->addWidget(new QLabel(QStringLiteral("№ карточки"), Body()), 0, 0);
    header->addWidget(CardEdit(Body(), "ECardNum", "CardNum"), 0, 1);
    header->addWidget(new QLabel(QStringLiteral("Год"), Body()), 0, 2);
    auto* year = CardEdit(Body(), "EYear", "iYear");
    year->setEnabled(false);
    header->addWidget(year, 0, 3);
    cbSrcId_ = new QComboBox(Body());
    cbSrcId_->setObjectName(QStringLiteral("cbSrcId"));
    cbSrcId_->addItems({QStringLiteral("Данные из вагебука"), QStringLiteral("Данные введенные вручную"),
                        QStringLiteral("Суммарные данные")});
    header->addWidget(cbSrcId_, 0, 4);
    lReg_ = new QLabel(QStringLiteral("RUZ"), Body());
    lReg_->setObjectName(QStringLiteral("LReg"));
    header->addWidget(lReg_, 0, 5);
    layout->addLayout(header);

    auto* person = new QGridLayout;
    eTabNum_ = CardEdit(Body(), "ETabNum", "TabNum");
    eFamily_ = CardEdit(Body(), "EFamily", "iFamily");
    eFamily_->Required = true;
    AddRow(person, 0, 0, QStringLiteral("Таб.№"), eTabNum_);
    AddRow(person, 0, 2, QStringLiteral("Фамилия"), eFamily_);
    AddRow(person, 0, 4, QStringLiteral("Имя"), CardEdit(Body(), "EName", "iName"));
    AddRow(person, 0, 6, QStringLiteral("Отчество"), CardEdit(Body(), "EPatronymic", "iPatronymic"));
    layout->addLayout(person);

    pages_ = new QTabWidget(Body());
    pages_->setObjectName(QStringLiteral("PageControl"));
    layout->addWidget(pages_, 1);

    auto* card = new QWidget(pages_);
    card->setObjectName(QStringLiteral("tsCard"));
    auto* cardGrid = new QGridLayout(card);
    eInn_ = CardEdit(card, "EInn", "Inn");
    eStNom_ = CardEdit(card, "EStNom", "StNom");
    eDocNum_ = CardEdit(card, "EDocNum", "DocNum");
    AddRow(cardGrid, 0, 0, QStringLiteral("ИНН"), eInn_);
    AddRow(cardGrid, 0, 2, QStringLiteral("Номер страхового свидетельства"), eStNom_);
    AddRow(cardGrid, 1, 0, QStringLiteral("Вид документа"), CardEdit(card, "ERefCode", "RefCode"));
    AddRow(cardGrid, 1, 2, QStringLiteral("Серия, номер"), eDocNum_);
    AddRow(cardGrid, 2, 0, QStringLiteral("Дата выдачи"), CardDate(card, "EDocDate", "DocDate"));
    AddRow(cardGrid, 2, 2, QStringLiteral("Кем выдан"), CardEdit(card, "EDocDistr", "DocDistr"));
    AddRow(cardGrid, 3, 0, QStringLiteral("Дата рождения"), CardDate(card, "EBirthDay", "BirthDay"));
    AddRow(cardGrid, 3, 2, QStringLiteral("Телефон"), CardEdit(card, "EPhone", "Phone"));
    AddRow(cardGrid, 4, 0, QStringLiteral("Индекс"), CardEdit(card, "EInd", "Ind"));
    AddRow(cardGrid, 4, 2, QStringLiteral("Город"), CardEdit(card, "ECity", "City"));
    AddRow(cardGrid, 5, 0, QStringLiteral("Улица"), CardEdit(card, "EStreet", "Street"));
    AddRow(cardGrid, 5, 2, QStringLiteral("Дом"), CardEdit(card, "EBldNum", "BldNum"));
    AddRow(cardGrid, 6, 0, QStringLiteral("Почтовый адрес"), CardEdit(card, "EPostAddress", "PostAddress"));
    cardGrid->setRowStretch(7, 1);
    pages_->addTab(card, QStringLiteral("Карточка"));

    auto* deductions = new QWidget(pages_);
    deductions->setObjectName(QStringLiteral("tsDeductions"));
    auto* ddcLayout = new QVBoxLayout(deductions);
    auto* rights = new QGroupBox(QStringLiteral(" Право на стандартные налоговые вычеты "), deductions);
    auto* rightsGrid = new QGridLayout(rights);
    AddRow(rightsGrid, 0, 0, QStringLiteral("Основание"), CardEdit(rights, "EDdcdOsn", "DdcdOsn"));
    int column = 0;
    for (const QString& caption : DeductionRightCaptions()) {
        auto* box = new QCheckBox(caption, rights);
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
        stanDdc_->addButton(button, int(stanDdc_->buttons().size()));
        declaredLayout->addWidget(button);
    }
    rightsGrid->addWidget(declared, 2, 0, 1, 3);
    column = 0;
    for (const QString& caption : ChildDeductionCaptions()) {
        auto* box = new QCheckBox(caption, rights);
        box->setObjectName(QStringLiteral("ChkChild%1").arg(childExp_.size()));
        childExp_.append(box);
        rightsGrid->addWidget(box, 3, column++);
    }
    AddRow(rightsGrid, 4, 0, QStringLiteral("Кол-во детей"), CardEdit(rights, "EChildCnt", "ChildCnt"));
    ddcLayout->addWidget(rights);
    ddcLayout->addStretch();
    pages_->addTab(deductions, QStringLiteral("Вычеты"));

    mainPages_ = new QTabWidget(pages_);
    mainPages_->setObjectName(QStringLiteral("tsMain"));
    pages_->addTab(mainPages_, QStringLiteral("Основной доход"));
    for (const char* caption : {"Дивиденды", "Имущество"}) {
        auto* holder = new QWidget(pages_);
        new QVBoxLayout(holder);
        holder->layout()->setContentsMargins(0, 0, 0, 0);
        pages_->addTab(holder, QString::fromUtf8(caption));
    }

    btnImport_ = new QPushButton(QStringLiteral("Из \"Вагебука\""), PanelBtn());
    btnImport_->setObjectName(QStringLiteral("BtnImport"));
    btnImport_->setToolTip(QStringLiteral("Добавить в карточку данные из \"Вагебука\""));
    if (auto* buttons = qobject_cast<QHBoxLayout*>(PanelBtn()->layout()))
        buttons->insertWidget(0, btnImport_);
    connect(btnImport_, &QPushButton::clicked, this, &TCardForm::BtnImportClick);

    cbSrcId_->setCurrentIndex(RememberedSource());
    list_.SourceMode = RememberedSource();
    list_.RegFilter = 0;
    list_.UserReg = CurCou();
    connect(cbSrcId_, &QComboBox::currentIndexChanged, this, &TCardForm::SourceChanged);
    connect(pages_, &QTabWidget::currentChanged, this, &TCardForm::PageShown);
    connect(eTabNum_, &QLineEdit::editingFinished, this, &TCardForm::TabNumLeft);
    connect(eInn_, &QLineEdit::editingFinished, this, [this] { UniqueLeft(eInn_, true); });
    connect(eStNom_, &QLineEdit::editingFinished, this, [this] { UniqueLeft(eStNom_, false); });
    connect(eDocNum_, &QLineEdit::editingFinished, this, &TCardForm::DocNumLeft);
}

int& TCardForm::RememberedSource()
{
    static int source = 0;
    return source;
}

QRadioButton* TCardForm::StanDdcButton(int index) const
{
    return qobject_cast<QRadioButton*>(stanDdc_->button(index));
}

int TCardForm::Year() const
{
    return CardInt(GetRec(), "iYear");
}

int TCardForm::CardKey() const
{
    return CardInt(GetRec(), "CardKey");
}

QString TCardForm::GetLockKind(TTableRec* rec) const
{
    Q_UNUSED(rec);
    return QStringLiteral("Налоговая карточка");
}

void TCardForm::BindControls()
{
    TChildFormAvto::BindControls();
    TTableRec* rec = GetRec();
    StanDdcButton(StanDdcIndex(CardInt(rec, "StanDdc")))->setChecked(true);
    const int ddcRights = CardInt(rec, "DdcRights");
    for (int bit = 0; bit < ddcRights_.size(); ++bit)
        ddcRights_.at(bit)->setChecked(BitChecked(ddcRights, bit));
    const int childExp = CardInt(rec, "ChildExp");
    for (int bit = 0; bit < childExp_.size(); ++bit)
        childExp_.at(bit)->setChecked(BitChecked(childExp, bit));
    const TIncMainPars& pars = IncMainParams();
    list_.MonthLimit = Year() == pars.Year && pars.Month >= 1 ? pars.Month : 12;
    list_.SetCard(CardKey());
    savedTabNum_ = CardText(rec, "TabNum");
    lReg_->setText(QStringLiteral("RUZ- ") + FormatCouName(CurCou()));
    for (TChildCardGrid* grid : Grids())
        grid->Editable = InModeSet(Mode(), TModeSet::Edit);
    RefreshGrids();
}

QList<TChildCardGrid*> TCardForm::Grids() const
{
    QList<TChildCardGrid*> grids;
    for (TChildCardGrid* grid : {income_, deductions_, dividends_, property_})
        if (grid)
            grids.append(grid);
    return grids;
}

void TCardForm::RefreshGrids()
{
    for (TChildCardGrid* grid : Grids())
        grid->FillGrid();
}

void TCardForm::PageShown(int index)
{
    const bool editable = InModeSet(Mode(), TModeSet::Edit);
    const auto make = [&](TChildCardGrid* grid) {
        grid->Editable = editable;
        grid->FillGrid();
        return grid;
    };
    if (index == kPageMain && !income_) {
        income_ =
            make(new TGridIncKinds(&list_, 0, kGroupBasicIncome, QStringLiteral("Код дохода"), false, mainPages_));
        income_->setObjectName(QStringLiteral("GridIncBasic"));
        mainPages_->addTab(income_, QStringLiteral("Доход"));
        deductions_ =
            make(new TGridIncKinds(&list_, 2, kGroupStdDeductions, QStringLiteral("Код вычета"), true, mainPages_));
        deductions_->setObjectName(QStringLiteral("GridDeductStd"));
        mainPages_->addTab(deductions_, QStringLiteral("Вычеты"));
    } else if (index == kPageDividends && !dividends_) {
        dividends_ = make(new TGridDivid(&list_, pages_->widget(index)));
        dividends_->setObjectName(QStringLiteral("GridDivid"));
        pages_->widget(index)->layout()->addWidget(dividends_);
    } else if (index == kPageProperty && !property_) {
        property_ =
            make(new TGridIncKinds(&list_, 0, kGroupSales, QStringLiteral("Код дохода"), false, pages_->widget(index)));
        property_->setObjectName(QStringLiteral("GridIncProp"));
        pages_->widget(index)->layout()->addWidget(property_);
    }
}

void TCardForm::SourceChanged(int index)
{
    RememberedSource() = index;
    if (list_.SourceMode == index)
        return;
    for (TChildCardGrid* grid : Grids())
        grid->SaveGrid();
    list_.SourceMode = index;
    RefreshGrids();
}

void TCardForm::TabNumLeft()
{
    const QString typed = eTabNum_->text().trimmed();
    if (typed == savedTabNum_)
        return;
    TLwQuery query;
    bool used = false;
    try {
        used = !typed.isEmpty() && TabNumInUse(query, typed, Year(), CardKey());
    } catch (const std::exception& e) {
        ShowQueryError(e);
        return;
    }
    if (used)
        ShowMessage(QStringLiteral("Такой табельный номер уже используется."));
    if (used || typed.isEmpty()) {
        eTabNum_->setText(savedTabNum_);
        eTabNum_->setFocus();
        return;
    }
    savedTabNum_ = typed;
}

void TCardForm::UniqueLeft(TFldEdit* edit, bool inn)
{
    const QString value = edit->text().trimmed();
    if (value.isEmpty())
        return;
    TLwQuery query;
    QString holder;
    try {
        holder = DuplicateCardHolder(query, inn ? TCardUnique::Inn : TCardUnique::StNom, value, Year(), CardKey());
    } catch (const std::exception& e) {
        ShowQueryError(e);
        return;
    }
    if (holder.isEmpty())
        return;
    const QString what = inn ? QStringLiteral("Такой ИНН") : QStringLiteral("Такой Страховой номер");
    if (Dialogs().MessageDlg(what + QStringLiteral(" уже используется у ") + holder + QStringLiteral(". Продолжить?"),
                             TMsgDlgType::Confirmation, mbYes | mbNo)
        == mrYes)
        return;
    ShowMessage(what + QStringLiteral(" уже используется."));
    edit->setFocus();
}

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

bool TCardForm::CheckAll()
{
    TTableRec* rec = GetRec();
    SetCardInt(rec, "StanDdc", StanDdcStored(qMax(stanDdc_->checkedId(), 0)));
    QList<bool> rights, children;
    for (QCheckBox* box : ddcRights_)
        rights.append(box->isChecked());
    for (QCheckBox* box : childExp_)
        children.append(box->isChecked());
    SetCardInt(rec, "DdcRights", BitsOf(rights));
    SetCardInt(rec, "ChildExp", BitsOf(children));
    for (TChildCardGrid* grid : Grids())
        grid->SaveGrid();
    return TChildFormAvto::CheckAll();
}

bool TCardForm::CanSave()
{
    if (!TChildFormAvto::CanSave())
        return false;
    if (Mode() == kOpDelete)
        return true;
    TTableRec* rec = GetRec();
    if (CardText(rec, "TabNum").trimmed().isEmpty()) {
        eTabNum_->setFocus();
        return false;
    }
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

bool TCardForm::CreatesBookPerson() const
{
    return IncMainParams().IsZpPlace && (Mode() == kOpAdd || Mode() == kOpCopy) && CardInt(GetRec(), "MainCode") == 0;
}

void TCardForm::UnlockRec(TTableRec* rec)
{
    // Inside the save's transaction the lock waits for its end.
    if (!deferUnlock_)
        TChildFormAvto::UnlockRec(rec);
}

bool TCardForm::InsertRec(TTableRec* rec)
{
    TLwDatabase* database = CurDatabase();
    if (!rec || !database)
        return TChildFormAvto::InsertRec(rec);
    try {
        PgTransaction transaction(database->Connection());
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

bool TCardForm::ApplyRec(int state, TTableRec* rec)
{
    if (InModeSet(state, TModeSet::Delete) || !rec)
        return TChildFormAvto::ApplyRec(state, rec);
    if (!WriteCardAndLines(state, rec))
        return false;
    TChildFormAvto::UnlockRec(rec);
    return true;
}

bool TCardForm::WriteCardAndLines(int state, TTableRec* rec)
{
    TLwDatabase* database = CurDatabase();
    if (!database)
        return false;
    bool written = false;
    const QString version = rec->RowVersion();
    // A rolled-back write leaves the row as it was: the record must not
    // take it for another user's change on the next try.
    const auto keep = [rec, version] {
        rec->RestoreRowVersion(version);
        return false;
    };
    try {
        PgTransaction transaction(database->Connection());
        if (CreatesBookPerson()) {
            TLwQuery query;
            TCardPerson person;
            person.TabNum = CardText(rec, "TabNum");
            person.Family = CardText(rec, "iFamily");
            person.Name = CardText(rec, "iName");
            person.Patronymic = CardText(rec, "iPatronymic");
            person.DocNum = CardText(rec, "DocNum");
            person.DocDistr = CardText(rec, "DocDistr");
            if (const TFldRec* date = rec->FindField(QStringLiteral("DocDate")))
                person.DocDate = date->GetAsDateTime();
            person.Phone = CardText(rec, "Phone");
            person.PostAddress = CardText(rec, "PostAddress");
            SetCardInt(rec, "MainCode", InsertBookEmployee(query, person));
            SetCardInt(rec, "MainSpr", 3);
        }
        deferUnlock_ = true;
        written = TChildFormAvto::ApplyRec(state, rec);
        deferUnlock_ = false;
        // The month list goes with the card or not at all.
        if (!written || !list_.Save(CardKey()))
            return keep();
        transaction.Commit();
    } catch (const std::exception& e) {
        deferUnlock_ = false;
        ShowQueryError(e);
        return keep();
    }
    return true;
}

void TCardForm::UpdateButtons()
{
    TChildFormAvto::UpdateButtons();
    btnImport_->setVisible(Mode() == kOpChange && IncMainParams().IsZpPlace);
    btnImport_->setEnabled(CardInt(GetRec(), "MainSpr") == 3);
}

void TCardForm::BtnImportClick()
{
    TTableRec* rec = GetRec();
    if (!rec || !CheckAll() || !CanSave() || !WriteCardAndLines(kOpChange, rec))
        return;
    SetPosted(true);
    if (!ImportCardFromPayroll(CardKey(), Year(), CardInt(rec, "MainSpr"), CardInt(rec, "MainCode")))
        return;
    list_.SetCard(CardKey());
    RefreshGrids();
}
