/*
 * Keeps the branch state of the running program in one shared object: the names from LwReg, the
 * current branch, the visibility switch and the user's branch rights. Names and rights are read on
 * first use and kept until their Reset function marks them unread, so a new connection or user
 * needs those calls. The rest of the code builds on that state: it finds the current branch, tests
 * rights, writes SQL conditions and composes the texts of drop-downs and check lists.
 */
#include "payroll/refs/coubranches.h"
#include "payroll/refs/solecentre.h"

#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/querycloser.h"
#include "libmain/db/queryutils.h"
#include "libmain/db/runquery.h"
#include "libmain/filter/fltfield.h"
#include "libmain/rights/usrrights.h"
#include "libmain/util/sqltext.h"

#include <QMap>

namespace {

struct CouName {
    QString name;
    QString shortName;
};

struct CouState {
    bool namesLoaded = false;
    QMap<int, CouName> names;
    int curCou = 0;
    bool allVisible = false;
    bool rightsLoaded = false;
    int rightsKind = 0;
    TIntArray rightsList;
};

CouState& State()
{
    static CouState state;
    return state;
}

const QMap<int, CouName>& Names()
{
    if (!State().namesLoaded)
        ReloadCouNames();
    return State().names;
}

// Rows with a NULL branch count as 0 and therefore pass together with the codes up to 20.
QString IsNullAtMost20(const QString& column)
{
    return QStringLiteral("COALESCE(%1,0)<=20").arg(column);
}

// The first code of the range whose short name the right holds.
int FirstGranted(const TUsrRight* right, int from, int to)
{
    if (!right)
        return 0;
    for (int code = from; code <= to; ++code) {
        const QString shortName = GetCouShortName(code);
        if (!shortName.isEmpty() && right->IsValue(shortName))
            return code;
    }
    return 0;
}

} // namespace

void ReloadCouNames()
{
    CouState& s = State();
    s.names.clear();
    // Set before the table is looked for: a database without LwReg leaves an empty map, and later
    // look-ups do not ask again until ResetCouNames.
    s.namesLoaded = true;
    if (!FindDatabase(QString()) || !TableExists(QStringLiteral("LwReg")))
        return;
    TLwQuery query;
    RunQueryLines(&query, true, {QStringLiteral("SELECT Id, Name, ShrName FROM LwReg")});
    TQueryCloser closer(query);
    for (query.First(); !query.Eof(); query.Next())
        s.names.insert(query.Field(0).AsInteger(), {query.Field(1).AsString(), query.Field(2).AsString()});
}

void ResetCouNames()
{
    State().namesLoaded = false;
    State().names.clear();
}

QString GetCouName(int code)
{
    return Names().value(code).name;
}

QString GetCouShortName(int code)
{
    return Names().value(code).shortName;
}

QString FormatCouName(int code)
{
    if (code == 0)
        return QString();
    return QStringLiteral("%1 - %2").arg(code).arg(GetCouName(code));
}

int CurCou()
{
    return State().curCou;
}

void SetCurCou(int code)
{
    State().curCou = code;
}

bool AllCouVisible()
{
    return State().allVisible;
}

void SetAllCouVisible(bool on)
{
    State().allVisible = on;
}

int GetHeadCouCode()
{
    return CurCou() < kRegionHeadCou ? kCityHeadCou : kRegionHeadCou;
}

// The order decides: a user granted both 5 and 103 gets 103, because the regional range is
// searched first. A hit on code 0 in the city range counts as none and falls through to RkcRegion.
int FindCurrentCouCode(const TUsrRights* rights, const QString& databaseName)
{
    if (rights) {
        const int regional = FirstGranted(rights->FindRight(QStringLiteral("Филиал"), QStringLiteral("Текущий")),
                                          kRegionHeadCou, kLastCou);
        if (regional)
            return regional;
        const int city =
            FirstGranted(rights->FindRight(QStringLiteral("RUZ"), QStringLiteral("Текущий")), 0, kRegionHeadCou - 1);
        if (city)
            return city;
    }
    return SoleAccountingCentre(databaseName);
}

int SoleAccountingCentre(const QString& databaseName)
{
    if (!TableExists(QStringLiteral("RkcRegion"), databaseName))
        return 0;
    TLwQuery query(databaseName);
    RunQueryLines(&query, true, {QStringLiteral("SELECT"), QStringLiteral("Code"), QStringLiteral("FROM RkcRegion")});
    TQueryCloser closer(query);
    return query.RecordCount() == 1 ? query.Field(0).AsInteger() : 0;
}

// The loaded flag is set at the end, so a query that throws is tried again on the next call, while
// a missing database or table counts as read and leaves kind 0.
void LoadCouRights()
{
    CouState& s = State();
    if (s.rightsLoaded)
        return;
    s.rightsList.Clear();
    s.rightsKind = 0;
    TLwDatabase* db = CurDatabase();
    if (db && TableExists(QStringLiteral("CouHdrRights"))) {
        TLwQuery query;
        RunQueryLines(&query, true,
                      {QStringLiteral("SELECT DISTINCT"), QStringLiteral("Hdr.Kind,Lst.CouCode"),
                       QStringLiteral("FROM CouHdrRights Hdr"),
                       QStringLiteral("LEFT OUTER JOIN CouLstRights Lst ON Lst.HdrCode=Hdr.Id"),
                       QStringLiteral("WHERE Hdr.UsrCode=") + SqlInt(db->UserCode()),
                       QStringLiteral("ORDER BY Lst.CouCode")});
        TQueryCloser closer(query);
        if (!query.IsEmpty())
            s.rightsKind = query.Field(0).AsInteger();
        for (query.First(); !query.Eof(); query.Next())
            if (query.Field(1).AsInteger() != 0)
                s.rightsList.Add(query.Field(1).AsInteger());
    }
    s.rightsLoaded = true;
}

void ResetCouRights()
{
    State().rightsLoaded = false;
}

int GetCouRightsKind()
{
    LoadCouRights();
    return State().rightsKind;
}

const TIntArray& GetCouRightsList()
{
    LoadCouRights();
    return State().rightsList;
}

// Kind 0 depends on the current branch, so that must be set before this is asked. Any kind other
// than 0 and 2 goes by the list.
bool HasCouRight(int code)
{
    switch (GetCouRightsKind()) {
    case 2:
        return true;
    case 0:
        return code == CurCou();
    default:
        return GetCouRightsList().IndexOf(code) >= 0;
    }
}

QString GetCouRightsKindName(int kind)
{
    switch (kind) {
    case 0:
        return QStringLiteral("к своему");
    case 1:
        return QStringLiteral("по списку");
    case 2:
        return QStringLiteral("ко всем");
    default:
        return QString();
    }
}

// The city head sees the city's branches 1..20 and the rows without a
// branch; the regional head asking for the city gets the same range.
QString MakeCouWhere(const QString& conjunction, int code, TFltField* field, const QString& column)
{
    QString result;
    if (field) {
        // The field is lent the caller's column while its SQL is built; its own name is put back
        // on the error path too, or the filter would go on working on the wrong column.
        const QString saved = field->FieldName();
        field->SetFieldName(column);
        try {
            if (field->IsOn())
                result = field->GetSql();
            else if (CurCou() == kCityHeadCou)
                result = IsNullAtMost20(field->GetQualifiedName());
        } catch (...) {
            field->SetFieldName(saved);
            throw;
        }
        field->SetFieldName(saved);
    } else if (code == 0) {
        if (CurCou() == kCityHeadCou)
            result = IsNullAtMost20(column);
    } else if (CurCou() == kRegionHeadCou && code == kCityHeadCou) {
        result = IsNullAtMost20(column);
    } else {
        result = column + u'=' + QString::number(code);
    }
    // Code 5 on column e.Cou with the conjunction AND gives "AND e.Cou=5"; an empty condition
    // stays empty, so no stray conjunction reaches the query.
    if (!result.isEmpty() && !conjunction.isEmpty())
        result = conjunction + u' ' + result;
    return result;
}

// Cards pass the record's branch with the head for users outside the heads;
// the accounting filters pass the current branch and, in a head branch, the
// by-head flag.
QStringList CouLookupItems(int code, int firstCode, bool byHead, bool withHead, bool all)
{
    const int cur = CurCou();
    // By example: in branch 7 with record code 5 and withHead set, the codes 5, 7 and 20 pass; in
    // branch 105 with byHead set, 101 to 123 pass.
    auto shown = [&](int c) {
        bool on;
        if (all)
            on = true;
        else if (byHead)
            on = cur <= kCityHeadCou ? c <= kCityHeadCou : cur > kRegionHeadCou ? c > kRegionHeadCou : true;
        else
            on = c == code || c == cur || (withHead && c == GetHeadCouCode());
        // The regional head is offered the city as a whole through 20, not its single branches;
        // this also overrides a code that matched above.
        if (!all && cur == kRegionHeadCou && c >= 1 && c <= 99 && c != kCityHeadCou)
            on = false;
        return on;
    };
    auto line = [](int c) { return (c == 0 ? QString() : FormatCouName(c)) + u';' + QString::number(c); };
    QStringList lines;
    bool codeAdded = false;
    for (int c = firstCode; c <= kLastCou; ++c) {
        if (!shown(c))
            continue;
        if (c != 0 && GetCouName(c).isEmpty())
            continue;
        lines.append(line(c));
        codeAdded = codeAdded || c == code;
    }
    // The given code must stay selectable even when the flags or a missing name leave it out; an
    // unnamed 5 then gives "5 - ;5".
    if (!codeAdded)
        lines.prepend(line(code));
    return lines;
}

QString CouCheckListText(const QList<int>& checkedCodes)
{
    if (checkedCodes.size() == 1)
        return FormatCouName(checkedCodes.first());
    QStringList parts;
    for (int code : checkedCodes)
        parts.append(QStringLiteral("%1 - %2").arg(code).arg(GetCouShortName(code)));
    return parts.join(u',');
}
