/*
 * Shows a statistical report that splits employees into income groups by pay, and lets clerks edit
 * the bounds of those groups. Execute() prepares the pay table and the saved code lists. Each
 * opening then turns the filter into parameters, fills the session tables through FillStatRep1()
 * and selects the list from them. The list's rows are dropped as soon as it is open, while the pay
 * table stays until the window is destroyed, because the breakdown window joins it to the
 * employees. The work query and the filter fields are shared by all these steps, so the order of
 * create, fill, open and drop matters.
 */
#include "payroll/reports/gui/gridstatrep1.h"

#include "libmain/comp/listoperations.h"
#include "libmain/comp/lweditcustom.h"
#include "libmain/data/datasource.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/lwvirtualdatabase.h"
#include "libmain/db/queryutils.h"
#include "libmain/filter/dbflt.h"
#include "libmain/filter/fltdate.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "libmain/settings/sqltstrings.h"
#include "libmain/util/numbers.h"
#include "libmain/util/periods.h"
#include "libmain/util/sqltext.h"
#include "payroll/core/payrollcommands.h"
#include "payroll/core/zpcurrent.h"
#include "payroll/core/zpsections.h"
#include "payroll/refs/coubranches.h"
#include "payroll/refs/fltcou.h"
#include "payroll/refs/zpfilters.h"
#include "payroll/refs/zptablerecs.h"
#include "payroll/reports/gui/repcodefields.h"
#include "payroll/reports/statrep1.h"
#include "payroll/work/gui/empform.h"

#include <QAction>
#include <QFormLayout>
#include <QPointer>

namespace {

const QString kStatRepSection = QStringLiteral("Отч_СтатОтч1");
const QString kDenDovName = QStringLiteral("Отч_ДенДов");
const QString kKvartPremName = QStringLiteral("Отч_КвартПрем");
const QString kExceptName = QStringLiteral("Отч_Исключ");
const QString kBoundFormat = QStringLiteral("#,##0.##");

TFltPeriodSimple* AddMonth(TDBFlt& filter, const QString& name, const QString& title)
{
    TFltPeriodSimple* field = AddCalcMYFilter(filter, nullptr, QString());
    field->SetName(name);
    field->SetTitle(title);
    // The month reaches the calculation as a date through Params(), so the field must not add a
    // condition of its own to the WHERE text.
    field->ToSQL = false;
    field->CanInvert = false;
    return field;
}

// A closed or empty list gives 0, which is never taken for a group row: callers compare the result
// with 1.
int CurrentNN(const TFormDataSet& list)
{
    const TLwQuery* q = list.qSelect();
    if (!q || !q->Active() || q->RecordCount() == 0)
        return 0;
    return q->FieldByName(QStringLiteral("NN")).AsInteger();
}

} // namespace

TGridStatRep1::TGridStatRep1(QWidget* parent) : TGridTools(parent)
{
    setObjectName(QStringLiteral("GridStatRep1"));
    SetBaseCaption(QStringLiteral("Статистический отчет №1"));
    SetKeyFieldName(QStringLiteral("Id"));
    CardClass = CardClassOf<TFormStatRep1>();
    // Two clerks never change one group at once.
    DocLocking = true;
    Filtered = true;
    StoreFiltered = false;
    TActionSet ops;
    for (int op : {kOpAdd, kOpCopy, kOpChange, kOpView, kOpDelete, kOpFilter, kOpRefresh})
        ops.set(op);
    SetOperations(ops);
    SetRights(ops);
    // The standard refresh button is reused for the breakdown. It still sends kOpRefresh, and
    // DoAction() turns that code into ShowBreakdown(), so the caption here and the branch there
    // have to change together.
    if (QAction* refresh = Button(QStringLiteral("BtnRefresh"))) {
        refresh->setText(QStringLiteral("Расшифровка"));
        refresh->setToolTip(QStringLiteral("Расшифровка"));
    }

    // The group commands follow the current row.
    connect(DataSource(), &TLwDataSource::scrolled, this, [this] { UpdateActions(true); });

    TDBFlt& filter = *GetFilter();
    calcMY_ = AddMonth(filter, QStringLiteral("FltCalcMY"), QStringLiteral("Расчетный период"));
    calcMYPrem_ =
        AddMonth(filter, QStringLiteral("FltCalcMYPrem"), QStringLiteral("Расчетный период квартальной премии"));
    common_ = new TResCommonFilter(filter);
    denDov_ = AddReportCodes(filter, QStringLiteral("FltDenDov"), QStringLiteral("Денежное довольствию"));
    kvartPrem_ = AddReportCodes(filter, QStringLiteral("FltKvartPrem"), QStringLiteral("Квартальная премия"));
    kvartPrem_->SetMultiSelected(false);
    except_ = AddReportCodes(filter, QStringLiteral("FltExcept"), QStringLiteral("Исключаемые выплаты"));
    // Only the head office gets the place filter. In other branches place_ stays null, so a caller
    // of FltPlace() must be ready for that.
    if (CurCou() == GetHeadCouCode()) {
        place_ = AddPlaceFilter(filter, nullptr, QStringLiteral("FltPlace"), false, QStringLiteral("Res.Place"));
        if (ZpCurrent().CurPlaceCode) {
            place_->SetValue(ZpCurrent().CurPlaceCode);
            place_->SetIsOn(true);
        }
    }
    // GetWhere() adds the branch condition itself through MakeCouWhere(), so the field is kept
    // from adding it a second time. The field may also be null, hence the check.
    cou_ = AddCouFilter(filter, QStringLiteral("Plc.Reg"), nullptr, QStringLiteral("FltCou"));
    if (cou_)
        cou_->ToSQL = false;

    // A query apart from qSelect() fills and drops the tables, so that work does not disturb the
    // open list. It uses the same database name as the list that reads them.
    work_ = std::make_unique<TLwQuery>(qSelect()->DatabaseName());
    lists_ = std::make_unique<TSqlTStrings>(QStringLiteral("ZpIniFile"), qSelect()->DatabaseName(), kStatRepSection);
    resize(620, 420);
}

TGridStatRep1::~TGridStatRep1()
{
    // The list's rows are normally gone after DoAfterOpen(); dropping them again covers an opening
    // that did not get that far. The pay table has no other place where it is dropped.
    DropStatRep1Rows(*work_);
    DropStatRepPayTable(*work_);
}

void TGridStatRep1::LoadLists()
{
    lists_->Load();
    // An empty list of bonus codes is replaced by "20" and saved at once. A clerk who clears the
    // list therefore finds "20" there again the next time the window is executed.
    if (lists_->GetValue(kKvartPremName).isEmpty()) {
        lists_->SetValue(kKvartPremName, QStringLiteral("20"));
        lists_->Save();
    }
    const std::pair<TFltNuCode*, QString> fields[] = {
        {denDov_, kDenDovName}, {kvartPrem_, kKvartPremName}, {except_, kExceptName}};
    for (const auto& [field, name] : fields)
        SetReportCodes(field, lists_->GetValue(name));
}

int TGridStatRep1::Execute()
{
    // The table is made before the base runs the window, so it is there for the breakdown before
    // the first fill. PrepareOpen() calls the same function on every opening, so it has to accept
    // a table that already exists. The lists are loaded before the base call too, because the
    // filter is shown from there.
    CreateStatRepPayTable(*work_);
    LoadLists();
    return TGridTools::Execute();
}

bool TGridStatRep1::ShowSettings(int page)
{
    const bool ok = TGridTools::ShowSettings(page);
    if (ok) {
        const std::pair<TFltNuCode*, QString> fields[] = {
            {denDov_, kDenDovName}, {kvartPrem_, kKvartPremName}, {except_, kExceptName}};
        bool changed = false;
        // One differing list is enough: once changed is true the other lists are no longer
        // compared. All three are then written together, and an accepted filter with the same
        // codes causes no write.
        for (const auto& [field, name] : fields)
            changed = changed || ReportCodesText(field) != lists_->GetValue(name);
        if (changed) {
            for (const auto& [field, name] : fields)
                lists_->SetValue(name, ReportCodesText(field));
            lists_->Save();
        }
    }
    // Both months are switched on again whether the filter was accepted or cancelled, so a clerk
    // cannot leave the report without its period.
    calcMY_->SetIsOn(true);
    calcMYPrem_->SetIsOn(true);
    return ok;
}

void TGridStatRep1::BeforeOperation(int& code, QVariant& key)
{
    TGridTools::BeforeOperation(code, key);
    // A new group goes on from where the groups end.
    if (code == kOpAdd)
        if (TTableRec* rec = DataRec()) {
            // With groups reaching up to 10000, the new card opens with a lower bound of 10000 and
            // an upper bound of 0, which the clerk then fills in. This comes after the base call,
            // and DataRec() may still be null.
            rec->FieldByName(QStringLiteral("MinSum"))->SetAsCurrency(LargestMaxSum(*work_));
            rec->FieldByName(QStringLiteral("MaxSum"))->SetAsCurrency(Currency());
        }
}

std::unique_ptr<TTableRec> TGridStatRep1::CreateDataRecord()
{
    TLwVirtualDatabase* database = GetDatabase();
    return std::make_unique<TTableRec>(database ? database->DatabaseName() : QString(), QStringLiteral("ZpStatRep1"),
                                       QStringLiteral("Id"));
}

void TGridStatRep1::SetFieldFormats(TLwDataSet* dataSet)
{
    TGridTools::SetFieldFormats(dataSet);
    auto* query = dynamic_cast<TLwQuery*>(dataSet);
    // A data set without the Name field is not this report's list, and setting formats on its
    // missing fields is avoided.
    if (!query || query->FindField(QStringLiteral("Name")) < 0)
        return;
    query->SetDisplayFormat(QStringLiteral("Cnt"), FormatFloatDisplay());
    query->SetDisplayFormat(QStringLiteral("MinSum"), kBoundFormat);
    query->SetDisplayFormat(QStringLiteral("MaxSum"), kBoundFormat);
    // The label is built at display time. A row whose NN is 1 shows its two bounds joined by " -
    // ", taken through DisplayText() so that the bound format set above applies; every other row
    // is the total.
    query->SetOnGetText(QStringLiteral("Name"), [](const TLwField& field, QString& text, bool) {
        const TLwQuery& data = field.DataSet();
        if (data.FieldByName(QStringLiteral("NN")).AsInteger() != 1) {
            text = QStringLiteral("Всего");
            return;
        }
        text = data.FieldByName(QStringLiteral("MinSum")).DisplayText() + QStringLiteral(" - ")
               + data.FieldByName(QStringLiteral("MaxSum")).DisplayText();
    });
}

void TGridStatRep1::PrepareQuery()
{
    TGridTools::PrepareQuery();
    // No condition is added here: the filter has already worked in PrepareOpen(), where Params()
    // hands it to FillStatRep1().
    qSelect()->SetSqlText(StatRep1ListSql());
}

void TGridStatRep1::GetColumnDefs(QStringList& lines)
{
    lines = QStringList{QStringLiteral("Группа доходов;Name;20"), QStringLiteral("Кол-во человек;Cnt;15"),
                        QStringLiteral("Сумма выплат;SumPay;15")};
}

QString TGridStatRep1::GetWhere()
{
    QString where = TGridTools::GetWhere();
    AppendAnd(where, MakeCouWhere(QString(), CurCou(), cou_, QStringLiteral("Plc.Reg")));
    return where;
}

TStatRep1Params TGridStatRep1::Params()
{
    TStatRep1Params p;
    p.Month = calcMY_->DateValue(0);
    // With the bonus month switched off, the bonus is taken for the report month itself.
    p.BonusMonth = calcMYPrem_->IsOn() ? calcMYPrem_->DateValue(0) : p.Month;
    p.Where = GetWhere();
    p.AllowanceWhere = ReportCondOf(denDov_);
    p.BonusWhere = ReportCondOf(kvartPrem_);
    p.ExceptWhere = ReportCondOf(except_);
    // A section without the Staff field gives a default of 0 instead of an error.
    const TFldRec* staff = GetPrzSection()->FieldByName(QStringLiteral("Staff"));
    p.StaffDef = staff ? staff->GetAsText().toInt() : 0;
    return p;
}

void TGridStatRep1::PrepareOpen()
{
    // The pay of the last run stays while the window is open: the breakdown
    // reads it.
    CreateStatRepPayTable(*work_);
    // The rows are computed before the base goes on with the opening, since the list's query reads
    // what this call leaves behind.
    FillStatRep1(*work_, Params());
    TGridTools::PrepareOpen();
}

void TGridStatRep1::Reopen()
{
    try {
        TGridTools::Reopen();
    } catch (...) {
        // DoAfterOpen() is not reached when an opening fails, so the rows are dropped here and the
        // error goes on to the caller.
        DropStatRep1Rows(*work_);
        throw;
    }
}

void TGridStatRep1::DoAfterOpen()
{
    DropStatRep1Rows(*work_);
    TGridTools::DoAfterOpen();
    UpdateCaption();
}

void TGridStatRep1::UpdateCaption()
{
    // The base asks while the window is being made.
    if (!calcMY_)
        return;
    QString caption = BaseCaption();
    if (calcMY_->IsOn())
        caption += QStringLiteral("\nза ") + MonthYearStr(calcMY_->DateValue(0)) + QStringLiteral(" г.");
    // The printed caption keeps the period on a second line; the window title has room for one, so
    // the line break becomes a space.
    PrintCaption = caption;
    setWindowTitle(QString(caption).replace(u'\n', u' '));
}

bool TGridStatRep1::DoAction(int code)
{
    if (code != kOpRefresh)
        return TGridTools::DoAction(code);
    ShowBreakdown();
    // The report itself is not read again.
    return false;
}

void TGridStatRep1::ActionStateChanging(QAction* action, bool& enabled)
{
    TGridTools::ActionStateChanging(action, enabled);
    const int op = TagOperation(ActionTag(action));
    // The total row has another NN and an empty list gives 0, so in both cases the commands that
    // need a group are off. Adding a group stays possible.
    if (enabled && (op == kOpCopy || op == kOpChange || op == kOpView || op == kOpDelete))
        enabled = CurrentNN(*this) == 1;
}

void TGridStatRep1::ShowBreakdown()
{
    // Both bounds stay 0 when the list is closed or empty, and the breakdown then covers the
    // employees of every group.
    Currency minSum;
    Currency maxSum;
    if (qSelect()->Active() && qSelect()->RecordCount() > 0) {
        minSum = qSelect()->FieldByName(QStringLiteral("MinSum")).AsCurrency();
        maxSum = qSelect()->FieldByName(QStringLiteral("MaxSum")).AsCurrency();
    }
    // The window lives on the stack, so Execute() must not return before the clerk is done with
    // it. The Qt::Window flag is needed because a widget with a parent would otherwise be drawn
    // inside that parent.
    TGridStatRep1Lst breakdown(this, minSum, maxSum, calcMY_->DateValue(0));
    breakdown.setWindowFlag(Qt::Window, true);
    breakdown.Execute();
}

TFormStatRep1::TFormStatRep1(QWidget* parent) : TChildFormAvto(parent)
{
    setObjectName(QStringLiteral("FormStatRep1"));
    SetBaseCaption(QStringLiteral("Группа доходов"));
    auto* form = new QFormLayout(Body());
    eMinSum_ = new TFldEdit(Body());
    eMinSum_->setObjectName(QStringLiteral("EMinSum"));
    eMinSum_->SetFieldName(QStringLiteral("MinSum"));
    eMaxSum_ = new TFldEdit(Body());
    eMaxSum_->setObjectName(QStringLiteral("EMaxSum"));
    eMaxSum_->SetFieldName(QStringLiteral("MaxSum"));
    form->addRow(QStringLiteral("Минимальная сумма"), eMinSum_);
    form->addRow(QStringLiteral("Максимальная сумма"), eMaxSum_);
    resize(360, 120);
}

TGridStatRep1Lst::TGridStatRep1Lst(QWidget* parent, Currency minSum, Currency maxSum, TDateTime month)
    : TGridTools(parent), minSum_(minSum), maxSum_(maxSum), month_(month)
{
    setObjectName(QStringLiteral("GridStatRep1Lst"));
    SetBaseCaption(QStringLiteral("Расшифровка"));
    setWindowTitle(BaseCaption());
    SetKeyFieldName(QStringLiteral("KeyEmp"));
    CardClass = CardClassOf<TEmpForm>();
    TActionSet ops;
    ops.set(kOpView);
    ops.set(kOpSort);
    SetOperations(ops);
    SetRights(ops);
    DefaultOrderBy = QStringLiteral("Emp.Fio");
    resize(700, 420);
}

std::unique_ptr<TTableRec> TGridStatRep1Lst::CreateDataRecord()
{
    TLwVirtualDatabase* database = GetDatabase();
    return std::make_unique<TZpEmpRec>(database ? database->DatabaseName() : QString());
}

void TGridStatRep1Lst::PrepareQuery()
{
    TGridTools::PrepareQuery();
    // The branch name is selected only for the head office. GetColumnDefs() tests the same
    // condition and must keep doing so, or a column would name a field the query lacks. The outer
    // joins keep employees whose place or branch is not found.
    const bool head = CurCou() == GetHeadCouCode();
    QString select = QStringLiteral("SELECT Emp.KeyEmp,Emp.TabNum,Emp.FIO,Tmp.Rez,Plc.Name AS PlcName");
    if (head)
        select += QStringLiteral(",Reg.Name AS RegName");
    qSelect()->SetSql(
        {select,
         QStringLiteral("FROM ") + kStatRepPay + QStringLiteral(" Tmp JOIN ZpEmp Emp ON Emp.KeyEmp=Tmp.EmpCode"),
         QStringLiteral("LEFT OUTER JOIN ZpPlace Plc ON Plc.KeyPlc=Emp.Place"),
         QStringLiteral("LEFT OUTER JOIN LwReg Reg ON Reg.Id=Plc.Reg"),
         QStringLiteral("WHERE Tmp.N=1 AND ") + StatRep1GroupWhere(minSum_, maxSum_), GetOrderByClause()});
}

void TGridStatRep1Lst::GetColumnDefs(QStringList& lines)
{
    lines = QStringList{QStringLiteral("Таб.№;Emp.TabNum;8"), QStringLiteral("ФИО;Emp.Fio;30"),
                        QStringLiteral("Сумма;Tmp.Rez;12"), QStringLiteral("Место;PlcName;20")};
    if (CurCou() == GetHeadCouCode())
        lines << QStringLiteral("RUZ;RegName;20");
}

void TGridStatRep1Lst::InitCardForm(int code, QDialog* card)
{
    TGridTools::InitCardForm(code, card);
    // The card opens on the month of the report, not on the current one. The cast gives null for
    // any other kind of card, which is then left alone.
    if (auto* emp = qobject_cast<TEmpForm*>(card))
        emp->CardPeriod = month_;
}

TGridStatRep1* ShowStatRep1(QWidget* mainForm)
{
    // Closing the window deletes it, and QPointer then becomes null by itself, so the next call
    // makes a new window instead of using a dead pointer.
    static QPointer<TGridStatRep1> kept;
    if (!kept) {
        kept = new TGridStatRep1(mainForm);
        kept->IsChild = true;
        kept->setAttribute(Qt::WA_DeleteOnClose);
    }
    kept->Execute();
    return kept;
}

void RegisterStatRep1()
{
    RegisterPayrollCommand(QStringLiteral("NGStatRep1"), [](QWidget* main) { ShowStatRep1(main); });
}
