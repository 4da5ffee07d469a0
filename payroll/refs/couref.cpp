/*
 * Provides the branch book over one of two sources. CreateRec looks for LwReg in the book's
 * database; when it is missing, a temporary table is filled from the built-in list and the record
 * is opened on that instead, with the same names for the mapped columns so that one mapping serves
 * both. The behaviour object for editors comes from a maker function installed through
 * SetCouEventerMaker, which keeps this code free of window classes. RegisterCouRef enters the book
 * and its class in the registry under its number.
 */
#include "payroll/refs/couref.h"

#include "libmain/db/lwquery.h"
#include "libmain/db/lwvirtualdatabase.h"
#include "libmain/db/queryutils.h"
#include "libmain/db/runquery.h"
#include "libmain/records/tablerec.h"
#include "libmain/refs/refreglist.h"
#include "libmain/util/sqltext.h"

namespace {

// The session table of the built-in branches, for databases without LwReg.
const QString kSessionTable = QStringLiteral("CouTmp");

// A function-local static is built on first use, so a maker can be set during start-up whatever
// the order of static initialisation.
TCouEventerMaker& EventerMaker()
{
    static TCouEventerMaker maker;
    return maker;
}

// Creation is skipped when the table exists and the truncation clears it, so running this again in
// a session does not collide with the primary key.
void FillSessionTable(const QString& databaseName)
{
    TLwQuery query(databaseName);
    QStringList lines{QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS ") + kSessionTable + u'(',
                      QStringLiteral("Id INT NOT NULL PRIMARY KEY,"),
                      QStringLiteral("Shifr CHAR(10) NULL,"),
                      QStringLiteral("Del SMALLINT NULL,"),
                      QStringLiteral("Name VARCHAR(70) NULL,"),
                      QStringLiteral("FirmCode INT NULL,"),
                      QStringLiteral("IsClose SMALLINT NULL"),
                      QStringLiteral(");"),
                      QStringLiteral("TRUNCATE TABLE ") + kSessionTable + u';'};
    QStringList values;
    // Shifr is the code padded to three digits: 7 becomes "007", 100 stays "100".
    for (const auto& [code, name] : BuiltInCouNames())
        values.append(u'(' + SqlInt(code) + u',' + SqlStr(QStringLiteral("%1").arg(code, 3, 10, QLatin1Char('0')))
                      + QStringLiteral(",0,") + SqlStr(name) + u')');
    lines << QStringLiteral("INSERT INTO ") + kSessionTable + QStringLiteral("(Id,Shifr,Del,Name) VALUES")
          << values.join(QStringLiteral(",\n"));
    RunQueryLines(&query, false, lines);
    // The book reads it for the rest of the session: a reconnect makes it again.
    if (TLwVirtualDatabase* database = query.Database())
        database->KeepSessionTable(kSessionTable, lines);
}

} // namespace

// Codes must stay unique, as Id is the primary key of the session table filled from here; the gaps
// 12 to 19 and 21 to 99 are codes without a built-in branch.
const QList<QPair<int, QString>>& BuiltInCouNames()
{
    static const QList<QPair<int, QString>> names{
        {1, QStringLiteral("Центральный")},     {2, QStringLiteral("Железнодорожный")},
        {3, QStringLiteral("Заельцовский")},    {4, QStringLiteral("Калининский")},
        {5, QStringLiteral("Дзержинский")},     {6, QStringLiteral("Октябрьский")},
        {7, QStringLiteral("Ленинский")},       {8, QStringLiteral("Кировский")},
        {9, QStringLiteral("Первомайский")},    {10, QStringLiteral("Советский")},
        {11, QStringLiteral("Клещиха")},        {20, QStringLiteral("Город")},
        {100, QStringLiteral("УВО")},           {101, QStringLiteral("Барабинский")},
        {102, QStringLiteral("Бердский")},      {103, QStringLiteral("Болотнинский")},
        {104, QStringLiteral("Венгеровский")},  {105, QStringLiteral("Искитимский")},
        {106, QStringLiteral("Карасукский")},   {107, QStringLiteral("Каргатский")},
        {108, QStringLiteral("Колыванский")},   {109, QStringLiteral("Кольцовский")},
        {110, QStringLiteral("Коченевский")},   {111, QStringLiteral("Краснозерский")},
        {112, QStringLiteral("Куйбышевский")},  {113, QStringLiteral("Купинский")},
        {114, QStringLiteral("Маслянинский")},  {115, QStringLiteral("Мошковский")},
        {116, QStringLiteral("Новосибирский")}, {117, QStringLiteral("Ордынский")},
        {118, QStringLiteral("Сузунский")},     {119, QStringLiteral("Татарский")},
        {120, QStringLiteral("Тогучинский")},   {121, QStringLiteral("Чановский")},
        {122, QStringLiteral("Черепановский")}, {123, QStringLiteral("Чулымский")}};
    return names;
}

TCouRef::TCouRef(TRefListClass* list) : TRefClass(list)
{
    MultiSelect = true;
    SetAllowDuplicates(false);
}

// The base class fills the set first; resetting before that call would let it put the actions
// back.
void TCouRef::GetSupportedActions(TActionSet& actions) const
{
    TRefClass::GetSupportedActions(actions);
    for (int op : {1, 3, 8})
        actions.reset(size_t(op));
}

// The source is chosen anew on each call. The branch card and list forms are named over LwReg
// alone; with the session table the form classes stay as they were.
TTableRec* TCouRef::CreateRec()
{
    overTable_ = TableExists(QStringLiteral("LwReg"), GetDatabaseName());
    if (overTable_) {
        CardFormClass = QStringLiteral("TFormCouRef");
        ListFormClass = QStringLiteral("TGridCouRef");
        return new TTableRec(GetDatabaseName(), QStringLiteral("LwReg"), QStringLiteral("Id"));
    }
    FillSessionTable(GetDatabaseName());
    return new TTableRec(GetDatabaseName(), kSessionTable, QStringLiteral("Id"));
}

// "shifr" is mapped to Id rather than to the Shifr column, so the book's code is the numeric
// branch code itself.
void TCouRef::SetupColumns()
{
    TRefClass::SetupColumns();
    MapColumn(QStringLiteral("name"), QStringLiteral("Name"));
    MapColumn(QStringLiteral("shifr"), QStringLiteral("Id"));
    MapColumn(QStringLiteral("del"), QStringLiteral("Del"));
    Alias = QStringLiteral("cou");
}

// Returns null while no maker is installed, so the editor then gets no behaviour object from here.
QObject* TCouRef::CreateEventer(QObject* editor)
{
    return EventerMaker() ? EventerMaker()(editor) : nullptr;
}

void SetCouEventerMaker(TCouEventerMaker maker)
{
    EventerMaker() = std::move(maker);
}

void RegisterCouRef()
{
    TRefRegList& registry = RefRegList();
    if (registry.FindByNumber(kCouRefNumber))
        return;
    registry.Register(kCouRefNumber, QStringLiteral("799"), QStringLiteral("Филиалы"));
    registry.SetRefClass(RefClassOf<TCouRef>(), kCouRefNumber);
}
