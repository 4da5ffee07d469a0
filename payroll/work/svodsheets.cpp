/*
 * Provides the book of summary sheets, the workstation section that lists them and the hook that
 * opens one. Registration ties the book to its number and the section to its name, and
 * GetSvSection later finds the section by that name in the running workstation. The window names
 * and the hook are shared objects handed out by reference, so another library can fill them in.
 * The window names must be set before a TSvodRef is constructed, because its constructor copies
 * them.
 */
#include "payroll/work/svodsheets.h"

#include "libmain/arm/customarm.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/queryutils.h"
#include "libmain/db/runquery.h"
#include "libmain/records/tablerec.h"
#include "libmain/refs/customref.h"
#include "libmain/refs/refreglist.h"

const QString TSvSection::kName = QStringLiteral("Своды");

TSvodRef::TSvodRef(TRefListClass* list) : TRefClass(list)
{
    // The windows come with the summary reports, when they registered.
    if (!SvodRefWindows().List.isEmpty())
        ListFormClass = SvodRefWindows().List;
    if (!SvodRefWindows().Card.isEmpty())
        CardFormClass = SvodRefWindows().Card;
}

TSvodRefWindows& SvodRefWindows()
{
    static TSvodRefWindows windows;
    return windows;
}

TTableRec* TSvodRef::CreateRec()
{
    return new TTableRec(GetDatabaseName(), QStringLiteral("ZpHSvod"), QStringLiteral("ID"));
}

void TSvodRef::SetupColumns()
{
    TRefClass::SetupColumns();
    MapColumn(QStringLiteral("code"), QStringLiteral("ID"));
    // The empty field name replaces whatever the base mapping gave for shifr.
    MapColumn(QStringLiteral("shifr"), QString());
    MapColumn(QStringLiteral("name"), QStringLiteral("Name"));
    MapColumn(QStringLiteral("del"), QStringLiteral("Del"));
}

void RegisterSvodRef()
{
    TRefRegList& registry = RefRegList();
    if (!registry.FindByNumber(TSvodRef::kNumber))
        registry.Register(TSvodRef::kNumber, QStringLiteral("ZpHSvod"), QStringLiteral("Сводные ведомости"));
    registry.SetRefClass(RefClassOf<TSvodRef>(), TSvodRef::kNumber);
}

QList<QPair<int, QString>> TSvSection::ReadSheets() const
{
    QList<QPair<int, QString>> sheets;
    // A database without the table gives an empty list instead of a failed query.
    if (!TableExists(QStringLiteral("ZpHSvod"), GetDatabaseName()))
        return sheets;
    TLwQuery q(GetDatabaseName());
    q.SetSql({QStringLiteral("SELECT ID, Name FROM ZpHSvod WHERE COALESCE(Del,0)=0 ORDER BY ID")});
    RunQuery(&q, true);
    for (; !q.Eof(); q.Next())
        sheets.append({q.Field(0).AsInteger(), q.Field(1).AsString().trimmed()});
    return sheets;
}

void RegisterSvSection()
{
    if (!FindRegSection(TSvSection::kName))
        RegisterArmSection<TSvSection>(TSvSection::kName, QStringLiteral("Сводные ведомости"));
}

TSvSection* GetSvSection()
{
    TCustomArm* arm = GetCustomArm();
    // Null without a workstation, or when it has no such section; callers must check.
    return arm ? dynamic_cast<TSvSection*>(arm->FindSection(TSvSection::kName)) : nullptr;
}

std::function<void(int)>& OpenSvodSheetHook()
{
    // Empty until assigned. Calling an empty std::function throws, so test it first.
    static std::function<void(int)> hook;
    return hook;
}
