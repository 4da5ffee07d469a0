/*
 * Leads a clerk through hiring an employee in seven wizard steps and writes the result at the end.
 * The constructor creates the employee and tax card records and a hiring object over them and the
 * order; bound controls edit these records directly, while values of plain controls reach the
 * hiring object through signal handlers and LeaveEmployee. On each step validateCurrentPage checks
 * the fields and calls the step's Leave method, if it has one. LeaveCard loads a template's
 * characteristics and tasks when the attributes behind them have changed, and initializePage then
 * refreshes the task grid. The methods share one query object, query_, so each has to finish with
 * it before the next use.
 */
#include "payroll/work/gui/formwizadmittance.h"

#include "libmain/arm/customarm.h"
#include "libmain/arm/virtualarm.h"
#include "libmain/comp/dateedit.h"
#include "libmain/comp/fldcombobox.h"
#include "libmain/comp/fldcontrols.h"
#include "libmain/comp/lweditcustom.h"
#include "libmain/comp/lwfldreflookup.h"
#include "libmain/comp/lwfldsqllookup.h"
#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/fldsrec.h"
#include "libmain/records/rechelpers.h"
#include "libmain/records/tablerec.h"
#include "libmain/settings/lwinifile.h"
#include "libmain/util/snilscheck.h"
#include "libmain/util/sqltext.h"
#include "payroll/core/zpcurrent.h"
#include "payroll/refs/gui/kladdress.h"
#include "payroll/refs/przqueries.h"
#include "payroll/refs/zptablerecs.h"
#include "payroll/work/gui/bookfield.h"
#include "payroll/work/gui/gridzdn.h"
#include "payroll/work/gui/przeditgrid.h"
#include "payroll/work/gui/wizardsteps.h"
#include "payroll/work/orderdocs.h"
#include "payroll/work/wgbkarm.h"
#include "platform/dialogs.h"
#include "platform/exception.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTableView>
#include <QVBoxLayout>
#include <QWizardPage>

namespace {

// The attributes whose change looks the template up again.
const QString kTemplateFields = QStringLiteral("Podr,Kat,GrpCode,VidOpl,Bud,BegDate");

// The field name only says what the control will edit; the record is attached later, by the
// BindControls loop at the end of the constructor.
template <class T>
T* BoundControl(QWidget* parent, const char* name, const char* field)
{
    auto* edit = new T(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->SetFieldName(QString::fromLatin1(field));
    return edit;
}

// A drop-down list of "text;value" lines. An integer field stores the
// line's number only from a numeric list: a list of texts has no number to
// store and would empty the field as the step is left.
TFldComboBox* Choice(QWidget* parent, const char* name, const char* field, const QStringList& items,
                     bool numeric = false)
{
    auto* box = BoundControl<TFldComboBox>(parent, name, field);
    box->SetIsNumeric(numeric);
    box->SetChoiceList(items);
    return box;
}

// The name must be a field of the record, because the result is used without a test.
int IntOfEmp(TTableRec& rec, const char* name)
{
    return rec.FieldByName(QString::fromLatin1(name))->GetAsInteger();
}

// Gives null when there is no arm or it is of another type; BuildCardPage then leaves out the
// account row.
TWgbkArm* WizardArmOrNull()
{
    return dynamic_cast<TWgbkArm*>(GetCustomArm());
}

} // namespace

TAdmZdnGrid::TAdmZdnGrid(TTableRec& emp, QWidget* parent) : TGridEmpZdn(parent), emp_(emp)
{}

// The base class presets the task first, so that the employee's values replace its own. They are
// read when the task is added, so a task added after a change on the card step gets the new
// department, category, group, pay system and budget.
void TAdmZdnGrid::PresetNewTask(TTableRec& task)
{
    TGridEmpZdn::PresetNewTask(task);
    for (const char* name : {"Podr", "Kat", "GrpCode", "VidOpl", "Bud"})
        task.FieldByName(QString::fromLatin1(name))->SetAsInteger(IntOfEmp(emp_, name));
    // With StartsWithCard a task begins on the employee's own begin date; otherwise the date left
    // by the base class stays.
    if (StartsWithCard)
        task.FieldByName(QStringLiteral("BegDate"))
            ->SetAsDateTime(emp_.FieldByName(QStringLiteral("BegDate"))->GetAsDateTime());
}

// The order of the work matters. The hiring object comes before the pages, because BuildPrzPage
// gives it its grid, and the pages come before the binding and SourceChanged, which use their
// controls.
TFormWizAdmittance::TFormWizAdmittance(TTableRec& order, QWidget* parent)
    : TOrderWizard(parent),
      order_(order),
      emp_(std::make_unique<TZpEmpRec>(order.DatabaseName())),
      card_(std::make_unique<TIncCardsRec>()),
      query_(std::make_unique<TLwQuery>(order.DatabaseName()))
{
    setObjectName(QStringLiteral("FormWizAdmittance"));
    setWindowTitle(QStringLiteral("Приказ о приеме на работу"));
    hiring_ = std::make_unique<TAdmittance>(order_, *emp_, *card_);
    TAdmittance& h = *hiring_;
    h.CalcMonth = ZpCurrent().CurCalcMY;
    h.Place = ZpCurrent().CurPlaceCode;
    // If the order's database is not a TLwDatabase, the hiring keeps the user code it was created
    // with.
    if (auto* database = dynamic_cast<TLwDatabase*>(order_.GetDatabase()))
        h.UserCode = database->UserCode();
    h.Roles = CurrentPrzRoles();
    TLwIniFile* settings = UserSettings();
    // The calendar and group that OrderWritten saved after the last hiring are passed as starting
    // values; 0 is used when there are no settings or nothing was saved.
    h.Start(settings ? settings->ReadInteger(SettingsSection(), QStringLiteral("LastCalendar"), 0) : 0,
            settings ? settings->ReadInteger(SettingsSection(), QStringLiteral("LastGroup"), 0) : 0,
            ZpMainSettings().Value(QStringLiteral("Гражданство (код страны) по умолчанию")));
    // LeaveCard compares the employee with this state to see whether the template has to be looked
    // up.
    saved_ = std::make_unique<TFldsRec>(*emp_);
    // Tasks left by an earlier order of this session are not this hiring's.
    gathered_.Clear(*query_);
    h.Gathered = &gathered_;

    setPage(StepOrder, BuildOrderPage());
    setPage(StepEmployee, BuildEmployeePage());
    setPage(StepTaxCard, BuildTaxCardPage());
    setPage(StepCard, BuildCardPage());
    setPage(StepPrz, BuildPrzPage());
    setPage(StepTasks, BuildTasksPage());
    setPage(StepFinish, BuildFinishPage());
    setStartId(StepOrder);
    // A page is bound to one record only: the order, the tax card or the employee. What another
    // record needs from it has to be copied by code, as LeaveOrder does with BegDate.
    for (int id : pageIds())
        BindControls(page(id), id == StepOrder ? &order_ : id == StepTaxCard ? card_.get() : emp_.get());
    address_->SetEnabled(true);
    // The source list reports only a choice made by the user, so the first state has to be set by
    // a direct call. It also fills the list of persons.
    SourceChanged();
    ShowCardNumber();
    NumberWizardSteps(*this);
}

// Defined in this file because a std::unique_ptr needs the complete type of what it deletes.
TFormWizAdmittance::~TFormWizAdmittance() = default;

// The constructor reads and OrderWritten writes under this name, so a change here loses the
// calendar and group already remembered.
QString TFormWizAdmittance::SettingsSection() const
{
    return QStringLiteral("FormWizAdmittance");
}

QWizardPage* TFormWizAdmittance::BuildOrderPage()
{
    QWizardPage* page = NewWizardPage(QStringLiteral("Общая информация"), "TabOrder");
    AddOrderFields(page);
    return page;
}

// Mixes controls bound to the employee with plain ones: source, personnel number, type, salary,
// grade, length of service and rank. BindControls does not carry the plain ones into a record, so
// each needs its handler or its line in LeaveEmployee.
QWizardPage* TFormWizAdmittance::BuildEmployeePage()
{
    QWizardPage* page = NewWizardPage(QStringLiteral("Сведения о работнике"), "TabEmp");
    auto* form = new QFormLayout(page);
    eSource_ = new QComboBox(page);
    eSource_->setObjectName(QStringLiteral("eSource"));
    eSource_->addItem(QStringLiteral("Сотрудники"), kAdmPersons);
    eSource_->addItem(QStringLiteral("Работники"), kAdmEmployees);
    connect(eSource_, &QComboBox::activated, this, [this] { SourceChanged(); });
    form->addRow(QStringLiteral("Источник"), eSource_);
    // The personnel number is typed or chosen from the source's rows.
    eTabNum_ = new QComboBox(page);
    eTabNum_->setObjectName(QStringLiteral("eTabNum"));
    eTabNum_->setEditable(true);
    // Typed text must not become a row of the list, because PersonChosen tells a listed number
    // from a new one by searching the rows.
    eTabNum_->setInsertPolicy(QComboBox::NoInsert);
    // Picking a row and leaving the editor both lead to PersonChosen, so it has to cope with being
    // called twice for one choice.
    connect(eTabNum_, &QComboBox::activated, this, [this] { PersonChosen(); });
    connect(eTabNum_->lineEdit(), &QLineEdit::editingFinished, this, [this] { PersonChosen(); });
    form->addRow(QStringLiteral("Таб.№"), eTabNum_);
    auto* fio = BoundControl<TFldEdit>(page, "eFio", "Fio");
    fio->Required = true;
    fio->setReadOnly(true);
    form->addRow(QStringLiteral("Ф.И.О."), fio);
    form->addRow(QStringLiteral("Пол"),
                 Choice(page, "eSex", "Sex", {QStringLiteral("Мужской;М"), QStringLiteral("Женский;Ж")}));
    auto* begDate = BoundControl<TDateEdit>(page, "eEmpBegDate", "BegDate");
    begDate->Required = true;
    form->addRow(QStringLiteral("Прием на работу"), begDate);
    eBirthDay_ = BoundControl<TDateEdit>(page, "eBirthDay", "BirthDay");
    form->addRow(QStringLiteral("Дата рождения"), eBirthDay_);
    eType_ = new QComboBox(page);
    eType_->setObjectName(QStringLiteral("eType"));
    eType_->addItem(QStringLiteral("Аттестованные"), 0);
    eType_->addItem(QStringLiteral("Вольнонаемные"), 1);
    // Connected after the items are added, so filling the list does not call TypeChanged. The
    // first item has the value 0, which agrees with the rank row being visible from the start.
    connect(eType_, &QComboBox::currentIndexChanged, this, [this] { TypeChanged(); });
    form->addRow(QStringLiteral("Тип"), eType_);
    eFlgMain_ = Choice(page, "eFlgMain", "FlgMain", {QStringLiteral("Нет;0"), QStringLiteral("Да;1")}, true);
    form->addRow(QStringLiteral("Главная карточка"), eFlgMain_);
    eSalary_ = new QLineEdit(page);
    eSalary_->setObjectName(QStringLiteral("eOklad"));
    form->addRow(QStringLiteral("Оклад"), eSalary_);
    eGrade_ = new QLineEdit(page);
    eGrade_->setObjectName(QStringLiteral("eRazr"));
    form->addRow(QStringLiteral("Разряд"), eGrade_);
    auto* kat = NewBookField(page, "eKat", "Kat", 212);
    kat->Required = true;
    form->addRow(QStringLiteral("Категория"), kat);
    auto* service = new QWidget(page);
    auto* serviceRow = new QHBoxLayout(service);
    serviceRow->setContentsMargins(0, 0, 0, 0);
    eService_ = new QLineEdit(service);
    eService_->setObjectName(QStringLiteral("eYMD"));
    // The mask has two places each for years, months and days; LeaveEmployee decides by the digits
    // whether a length was typed at all.
    eService_->setInputMask(QStringLiteral("99л 99м 99д;_"));
    eServiceDate_ = new TDateEdit(service);
    eServiceDate_->setObjectName(QStringLiteral("eYMDDate"));
    serviceRow->addWidget(eService_);
    serviceRow->addWidget(new QLabel(QStringLiteral("на дату"), service));
    serviceRow->addWidget(eServiceDate_);
    form->addRow(QStringLiteral("Выслуга"), service);
    pRank_ = new QWidget(page);
    pRank_->setObjectName(QStringLiteral("pRank"));
    auto* rankRow = new QHBoxLayout(pRank_);
    rankRow->setContentsMargins(0, 0, 0, 0);
    eRank_ = new QLineEdit(pRank_);
    eRank_->setObjectName(QStringLiteral("eRank"));
    lRank_ = new QLabel(pRank_);
    lRank_->setObjectName(QStringLiteral("lRank"));
    rankRow->addWidget(eRank_);
    rankRow->addWidget(lRank_, 1);
    connect(eRank_, &QLineEdit::editingFinished, this, [this] { RankChanged(); });
    form->addRow(QStringLiteral("Звание"), pRank_);
    return page;
}

QWizardPage* TFormWizAdmittance::BuildTaxCardPage()
{
    QWizardPage* page = NewWizardPage(QStringLiteral("Для налоговой карточки"), "TabCard");
    auto* layout = new QVBoxLayout(page);
    auto* head = new QFormLayout;
    auto* cardNum = BoundControl<TFldEdit>(page, "eCardNum", "CardNum");
    // The number is taken when the hiring is written, so that two clerks
    // never get the same one; the one shown is the next free now.
    cardNum->setReadOnly(true);
    cardNum->setToolTip(QStringLiteral("Номер присваивается при записи"));
    head->addRow(QStringLiteral("Регистрационный №"), cardNum);
    auto* year = BoundControl<TFldEdit>(page, "eYear", "iYear");
    year->setEnabled(false);
    head->addRow(QStringLiteral("Год"), year);
    head->addRow(QStringLiteral("ИНН"), BoundControl<TFldEdit>(page, "eInn", "Inn"));
    eStNom_ = BoundControl<TFldEdit>(page, "eStNom", "StNom");
    head->addRow(QStringLiteral("№ страх.свидетельства"), eStNom_);
    layout->addLayout(head);
    const auto group = [page, layout](const QString& title, const char* name) {
        auto* box = new QGroupBox(title, page);
        box->setObjectName(QString::fromLatin1(name));
        layout->addWidget(box);
        return new QFormLayout(box);
    };
    QFormLayout* doc = group(QStringLiteral("Документ, удостоверяющий личность"), "GrDoc");
    doc->addRow(QStringLiteral("Серия, номер"), BoundControl<TFldEdit>(page, "eDocNum", "DocNum"));
    doc->addRow(QStringLiteral("Дата выдачи"), BoundControl<TDateEdit>(page, "eDocDate", "DocDate"));
    doc->addRow(QStringLiteral("Кем выдан"), BoundControl<TFldEdit>(page, "eDocDistr", "DocDistr"));
    doc->addRow(QStringLiteral("Вид документа"), NewBookField(page, "eRefCode", "RefCode", 235));
    QFormLayout* address = group(QStringLiteral("Адрес"), "GrAddress");
    // The region, district, city, settlement and street are looked up in the
    // address classifier, each limited by the parts above it; the postal
    // address is composed of the parts.
    const struct {
        const char* caption;
        const char* name;
        const char* field;
        TKlAddress::Part part;
    } lines[] = {{"Код страны", "eCntrCode", "CntrCode", TKlAddress::Country},
                 {"Индекс", "eInd", "Ind", TKlAddress::PostIndex},
                 {"Код региона", "eRegCode", "RegCode", TKlAddress::Region},
                 {"Район", "eRajon", "Rajon", TKlAddress::District},
                 {"Город", "eCity", "City", TKlAddress::City},
                 {"Нас. пункт", "eNasPunkt", "NasPunkt", TKlAddress::Settlement},
                 {"Улица", "eStreet", "Street", TKlAddress::Street},
                 {"Дом", "eBldNum", "BldNum", TKlAddress::House},
                 {"Корпус", "eKorpNum", "KorpNum", TKlAddress::Building},
                 {"Квартира", "eAprNum", "AprNum", TKlAddress::Flat}};
    address_ = std::make_unique<TKlAddress>();
    for (const auto& line : lines) {
        // The test relies on the Part values from Region to Street standing together, with no
        // other part between them. These five get a lookup editor; the country, postal index,
        // house, building and flat get a plain one.
        const bool lookup = line.part >= TKlAddress::Region && line.part <= TKlAddress::Street;
        TLwEditCustom* editor = lookup
                                    ? BoundControl<TLwFldSqlLookup>(page, line.name, line.field)
                                    : static_cast<TLwEditCustom*>(BoundControl<TFldEdit>(page, line.name, line.field));
        address_->SetEditor(line.part, editor);
        address->addRow(QString::fromUtf8(line.caption), editor);
    }
    auto* postAddress = BoundControl<TFldEdit>(page, "ePostAddress", "PostAddress");
    address_->SetComposedEdit(postAddress);
    address->addRow(QStringLiteral("Почтовый адрес"), postAddress);
    address->addRow(QStringLiteral("Телефон"), BoundControl<TFldEdit>(page, "ePhone", "Phone"));
    QFormLayout* status = group(QStringLiteral("Статус"), "GrStatus");
    status->addRow(QStringLiteral("Гражданство (код страны)"),
                   BoundControl<TFldEdit>(page, "eCountryCode", "CountryCode"));
    // Status is stored as a number, 1 for "Резидент" and 2 for "Нерезидент", so the list has to be
    // numeric.
    status->addRow(
        QStringLiteral("Статус"),
        Choice(page, "eStatus", "Status", {QStringLiteral("Резидент;1"), QStringLiteral("Нерезидент;2")}, true));
    status->addRow(QStringLiteral("Документ, подтверждающий статус"),
                   BoundControl<TFldEdit>(page, "eStatusDoc", "StatusDoc"));
    return page;
}

// The department, group, budget and pay system asked here are among kTemplateFields, so changing
// one of them makes LeaveCard look for the template again.
QWizardPage* TFormWizAdmittance::BuildCardPage()
{
    QWizardPage* page = NewWizardPage(QStringLiteral("Карточка работника"), "TabEmpCard");
    auto* form = new QFormLayout(page);
    AddBookRows(form, page,
                {{"Подразделение", "ePodr", "Podr", 10, true},
                 {"Группа", "eGrpCode", "GrpCode", 213, true},
                 {"Бюджет", "eBud", "Bud", 31, true},
                 {"Календарь", "eClndr", "Clndr", 242, true},
                 {"Должность", "ePostCode", "PostCode", 236, false},
                 {"Система оплаты", "eVidOpl", "VidOpl", 211, false}});
    TWgbkArm* arm = WizardArmOrNull();
    if (arm && arm->HasEmpAccount())
        form->addRow(QStringLiteral("Лицевой счет"), BoundControl<TFldEdit>(page, "eAccount", "Account"));
    return page;
}

QWizardPage* TFormWizAdmittance::BuildPrzPage()
{
    QWizardPage* page = NewWizardPage(QStringLiteral("Дополнительные характеристики"), "TabPrz");
    auto* layout = new QVBoxLayout(page);
    przView_ = new QTableView(page);
    przView_->setObjectName(QStringLiteral("GridPrz"));
    layout->addWidget(przView_);
    // Only the characteristics a new employee does not have yet: all of them.
    przGrid_ = std::make_unique<TPrzEditGrid>(TPrzEditRows::kInsert, this);
    przGrid_->Attach(przView_);
    // The hiring gets a plain pointer while the wizard keeps the ownership, so the grid has to
    // live until the hiring is written.
    hiring_->Characteristics = przGrid_.get();
    return page;
}

QWizardPage* TFormWizAdmittance::BuildTasksPage()
{
    QWizardPage* page = NewWizardPage(QStringLiteral("Задания"), "TabZdn");
    auto* layout = new QVBoxLayout(page);
    tasks_ = new TAdmZdnGrid(*emp_, page);
    // Makes the grid a plain child widget, so that it sits inside the page instead of opening as a
    // window of its own.
    tasks_->setWindowFlags(Qt::Widget);
    // The hiring object points at the same gathered_, so the grid, the template's tasks and the
    // final write all work on one set of tasks.
    tasks_->UseSessionTasks(gathered_);
    tasks_->NewEmployee = true;
    // The employee has no key until the hiring is written: the gathered
    // tasks wait under key 0.
    tasks_->SetMasterValue(0);
    layout->addWidget(tasks_);
    return page;
}

QWizardPage* TFormWizAdmittance::BuildFinishPage()
{
    return NewFinishPage(QStringLiteral("Добавление работника в базу"),
                         QStringLiteral("Можно добавлять работника в базу"));
}

void TFormWizAdmittance::initializePage(int id)
{
    QWizard::initializePage(id);
    if (id == StepTasks) {
        tasks_->NewOrdCode = 0;
        // The grid is opened on the first visit and again after LeaveCard has marked the tasks
        // stale. Coming back without such a change keeps the rows as they are.
        if (tasksStale_ || !tasks_->GetDataSet() || !tasks_->GetDataSet()->Active()) {
            tasks_->Execute();
            tasks_->Reopen();
            tasksStale_ = false;
        }
    }
}

// QWizard calls this before it leaves a step forward, and false keeps the user where he is. The
// field check comes first, so a Leave method runs only after the controls of its page have passed.
// The steps for characteristics, tasks and the finish have no further check here.
bool TFormWizAdmittance::validateCurrentPage()
{
    // Only what the user can reach on this step is checked.
    if (!ValidateFieldControls(currentPage()))
        return false;
    switch (currentId()) {
    case StepOrder:
        return LeaveOrder();
    case StepEmployee:
        return LeaveEmployee();
    case StepTaxCard:
        return LeaveTaxCard();
    case StepCard:
        return LeaveCard();
    default:
        return true;
    }
}

// The order's begin date becomes that of the employee and of the tax card. Passing the step again
// copies it again, over a date edited on the employee step. As BegDate is one of kTemplateFields,
// a changed date also makes LeaveCard renew the template's lines and tasks.
bool TFormWizAdmittance::LeaveOrder()
{
    const TDateTime begin = order_.FieldByName(QStringLiteral("BegDate"))->GetAsDateTime();
    card_->FieldByName(QStringLiteral("BegDate"))->SetAsDateTime(begin);
    emp_->FieldByName(QStringLiteral("BegDate"))->SetAsDateTime(begin);
    emp_->FieldByName(QStringLiteral("IsEmpty"))->SetAsInteger(0);
    NumberWizardSteps(*this);
    return true;
}

bool TFormWizAdmittance::LeaveEmployee()
{
    // SourceChanged sets MainCode to 0, so a step with no person chosen, or with a typed number
    // that matched nobody, stops here.
    if (IntOfEmp(*emp_, "MainCode") == 0) {
        eTabNum_->setFocus();
        ShowWarning(QStringLiteral("Обязательный ввод!\r\nТаб.№"));
        return false;
    }
    try {
        // The hiring may refuse the person with a text of its own; an error while asking the
        // database stops the step too, so nobody passes unchecked.
        const QString refusal = hiring_->Refusal(*query_);
        if (!refusal.isEmpty()) {
            eTabNum_->setFocus();
            ShowWarning(refusal);
            return false;
        }
    } catch (const std::exception& e) {
        ShowQueryError(e);
        return false;
    }
    const QString service = eService_->text();
    // Zeros do not count as a length: "00л 00м 00д" has no digit from 1 to 9 and gives an empty
    // start date, while five years with blank months and days does count.
    const bool typed = service.contains(QRegularExpression(QStringLiteral("[1-9]")));
    try {
        // The date is taken first and emptied again when no length was typed, so the hiring does
        // not keep a date without a length.
        hiring_->ServiceAt = eServiceDate_->Date();
        hiring_->ServiceStart = typed ? ServiceStartDate(service, true, eServiceDate_->Date()) : TDateTime();
        if (!typed)
            hiring_->ServiceAt = TDateTime();
    } catch (const Exception& e) {
        eService_->setFocus();
        ShowError(e.Message());
        return false;
    }
    hiring_->EmpType = eType_->currentData().toInt();
    // Type 1, "Вольнонаемные", cannot go on without a date of birth; for type 0 it may stay empty.
    if (hiring_->EmpType == 1 && emp_->FieldByName(QStringLiteral("BirthDay"))->GetAsDateTime().IsZero()) {
        ShowWarning(QStringLiteral("Обязательная дата"));
        eBirthDay_->setFocus();
        return false;
    }
    // Both are handed over as typed, and they must be set before ValueRefusal is asked about them.
    hiring_->Salary = eSalary_->text();
    hiring_->Grade = eGrade_->text();
    // A value the hiring would not keep is not taken silently.
    const auto [refusal, editor] = hiring_->ValueRefusal();
    if (!refusal.isEmpty()) {
        // ValueRefusal names the editor by its object name, so the names given in
        // BuildEmployeePage must agree with it. If no widget has that name, the message still
        // appears and only the focus stays where it was.
        if (auto* field = findChild<QWidget*>(editor))
            field->setFocus();
        ShowWarning(refusal);
        return false;
    }
    return true;
}

bool TFormWizAdmittance::LeaveTaxCard()
{
    // A wrong control number does not forbid the step: the clerk is asked, and "Нет" goes on with
    // the number as typed. For the employees source the check is skipped, because SourceChanged
    // disables the field and the clerk could not correct it.
    if (hiring_->Source != kAdmEmployees
        && !CheckSnils(card_->FieldByName(QStringLiteral("StNom"))->GetAsString(), true)
        && Dialogs().MessageDlg(QStringLiteral("Контрольное число Страхового номера не совпадает с расчитанным. "
                                               "Желаете исправить?"),
                                TMsgDlgType::Confirmation, mbYes | mbNo, QStringLiteral("Ошибка в Страховом номере"))
               == mrYes) {
        eStNom_->setFocus();
        return false;
    }
    hiring_->CopyToCard();
    return true;
}

// The template is looked up again only when one of kTemplateFields differs from saved_. Otherwise
// the step ends at once, and the characteristics and tasks the clerk has edited stay as they are.
bool TFormWizAdmittance::LeaveCard()
{
    hiring_->CopyToCard();
    if (RecordsDiffer(*emp_, *saved_, kTemplateFields, true) == 0)
        return true;
    try {
        // Department, category, pay system and group select the template. The budget and begin
        // date are not passed to the search, yet a change of them also gets here, since the lines
        // and tasks are filled from the whole employee record.
        templateId_ = FindOrderTemplate(*query_, kDocAdmittance, IntOfEmp(*emp_, "Podr"), IntOfEmp(*emp_, "Kat"),
                                        IntOfEmp(*emp_, "VidOpl"), IntOfEmp(*emp_, "GrpCode"));
        // 0 means that no template was found; nothing is loaded then, and the step still succeeds.
        if (templateId_ != 0) {
            przGrid_->LoadTemplateLines(templateId_, *emp_, order_);
            // Take collects through the same query what FillTemplateTasks has just prepared, so
            // the two calls must stay in this order.
            FillTemplateTasks(*query_, templateId_, *emp_, true, order_, hiring_->CalcMonth, hiring_->Place);
            gathered_.Take(*query_);
        }
    } catch (const std::exception& e) {
        ShowQueryError(e);
        return false;
    }
    // The state is remembered only after success: an error above returns first, so the next
    // attempt looks the template up again. The stale mark makes initializePage reopen the task
    // grid.
    saved_ = std::make_unique<TFldsRec>(*emp_);
    tasksStale_ = true;
    return true;
}

// Runs once from the constructor and then at every choice in the source list. Choosing the same
// source again also drops the person.
void TFormWizAdmittance::SourceChanged()
{
    hiring_->Source = eSource_->currentData().toInt();
    emp_->FieldByName(QStringLiteral("MainSpr"))->SetAsInteger(0);
    emp_->FieldByName(QStringLiteral("MainCode"))->SetAsInteger(0);
    // The person of the other source is no longer chosen.
    emp_->FieldByName(QStringLiteral("Fio"))->SetAsString(QString());
    emp_->FieldByName(QStringLiteral("TabNum"))->SetAsString(QString());
    // For the employees source the main card flag starts at 0 and may be changed; for the other
    // source it is 1 and locked.
    emp_->FieldByName(QStringLiteral("FlgMain"))->SetAsInteger(hiring_->Source == kAdmEmployees ? 0 : 1);
    eFlgMain_->setEnabled(hiring_->Source == kAdmEmployees);
    eStNom_->setEnabled(hiring_->Source != kAdmEmployees);
    FillPersonChoice();
}

void TFormWizAdmittance::FillPersonChoice()
{
    eTabNum_->clear();
    try {
        // The row's text begins with the personnel number and two spaces, and PersonChosen cuts it
        // at the first space: "125  Ф.И.О." gives "125". The code kept as the row's data is what
        // identifies the person.
        for (const TPersonChoice& row : hiring_->PersonChoices(*query_))
            eTabNum_->addItem(row.TabNum + QStringLiteral("  ") + row.Fio, row.Code);
    } catch (const std::exception& e) {
        ShowQueryError(e);
    }
    // QComboBox selects the first row by itself when an empty list is filled; without this reset a
    // person would seem to be chosen.
    eTabNum_->setCurrentIndex(-1);
    eTabNum_->setEditText(QString());
}

void TFormWizAdmittance::PersonChosen()
{
    // A typed number finds the row whose personnel number it is.
    const QString typed = eTabNum_->currentText().section(u' ', 0, 0).trimmed();
    int index = eTabNum_->currentIndex();
    // The current index may still be that of the row picked before while other text has been
    // typed, so it is used only if its row starts with the typed number. Otherwise all rows are
    // searched, ignoring case, and the first match wins.
    if (index < 0 || eTabNum_->itemText(index).section(u' ', 0, 0) != typed) {
        index = -1;
        for (int i = 0; i < eTabNum_->count(); ++i)
            if (eTabNum_->itemText(i).section(u' ', 0, 0).compare(typed, Qt::CaseInsensitive) == 0) {
                index = i;
                break;
            }
    }
    // Without a chosen person the unmatched text is ignored here, and LeaveEmployee later asks for
    // the number.
    if (index < 0) {
        // A number of no row of the source is the chosen person's new
        // card's own.
        if (IntOfEmp(*emp_, "MainCode") != 0 && !typed.isEmpty()) {
            emp_->FieldByName(QStringLiteral("TabNum"))->SetAsString(typed);
            card_->FieldByName(QStringLiteral("TabNum"))->SetAsString(typed);
        }
        return;
    }
    const int code = eTabNum_->itemData(index).toInt();
    // A second signal for the same person and number ends here instead of loading the person
    // again. It does not end here for the employees source, nor when the number kept in the record
    // differs from the typed one.
    if (code == IntOfEmp(*emp_, "MainCode") && hiring_->Source != kAdmEmployees
        && emp_->FieldByName(QStringLiteral("TabNum"))->GetAsString() == typed)
        return;
    try {
        hiring_->ChoosePerson(*query_, code);
    } catch (const std::exception& e) {
        ShowQueryError(e);
    }
}

// Only type 0 has a rank. Switching away clears the shown rank and also the one in the hiring
// object, so a rank typed earlier and now hidden is not written.
void TFormWizAdmittance::TypeChanged()
{
    const bool attested = eType_->currentData().toInt() == 0;
    pRank_->setVisible(attested);
    if (!attested) {
        eRank_->clear();
        lRank_->clear();
        hiring_->Rank = 0;
    }
}

void TFormWizAdmittance::RankChanged()
{
    bool ok = false;
    const int rank = eRank_->text().trimmed().toInt(&ok);
    // Empty text or text that is not a number counts as rank 0, which clears the name and leaves
    // the category alone.
    hiring_->Rank = ok ? rank : 0;
    lRank_->clear();
    if (hiring_->Rank == 0)
        return;
    try {
        query_->SetSql({QStringLiteral("SELECT Name FROM RefWithC WHERE Code=") + SqlInt(rank)});
        RunQuery(query_.get(), true);
        // A rank without a row in the book keeps its number and shows no name.
        if (!query_->IsEmpty())
            lRank_->setText(query_->ValueAt(0).toString());
        // The shared query has to be closed before RankCategory uses it; the handler below closes
        // it too, so an error does not leave it open for the next step.
        query_->Close();
        const int kat = TAdmittance::RankCategory(*query_, rank);
        // 0 means that the rank gives no category, and the one chosen by hand stays.
        if (kat != 0)
            emp_->FieldByName(QStringLiteral("Kat"))->SetAsInteger(kat);
    } catch (const std::exception& e) {
        query_->Close();
        ShowQueryError(e);
    }
}

void TFormWizAdmittance::ShowCardNumber()
{
    try {
        // The highest number of the card's year plus one: after 41 it shows 42. For a year without
        // cards MAX is null, COALESCE makes it 0, and the result is 1.
        query_->SetSql({QStringLiteral("SELECT COALESCE(MAX(CardNum),0)+1 FROM IncCards WHERE iYear=")
                        + SqlInt(IntOfEmp(*card_, "iYear"))});
        RunQuery(query_.get(), true);
        card_->FieldByName(QStringLiteral("CardNum"))->SetAsInteger(query_->ValueAt(0).toInt());
        query_->Close();
    } catch (const std::exception& e) {
        query_->Close();
        ShowQueryError(e);
    }
}

// By now the Leave methods and handlers have put the values of the plain controls into the hiring
// object, and it has pointers to the characteristics and the gathered tasks, so it needs only the
// query.
void TFormWizAdmittance::WriteOrder()
{
    hiring_->Write(*query_);
}

// Keeps the calendar and group for the constructor to pass to Start at the next hiring; without
// user settings nothing is remembered.
void TFormWizAdmittance::OrderWritten()
{
    if (TLwIniFile* settings = UserSettings()) {
        settings->WriteInteger(SettingsSection(), QStringLiteral("LastCalendar"), IntOfEmp(*emp_, "Clndr"));
        settings->WriteInteger(SettingsSection(), QStringLiteral("LastGroup"), IntOfEmp(*emp_, "GrpCode"));
    }
}
