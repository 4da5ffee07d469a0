/*
 * Shows deposited sums in a grid in two modes and prints them as a register. The flag byDocuments_
 * drives the captions, the settings subtype, the columns and the SELECT, so SetDeponentMode has to
 * change them together. For the grid, PrepareQuery lets the base class prepare and then puts in
 * the text from SelectLines, which takes its condition from GetWhere and its order from the base
 * class. PrintRegister builds its rows with the same SelectLines, and ShowDeponentReport keeps one
 * window per mode.
 */
#include "payroll/sheets/gui/repdeponent.h"

#include "libmain/comp/listoperations.h"
#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/lwquery.h"
#include "libmain/filter/dbflt.h"
#include "libmain/filter/fltdate.h"
#include "libmain/print/engine/prform.h"
#include "libmain/util/dates.h"
#include "libmain/util/sqltext.h"
#include "payroll/core/zpcurrent.h"
#include "payroll/refs/coubranches.h"
#include "payroll/refs/fltcou.h"
#include "payroll/refs/zpfilters.h"
#include "payroll/sheets/depsumform.h"
#include "payroll/sheets/gui/sheetwidgets.h"
#include "payroll/sheets/lshvedfilter.h"

#include <QAction>
#include <QMenu>

namespace {

QString Caption(bool byDocuments)
{
    return byDocuments ? QStringLiteral("Депонент по документам") : QStringLiteral("Депонент по сотрудникам");
}

} // namespace

TRepDeponent::TRepDeponent(QWidget* parent) : TGridTools(parent)
{
    setObjectName(QStringLiteral("RepDeponent"));
    // Made before any query can run: GetWhere goes through these filters and needs the sheet
    // filter to exist.
    filters_ = AddSheetLineFilters(*this);
    DefaultOrderBy = QStringLiteral("Emp.TabNum, EmpName");
    SetDeponentMode(true);
    // The print menu may be absent. The action is then still made and connected, but appears in no
    // menu.
    QMenu* prints = MenuItem(QStringLiteral("nPrints")) ? MenuItem(QStringLiteral("nPrints"))->menu() : nullptr;
    auto* reestr = new QAction(QStringLiteral("Реестр депонированных сумм"), this);
    reestr->setObjectName(QStringLiteral("nReestr"));
    if (prints)
        prints->addAction(reestr);
    connect(reestr, &QAction::triggered, this, [this] { PrintRegister(); });
}

// The flag is stored first, as SelectLines and GetColumnDefs are chosen by it. The base caption is
// set before the window title, which is read back from it. The columns are marked for rebuilding
// because the two modes have different sets.
void TRepDeponent::SetDeponentMode(bool byDocuments)
{
    byDocuments_ = byDocuments;
    SetSubType(byDocuments ? QStringLiteral("1") : QStringLiteral("0"));
    SetBaseCaption(Caption(byDocuments));
    setWindowTitle(BaseCaption());
    GetFilter()->Title = QStringLiteral("Фильтр ") + Caption(byDocuments);
    SetRebuildColumns(true);
}

void TRepDeponent::PrepareQuery()
{
    TGridTools::PrepareQuery();
    // Has to follow the base call, so that this text is the one left in the query.
    qSelect()->SetSql(SelectLines(byDocuments_));
}

// Both modes read the same tables under the same aliases, so one filter condition fits either. By
// employees the sums are added up: lines of 100.00 and 50.00 for one employee give one row of
// 150.00.
QStringList TRepDeponent::SelectLines(bool byDocuments)
{
    const QString name = QStringLiteral("Emp.Fio");
    QStringList lines{QStringLiteral("SELECT")};
    if (byDocuments)
        lines << QStringLiteral("  Lst.ikey, Lst.VedCode, Emp.TabNum, Lst.DepSum, Lst.Comm, Lst.EmpCode,"
                                " Sbd.Name SbdName, ")
                     + name
                     + QStringLiteral(" EmpName, Hdr.VedPer, Hdr.VedNum, Hdr.VedDate, Plc.Name PlcName,"
                                      " Reg.Name RegName");
    else
        lines << QStringLiteral("  Lst.EmpCode, Emp.TabNum, SUM(Lst.DepSum) DepSum, ") + name
                     + QStringLiteral(" EmpName");
    // The sheet and its line must both exist; the outer joins keep a line whose subdivision,
    // employee, place or region is not found, with those columns null.
    lines << QStringLiteral("FROM LSHPVed Hdr") << QStringLiteral("JOIN LSLPVed Lst ON (Hdr.VedKey=Lst.VedCode)")
          << QStringLiteral("LEFT OUTER JOIN subdivision Sbd ON Sbd.KeySbd=Hdr.SbdCode")
          << QStringLiteral("LEFT OUTER JOIN ZpEmp Emp ON Emp.KeyEmp=Lst.EmpCode")
          << QStringLiteral("LEFT OUTER JOIN ZpPlace Plc ON Plc.KeyPlc=Hdr.Place")
          << QStringLiteral("LEFT OUTER JOIN LwReg Reg ON Reg.Id=Plc.Reg");
    const QString where = GetWhere();
    if (!where.isEmpty())
        lines << QStringLiteral("WHERE ") + where;
    // Grouping has to name each selected column that is not summed. The name expression is shared
    // with the SELECT through one variable, so the two cannot drift apart.
    if (!byDocuments)
        lines << QStringLiteral("GROUP BY Lst.EmpCode, Emp.TabNum, ") + name;
    const QString order = GetOrderBy();
    if (!order.isEmpty())
        lines << QStringLiteral("ORDER BY ") + order;
    return lines;
}

void TRepDeponent::PrintRegister()
{
    TDepSumForm form;
    // The register lists lines with their sheets whatever the window shows.
    form.RowsSql = SelectLines(true).join(u'\n');
    // A period keeps its months as their first days: the register is dated
    // the last day of the period's last month.
    if (TFltPeriod* period = filters_.Sheet ? filters_.Sheet->FltVedPer() : nullptr)
        form.RegisterDate =
            LastDayOfMonth(period->DateValue(1).Value() != 0 ? period->DateValue(1) : period->DateValue(0));
    form.Org = CurrentPlatVedOrg();
    RunGridFormReport(form, true);
}

QString TRepDeponent::GetWhere()
{
    // The zero test works on single lines, before any summing by employee. A missing sum counts as
    // 0 and is dropped, as is 0.004; 0.01 stays. The subdivision and branch conditions are added
    // last, by filters_.Where.
    QString own = TGridTools::GetWhere();
    // A sum that prints as 0-00 is no deposit.
    AppendAnd(own, QStringLiteral("ROUND(COALESCE(Lst.DepSum,0),2)<>0"));
    return filters_.Where(own);
}

void TRepDeponent::GetColumnDefs(QStringList& lines)
{
    // These three columns are in both SELECTs. The ones added below exist only in the by-documents
    // SELECT, so they must stay under the flag.
    lines = QStringList{QStringLiteral("Таб.номер;Emp.TabNum;10"), QStringLiteral("ФИО;EmpName;30"),
                        QStringLiteral("Депонент;DepSum;14")};
    if (byDocuments_) {
        lines << QStringLiteral("Подразделение;SbdName;15") << QStringLiteral("Номер;Hdr.VedNum;10")
              << QStringLiteral("От;Hdr.VedDate;10") << QStringLiteral("Период;Hdr.VedPer;7")
              << QStringLiteral("Комментарий;Lst.Comm;20");
        // The query fetches the place and region names for every branch; they are shown for the
        // city head branch alone.
        if (CurCou() == kCityHeadCou)
            lines << QStringLiteral("Место;PlcName;20") << QStringLiteral("RUZ;RegName;15");
    }
}

void TRepDeponent::SetFieldFormats(TLwDataSet* dataSet)
{
    TGridTools::SetFieldFormats(dataSet);
    ShowMonthColumn(dataSet, QStringLiteral("VedPer"));
}

void ShowDeponentReport(QWidget* mainForm, bool byDocuments)
{
    // A window counts as the same report only if its mode matches too, so the two modes can be
    // open side by side. Without a main form there is nothing to search and a new window is made.
    for (TRepDeponent* open : mainForm ? mainForm->findChildren<TRepDeponent*>() : QList<TRepDeponent*>())
        if (open->IsChild && open->ByDocuments() == byDocuments) {
            open->BringToFront();
            return;
        }
    auto* report = new TRepDeponent(mainForm);
    // The mode is set before Execute, so the first query and columns already belong to it.
    report->SetDeponentMode(byDocuments);
    report->IsChild = true;
    // The window deletes itself on closing, so a closed report is not found by the search above
    // and nobody else has to free it.
    report->setAttribute(Qt::WA_DeleteOnClose);
    report->Execute();
}
