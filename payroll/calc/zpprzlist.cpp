/*
 * Loads the rows of ZpDefPrz into a list and finds one by its shifr; callers get a pointer into
 * the list's own item, which they do not own.
 */
#include "payroll/calc/zpprzlist.h"

#include "libmain/db/lwquery.h"
#include "platform/variant.h"

void TZpPrzListItem::ReadFields(const QVariantList& FieldList)
{
    Item.ID = FieldList.value(0).toInt();
    Item.Shifr = FieldList.value(1).toString().trimmed();
    Item.Name = FieldList.value(2).toString();
    Item.Spr = FieldList.value(3).toInt();
    Item.Fmt = FieldList.value(4).toInt();
    // Search goes by this key, so it takes the trimmed shifr and padding in the column does not
    // matter.
    Key = Item.Shifr;
}

TZpPrzList::TZpPrzList() : TDataCollection([] { return std::make_unique<TZpPrzListItem>(); })
{
    FieldNames = QStringLiteral("ID;Shifr;Name;Spr;Fmt");
    // The server's order of text is not the client's: search by scan.
    Sorted = false;
}

void TZpPrzList::PrepareQuery()
{
    Query().SetSql({QStringLiteral("SELECT ID,Shifr,Name,Spr,Fmt FROM ZpDefPrz"), QStringLiteral("ORDER BY Shifr")});
}

const TZpPrzItem* TZpPrzList::FindByShifr(QStringView shifr)
{
    int index = -1;
    if (!Find(shifr.toString(), index))
        return nullptr;
    return Items(index);
}
