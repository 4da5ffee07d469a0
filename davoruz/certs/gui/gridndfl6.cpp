/*
 * Lists the monthly 6-НДФЛ records of a year and branch, opens their cards and starts the
 * calculation, the reports and the XML export. Adding does not open an empty card: it computes one
 * or more months and moves the list to the last result. A record's card holds the payment lines on
 * its only page, and that grid takes the record's key as its master value, both to filter and to
 * fill in new lines. The period dialog used for the export remembers its last accepted choice for
 * as long as the program runs.
 */
#include "davoruz/certs/gui/gridndfl6.h"

#include "davoruz/cards/gui/formperiod.h"
#include "davoruz/certs/gui/repndfl.h"
#include "davoruz/certs/ndfl6calc.h"
#include "davoruz/core/gui/yearregpanel.h"
#include "davoruz/core/incarm.h"
#include "davoruz/core/increcords.h"
#include "davoruz/core/incrights.h"
#include "davoruz/core/incsettings.h"
#include "davoruz/xml/ndfl6xml.h"
#include "libmain/comp/dateedit.h"
#include "libmain/comp/dmbmp.h"
#include "libmain/comp/listoperations.h"
#include "libmain/comp/lweditcustom.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/comp/monthyearedit.h"
#include "libmain/data/dataset.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/queryutils.h"
#include "libmain/db/runquery.h"
#include "libmain/forms/formdate.h"
#include "libmain/print/xlreports/gui/repcfg.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "libmain/util/dates.h"
#include "libmain/util/periods.h"
#include "libmain/util/sqltext.h"
#include "payroll/refs/coubranches.h"
#include "platform/dialogs.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolBar>

namespace davoruz {

namespace {

const QString kNdfl6MoneyFormat = QStringLiteral("#,##0.00;-#,##0.00;0,00");

// Year 0 means that nothing has been kept yet; the dialog then fills in the current quarter.
struct TKeptNdfl6Period {
    int Period = 0;
    int Year = 0;
};

// The single copy is created on first use and shared by every period dialog. It is returned by
// reference so that callers can assign to it.
TKeptNdfl6Period& KeptNdfl6Period()
{
    static TKeptNdfl6Period kept;
    return kept;
}

// Climbs the parents and returns the title of the topmost window only; titles of windows in
// between are passed over. A list without a titled window above it gets the fixed name.
QString MainCaptionOf(const QWidget* list)
{
    for (const QWidget* w = list; w; w = w->parentWidget())
        if (!w->parentWidget() && w != list && !w->windowTitle().isEmpty())
            return w->windowTitle();
    return QStringLiteral("Davoruz");
}

// Adds a row whose edit is tied to a record field by name. The object name is the field with an E
// in front, such as ESumDox, so renaming a field here renames the control too. The label is both
// the keyboard buddy and the edit's own label control.
TFldEdit* AddNdfl6Edit(QFormLayout* form, QWidget* parent, const QString& caption, const QString& field,
                       bool readOnly = false)
{
    auto* edit = new TFldEdit(parent);
    edit->setObjectName(QStringLiteral("E") + field);
    edit->SetFieldName(field);
    edit->setReadOnly(readOnly);
    auto* label = new QLabel(caption, parent);
    label->setBuddy(edit);
    edit->SetLabelControl(label);
    form->addRow(label, edit);
    return edit;
}

// The date counterpart of AddNdfl6Edit, with the same naming and label rules.
TDateEdit* AddNdfl6Date(QFormLayout* form, QWidget* parent, const QString& caption, const QString& field)
{
    auto* edit = new TDateEdit(parent);
    edit->setObjectName(QStringLiteral("E") + field);
    edit->SetFieldName(field);
    auto* label = new QLabel(caption, parent);
    label->setBuddy(edit);
    edit->SetLabelControl(label);
    form->addRow(label, edit);
    return edit;
}

} // namespace

// --- the period dialog ---

TFormFltNdfl6::TFormFltNdfl6(int reg, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormFltNdfl6"));
    setWindowTitle(QStringLiteral("Фильтр"));
    TKeptNdfl6Period& kept = KeptNdfl6Period();
    // The first opening starts from today. Adding 2 before dividing by 3 gives the quarter: March
    // is 5 / 3 = 1, April 6 / 3 = 2, December 14 / 3 = 4.
    if (kept.Year == 0) {
        const QDate today = Today().ToQDate();
        kept.Year = today.year();
        kept.Period = (today.month() + 2) / 3;
    }
    auto* form = new QFormLayout;
    eYear_ = new QSpinBox(this);
    eYear_->setObjectName(QStringLiteral("EYear"));
    eYear_->setRange(1990, 2100);
    eYear_->setValue(kept.Year);
    form->addRow(QStringLiteral("Год"), eYear_);
    ePeriod_ = new QComboBox(this);
    ePeriod_->setObjectName(QStringLiteral("EPeriod"));
    // The order matters: Period returns the position plus one, so these entries stand for periods
    // 1 to 4.
    ePeriod_->addItems({QStringLiteral("квартальный"), QStringLiteral("за полугодие"), QStringLiteral("за 9 месяцев"),
                        QStringLiteral("за год")});
    // The kept period counts from 1 and the box from 0, so period 4 selects index 3. The bounds
    // hold the index inside the four entries.
    ePeriod_->setCurrentIndex(qBound(0, kept.Period - 1, 3));
    form->addRow(QStringLiteral("Период"), ePeriod_);
    eReg_ = new QComboBox(this);
    eReg_->setObjectName(QStringLiteral("EReg"));
    FillIncCou(eReg_, reg);
    form->addRow(QStringLiteral("RUZ"), eReg_);
    btnOk_ = new QPushButton(QStringLiteral("Применить"), this);
    btnOk_->setObjectName(QStringLiteral("BtnOk"));
    btnOk_->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Отмена"), this);
    cancel->setObjectName(QStringLiteral("BtnCancel"));
    // The choice is kept only when it is applied, so cancelling leaves the previous one. The
    // branch is not kept; the caller gives it at each opening.
    connect(btnOk_, &QPushButton::clicked, this, [this] {
        KeptNdfl6Period() = {Period(), Year()};
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk_);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

int TFormFltNdfl6::Period() const
{
    return ePeriod_->currentIndex() + 1;
}

int TFormFltNdfl6::Year() const
{
    return eYear_->value();
}

int TFormFltNdfl6::Reg() const
{
    return eReg_->currentData().toInt();
}

// Putting the year back to 0 makes the next dialog start from the current date again.
void TFormFltNdfl6::ResetKept()
{
    KeptNdfl6Period() = TKeptNdfl6Period();
}

// The outputs are written only on acceptance, so a caller's variables survive a cancel. Of the
// three only reg is also an input: the dialog opens on the kept period and year, not on the values
// passed in.
bool AskNdfl6Period(int& period, int& year, int& reg, QWidget* parent)
{
    TFormFltNdfl6 dialog(reg, parent);
    if (RunModal(dialog) != QDialog::Accepted)
        return false;
    period = dialog.Period();
    year = dialog.Year();
    reg = dialog.Reg();
    return true;
}

// --- the list of monthly records ---

TGridNdfl6::TGridNdfl6(QWidget* parent) : TGridTools(parent)
{
    setObjectName(QStringLiteral("GridNdfl6"));
    SetBaseCaption(QStringLiteral("НДФЛ 6 (по месяцам)"));
    setWindowTitle(QStringLiteral("НДФЛ 6 (по месяцам)"));
    SetKeyFieldName(QStringLiteral("ID"));
    TableName = QStringLiteral("IncNdfl6");
    DefaultOrderBy = QStringLiteral("Hdr.CalcMY,Hdr.Korr,Hdr.ID");
    // Opening a record from the list brings up this card; kOpAdd never reaches it, since Operation
    // turns it into a calculation.
    CardClass = CardClassOf<TFormNdfl6>();
    SetOperations(ActionSetOf({kOpAdd, kOpChange, kOpDelete, kOpView, kOpCopy, kOpFilter, kOpSort}));
    SetRights(EsnAdvanceRights(ActionSetOf({kOpFilter, kOpSort}), ActionSetOf({kOpAdd, kOpChange, kOpDelete})));

    auto* panel = new TYearRegPanel(this);
    yearSpinEdit_ = panel->AddYear("YearSpinEdit", 1990, 2100);
    eBegYear_ = panel->AddCheck("EBegYear", QStringLiteral("Пересчет с начала года"));
    eReg_ = panel->AddBranch(CurCou());
    // The visibility test keeps a year set before the list is shown from running the query early.
    connect(yearSpinEdit_, &QSpinBox::valueChanged, this, [this] {
        if (isVisible())
            Reopen();
    });
    // The current key is stored again before reopening, so that the list can look for the same
    // record among the new rows. A change made while the box is hidden does nothing.
    connect(eReg_, &QComboBox::currentIndexChanged, this, [this] {
        if (eReg_->isVisible()) {
            SetKeyValue(GetKeyValue());
            Reopen();
        }
    });

    reportItem_ = AddNdfl6ReportItem(this, [this](int kind) { ReportClick(kind); });
    saveXml_ = new QAction(QStringLiteral("Сохранить XML"), this);
    saveXml_->setObjectName(QStringLiteral("BtnSaveXml"));
    saveXml_->setToolTip(QStringLiteral("Сохранить в файл XML"));
    DMBmp().SetItemImage(saveXml_, 49);
    connect(saveXml_, &QAction::triggered, this, &TGridNdfl6::SaveXmlClick);
    // The actions are copied before anything is inserted, so value(0) is the first standard
    // button. On an empty bar it is null and insertAction appends. The report item may be missing;
    // when present it goes in front of the XML button.
    const QList<QAction*> bar = ButtonBar()->actions();
    ButtonBar()->insertAction(bar.value(0), saveXml_);
    if (reportItem_) {
        DMBmp().SetItemImage(reportItem_, 7);
        ButtonBar()->insertAction(saveXml_, reportItem_);
    }
}

int TGridNdfl6::Year() const
{
    return yearSpinEdit_->value();
}

int TGridNdfl6::ChosenReg() const
{
    return eReg_->currentData().toInt();
}

// Adding is taken over here because monthly records are calculated, not typed in. It counts as
// handled even if the user cancels the period choice.
bool TGridNdfl6::Operation(int code)
{
    if (code != kOpAdd)
        return TGridTools::Operation(code);
    CalcMonths();
    return true;
}

// Computes the chosen month, or every month up to it, for the chosen branch, then reopens the list
// on the last record computed.
void TGridNdfl6::CalcMonths()
{
    const int reg = ChosenReg();
    // The regional head computes for a RUZ it has chosen.
    if (reg == 0 && CurCou() == kRegionHeadCou)
        return;
    int year = Year();
    // The payroll settings suggest the month; when they hold none, January is offered.
    int month = IncMainParams().Month > 0 ? IncMainParams().Month : 1;
    if (!SelectPeriod(year, month, true, this))
        return;
    // With the box ticked and month 5 chosen, months 1 to 5 are computed in rising order;
    // otherwise only month 5.
    const int first = eBegYear_->isChecked() ? 1 : month;
    // Starts as the current record and takes the Id of each month as it is finished. If a later
    // month fails, the list still moves to the last one that succeeded.
    QVariant key = GetKeyValue();
    try {
        for (int m = first; m <= month; ++m)
            key = CalcNdfl6Month(Year(), m, reg).Id;
        ShowMessage(QStringLiteral("Операция выполнена успешно."));
    } catch (const std::exception& e) {
        ShowQueryError(e);
    }
    // Reached after an error too, so that months finished before it appear in the list.
    SetKeyValue(key);
    Reopen();
}

// Exports a period chosen in the dialog, which is independent of the year and branch the list is
// showing: the branch offered is the current one, not that of the list's box.
void TGridNdfl6::SaveXmlClick()
{
    int period = 0, year = Year(), reg = CurCou();
    if (!AskNdfl6Period(period, year, reg, this))
        return;
    // Stands in when there are no enterprise parameters, so that the export gets a valid reference
    // instead of a null pointer read through.
    TIncSqlTStrings empty;
    const TSqlTStrings* pars = CurrentEnterprisePars();
    try {
        // The document date is passed as a function, so asking for it is left to the export. It
        // starts as today, which is also what is returned if the dialog leaves it unchanged. When
        // the export returns false, no success message appears.
        if (SaveNdfl6Xml(period, year, reg, pars ? *pars : empty, MainCaptionOf(this), [] {
                TDateTime date = Today();
                InputRequiredDateDialog(QStringLiteral("Дата документа"), date);
                return date;
            }))
            ShowMessage(QStringLiteral("Экспорт произведен"));
    } catch (const std::exception& e) {
        ShowQueryError(e);
    }
    SetKeyValue(GetKeyValue());
    Reopen();
}

void TGridNdfl6::ReportClick(int kind)
{
    RunNdfl6Report(kind, this);
}

// Builds the whole statement itself, with the year and branch taken from the panel, so a new
// filter has to be added to this WHERE. The left join keeps records whose branch has no name row
// and shows them with an empty name.
void TGridNdfl6::PrepareQuery()
{
    TGridTools::PrepareQuery();
    QStringList months;
    // The names become an SQL array. PostgreSQL arrays count from 1, so the month number picks its
    // name directly: 3 takes the third, March. The number itself is selected as iMonth beside the
    // name.
    for (int m = 1; m <= 12; ++m)
        months << SqlQuoteStr(MonthName(m).toLower());
    QStringList lines{QStringLiteral("SELECT Hdr.*, COALESCE(Reg.Name,'') RegName,"),
                      QStringLiteral("(ARRAY[") + months.join(u',')
                          + QStringLiteral("])[EXTRACT(MONTH FROM Hdr.CalcMY)::int] AS Month,"),
                      QStringLiteral("EXTRACT(MONTH FROM Hdr.CalcMY)::int iMonth"),
                      QStringLiteral("FROM IncNdfl6 Hdr"),
                      QStringLiteral("LEFT OUTER JOIN LwReg Reg ON Reg.Id=Hdr.Reg"),
                      QStringLiteral("WHERE EXTRACT(YEAR FROM Hdr.CalcMY)=") + SqlInt(Year())
                          + MakeCouWhere(QStringLiteral(" AND"), ChosenReg(), nullptr, QStringLiteral("Hdr.Reg"))};
    const QString order = GetOrderByClause();
    if (!order.isEmpty())
        lines << order;
    qSelect()->SetSql(lines);
}

// Each line gives the title, the field and the width, separated by semicolons. The fields have to
// be among those PrepareQuery selects, including its computed Month and RegName.
void TGridNdfl6::GetColumnDefs(QStringList& lines)
{
    lines = {QStringLiteral("Месяц;Month;10"),
             QStringLiteral("№ корректировки;Korr;10"),
             QStringLiteral("Человек;Cnt;10"),
             QStringLiteral("Доход;SumDox;15"),
             QStringLiteral("Вычеты;SumDed;15"),
             QStringLiteral("Налог;SumTax;15"),
             QStringLiteral("Дата отправки;DateSend;15"),
             QStringLiteral("RUZ;RegName;15")};
}

void TGridNdfl6::SetFieldFormats(TLwDataSet* dataSet)
{
    TGridTools::SetFieldFormats(dataSet);
    // The money format can be set only on a query, so another kind of data set keeps the formats
    // of the base class.
    if (auto* query = dynamic_cast<TLwQuery*>(dataSet))
        SetCurrencyDisplayFormat(*query, kNdfl6MoneyFormat);
}

// The record works on the same database as the list's query, so that edits go where the rows came
// from.
std::unique_ptr<TTableRec> TGridNdfl6::CreateDataRecord()
{
    return std::make_unique<TIncNdfl6Rec>(qSelect()->DatabaseName());
}

// --- the record's card ---

TFormNdfl6::TFormNdfl6(QWidget* parent) : TChildFormAvto(parent)
{
    setObjectName(QStringLiteral("FormNdfl6"));
    SetBaseCaption(QStringLiteral("НДФЛ-6"));
    auto* layout = new QVBoxLayout(Body());
    auto* top = new QWidget(Body());
    auto* form = new QFormLayout(top);
    // The record is a month's: the month and its year, not the day that
    // stands for them.
    eCalcMY_ = new TMonthYearEdit(top);
    eCalcMY_->setObjectName(QStringLiteral("ECalcMY"));
    eCalcMY_->SetFldRecName(QStringLiteral("CalcMY"));
    // The control edits a month, but the field holds a date, so the day is fixed at the first.
    eCalcMY_->SetDefaultDay(1);
    auto* period = new QLabel(QStringLiteral("Период"), top);
    eCalcMY_->SetLabelControl(period);
    form->addRow(period, eCalcMY_);
    // edits_ holds just these field edits, which Edit searches by field name; the month control is
    // not among them.
    edits_ << AddNdfl6Edit(form, top, QStringLiteral("№ корректировки"), QStringLiteral("Korr"))
           << AddNdfl6Edit(form, top, QStringLiteral("Количество физлиц"), QStringLiteral("Cnt"))
           << AddNdfl6Edit(form, top, QStringLiteral("Номер"), QStringLiteral("Number"))
           << AddNdfl6Edit(form, top, QStringLiteral("Сумма доходов"), QStringLiteral("SumDox"))
           << AddNdfl6Edit(form, top, QStringLiteral("Сумма вычетов"), QStringLiteral("SumDed"))
           << AddNdfl6Edit(form, top, QStringLiteral("Сумма начисленного налога"), QStringLiteral("SumTax"));
    layout->addWidget(top);
    auto* pages = new QTabWidget(Body());
    pages->setObjectName(QStringLiteral("Pages"));
    auto* sheet = new QWidget(pages);
    sheet->setObjectName(QStringLiteral("PageLst"));
    // This tab has index 0, the one PageFormClass answers with the grid of payment lines. A tab
    // inserted before it would need that index changed.
    pages->addTab(sheet, QStringLiteral("Записи о выплатах"));
    layout->addWidget(pages, 1);
    SetPageControl(pages);
    resize(760, 560);
}

// Returns null for a field without an edit on this card, CalcMY included, so callers have to test
// the result.
TFldEdit* TFormNdfl6::Edit(const QString& field) const
{
    for (TFldEdit* edit : edits_)
        if (edit->FieldName() == field)
            return edit;
    return nullptr;
}

TPageFormClass TFormNdfl6::PageFormClass(int index) const
{
    if (index != 0)
        return TChildFormAvto::PageFormClass(index);
    // The page grid is created with the given owner as its parent, which therefore destroys it.
    return [](QWidget* owner) -> QWidget* { return new TGridNdfl6Lst(owner); };
}

// The display of the sums is set before the base class binds the controls, so they are bound to
// fields already prepared.
void TFormNdfl6::BindControls()
{
    SetAmountDisplay(GetRec(), {QStringLiteral("SumDox"), QStringLiteral("SumDed"), QStringLiteral("SumTax")});
    TChildFormAvto::BindControls();
}

// The month and the number of people are switched together; the other fields are left as they are.
void TFormNdfl6::SetCheckRequired(bool on)
{
    eCalcMY_->Required = on;
    if (TFldEdit* cnt = Edit(QStringLiteral("Cnt")))
        cnt->Required = on;
}

// --- the lines ---

TGridNdfl6Lst::TGridNdfl6Lst(QWidget* parent) : TGridTools(parent)
{
    setObjectName(QStringLiteral("GridNdfl6Lst"));
    setWindowTitle(QStringLiteral("Записи о выплатах"));
    SetKeyFieldName(QStringLiteral("ID"));
    TableName = QStringLiteral("IncNdfl6Lst");
    DefaultOrderBy = QStringLiteral("Lst.DateDox,Lst.ID");
    // Each payment line opens in its own card, separate from the card of the monthly record that
    // holds this grid.
    CardClass = CardClassOf<TFormNdfl6Lst>();
}

// The left join keeps a payment line whose VedCode matches no payroll sheet; its sheet number and
// date are then null.
void TGridNdfl6Lst::PrepareQuery()
{
    TGridTools::PrepareQuery();
    QStringList lines{QStringLiteral("SELECT Lst.*, Ved.VedNum VedNum, Ved.VedDate VedDate"),
                      QStringLiteral("FROM IncNdfl6Lst Lst"),
                      QStringLiteral("LEFT OUTER JOIN LSHPVed Ved ON Ved.VedKey=Lst.VedCode")};
    AppendWhereAndOrder(lines);
    qSelect()->SetSql(lines);
}

// Adds the monthly record to whatever condition the base class gives. Without a master value no
// such condition is added. HdrCode is written without a table prefix, so a joined table with a
// column of that name would make it ambiguous.
QString TGridNdfl6Lst::GetWhere()
{
    QString where = TGridTools::GetWhere();
    const int header = GetMasterValue().toInt();
    if (header != 0)
        AppendAnd(where, QStringLiteral("HdrCode=") + SqlInt(header));
    return where;
}

void TGridNdfl6Lst::GetColumnDefs(QStringList& lines)
{
    // The longest title takes two lines: the seven columns then stand
    // beside each other on a screen of 1 280 pixels.
    lines = {QStringLiteral("№ ведомости;VedNum;15"),
             QStringLiteral("Дата ведомости;VedDate;15"),
             QStringLiteral("Дата фактического\r\nполучения дохода;DateDox;15"),
             QStringLiteral("Дата удержания налога;DateUd;15"),
             QStringLiteral("Срок перечисления налога;DatePer;15"),
             QStringLiteral("Сумма дохода;SumDox;20"),
             QStringLiteral("Сумма налога;SumTax;20")};
}

void TGridNdfl6Lst::SetFieldFormats(TLwDataSet* dataSet)
{
    TGridTools::SetFieldFormats(dataSet);
    if (auto* query = dynamic_cast<TLwQuery*>(dataSet))
        SetCurrencyDisplayFormat(*query, kNdfl6MoneyFormat);
}

std::unique_ptr<TTableRec> TGridNdfl6Lst::CreateDataRecord()
{
    return std::make_unique<TIncNdfl6LstRec>(qSelect()->DatabaseName());
}

// A new line gets the key of the monthly record before its card opens. Without it the line would
// not meet the condition in GetWhere and would be missing from the page after saving.
void TGridNdfl6Lst::BeforeOperation(int& code, QVariant& key)
{
    TGridTools::BeforeOperation(code, key);
    if (code == kOpAdd && DataRec())
        DataRec()->FieldByName(QStringLiteral("HdrCode"))->SetAsInteger(GetMasterValue().toInt());
}

// --- one line ---

TFormNdfl6Lst::TFormNdfl6Lst(QWidget* parent) : TChildFormAvto(parent)
{
    setObjectName(QStringLiteral("FormNdfl6Lst"));
    SetBaseCaption(QStringLiteral("НДФЛ-6"));
    auto* form = new QFormLayout(Body());
    AddNdfl6Edit(form, Body(), QStringLiteral("Сумма дохода"), QStringLiteral("SumDox"));
    AddNdfl6Edit(form, Body(), QStringLiteral("Сумма  налога"), QStringLiteral("SumTax"));
    AddNdfl6Date(form, Body(), QStringLiteral("Дата фактического получения дохода"), QStringLiteral("DateDox"));
    AddNdfl6Date(form, Body(), QStringLiteral("Дата удержания налога"), QStringLiteral("DateUd"));
    AddNdfl6Date(form, Body(), QStringLiteral("Срок перечисления налога"), QStringLiteral("DatePer"));
    // The payroll sheet is shown as plain text and has no field name; RecAssigned fills it.
    eSheet_ = new QLabel(Body());
    eSheet_->setObjectName(QStringLiteral("ESheet"));
    form->addRow(QStringLiteral("Ведомость"), eSheet_);
    layout()->setSizeConstraint(QLayout::SetMinimumSize);
}

// Looks up the payroll sheet of the line just assigned. The label is cleared first, so each early
// return, failed query or missing sheet leaves it blank instead of showing the previous line's
// sheet.
void TFormNdfl6Lst::RecAssigned()
{
    TChildFormAvto::RecAssigned();
    eSheet_->clear();
    TTableRec* rec = GetRec();
    // A line not yet tied to a monthly record has no sheet to look for, so the query is skipped.
    if (!rec || rec->FieldByName(QStringLiteral("HdrCode"))->GetAsInteger() <= 0)
        return;
    TLwQuery query(rec->DatabaseName());
    query.SetSql({QStringLiteral("SELECT VedNum,VedDate FROM LSHPVed WHERE VedKey=")
                  + SqlInt(rec->FieldByName(QStringLiteral("VedCode"))->GetAsInteger())});
    // The fields are read by position, number first and date second, as selected above. Sheet 15
    // is shown as "15 от " followed by its date.
    if (TryRunQuery(&query, true) && !query.Eof())
        eSheet_->setText(query.Field(0).AsString().trimmed() + QStringLiteral(" от ")
                         + query.Field(1).AsDateTime().ToQDate().toString(QStringLiteral("dd.MM.yyyy")));
    query.Close();
}

// Keeps one child list per main window: an open one is brought forward and a new one is created
// only when none is found. Lists whose IsChild is off are passed over.
void ShowNdfl6List(QWidget* mainForm)
{
    for (TGridNdfl6* open : mainForm->findChildren<TGridNdfl6*>())
        if (open->IsChild) {
            open->BringToFront();
            return;
        }
    auto* list = new TGridNdfl6(mainForm);
    // Set before the list is run, as it is the mark by which the next call finds it. Deletion on
    // close removes the list from the window's children, so a closed list is not found again.
    list->IsChild = true;
    list->setAttribute(Qt::WA_DeleteOnClose);
    list->Execute();
}

} // namespace davoruz
