/*
 * Defines the bank, country and treasury books by naming their card and list forms and, for the
 * first two, their table and column mapping. A book's constructor sets the forms, CreateRec makes
 * a record over the table, and SetupColumns ties the roles the base class works with to real
 * columns. The treasury book takes its record and columns from TSprRef.
 */
#include "libmain/books/bankrefs.h"

#include "libmain/refs/reflist.h"

TBankRef::TBankRef(TRefListClass* list) : TRefClass(list)
{
    CardFormClass = QStringLiteral("TFormBank");
    ListFormClass = QStringLiteral("TGridBank");
}

TTableRec* TBankRef::CreateRec()
{
    // A new record is made on each call and not kept here; the caller takes it over.
    return new TTableRec(GetDatabaseName(), QStringLiteral("LwBank"), QStringLiteral("ID"));
}

void TBankRef::SetupColumns()
{
    // The base set-up comes first, so the mappings made here are applied on top of it.
    TRefClass::SetupColumns();
    // The role is mapped to an empty column name because the table has no such column.
    MapColumn(QStringLiteral("shifr"), QString());
    MapColumn(QStringLiteral("name"), QStringLiteral("Name"));
    MapColumn(QStringLiteral("del"), QStringLiteral("Del"));
    Alias = QStringLiteral("Bank");
}

TCountryTable::TCountryTable(const QString& databaseName)
    : TTableRec(databaseName, QStringLiteral("RefCountry"), QStringLiteral("Id"))
{}

TRefCountry::TRefCountry(TRefListClass* list) : TRefClass(list)
{
    CardFormClass = QStringLiteral("TFormCountry");
    ListFormClass = QStringLiteral("TGridCountry");
    MultiSelect = true;
}

TTableRec* TRefCountry::CreateRec()
{
    return new TCountryTable(GetDatabaseName());
}

void TRefCountry::SetupColumns()
{
    TRefClass::SetupColumns();
    MapColumn(QStringLiteral("name"), QStringLiteral("Name"));
    MapColumn(QStringLiteral("shifr"), QStringLiteral("Shifr"));
    MapColumn(QStringLiteral("del"), QStringLiteral("del"));
    SetColumnCaption(QStringLiteral("name"), QStringLiteral("Наименование"));
    SetColumnCaption(QStringLiteral("shifr"), QStringLiteral("Шифр"));
    Alias = QStringLiteral("Cnt");
}

TOFKRef::TOFKRef(TRefListClass* list) : TSprRef(list)
{
    // Runs after the TSprRef constructor, so these form names replace any set there.
    CardFormClass = QStringLiteral("TFormOfk");
    ListFormClass = QStringLiteral("TGridOfk");
}

TCustomRef* BankRef()
{
    return CurRefOf(kBankRefNumber);
}

TCustomRef* CountryRef()
{
    return CurRefOf(kCountryRefNumber);
}
