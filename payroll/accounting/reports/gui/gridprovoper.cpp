/*
 * Shows operations as rows by summing postings into a temporary table and listing that table
 * instead of BUHPROV. On each open, PrepareOpen closes the grid, fills Provs with one row per
 * group under the current filter and reopens the grid within the same report transaction;
 * PrepareQuery supplies the select over Provs. The table must therefore be filled before the
 * grid's query runs, and the filter acts on postings, not on finished rows. The menu command keeps
 * to one child journal per main window.
 */
#include "payroll/accounting/reports/gui/gridprovoper.h"

#include "libmain/books/budgetref.h"
#include "libmain/comp/dmbmp.h"
#include "libmain/comp/listoperations.h"
#include "libmain/comp/lwdbgrid.h"
#include "libmain/data/dataset.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/filter/dbflt.h"
#include "libmain/filter/fltdate.h"
#include "libmain/records/fldrec.h"
#include "libmain/util/sqltext.h"
#include "payroll/accounting/buhfilters.h"
#include "payroll/accounting/buhsection.h"
#include "payroll/accounting/buhsql.h"
#include "payroll/accounting/buhtableids.h"
#include "payroll/accounting/buhtables.h"
#include "payroll/accounting/gui/docpostings.h"
#include "payroll/accounting/gui/gridcngcbc.h"
#include "payroll/accounting/gui/operationcard.h"
#include "payroll/accounting/gui/postinglist.h"
#include "payroll/accounting/postinglist.h"
#include "payroll/accounting/reports/accreportframe.h"
#include "payroll/core/payrollcommands.h"
#include "payroll/refs/coubranches.h"
#include "payroll/refs/fltcou.h"

#include <QAction>
#include <QMenuBar>
#include <QToolBar>

namespace {

const QString kProvOperTable = QStringLiteral("Provs");

} // namespace

TGridProvOper::TGridProvOper(QWidget* parent) : TGridPostingsBase(parent)
{
    setObjectName(QStringLiteral("GridProvOper"));
    qSelect()->SetDatabaseName(BuhDatabaseName());
    SetBaseCaption(QStringLiteral("Журнал операций"));
    setWindowTitle(BaseCaption());
    DefaultOrderBy = QStringLiteral("Prv.DateDoc,Prv.NumDoc");
    Filtered = true;
    DeleteByHeader = true;
    // Postings without a document are one each, whatever the row groups;
    // the first of them keeps its own sum.
    RowSumAlways = false;

    AddBudgetItem();
    // Operations of two or more postings stand out.
    Grid()->OnCellStyle = [this](int row, int, bool, bool, QFont& font, QColor&) {
        // HasRows comes first so that no value is read from an empty grid. A Cnt of 1 stays plain,
        // 2 and above turn the row bold.
        const TLwDataSet* data = GetDataSet();
        if (HasRows() && data->RowValue(row, data->FieldIndex(QStringLiteral("Cnt"))).toInt() >= 2)
            font.setBold(true);
    };
    tableText_ = std::make_unique<TTableIdGetText>();
    tableText_->SetFieldNames(QStringLiteral("Table_Id"));
    tableText_->SetDataSet(qSelect());

    GetFilter()->Title = QStringLiteral("Фильтр");
    AddPostingFilterFields();
    AddCouFilterField();

    SetOperations(ActionSetOf({kOpAdd, kOpChange, kOpDelete, kOpView, kOpFilter, kOpSort}));
    // Sorting, filtering and refreshing do not depend on the section rights. What may be done to
    // postings comes from BuhRights(); when that returns null, adding, changing, deleting and
    // viewing are all granted.
    TActionSet rights = ActionSetOf({kOpSort, kOpFilter, kOpRefresh});
    rights |= BuhRights() ? BuhRights()->PostingOps : ActionSetOf({kOpAdd, kOpChange, kOpDelete, kOpView});
    SetRights(rights);
    resize(1000, 500);
}

// Defined here because the header only forward-declares TTableIdGetText, and unique_ptr needs the
// complete type to delete it.
TGridProvOper::~TGridProvOper() = default;

int TGridProvOper::Execute()
{
    // Opened from the menu, the journal works in the current budget.
    SetBudCode(CurBudCode());
    return TGridPostingsBase::Execute();
}

void TGridProvOper::PrepareOpen()
{
    SetDataSetActive(false);
    TLwQuery work(qSelect()->DatabaseName());
    // One batch, run in order: create, insert, update. Postings with keys 41, 42 and 45 and sums
    // 100, 200 and 50 from one document become a row with KeyProv 41, SumPrv 350 and Cnt 3. Date,
    // number and comment are not grouped, so the update copies them from posting 41. The joins to
    // buhplan feed no selected column and are there for the conditions; each must match at most
    // one plan row, or a posting would be counted and summed twice.
    QStringList build{
        RptTempTable(kProvOperTable, QStringLiteral("KeyProv int NULL, DateDoc timestamp NULL, NumDoc varchar(10) NULL,"
                                                    " SumPrv numeric(19,4) NULL, Comm varchar(140) NULL,"
                                                    " BudCode int NULL, Reg smallint NULL, Doc_Id int NULL,"
                                                    " Table_Id varchar(30) NULL, Cnt int NULL"))
            + u';',
        QStringLiteral("INSERT INTO ") + kProvOperTable
            + QStringLiteral("(KeyProv,SumPrv,Cnt,BudCode,Reg,Doc_Id,Table_Id) SELECT"
                             " MIN(Prv.KeyProv),SUM(Prv.SumPrv),COUNT(*),Prv.BudCode,Prv.Reg,Prv.Doc_Id,Prv.Table_Id"),
        QStringLiteral("FROM BUHPROV Prv"),
        QStringLiteral("LEFT OUTER JOIN buhplan Deb ON Deb.Path=Prv.Deb AND Prv.Plan_Id=Deb.Plan_Id"),
        QStringLiteral("LEFT OUTER JOIN buhplan Cre ON Cre.Path=Prv.Cre AND Prv.Plan_Id=Cre.Plan_Id")};
    // Stands between the joins and GROUP BY, so it drops postings before they are summed: if only
    // two of an operation's three postings pass the filter, its row shows Cnt 2 and their sum
    // alone.
    if (const QString where = GetWhereClause(); !where.isEmpty())
        build << where;
    build << QStringLiteral("GROUP BY Prv.Table_Id,Prv.BudCode,Prv.Reg,Prv.Doc_Id;")
          << QStringLiteral("UPDATE ") + kProvOperTable
                 + QStringLiteral(" SET DateDoc=Prv.DateDoc,NumDoc=Prv.NumDoc,Comm=Prv.Comm FROM BUHPROV Prv"
                                  " WHERE Prv.KeyProv=")
                 + kProvOperTable + QStringLiteral(".KeyProv");
    RunReportTransaction(work, [&] {
        RunQueryLines(&work, false, build);
        work.Close();
        TGridPostingsBase::PrepareOpen();
        SetDataSetActive(true);
    });
}

void TGridProvOper::PrepareQuery()
{
    // The base call goes first because SetSql below replaces the whole query text. The temporary
    // table takes the alias Prv so that order clauses such as the default Prv.DateDoc,Prv.NumDoc
    // fit it unchanged.
    TGridPostingsBase::PrepareQuery();
    // The conditions went into the build; the rows are all of it.
    QStringList lines{QStringLiteral("SELECT Prv.KeyProv,Prv.DateDoc,Prv.NumDoc,Prv.SumPrv,Prv.Comm,"
                                     "Prv.Doc_Id,Prv.Table_Id,Prv.Cnt,Prv.BudCode,Bud.Name BudName,Prv.Reg"),
                      QStringLiteral("FROM ") + kProvOperTable + QStringLiteral(" Prv"),
                      QStringLiteral("LEFT OUTER JOIN BuhSrcFin Bud ON Bud.Id=Prv.BudCode")};
    if (const QString order = GetOrderByClause(); !order.isEmpty())
        lines << order;
    qSelect()->SetSql(lines);
}

void TGridProvOper::GetColumnDefs(QStringList& lines)
{
    lines = QStringList{QStringLiteral("Дата док.;DateDoc;10"), QStringLiteral("№ док-та;NumDoc;10"),
                        QStringLiteral("Сумма;SumPrv;14"),      QStringLiteral("Содержание операции;Comm;30"),
                        QStringLiteral("Кол-во;Cnt;7"),         QStringLiteral("Источник;Table_Id;10"),
                        QStringLiteral("Бюджет;BudName;15"),    QStringLiteral("Добавил RUZ;Reg;12")};
}

void TGridProvOper::SetFieldFormats(TLwDataSet* dataSet)
{
    TGridPostingsBase::SetFieldFormats(dataSet);
    ShowPostingCouNames(qSelect());
}

QString TGridProvOper::GetMoneyFormat() const
{
    return QStringLiteral("#,##0.00");
}

void TGridProvOper::DoAfterOpen()
{
    TGridPostingsBase::DoAfterOpen();
    UpdateCaption();
}

// Compares the RUZ stored in the row with the current one; Reg is part of the grouping, so a row
// never mixes postings of two RUZ.
bool TGridProvOper::MayChangeRow(int reg) const
{
    return reg == CurCou();
}

void RegisterProvOperWindows()
{
    RegisterPayrollCommand(QStringLiteral("nProvOper"), [](QWidget* mainForm) {
        // An open journal with IsChild set is brought forward rather than doubled. Instances
        // without that flag are passed over, and a null main form simply yields an empty list.
        for (TGridProvOper* open : mainForm ? mainForm->findChildren<TGridProvOper*>() : QList<TGridProvOper*>())
            if (open->IsChild) {
                open->BringToFront();
                return;
            }
        auto* list = new TGridProvOper(mainForm);
        list->IsChild = true;
        list->setAttribute(Qt::WA_DeleteOnClose);
        list->Execute();
    });
}
