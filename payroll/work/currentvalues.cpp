/*
 * Keeps the user's current place, calculation and subdivision, supplies the lists to choose them
 * from, and holds the month up to which periods are closed. The choice lists run through one
 * reader of key and name pairs, and the places list is narrowed by a condition on the user's
 * grants. Two hooks let other layers put in the dialog and their own reading of the grants; while
 * a hook is empty, a built-in answer is used. The start-up wish and the closing month live both in
 * memory and in settings, and the writers here change both.
 */
#include "payroll/work/currentvalues.h"

#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/queryutils.h"
#include "libmain/db/runquery.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "libmain/settings/lwinifile.h"
#include "libmain/settings/lwsqlinifile.h"
#include "libmain/util/sqltext.h"
#include "payroll/core/zpcurrent.h"
#include "payroll/core/zpsections.h"

namespace {

const QString kUserSection = QStringLiteral("ПараметрыПользователя");
const QString kSelectAllKey = QStringLiteral("ZpSelectDefaultAll");
const QString kCommonSection = QStringLiteral("Общая");
const QString kCloseKey = QStringLiteral("ZpCalcMYClose");
// The places book's number, under which the places granted to users are kept.
constexpr int kPlacesBook = 229;

// The statement has to select the integer key first and the name second, since the fields are read
// by position.
QList<TCurrentChoice> ReadChoices(const QStringList& sql)
{
    QList<TCurrentChoice> rows;
    TLwQuery q;
    q.SetSql(sql);
    RunQuery(&q, true);
    for (q.First(); !q.Eof(); q.Next())
        rows.append({q.Field(0).AsInteger(), q.Field(1).AsString().trimmed()});
    return rows;
}

// The places granted to the user in UsrSet, by his short name.
QString GrantedPlacesCond(const QString& column)
{
    // Without a database there is no user to look up, so the condition lets no place through.
    TLwDatabase* db = CurDatabase();
    if (!db)
        return QStringLiteral("1=0");
    TLwQuery q;
    q.SetSql({QStringLiteral("SELECT DISTINCT AtrCode FROM UsrSet WHERE SprCode=") + SqlInt(kPlacesBook)
              + QStringLiteral(" AND UsrName=") + SqlStr(db->GetShortUserName()) + QStringLiteral(" ORDER BY 1")});
    RunQuery(&q, true);
    QStringList keys;
    for (q.First(); !q.Eof(); q.Next())
        keys << QString::number(q.Field(0).AsInteger());
    // An empty IN list is not valid SQL, so a user without grants gets a condition that is false
    // for each row.
    if (keys.isEmpty())
        return QStringLiteral("1=0");
    return column + QStringLiteral(" IN (") + keys.join(u',') + u')';
}

void SetDefault(const char* name, int value)
{
    GetUserDefaults().FieldByName(QString::fromLatin1(name))->SetAsText(QString::number(value));
}

} // namespace

bool& ZpSelectDefaultAll()
{
    static bool on = true;
    return on;
}

bool ReadZpSelectDefaultAll()
{
    TLwIniFile* file = UserSettings();
    // A missing settings file counts as the default, on.
    ZpSelectDefaultAll() = file ? file->ReadBool(kUserSection, kSelectAllKey, true) : true;
    return ZpSelectDefaultAll();
}

void WriteZpSelectDefaultAll(bool on)
{
    ZpSelectDefaultAll() = on;
    // Without a settings file the wish holds in memory until it is next read or written.
    if (TLwIniFile* file = UserSettings())
        file->WriteBoolDef(kUserSection, kSelectAllKey, true, on);
}

std::function<bool()>& SelectCurrentValuesHook()
{
    static std::function<bool()> hook;
    return hook;
}

bool SelectCurrentValues()
{
    return SelectCurrentValuesHook() ? SelectCurrentValuesHook()() : true;
}

void ApplyCurrentValues(int place, int clcId, int podr, bool selectAlways)
{
    SetDefault("Place", place);
    SetDefault("ClcID", clcId);
    SetDefault("Podr", podr);
    WriteZpSelectDefaultAll(selectAlways);
}

std::function<QString(const QString&)>& UserPlacesCondHook()
{
    static std::function<QString(const QString&)> hook;
    return hook;
}

QString UserPlacesCond(const QString& column)
{
    return UserPlacesCondHook() ? UserPlacesCondHook()(column) : GrantedPlacesCond(column);
}

QList<TCurrentChoice> UserPlaceChoices()
{
    return ReadChoices({QStringLiteral("SELECT Plc.KeyPlc, Plc.Name FROM ZpPlace Plc"),
                        QStringLiteral("WHERE ") + UserPlacesCond(QStringLiteral("Plc.KeyPlc")),
                        QStringLiteral("ORDER BY Plc.Shifr, Plc.KeyPlc")});
}

QList<TCurrentChoice> MainCalcChoices()
{
    // DstID IS NOT NULL matters here: one NULL in the list would keep NOT IN from ever being true,
    // and no calculation would be offered.
    return ReadChoices(
        {QStringLiteral("SELECT c.ID, c.Name FROM ZpCalcs c"),
         QStringLiteral("WHERE COALESCE(c.Del,0)=0 AND c.ID NOT IN (SELECT DISTINCT DstID FROM TblToTbl"),
         QStringLiteral(" WHERE SrcTbl='ZpCalcs' AND DstTbl='ZpCalcs' AND DstID IS NOT NULL)"),
         QStringLiteral("ORDER BY c.ID")});
}

QList<TCurrentChoice> PodrChoices()
{
    return ReadChoices({QStringLiteral("SELECT s.KeySbd, s.Name FROM subdivision s"),
                        QStringLiteral("WHERE COALESCE(s.Del,0)=0 AND s.KeySbd IS NOT NULL"),
                        QStringLiteral("ORDER BY s.Path, s.Shifr")});
}

TDateTime PeriodCloseStart(TDateTime today)
{
    // Zero means that no month is closed yet. In that case a today of 17.05.2024 gives 01.05.2024.
    if (ZpCalcMYClose() != 0)
        return TDateTime(ZpCalcMYClose());
    int year = 0, month = 0, day = 0;
    today.Decode(year, month, day);
    return TDateTime::FromDate(year, month, 1);
}

void ClosePeriod(TDateTime month)
{
    ZpCalcMYClose() = month.Value();
    if (TLwSqlIniFile* ini = ProgramSettings()) {
        // The section is entered in the list of common sections before the value is written, and
        // just once whatever its letter case.
        if (!ini->CommonSections.contains(kCommonSection, Qt::CaseInsensitive))
            ini->CommonSections << kCommonSection;
        ini->WriteFloatDef(kCommonSection, kCloseKey, TDateTime(), month);
    }
}
