/*
 * Builds the list and card windows of the small reference books: banks, countries, treasury
 * bodies, railways, departments, stations and users. Where a window needs only extra columns or
 * edits, a factory function fills in a general TGridBookExtras or TFormBookExtras; where it needs
 * behaviour of its own, a class is derived. RegisterSmallBookWindows ties each of them to a class
 * name, and a book finds its windows through the names it keeps in ListFormClass and
 * CardFormClass. The cards work on the record given by GetRec, so their SetupControls overrides
 * call the base class first.
 */
#include "libmain/books/gui/smallbookwindows.h"

#include "libmain/books/bankrefs.h"
#include "libmain/books/gui/railwindows.h"
#include "libmain/books/railrefs.h"
#include "libmain/comp/fldcheckbox.h"
#include "libmain/comp/listoperations.h"
#include "libmain/comp/lwfldreflookup.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "libmain/refs/customref.h"
#include "libmain/refs/gui/refwindows.h"
#include "libmain/util/sqltext.h"
#include "platform/dialogs.h"

#include <QBoxLayout>

namespace {

TGridBookExtras* BankList(QWidget* owner)
{
    auto* list = new TGridBookExtras(QStringLiteral("GridBank"), owner);
    // Both columns are the bank's own, so no join is needed; the last value of each entry names
    // the column with its table, Bank.
    list->Columns = {{QStringLiteral("БИК"),
                      QStringLiteral("MFO"),
                      {},
                      {},
                      10,
                      QStringLiteral("FltMFO"),
                      true,
                      QStringLiteral("Bank.MFO")},
                     {QStringLiteral("Кор/Счет"),
                      QStringLiteral("Kabank"),
                      {},
                      {},
                      15,
                      QStringLiteral("FltKabank"),
                      true,
                      QStringLiteral("Bank.Kabank")}};
    return list;
}

TGridBookExtras* CountryList(QWidget* owner)
{
    auto* list = new TGridBookExtras(QStringLiteral("GridCountry"), owner);
    list->Columns = {
        {QStringLiteral("Код"), QStringLiteral("Code"), {}, {}, 4, QStringLiteral("FltRefCode"), false, {}}};
    return list;
}

TGridBookExtras* OfkList(QWidget* owner)
{
    auto* list = new TGridBookExtras(QStringLiteral("GridOfk"), owner);
    // The column captioned "ИНН" is kept in the field Path; the card made by OfkCard edits the
    // same field.
    list->Columns = {{QStringLiteral("ИНН"), QStringLiteral("Path"), {}, {}, 15, {}, true, QStringLiteral("Ref.Path")}};
    return list;
}

TGridBookExtras* RailwayList(QWidget* owner)
{
    auto* list = new TGridBookExtras(QStringLiteral("GridRWay"), owner);
    list->Columns = {
        {QStringLiteral("Код"), QStringLiteral("Code"), {}, {}, 10, QStringLiteral("FltRefCode"), true, {}}};
    return list;
}

TGridBookExtras* DepartmentList(QWidget* owner)
{
    auto* list = new TGridBookExtras(QStringLiteral("GridRWDep"), owner);
    // The railway's name comes from the joined table. It is selected under the alias RWName
    // because the department has a column Name of its own, and the row's value is then read by
    // that alias.
    list->Columns = {{QStringLiteral("Ж/д"),
                      {},
                      QStringLiteral("RW.Name RWName"),
                      QStringLiteral("RWName"),
                      30,
                      {},
                      true,
                      QStringLiteral("RW.Name")}};
    // RWD is the alias that TRefRWDep gives its table in SetupColumns, so the two must change
    // together. The left join keeps a department in the list when its railway code matches no
    // railway.
    list->Joins = {SqlLeftJoin(QStringLiteral("RefRWay RW"), QStringLiteral("RWD.RWCode=RW.Id"))};
    // The filter by railway works on the code RWCode and picks its value from the railway book,
    // while the column above shows the name.
    list->Selects = {{QStringLiteral("Ж/д"), kRailwayRefNumber, QStringLiteral("RWCode"), QStringLiteral("FltRWCode")}};
    return list;
}

TGridBookExtras* StationList(QWidget* owner)
{
    auto* list = new TGridBookExtras(QStringLiteral("GridRWS"), owner);
    // The type and the code are the station's own fields. The other three show names from joined
    // tables, each under its own alias, since country, railway and department would otherwise all
    // return a column called Name.
    list->Columns = {
        {QStringLiteral("Тип станции"), QStringLiteral("SType"), {}, {}, 10, {}, true, {}},
        {QStringLiteral("Код"), QStringLiteral("Code"), {}, {}, 10, QStringLiteral("FltRefCode"), true, {}},
        {QStringLiteral("Страна"),
         {},
         QStringLiteral("Cnt.Name CntName"),
         QStringLiteral("CntName"),
         20,
         {},
         true,
         QStringLiteral("Cnt.Name")},
        {QStringLiteral("Ж/д"),
         {},
         QStringLiteral("RW.Name RWName"),
         QStringLiteral("RWName"),
         20,
         {},
         true,
         QStringLiteral("RW.Name")},
        {QStringLiteral("Отделение ж/д"),
         {},
         QStringLiteral("RWD.Name RWDName"),
         QStringLiteral("RWDName"),
         20,
         {},
         true,
         QStringLiteral("RWD.Name")}};
    // Three independent left joins: a station lacking a country, a railway or a department still
    // appears, with that name empty. The railway is joined through the station's own RWCode and
    // not through the department, which is why the station card copies the code over when a
    // department is chosen.
    list->Joins = {SqlLeftJoin(QStringLiteral("RefCountry Cnt"), QStringLiteral("RWS.CountryCode=Cnt.Id")),
                   SqlLeftJoin(QStringLiteral("RefRWay RW"), QStringLiteral("RWS.RWCode=RW.Id")),
                   SqlLeftJoin(QStringLiteral("RefRWDep RWD"), QStringLiteral("RWS.RWDepCode=RWD.Id"))};
    // Each entry pairs a reference book with the station's code column and a filter name of its
    // own, so the three filters can be told apart.
    list->Selects = {
        {QStringLiteral("Страна"), kCountryRefNumber, QStringLiteral("CountryCode"), QStringLiteral("FltCountryCode")},
        {QStringLiteral("Ж/д"), kRailwayRefNumber, QStringLiteral("RWCode"), QStringLiteral("FltRWCode")},
        {QStringLiteral("Отделение ж/д"), kRailDepRefNumber, QStringLiteral("RWDepCode"),
         QStringLiteral("FltRWDepCode")}};
    return list;
}

TFormRef* BankCard(QWidget* owner)
{
    auto* card = new TFormBookExtras(QStringLiteral("FormBank"), owner);
    card->AddEdit("eMFO", QStringLiteral("БИК"), QStringLiteral("MFO"));
    card->AddEdit("eKabank", QStringLiteral("Кор/Счет"), QStringLiteral("Kabank"));
    return card;
}

TFormRef* OfkCard(QWidget* owner)
{
    auto* card = new TFormBookExtras(QStringLiteral("FormOfk"), owner);
    card->AddEdit("EPath", QStringLiteral("ИНН"), QStringLiteral("Path"));
    return card;
}

TFormRef* DepartmentCard(QWidget* owner)
{
    auto* card = new TFormBookExtras(QStringLiteral("FormRWDep"), owner);
    // The department keeps only the railway's code. TFormRWS::DepartmentChosen reads this same
    // field to fill in a station's railway.
    card->AddLookup("ERWCode", QStringLiteral("Ж/д"), QStringLiteral("RWCode"), kRailwayRefNumber);
    return card;
}

} // namespace

// The pointer to the full name edit is kept because FollowName has to compare and refresh it; the
// code edit needs no such handling.
TFormCountry::TFormCountry(QWidget* parent) : TFormBookExtras(QStringLiteral("FormCountry"), parent)
{
    eFlName_ = AddEdit("EFlName", QStringLiteral("Полное наименование"), QStringLiteral("FlName"));
    AddEdit("ECode", QStringLiteral("Цифровой код"), QStringLiteral("Code"));
    connect(EName(), &QLineEdit::editingFinished, this, [this] { FollowName(); });
    // Validation may come without editingFinished, so it brings the full name up to date too. It
    // returns true in every case: this step refuses nothing.
    EName()->OnValidate = [this] {
        FollowName();
        return true;
    };
}

void TFormCountry::SetupControls()
{
    TFormBookExtras::SetupControls();
    // Remembered only after the base class has set up the controls. Taken earlier, it could hold
    // the name of the record shown before, and the first check would see a change that nobody
    // made.
    lastName_ = EName()->text().trimmed();
}

// Copies a changed name to the full name if that still reads as the old name, ignoring case and
// outer blanks. With both "Чехия", the new name "Словакия" goes to both; a full name "Чешская
// Республика" is left alone. On a new card both are empty and so equal, and the first name typed
// fills the full name.
void TFormCountry::FollowName()
{
    const QString name = EName()->text().trimmed();
    if (name == lastName_)
        return;
    TFldRec* full = GetRec() ? GetRec()->FindField(QStringLiteral("FlName")) : nullptr;
    if (full && eFlName_->text().trimmed().compare(lastName_, Qt::CaseInsensitive) == 0) {
        full->SetAsString(name);
        // The value went into the record and not into the editor, so the editor is bound again to
        // show it.
        eFlName_->BindTableRec(GetRec());
    }
    // Moves on even if the full name was not changed, so the next comparison is made with the name
    // just entered.
    lastName_ = name;
}

TFormRWS::TFormRWS(QWidget* parent) : TFormBookExtras(QStringLiteral("FormRWS"), parent)
{
    AddEdit("ESType", QStringLiteral("Тип станции"), QStringLiteral("SType"));
    AddEdit("ECode", QStringLiteral("Код станции"), QStringLiteral("Code"));
    AddLookup("ERWCode", QStringLiteral("Ж/д"), QStringLiteral("RWCode"), kRailwayRefNumber);
    TLwFldRefLookup* department =
        AddLookup("ERWDepCode", QStringLiteral("Отделение ж/д"), QStringLiteral("RWDepCode"), kRailDepRefNumber);
    AddLookup("ECountryCode", QStringLiteral("Страна"), QStringLiteral("CountryCode"), kCountryRefNumber);
    // Only the department has a follow-up step. Choosing a railway directly does not touch the
    // department.
    department->OnUpdateRecord = [this](QObject*, TTableRec*, TFldRec*, const QString&) { DepartmentChosen(); };
}

// Copies the railway of the chosen department to the station. If department 12 has RWCode 4, the
// station's RWCode becomes 4, replacing a railway chosen before. No record, no department, a
// department that is not found or one without a railway leaves the station's railway as it is.
void TFormRWS::DepartmentChosen()
{
    TTableRec* rec = GetRec();
    const int department = rec ? rec->FieldByName(QStringLiteral("RWDepCode"))->GetAsInteger() : 0;
    // The department book is taken from the list that the card's own book belongs to; a card
    // without a book or a list gets none and stops at the next test.
    TCustomRef* departments = Book && Book->List() ? Book->List()->RefByNumber(kRailDepRefNumber) : nullptr;
    if (department == 0 || !departments || !departments->LocateCode(department))
        return;
    // Rec holds the department's row only after LocateCode has succeeded, so this read must stay
    // below that test.
    const int railway = departments->Rec->FieldByName(QStringLiteral("RWCode"))->GetAsInteger();
    if (railway == 0)
        return;
    rec->FieldByName(QStringLiteral("RWCode"))->SetAsInteger(railway);
    // The lookup is found by the name given to AddLookup in the constructor, so both must change
    // together. Binding it again makes it show the code just written to the record.
    if (auto* lookup = findChild<TLwFldRefLookup*>(QStringLiteral("ERWCode")))
        lookup->BindTableRec(rec);
}

TFormUsl::TFormUsl(QWidget* parent) : TFormBookExtras(QStringLiteral("FormUsl"), parent)
{
    eDel_ = new TFldCheckBox(Body());
    eDel_->setObjectName(QStringLiteral("EDel"));
    eDel_->setText(QStringLiteral("Скрыть"));
    eDel_->SetFieldName(QStringLiteral("Del"));
    // Index 2 makes the checkbox the third item of the body. The body's layout must be a box
    // layout, as the cast is used directly.
    qobject_cast<QBoxLayout*>(Body()->layout())->insertWidget(2, eDel_);
    AddLookup("EEmpCode", QStringLiteral("Сотрудник"), QStringLiteral("EmpCode"), 3);
}

void TFormUsl::SetupControls()
{
    TFormBookExtras::SetupControls();
    // The login is shown where the name would be, and not edited here.
    EName()->FieldName = QStringLiteral("UsrName");
    // Binding comes after the change of FieldName, so the edit is tied to UsrName. Both follow the
    // base call, so nothing done there to the edit can replace them.
    EName()->BindTableRec(GetRec());
    EName()->setEnabled(false);
    eDel_->SetTableRecord(GetRec());
}

// Adds a test for a login already in use to the base class checks. It runs only when adding,
// changing or copying, since the other modes save no login.
bool TFormUsl::CheckAll()
{
    if (!TFormBookExtras::CheckAll())
        return false;
    if (Mode() != kOpAdd && Mode() != kOpChange && Mode() != kOpCopy)
        return true;
    TTableRec* rec = GetRec();
    if (!rec)
        return true;
    // The user's own row must not count as a duplicate. Changing user 7 without touching the login
    // counts rows with that login and UslKey<>7, which gives 0 and passes. A record without a key
    // yet compares with 0 instead.
    const TFldRec* key = rec->FindField(QStringLiteral("UslKey"));
    TLwQuery query(rec->DatabaseName());
    query.SetSql(
        {QStringLiteral("SELECT COUNT(*) FROM UsrList"),
         QStringLiteral("WHERE UsrName=") + rec->FieldByName(QStringLiteral("UsrName"))->GetSqlValue(),
         QStringLiteral("AND UslKey<>") + (key && !key->IsNull() ? SqlInt(key->GetAsInteger()) : QStringLiteral("0"))});
    // A check that could not run refuses the save: its error was shown.
    if (!TryRunQuery(&query, true))
        return false;
    const bool duplicate = !query.IsEmpty() && query.ValueAt(0).toInt() > 0;
    // Closed before the message, so the query is not held open while the user reads it.
    query.Close();
    if (duplicate) {
        ShowMessage(LName()->text() + QStringLiteral(" уже есть!"));
        return false;
    }
    return true;
}

TGridUsl::TGridUsl(QWidget* parent) : TGridSpr(parent)
{
    setObjectName(QStringLiteral("GridUsl"));
}

// Takes adding, changing, deleting and copying out of whatever set the caller asks for and passes
// the rest on unchanged. Working on a copy leaves the caller's set as it was.
void TGridUsl::SetOperations(const TActionSet& operations)
{
    TActionSet ops = operations;
    for (int op : {kOpAdd, kOpChange, kOpDelete, kOpCopy})
        ops.reset(op);
    TGridSpr::SetOperations(ops);
}

// The names must match those the books use: TRefRWay, for example, asks for "TGridRWay" and
// "TFormRWay". Each window is created only when its function is called with an owner.
void RegisterSmallBookWindows()
{
    RegisterRefListClass(QStringLiteral("TGridBank"), [](QWidget* o) -> TFormDataSet* { return BankList(o); });
    RegisterRefListClass(QStringLiteral("TGridCountry"), [](QWidget* o) -> TFormDataSet* { return CountryList(o); });
    RegisterRefListClass(QStringLiteral("TGridOfk"), [](QWidget* o) -> TFormDataSet* { return OfkList(o); });
    RegisterRefListClass(QStringLiteral("TGridRWay"), [](QWidget* o) -> TFormDataSet* { return RailwayList(o); });
    RegisterRefListClass(QStringLiteral("TGridRWDep"), [](QWidget* o) -> TFormDataSet* { return DepartmentList(o); });
    RegisterRefListClass(QStringLiteral("TGridRWS"), [](QWidget* o) -> TFormDataSet* { return StationList(o); });
    RegisterRefListClass(QStringLiteral("TGridUsl"), [](QWidget* o) -> TFormDataSet* { return new TGridUsl(o); });
    // The card factories already return TFormRef*, so these lambdas need no return type; those
    // that use new on a derived class must state it.
    RegisterRefCardClass(QStringLiteral("TFormBank"), [](QWidget* o) { return BankCard(o); });
    RegisterRefCardClass(QStringLiteral("TFormCountry"), [](QWidget* o) -> TFormRef* { return new TFormCountry(o); });
    RegisterRefCardClass(QStringLiteral("TFormOfk"), [](QWidget* o) { return OfkCard(o); });
    RegisterRefCardClass(QStringLiteral("TFormRWay"), [](QWidget* o) -> TFormRef* { return new TFormRWay(o); });
    RegisterRefCardClass(QStringLiteral("TFormRWDep"), [](QWidget* o) { return DepartmentCard(o); });
    RegisterRefCardClass(QStringLiteral("TFormRWS"), [](QWidget* o) -> TFormRef* { return new TFormRWS(o); });
    RegisterRefCardClass(QStringLiteral("TFormUsl"), [](QWidget* o) -> TFormRef* { return new TFormUsl(o); });
}
