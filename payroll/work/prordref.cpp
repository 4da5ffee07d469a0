/*
 * Sets up the reference book that shows the rows of ZpDocs of kind kDocTransferBook: its forms,
 * record, columns and filter. RegisterPrOrdRef ties the class to its number in the registry.
 */
#include "payroll/work/prordref.h"

#include "libmain/refs/refreglist.h"
#include "libmain/util/sqltext.h"
#include "payroll/refs/zptablerecs.h"
#include "payroll/work/orderdocs.h"

TPrOrdRef::TPrOrdRef(TRefListClass* list) : TRefClass(list)
{
    ListFormClass = QStringLiteral("TGridPrOrd");
    CardFormClass = QStringLiteral("TFormPrOrd");
}

TTableRec* TPrOrdRef::CreateRec()
{
    return new TZpDocsRec(GetDatabaseName());
}

void TPrOrdRef::SetupColumns()
{
    TRefClass::SetupColumns();
    MapColumn(QStringLiteral("code"), QStringLiteral("ID"));
    MapColumn(QStringLiteral("shifr"), QStringLiteral("RegNum"));
    MapColumn(QStringLiteral("name"), QStringLiteral("Comm"));
    SetColumnCaption(QStringLiteral("shifr"), QStringLiteral("№"));
    SetColumnCaption(QStringLiteral("name"), QStringLiteral("Примечание"));
    Alias = QStringLiteral("Pr");
}

void TPrOrdRef::GetBaseWhere(QString& text) const
{
    // The base class's condition is kept and the kind is added to it; AND is written only when
    // there is something to join.
    TRefClass::GetBaseWhere(text);
    const QString own = AliasPrefix() + QStringLiteral("Kind=") + SqlInt(kDocTransferBook);
    text = text.trimmed().isEmpty() ? own : text + QStringLiteral(" AND ") + own;
}

void RegisterPrOrdRef()
{
    TRefRegList& registry = RefRegList();
    // An entry already registered under this number is kept as it is, while the class is set in
    // either case.
    if (!registry.FindByNumber(TPrOrdRef::kNumber))
        registry.Register(TPrOrdRef::kNumber, QStringLiteral("PrOrd"), QStringLiteral("Документы по перечислениям"));
    registry.SetRefClass(RefClassOf<TPrOrdRef>(), TPrOrdRef::kNumber);
}
