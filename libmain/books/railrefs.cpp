/*
 * Defines the books of railways, their departments and stations, and the deletion of a station
 * together with its links. The books share one column mapping and differ in table, alias and
 * window class names. CreateRec supplies a plain table record, except for stations, whose
 * TRefRWSTable overrides DoDelete.
 */
#include "libmain/books/railrefs.h"

#include "libmain/db/lwquery.h"
#include "libmain/db/lwvirtualdatabase.h"
#include "libmain/db/runquery.h"
#include "libmain/records/fldrec.h"
#include "libmain/refs/reflist.h"
#include "libmain/util/sqltext.h"
#include "platform/pg/pgconnection.h"

namespace {

// The roles and captions the three railway books share.
void MapRailColumns(TCustomRef& book, const QString& delColumn, const QString& alias)
{
    book.MapColumn(QStringLiteral("name"), QStringLiteral("Name"));
    book.MapColumn(QStringLiteral("shifr"), QStringLiteral("Shifr"));
    // The column is a parameter because the department book passes "Del" and the others "del".
    book.MapColumn(QStringLiteral("del"), delColumn);
    book.SetColumnCaption(QStringLiteral("name"), QStringLiteral("Наименование"));
    book.SetColumnCaption(QStringLiteral("shifr"), QStringLiteral("Шифр"));
    // The joins and column expressions of the department and station lists use these aliases, so a
    // change here must be made there too.
    book.Alias = alias;
}

} // namespace

TRefRWSTable::TRefRWSTable(const QString& databaseName)
    : TTableRec(databaseName, QStringLiteral("RefRWS"), QStringLiteral("Id"))
{}

bool TRefRWSTable::DoDelete()
{
    const TFldRec* key = FldsSav().FindField(QStringLiteral("Id"));
    // Without a key there are no links to look for, and the plain deletion is enough.
    if (!key || key->IsNull())
        return TTableRec::DoDelete();
    const QString id = SqlInt(key->GetAsInteger());
    // The station is locked before its links are looked for: a link another
    // user is writing is either waited for and removed with the others, or
    // waits and is refused once the station is gone.
    QStringList lines{QStringLiteral("SELECT Id FROM RefRWS WHERE Id=") + id + QStringLiteral(" FOR UPDATE;"),
                      QStringLiteral("DELETE FROM RefFirmRWS"),
                      QStringLiteral("WHERE RWSCode=") + id + u';',
                      QStringLiteral("UPDATE Firm SET"),
                      QStringLiteral("DefRWS=0"),
                      QStringLiteral("WHERE DefRWS=") + id};
    // For station 15 the lines lock its row, delete the RefFirmRWS rows with RWSCode 15 and set
    // DefRWS to 0 in the firms that had 15. The last statement ends without a semicolon, unlike
    // the two before it.
    return DeleteAfter(lines);
}

TRefRWay::TRefRWay(TRefListClass* list) : TRefClass(list)
{
    CardFormClass = QStringLiteral("TFormRWay");
    ListFormClass = QStringLiteral("TGridRWay");
    MultiSelect = true;
}

TTableRec* TRefRWay::CreateRec()
{
    // Each call makes a new record for the caller to own.
    return new TTableRec(GetDatabaseName(), QStringLiteral("RefRWay"), QStringLiteral("Id"));
}

void TRefRWay::SetupColumns()
{
    // The base class goes first, so the mappings made after it are the ones that stand.
    TRefClass::SetupColumns();
    MapRailColumns(*this, QStringLiteral("del"), QStringLiteral("RW"));
}

TRefRWDep::TRefRWDep(TRefListClass* list) : TRefClass(list)
{
    CardFormClass = QStringLiteral("TFormRWDep");
    ListFormClass = QStringLiteral("TGridRWDep");
    MultiSelect = true;
}

TTableRec* TRefRWDep::CreateRec()
{
    return new TTableRec(GetDatabaseName(), QStringLiteral("RefRWDep"), QStringLiteral("ID"));
}

void TRefRWDep::SetupColumns()
{
    TRefClass::SetupColumns();
    MapRailColumns(*this, QStringLiteral("Del"), QStringLiteral("RWD"));
}

TRefRWS::TRefRWS(TRefListClass* list) : TRefClass(list)
{
    CardFormClass = QStringLiteral("TFormRWS");
    ListFormClass = QStringLiteral("TGridRWS");
    MultiSelect = true;
}

TTableRec* TRefRWS::CreateRec()
{
    // The derived record is what makes deleting a station through this book also clear its links.
    return new TRefRWSTable(GetDatabaseName());
}

void TRefRWS::SetupColumns()
{
    TRefClass::SetupColumns();
    MapRailColumns(*this, QStringLiteral("del"), QStringLiteral("RWS"));
}

TCustomRef* RailwayRef()
{
    // Looked up on each call; nothing is kept here between calls.
    return CurRefOf(kRailwayRefNumber);
}

TCustomRef* RailDepRef()
{
    return CurRefOf(kRailDepRefNumber);
}
