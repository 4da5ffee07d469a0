/*
 * Extends a book's list with the user code column usrcode: each override runs the base version
 * first and then adds the code to the query, the columns or the sort orders.
 */
#include "payroll/refs/gui/gridrefusercode.h"

#include "libmain/refs/customref.h"

TGridRefUserCode::TGridRefUserCode(QWidget* parent) : TGridSpr(parent)
{
    setObjectName(QStringLiteral("GridRefUserCode"));
}

void TGridRefUserCode::SetRef(TCustomRef* book)
{
    TGridSpr::SetRef(book);
    if (book)
        SetTemplateName(QString::number(book->Number));
}

QString TGridRefUserCode::GetSelectSql()
{
    // The added text begins with a comma, so the base text must end inside the select list, right
    // after a column.
    return TGridSpr::GetSelectSql() + QStringLiteral(",") + Book()->AliasPrefix() + QStringLiteral("usrcode");
}

void TGridRefUserCode::GetOrderItems(QStringList& items)
{
    const qsizetype before = items.size();
    TGridSpr::GetOrderItems(items);
    // The base offers its items only while the list has no sort order yet.
    if (items.size() > before)
        AddOrderItem(items, QStringLiteral("Код"), QStringLiteral("usrcode"));
}

void TGridRefUserCode::GetColumnDefs(QStringList& lines)
{
    TGridSpr::GetColumnDefs(lines);
    lines.append(QStringLiteral("Код;usrcode;10"));
}
