/*
 * Defines the book of individuals over table Flat, keyed by keycnt, on top of the general person
 * book. RegisterFlatRef ties the class to its number in the registry, and FlatRef then looks the
 * book up by that number in the current list.
 */
#include "libmain/books/flatref.h"

#include "libmain/records/tablerec.h"
#include "libmain/refs/reflist.h"
#include "libmain/refs/refreglist.h"

TFlaTRefClass::TFlaTRefClass(TRefListClass* list) : TPersonRefClass(list)
{
    TreeFormClass = QStringLiteral("TGridTreePath");
    CardFormClass = QStringLiteral("TFormFlat");
    ListFormClass = QStringLiteral("TGridFlat");
    MultiSelect = true;
}

TTableRec* TFlaTRefClass::CreateRec()
{
    return AddLookupRec<TTableRec>(GetDatabaseName(), QStringLiteral("Flat"), QStringLiteral("keycnt"),
                                   QStringLiteral("keycnt"))
        .release();
}

void TFlaTRefClass::SetupColumns()
{
    // The base sets up its columns first; the mappings below add to them or replace them for this
    // table.
    TPersonRefClass::SetupColumns();
    MapColumn(QStringLiteral("del"), QStringLiteral("del"));
    MapPersonName();
    MapColumn(QStringLiteral("shifr"), QStringLiteral("numcnt"));
    Alias = QStringLiteral("flat");
}

TCustomRef* FlatRef()
{
    static TCustomRef* book = nullptr;
    CachedRef(CurRefList(), book, kFlatRefNumber);
    return book;
}

void RegisterFlatRef()
{
    TRefRegList& registry = RefRegList();
    registry.Register(kFlatRefNumber, QStringLiteral("Flat"), QStringLiteral("Физические лица"));
    registry.SetRefClass(RefClassOf<TFlaTRefClass>(), kFlatRefNumber);
}
