/*
 * Sets up three numbered reference books of the payroll program and gives typed access to two of
 * them. RegisterSmallPayrollRefs ties each number to a table, a caption and a class factory, and
 * the getters later find a book by that number. The classes adjust the base behaviour through form
 * class names, column mappings and, for the statements, an extra filter. Registration has to come
 * before the getters are used.
 */
#include "payroll/work/smallrefs.h"

#include "libmain/records/tablerec.h"
#include "libmain/refs/customref.h"
#include "libmain/refs/reflist.h"
#include "libmain/refs/refreglist.h"
#include "libmain/util/sqltext.h"
#include "payroll/core/zpcurrent.h"

TPackRef::TPackRef(TRefListClass* list) : TSprRef(list)
{
    CardFormClass = QStringLiteral("TFormPac");
}

TZpRptRef::TZpRptRef(TRefListClass* list) : TRefClass(list), place_(ZpCurrent().CurPlaceCode)
{
    ListFormClass = QStringLiteral("TGridSpr");
}

TTableRec* TZpRptRef::CreateRec()
{
    auto* rec = new TTableRec(GetDatabaseName(), QStringLiteral("ZpRpt"), QStringLiteral("ID"));
    return rec;
}

void TZpRptRef::SetupColumns()
{
    // The base mapping runs first, so the lines below override it. Both code and shifr read the
    // ID.
    TRefClass::SetupColumns();
    MapColumn(QStringLiteral("code"), QStringLiteral("ID"));
    MapColumn(QStringLiteral("shifr"), QStringLiteral("ID"));
    MapColumn(QStringLiteral("name"), QStringLiteral("Name"));
    SetColumnCaption(QStringLiteral("name"), QStringLiteral("Название расч.места"));
}

void TZpRptRef::GetBaseWhere(QString& text) const
{
    TRefClass::GetBaseWhere(text);
    // The leading space lets the same piece follow AND. With place 5, a blank base gives "Type=10
    // AND Kind=5" and a base of "Del=0" gives "Del=0 AND Type=10 AND Kind=5".
    const QString own = QStringLiteral(" Type=10 AND Kind=") + SqlInt(place_);
    text = text.trimmed().isEmpty() ? own : text + QStringLiteral(" AND") + own;
}

TZpAlimCommRef::TZpAlimCommRef(TRefListClass* list) : TSprRef(list)
{}

void TZpAlimCommRef::SetupColumns()
{
    TSprRef::SetupColumns();
    MapColumn(QStringLiteral("shifr"), QString());
}

void RegisterSmallPayrollRefs()
{
    TRefRegList& registry = RefRegList();
    const auto add = [&](int number, const char* table, const QString& caption, const TRefClassFactory& refClass) {
        // An entry already present under the number keeps its table and caption; the class is set
        // in either case.
        if (!registry.FindByNumber(number))
            registry.Register(number, QString::fromLatin1(table), caption);
        registry.SetRefClass(refClass, number);
    };
    add(TPackRef::kNumber, "ZpPac", QStringLiteral("Пачки"), RefClassOf<TPackRef>());
    add(TZpRptRef::kNumber, "ZpRpt", QStringLiteral("Ведомости"), RefClassOf<TZpRptRef>());
    add(TZpAlimCommRef::kNumber, "ZpAlim", QStringLiteral("Комментарии к алиментам"), RefClassOf<TZpAlimCommRef>());
}

TZpRptRef* GetZpRptRef()
{
    // Null when the book found under the number is of another class.
    return dynamic_cast<TZpRptRef*>(RefByNumber(TZpRptRef::kNumber));
}

TZpAlimCommRef* GetZpAlimCommRef()
{
    return dynamic_cast<TZpAlimCommRef*>(RefByNumber(TZpAlimCommRef::kNumber));
}
