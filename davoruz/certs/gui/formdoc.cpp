/*
 * Shows and edits one income certificate: the header fields on tabbed pages and its lines in three
 * grids that work on the same lines_ object. The constructor builds the controls, BindControls
 * fills them from the record and loads the lines, and YearChanged fits the totals page to the form
 * of the year. Whenever a grid posts a line the totals in the record are computed anew from the
 * lines. On saving, CheckAll puts the year and the status into the record, BeforeWriteRec sets the
 * totals, WriteLines stores the lines and AfterWriteLines loads them again.
 */
#include "davoruz/certs/gui/formdoc.h"

#include "davoruz/certs/certdocs.h"
#include "davoruz/certs/certtasks.h"
#include "davoruz/certs/gui/gridincdoclst.h"
#include "davoruz/certs/gui/repndfl2.h"
#include "davoruz/core/gui/headedpage.h"
#include "davoruz/core/incarm.h"
#include "davoruz/core/incsettings.h"
#include "davoruz/xml/taxparams.h"
#include "libmain/comp/dateedit.h"
#include "libmain/comp/fldcombobox.h"
#include "libmain/comp/listoperations.h"
#include "libmain/comp/lweditcustom.h"
#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/print/xlreports/gui/repcfg.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "platform/pg/pgconnection.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolBar>

namespace davoruz {

namespace {

enum DocPage { kPageAgent, kPagePerson, kPageIncomes, kPageDeductions, kPageTotals, kPageSheet2, kPageTaxPaid };

// The figures that only the forms before 2010 have, and the one of 2010 on.
const char* const kOldFigures[] = {"TaxRet", "TaxExpend", "TaxDeduct", "Exact"};

// BindControls gives these fields the amount display. The figures of both forms are listed, since
// the display is set once per binding while the year can change afterwards.
const char* const kMoneyFigures[] = {"BasicInc", "BasicTaxBase", "TaxCalc",      "Tax",     "TaxSend",
                                     "TaxRet",   "TaxExpend",    "TaxDeduct",    "DutyMen", "DutyOrg",
                                     "Exact",    "AllSumDedStd", "AllSumDedProp"};

// A missing record and a missing field both read as 0, so callers take 0 as "not set":
// BindControls falls back to the working year when iYear is 0.
int DocInt(const TTableRec* rec, const char* name)
{
    const TFldRec* field = rec ? rec->FindField(QString::fromLatin1(name)) : nullptr;
    return field ? field->GetAsInteger() : 0;
}

// The page's layout, where what the page shows goes below its heading.
QVBoxLayout* PageLayout(QWidget* page)
{
    // Gives null for a page whose layout is not a QVBoxLayout. Callers use the result directly, so
    // pass only pages made by AddHeadedPage.
    return qobject_cast<QVBoxLayout*>(page->layout());
}

// A page whose controls stand in a grid below its heading.
QGridLayout* PageGrid(QWidget* page)
{
    auto* grid = new QGridLayout;
    PageLayout(page)->addLayout(grid, 1);
    return grid;
}

} // namespace

// Only builds the controls; the values arrive with BindControls. Controls given a field name are
// left to the inherited binding, while the year, the resident box and the grids are filled and
// read by this class itself.
TFormDoc::TFormDoc(QWidget* parent) : TIncCardForm(parent)
{
    setObjectName(QStringLiteral("FormDoc"));
    SetBaseCaption(QStringLiteral("Справка о доходах"));
    LockEnabled = true;
    resize(920, 600);
    auto* layout = new QVBoxLayout(Body());
    bar_ = new QToolBar(Body());
    bar_->setObjectName(QStringLiteral("ButtonBar"));
    bar_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    layout->addWidget(bar_);

    // The item may come back null, and then the toolbar stays without a print button. The chosen
    // kind, 1, 2 or 6, reaches PrintForm through the callback.
    report_ = AddNdfl2ReportItem(this, TNdfl2Edition::Y2015, {1, 2, 6}, [this](int kind) { PrintForm(kind); });
    if (report_) {
        bar_->addAction(report_);
        if (QWidget* button = bar_->widgetForAction(report_))
            button->setObjectName(QStringLiteral("BtnNdfl2015"));
    }

    auto* top = new QGridLayout;
    AddField(Body(), top, 0, QStringLiteral("Номер справки"), "NumReg");
    auto* date = new TDateEdit(Body());
    date->setObjectName(QStringLiteral("EDateReg"));
    date->SetFieldName(QStringLiteral("DateReg"));
    top->addWidget(new QLabel(QStringLiteral("Дата регистрации"), Body()), 0, 2);
    top->addWidget(date, 0, 3);
    auto* packetLabel = new QLabel(QStringLiteral("Номер пакета, реестра"), Body());
    top->addWidget(packetLabel, 1, 0);
    auto* packet = new TFldEdit(Body());
    packet->setObjectName(QStringLiteral("EPacket"));
    packet->SetFieldName(QStringLiteral("Packet"));
    // This edit is made without AddField, so it is entered in the map by hand, under the
    // lower-case key that AddField would use.
    edits_.insert(QStringLiteral("packet"), packet);
    top->addWidget(packet, 1, 1);
    top->addWidget(new QLabel(QStringLiteral("За"), Body()), 1, 2);
    auto* yearRow = new QHBoxLayout;
    eYear_ = new QSpinBox(Body());
    eYear_->setObjectName(QStringLiteral("EYear"));
    // The range also sets the starting value: a new spin box stands at 0 and is moved up to 2000,
    // so the form opens in its layout from before 2010 until a record is bound.
    eYear_->setRange(2000, 2100);
    yearRow->addWidget(eYear_);
    yearRow->addWidget(new QLabel(QStringLiteral("год"), Body()));
    yearRow->addStretch();
    top->addLayout(yearRow, 1, 3);
    layout->addLayout(top);

    pages_ = new QTabWidget(Body());
    pages_->setObjectName(QStringLiteral("Pages"));
    layout->addWidget(pages_, 1);

    // The seven titles of the form want a bar near twice as wide as the
    // window: the tabs show the sections' numbers with short captions, each
    // page its whole title.
    QWidget* agent = AddHeadedPage(pages_, QStringLiteral("1. Агент"), QStringLiteral("1. Налоговый агент"));
    QGridLayout* agentGrid = PageGrid(agent);
    AddField(agent, agentGrid, 0, QStringLiteral("1.1. ИНН"), "SenderInn");
    AddField(agent, agentGrid, 1, QStringLiteral("КПП (для организации)"), "SenderKPPU");
    AddField(agent, agentGrid, 2, QStringLiteral("1.2. Телефон"), "SenderPhone");
    AddField(agent, agentGrid, 3,
             QStringLiteral("1.3. Наименование  организации/Фамилия, имя, отчество индивидуального предпринимателя"),
             "SenderName");
    AddField(agent, agentGrid, 4, QStringLiteral("Должность"), "SenderPost");
    AddField(agent, agentGrid, 5, QStringLiteral("Налоговый агент (Ф.И.О.)"), "SenderFIO");
    agentGrid->setRowStretch(6, 1);

    QWidget* person =
        AddHeadedPage(pages_, QStringLiteral("2. Налогоплательщик"), QStringLiteral("2. Налогоплательщик"));
    QGridLayout* personGrid = PageGrid(person);
    int row = 0;
    AddField(person, personGrid, row++, QStringLiteral("2.1. ИНН"), "EmpInn");
    AddField(person, personGrid, row++, QStringLiteral("2.2. Фамилия, Имя, Отчество"), "iFamily");
    AddField(person, personGrid, row++, QString(), "iName");
    AddField(person, personGrid, row++, QString(), "iPatronymic");
    // The label takes row without advancing it and the control advances it, so both land in the
    // same grid row.
    personGrid->addWidget(new QLabel(QStringLiteral("2.3. Статус"), person), row, 0);
    eResident_ = new QCheckBox(QStringLiteral("Резидент"), person);
    eResident_->setObjectName(QStringLiteral("EResident"));
    personGrid->addWidget(eResident_, row++, 1);
    personGrid->addWidget(new QLabel(QStringLiteral("2.4. Пол"), person), row, 0);
    auto* sex = new TFldComboBox(person);
    sex->setObjectName(QStringLiteral("ESex"));
    sex->SetFieldName(QStringLiteral("Sex"));
    sex->SetIsNumeric(true);
    sex->SetChoiceList({QStringLiteral("Мужской;М;1"), QStringLiteral("Женский;Ж;2")});
    personGrid->addWidget(sex, row++, 1);
    auto* birth = new TDateEdit(person);
    birth->setObjectName(QStringLiteral("EEmpBirthDay"));
    birth->SetFieldName(QStringLiteral("EmpBirthDay"));
    personGrid->addWidget(new QLabel(QStringLiteral("2.5. Дата  рождения"), person), row, 0);
    personGrid->addWidget(birth, row++, 1);
    AddField(person, personGrid, row++, QStringLiteral("2.6. Гражданство (код страны)"), "CountryCode");
    AddField(person, personGrid, row++, QStringLiteral("2.7. Код документа, удостоверяющего личность"), "EmpDocCode");
    AddField(person, personGrid, row++, QStringLiteral("2.8. Серия, номер документа"), "EmpDoc");
    personGrid->addWidget(new QLabel(QStringLiteral("2.9. Адрес места жительства в Российской Федерации:"), person),
                          row++, 0, 1, 2);
    const QList<QPair<QString, const char*>> address{{QStringLiteral("Индекс"), "Ind"},
                                                     {QStringLiteral("Регион"), "RegCode"},
                                                     {QStringLiteral("Район"), "Rajon"},
                                                     {QStringLiteral("Город"), "City"},
                                                     {QStringLiteral("Населенный пункт"), "NasPunkt"},
                                                     {QStringLiteral("Улица"), "Street"},
                                                     {QStringLiteral("Дом"), "BldNum"},
                                                     {QStringLiteral("Корпус"), "KorpNum"},
                                                     {QStringLiteral("Квартира"), "AprNum"}};
    // The address stands in the right half of the page.
    int addressRow = 0;
    // The address has its own row counter and starts again from the top: its nine fields fill rows
    // 0 to 8 in columns 2 and 3, beside the personal data in columns 0 and 1. The left side goes
    // on counting with row, so the 2.9 heading is in row 10 and the 2.10 heading in row 11.
    for (const auto& [caption, field] : address)
        AddField(person, personGrid, addressRow++, caption, field, 2);
    personGrid->addWidget(new QLabel(QStringLiteral("2.10. Адрес в стране проживания:"), person), row++, 0, 1, 2);
    AddField(person, personGrid, row++, QStringLiteral("Код страны"), "CntrCode");
    AddField(person, personGrid, row++, QStringLiteral("Адрес"), "Address");
    // By now row is the first unused one, 14. It takes all the spare height, which keeps the
    // fields together at the top.
    personGrid->setRowStretch(row, 1);

    QWidget* incomes =
        AddHeadedPage(pages_, QStringLiteral("3. Доходы 13%"), QStringLiteral("3. Доходы, облагаемые по ставке 13%"));
    // Each grid is given its section and the same lines_, so totals computed from lines_ cover all
    // three sections, whichever grid was edited.
    grids_ << new TGridIncDocLst(TCertSection::Incomes, &lines_, incomes);
    PageLayout(incomes)->addWidget(grids_.last(), 1);

    QWidget* deductions = AddHeadedPage(pages_, QStringLiteral("4. Вычеты"),
                                        QStringLiteral("4. Стандартные и имуществе налоговые вычеты"));
    QVBoxLayout* dedLayout = PageLayout(deductions);
    grids_ << new TGridIncDocLst(TCertSection::Deductions, &lines_, deductions);
    dedLayout->addWidget(grids_.last(), 1);
    auto* dedGrid = new QGridLayout;
    AddField(deductions, dedGrid, 0,
             QStringLiteral("4.2. Номер уведомления, подтверждающего право на имущественный налоговый вычет"),
             "InfNum");
    auto* infDate = new TDateEdit(deductions);
    infDate->setObjectName(QStringLiteral("EInfDate"));
    infDate->SetFieldName(QStringLiteral("InfDate"));
    dedGrid->addWidget(new QLabel(QStringLiteral("4.3. Дата выдачи уведомления"), deductions), 1, 0);
    dedGrid->addWidget(infDate, 1, 1);
    AddField(deductions, dedGrid, 2, QStringLiteral("4.4. Код налогового органа, выдавшего уведомление"), "CNO");
    AddField(deductions, dedGrid, 3, QStringLiteral("4.5. Общая сумма предоставленных стандартных налоговых вычетов"),
             "AllSumDedStd");
    AddField(deductions, dedGrid, 4, QStringLiteral("4.6. Общая сумма предоставленных имущественных налоговых вычетов"),
             "AllSumDedProp");
    dedLayout->addLayout(dedGrid);

    QWidget* totals =
        AddHeadedPage(pages_, QStringLiteral("5. Итоги"),
                      QStringLiteral("5. Общая сумма дохода и налога на доходы по итогам налогового периода"));
    QGridLayout* totalsGrid = PageGrid(totals);
    row = 0;
    AddField(totals, totalsGrid, row++, QStringLiteral("5.1. Общая сумма дохода"), "BasicInc");
    AddField(totals, totalsGrid, row++, QStringLiteral("5.2. Облагаемая сумма дохода"), "BasicTaxBase");
    AddField(totals, totalsGrid, row++, QStringLiteral("5.3. Сумма налога исчисленная"), "TaxCalc");
    AddField(totals, totalsGrid, row++, QStringLiteral("5.4. Сумма налога удержанная"), "Tax");
    // This row and the next both bear the number 5.5, because YearChanged shows only one of them:
    // TaxSend from 2010 on, TaxRet before.
    AddField(totals, totalsGrid, row++, QStringLiteral("5.5. Сумма налога перечисленная*"), "TaxSend");
    AddField(totals, totalsGrid, row++,
             QStringLiteral("5.5. Сумма возврата налога по перерасчету с доходов прошлых лет"), "TaxRet");
    AddField(totals, totalsGrid, row++,
             QStringLiteral("5.6. Сумма, зачтенная при уплате налога по перерасчету с доходов прошлых лет"),
             "TaxExpend");
    AddField(totals, totalsGrid, row++,
             QStringLiteral("5.7. Сумма, удержанная при уплате налога по перерасчету с доходов прошлых лет"),
             "TaxDeduct");
    // The captions are empty here because their number and wording depend on the year; YearChanged
    // sets them.
    AddField(totals, totalsGrid, row++, QString(), "DutyMen");
    AddField(totals, totalsGrid, row++, QString(), "DutyOrg");
    AddField(totals, totalsGrid, row++, QStringLiteral("5.10. Сумма налога, переданная на взыскание в налоговый орган"),
             "Exact");
    totalsGrid->setRowStretch(row, 1);
    // The totals come from the lines.
    for (const char* field : {"BasicInc", "BasicTaxBase", "TaxCalc", "AllSumDedStd", "AllSumDedProp"})
        Edit(QString::fromLatin1(field))->setReadOnly(true);

    AddHeadedPage(pages_, QStringLiteral("Лист 2"), QStringLiteral("Лист 2"));
    QWidget* paid = AddHeadedPage(pages_, QStringLiteral("6. Перечисление"),
                                  QStringLiteral("6. Сведения о перечислении налога в бюджет"));
    grids_ << new TGridIncDocLst(TCertSection::TaxPaid, &lines_, paid);
    PageLayout(paid)->addWidget(grids_.last(), 1);
    // All the grids must be in grids_ before this loop, or a posted line of the one left out would
    // not refresh the totals.
    for (TGridIncDocLst* grid : grids_)
        connect(grid, &TGridIncDocLst::posted, this, &TFormDoc::LinesPosted);

    // Connected after the pages are built, since YearChanged looks up edits and labels by name.
    // The connection does not fire for the value already in the box, hence the direct call that
    // follows.
    connect(eYear_, &QSpinBox::valueChanged, this, &TFormDoc::YearChanged);
    YearChanged(eYear_->value());
}

// Puts a caption in the given column and its edit in the next one: column 2 gives a label in 2 and
// an edit in 3. Both are stored under the lower-case field name, which lets YearChanged hide them
// or change the caption later. The edit's object name is "E" plus the field name as written, so
// "SenderInn" becomes "ESenderInn".
TFldEdit* TFormDoc::AddField(QWidget* page, QGridLayout* grid, int row, const QString& caption, const char* field,
                             int column)
{
    auto* edit = new TFldEdit(page);
    edit->setObjectName(QStringLiteral("E") + QString::fromLatin1(field));
    edit->SetFieldName(QString::fromLatin1(field));
    auto* label = new QLabel(caption, page);
    label->setWordWrap(true);
    label->setBuddy(edit);
    grid->addWidget(label, row, column);
    grid->addWidget(edit, row, column + 1);
    edits_.insert(QString::fromLatin1(field).toLower(), edit);
    captions_.insert(QString::fromLatin1(field).toLower(), label);
    return edit;
}

// Matches the section number against the end of the grid's object name, so those names have to end
// in it. Gives null when no grid fits.
TGridIncDocLst* TFormDoc::LinesGrid(int section) const
{
    for (TGridIncDocLst* grid : grids_)
        if (grid->objectName().endsWith(QString::number(section)))
            return grid;
    return nullptr;
}

// 0 when there is no record or its key is not set.
int TFormDoc::DocKey() const
{
    return DocInt(GetRec(), "DocKey");
}

// One kind serves all certificates, whatever the record holds.
QString TFormDoc::GetLockKind(TTableRec* rec) const
{
    Q_UNUSED(rec);
    return QStringLiteral("Справка о доходах");
}

// The turn is at 2010: 2009 shows the four old figures and hides TaxSend, 2010 does the reverse.
// DutyMen and DutyOrg exist in both forms but swap places in the numbering, 5.8 and 5.9 before,
// 5.7 and 5.6 since, so only their captions change. Hiding a field does not clear its value.
void TFormDoc::YearChanged(int year)
{
    const bool since2010 = year >= 2010;
    for (const char* field : kOldFigures) {
        Edit(QString::fromLatin1(field))->setVisible(!since2010);
        Caption(QString::fromLatin1(field))->setVisible(!since2010);
    }
    Edit(QStringLiteral("TaxSend"))->setVisible(since2010);
    Caption(QStringLiteral("TaxSend"))->setVisible(since2010);
    Caption(QStringLiteral("DutyMen"))
        ->setText(since2010 ? QStringLiteral("5.7. Сумма налога, не удержанная налоговым агентом")
                            : QStringLiteral("5.8. Задолженность по налогу за налогоплательщиком"));
    Caption(QStringLiteral("DutyOrg"))
        ->setText(since2010 ? QStringLiteral("5.6. Сумма налога, излишне удержанная налоговым агентом")
                            : QStringLiteral("5.9. Сумма налога, излишне удержанная налоговым агентом"));
}

void TFormDoc::BindControls()
{
    TTableRec* rec = GetRec();
    // Amounts as accountants read them.
    QStringList amounts;
    for (const char* name : kMoneyFigures)
        amounts << QString::fromLatin1(name);
    SetAmountDisplay(rec, amounts);
    TChildFormAvto::BindControls();
    {
        // The signal is held back while the value is set, and YearChanged is then called once by
        // hand. That also covers a record whose year equals the one already shown, for which the
        // box would send no signal.
        const QSignalBlocker quiet(eYear_);
        eYear_->setValue(DocInt(rec, "iYear") > 0 ? DocInt(rec, "iYear") : IncMainParams().Year);
    }
    YearChanged(eYear_->value());
    // Only status 2 clears the box; a record without a status shows as resident, and CheckAll then
    // stores 1.
    eResident_->setChecked(DocInt(rec, "EmpStatus") != 2);
    // A failed load is shown to the clerk and the binding goes on, so the grids still get their
    // defaults and read-only state.
    try {
        lines_.Load(DocKey());
    } catch (const std::exception& e) {
        ShowQueryError(e);
    }
    TIncSqlTStrings empty;
    // There may be no current enterprise; the empty set then stands in for its parameters.
    const TSqlTStrings* pars = CurrentEnterprisePars();
    for (TGridIncDocLst* grid : grids_) {
        grid->DefaultOkato = EnterpriseValue(pars ? *pars : empty, kParOktmo);
        grid->DefaultCbc = EnterpriseValue(pars ? *pars : empty, kParKbk);
        // The grids' read-only state follows the form's mode and is set here as well as in
        // UpdateButtons.
        grid->SetReadOnly(!InModeSet(Mode(), TModeSet::Edit));
        grid->Fill();
    }
}

void TFormDoc::LinesPosted()
{
    // Nothing is written yet, so Cancel stays open to the clerk.
    if (TTableRec* rec = GetRec())
        PutCertificateTotals(*rec, CertificateTotalsOf(lines_.Lines));
}

// The year and the status have no field name on their controls, so they are copied into the record
// by hand, as 1 for a resident and 2 otherwise. This comes before the inherited check, so that it
// sees the current values.
bool TFormDoc::CheckAll()
{
    if (TTableRec* rec = GetRec()) {
        rec->FieldByName(QStringLiteral("iYear"))->SetAsInteger(eYear_->value());
        rec->FieldByName(QStringLiteral("EmpStatus"))->SetAsInteger(eResident_->isChecked() ? 1 : 2);
    }
    return TChildFormAvto::CheckAll();
}

// Computes the totals once more just before writing, so the stored header agrees with the lines
// even if no grid posted a change since loading.
void TFormDoc::BeforeWriteRec(TTableRec* rec)
{
    PutCertificateTotals(*rec, CertificateTotalsOf(lines_.Lines));
}

// Stores the lines under the certificate's key first, then creates the payroll tasks from that
// key. The tasks are made only when FlgDir is not 0 and the current place is a payroll place; they
// get the working year, month and place and the user's code.
bool TFormDoc::WriteLines(int state, TTableRec* rec)
{
    Q_UNUSED(state);
    TLwQuery query;
    lines_.Save(query, DocKey());
    // An incoming certificate feeds the payroll of a payroll place.
    const TIncMainPars& main = IncMainParams();
    if (DocInt(rec, "FlgDir") != 0 && main.IsZpPlace)
        CreateCertificateTasks(DocKey(), TCertTaskMonth{main.Year, main.Month, main.Place, CurDatabase()->UserCode()});
    return true;
}

void TFormDoc::AfterWriteLines(TTableRec* rec)
{
    Q_UNUSED(rec);
    // Replaces the lines in memory with the stored ones, so further editing starts from what the
    // database holds.
    lines_.Load(DocKey());
}

// Kinds 1 and 2 save first when the form is in an edit mode, and a save that fails or is refused
// cancels the printing. Kind 6 goes to the report without saving. The report gets only the key,
// not the values on the screen.
void TFormDoc::PrintForm(int kind)
{
    // What is printed is what is stored: an edited certificate is saved first.
    if ((kind == 1 || kind == 2) && InModeSet(Mode(), TModeSet::Edit) && !SaveNow())
        return;
    RunNdfl2Report(TNdfl2Edition::Y2015, kind, {DocKey()});
}

// Sets the grids' read-only state again from the current mode, so that they follow the form along
// with its buttons.
void TFormDoc::UpdateButtons()
{
    TChildFormAvto::UpdateButtons();
    for (TGridIncDocLst* grid : grids_)
        grid->SetReadOnly(!InModeSet(Mode(), TModeSet::Edit));
}

} // namespace davoruz
