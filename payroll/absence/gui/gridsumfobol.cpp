/*
 * Lists the ZpSumFoBol rows of one person and lets the user add, change, delete, view and print
 * them. The person is the pair mainSpr_ and mainCode_, set by SetPerson or copied from the master
 * record in Execute and PrepareQuery; both the query and the defaults of a new record read it.
 * RowOfCurrentMonth is the single month test: it switches the change and delete actions off and
 * also turns such an operation into a view. Printing hands the ID of the current row to
 * RunSumFoBolReport.
 */
#include "payroll/absence/gui/gridsumfobol.h"

#include "libmain/comp/listoperations.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/data/datasource.h"
#include "libmain/db/lwquery.h"
#include "libmain/print/xlreports/gui/repcfg.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "libmain/util/dates.h"
#include "libmain/util/sqltext.h"
#include "payroll/absence/gui/formsumfobol.h"
#include "payroll/absence/gui/repsumfobol.h"
#include "payroll/absence/gui/xlreportitem.h"
#include "payroll/core/zpcurrent.h"
#include "payroll/refs/zptablerecs.h"
#include "payroll/work/gui/empform.h"
#include "payroll/work/zdnrules.h"
#include "platform/variant.h"

#include <QAction>
#include <QToolBar>

TGridSumFoBol::TGridSumFoBol(QWidget* parent) : TGridTools(parent)
{
    setObjectName(QStringLiteral("GridSumFoBol"));
    setWindowTitle(QStringLiteral("Справки "));
    SetBaseCaption(QStringLiteral("Справки "));
    SetKeyFieldName(QStringLiteral("ID"));
    DefaultOrderBy = QStringLiteral("fs.RegDate, fs.ID");
    CardClass = CardClassOf<TFormSumFoBol>();
    // "Печать справки о ср.дн." right after "Удалить".
    printItem_ =
        AddXLReportItem(this, QStringLiteral("Печать справки о ср.дн."), [this](int kind) { PrintCertificate(kind); });
    if (printItem_) {
        printItem_->setObjectName(QStringLiteral("nPrintSprav"));
        const QList<QAction*> bar = ButtonBar()->actions();
        const int at = bar.indexOf(Button(QStringLiteral("BtnDelete")));
        // insertAction places the item before the action it is given, so the one after BtnDelete
        // is passed. A null action means append: with BtnDelete at index 3 of 4 actions,
        // bar.value(4) is nullptr and the item goes last, as it does when BtnDelete is not found.
        ButtonBar()->insertAction(at >= 0 ? bar.value(at + 1) : nullptr, printItem_);
    }
    // Changing and deleting follow the row's month.
    connect(DataSource(), &TLwDataSource::scrolled, this, [this] { UpdateActions(true); });
}

void TGridSumFoBol::SetPerson(int mainSpr, int mainCode)
{
    mainSpr_ = mainSpr;
    mainCode_ = mainCode;
}

// Copies the person only when the master has both fields. Otherwise the pair set before stays,
// which is what keeps a person given by SetPerson in force.
void TGridSumFoBol::TakePersonFromMaster()
{
    TTableRec* master = MasterRec();
    if (!master)
        return;
    const TFldRec* spr = master->FindField(QStringLiteral("MainSpr"));
    const TFldRec* code = master->FindField(QStringLiteral("MainCode"));
    if (spr && code)
        SetPerson(spr->GetAsInteger(), code->GetAsInteger());
}

int TGridSumFoBol::Execute()
{
    TakePersonFromMaster();
    TActionSet ops;
    for (int op : {kOpAdd, kOpChange, kOpDelete, kOpView, kOpFilter, kOpSort, kOpPrint, kOpExport, kOpRefresh})
        ops.set(op);
    TActionSet all;
    all.set();
    // The month limit is not a matter of rights: it depends on the row and is applied in
    // ActionStateChanging and BeforeOperation.
    SetRights(all);
    SetOperations(ops);
    return TGridTools::Execute();
}

void TGridSumFoBol::PrepareQuery()
{
    TGridTools::PrepareQuery();
    // Taken again for each query, so that the rows follow a master that has moved to another
    // person since Execute.
    TakePersonFromMaster();
    QStringList lines{QStringLiteral("SELECT fs.ID, fs.MainSpr, fs.MainCode, fs.RegDate, fs.cMSum1, fs.cMSum2,"
                                     " fs.cYear1, fs.cYear2, fs.MidSum, fs.MidSumDeti"),
                      QStringLiteral("FROM ZpSumFoBol fs")};
    // The person condition opens the WHERE clause, so the clause is never empty, whether or not
    // GetWhere adds a condition.
    QString where =
        QStringLiteral("fs.MainSpr=") + SqlInt(mainSpr_) + QStringLiteral(" AND fs.MainCode=") + SqlInt(mainCode_);
    AppendAnd(where, GetWhere());
    lines << QStringLiteral("WHERE ") + where << GetOrderByClause();
    // An empty part, such as an order clause when no order is set, would leave a blank line in the
    // SQL.
    lines.removeAll(QString());
    qSelect()->SetSql(lines);
}

void TGridSumFoBol::GetColumnDefs(QStringList& lines)
{
    // The fields named here must be in the SELECT of PrepareQuery; cMSum1 and cMSum2 are selected
    // there but have no column.
    lines = QStringList{QStringLiteral("Дата;RegDate;15"), QStringLiteral("Год 1 ;cYear1;15"),
                        QStringLiteral("Год 2 ;cYear2;15"), QStringLiteral("Ср.дневной;MidSum;15"),
                        QStringLiteral("Ср.дневной пособ;MidSumDeti;15")};
}

std::unique_ptr<TTableRec> TGridSumFoBol::CreateDataRecord()
{
    return std::make_unique<TSumFoBolRec>();
}

// RegDate is compared as stored, while only the calculation month goes through MonthOf. The test
// therefore relies on RegDate holding exactly that month value, as BeforeOperation writes it. An
// empty list gives false.
bool TGridSumFoBol::RowOfCurrentMonth() const
{
    if (!HasRows())
        return false;
    return VarToDateTime(GetDataSet()->FieldValue(QStringLiteral("RegDate"))) == MonthOf(ZpCurrent().CurCalcMY);
}

void TGridSumFoBol::ActionStateChanging(QAction* action, bool& enabled)
{
    // The base class decides first; the month test can only switch an enabled action off, never
    // switch on one that the base has disabled.
    TGridTools::ActionStateChanging(action, enabled);
    const int op = TagOperation(ActionTag(action));
    if (enabled && (op == kOpChange || op == kOpDelete))
        enabled = RowOfCurrentMonth();
}

void TGridSumFoBol::BeforeOperation(int& code, QVariant& key)
{
    // A certificate of an earlier month is only viewed.
    if ((code == kOpChange || code == kOpDelete) && !RowOfCurrentMonth())
        code = kOpView;
    // The code is a reference already rewritten above, so the base class and the caller both see a
    // view for a row of another month.
    TGridTools::BeforeOperation(code, key);
    if (code != kOpAdd || !DataRec())
        return;
    // Only an add with a record gets these defaults. RegDate receives the same MonthOf value that
    // RowOfCurrentMonth compares with, so the new row can be changed and deleted while that month
    // stays current.
    TTableRec& rec = *DataRec();
    rec.FieldByName(QStringLiteral("MainSpr"))->SetAsInteger(mainSpr_);
    rec.FieldByName(QStringLiteral("MainCode"))->SetAsInteger(mainCode_);
    rec.FieldByName(QStringLiteral("RegDate"))->SetAsDateTime(MonthOf(ZpCurrent().CurCalcMY));
}

bool TGridSumFoBol::PrintCertificate(int kind)
{
    // Kinds 1 and 2 output a certificate and need a row. The other kinds also run on an empty
    // list, with key 0: kind 6 there calls RunSumFoBolReport(0, 6).
    if ((kind == 1 || kind == 2) && !HasRows())
        return false;
    return RunSumFoBolReport(HasRows() ? GetDataSet()->FieldValue(QStringLiteral("ID")).toInt() : 0, kind);
}

bool TGridSumFoBol::RunCard(int code, QDialog* card)
{
    Q_UNUSED(code);
    // A missing card counts as not accepted, the same as a dialog the user cancels.
    return card && RunModal(*card) == QDialog::Accepted;
}

void RegisterSumFoBolPage()
{
    TEmpForm::RegisterPage(TEmpForm::PageSum, [](QWidget* owner) -> QWidget* { return new TGridSumFoBol(owner); });
}
