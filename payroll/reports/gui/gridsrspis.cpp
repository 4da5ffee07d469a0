/*
 * Computes the average headcount for a date range and lists it by month, quarter and year. The
 * constructor creates the work tables once, each opening refills them in PrepareOpen from the
 * filter, PrepareQuery selects the rows to show, and the destructor drops the tables. The filter
 * acts on the computation and not on the finished list, so its conditions use the aliases of the
 * computing SQL.
 */
#include "payroll/reports/gui/gridsrspis.h"

#include "libmain/comp/listoperations.h"
#include "libmain/db/lwquery.h"
#include "libmain/filter/dbflt.h"
#include "libmain/filter/fltdate.h"
#include "libmain/refs/customref.h"
#include "libmain/refs/reflist.h"
#include "libmain/util/dates.h"
#include "libmain/util/sqltext.h"
#include "payroll/core/payrollcommands.h"
#include "payroll/core/zpcurrent.h"
#include "payroll/refs/coubranches.h"
#include "payroll/refs/fltcou.h"
#include "payroll/refs/rankrefs.h"
#include "payroll/refs/zpfilters.h"
#include "payroll/reports/avgheadcount.h"
#include "payroll/work/gui/listfilterfields.h"

#include <QPointer>

namespace {

// Makes a code filter that is preset and switched on. Since it stays out of the automatic
// condition, GetWhere and Params ask for its condition themselves.
TFltNuCode* AddCodesField(TDBFlt& filter, const QString& name, const QString& title, const QString& column,
                          const QString& preset)
{
    TFltNuCode* field = AddNuCodeFilter(filter, nullptr, name, 0, QString(), column, title);
    // The codes steer the computation; they are not a condition of the list.
    field->ToSQL = false;
    field->CanRestored = false;
    field->SetRowText(0, preset);
    field->SetIsOn(true);
    return field;
}

} // namespace

TGridSrSpis::TGridSrSpis(QWidget* parent) : TGridTools(parent)
{
    setObjectName(QStringLiteral("GridSrSpis"));
    setWindowTitle(QStringLiteral("Среднесписочная численность"));
    GetFilter()->Title = QStringLiteral("Фильтр");
    SetKeyFieldName(QStringLiteral("ID"));
    // The range and codes decide everything the list shows: asked every time.
    Filtered = true;
    StoreFiltered = false;
    TActionSet ops;
    ops.set(kOpFilter);
    ops.set(kOpSort);
    SetOperations(ops);
    // Viewing is granted as a right after the operations are set, so it is not among the
    // operations offered.
    ops.set(kOpView);
    SetRights(ops);
    // The rows of all categories, which have none, lead each period.
    DefaultOrderBy = QStringLiteral("Tmp.Ord,Kat.UsrCode NULLS FIRST");

    TDBFlt& filter = *GetFilter();
    fltDate_ = AddListFilterField<TFltDate>(this, "FltDate", QStringLiteral("Дата "), QStringLiteral("Tmp.Date"));
    // The range reaches the computation as From and To in Params, not as a condition.
    fltDate_->ToSQL = false;
    const TDateTime month = ZpCurrent().CurCalcMY;
    // Without a current month the bounds are left unset, and the user has to enter them.
    if (!month.IsZero()) {
        fltDate_->SetDateValue(0, FirstDayOfMonth(month));
        fltDate_->SetDateValue(1, LastDayOfMonth(month));
    }
    fltDate_->SetIsOn(true);
    fltDate_->SetZoomed(true);
    fltNu_ = AddCodesField(filter, QStringLiteral("FltNu"), QStringLiteral("Коды, по которым не учитывать"),
                           QStringLiteral("Zdn.NuCode"), QStringLiteral("12,23,40,41,140"));
    fltNuOn_ = AddCodesField(filter, QStringLiteral("FltNuOn"), QStringLiteral("Коды, по которым учитывать"),
                             QStringLiteral("Res.NuCode"), QStringLiteral("1220"));
    fltKat_ = AddKatFilter(filter, nullptr, QStringLiteral("e.Kat"));
    // As the field may be null, it is checked first; its condition is added by GetWhere, so the
    // automatic one is turned off.
    fltCou_ = AddCouFilter(filter, QStringLiteral("Plc.Reg"), nullptr, QStringLiteral("FltCou"));
    if (fltCou_)
        fltCou_->ToSQL = false;

    work_ = std::make_unique<TLwQuery>(qSelect()->DatabaseName());
    // The tables must exist before the first opening, because PrepareOpen fills them without
    // creating them.
    CreateAvgHeadcountTables(*work_);
}

TGridSrSpis::~TGridSrSpis()
{
    DropAvgHeadcountTables(*work_);
}

QString TGridSrSpis::GetWhere()
{
    QString where = TGridTools::GetWhere();
    // This condition names Res.NuCode, so it goes together with ByResults in Params, which follows
    // the same switch.
    if (fltNuOn_->IsOn())
        AppendAnd(where, fltNuOn_->GetCondition());
    AppendAnd(where, MakeCouWhere(QString(), CurCou(), fltCou_, QStringLiteral("Plc.Reg")));
    // Outside the head branch the staff is narrowed to the current place as well; the head branch
    // sees all places its filter admits.
    if (CurCou() != GetHeadCouCode())
        AppendAnd(where, QStringLiteral("e.Place=") + SqlInt(ZpCurrent().CurPlaceCode));
    return where;
}

TAvgHeadcountParams TGridSrSpis::Params()
{
    TAvgHeadcountParams p;
    p.From = fltDate_->DateValue(0);
    p.To = fltDate_->DateValue(1);
    p.EmpWhere = GetWhere();
    p.ByResults = fltNuOn_->IsOn();
    // With the field switched off ExcludeWhere stays empty, and no codes are excluded.
    if (fltNu_->IsOn())
        p.ExcludeWhere = fltNu_->GetCondition();
    return p;
}

void TGridSrSpis::PrepareOpen()
{
    // The rows are computed before the base goes on, so the list reads the results of the current
    // filter.
    FillAvgHeadcount(*work_, Params());
    TGridTools::PrepareOpen();
}

void TGridSrSpis::PrepareQuery()
{
    TGridTools::PrepareQuery();
    QString katJoin;
    // The book supplies its own join when it is registered; otherwise a plain one is used. Either
    // way the alias must be Kat, as the SELECT and the default order refer to it. The outer join
    // of the fallback keeps the rows without a category.
    if (const TCustomRef* book = RefByNumber(kKatRefNumber))
        book->GetJoinSql(QStringLiteral("Kat"), QStringLiteral("Tmp.Kat"), katJoin);
    else
        katJoin = QStringLiteral("LEFT OUTER JOIN RefWithC Kat ON Kat.Code=Tmp.Kat");
    // Ord tells the period of a row: 1 a month, 2 a quarter, 3 a year. Rows with Ord of 0 or less
    // are left out of the list.
    qSelect()->SetSql({QStringLiteral("SELECT Tmp.*,Kat.Name AS KatName,CASE Tmp.Ord WHEN 1 THEN 'За месяц'"
                                      " WHEN 2 THEN 'За квартал' WHEN 3 THEN 'За год' ELSE '' END AS OrdName"),
                       QStringLiteral("FROM ") + kAvgHeadcountRows + QStringLiteral(" Tmp"), katJoin,
                       QStringLiteral("WHERE Tmp.Ord>0"), GetOrderByClause()});
}

void TGridSrSpis::GetColumnDefs(QStringList& lines)
{
    // Each line holds the caption, the field and the width: the first shows OrdName under
    // "Период", 12 wide.
    lines = QStringList{QStringLiteral("Период;OrdName;12"), QStringLiteral("Категория;KatName;15"),
                        QStringLiteral("Месяц;Mes;10"),      QStringLiteral("Квартал;Kv;10"),
                        QStringLiteral("Год;God;10"),        QStringLiteral("Кол-во;Cnt;10"),
                        QStringLiteral("Дней;Kol;10")};
}

void TGridSrSpis::SetFieldFormats(TLwDataSet* dataSet)
{
    TGridTools::SetFieldFormats(dataSet);
    // The format is set just where the data set is a query that has the Cnt field.
    if (auto* query = dynamic_cast<TLwQuery*>(dataSet); query && query->FieldIndex(QStringLiteral("Cnt")) >= 0)
        query->SetDisplayFormat(QStringLiteral("Cnt"), QStringLiteral("0.##"));
}

TGridSrSpis* ShowSrSpis(QWidget* mainForm)
{
    // Closing deletes the window and clears the pointer, so the next call makes a new one with new
    // work tables; a window still open is run again instead.
    static QPointer<TGridSrSpis> kept;
    if (!kept) {
        kept = new TGridSrSpis(mainForm);
        kept->IsChild = true;
        kept->setAttribute(Qt::WA_DeleteOnClose);
    }
    kept->Execute();
    return kept;
}

void RegisterSrSpis()
{
    RegisterPayrollCommand(QStringLiteral("nSrSpis"), [](QWidget* main) { ShowSrSpis(main); });
}
