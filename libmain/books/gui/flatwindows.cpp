/*
 * Builds the list, the card and the change history of the individuals' book, fitting them to the
 * columns the table has. In the list, SetRef settles which columns and tables exist before the
 * base class takes the book; the column, query, join and filter methods then ask the same tests,
 * so a column shown is also one selected. The card copies the record it is given and compares
 * against that copy on saving, so an unchanged person is not written where a history is kept. Its
 * second page creates the history list, which reads the rows of the person whose keycnt the card
 * names as the page's key.
 */
#include "libmain/books/gui/flatwindows.h"

#include "libmain/books/addressrefs.h"
#include "libmain/books/flatref.h"
#include "libmain/books/gui/formcorrectflat.h"
#include "libmain/books/gui/personcard.h"
#include "libmain/books/gui/refpopup.h"
#include "libmain/books/usrref.h"
#include "libmain/comp/gridtemplate.h"
#include "libmain/comp/listoperations.h"
#include "libmain/comp/lwfldreflookup.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/queryutils.h"
#include "libmain/filter/dbflt.h"
#include "libmain/filter/fltnumeric.h"
#include "libmain/filter/fltreglist.h"
#include "libmain/filter/fltstring.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "libmain/refs/customref.h"
#include "libmain/refs/gui/refwindows.h"
#include "libmain/refs/reflist.h"
#include "libmain/util/sqltext.h"

#include <QBoxLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>

namespace {

constexpr int kMainPage = 0;
// Must match the order of the addTab calls in the card's constructor, because PageFormClass and
// PageKeyField recognise the history by this index alone.
constexpr int kHistoryPage = 1;

// Gives nullptr for a null book and for a book of another class alike, so ShowPersonNameEditors
// may be handed a null.
const TFlaTRefClass* FlatBook(const TCustomRef* book)
{
    return dynamic_cast<const TFlaTRefClass*>(book);
}

// The 25-character payer identifier, and the document type codes it starts
// with.
const char* const kGisGmpHint =
    "Идентификатор плательщика (25 знаков):\r\n"
    "1-2 знаки - код вида документа;\r\n"
    "3-22 знаки - серия и номер документа одной строкой без разделителей, без знаков \"N\" и \"-\","
    " буквы прописные, дополненные слева нулями до 20 знаков;\r\n"
    "23-25 знаки - цифровой код страны гражданства: \"643\" для граждан Российской Федерации,"
    " \"999\" для лиц без гражданства.";
// Shown on the caption of the identifier's editor, while the editor itself carries kGisGmpHint. A
// code from here fills characters 1-2: code 01, a ten-character document number with ten zeros
// before it and 643 make 2 + 20 + 3 = 25 characters.
const char* const kDocTypesHint = "Коды типов документов\r\n"
                                  "01 Паспорт гражданина Российской Федерации\r\n"
                                  "02 Свидетельство органов ЗАГС, органа исполнительной власти\r\n"
                                  "или органа местного самоуправления о рождении гражданина\r\n"
                                  "03 Паспорт моряка (удостоверение личности моряка)\r\n"
                                  "04 Удостоверение личности военнослужащего\r\n"
                                  "05 Военный билет военнослужащего\r\n"
                                  "06 Временное удостоверение личности гражданина Российской Федерации\r\n"
                                  "07 Справка об освобождении из мест лишения свободы\r\n"
                                  "08 Паспорт иностранного гражданина либо иной документ...\r\n"
                                  "09 Вид на жительство\r\n"
                                  "10 Разрешение на временное проживание (для лиц без гражданства)\r\n"
                                  "11 Удостоверение беженца\r\n"
                                  "12 Миграционная карта\r\n"
                                  "13 Паспорт гражданина СССР\r\n"
                                  "14 CНИЛС\r\n"
                                  "15 Удостоверение личности гражданина Российской Федерации\r\n"
                                  "16 - 20Зарезервировано\r\n"
                                  "21 ИНН\r\n"
                                  "22 Водительское удостоверение\r\n"
                                  "23 Зарезервировано\r\n"
                                  "24 Свидетельство о регистрации транспортного средства\r\n"
                                  "в органах Министерства внутренних дел Российской Федерации";

} // namespace

// --- the list ---

TGridFlat::TGridFlat(QWidget* parent) : TGridSpr(parent)
{
    setObjectName(QStringLiteral("GridFlat"));
    GridTemplate()->Version = 1;
    nUtils_ = MenuBar()->addMenu(QStringLiteral("Утилиты"));
    nUtils_->setObjectName(QStringLiteral("NUtils"));
    QAction* merge = nUtils_->addAction(QStringLiteral("Сведение справочника"));
    merge->setObjectName(QStringLiteral("NMerge"));
    // Stays off until UpdateMenus has seen the rights and the book. It has to remain the first
    // action of the menu, since UpdateMenus reaches it by position.
    merge->setEnabled(false);
    connect(merge, &QAction::triggered, this, [this] { MergeSelected(); });
}

void TGridFlat::UpdateMenus()
{
    TGridSpr::UpdateMenus();
    QAction* view = FindActionByOperation(kOpView);
    // Read after the base call, which may change the state of the view action. Consolidation needs
    // that action enabled, the menu not hidden by SetRef and the link tables present; if one of
    // them fails, the item is off.
    nUtils_->actions().first()->setEnabled(view && view->isEnabled() && nUtils_->menuAction()->isVisible()
                                           && linkTables_);
}

void TGridFlat::MergeSelected()
{
    const QList<int> codes = MarkedRefCodes(*this);
    TFormCorrectFlat window(this);
    // A false result leaves the list as it is. After a true one the key is taken from the rows
    // still loaded, and only then is the list read again, so the order of the two calls matters.
    if (window.Run(GetRef(), codes)) {
        SyncKeyFromDataSet();
        Reopen();
    }
}

// Without a book or its record the answer is false, so a caller needs no check of its own before
// asking for a column.
bool TGridFlat::Has(const QString& column) const
{
    return GetRef() && GetRef()->Rec && GetRef()->Rec->FindField(column);
}

void TGridFlat::SetRef(TCustomRef* book)
{
    // The choice list a consolidation window opens for adding candidates
    // offers no consolidation of its own.
    if (book && TFormCorrectRef::IsOpenFor(*book))
        nUtils_->menuAction()->setVisible(false);
    // Both flags are set before the base class receives the book, so whatever it starts from there
    // already sees the right values. A null book clears both.
    hasRgnCode_ = book && book->Rec && book->Rec->FindField(QStringLiteral("RgnCode"));
    linkTables_ = book && ConsolidationTablesExist(book->GetDatabaseName());
    TGridSpr::SetRef(book);
}

// The list owns the record and only lends the pointer: the next call destroys the previous record,
// so an earlier pointer must not be kept. A book must be set beforehand.
TTableRec* TGridFlat::GetListRecord()
{
    listRec_.reset(GetRef()->CreateRec());
    return listRec_.get();
}

void TGridFlat::GetColumnDefs(QStringList& lines)
{
    TGridSpr::GetColumnDefs(lines);
    // RgnName is not a column of the table but the alias GetSelectSql gives to the joined
    // district's name, hence the shared flag.
    if (hasRgnCode_)
        lines.append(QStringLiteral("Район;RgnName;30"));
    const struct {
        const char* column;
        const char* title;
        int width;
    } columns[] = {
        {"Address", "Адрес", 40}, {"Passport", "Документ", 20}, {"Phone", "Телефон", 12}, {"Account", "Лиц.счет", 10}};
    // Each line reads caption;field;width, so the first entry becomes "Адрес;Address;40". A column
    // named here must also be in the list in GetSelectSql, or the grid would show a field the
    // query does not return.
    for (const auto& c : columns)
        if (Has(QLatin1String(c.column)))
            lines.append(
                QStringLiteral("%1;%2;%3").arg(QString::fromUtf8(c.title), QLatin1String(c.column)).arg(c.width));
    // Added without asking Has, and GetSelectSql adds no keycnt of its own, so the base select has
    // to supply it.
    lines.append(QStringLiteral("Ключ;keycnt;8"));
}

// Every addition starts with a comma and so relies on the base select already naming a column. The
// prefix is joined on directly and must bring its own dot: with "F." the address becomes
// ",F.Address".
QString TGridFlat::GetSelectSql()
{
    QString select = TGridSpr::GetSelectSql();
    const QString p = GetRef()->AliasPrefix();
    if (hasRgnCode_)
        select += QStringLiteral(",Rgn.Name RgnName");
    for (const char* column : {"Address", "Passport", "Phone", "Account"})
        if (Has(QLatin1String(column)))
            select += u',' + p + QLatin1String(column);
    return select;
}

// Supplies the Rgn alias that GetSelectSql reads. The left join keeps persons whose district is
// empty or unknown, with a NULL name; an inner join would drop them from the list.
void TGridFlat::DoSelectGroup(QStringList& sql)
{
    TGridSpr::DoSelectGroup(sql);
    if (hasRgnCode_)
        sql.append(SqlLeftJoin(QStringLiteral("reference Rgn"),
                               QStringLiteral("Rgn.code=") + GetRef()->AliasPrefix() + "RgnCode"));
}

void TGridFlat::CheckEmptyFilter()
{
    // Noted before the base call, which may add fields of its own; afterwards the count could no
    // longer tell a new filter from a filled one. A filter that had fields is left alone, so
    // repeated calls do not double them.
    const bool empty = GetFilter()->Count() == 0;
    TGridSpr::CheckEmptyFilter();
    if (!empty)
        return;
    TDBFlt* filter = GetFilter();
    const QString p = GetRef()->AliasPrefix();
    // The place for the next text field: the end by default, or just behind the name when there is
    // one. With the name at index 1 the address goes to 2, the document to 3 and the phone to 4.
    int at = filter->Count();
    // The name is compared in capitals from its start, and starts off.
    if (TFltString* name = NameField()) {
        name->SetOptions(TFltStrOptions(fsoUpCase | fsoSubLStr));
        name->SetIsOn(false);
        for (int i = 0; i < filter->Count(); ++i)
            if (filter->Fields(i) == name)
                at = i + 1;
    }
    const TFltStrOptions anywhere = TFltStrOptions(fsoUpCase | fsoSubMStr);
    const struct {
        const char* column;
        const char* title;
        const char* ident;
    } texts[] = {
        {"Address", "Адрес", "FltAddress"}, {"Passport", "Документ", "FltPassport"}, {"Phone", "Телефон", "FltPhone"}};
    // The position advances only when a field is really added, so a table without Passport puts
    // the phone directly behind the address and leaves no gap.
    for (const auto& t : texts)
        if (Has(QLatin1String(t.column)))
            AddFltString(filter, nullptr, at++, anywhere, p + QLatin1String(t.column), QString(),
                         QString::fromUtf8(t.title), QLatin1String(t.ident));
    for (const char* column : {"Account", "INN"})
        if (Has(QLatin1String(column))) {
            // The two numbers share the code below and differ only in caption and identifier.
            // COALESCE turns NULL into 0, so a person without a number is compared as 0; a bare
            // NULL would satisfy no comparison.
            const bool account = QLatin1String(column) == QLatin1String("Account");
            PlaceFltField(new TFltInteger(filter), filter, nullptr,
                          QStringLiteral("COALESCE(") + p + QLatin1String(column) + QStringLiteral(",0)"), QString(),
                          account ? QStringLiteral("Лиц.счет") : QStringLiteral("ИНН"),
                          account ? QStringLiteral("FltAccount") : QStringLiteral("FltINN"), filter->Count());
        }
    // Filters by the code in the person's own row, so this condition does not depend on the join
    // in DoSelectGroup.
    if (hasRgnCode_)
        AddFltSelect(filter, nullptr, filter->Count(), QString(), false, kDistrictRefNumber,
                     p + QStringLiteral("RgnCode"), QString(), QStringLiteral("Район"), QStringLiteral("FltRgnCode"));
}

// --- the history ---

TGridFlatHistory::TGridFlatHistory(QWidget* parent) : TGridTools(parent)
{
    setObjectName(QStringLiteral("GridFlatHistory"));
    // Viewing and sorting are the only rights given and the set of operations is empty, because
    // the history is a record of past states and not something to edit.
    SetRights(TActionSet().set(kOpView).set(kOpSort));
    SetOperations(TActionSet());
    DefaultOrderBy = QStringLiteral("DateChange");
    // The same ID is the primary key in CreateDataRecord and the first column of the query; the
    // three have to stay in step.
    SetKeyFieldName(QStringLiteral("ID"));
}

std::unique_ptr<TTableRec> TGridFlatHistory::CreateDataRecord()
{
    return std::make_unique<TTableRec>(qSelect()->DatabaseName(), QStringLiteral("FlatHistory"), QStringLiteral("ID"));
}

void TGridFlatHistory::PrepareQuery()
{
    TGridTools::PrepareQuery();
    // The keycnt of the person on the card, as TFormFlat::PageKeyField names it. A value that is
    // no number becomes 0 in toInt, and the query then looks for KeyCnt = 0.
    const QVariant person = GetMasterValue();
    QString users;
    // The user book writes the join itself when it is available; otherwise the plain table is
    // joined. Both ways must use the alias Usl, because the select reads Usl.UsrName.
    if (TCustomRef* book = CurRefOf(kUsrRefNumber))
        book->GetJoinSql(QStringLiteral("Usl"), QStringLiteral("Flh.UserId"), users);
    else
        users = SqlLeftJoin(QStringLiteral("UsrList Usl"), QStringLiteral("Usl.UsrCode=Flh.UserId"));
    // A stored FIO wins, and only a NULL one is put together from its parts. CONCAT_WS skips NULL
    // parts, so family A, name B and no patronymic give "A B" without a trailing space.
    QStringList lines{QStringLiteral("SELECT"),
                      QStringLiteral("Flh.ID, Flh.NumCnt,"),
                      QStringLiteral("COALESCE(Flh.FIO, CONCAT_WS(' ', Flh.Family, Flh.Name, Flh.Patronymic)) FIO,"),
                      QStringLiteral("Flh.Address, Flh.Passport, Flh.DateChange, Flh.Phone, Usl.UsrName"),
                      QStringLiteral("FROM FlatHistory Flh"),
                      users,
                      QStringLiteral("WHERE Flh.KeyCnt = ") + SqlInt(person.toInt())};
    const QString order = GetOrderByClause();
    if (!order.isEmpty())
        lines.append(order);
    qSelect()->SetSql(lines);
}

void TGridFlatHistory::GetColumnDefs(QStringList& lines)
{
    // Assigns the whole list instead of appending, so nothing passed in survives. The ID is
    // selected as the key but not shown.
    lines = {QStringLiteral("Шифр;NumCnt;10"),
             QStringLiteral("Ф.И.О.;FIO;30"),
             QStringLiteral("Адрес;Address;40"),
             QStringLiteral("Документ;Passport;20"),
             QStringLiteral("Телефон;Phone;10"),
             QStringLiteral("Пользователь;UsrName;10"),
             QStringLiteral("Дата изменения;DateChange;10")};
}

// --- the card ---

TFormFlat::TFormFlat(QWidget* parent) : TFormRef(parent)
{
    setObjectName(QStringLiteral("FormFlat"));
    // Asked once for the card's lifetime; the tab's visibility, the copy made in SetRec and the
    // check in ApplyRec all rest on it.
    hasHistory_ = TableExists(QStringLiteral("FlatHistory"));
    eName1_ = AddPersonEdit(PName(), "eName1", QStringLiteral("Имя"), QStringLiteral("name"));
    eName2_ = AddPersonEdit(PName(), "eName2", QStringLiteral("Отчество"), QStringLiteral("patronymic"));

    pages_ = new QTabWidget(Body());
    pages_->setObjectName(QStringLiteral("Pages"));
    auto* main = new QWidget;
    main->setObjectName(QStringLiteral("TabMain"));
    // The layout attaches itself to the page and must exist before the first AddPanel, which adds
    // its panel to the parent's layout.
    new QVBoxLayout(main);
    pGisGmp_ = AddPanel(main, "PGisGmp");
    eGisGmpInn_ = AddPersonEdit(pGisGmp_, "EGisGmpInn", QStringLiteral("ИНН (ГИС ГМП)"), QStringLiteral("GisGmpInn"));
    eGisGmpInn_->setToolTip(QString::fromUtf8(kGisGmpHint));
    if (QLabel* label = pGisGmp_->findChild<QLabel*>())
        label->setToolTip(QString::fromUtf8(kDocTypesHint));
    pAddress_ = AddPanel(main, "PAddress");
    eAddress_ = AddPersonEdit(pAddress_, "EAddress", QStringLiteral("Адрес"), QStringLiteral("Address"));
    pOther_ = AddPanel(main, "pOther");
    ePassport_ = AddPersonEdit(pOther_, "ePassport", QStringLiteral("Документ"), QStringLiteral("Passport"));
    pRgnCode_ = AddPanel(main, "prgncode");
    auto* rgnLabel = new QLabel(QStringLiteral("Район"), pRgnCode_);
    eRgnCode_ = new TLwFldRefLookup(pRgnCode_);
    eRgnCode_->setObjectName(QStringLiteral("eRgnCode"));
    eRgnCode_->SetFieldName(QStringLiteral("RgnCode"));
    eRgnCode_->SetLabelControl(rgnLabel);
    auto* rgnName = new QLabel(pRgnCode_);
    rgnName->setObjectName(QStringLiteral("eRgnCodeName"));
    eRgnCode_->SetDisplayControl(rgnName);
    pRgnCode_->layout()->addWidget(rgnLabel);
    pRgnCode_->layout()->addWidget(eRgnCode_);
    pRgnCode_->layout()->addWidget(rgnName);
    pAccount_ = AddPanel(main, "pAccount");
    eAccount_ = AddPersonEdit(pAccount_, "EAccount", QStringLiteral("Лиц.счет"), QStringLiteral("Account"));
    eKeyCnt_ = AddPersonEdit(pAccount_, "EKeyCnt", QStringLiteral("Ключ"), QStringLiteral("keycnt"));
    eKeyCnt_->setReadOnly(true);
    eKeyCnt_->setBackgroundRole(QPalette::Button);
    pPhone_ = AddPanel(main, "PPhone");
    ePhone_ = AddPersonEdit(pPhone_, "ePhone", QStringLiteral("Телефон"), QStringLiteral("Phone"));
    // Takes up the spare height, so the panels stay together at the top when some of them are
    // hidden.
    static_cast<QVBoxLayout*>(main->layout())->addStretch(1);
    pages_->addTab(main, QStringLiteral("Главная"));
    auto* history = new QWidget;
    history->setObjectName(QStringLiteral("TabHistory"));
    pages_->addTab(history, QStringLiteral("История"));
    // The tab is hidden, not left out, which keeps the page indexes the same with and without a
    // history table.
    pages_->setTabVisible(kHistoryPage, hasHistory_);
    if (auto* body = qobject_cast<QBoxLayout*>(Body()->layout()))
        body->addWidget(pages_, 1);
    SetPageControl(pages_);
}

TFormFlat::~TFormFlat() = default;

// Puts a caption and its editors on one row that SetupControls can hide as a whole. The parent
// must already have a layout.
QWidget* TFormFlat::AddPanel(QWidget* parent, const char* name)
{
    auto* panel = new QWidget(parent);
    panel->setObjectName(QLatin1String(name));
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);
    parent->layout()->addWidget(panel);
    return panel;
}

// May run again for another book: the check for an existing popup keeps the address from getting a
// second menu. Without a list or a district book in it, the district lookup is given no new book.
void TFormFlat::SetRef(TCustomRef* book)
{
    TFormRef::SetRef(book);
    if (book && book->List())
        if (TCustomRef* districts = book->List()->RefByNumber(kDistrictRefNumber))
            eRgnCode_->SetRef(districts);
    // Streets, districts and settlements are offered on the address's menu.
    if (!RefPopupOf(eAddress_))
        AttachAddressPopup(eAddress_);
}

void TFormFlat::SetRec(TTableRec* rec)
{
    // Dropped first, so that a null record or a database without history leaves no copy of an
    // earlier person to compare with.
    saved_.reset();
    if (rec && hasHistory_) {
        // A separate record of the same table and key, filled before the base class gets the
        // original; later edits of the original do not reach it.
        saved_.reset(new TTableRec(rec->DatabaseName(), rec->TableName(), rec->PrimaryFields()));
        saved_->LoadFrom(*rec);
    }
    TFormRef::SetRec(rec);
}

void TFormFlat::SetupControls()
{
    TFormRef::SetupControls();
    TTableRec* rec = GetRec();
    const bool threeNames = ShowPersonNameEditors(*this, FlatBook(Book), eName1_, eName2_);
    const auto has = [rec](const QString& column) { return rec && rec->FindField(column); };
    for (TRefFieldEdit* edit : {eName1_, eName2_, eAddress_, ePassport_, eAccount_, eKeyCnt_, ePhone_, eGisGmpInn_}) {
        // An editor is bound only if the table has its column, and the first name and patronymic
        // only if the name is kept in three parts. The others get nullptr, which also releases a
        // record bound earlier.
        const bool bound = has(edit->FieldName) && ((edit != eName1_ && edit != eName2_) || threeNames);
        edit->BindTableRec(bound ? rec : nullptr);
    }
    pAddress_->setVisible(has(QStringLiteral("Address")));
    // This panel holds the key's editor too, so a table without Account hides the key along with
    // it.
    pAccount_->setVisible(has(QStringLiteral("Account")));
    pRgnCode_->setVisible(has(QStringLiteral("RgnCode")));
    pGisGmp_->setVisible(has(QStringLiteral("GisGmpInn")));
    if (has(QStringLiteral("RgnCode")))
        eRgnCode_->BindTableRec(rec);
}

TPageFormClass TFormFlat::PageFormClass(int index) const
{
    if (index != kHistoryPage || !hasHistory_)
        return nullptr;
    // Hands back a factory, not a window; the history list is created when the factory is called,
    // with the caller's widget as its parent.
    return [](QWidget* owner) -> QWidget* { return new TGridFlatHistory(owner); };
}

QString TFormFlat::PageKeyField(int index) const
{
    // This value reaches the history list as its master value and is compared there with
    // Flh.KeyCnt.
    return index == kHistoryPage ? QStringLiteral("keycnt") : TFormRef::PageKeyField(index);
}

bool TFormFlat::GetPageActions(QWidget* form, int index, TActionSet& ops, TTableRec* rec, int mode)
{
    Q_UNUSED(form);
    Q_UNUSED(index);
    Q_UNUSED(rec);
    Q_UNUSED(mode);
    // The history is only looked at.
    ops.reset();
    return false;
}

// Returning true without the base call reports success although nothing was written. Only a change
// is tested this way: a new or copied person must be written even if equal to the copy.
bool TFormFlat::ApplyRec(int state, TTableRec* rec)
{
    // A person saved unchanged leaves no trace in the table or its history.
    if (hasHistory_ && Mode() == kOpChange && rec && saved_ && SameAsSaved(*rec))
        return true;
    return TFormRef::ApplyRec(state, rec);
}

// Needs saved_ to be set, which ApplyRec checks first. Values are compared as trimmed text: "12 "
// equals "12", while "13" ends the search with false. A field the copy lacks is passed over.
bool TFormFlat::SameAsSaved(const TTableRec& rec) const
{
    // An editor left empty writes '' where the row held NULL: that is no
    // change of the person.
    for (const TFldRec* field : rec.Fields()) {
        const TFldRec* before = saved_->FindField(field->FieldName());
        if (before && before->GetAsString().trimmed() != field->GetAsString().trimmed())
            return false;
    }
    return true;
}

// Enters the list and the card in two separate registries. Only the factories are stored; a window
// comes into being when one is called with its owner.
void RegisterFlatWindows()
{
    RegisterRefListClass(QStringLiteral("TGridFlat"),
                         [](QWidget* owner) -> TFormDataSet* { return new TGridFlat(owner); });
    RegisterRefCardClass(QStringLiteral("TFormFlat"), [](QWidget* owner) -> TFormRef* { return new TFormFlat(owner); });
}
