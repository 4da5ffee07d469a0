/*
 * Shows the chart of accounts as a list, one level at a time or expanded, with opening balances
 * beside the accounts, and offers operations that restructure it. Each opening fills a temporary
 * table with the accounts that pass the filter, has TBuhOstCalc add balances unless an account is
 * being chosen, selects from that table and drops it once the rows are loaded. ZoomPath, the
 * account whose level is shown, is shared by the condition, the caption, the navigation and the
 * card handling. Service operations that change the chart run through ChartGuarded or a dialog and
 * then call ReopenOn, which returns to an account by its code.
 */
#include "payroll/accounting/gui/gridplan.h"

#include "libmain/books/budgetref.h"
#include "libmain/comp/dmbmp.h"
#include "libmain/comp/listoperations.h"
#include "libmain/comp/lwdbgrid.h"
#include "libmain/data/dataset.h"
#include "libmain/data/datasource.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/filter/dbflt.h"
#include "libmain/filter/fltbits.h"
#include "libmain/filter/fltboolean.h"
#include "libmain/filter/fltreglist.h"
#include "libmain/forms/gridrecedit.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "libmain/refs/customref.h"
#include "libmain/refs/gui/refwindows.h"
#include "libmain/settings/lwinifile.h"
#include "libmain/settings/lwsqlinifile.h"
#include "libmain/util/sqltext.h"
#include "libmain/util/strutils.h"
#include "payroll/accounting/buhchart.h"
#include "payroll/accounting/buhfilters.h"
#include "payroll/accounting/buhostcalc.h"
#include "payroll/accounting/buhrefs.h"
#include "payroll/accounting/buhrestruct.h"
#include "payroll/accounting/buhsection.h"
#include "payroll/accounting/buhsql.h"
#include "payroll/accounting/gui/formplan.h"
#include "payroll/accounting/gui/formplanost.h"
#include "payroll/accounting/gui/gridcngcbc.h"
#include "payroll/refs/coubranches.h"
#include "payroll/refs/fltcou.h"
#include "platform/dialogs.h"
#include "platform/variant.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QSaveFile>
#include <QToolBar>

namespace {

// The working table of one opening.
const QString kListTable = QStringLiteral("BuhPlanList");

// The chart's structure and its hide marks may be changed from the head branch alone; the rights,
// the menus and the flag toggling rest on this test.
bool IsHeadCou()
{
    return CurCou() == GetHeadCouCode();
}

// Any value other than 0, 1 or 2 reads as off-balance, so 3 needs no case of its own.
QString KindName(int kind)
{
    switch (kind) {
    case 0:
        return QStringLiteral("активный");
    case 1:
        return QStringLiteral("пассивный");
    case 2:
        return QStringLiteral("активно-пассивный");
    default:
        return QStringLiteral("забалансовый");
    }
}

} // namespace

// Builds the filter fields, the two level buttons and the service menus. What is visible is
// settled later by UpdateMenus, since it depends on rights and on whether the window is choosing
// an account.
TGridPlan::TGridPlan(QWidget* parent) : TGridSpr(parent)
{
    setObjectName(QStringLiteral("GridPlan"));
    UseStandardOrder = true;
    // COLLATE "C" compares paths byte by byte, so their order does not depend on the locale of the
    // database. IsCBC and CBC then order the rows that share a path.
    DefaultOrderBy = QStringLiteral("Acc.Path COLLATE \"C\",Acc.IsCBC,Acc.CBC");
    TDBFlt* filter = GetFilter();
    fltZoomed_ = new TFltBoolean(filter);
    PlaceFltField(fltZoomed_, filter, nullptr, QStringLiteral("Zoomed"), QString(), QStringLiteral("Развернутый"),
                  QStringLiteral("FltZoomed"), FltFieldCount(filter, nullptr));
    // This tick is not a column of the chart. Expanded() reads it, and GetWhere passes it to
    // ChartTreeCond.
    fltZoomed_->ToSQL = false;
    auto* balance = new TFltBits(filter);
    PlaceFltField(balance, filter, nullptr, QStringLiteral("Acc.TypeBalance"), QString(),
                  QStringLiteral("Отношение к балансу"), QStringLiteral("FltBalance"), FltFieldCount(filter, nullptr));
    // Each item is a caption and the stored value; the values are the ones KindName and the
    // TypeBalance column use.
    balance->SetChoiceList({QStringLiteral("Активный;0"), QStringLiteral("Пассивный;1"),
                            QStringLiteral("Активно-пассивный;2"), QStringLiteral("Забалансовый;3")});
    const auto flag = [filter](const QString& column, const QString& title, const QString& name) {
        auto* field = new TFltBoolean(filter);
        PlaceFltField(field, filter, nullptr, column, QString(), title, name, FltFieldCount(filter, nullptr));
        return field;
    };
    flag(QStringLiteral("Acc.TypeSaldo"), QStringLiteral("Развернутое сальдо"), QStringLiteral("FltTypeSaldo"));
    AddFltSrcFin(*filter, nullptr, FltFieldCount(filter, nullptr), QStringLiteral("Acc.SrcFin"));
    const TBuhSchema& schema = BuhSchema();
    // The field is made only when the schema supports it, which is why ByCbc and Execute test the
    // pointer before using it.
    if (schema.HasCbc) {
        fltWithCbc_ = flag(QString(), QStringLiteral("Расшифровывать по КБК"), QStringLiteral("FltWithCBC"));
        fltWithCbc_->ToSQL = false;
    }
    if (schema.HasCouDel && IsHeadCou())
        flag(QStringLiteral("Acc.CouDel"), QStringLiteral("Скрытые в RUZ"), QStringLiteral("FltCouDel"));
    if (schema.HasRptDel)
        flag(QStringLiteral("Acc.RptDel"), QStringLiteral("Скрытые в отчетах"), QStringLiteral("FltRptDel"));
    // The branch choice does not limit the accounts. It is kept out of the filter text and given
    // to the balance calculation, so it changes the sums and not the condition on the chart.
    if (IsHeadCou()) {
        fltCou_ = AddCouBitsFilter(*filter, QStringLiteral("Reg"));
        if (fltCou_)
            fltCou_->ToSQL = false;
    }
    AddFltAccGrp(*filter, FltFieldCount(filter, nullptr), QStringLiteral("Grp.Grp"));

    // Each goes before the standard buttons.
    const auto addButton = [this](const char* name, const QString& caption, const QString& hint, int image) {
        auto* action = new QAction(caption, this);
        action->setObjectName(QLatin1String(name));
        action->setToolTip(hint);
        DMBmp().SetItemImage(action, image);
        SetActionTag(action, 0);
        // The bar is read anew for each button and the button goes to its front, so the one added
        // last stands leftmost: "Раскрыть" ends up before "Свернуть".
        const QList<QAction*> bar = ButtonBar()->actions();
        ButtonBar()->insertAction(bar.isEmpty() ? nullptr : bar.first(), action);
        return action;
    };
    btnClose_ = addButton("BtnCloseLevel", QStringLiteral("Свернуть"), QStringLiteral("Свернуть Ctrl-PgUp"), 21);
    btnOpen_ = addButton("BtnOpenLevel", QStringLiteral("Раскрыть"), QStringLiteral("Раскрыть Ctrl-PgDn"), 20);
    connect(btnOpen_, &QAction::triggered, this, &TGridPlan::OpenLevel);
    connect(btnClose_, &QAction::triggered, this, &TGridPlan::CloseLevel);

    service_ = MenuBar()->addMenu(QStringLiteral("Сервис"));
    service_->menuAction()->setObjectName(QStringLiteral("NService"));
    AddService("NChgAcc", QStringLiteral("Изменение номера счета"), [this] { ChangeNumber(); });
    AddService("NAddSub", QStringLiteral("Ввести субсчета по счету"), [this] { AddSubAccounts(); });
    AddService("NDelSub", QStringLiteral("Удалить субсчета по счету"), [this] { DeleteSubAccounts(); });
    QMenu* kinds = service_->addMenu(QStringLiteral("Изменение типа счета по отмеченным"));
    kinds->menuAction()->setObjectName(QStringLiteral("NChgBal"));
    const struct {
        const char* name;
        const char* caption;
        int kind;
    } kindItems[] = {{"NChgBalAct", "на активный", 0},
                     {"NChgBalPas", "на пассивный", 1},
                     {"NChgBalPasAct", "на активно-пассивный", 2},
                     {"NChgBalZab", "на забалансовый", 3}};
    for (const auto& k : kindItems) {
        QAction* item = kinds->addAction(QString::fromUtf8(k.caption));
        item->setObjectName(QLatin1String(k.name));
        // The handler keeps its own copy of the number, because the table of items is gone when
        // the constructor returns.
        const int kind = k.kind;
        connect(item, &QAction::triggered, this, [this, kind] { ChangeKind(kind); });
    }
    AddService("NDelAcc", QStringLiteral("Удаление счета ..."), [this] { DeleteAccount(); });
    AddService("NCopySubAcc", QStringLiteral("Скопировать субсчета"), [this] { CopySub(); });
    AddService("nClearOst", QStringLiteral("Удалить остатки по счету"), [this] { ClearBalances(); });
    sqlAcc_ = AddService("NSqlAcc", QStringLiteral("SQL добавления счета"), [this] { WriteAccountScript(); });
    sqlAcc_->setToolTip(QStringLiteral("Создать SQL для добавления счета"));
    budget_ = MenuBar()->addMenu(QStringLiteral("Бюджет"));
    budget_->menuAction()->setObjectName(QStringLiteral("NBudget"));
    budget_->menuAction()->setVisible(false);
    QAction* budSel = budget_->addAction(QStringLiteral("Смена бюджета"));
    budSel->setObjectName(QStringLiteral("NBudSel"));
    connect(budSel, &QAction::triggered, this, [this] {
        // The balances shown are those of the current budget.
        if (ChangeBudgetDialog())
            Reopen();
    });
    cngCbc_ = service_->addAction(QStringLiteral("Замена КВК в бухгалтерских остатках"));
    cngCbc_->setObjectName(QStringLiteral("NCngCbc"));
    cngCbc_->setVisible(false);
    connect(cngCbc_, &QAction::triggered, this, [this] { ShowCngCbc(this); });
}

TGridPlan::~TGridPlan() = default;

// The object name given here is what ServiceItem searches by, so it must stay unique among the
// window's actions.
QAction* TGridPlan::AddService(const char* name, const QString& caption, const std::function<void()>& run)
{
    QAction* item = service_->addAction(caption);
    item->setObjectName(QLatin1String(name));
    connect(item, &QAction::triggered, this, [run] { run(); });
    return item;
}

// Searches all child actions of the window, not just the service menu, and gives null when no
// action has the name.
QAction* TGridPlan::ServiceItem(const QString& name) const
{
    for (QAction* action : findChildren<QAction*>(name))
        return action;
    return nullptr;
}

bool TGridPlan::Choosing() const
{
    return GetOperations().test(kOpSelect);
}

bool TGridPlan::Expanded() const
{
    return fltZoomed_->IsOn() && fltZoomed_->Value();
}

void TGridPlan::SetExpanded(bool on)
{
    fltZoomed_->SetRowText(0, on ? QStringLiteral("Да") : QString());
}

bool TGridPlan::ByCbc() const
{
    return fltWithCbc_ && fltWithCbc_->IsOn() && fltWithCbc_->Value();
}

// A cancelled filter returns early and leaves the remembered form of the chart as it was.
bool TGridPlan::AskFilter()
{
    if (!TGridSpr::AskFilter())
        return false;
    // The next opening of the chart starts in the form chosen here.
    if (TPlanRefClass* plan = PlanRef())
        plan->Expanded = Expanded();
    return true;
}

// An empty list gives an empty path, which the callers take as "nothing to do". The value comes
// from the field itself and not from its display text, so on a КБК row callers must ask
// CurrentIsCbcRow as well.
QString TGridPlan::CurrentPath() const
{
    return HasRows() ? GetDataSet()->FieldValue(QStringLiteral("Path")).toString().trimmed() : QString();
}

// 0 stands for an empty list; ChangeNumber and DeleteSubAccounts stop on it.
int TGridPlan::CurrentCode() const
{
    return HasRows() ? GetDataSet()->FieldValue(QStringLiteral("Code")).toInt() : 0;
}

bool TGridPlan::CurrentHasSub() const
{
    return HasRows() && GetDataSet()->FieldValue(QStringLiteral("TypeSub")).toInt() != 0;
}

bool TGridPlan::CurrentIsCbcRow() const
{
    return HasRows() && GetDataSet()->FieldValue(QStringLiteral("IsCBC")).toInt() != 0;
}

// Starts from what the book allows and adds the change right for a user who may change balances.
// With no rights record, reorganizing is allowed. Outside the head branch adding, deleting,
// copying and reorganizing are then withdrawn, while the change right is kept; this step has to
// come last to override the earlier ones.
void TGridPlan::ApplyBookRights()
{
    TActionSet rights;
    GetRef()->GetAllowedActions(rights);
    const TBuhRights* buh = BuhRights();
    if (buh && buh->ChangeBalances)
        rights.set(kOpChange);
    reorganize_ = !buh || buh->Reorganize;
    if (!IsHeadCou()) {
        rights.reset(kOpAdd);
        rights.reset(kOpDelete);
        rights.reset(kOpCopy);
        reorganize_ = false;
    }
    SetRights(rights);
}

// The optional marks are selected under the same schema tests that PrepareQuery uses when it fills
// them. DbBeg and CrBeg get the aliases that the balance columns of the grid refer to.
QString TGridPlan::GetSelectSql()
{
    QString sql = QStringLiteral("Acc.Grp,Acc.Code,Acc.Path,Acc.Shifr,Acc.Name,Acc.TypeBalance,Acc.TypeSub,"
                                 "Acc.TypeSaldo,Acc.DbBeg DebBeg,Acc.CrBeg CreBeg,Acc.SrcFin,Acc.IsCBC,Acc.CBC");
    if (BuhSchema().HasDel)
        sql += QStringLiteral(",Acc.Del");
    if (BuhSchema().HasCouDel)
        sql += QStringLiteral(",Acc.CouDel");
    if (BuhSchema().HasRptDel)
        sql += QStringLiteral(",Acc.RptDel");
    return sql;
}

QString TGridPlan::GetFromSql()
{
    return kListTable + QStringLiteral(" Acc");
}

// The condition from GetWhere may name columns of the group table, which is joined only in the
// insert of PrepareQuery. Repeating it on the working table could not work, so this part stays
// empty.
QString TGridPlan::GetWhereSql()
{
    // The accounts were chosen when the working table was filled.
    return QString();
}

// A start that carries its own filter lists exactly the rows it names and ignores the zoom.
// Otherwise the tree condition takes the level of ZoomPath, or the expanded form. The result is
// used while the working table is filled, where Acc is buhplan.
QString TGridPlan::GetWhere()
{
    QString where = TGridSpr::GetWhere();
    const TPlanRefClass* plan = PlanRef();
    if (plan && plan->CurrentStart().Filter)
        AppendAnd(where, plan->CurrentStart().RowsCond(QStringLiteral("Acc.Path")));
    else
        AppendAnd(where, ChartTreeCond(ZoomPath, Expanded()));
    return where;
}

// The order matters: create the working table, fill it with accounts, add the balances, and only
// then let the base class build its select, which reads from that table.
void TGridPlan::PrepareQuery()
{
    TLwQuery query(GetRef()->GetDatabaseName());
    const TBuhSchema& s = BuhSchema();
    QStringList marks;
    if (s.HasDel)
        marks << QStringLiteral("Del");
    if (s.HasCouDel)
        marks << QStringLiteral("CouDel");
    // The same list of marks is joined twice. With both columns present this gives ",Del,CouDel"
    // for the insert, and the select below turns it into ",Acc.Del,Acc.CouDel". With neither
    // present both texts are empty.
    const QString markColumns = marks.isEmpty() ? QString() : u',' + marks.join(u',');
    const QString rptDel = s.HasRptDel ? QStringLiteral(",RptDel") : QString();
    const bool groups = BuhIs2011Plan();
    // A temporary table lives as long as the database session, so one left by an opening that
    // broke off before DoAfterOpen is dropped first. The group column falls back to a width of 30
    // when PathWidth() is not positive.
    RunQueryLines(&query, false,
                  {QStringLiteral("DROP TABLE IF EXISTS ") + kListTable + u';',
                   QStringLiteral("CREATE TEMP TABLE ") + kListTable + QStringLiteral(" (Grp varchar(")
                       + QString::number(PathWidth() > 0 ? PathWidth() : 30) + QStringLiteral(") NULL,")
                       + QStringLiteral(" Del smallint NULL, CouDel smallint NULL, ") + BuhOstColumns()
                       + QStringLiteral(");"),
                   QStringLiteral("CREATE INDEX ON ") + kListTable + QStringLiteral(" (Path);")});
    // Tells DoAfterOpen that there is a table to drop. It is set before the filling, so the table
    // counts as made even if a later step fails.
    listTableMade_ = true;
    const QString where = GetWhere();
    // The column list and the select list are built from the same tests and must keep the same
    // order: a column added to one has to be added at the same place in the other. The outer join
    // keeps accounts that belong to no group, and DISTINCT removes identical rows the join may
    // produce. BudCode starts as 0.
    RunQueryLines(&query, false,
                  {QStringLiteral("INSERT INTO ") + kListTable + QStringLiteral(" (Code,Shifr,Name,")
                       + (groups ? QStringLiteral("Grp,") : QString())
                       + QStringLiteral("TypeBalance,TypeSub,TypeSaldo,SrcFin") + markColumns + rptDel
                       + QStringLiteral(",Path,BudCode)"),
                   QStringLiteral("SELECT DISTINCT Acc.Code,Acc.Shifr,Acc.Name,")
                       + (groups ? QStringLiteral("Grp.Grp,") : QString())
                       + QStringLiteral("Acc.TypeBalance,Acc.TypeSub,Acc.TypeSaldo,Acc.SrcFin")
                       + (marks.isEmpty() ? QString() : QStringLiteral(",Acc.") + marks.join(QStringLiteral(",Acc.")))
                       + (s.HasRptDel ? QStringLiteral(",Acc.RptDel") : QString()) + QStringLiteral(",Acc.Path,")
                       + SqlInt(0) + QStringLiteral(" FROM buhplan Acc")
                       + (groups ? QStringLiteral(" LEFT OUTER JOIN BuhAccGrp Grp ON (")
                                       + AccTreeColCond(QStringLiteral("Acc.Path"), QStringLiteral("Grp.Acc"))
                                       + QStringLiteral(") AND Acc.Plan_Id=Grp.Plan_Id")
                                 : QString()),
                   where.isEmpty() ? QString() : QStringLiteral("WHERE ") + where});
    // A window that chooses an account shows no balance columns, so the calculation is skipped.
    // Otherwise it works on the table just filled, with both dates equal to the closed period
    // date, which gives the balance at that date and no turnover of a period.
    if (!Choosing()) {
        TBuhOstCalc calc;
        calc.TableName = kListTable;
        calc.DateFrom = ClosedPeriodDate();
        calc.DateTo = calc.DateFrom;
        calc.Parts = 1;
        calc.AllAccounts = true;
        calc.CouCode = CurCou();
        calc.CouFilter = fltCou_;
        calc.ByCbc = ByCbc();
        calc.Calc();
    }
    TGridSpr::PrepareQuery();
}

void TGridPlan::DoAfterOpen()
{
    // The list holds its rows: the working table is no longer needed.
    if (listTableMade_) {
        // The mark is cleared before the drop, so a drop that fails is not tried again here; the
        // next opening starts with a drop of its own.
        listTableMade_ = false;
        TLwQuery query(GetRef()->GetDatabaseName());
        RunQueryLines(&query, false, {QStringLiteral("DROP TABLE IF EXISTS ") + kListTable});
    }
    TGridSpr::DoAfterOpen();
}

// Each line is a caption, a field and a width. While an account is being chosen, the balances and
// the hide marks are left out; the branch mark also needs the head branch, as its filter does.
void TGridPlan::GetColumnDefs(QStringList& lines)
{
    lines.clear();
    const TBuhSchema& s = BuhSchema();
    const bool choosing = Choosing();
    if (BuhIs2011Plan())
        lines << QStringLiteral("Группа;Acc.Grp;8");
    lines << QStringLiteral("Счет;Acc.Path;15") << QStringLiteral("Название;Acc.Name;30")
          << QStringLiteral("Бал.;Acc.TypeBalance;5") << QStringLiteral("Разв.;Acc.TypeSaldo;5");
    if (!choosing)
        lines << QStringLiteral("Дебет;DebBeg;12") << QStringLiteral("Кредит;CreBeg;12");
    lines << QStringLiteral("Ист.фин.;Acc.SrcFin;8");
    if (!choosing && s.HasDel)
        lines << QStringLiteral("Скрытый;Acc.Del;8");
    if (!choosing && s.HasCouDel && IsHeadCou())
        lines << QStringLiteral("Скр.RUZ;Acc.CouDel;8");
    if (!choosing && s.HasRptDel)
        lines << QStringLiteral("Скр.в отч.;Acc.RptDel;8");
}

void TGridPlan::GetOrderItems(QStringList& items)
{
    // The default order by account is offered only while the user has set no order of his own.
    if (Order().Count() > 0)
        return;
    AddOrderItem(items, QStringLiteral("Счет"), DefaultOrderBy);
}

void TGridPlan::SetFieldFormats(TLwDataSet* dataSet)
{
    TGridSpr::SetFieldFormats(dataSet);
    // Display texts can be attached to a TLwQuery only; another kind of data set keeps its plain
    // values.
    auto* query = dynamic_cast<TLwQuery*>(dataSet);
    if (!query)
        return;
    query->SetOnGetText(QStringLiteral("TypeBalance"), [](const TLwField& field, QString& text, bool) {
        static const QStringList names{QStringLiteral("АКТ"), QStringLiteral("ПАС"), QStringLiteral("А/П"),
                                       QStringLiteral("ЗАБ")};
        const int kind = field.AsInteger();
        // value() gives an empty text for an index outside the list, so an unknown kind shows
        // nothing. A null is handled apart so that it cannot pass for kind 0, "АКТ".
        text = field.IsNull() ? QString() : names.value(kind);
    });
    query->SetOnGetText(QStringLiteral("TypeSaldo"), [](const TLwField& field, QString& text, bool) {
        text = field.AsInteger() != 0 ? QStringLiteral("*") : QString();
    });
    query->SetOnGetText(QStringLiteral("SrcFin"), [](const TLwField& field, QString& text, bool) {
        static const QStringList names{QString(), QStringLiteral("Бюджет"), QStringLiteral("ПД"),
                                       QStringLiteral("ЦС и БП")};
        text = names.value(field.AsInteger());
    });
    for (const char* flag : {"Del", "CouDel", "RptDel"})
        query->SetOnGetText(QString::fromLatin1(flag), [](const TLwField& field, QString& text, bool) {
            text = field.AsInteger() != 0 ? QStringLiteral("Да") : QString();
        });
    // A КБК row shows its code in the name column and no number.
    query->SetOnGetText(QStringLiteral("Name"), [query](const TLwField& field, QString& text, bool) {
        text = query->FieldValue(QStringLiteral("IsCBC")).toInt() != 0
                   ? query->FieldValue(QStringLiteral("CBC")).toString()
                   : field.AsString();
    });
    // The handler reads IsCBC from the same query it is attached to, so that field must stay in
    // GetSelectSql even though no column shows it.
    query->SetOnGetText(QStringLiteral("Path"), [query](const TLwField& field, QString& text, bool) {
        text = query->FieldValue(QStringLiteral("IsCBC")).toInt() != 0 ? QString() : field.AsString();
    });
}

QFont TGridPlan::GetRowFontStyle(int row, const QFont& base) const
{
    QFont font = TGridSpr::GetRowFontStyle(row, base);
    const TLwDataSet* data = GetDataSet();
    if (!data || row < 0)
        return font;
    const int sub = data->FieldIndex(QStringLiteral("TypeSub"));
    const int cbc = data->FieldIndex(QStringLiteral("IsCBC"));
    // Accounts with subaccounts are bold. A КБК row is not, even if its TypeSub is set, and a data
    // set without the IsCBC column counts its rows as accounts.
    if (sub >= 0 && data->RowValue(row, sub).toInt() != 0 && (cbc < 0 || data->RowValue(row, cbc).toInt() == 0))
        font.setBold(true);
    return font;
}

void TGridPlan::UpdateCaption()
{
    // Zoomed in on 201 with a budget named N current, the title reads "План счетов по счету: 201
    // (N)". The budget is left out while choosing, since no balances are shown then.
    QString caption = QStringLiteral("План счетов");
    if (!ZoomPath.isEmpty())
        caption += QStringLiteral(" по счету: ") + ZoomPath;
    if (!Choosing() && CurBudCode() != 0 && !CurBudName().trimmed().isEmpty())
        caption += QStringLiteral(" (") + CurBudName().trimmed() + u')';
    setWindowTitle(caption);
}

void TGridPlan::UpdateMenus()
{
    TGridSpr::UpdateMenus();
    btnOpen_->setEnabled(HasRows());
    btnClose_->setEnabled(!ZoomPath.isEmpty());
    const bool service = !Choosing();
    service_->menuAction()->setVisible(service);
    // This loop sets every item of the service menu alike, so items with a rule of their own, the
    // script and the КВК replacement, must be set after it.
    for (QAction* item : service_->actions())
        item->setVisible(reorganize_);
    // The script is a tool of the program's maintenance only.
    sqlAcc_->setVisible(IsMaintenanceMode());
    budget_->menuAction()->setVisible(service);
    // Replacing codes changes balances, so the item follows the visibility of the standard change
    // action. That action may not exist, hence the test for null.
    const QAction* change = FindActionByOperation(kOpChange);
    cngCbc_->setVisible(service && change && change->isVisible());
}

// Takes over the state the reference holds for this opening before the base class runs the window,
// because the first query already depends on the zoom and the expanded form.
int TGridPlan::Execute()
{
    if (TPlanRefClass* plan = PlanRef()) {
        const TPlanSelectStart& start = plan->CurrentStart();
        // A start that filters its rows bypasses the zoom in GetWhere, so its path is not taken as
        // the level to show.
        if (start.Positioned() && !start.Filter)
            ZoomPath = start.ZoomPath;
        SetExpanded(plan->Expanded);
    }
    // A choice shows no balances, so no КБК rows either.
    if (Choosing() && fltWithCbc_) {
        fltWithCbc_->SetRowText(0, QString());
        fltWithCbc_->SetIsOn(false);
    }
    SetSubType(Choosing() ? QStringLiteral("1") : QStringLiteral("0"));
    return TGridSpr::Execute();
}

void TGridPlan::WriteAccountScript()
{
    const QString path = CurrentPath();
    if (path.isEmpty() || CurrentIsCbcRow())
        return;
    // Proposed in the folder of the last script, named after the account.
    const QString section = QStringLiteral("SQL");
    const QString key = QStringLiteral("FilePlan");
    TLwSqlIniFile* ini = ProgramSettings();
    const QString last = ini ? ini->ReadString(section, key, QString()) : QString();
    // Dots become underscores, so account 201.11 is proposed as 201_11.sql. Once a script has been
    // saved, the folder of that file is put in front.
    QString name = QString(path).replace(u'.', u'_') + QStringLiteral(".sql");
    if (!last.isEmpty())
        name = QFileInfo(last).absoluteDir().filePath(name);
    QString fileName =
        Dialogs().SaveFileName(QStringLiteral("SQL добавления счета"), name, QStringLiteral("SQL (*.sql)"));
    if (fileName.isEmpty())
        return;
    // A name typed without an extension gets one: "201_11" becomes "201_11.sql", while
    // "201_11.txt" is left alone.
    if (QFileInfo(fileName).suffix().isEmpty())
        fileName += QStringLiteral(".sql");
    // The name is remembered before anything is written, so the folder is proposed again even when
    // the writing fails.
    if (ini)
        ini->WriteString(section, key, fileName);
    TLwQuery query(GetRef()->GetDatabaseName());
    const QString script = AccountAddScript(query, BuhCurrentPlan(), path);
    // QSaveFile writes to a temporary file and replaces the target at commit, so a failed write
    // leaves an existing script untouched.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(script.toUtf8()) < 0 || !file.commit()) {
        ShowMessage(QStringLiteral("Не удалось записать файл ") + fileName);
        return;
    }
    // An empty script is still written as an empty file, but no success is reported for it.
    if (!script.isEmpty())
        ShowMessage(QStringLiteral("Ok"));
}

// Reloads the list with the cursor on the given account. An empty path, or one the current plan
// does not have, leaves the key as the caller set it; DeleteAccount relies on this. The menus are
// refreshed afterwards because they depend on the zoom and the rows.
void TGridPlan::ReopenOn(const QString& path)
{
    // Rows are found by their code, as the book's choice reads them.
    if (!path.isEmpty()) {
        auto query = NewBuhQuery();
        RunQueryLines(query.get(), true,
                      {QStringLiteral("SELECT Code FROM buhplan WHERE Plan_Id=") + SqlStr(BuhCurrentPlan())
                       + QStringLiteral(" AND Path=") + SqlStr(path)});
        if (!query->IsEmpty())
            SetKeyValue(query->Field(0).AsInteger());
        query->Close();
    }
    Reopen();
    UpdateMenus();
    UpdateActions(true);
}

// Goes one level down, and only from a real account with subaccounts. On the account that is
// already zoomed there is nothing further to open.
void TGridPlan::OpenLevel()
{
    const QString path = CurrentPath();
    if (!CurrentHasSub() || CurrentIsCbcRow() || path == ZoomPath)
        return;
    ZoomPath = path;
    ReopenOn(path);
}

void TGridPlan::CloseLevel()
{
    if (ZoomPath.isEmpty())
        return;
    // The account being left is remembered before the zoom moves up, so that the cursor lands on
    // it: leaving 201.11 shows the level of 201 with 201.11 current.
    const QString left = ZoomPath;
    ZoomPath = AccParent(ZoomPath);
    ReopenOn(left);
}

void TGridPlan::EnterAccount()
{
    QString target = CurrentPath();
    if (!CurrentHasSub())
        target = AccParent(target);
    if (target == ZoomPath)
        target = AccParent(ZoomPath);
    const QString stay = CurrentPath();
    ZoomPath = target;
    ReopenOn(stay);
}

bool TGridPlan::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Grid() && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // The keypad modifier is masked out, so Enter and the paging keys of the keypad work like
        // the main ones.
        const Qt::KeyboardModifiers held = key->modifiers() & ~Qt::KeypadModifier;
        if (held == Qt::ControlModifier && key->key() == Qt::Key_PageDown) {
            OpenLevel();
            return true;
        }
        if (held == Qt::ControlModifier && key->key() == Qt::Key_PageUp) {
            CloseLevel();
            return true;
        }
        // While choosing, or on a row without a level below, Enter is not taken here and passes to
        // the base class with its usual meaning.
        if (held == Qt::NoModifier && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && CurrentHasSub()
            && !CurrentIsCbcRow() && !Choosing()) {
            EnterAccount();
            return true;
        }
        const int field = Grid()->SelectedField();
        if (held == Qt::NoModifier && key->key() == Qt::Key_Space && field >= 0 && HasRows()) {
            // Space toggles a mark only when the cursor is in that mark's column; in other columns
            // the key goes on to the base class.
            const QString name = GetDataSet()->FieldName(field);
            for (const char* flag : {"Del", "CouDel", "RptDel"})
                if (name.compare(QLatin1String(flag), Qt::CaseInsensitive) == 0) {
                    ToggleFlag(name);
                    return true;
                }
        }
    }
    return TGridSpr::eventFilter(watched, event);
}

void TGridPlan::GridDblClick()
{
    // The same conditions as for Enter, so the mouse and the keyboard agree.
    if (CurrentHasSub() && !CurrentIsCbcRow() && !Choosing()) {
        EnterAccount();
        return;
    }
    TGridSpr::GridDblClick();
}

bool TGridPlan::MayToggleFlags() const
{
    // КБК rows are calculated details and not accounts of the chart, so they have no marks to
    // change.
    return HasRows() && !CurrentIsCbcRow() && Rights().test(kOpChange) && IsHeadCou();
}

void TGridPlan::ToggleFlag(const QString& column)
{
    if (!MayToggleFlags())
        return;
    // Path and code are read before the change, while the list still stands on the row; the list
    // is reloaded only if the change went through.
    const QString path = CurrentPath();
    const int code = CurrentCode();
    if (ChartGuarded([&] {
            auto query = NewBuhQuery();
            ToggleAccFlag(*query, code, column);
        }))
        ReopenOn(path);
}

// Prepares the card of a new or copied account. Both cases first bring Path to the form "parent
// plus dot", and the common end then replaces it with the full number. Other operations are left
// to the base class.
void TGridPlan::BeforeOperation(int& code, QVariant& key)
{
    TGridSpr::BeforeOperation(code, key);
    TTableRec* rec = DataRec();
    if (!rec || (code != kOpAdd && code != kOpCopy))
        return;
    // A field the record does not have is skipped, so the same code serves schemas with different
    // columns.
    const auto set = [rec](const char* name, const QVariant& value) {
        if (TFldRec* field = rec->FindField(QString::fromLatin1(name)))
            field->SetAsVariant(value);
    };
    if (code == kOpAdd) {
        rec->Clear();
        if (!ZoomPath.isEmpty()) {
            // The new account takes the kind and source of its parent.
            auto query = NewBuhQuery();
            RunQueryLines(query.get(), true,
                          {QStringLiteral("SELECT TypeBalance,SrcFin FROM buhplan WHERE Plan_Id=")
                           + SqlStr(BuhCurrentPlan()) + QStringLiteral(" AND Path=") + SqlStr(ZoomPath)});
            if (!query->IsEmpty()) {
                set("TypeBalance", query->Field(0).AsInteger());
                set("SrcFin", query->Field(1).AsInteger());
            }
            query->Close();
        }
        set("Path", ZoomPath.isEmpty() ? QString() : ZoomPath + u'.');
    } else {
        set("TypeSub", 0);
        // A copy stays under the same parent but must not keep the number of its source: 201.11
        // becomes "201." here and gets a new last part below.
        if (TFldRec* path = rec->FindField(QStringLiteral("Path"))) {
            const QString parent = AccParent(path->GetAsString().trimmed());
            path->SetAsString(parent.isEmpty() ? QString() : parent + u'.');
        }
        set("Shifr", QString());
    }
    const TFldRec* path = rec->FindField(QStringLiteral("Path"));
    const QString typed = path ? path->GetAsString().trimmed() : QString();
    // A trailing dot means the text is already the parent: "201." gives 201, while "201.11" would
    // give its parent. If NextAccShifr then returns 12, Path becomes 201.12; with no parent, it is
    // just the new number.
    const QString parent = typed.endsWith(u'.') ? typed.chopped(1) : AccParent(typed);
    auto query = NewBuhQuery();
    const QString shifr = NextAccShifr(*query, parent);
    set("Shifr", shifr);
    set("Path", parent.isEmpty() ? shifr : parent + u'.' + shifr);
    set("Plan_Id", BuhCurrentPlan());
}

// If the card deleted the zoomed account or saved it without subaccounts, its level no longer
// exists. The zoom moves to the parent before the base class continues; otherwise the list would
// stay on a level with nothing to show.
void TGridPlan::AfterCard(bool result, int code)
{
    if (result && !ZoomPath.isEmpty() && DataRec()) {
        const TFldRec* path = DataRec()->FindField(QStringLiteral("Path"));
        const TFldRec* sub = DataRec()->FindField(QStringLiteral("TypeSub"));
        if (path && path->GetAsString().trimmed() == ZoomPath
            && (code == kOpDelete || (sub && sub->GetAsInteger() == 0)))
            ZoomPath = AccParent(ZoomPath);
    }
    TGridSpr::AfterCard(result, code);
}

// --- "Сервис" ---

void TGridPlan::ChangeNumber()
{
    const int code = CurrentCode();
    if (code == 0)
        return;
    // The dialog fills in the new number, so the list is reopened on the account under that number
    // and not the old one.
    QString path;
    if (ChangeAccountNumberDialog(code, path))
        ReopenOn(path);
}

void TGridPlan::AddSubAccounts()
{
    const QString acc = CurrentPath();
    if (acc.isEmpty())
        return;
    auto query = NewBuhQuery();
    // The mark alone is not enough to refuse: an account marked as having subaccounts, but with
    // none in the chart, may still be given its first one.
    if (CurrentHasSub() && HasSubAccounts(*query, acc)) {
        ShowMessage(QStringLiteral("Счет:") + acc + QStringLiteral(" уже с субсчетами"));
        return;
    }
    QString sub;
    if (!AskNewSubNumber(acc, sub))
        return;
    // The result is not tested, so the list is reloaded after a failure too and shows the actual
    // state.
    ChartGuarded([&] { AddSubLevelTx(*query, acc, sub); });
    ReopenOn(acc);
}

void TGridPlan::DeleteSubAccounts()
{
    const QString acc = CurrentPath();
    const int code = CurrentCode();
    if (code == 0)
        return;
    if (!CurrentHasSub()) {
        ShowMessage(QStringLiteral("Счет:") + acc + QStringLiteral(" уже без субсчетов"));
        return;
    }
    if (Dialogs().MessageDlg(QStringLiteral("Удалить субсчета у счета ") + acc + u'?', TMsgDlgType::Confirmation,
                             mbYes | mbNo, QStringLiteral("Удаление субсчетов"))
        != mrYes)
        return;
    ChartGuarded([&] {
        auto query = NewBuhQuery();
        FoldSubAccounts(*query, code);
    });
    // The folded account has no level left to show, so a list zoomed in on it moves up to the
    // parent first.
    if (ZoomPath == acc)
        ZoomPath = AccParent(acc);
    ReopenOn(acc);
}

void TGridPlan::ChangeKind(int kind)
{
    if (!HasRows())
        return;
    // The current row is marked in addition to those already marked, so it always takes part in
    // the change.
    Grid()->SetCurrentRowMarked(true);
    const TLwDataSet* data = GetDataSet();
    const int codeIndex = data->FieldIndex(QStringLiteral("Code"));
    // The codes are copied out before the question and the loop, so the work no longer depends on
    // the grid's rows or marks.
    QList<int> codes;
    for (int mark : Grid()->Marks()) {
        const int row = data->BookmarkRow(mark);
        if (row >= 0)
            codes << data->RowValue(row, codeIndex).toInt();
    }
    if (codes.isEmpty())
        return;
    if (Dialogs().MessageDlg(QStringLiteral("Установить тип счетов в ") + KindName(kind) + u'?',
                             TMsgDlgType::Confirmation, mbYes | mbNo, QStringLiteral("Изменение типа счета"))
        != mrYes)
        return;
    const QString path = CurrentPath();
    const TDateTime date = ClosedPeriodDate();
    auto query = NewBuhQuery();
    // Each account goes through its own ChartGuarded call, and the first failure ends the loop: if
    // the third of five fails, the last two are not tried. The list is reopened in either case, so
    // it shows how far the change got.
    for (int code : codes) {
        if (!ChartGuarded([&] { ChangeAccKind(*query, code, kind, date); }))
            break;
        // Lets the window repaint and react during a long run.
        QApplication::processEvents();
    }
    Grid()->ClearMarks();
    ReopenOn(path);
}

void TGridPlan::DeleteAccount()
{
    const QString acc = CurrentPath();
    if (acc.isEmpty())
        return;
    if (Dialogs().MessageDlg(QStringLiteral("Удалить счет ") + acc + u'?', TMsgDlgType::Confirmation, mbYes | mbNo,
                             QStringLiteral("Удаление счета"))
        != mrYes)
        return;
    auto query = NewBuhQuery();
    // The check comes after the confirmation, so it looks at the state just before the deletion.
    if (AccountUsed(*query, acc)) {
        ShowMessage(QStringLiteral("Счету ") + acc + QStringLiteral(" - используется!"));
        return;
    }
    // The neighbour must be read while the deleted row is still in the list. Its key is set after
    // success, and the empty path given to ReopenOn keeps that key from being replaced.
    const QVariant next = GetNeighbourKey();
    if (ChartGuarded([&] { DeleteAccountTree(*query, {acc}); })) {
        SetKeyValue(next);
        ReopenOn(QString());
    }
}

void TGridPlan::CopySub()
{
    const QString acc = CurrentPath();
    if (acc.isEmpty())
        return;
    if (CopySubAccountsDialog(acc))
        ReopenOn(acc);
}

void TGridPlan::ClearBalances()
{
    const QString acc = CurrentPath();
    // The balances of all branches are removed, as the question says, so the head branch and the
    // change right are both required, and a КБК row is refused.
    if (acc.isEmpty() || CurrentIsCbcRow() || !Rights().test(kOpChange) || !IsHeadCou())
        return;
    if (Dialogs().MessageDlg(QStringLiteral("Вы уверены, что хотите удалить остатки ПО ВСЕМ RUZ по счету ") + acc,
                             TMsgDlgType::Confirmation, mbYes | mbNo, QStringLiteral("Удаление остатков по счету"))
        != mrYes)
        return;
    if (ChartGuarded([&] {
            auto query = NewBuhQuery();
            ClearAccBalances(*query, acc, ClosedPeriodDate());
        }))
        ReopenOn(acc);
}

void RegisterChartWindows()
{
    // The initializer of a local static runs once, so repeated calls register nothing twice. Each
    // registered function creates a window for the owner it is given.
    static const bool done = [] {
        RegisterRefListClass(QStringLiteral("TGridPlan"),
                             [](QWidget* owner) -> TFormDataSet* { return new TGridPlan(owner); });
        RegisterRefCardClass(QStringLiteral("TFormPlan"),
                             [](QWidget* owner) -> TFormRef* { return new TFormPlan(owner); });
        return true;
    }();
    Q_UNUSED(done);
}
