/*
 * Prepares and prints the certificate of average earnings for sick leave. The dialog loads the
 * organisation's requisites, the next certificate number and three years into a record, computes
 * the sums when the years have changed, and lends the record and the computed data to the report,
 * which turns them into template parameters and row sets. Saving compares the values first shown
 * with those now stored, so that two clerks do not overwrite each other's changes. Three flags
 * steer this: binding_ mutes change tracking, yearsChanged_ asks for a new computation, and
 * requisitesChanged_ decides whether the requisites are written.
 */
#include "payroll/reports/gui/formcfgzpfobol.h"

#include "libmain/comp/fldcontrols.h"
#include "libmain/comp/listoperations.h"
#include "libmain/comp/lweditcustom.h"
#include "libmain/comp/lwfldupdown.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/lwvirtualdatabase.h"
#include "libmain/db/runquery.h"
#include "libmain/print/xlreports/gui/repcfg.h"
#include "libmain/print/xlreports/xlreptables.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "libmain/settings/lwinifile.h"
#include "libmain/settings/lwsqlinifile.h"
#include "libmain/util/dates.h"
#include "libmain/util/numwords.h"
#include "libmain/util/sqltext.h"
#include "payroll/core/zpcurrent.h"
#include "payroll/core/zprights.h"
#include "payroll/core/zpworklocks.h"
#include "payroll/defs/zpmainlists.h"
#include "payroll/refs/cousqltstrings.h"
#include "platform/dialogs.h"
#include "platform/pg/pgconnection.h"

#include <QDate>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

const QString kReportName = QStringLiteral("Справка о среднем заработке для больничных листов");
const QString kCommonSection = QStringLiteral("Общая");
// The key of the last certificate number used. The same key selects the work lock that
// SaveSettings takes, so all who save under it wait for one another.
const QString kNomKey = QStringLiteral("ZpNomSprav");

// A requisite of the record and the organisation setting it mirrors.
struct TRequisite {
    // field names the record's field, editor is the object name of its control, and setting is the
    // key in the organisation settings.
    const char* field;
    const char* editor;
    const char16_t* setting;
};

// The constructor picks these by index, 0 to 10, to place each editor in its group. A new or moved
// entry needs the indexes there changed too, while the loops that load and save simply follow the
// table.
const TRequisite kRequisites[] = {
    {"Name", "EName", u"Название организации"},
    {"Adres", "EAdres", u"Полный адрес"},
    {"INN", "EINN", u"ИНН"},
    {"KPPU", "EKPPU", u"КПП"},
    {"TerOrgStr", "ETerOrgStr", u"Наименование территориального органа страховщика"},
    {"RegNomStr", "ERegNomStr", u"Регистрационный номер страхователя"},
    {"KodPod", "EKodPod", u"Код подчиненности"},
    {"BossDol", "EBossDol", u"Должность руководителя"},
    {"Boss", "EBoss", u"Руководитель"},
    {"GlBuh", "EGlBuh", u"Главный бухгалтер"},
    {"Phone", "ePhone", u"Контактный телефон"},
};

const char* const kYearFields[3] = {"Y1", "Y2", "Y3"};

template <class T>
T* Bound(QWidget* parent, const char* name, const char* field)
{
    auto* edit = new T(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->SetFieldName(QString::fromLatin1(field));
    return edit;
}

// A null record or a missing field reads as 0, and TextOf below gives an empty string, so the
// callers need no checks of their own.
int IntOf(const TTableRec* rec, const char* name)
{
    const TFldRec* field = rec ? rec->FindField(QString::fromLatin1(name)) : nullptr;
    return field ? field->GetAsInteger() : 0;
}

QString TextOf(const TTableRec* rec, const char* name)
{
    const TFldRec* field = rec ? rec->FindField(QString::fromLatin1(name)) : nullptr;
    return field ? field->GetAsString() : QString();
}

QString DayText(TDateTime date)
{
    return date.IsZero() ? QString() : date.ToQDate().toString(QStringLiteral("dd.MM.yyyy"));
}

// Makes a new list of the main settings for the current place. It is separate from the
// ZpMainSettings list, so its Load shows what is stored now. The caller owns the result.
TCouSqlTStrings* FreshMainPars()
{
    auto* list = new TCouSqlTStrings(QStringLiteral("ZpIniFile"), QStringLiteral("ZpMainPars"));
    list->Cou = ZpCurrent().CurPlaceReg;
    return list;
}

// Without settings or a stored value this is 0, which makes the first number offered 1.
int StoredNumber()
{
    const TLwSqlIniFile* settings = ProgramSettings();
    return settings ? settings->ReadInteger(kCommonSection, kNomKey, 0) : 0;
}

} // namespace

TRepSrFoBol::TRepSrFoBol()
{
    Arm = QStringLiteral("Wgbk");
    SetReportName(kReportName);
    Comm = kReportName;
}

// Rebuilds all the engine's data from Rec and Data. Either may be null: the texts are then blank
// and the year and period lists empty, but the row sets are still added under their names.
void TRepSrFoBol::FillEngine()
{
    Engine.Clear();
    for (const char* name : {"Name", "Adres", "INN", "KPPU", "TerOrgStr", "RegNomStr", "KodPod", "BossDol", "Boss",
                             "GlBuh", "Phone", "NomSprav"})
        Engine.AddParam(QString::fromLatin1(name), TextOf(Rec, name));
    Engine.AddParam(QStringLiteral("Date"), Today().ToQDate().toString(QStringLiteral("dd.MM.yyyy")));

    // The person's income-tax card of the latest year up to the current one.
    const QStringList hdrFields{
        QStringLiteral("FIO"),     QStringLiteral("BegDate"),     QStringLiteral("EndDate"),  QStringLiteral("DocNum1"),
        QStringLiteral("DocNum2"), QStringLiteral("Doc"),         QStringLiteral("CntrCode"), QStringLiteral("Rajon"),
        QStringLiteral("Street"),  QStringLiteral("Ind"),         QStringLiteral("City"),     QStringLiteral("BldNum"),
        QStringLiteral("KorpNum"), QStringLiteral("RegCode"),     QStringLiteral("NasPunkt"), QStringLiteral("AprNum"),
        QStringLiteral("Phone"),   QStringLiteral("PostAddress"), QStringLiteral("StNom")};
    QList<QVariantList> hdr;
    TLwQuery query;
    // The two parts of the document number are cut by position: characters 1 to 5 and 7 to 12,
    // with the sixth left out. "12 34 567890" gives "12 34" and "567890". The descending order
    // with LIMIT 1 keeps one card, and among cards of the same year the highest CardKey wins.
    RunQueryLines(
        &query, true,
        {QStringLiteral("SELECT"),
         QStringLiteral("TRIM(COALESCE(Card.iFamily,'')||' '||COALESCE(Card.iName,'')||' "
                        "'||COALESCE(Card.iPatronymic,'')) AS FIO,"),
         QStringLiteral("Card.BegDate, Card.EndDate,"),
         QStringLiteral(
             "SUBSTRING(Card.DocNum FROM 1 FOR 5) AS DocNum1, SUBSTRING(Card.DocNum FROM 7 FOR 6) AS DocNum2,"),
         QStringLiteral("COALESCE(TO_CHAR(Card.DocDate,'DD.MM.YYYY'),'')||'    '||COALESCE(Card.DocDistr,'') AS Doc,"),
         QStringLiteral("Card.CntrCode, Card.Rajon, Card.Street, Card.Ind, Card.City, Card.BldNum, Card.KorpNum,"),
         QStringLiteral("Card.RegCode, Card.NasPunkt, Card.AprNum, Card.Phone, Card.PostAddress, Card.StNom"),
         QStringLiteral("FROM IncCards Card"),
         QStringLiteral("WHERE Card.MainSpr=") + SqlInt(IntOf(Rec, "MainSpr")) + QStringLiteral(" AND Card.MainCode=")
             + SqlInt(IntOf(Rec, "MainCode")),
         QStringLiteral("AND Card.iYear<=") + SqlInt(IntOf(Rec, "Y3")),
         QStringLiteral("ORDER BY Card.iYear DESC, Card.CardKey DESC LIMIT 1")});
    // Hdr has one row or none. The values follow the order of hdrFields, because the engine gets
    // the names and the values as separate lists.
    if (!query.IsEmpty()) {
        QVariantList row;
        for (const QString& field : hdrFields) {
            const TLwField value = query.FieldByName(field);
            // Dates go in as ready text, and a zero date becomes an empty cell.
            row << ((field == QLatin1String("BegDate") || field == QLatin1String("EndDate"))
                        ? QVariant(DayText(value.AsDateTime()))
                        : QVariant(value.AsString()));
        }
        hdr << row;
    }
    query.Close();
    Engine.AddRows(QStringLiteral("Hdr"), QString(), hdrFields, hdr);

    QList<QVariantList> sums, days, periods;
    // A copy is sorted, so the order of the years in the dialog's data stays as it was gathered.
    QList<TSickCertYear> years = Data ? Data->Years : QList<TSickCertYear>();
    std::sort(years.begin(), years.end(), [](const TSickCertYear& a, const TSickCertYear& b) { return a.God < b.God; });
    // Each year gives one row to both lists: its sum as a number and in words, and its days.
    for (const TSickCertYear& year : years) {
        sums << QVariantList{year.God, year.Sum.ToDouble(), SumInWords(year.Sum)};
        days << QVariantList{year.God, year.Days};
    }
    if (Data)
        for (const TSickCertPeriod& p : Data->Periods)
            periods << QVariantList{p.God,  DayText(p.BDate), DayText(p.EDate),
                                    p.Days, p.Kind,           SickCertKindName(p.Kind)};
    Engine.AddRows(QStringLiteral("LstS"), QStringLiteral("LstS_Range"),
                   {QStringLiteral("God"), QStringLiteral("CSum"), QStringLiteral("PropSum")}, sums);
    Engine.AddRows(QStringLiteral("LstP"), QStringLiteral("LstP_Range"),
                   {QStringLiteral("God"), QStringLiteral("cDay")}, days);
    Engine.AddRows(QStringLiteral("Lst3"), QStringLiteral("Lst3_Range"),
                   {QStringLiteral("God"), QStringLiteral("BDate"), QStringLiteral("EDate"), QStringLiteral("cDay"),
                    QStringLiteral("NN"), QStringLiteral("Name")},
                   periods);
}

bool TRepSrFoBol::Print(bool toPrinter, bool showDialog)
{
    FillEngine();
    return TXLObjectSimple::Print(toPrinter, showDialog);
}

// Builds the record, the toolbar and the editors; the values come later, from Prepare. Each
// control finds its value by field name, so the names given to Bound must match the fields
// declared in the record.
TFormCfgZpFoBol::TFormCfgZpFoBol(QWidget* parent) : TChildFormAvto(parent)
{
    setObjectName(QStringLiteral("FormCfgZpFoBol"));
    SetBaseCaption(QStringLiteral("Реквизиты предприятия"));
    FixedCaptions = true;
    // The record is of the dialog alone; the save writes settings.
    DbBound = false;
    rec_ = std::make_unique<TTableRec>();
    rec_->AddFields({QStringLiteral("Name VARCHAR(512)"),
                     QStringLiteral("Adres VARCHAR(512)"),
                     QStringLiteral("INN VARCHAR(12)"),
                     QStringLiteral("KPPU VARCHAR(9)"),
                     QStringLiteral("TerOrgStr VARCHAR(256)"),
                     QStringLiteral("RegNomStr VARCHAR(256)"),
                     QStringLiteral("KodPod VARCHAR(256)"),
                     QStringLiteral("BossDol VARCHAR(100)"),
                     QStringLiteral("Boss VARCHAR(100)"),
                     QStringLiteral("GlBuh VARCHAR(100)"),
                     QStringLiteral("Phone VARCHAR(20)"),
                     QStringLiteral("NomSprav INT"),
                     QStringLiteral("Y1 INT"),
                     QStringLiteral("Y2 INT"),
                     QStringLiteral("Y3 INT"),
                     QStringLiteral("MainSpr TINYINT"),
                     QStringLiteral("MainCode INT"),
                     QStringLiteral("Sum1 MONEY"),
                     QStringLiteral("Sum2 MONEY"),
                     QStringLiteral("Sum3 MONEY"),
                     QStringLiteral("cDay1 INT"),
                     QStringLiteral("cDay2 INT"),
                     QStringLiteral("cDay3 INT")});

    auto* layout = new QVBoxLayout(Body());
    toolBar_ = new QToolBar(Body());
    toolBar_->setObjectName(QStringLiteral("ToolBar"));
    toolBar_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    layout->addWidget(toolBar_);
    // The print item appears only where the report tables exist; without them the dialog still
    // edits and saves the requisites.
    if (HasXLReportTables()) {
        reportItem_ = RepCfgList().AddReportMenuItem(
            this, kReportName, [this](TRepMenuItem& item) { RunReport(item.Kind); }, {1, 2, 6, 7});
        reportItem_->setObjectName(QStringLiteral("SrFoBol"));
        // With no action on the toolbar yet, value(0) is null, and insertAction then appends the
        // item.
        toolBar_->insertAction(toolBar_->actions().value(0), reportItem_);
    }

    auto* panel = new QWidget(Body());
    auto* grid = new QGridLayout(panel);
    int row = 0;
    // Makes a labelled editor in the given grid row and remembers it in requisiteEditors_, through
    // which Prepare enables or disables the requisites as a group. The editor is returned so that
    // the caller can set more on it, as the tax numbers do with Required.
    const auto addEdit = [&](const TRequisite& r, const QString& caption, QWidget* parentWidget, QGridLayout* at,
                             int line) {
        auto* edit = Bound<TFldEdit>(parentWidget, r.editor, r.field);
        auto* label = new QLabel(caption, parentWidget);
        label->setWordWrap(true);
        edit->SetLabelControl(label);
        at->addWidget(label, line, 0);
        at->addWidget(edit, line, 1);
        requisiteEditors_ << edit;
        return edit;
    };
    addEdit(kRequisites[0], QStringLiteral("Наименование организации"), panel, grid, row++);
    addEdit(kRequisites[1], QStringLiteral("Полный адрес"), panel, grid, row++);
    auto* tax = new QGroupBox(QStringLiteral("Налоговый номер"), panel);
    auto* taxGrid = new QGridLayout(tax);
    addEdit(kRequisites[2], QStringLiteral("ИНН"), tax, taxGrid, 0)->Required = true;
    addEdit(kRequisites[3], QStringLiteral("КПП"), tax, taxGrid, 1)->Required = true;
    grid->addWidget(tax, row++, 0, 1, 2);
    addEdit(kRequisites[4],
            QStringLiteral("Наименование территориального органа страховщика по месту регистрации страхователя "),
            panel, grid, row++);
    addEdit(kRequisites[5], QStringLiteral("Регистрационный номер страхователя"), panel, grid, row++);
    addEdit(kRequisites[6], QStringLiteral("Код подчиненности"), panel, grid, row++);
    auto* boss = new QGroupBox(QStringLiteral("Руководитель"), panel);
    auto* bossGrid = new QGridLayout(boss);
    addEdit(kRequisites[7], QStringLiteral("должность"), boss, bossGrid, 0);
    addEdit(kRequisites[8], QStringLiteral("ФИО"), boss, bossGrid, 1);
    grid->addWidget(boss, row++, 0, 1, 2);
    auto* buh = new QGroupBox(QStringLiteral("Главный бухгалтер"), panel);
    auto* buhGrid = new QGridLayout(buh);
    addEdit(kRequisites[9], QStringLiteral("ФИО"), buh, buhGrid, 0);
    grid->addWidget(buh, row++, 0, 1, 2);
    addEdit(kRequisites[10], QStringLiteral("Номер контактного телефона"), panel, grid, row++);

    auto* cert = new QGroupBox(QStringLiteral("Справка"), panel);
    auto* certGrid = new QGridLayout(cert);
    certGrid->addWidget(new QLabel(QStringLiteral("№ справки"), cert), 0, 0);
    certGrid->addWidget(Bound<TFldEdit>(cert, "ENomSprav", "NomSprav"), 0, 1);
    static const char16_t* yearCaptions[3] = {u"Год 1", u"Год 2", u"Текущий год"};
    static const char* yearEditors[3] = {"EY1", "EY2", "EY3"};
    // Each year takes two grid columns: labels stand in 0, 2 and 4, editors in 1, 3 and 5. The
    // employee's name below therefore spans five columns.
    for (int i = 0; i < 3; ++i) {
        certGrid->addWidget(new QLabel(QString::fromUtf16(yearCaptions[i]), cert), 1, i * 2);
        years_[i] = Bound<TLwFldUpDown>(cert, yearEditors[i], kYearFields[i]);
        years_[i]->MinValue = 1900;
        years_[i]->MaxValue = 2500;
        certGrid->addWidget(years_[i], 1, i * 2 + 1);
    }
    certGrid->addWidget(new QLabel(QStringLiteral("Работник"), cert), 2, 0);
    // The person the certificate is for, shown (the list gave it).
    employee_ = new QLabel(cert);
    employee_->setObjectName(QStringLiteral("EMainCodeName"));
    employee_->setFrameShape(QFrame::Panel);
    employee_->setFrameShadow(QFrame::Sunken);
    certGrid->addWidget(employee_, 2, 1, 1, 5);
    grid->addWidget(cert, row++, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    layout->addWidget(panel);
    layout->addStretch(1);
    resize(640, 620);

    // Values written by the code itself, under binding_, must not count as the clerk's changes.
    DataSrc().OnRecordChanged = [this](TRecSource*, TFldRec* field) {
        if (field && !binding_)
            RecordChanged(field);
    };
}

TFormCfgZpFoBol::~TFormCfgZpFoBol() = default;

TFldEdit* TFormCfgZpFoBol::Editor(const QString& objectName) const
{
    return findChild<TFldEdit*>(objectName);
}

// Loads the dialog for one person, given by the pair mainSpr and mainCode. Call it before the form
// is shown, since the constructor leaves the record without values.
void TFormCfgZpFoBol::Prepare(int mainSpr, int mainCode)
{
    binding_ = true;
    TZpMainSettings& settings = ZpMainSettings();
    // shown_ keeps each requisite as the clerk first sees it. SaveSettings compares against it to
    // tell the clerk's own edits from another user's.
    shown_.clear();
    for (const TRequisite& r : kRequisites) {
        const QString value = settings.Value(QString::fromUtf16(r.setting));
        shown_.insert(QString::fromLatin1(r.field), value);
        rec_->FieldByName(QString::fromLatin1(r.field))->SetAsString(value);
    }
    shownNom_ = StoredNumber();
    // The number offered is one above the last stored: 41 stored gives 42. shownNom_ stays 41, as
    // the base for detecting that someone else has saved meanwhile.
    rec_->FieldByName(QStringLiteral("NomSprav"))->SetAsInteger(shownNom_ + 1);
    int year = 0, month = 0, day = 0;
    ZpCurrent().CurCalcMY.Decode(year, month, day);
    // The calculation year and the two before it: for 2024 the fields Y1, Y2 and Y3 get 2022, 2023
    // and 2024.
    rec_->FieldByName(QStringLiteral("Y3"))->SetAsInteger(year);
    rec_->FieldByName(QStringLiteral("Y2"))->SetAsInteger(year - 1);
    rec_->FieldByName(QStringLiteral("Y1"))->SetAsInteger(year - 2);
    rec_->FieldByName(QStringLiteral("MainSpr"))->SetAsInteger(mainSpr);
    rec_->FieldByName(QStringLiteral("MainCode"))->SetAsInteger(mainCode);
    TLwQuery query;
    // A person may have several ZpEmp rows. The one with the highest FlgMain comes first, a null
    // counting as 0, and among equals the latest KeyEmp.
    RunQueryLines(&query, true,
                  {QStringLiteral("SELECT TabNum, Fio FROM ZpEmp WHERE MainSpr=") + SqlInt(mainSpr)
                       + QStringLiteral(" AND MainCode=") + SqlInt(mainCode),
                   QStringLiteral("ORDER BY COALESCE(FlgMain,0) DESC, KeyEmp DESC LIMIT 1")});
    employee_->setText(query.IsEmpty() ? QString()
                                       : query.FieldByName(QStringLiteral("TabNum")).AsString().trimmed() + u' '
                                             + query.FieldByName(QStringLiteral("Fio")).AsString().trimmed());
    query.Close();
    // Nothing is computed yet, so the first check must calculate even if the clerk leaves the
    // years alone.
    yearsChanged_ = true;
    requisitesChanged_ = false;
    data_ = TSickCertData();
    OpenWith(kOpChange, rec_.get());
    // Only a clerk who may change the general settings edits the requisites.
    const bool may = ZpRights().Value(TZpRights::GeneralSettings);
    for (TFldEdit* edit : requisiteEditors_)
        edit->setEnabled(may);
    binding_ = false;
}

// Sorts a clerk's edit by what it makes stale. A year field calls for a new computation, and a
// field held in shown_ calls for the requisites to be saved. The certificate number is neither:
// SaveSettings writes it in any case.
void TFormCfgZpFoBol::RecordChanged(TFldRec* field)
{
    const QString name = field->FieldName();
    for (const char* year : kYearFields)
        if (name.compare(QString::fromLatin1(year), Qt::CaseInsensitive) == 0)
            yearsChanged_ = true;
    if (shown_.contains(name))
        requisitesChanged_ = true;
}

// Checks the years and roles, gathers the data and puts the three sums into the record. On failure
// it tells the clerk and returns false with yearsChanged_ untouched, so the next check tries
// again. A failed check of the years also leaves data_ alone, while a failed gathering empties it.
bool TFormCfgZpFoBol::Calculate()
{
    const int y1 = IntOf(rec_.get(), "Y1");
    const int y2 = IntOf(rec_.get(), "Y2");
    const int y3 = IntOf(rec_.get(), "Y3");
    const TSumFoBolRoles roles = SumFoBolRolesFromSettings();
    const QString error = SickCertCheck(y1, y2, y3, roles);
    if (!error.isEmpty()) {
        ShowMessage(error);
        return false;
    }
    try {
        data_ = SickCertGather(QString(), IntOf(rec_.get(), "MainSpr"), IntOf(rec_.get(), "MainCode"), y1, y2, y3,
                               roles, SickCertCodesFromSettings());
    } catch (const std::exception& e) {
        data_ = TSickCertData();
        ShowQueryError(e);
        return false;
    }
    binding_ = true;
    static const char* sums[3] = {"Sum1", "Sum2", "Sum3"};
    // value(i) gives a default entry when fewer than three years came back, so the index cannot
    // run past the list.
    for (int i = 0; i < 3; ++i)
        rec_->FieldByName(QString::fromLatin1(sums[i]))->SetAsCurrency(data_.Years.value(i).Sum);
    binding_ = false;
    yearsChanged_ = false;
    return true;
}

// Recalculates only when a year has changed since the last success, so repeated prints reuse
// data_.
bool TFormCfgZpFoBol::CheckAll()
{
    // A failed computation stops here: nothing prints from stale or empty
    // years.
    if (yearsChanged_ && !Calculate())
        return false;
    return TChildFormAvto::CheckAll();
}

bool TFormCfgZpFoBol::RunReport(int kind)
{
    TRepSrFoBol report;
    // The order of the conditions matters. Only printing and preview need data, and only if the
    // template is found; otherwise the call goes straight to RunXLSimpleReport, without computing
    // or checking the fields.
    if ((kind == 1 || kind == 2) && report.FindReport() && InModeSet(Mode(), TModeSet::Edit) && !CheckAll())
        return false;
    // The report borrows the record and the data, both owned by this form, and it ends with this
    // method.
    report.Rec = rec_.get();
    report.Data = &data_;
    return RunXLSimpleReport(report, kind);
}

// The settings are written only after the base has accepted the record, and a false from
// SaveSettings is passed on as a refusal.
bool TFormCfgZpFoBol::ApplyRec(int state, TTableRec* rec)
{
    if (!TChildFormAvto::ApplyRec(state, rec))
        return false;
    return SaveSettings();
}

// Saves the number and, if edited, the requisites, all or nothing. Under the lock it looks for a
// number conflict first, then compares the requisites one by one, and it writes only if neither
// check finds a clash. The messages and the refresh of the form wait until the try block is over,
// when the lock's transaction object is gone.
bool TFormCfgZpFoBol::SaveSettings()
{
    const int nom = IntOf(rec_.get(), "NomSprav");
    QString conflict;
    int conflictNom = 0;
    // Declared outside the try block because the conflict message below still reads the stored
    // value from it.
    std::unique_ptr<TCouSqlTStrings> stored(FreshMainPars());
    try {
        TLwQuery query;
        TLwVirtualDatabase* db = query.Database();
        std::unique_ptr<PgTransaction> transaction;
        if (db) {
            transaction = std::make_unique<PgTransaction>(db->Connection());
            // Two clerks take turns: what the other saved is read after
            // the lock.
            TakeWorkLock(db->Connection(), IniSectionLockKind(kNomKey));
        }
        const int storedNom = StoredNumber();
        // A conflict needs both: another save since the form opened and a number not above it.
        // With 41 shown and 42 stored meanwhile, 42 is refused but 43 passes. If the stored number
        // is still 41, any number is accepted, so a lower one can be used on purpose.
        if (storedNom != shownNom_ && nom <= storedNom) {
            conflictNom = storedNom;
        } else if (requisitesChanged_) {
            // When no requisite was edited, the stored list is neither loaded nor written, and
            // only the number is saved.
            if (!stored->Load())
                return false;
            QMap<QString, QString> typed;
            for (const TRequisite& r : kRequisites) {
                const QString field = QString::fromLatin1(r.field);
                const QString now = stored->GetValue(QString::fromUtf16(r.setting));
                QString value = TextOf(rec_.get(), r.field);
                // The stored value differs from the one first shown, so someone else changed it.
                // If the clerk left the field alone, the stored value is kept; if both typed the
                // same, there is nothing to settle; otherwise the field is a conflict. For
                // example, shown "A", stored "B" and typed "C" stops the save, while typed "A"
                // keeps "B".
                if (now != shown_.value(field)) {
                    if (value == shown_.value(field))
                        value = now; // the other clerk's change stays
                    else if (value != now) {
                        conflict = QString::fromLatin1(r.field);
                        break;
                    }
                }
                typed.insert(field, value);
            }
            // Writing starts only after every requisite has passed, so a conflict in a late field
            // cannot leave earlier ones saved.
            if (conflict.isEmpty()) {
                for (const TRequisite& r : kRequisites)
                    stored->SetValue(QString::fromUtf16(r.setting), typed.value(QString::fromLatin1(r.field)));
                if (!stored->Save())
                    return false;
            }
        }
        // Reached with or without requisites to save; a conflict of either kind skips both the
        // number and the commit.
        if (conflictNom == 0 && conflict.isEmpty()) {
            if (TLwSqlIniFile* settings = ProgramSettings())
                settings->WriteIntegerDef(kCommonSection, kNomKey, 0, nom);
            if (transaction)
                transaction->Commit();
        }
    } catch (const std::exception& e) {
        ShowQueryError(e);
        return false;
    }
    if (conflictNom != 0) {
        // The stored number becomes the new base, so the next attempt with the number now offered
        // passes unless yet another save comes between.
        shownNom_ = conflictNom;
        rec_->FieldByName(QStringLiteral("NomSprav"))->SetAsInteger(conflictNom + 1);
        ::BindControls(this, rec_.get());
        ShowMessage(QStringLiteral("Справку № ") + QString::number(conflictNom)
                    + QStringLiteral(" тем временем записал другой пользователь. Предложен № ")
                    + QString::number(conflictNom + 1) + QStringLiteral(". Изменения не сохранены."));
        return false;
    }
    if (!conflict.isEmpty()) {
        for (const TRequisite& r : kRequisites)
            if (conflict == QLatin1String(r.field)) {
                const QString now = stored->GetValue(QString::fromUtf16(r.setting));
                // The other user's value becomes both the base and the field's content. The clerk
                // sees it, may type over it, and the next save no longer takes it for a conflict.
                // requisitesChanged_ stays set, so the other edits are still to be saved.
                shown_.insert(conflict, now);
                binding_ = true;
                rec_->FieldByName(conflict)->SetAsString(now);
                binding_ = false;
                ::BindControls(this, rec_.get());
                if (TFldEdit* edit = Editor(QString::fromLatin1(r.editor)))
                    edit->setFocus();
                ShowMessage(QStringLiteral("\"") + QString::fromUtf16(r.setting)
                            + QStringLiteral("\" изменено другим пользователем: ") + now
                            + QStringLiteral(". Изменения не сохранены."));
            }
        return false;
    }
    // The program's organisation settings take what was saved.
    ReloadZpMainSettings();
    // The base for the next save is taken from the reloaded settings, so changes by others that
    // were kept above are included.
    for (const TRequisite& r : kRequisites)
        shown_.insert(QString::fromLatin1(r.field), ZpMainSettings().Value(QString::fromUtf16(r.setting)));
    // With the base moved to the saved number, saving again under the same number is no conflict:
    // after 42 is saved, stored and shown are both 42.
    shownNom_ = nom;
    requisitesChanged_ = false;
    return true;
}

// Runs the dialog from start to finish: the form lives on the stack, is filled by Prepare and is
// gone when the modal run returns.
void ShowCfgZpFoBol(int mainSpr, int mainCode, QWidget* parent)
{
    TFormCfgZpFoBol form(parent);
    form.Prepare(mainSpr, mainCode);
    RunModal(form);
}

// Translates an employee's key into the person's MainSpr and MainCode, which the dialog works
// with. If the key is not in ZpEmp, no dialog opens.
void ShowCfgZpFoBolForEmployee(int keyEmp, QWidget* parent)
{
    TLwQuery query;
    RunQueryLines(&query, true, {QStringLiteral("SELECT MainSpr, MainCode FROM ZpEmp WHERE KeyEmp=") + SqlInt(keyEmp)});
    if (query.IsEmpty())
        return;
    const int mainSpr = query.FieldByName(QStringLiteral("MainSpr")).AsInteger();
    const int mainCode = query.FieldByName(QStringLiteral("MainCode")).AsInteger();
    query.Close();
    ShowCfgZpFoBol(mainSpr, mainCode, parent);
}
