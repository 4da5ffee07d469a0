/*
 * Supplies the common base of the books kept in RefWithC: the first class maps the shared columns,
 * the second adds the user code to the columns, the list and the selection dataset. Derived books
 * call these methods first and then add their own columns.
 */
#include "payroll/refs/refwithc.h"

#include "libmain/memtable/mtable.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"

TRefWithUC::TRefWithUC(TRefListClass* list) : TRefClass(list)
{}

TTableRec* TRefWithUC::CreateRec()
{
    return new TTableRec(GetDatabaseName(), QString::fromLatin1(kRefWithCTable), QStringLiteral("Code"));
}

void TRefWithUC::SetupColumns()
{
    TRefClass::SetupColumns();
    MapColumn(QStringLiteral("shifr"), QStringLiteral("Shifr"));
    MapColumn(QStringLiteral("name"), QStringLiteral("Name"));
    MapColumn(QStringLiteral("del"), QStringLiteral("Del"));
    MapColumn(QStringLiteral("type"), QStringLiteral("Type"));
    // Conditions built with AliasPrefix depend on this alias, so derived books that write their
    // own SQL should go through that prefix.
    Alias = QStringLiteral("Ref");
}

TRefUserCode::TRefUserCode(TRefListClass* list) : TRefWithUC(list)
{
    ListFormClass = QStringLiteral("TGridRefUserCode");
    CardFormClass = QStringLiteral("TFormRefUserCode");
    MultiSelect = true;
}

void TRefUserCode::SetupColumns()
{
    TRefWithUC::SetupColumns();
    MapColumn(QStringLiteral("UsrCode"), QStringLiteral("UsrCode"));
    SetColumnCaption(QStringLiteral("UsrCode"), QStringLiteral("Код"));
}

void TRefUserCode::SetupDataSet(TMTable& dataset)
{
    // The base prepares the dataset first. The code field is added only to an open dataset that
    // lacks it, and only if the table has such a column, so a second call changes nothing.
    TRefWithUC::SetupDataSet(dataset);
    const TFldRec* code = Rec ? Rec->FindField(QStringLiteral("UsrCode")) : nullptr;
    if (!dataset.Active() || dataset.FindField(QStringLiteral("UsrCode")) || !code)
        return;
    // The field list is changed while the dataset is closed, and the dataset is reopened so that
    // callers get it active, as it was before.
    dataset.Close();
    dataset.AddField(code->FieldName(), code->DataType())->SetDisplayLabel(QStringLiteral("Код"));
    dataset.Open();
}
