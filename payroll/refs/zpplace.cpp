/*
 * Describes the calculation-place books to the reference registry and builds the SQL conditions
 * that narrow place look-ups, by branch or by the user's grants. The three book classes share one
 * record and column set and differ in list form, number and, for the common book, allowed actions.
 * The current user's grants are read from UsrSet at first need and kept in a file-level cache;
 * SetPlaceUsers drops that cache after writing, and other code that changes grants must call
 * ResetUserPlaces itself.
 */
#include "payroll/refs/zpplace.h"

#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/querycloser.h"
#include "libmain/db/runquery.h"
#include "libmain/records/tablerec.h"
#include "libmain/refs/refreglist.h"
#include "libmain/util/sqltext.h"
#include "payroll/refs/coubranches.h"

#include <optional>

namespace {

const QString kPayrollPlaceType = QStringLiteral("ВАГЕБУК");
const QString kPlacesCaption = QStringLiteral("Список расчетных мест");

bool placeChoiceByBranch = true;
TPlaceEventerMaker placeEventerMaker;
// No value means the grants have not been read; an empty list means they were read and there are
// none. Keeping the two apart saves a user without grants from a query at every call.
std::optional<QList<int>> userPlaces;

QList<int> ReadUserPlaces()
{
    QList<int> keys;
    TLwDatabase* db = CurDatabase();
    // Without a current database there is no user to ask about; the empty list makes
    // MakeUserPlacesCond match nothing.
    if (!db)
        return keys;
    TLwQuery query;
    // Grants are held by the user's code; rows written by name only still count.
    RunQueryLines(&query, true,
                  {QStringLiteral("SELECT DISTINCT"), QStringLiteral("AtrCode"), QStringLiteral("FROM UsrSet"),
                   QStringLiteral("WHERE (UsrCode=") + SqlInt(db->UserCode())
                       + QStringLiteral(" OR (UsrCode IS NULL AND UsrName=") + SqlStr(db->GetShortUserName())
                       + QStringLiteral("))"),
                   QStringLiteral("AND SprCode=") + SqlInt(kZpPlaceRefNumber), QStringLiteral("ORDER BY AtrCode")});
    TQueryCloser closer(query);
    // Key 0 is passed over: rows 0, 3 and 7 give the list 3, 7.
    for (query.First(); !query.Eof(); query.Next())
        if (query.Field(0).AsInteger() != 0)
            keys.append(query.Field(0).AsInteger());
    return keys;
}

bool IsHeadCou(int code)
{
    return code == kCityHeadCou || code == kRegionHeadCou;
}

} // namespace

TZpPlaceRef::TZpPlaceRef(TRefListClass* list) : TRefClass(list)
{
    CardFormClass = QStringLiteral("TZpPlaceForm");
    ListFormClass = QStringLiteral("TZpPlaceGrid");
    MultiSelect = true;
}

TTableRec* TZpPlaceRef::CreateRec()
{
    return new TTableRec(GetDatabaseName(), QStringLiteral("ZpPlace"), QStringLiteral("KeyPlc"));
}

void TZpPlaceRef::SetupColumns()
{
    // The base set-up runs first, so that the mappings below are laid over it.
    TRefClass::SetupColumns();
    MapColumn(QStringLiteral("code"), QStringLiteral("KeyPlc"));
    MapColumn(QStringLiteral("del"), QStringLiteral("Del"));
    MapColumn(QStringLiteral("shifr"), QStringLiteral("shifr"));
    MapColumn(QStringLiteral("name"), QStringLiteral("name"));
    MapColumn(QStringLiteral("type"), QStringLiteral("type"));
    SetColumnCaption(QStringLiteral("shifr"), QStringLiteral("Шифр"));
    SetColumnCaption(QStringLiteral("name"), QStringLiteral("Название расч.места"));
    Alias = QStringLiteral("Plc");
}

QObject* TZpPlaceRef::CreateEventer(QObject* editor)
{
    // Calling an empty std::function would throw, hence the test before the maker is used.
    return placeEventerMaker ? placeEventerMaker(editor, AliasPrefix()) : nullptr;
}

TZpPlaceSelRef::TZpPlaceSelRef(TRefListClass* list) : TZpPlaceRef(list)
{
    // The TZpPlaceRef constructor has already set its own list form; this later assignment wins,
    // while the card form stays the inherited one.
    ListFormClass = QStringLiteral("TZpPlaceSelGrid");
}

void TZpPlaceSelRef::BeforeSelect(TFormDataSet* listForm)
{
    // The choice window reads the place-choice switch itself when it builds
    // its condition.
    Q_UNUSED(listForm);
}

TCommonPlaceRef::TCommonPlaceRef(TRefListClass* list) : TZpPlaceRef(list)
{
    ListFormClass = QStringLiteral("TCommonPlaceGrid");
}

void TCommonPlaceRef::GetAllowedActions(TActionSet& actions) const
{
    // The inherited set is taken first and the five operations are removed from it afterwards; in
    // the other order the base call could put them back.
    TZpPlaceRef::GetAllowedActions(actions);
    for (int op : {1, 2, 3, 8, 14})
        actions.reset(op);
}

void TCommonPlaceRef::SetupColumns()
{
    TZpPlaceRef::SetupColumns();
    // Must follow the base call, which has just mapped "type" to its column; here that mapping is
    // replaced by no column.
    MapColumn(QStringLiteral("type"), QString());
}

QString PlaceBranchCond(const QString& aliasPrefix)
{
    // No condition means no narrowing, so callers have to cope with an empty string and not join
    // it blindly with AND.
    if (IsHeadCou(CurCou()) || AllCouVisible())
        return QString();
    // The prefix must bring its own dot: "Plc." with branch 12 gives "Plc.Reg=12".
    return aliasPrefix + QStringLiteral("Reg=") + QString::number(CurCou());
}

void SetPlaceEventerMaker(TPlaceEventerMaker maker)
{
    placeEventerMaker = std::move(maker);
}

bool PlaceChoiceByBranch()
{
    return placeChoiceByBranch;
}

void SetPlaceChoiceByBranch(bool on)
{
    placeChoiceByBranch = on;
}

QString MakeUserPlacesCond(const QString& column)
{
    if (!userPlaces)
        userPlaces = ReadUserPlaces();
    // "IN ()" is not valid SQL, so an empty list needs a condition of its own that is false for
    // every row.
    if (userPlaces->isEmpty())
        return QStringLiteral("1=0");
    QStringList keys;
    for (int key : *userPlaces)
        keys.append(QString::number(key));
    // For the column "Plc.KeyPlc" and the grants 3 and 7 the result is "Plc.KeyPlc IN (3,7)".
    return column + QStringLiteral(" IN (") + keys.join(u',') + u')';
}

void ResetUserPlaces()
{
    userPlaces.reset();
}

void SetPlaceUsers(TLwQuery& query, int placeKey, const QList<int>& userCodes)
{
    QStringList codes;
    for (int code : userCodes)
        codes.append(QString::number(code));
    // Users 5 and 8 for place 3 give "SELECT ZpSetPlaceUsers(3, ARRAY[5,8]::int[])". The cast
    // matters when no user is passed: PostgreSQL cannot tell the element type of a bare ARRAY[].
    RunQueryLines(&query, false,
                  {QStringLiteral("SELECT ZpSetPlaceUsers(") + SqlInt(placeKey) + QStringLiteral(", ARRAY[")
                   + codes.join(u',') + QStringLiteral("]::int[])")});
    query.Close();
    // The new grants may concern the current user too, so the next MakeUserPlacesCond has to read
    // them afresh.
    ResetUserPlaces();
}

QList<int> PlaceUsers(TLwQuery& query, int placeKey)
{
    return GrantedUsers(query, kZpPlaceRefNumber, placeKey);
}

QList<int> GrantedUsers(TLwQuery& query, int sprCode, int atrCode)
{
    QList<int> codes;
    // The inner join drops grants whose user is not in UsrList. DISTINCT joins the rows of a user
    // granted the same place both by code and by name, so that a code comes back once.
    RunQueryLines(
        &query, true,
        {QStringLiteral("SELECT DISTINCT u.UsrCode"), QStringLiteral("FROM UsrSet s"),
         QStringLiteral("JOIN UsrList u ON u.UsrCode=s.UsrCode OR (s.UsrCode IS NULL AND u.ShrName=s.UsrName)"),
         QStringLiteral("WHERE s.SprCode = ") + SqlInt(sprCode), QStringLiteral("AND s.AtrCode=") + SqlInt(atrCode)});
    TQueryCloser closer(query);
    for (query.First(); !query.Eof(); query.Next())
        codes.append(query.Field(0).AsInteger());
    return codes;
}

QString FormatPlaceCouName(int placeKey)
{
    TLwQuery query;
    RunQueryLines(&query, true,
                  {QStringLiteral("SELECT Plc.Reg"), QStringLiteral("FROM ZpPlace Plc "),
                   QStringLiteral("WHERE Plc.KeyPlc=") + SqlInt(placeKey)});
    TQueryCloser closer(query);
    // An unknown key yields no row and so an empty string; the field is read only when there is a
    // row.
    return query.IsEmpty() ? QString() : FormatCouName(query.Field(0).AsInteger());
}

void RegisterPlaceRefs()
{
    // Books 229 and 228 share type and caption, so the number and the class tell them apart. Each
    // number is registered before its class is attached to it.
    TRefRegList& registry = RefRegList();
    registry.Register(kZpPlaceRefNumber, kPayrollPlaceType, kPlacesCaption);
    registry.SetRefClass(RefClassOf<TZpPlaceRef>(), kZpPlaceRefNumber);
    registry.Register(kZpPlaceSelRefNumber, kPayrollPlaceType, kPlacesCaption);
    registry.SetRefClass(RefClassOf<TZpPlaceSelRef>(), kZpPlaceSelRefNumber);
    registry.Register(kCommonPlaceRefNumber, QStringLiteral("Common"), QStringLiteral("Общий список расчетных мест"));
    registry.SetRefClass(RefClassOf<TCommonPlaceRef>(), kCommonPlaceRefNumber);
}
