/*
 * Adds a registration date to the generic reference list and card for transfer documents. The list
 * extends the base class's query, columns and sort choices with RegDate, and the card gets a date
 * edit bound to the same field. RegisterPrOrdWindows has to run before either window can be
 * created by its class name.
 */
#include "payroll/work/gui/prordwindows.h"

#include "libmain/comp/dateedit.h"
#include "libmain/comp/listoperations.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "libmain/refs/customref.h"
#include "libmain/refs/gui/refwindows.h"
#include "payroll/work/orderdocs.h"

#include <QBoxLayout>
#include <QHBoxLayout>
#include <QLabel>

TGridPrOrd::TGridPrOrd(QWidget* parent) : TGridSpr(parent)
{
    setObjectName(QStringLiteral("GridPrOrd"));
}

QString TGridPrOrd::GetSelectSql()
{
    // The column is appended to the end of the base text, which therefore has to end inside its
    // select list.
    return TGridSpr::GetSelectSql() + QStringLiteral(",") + GetRef()->AliasPrefix() + QStringLiteral("RegDate");
}

void TGridPrOrd::GetColumnDefs(QStringList& lines)
{
    TGridSpr::GetColumnDefs(lines);
    // The field named here is the one GetSelectSql adds; the two have to change together.
    lines << QStringLiteral("Дата;RegDate;10");
}

void TGridPrOrd::GetOrderItems(QStringList& items)
{
    TGridSpr::GetOrderItems(items);
    AddOrderItem(items, QStringLiteral("Дата"), GetRef()->AliasPrefix() + QStringLiteral("RegDate"));
}

void TGridPrOrd::BeforeOperation(int& code, QVariant& key)
{
    TGridSpr::BeforeOperation(code, key);
    // The base class runs first and may change code, which is passed by reference, so the test
    // sees the final operation. The kind is set only for an addition, leaving existing documents
    // as they are.
    if (code == kOpAdd && DataRec())
        DataRec()->FieldByName(QStringLiteral("Kind"))->SetAsInteger(kDocTransferBook);
}

TFormPrOrd::TFormPrOrd(QWidget* parent) : TFormRef(parent)
{
    setObjectName(QStringLiteral("FormPrOrd"));
    auto* row = new QWidget(Body());
    row->setObjectName(QStringLiteral("PRegDate"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(QStringLiteral("от"), row);
    label->setMinimumWidth(LShifr()->minimumWidth());
    eRegDate_ = new TDateEdit(row);
    eRegDate_->setObjectName(QStringLiteral("eRegDate"));
    // The field name ties the edit to RegDate of the card's record.
    eRegDate_->SetFieldName(QStringLiteral("RegDate"));
    layout->addWidget(label);
    layout->addWidget(eRegDate_, 1);
    // The date stands between the number and the note.
    if (auto* body = qobject_cast<QBoxLayout*>(Body()->layout()))
        body->insertWidget(body->indexOf(PName()), row);
}

void RegisterPrOrdWindows()
{
    RegisterRefListClass(QStringLiteral("TGridPrOrd"),
                         [](QWidget* owner) -> TFormDataSet* { return new TGridPrOrd(owner); });
    RegisterRefCardClass(QStringLiteral("TFormPrOrd"),
                         [](QWidget* owner) -> TFormRef* { return new TFormPrOrd(owner); });
}
