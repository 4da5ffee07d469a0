/*
 * Keeps the list of income certificates: builds its query, adds and edits rows, and runs the bulk
 * operations of the utilities menu. The direction, the hosting tax card and the list's filter
 * decide the condition of the query, and the tax and negative sum checks reuse the same joins and
 * condition. The operations on chosen rows first collect DocKey values from the grid, then hand
 * them to free functions. A new certificate goes through BeforeOperation, which fills the record,
 * and then RunCard, which settles its number and inserts it without opening an editor.
 */
#include "davoruz/certs/gui/griddocs.h"
#include "libmain/util/dates.h"

#include "davoruz/certs/certdocs.h"
#include "davoruz/certs/certlistops.h"
#include "davoruz/certs/gui/formdoc.h"
#include "davoruz/certs/gui/repndfl2.h"
#include "davoruz/core/gui/formgetrenum.h"
#include "davoruz/core/gui/listkeys.h"
#include "davoruz/core/incarm.h"
#include "davoruz/core/incplacefilter.h"
#include "davoruz/core/increcords.h"
#include "davoruz/core/incrights.h"
#include "davoruz/core/incsettings.h"
#include "davoruz/xml/ndfl2xml.h"
#include "davoruz/xml/taxparams.h"
#include "libmain/comp/listoperations.h"
#include "libmain/comp/lwdbgrid.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/data/dataset.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/lwvirtualdatabase.h"
#include "libmain/db/queryutils.h"
#include "libmain/db/runquery.h"
#include "libmain/filter/dbflt.h"
#include "libmain/filter/fltdate.h"
#include "libmain/filter/fltnumeric.h"
#include "libmain/filter/fltstring.h"
#include "libmain/forms/showqueryform.h"
#include "libmain/print/xlreports/gui/repcfg.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "libmain/util/protocol.h"
#include "libmain/util/sqltext.h"
#include "payroll/refs/zpfilters.h"
#include "platform/dialogs.h"
#include "platform/pg/pgconnection.h"

#include <QApplication>
#include <QDate>
#include <QMenu>
#include <QMenuBar>

namespace davoruz {

namespace {

// The EmpName column and the ФИО filter share this expression, so the filter is compared with the
// same 48 characters that the row shows.
const QString kDocsEmpName = QStringLiteral("SUBSTRING(i.iFamily||' '||i.iName||' '||i.iPatronymic,1,48)");

// Creates a filter field on the list and attaches it to the list's own filter. The column is an
// SQL expression, so it has to use the aliases of the FROM clause, such as i for IncDocs.
template <class T>
T* AddDocsFilterField(TFormDataSet* owner, const char* name, const QString& title, const QString& column)
{
    auto* field = new T(owner);
    field->SetName(QString::fromLatin1(name));
    field->SetTitle(title);
    field->SetFieldName(column);
    field->SetFilter(owner->GetFilter());
    return field;
}

// The menu is the context object of the connection, so Qt drops the handler together with the
// menu. The handlers passed in capture the list, which therefore has to live as long as the menu
// does.
QAction* AddUtility(QMenu* menu, const char* name, const QString& caption, const std::function<void()>& run)
{
    QAction* item = menu->addAction(caption);
    item->setObjectName(QString::fromLatin1(name));
    QObject::connect(item, &QAction::triggered, menu, run);
    return item;
}

// Climbs the parents and takes the title of the topmost one only. A list without a parent, or one
// under an untitled window, gets the fixed name instead; the list's own title is not used.
QString MainCaption(const QWidget* list)
{
    for (const QWidget* w = list; w; w = w->parentWidget())
        if (!w->parentWidget() && w != list && !w->windowTitle().isEmpty())
            return w->windowTitle();
    return QStringLiteral("Davoruz");
}

// A certificate's place is its card's at a payroll place, its own otherwise;
// the current place may change while the list is open.
QString DocsPlaceColumn()
{
    return IncMainParams().IsZpPlace ? QStringLiteral("Card.Place") : QStringLiteral("i.Place");
}

} // namespace

TGridDocs::TGridDocs(QWidget* parent) : TGridTools(parent)
{
    setObjectName(QStringLiteral("GridDocs"));
    SetKeyFieldName(QStringLiteral("DocKey"));
    TableName = QStringLiteral("IncDocs");
    // The key after the number gives certificates that share a number a steady order.
    DefaultOrderBy = QStringLiteral("i.NumReg,i.DocKey");
    TActionSet ops;
    for (int op : {kOpAdd, kOpChange, kOpView, kOpPrint, kOpFilter, kOpSort})
        ops.set(op);
    SetOperations(ops);
    CardClass = CardClassOf<TFormDoc>();
    // The rights begin as a copy of the operations and lose adding and changing when CanDocs(1)
    // refuses; viewing, printing, filtering and sorting stay.
    TActionSet rights = ops;
    if (!IncRights().CanDocs(1)) {
        rights.reset(kOpAdd);
        rights.reset(kOpChange);
    }
    SetRights(rights);
    Grid()->SetRowMarking(true);
    AddFilterFields();
    AddUtilities();
    AddNdfl2Prints();
    // Comes after AddUtilities because SetDirection shows or hides taxEqual_, which is made there.
    // The field starts at -1, so this first call is not taken for a repeat and sets the captions.
    SetDirection(kDocOutgoing);
}

void TGridDocs::AddNdfl2Prints()
{
    QAction* printsItem = MenuItem(QStringLiteral("nPrints"));
    QMenu* prints = printsItem ? printsItem->menu() : nullptr;
    if (!prints)
        return;
    // Each edition goes to the top, so the newest comes first.
    for (const TNdfl2EditionInfo& info : Ndfl2Editions()) {
        // The handler runs long after the loop has ended, so it keeps its own copy of the edition
        // instead of a reference to info.
        const TNdfl2Edition edition = info.Edition;
        TRepMenuItem* item = AddNdfl2ReportItem(this, edition, {1, 2, 3, 5, 6, 7}, [this, edition](int kind) {
            // Kind 3 takes the marked rows and kind 5 every row of the list; the remaining kinds
            // take the current row. MarkedKeys is asked without its fallback, so kind 3 with
            // nothing marked passes an empty list of keys.
            const QList<int> keys = kind == 3 ? MarkedKeys(false) : kind == 5 ? AllKeys() : CurrentKeys();
            // The key is read before the report and located again after it, so the clerk returns
            // to the same row.
            const QVariant current = GetKeyValue();
            RunNdfl2Report(edition, kind, keys);
            SetKeyValue(current);
            LocateKey();
        });
        // For an empty menu value(0) is a null pointer, and insertAction then appends, so the
        // first edition needs no case of its own.
        if (item)
            prints->insertAction(prints->actions().value(0), item);
    }
}

QList<int> TGridDocs::CurrentKeys() const
{
    return CurrentRowKeys(*this, QStringLiteral("DocKey"));
}

// Three of the fields are kept because other methods read them: the place for GetWhere and
// SetCard, the year for ExportYear, the packet for PrepareQuery. The rest act only through the
// filter.
void TGridDocs::AddFilterFields()
{
    GetFilter()->Title = QStringLiteral("Фильтр справок");
    fltPlace_ = AddIncPlaceFilter(*GetFilter(), nullptr, DocsPlaceColumn());
    AddDocsFilterField<TFltDate>(this, "FltDateReg", QStringLiteral("Дата"), QStringLiteral("i.DateReg"));
    fltIYear_ = AddDocsFilterField<TFltIntSimple>(this, "FltIYear", QStringLiteral("Год"), QStringLiteral("i.iYear"));
    AddDocsFilterField<TFltString>(this, "FltFio", QStringLiteral("ФИО"), kDocsEmpName);
    fltPacket_ =
        AddDocsFilterField<TFltIntSimple>(this, "FltPacket", QStringLiteral("№ реестра"), QStringLiteral("i.Packet"));
    AddDocsFilterField<TFltIntSimple>(this, "FltBad", QStringLiteral("С ошибками"), QStringLiteral("i.Bad"));
    AddDocsFilterField<TFltIntSimple>(this, "FltCouLst", QStringLiteral("Справка по отделу"), QStringLiteral("i.Reg"));
}

// The paired items share one method and differ in its argument: false takes every row of the list,
// true the marked ones.
void TGridDocs::AddUtilities()
{
    utils_ = MenuBar()->addMenu(QStringLiteral("Утилиты"));
    utils_->setObjectName(QStringLiteral("nUtils"));
    QMenu* del = utils_->addMenu(QStringLiteral("Удалить"));
    AddUtility(del, "nDelAll", QStringLiteral("По всей выборке"), [this] { DeleteCertificates(false); });
    AddUtility(del, "nDelSel", QStringLiteral("По выделенным"), [this] { DeleteCertificates(true); });
    QMenu* file = utils_->addMenu(QStringLiteral("В файл"));
    AddUtility(file, "nFileAll", QStringLiteral("По всей выборке"), [this] { ExportCertificates(false); });
    AddUtility(file, "nFileSel", QStringLiteral("По выделенным"), [this] { ExportCertificates(true); });
    QMenu* renum = utils_->addMenu(QStringLiteral("Перенумеровать"));
    AddUtility(renum, "nRenumAll", QStringLiteral("По всей выборке"), [this] { RenumberCertificates(false); });
    AddUtility(renum, "nRenumSel", QStringLiteral("По выделенным"), [this] { RenumberCertificates(true); });
    AddUtility(utils_, "nCheckSel", QStringLiteral("Проверить отмеченные"), [this] { CheckMarked(); });
    taxEqual_ = AddUtility(utils_, "nTaxEqual", QStringLiteral("Проверка на удержанный=исчисленный"),
                           [this] { EqualiseTax(); });
    AddUtility(utils_, "nNegSums", QStringLiteral("Проверка на отрицательные суммы"), [this] { ListNegativeSums(); });
}

// Changes the captions, the subtype and the menu. The rows follow when the query is next built,
// because GetWhere puts direction_ into the condition.
void TGridDocs::SetDirection(int direction)
{
    if (direction == direction_)
        return;
    direction_ = direction;
    const QString caption = direction == kDocIncoming ? QStringLiteral("Справки о доходах - входящие")
                                                      : QStringLiteral("Справки о доходах - исходящие");
    SetBaseCaption(caption);
    setWindowTitle(caption);
    SetSubType(QString::number(direction));
    taxEqual_->setVisible(direction == kDocOutgoing);
}

// A failure is shown and not passed on, so a caller such as ShowDocsList still goes on to open the
// list.
void TGridDocs::SetPlace(int place)
{
    try {
        SetIncPlace(*fltPlace_, place);
    } catch (const std::exception& e) {
        ShowQueryError(e);
    }
}

// The key is kept twice for different readers: cardKey_ restricts the query and fills new
// certificates, while the master value is what ActionStateChanging checks before it allows adding.
void TGridDocs::SetCard(int cardKey)
{
    cardKey_ = cardKey;
    SetMasterValue(cardKey);
    // The card's page lists the card's certificates: no place to choose.
    fltPlace_->SetIsOn(false);
    fltPlace_->SetVisible(false);
}

// At a payroll place the condition names Card.Place, so the joins have to supply the alias Card
// there. The tax and negative sum checks pass these joins along with GetWhere, and the two must
// stay in step.
QString TGridDocs::Joins() const
{
    return CertListJoins(HostedByCard(), IncMainParams().IsZpPlace);
}

// packet_ is worked out again each time the query is built, which replaces a value given by
// SetPacket. With the packet filter on at 12 new certificates get packet 12; with it off packet_
// is -1, and BeforeOperation writes 0.
void TGridDocs::PrepareQuery()
{
    TGridTools::PrepareQuery();
    // The packet of new certificates is the one the list is filtered to.
    packet_ = fltPacket_->IsOn() && !fltPacket_->GetCondition().isEmpty() ? fltPacket_->BoundValue(0).toInt() : -1;
    // DocKey has no column in the grid but must stay in the select list, since the key functions
    // read it from the rows. COALESCE makes a missing error mark count as 0.
    QStringList lines{QStringLiteral("SELECT COALESCE(i.Bad,0) Bad,i.NumReg,i.DateReg,i.iYear iYear,"),
                      kDocsEmpName + QStringLiteral(" EmpName,"),
                      QStringLiteral("i.DocKey,i.Packet,i.FlgDir,i.CardCode,i.BasicInc,i.BasicTaxBase,i.TaxCalc,i.Tax"),
                      QStringLiteral("FROM IncDocs i ") + Joins()};
    AppendWhereAndOrder(lines);
    qSelect()->SetSql(lines);
}

// On a card's page the method returns before the base condition is added, so only the direction
// and the card count there. For direction 0 and card 15 the rows are those with FlgDir 0 and
// CardCode 15.
QString TGridDocs::GetWhere()
{
    QString where = QStringLiteral("i.FlgDir=") + SqlInt(direction_);
    if (HostedByCard()) {
        AppendAnd(where, QStringLiteral("i.CardCode=") + SqlInt(cardKey_));
        return where;
    }
    // The place is the filter's: its condition comes with the list's filter.
    fltPlace_->SetFieldName(DocsPlaceColumn());
    // Taken after the place column is set, because the base condition is where the filter's
    // conditions come in.
    AppendAnd(where, TGridTools::GetWhere());
    return where;
}

// The middle part of each line is a field name and has to match the select list of PrepareQuery,
// aliases such as Bad and EmpName included.
void TGridDocs::GetColumnDefs(QStringList& lines)
{
    lines = QStringList{QStringLiteral("Ош.;Bad;6"),
                        QStringLiteral("№ Справки;NumReg;12"),
                        QStringLiteral("Дата;DateReg;10"),
                        QStringLiteral("Год;iYear;5"),
                        QStringLiteral("ФИО;EmpName;50"),
                        QStringLiteral("№ Реестра;Packet;12"),
                        QStringLiteral("Доход;BasicInc;20"),
                        QStringLiteral("Облагаемая база;BasicTaxBase;20"),
                        QStringLiteral("Налог начисленный;TaxCalc;20"),
                        QStringLiteral("Налог удержанный;Tax;20")};
}

void TGridDocs::SetFieldFormats(TLwDataSet* dataSet)
{
    TGridTools::SetFieldFormats(dataSet);
    auto* query = dynamic_cast<TLwQuery*>(dataSet);
    if (!query)
        return;
    SetCurrencyDisplayFormat(*query, QStringLiteral("#,##0.00;-#,##0.00;0,00"));
    // A mark of 2 is displayed as a star and 0 as nothing, while a request for the plain value
    // still gets the number.
    query->SetOnGetText(QStringLiteral("Bad"), [](const TLwField& field, QString& text, bool displayText) {
        text = displayText ? (field.AsInteger() != 0 ? QStringLiteral("*") : QString()) : field.AsString();
    });
}

std::unique_ptr<TTableRec> TGridDocs::CreateDataRecord()
{
    return std::make_unique<TIncDocRec>();
}

// The null result for kOpAdd is what leads RunCard into its own insert branch.
QDialog* TGridDocs::CreateCardForm(int code)
{
    // A new certificate is written as prepared; the editor opens on those that exist.
    return code == kOpAdd ? nullptr : TGridTools::CreateCardForm(code);
}

// There are three ways through. An editor is run modally unless CardsNonModal is set, a kOpAdd
// without an editor inserts the prepared record here, and everything else is left to the base
// class.
bool TGridDocs::RunCard(int code, QDialog* card)
{
    if (card && !CardsNonModal)
        return RunModal(*card) == QDialog::Accepted;
    if (code != kOpAdd || card)
        return TGridTools::RunCard(code, card);
    // A new certificate is written as prepared, under a number no other
    // certificate of its year and direction has.
    TTableRec* rec = DataRec();
    if (!rec)
        return false;
    try {
        // Settling the number and inserting the row share one transaction. A refused insert or an
        // exception leaves before Commit, and the method reports false.
        PgTransaction transaction(rec->GetDatabase()->Connection());
        const int year = rec->FieldByName(QStringLiteral("iYear"))->GetAsInteger();
        // The number in the record was proposed by BeforeOperation before this transaction began,
        // so it is handed to TakeDocNumReg again, which gives the one to store.
        rec->FieldByName(QStringLiteral("NumReg"))
            ->SetAsInteger(TakeDocNumReg(rec->Query(), direction_, year,
                                         rec->FieldByName(QStringLiteral("NumReg"))->GetAsInteger()));
        if (!rec->Insert())
            return false;
        transaction.Commit();
    } catch (const std::exception& e) {
        ShowQueryError(e);
        return false;
    }
    return true;
}

// Prepares the record of a new certificate; for other operations only the base class acts. The
// general fields come first, then the sender for an outgoing certificate, then the person from the
// tax card.
void TGridDocs::BeforeOperation(int& code, QVariant& key)
{
    TGridTools::BeforeOperation(code, key);
    TTableRec* rec = DataRec();
    if (!rec || code != kOpAdd)
        return;
    // At a payroll place Place is written as 0, since DocsPlaceColumn then takes the place from
    // the card; elsewhere it is the current place.
    const TIncMainPars& main = IncMainParams();
    // Clearing comes before the first assignment, so nothing of an earlier record remains in
    // fields that are not set below.
    rec->Clear();
    const auto set = [rec](const char* name, const QVariant& value) {
        rec->FieldByName(QString::fromLatin1(name))->SetAsVariant(value);
    };
    set("FlgDir", direction_);
    set("DateReg", QVariant::fromValue(Today()));
    set("iYear", main.Year);
    set("Place", main.IsZpPlace ? 0 : main.Place);
    if (direction_ == kDocOutgoing) {
        // Without enterprise parameters an empty set is read instead, so the sender fields go
        // through the same assignments in both cases.
        TIncSqlTStrings empty;
        const TSqlTStrings* pars = CurrentEnterprisePars();
        if (!pars)
            pars = &empty;
        set("SenderName", EnterpriseValue(*pars, kParFullName));
        set("SenderPhone", EnterpriseValue(*pars, kParPhone));
        set("SenderInn", EnterpriseValue(*pars, kParInn));
        set("SenderKPPU", EnterpriseValue(*pars, kParKpp));
        set("SenderPost", EnterpriseValue(*pars, kParSenderPost));
        set("SenderFIO", EnterpriseValue(*pars, kParSenderFio));
        set("NumReg", NextDocNumReg(direction_, main.Year));
        set("Packet", packet_ < 0 ? 0 : packet_);
        set("CountryCode", EnterpriseValue(*pars, kParCountry));
        set("CntrCode", EnterpriseValue(*pars, kParCountry).toInt());
    } else {
        set("NumReg", NextDocNumReg(direction_, main.Year));
    }
    if (!HostedByCard())
        return;
    TLwQuery card(rec->DatabaseName());
    card.SetSql({QStringLiteral("SELECT * FROM IncCards WHERE CardKey=") + SqlInt(cardKey_)});
    RunQuery(&card, true);
    if (card.IsEmpty())
        return;
    // These fields have the same names in IncCards and in the certificate and are copied in one
    // go. Those below differ in name, such as Inn and EmpInn or RefCode and EmpDocCode, and are
    // set one by one.
    rec->LoadFieldsFrom(card,
                        QStringLiteral("iFamily,iName,iPatronymic,Sex,CntrCode,CountryCode,RegCode,Ind,Rajon,City,"
                                       "NasPunkt,Street,BldNum,KorpNum,AprNum"),
                        QString(), QString());
    set("Address", card.FieldValue(QStringLiteral("PostAddress")));
    set("CardCode", cardKey_);
    set("EmpInn", card.FieldValue(QStringLiteral("Inn")));
    set("EmpDoc", card.FieldValue(QStringLiteral("DocNum")));
    set("EmpDocCode", card.FieldValue(QStringLiteral("RefCode")));
    set("EmpBirthDay", card.FieldValue(QStringLiteral("BirthDay")));
    set("EmpStatus", card.FieldValue(QStringLiteral("Status")));
}

// Only narrows what the base class decided: an action it disabled stays disabled.
void TGridDocs::ActionStateChanging(QAction* action, bool& enabled)
{
    TGridTools::ActionStateChanging(action, enabled);
    // Certificates are added only on a tax card's page.
    if (enabled && TagOperation(ActionTag(action)) == kOpAdd)
        enabled = GetMasterValue().toInt() != 0;
}

QList<int> TGridDocs::AllKeys() const
{
    return AllRowKeys(*this, QStringLiteral("DocKey"));
}

// With nothing marked and the cursor on certificate 40, true gives the single key 40 and false
// gives an empty list. Deleting and renumbering pass false, so a row that nobody marked is not
// touched.
QList<int> TGridDocs::MarkedKeys(bool currentWhenNone) const
{
    const QList<int> keys = MarkedRowKeys(*this, QStringLiteral("DocKey"));
    return keys.isEmpty() && currentWhenNone ? CurrentKeys() : keys;
}

void TGridDocs::ReopenOn(const QVariant& key)
{
    SetKeyValue(key);
    Reopen();
}

void TGridDocs::DeleteCertificates(bool marked)
{
    const QList<int> keys = marked ? MarkedKeys(false) : AllKeys();
    if (marked && keys.isEmpty()) {
        ShowMessage(NothingMarkedMessage(QStringLiteral("справок")));
        return;
    }
    if (Dialogs().MessageDlg(QStringLiteral("Удалить справки?"), TMsgDlgType::Warning, mbYes | mbNo) != mrYes)
        return;
    // The leading colons select the free function; the bare name would find this method.
    try {
        ::DeleteCertificates(keys);
    } catch (const std::exception& e) {
        ShowQueryError(e);
    }
    // Done after a failure too, so the list is read again and no mark is left from before the
    // operation.
    Grid()->ClearMarks();
    Reopen();
}

// The year of the filter wins if it is on and above zero, then the year of the current row, then
// the program's current year. With the filter off and the cursor on a 2022 certificate the result
// is 2022.
int TGridDocs::ExportYear() const
{
    if (fltIYear_->IsOn() && fltIYear_->BoundValue(0).toInt() > 0)
        return fltIYear_->BoundValue(0).toInt();
    const TLwDataSet* rows = GetDataSet();
    if (rows && rows->Active() && rows->CurrentRow() >= 0)
        return rows->RowValue(rows->CurrentRow(), rows->FieldIndex(QStringLiteral("iYear"))).toInt();
    return IncMainParams().Year;
}

void TGridDocs::ExportCertificates(bool marked)
{
    const QList<int> keys = marked ? MarkedKeys(true) : AllKeys();
    const QVariant current = GetKeyValue();
    TIncSqlTStrings empty;
    const TSqlTStrings* pars = CurrentEnterprisePars();
    bool saved = false;
    try {
        // With no keys the file is not written and the failure message below appears. An exception
        // shows its own error first and then the same message.
        saved = !keys.isEmpty() && SaveNdfl2Xml(keys, ExportYear(), pars ? *pars : empty, MainCaption(this));
    } catch (const std::exception& e) {
        ShowQueryError(e);
    }
    ShowMessage(saved ? QStringLiteral("Экспорт произведен") : QStringLiteral("Ошибка экспорта"));
    SetKeyValue(current);
    LocateKey();
}

void TGridDocs::RenumberCertificates(bool marked)
{
    const QList<int> keys = marked ? MarkedKeys(false) : AllKeys();
    // Only the marked variant explains why nothing happens; an empty list returns silently.
    if (marked && keys.isEmpty())
        ShowMessage(NothingMarkedMessage(QStringLiteral("справок")));
    if (keys.isEmpty())
        return;
    int start = 1, step = 1;
    if (!AskRenumbering(start, step))
        return;
    try {
        ::RenumberCertificates(keys, start, step);
    } catch (const std::exception& e) {
        ShowQueryError(e);
    }
    Grid()->ClearMarks();
    // The current row is remembered by DocKey and not by its number, so a changed number does not
    // lose it.
    ReopenOn(GetKeyValue());
}

// With nothing marked the current certificate is checked.
void TGridDocs::CheckMarked()
{
    const QList<int> keys = MarkedKeys(true);
    const QStringList lines = CheckCertificatesProtocol(keys);
    if (lines.isEmpty())
        ShowMessage(QStringLiteral("Ошибки не найдены"));
    else
        ShowProtocol(lines);
}

// Works in two steps on the list's whole selection. Differences of up to 1 rouble, in the words of
// the question, are offered for equalising, and larger ones are listed in a report. By those words
// a calculated tax of 1300.00 against 1299.60 withheld belongs to the question, and against
// 1290.00 to the report.
void TGridDocs::EqualiseTax()
{
    const QVariant current = GetKeyValue();
    const QString where = GetWhere();
    try {
        const QList<TTaxDifference> small = SmallTaxDifferences(Joins(), where);
        if (!small.isEmpty()) {
            const QString question =
                QStringLiteral("Удержанный налог отличается от исчисленного не больше чем на 1 р:\n")
                + TaxDifferenceLines(small).join(u'\n')
                + QStringLiteral("\n\nПриравнять удержанный налог к исчисленному?");
            // Nothing is written unless the clerk answers yes; the report of larger differences
            // follows either answer.
            if (Dialogs().MessageDlg(question, TMsgDlgType::Confirmation, mbYes | mbNo) == mrYes)
                EqualiseWithheldTax(small);
        }
        TLwQuery report;
        report.SetSqlText(LargeTaxDifferenceSql(Joins(), where));
        RunQuery(&report, true);
        SetCurrencyDisplayFormat(report, QStringLiteral("#,##0.00;-#,##0.00;0,00"));
        ShowQueryReport(
            &report,
            QStringLiteral("Список справок, по которым разница по начисленному и удержанному налогу больше 1 р"));
    } catch (const std::exception& e) {
        ShowQueryError(e);
    }
    // Reached after an error as well, with the key that was read before any tax changed.
    ReopenOn(current);
}

// Checks the whole selection of the list's condition; marks play no part.
void TGridDocs::ListNegativeSums()
{
    const QStringList lines = NegativeSumsProtocol(Joins(), GetWhere());
    if (lines.isEmpty())
        ShowMessage(QStringLiteral("Отрицательных сумм в доходах не найдено"));
    else
        ShowProtocol(lines);
}

// Keeps one open list per direction. IsChild is checked because a TGridDocs found under the main
// window may also be one not opened from here.
void ShowDocsList(QWidget* mainForm, int direction)
{
    for (TGridDocs* open : mainForm->findChildren<TGridDocs*>())
        if (open->IsChild && open->Direction() == direction) {
            open->BringToFront();
            return;
        }
    auto* list = new TGridDocs(mainForm);
    list->IsChild = true;
    // A closed list is destroyed, so a later call does not find it and makes a new one.
    list->setAttribute(Qt::WA_DeleteOnClose);
    list->SetDirection(direction);
    // The direction and the place are set before Execute so that the list opens with them.
    list->SetPlace(IncMainParams().Place);
    list->Execute();
}

} // namespace davoruz
