/*
 * Shows the payment orders of one payment sheet and edits them through a two-field card. The sheet
 * key passed to the constructor ties the parts together: GetWhere narrows the query to it and
 * BeforeOperation writes it into a new record, so the card never has to ask for it. The list makes
 * both the record and the card form, and the editors on the card name the record fields they stand
 * for. ShowSheetPaymentOrders is the way in for other code.
 */
#include "payroll/sheets/gui/gridlslplp.h"

#include "libmain/comp/dateedit.h"
#include "libmain/comp/listoperations.h"
#include "libmain/comp/lweditcustom.h"
#include "libmain/db/lwquery.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "libmain/util/sqltext.h"
#include "payroll/sheets/lsrecords.h"

#include <QFormLayout>

TGridLslPlp::TGridLslPlp(int sheet, QWidget* parent) : TGridTools(parent), sheet_(sheet)
{
    setObjectName(QStringLiteral("GridLslPlp"));
    SetBaseCaption(QStringLiteral("Платежные поручения"));
    setWindowTitle(BaseCaption());
    TableName = QStringLiteral("LSLPlp");
    SetKeyFieldName(QStringLiteral("ikey"));
    DefaultOrderBy = QStringLiteral("Lst.DatePlp,Lst.Plp");
    // Two clerks never edit one order at once.
    DocLocking = true;
    SetOperations(ActionSetOf({kOpAdd, kOpChange, kOpDelete, kOpView, kOpFilter, kOpSort, kOpPrint, kOpExport}));
    SetRights(
        ActionSetOf({kOpAdd, kOpChange, kOpDelete, kOpView, kOpFilter, kOpSort, kOpPrint, kOpExport, kOpRefresh}));
    resize(420, 360);
}

std::unique_ptr<TTableRec> TGridLslPlp::CreateDataRecord()
{
    // GetLsRef can give null; the record then gets an empty database name instead of a null
    // pointer being followed.
    return std::make_unique<TLsLPlpTable>(GetLsRef() ? GetLsRef()->GetDatabaseName() : QString());
}

QDialog* TGridLslPlp::CreateCardForm(int code)
{
    Q_UNUSED(code);
    return new TFormLslPlp(this);
}

void TGridLslPlp::PrepareQuery()
{
    TGridTools::PrepareQuery();
    // The alias Lst is relied on by GetWhere and DefaultOrderBy, so it can't be renamed here
    // alone.
    QStringList lines{QStringLiteral("SELECT Lst.* FROM LSLPlp Lst")};
    AppendWhereAndOrder(lines);
    qSelect()->SetSql(lines);
}

QString TGridLslPlp::GetWhere()
{
    return QStringLiteral("Lst.VedCode=") + SqlInt(sheet_);
}

void TGridLslPlp::GetColumnDefs(QStringList& lines)
{
    lines = QStringList{QStringLiteral("Номер;Plp;10"), QStringLiteral("Дата;DatePlp;12")};
}

void TGridLslPlp::BeforeOperation(int& code, QVariant& key)
{
    TGridTools::BeforeOperation(code, key);
    // The card has no editor for VedCode, so the link to the sheet is set here. Without it this
    // list's own condition would not find the new order. The base class runs first because it
    // takes the code by reference and may change it.
    if (code == kOpAdd && DataRec())
        DataRec()->FieldByName(QStringLiteral("VedCode"))->SetAsInteger(sheet_);
}

TFormLslPlp::TFormLslPlp(QWidget* parent) : TChildFormAvto(parent)
{
    setObjectName(QStringLiteral("FormLslPlp"));
    SetBaseCaption(QStringLiteral("Платежное поручение"));
    auto* form = new QFormLayout(Body());
    ePlp_ = new TLwEditCustom(Body());
    ePlp_->setObjectName(QStringLiteral("EPlp"));
    ePlp_->SetFieldName(QStringLiteral("Plp"));
    ePlp_->setMaxLength(20);
    form->addRow(QStringLiteral("№ платежного поручения по уплате подоходного налога"), ePlp_);
    eDatePlp_ = new TDateEdit(Body());
    eDatePlp_->setObjectName(QStringLiteral("EDatePlp"));
    eDatePlp_->SetFieldName(QStringLiteral("DatePlp"));
    form->addRow(QStringLiteral("Дата"), eDatePlp_);
    resize(480, sizeHint().height());
}

void ShowSheetPaymentOrders(int sheet)
{
    // Key 0 means no sheet, and no window is opened for it.
    if (sheet == 0)
        return;
    TGridLslPlp list(sheet);
    list.Execute();
}
