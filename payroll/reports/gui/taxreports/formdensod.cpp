/*
 * Prepares an employee's pay statement: it asks for a period and the codes to leave out, then
 * feeds three queries to a report template. The constructor builds the filter with its default
 * period and the remembered list of codes, CanRun shows it and saves a changed list, and BeforeRun
 * turns it into SQL and registers the datasets. The queries belong to the form while the report
 * only refers to them, so the report's datasets are cleared before the queries are replaced or
 * destroyed. ShowDenSod drives the whole run for one employee code.
 */
#include "payroll/reports/gui/taxreports/formdensod.h"

#include "libmain/comp/modalrunner.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/filter/dbflt.h"
#include "libmain/filter/fltdate.h"
#include "libmain/filter/gui/fltform.h"
#include "libmain/settings/sqltstrings.h"
#include "libmain/util/dates.h"
#include "payroll/core/payrollcommands.h"
#include "payroll/core/zpcurrent.h"
#include "payroll/core/zpsections.h"
#include "payroll/refs/zpfilters.h"
#include "payroll/work/gui/gridempcard.h"

namespace {

// Name under which the list of excluded codes is kept in the report section's settings;
// SavedExcluded reads it and CanRun writes it.
const QString kExcludedName = QStringLiteral("Отч_НетНУ");

// The field's condition (inverted when the field is), or empty while it is
// off.
QString ConditionOf(TFltField* field)
{
    return field && field->IsOn() ? field->GetSql() : QString();
}

} // namespace

TFormDenSod::TFormDenSod(QWidget* parent) : TFormFrCust(parent)
{
    setObjectName(QStringLiteral("FormDenSod"));
    SetBaseCaption(QStringLiteral("Справка о з/п"));
    setWindowTitle(GetBaseCaption());
    SetIniKey(QStringLiteral("TFormDenSod"));
    TemplateName = QStringLiteral("frDenSod.xml");
    flt_ = new TDBFlt(this);
    flt_->SetName(QStringLiteral("DBFlt1"));
    flt_->SetIdent(QStringLiteral("DenSod"));
    flt_->Title = GetBaseCaption();
    fltCalcMY_ = new TFltPeriod(flt_);
    fltCalcMY_->SetName(QStringLiteral("FltCalcMY"));
    fltCalcMY_->SetTitle(QStringLiteral("Период"));
    fltCalcMY_->SetFieldName(QStringLiteral("Res.CalcMY"));
    // Both fields stay out of the filter's own SQL, because BeforeRun asks each for its condition
    // and places it in the queries itself.
    fltCalcMY_->ToSQL = false;
    fltCalcMY_->SetFilter(flt_);
    // The period ends with the month before the current calculation month and starts with that
    // month's year. In March it runs from January to February; in January it covers the whole
    // previous year, as the year is taken from the shifted date.
    const TDateTime upper = IncMonthEx(-1, ZpCurrent().CurCalcMY);
    fltCalcMY_->SetDateValue(0, FirstDayOfYear(upper));
    fltCalcMY_->SetDateValue(1, upper);
    fltCalcMY_->SetIsOn(true);
    fltDelNU_ = AddNuCodeFilter(*flt_, nullptr, QStringLiteral("FltDelNU"), 0, QString(), QStringLiteral("Res.NuCode"),
                                QStringLiteral("Коды, которые не включать"));
    fltDelNU_->ToSQL = false;
    // Inverted, so the codes listed in the field are the ones left out of the statement.
    fltDelNU_->SetInverted(true);
    const QString saved = SavedExcluded();
    if (!saved.isEmpty() && saved != fltDelNU_->GetRowText(0))
        fltDelNU_->SetRowText(0, saved);
    fltDelNU_->SetIsOn(true);
}

// The queries are members of this class and are destroyed before the base part, so the report must
// drop its pointers to them first.
TFormDenSod::~TFormDenSod()
{
    Report().ClearDatasets();
}

// Gives an empty string when there is no report section, which the constructor treats as nothing
// saved.
QString TFormDenSod::SavedExcluded() const
{
    TZpRepSection* section = GetZpRepSection();
    return section ? section->GetDenSodSettings().GetValue(kExcludedName) : QString();
}

// A cancelled dialog returns false before anything is stored. After acceptance the list is written
// only if it differs from the saved one; the period is not saved here.
bool TFormDenSod::CanRun()
{
    TFltForm dialog(this);
    dialog.setWindowTitle(GetBaseCaption());
    dialog.SetFilter(flt_);
    if (RunModal(dialog) != QDialog::Accepted)
        return false;
    const QString text = fltDelNU_->GetRowText(0);
    if (text != SavedExcluded()) {
        TSqlTStrings& list = GetZpRepSection()->GetDenSodSettings();
        list.SetValue(kExcludedName, text);
        list.Save();
    }
    return true;
}

// The datasets of an earlier run are dropped first, because the assignments below destroy the
// queries they point to.
void TFormDenSod::BeforeRun()
{
    Report().ClearDatasets();
    TFrEvaluator& ev = Report().Evaluator();
    ev.SetVariable(QStringLiteral("BegMY"), QVariant::fromValue(fltCalcMY_->DateValue(0)));
    ev.SetVariable(QStringLiteral("EndMY"), QVariant::fromValue(fltCalcMY_->DateValue(1)));
    ev.SetVariable(QStringLiteral("EmpCode"), qint64(EmpCode));
    ev.SetVariable(QStringLiteral("FirmName"), ZpMainSettings().Value(QStringLiteral("Название организации")));
    QStringList parts;
    // The casts give the list one element type, as the two fields are of different classes. A
    // field that is off or yields no condition adds nothing.
    for (TFltField* field : {static_cast<TFltField*>(fltCalcMY_), static_cast<TFltField*>(fltDelNU_)}) {
        const QString c = ConditionOf(field);
        if (!c.isEmpty())
            parts << c;
    }
    // The text is put after an existing WHERE test, so it begins with AND: two parts A and B give
    // "AND A AND B", and no parts give an empty string. The fields name their columns with the
    // alias Res, which each query using this text must therefore give to ZpRez.
    const QString condition =
        parts.isEmpty() ? QString() : QStringLiteral("AND ") + parts.join(QStringLiteral(" AND "));

    // The outer join keeps an employee whose post is not found; the post name is then NULL.
    rTable_ = std::make_unique<TLwQuery>();
    rTable_->SetSql({QStringLiteral("SELECT Emp.FIO, '' RankName, p.Name PostName"),
                     QStringLiteral("FROM ZpEmp Emp LEFT OUTER JOIN RefWithC p ON Emp.PostCode=p.Code"),
                     QStringLiteral("WHERE Emp.KeyEmp=:Emp")});
    rTable_->SetParam(QStringLiteral("Emp"), EmpCode);
    RunQuery(rTable_.get(), true);
    Report().AddDataset(QStringLiteral("RTable"), rTable_.get());

    // Accruals are type 1; deductions and transfers both show as 2.
    nuQuery_ = std::make_unique<TLwQuery>();
    // One row per month, code and kind. The 4 in ORDER BY is the position of the NuType
    // expression, so adding a column before it would change the sorting.
    nuQuery_->SetSql(
        {QStringLiteral("SELECT Res.CalcMY, Res.NuCode, Nu.Name, CASE Nu.NuType WHEN 1 THEN 1 ELSE 2 END NuType,"),
         QStringLiteral(" SUM(Rez) NuSum FROM ZpRez Res LEFT OUTER JOIN ZpNu Nu ON Nu.Code=Res.NuCode"),
         QStringLiteral("WHERE Res.EmpCode=:Emp ") + condition + QStringLiteral(" AND Nu.NuType IN (1,2,3)"),
         QStringLiteral("GROUP BY Res.CalcMY, CASE Nu.NuType WHEN 1 THEN 1 ELSE 2 END, Res.NuCode, Nu.Name"),
         QStringLiteral("ORDER BY Res.CalcMY, 4, Res.NuCode")});
    nuQuery_->SetParam(QStringLiteral("Emp"), EmpCode);
    RunQuery(nuQuery_.get(), true);
    Report().AddDataset(QStringLiteral("frDBDataSet1"), nuQuery_.get());

    // Totals by code, then accrued, deducted and paid out (accrued less
    // deducted; empty when there is nothing).
    const QString codes = QStringLiteral(" SUM(Res.Rez) TotSum FROM ZpRez Res JOIN ZpNu Nu ON Nu.Code=Res.NuCode"
                                         " WHERE Res.EmpCode=:Emp ")
                          + condition;
    queryTotal_ = std::make_unique<TLwQuery>();
    // Ord puts each total after its rows: accruals 0, their total 5, deductions 10, their total
    // 15, the amount to pay 20. With accruals of 1000 and 200 and a deduction of 150, the totals
    // are 1200, 150 and 1050. The totals read from Tot, so they follow the same period and
    // excluded codes as the rows. The final ORDER BY goes by column position.
    queryTotal_->SetSql(
        {QStringLiteral("WITH Tot AS ("),
         QStringLiteral(" SELECT 0 Ord, Res.NuCode nCode, Nu.Name NuName, 1 NuType,") + codes
             + QStringLiteral(" AND Nu.NuType=1 GROUP BY Res.NuCode, Nu.Name"),
         QStringLiteral(" UNION ALL SELECT 10, Res.NuCode, Nu.Name, 2,") + codes
             + QStringLiteral(" AND Nu.NuType IN (2,3) GROUP BY Res.NuCode, Nu.Name)"),
         QStringLiteral("SELECT * FROM Tot"),
         QStringLiteral("UNION ALL SELECT 5, 0, '    Итого начислено', 1, (SELECT SUM(TotSum) FROM Tot WHERE Ord=0)"),
         QStringLiteral("UNION ALL SELECT 15, 0, '    Итого удержано', 1, (SELECT SUM(TotSum) FROM Tot WHERE Ord=10)"),
         QStringLiteral("UNION ALL SELECT 20, 0, '    К выдаче', 1,"
                        " (SELECT SUM(TotSum) FROM Tot WHERE Ord=0) - (SELECT SUM(TotSum) FROM Tot WHERE Ord=10)"),
         QStringLiteral("ORDER BY 1, 4, 2, 3")});
    queryTotal_->SetParam(QStringLiteral("Emp"), EmpCode);
    RunQuery(queryTotal_.get(), true);
    Report().AddDataset(QStringLiteral("frDBDataSet2"), queryTotal_.get());
}

// The run is started by clicking the form's own button, so the employee code must be set before
// that.
void ShowDenSod(int empCode, QWidget* parent)
{
    TFormDenSod form(parent);
    form.EmpCode = empCode;
    form.BtnOk()->click();
}

void RegisterDenSodCommands()
{
    // The command does nothing unless the list is an employee grid standing on a row with a
    // positive key; qobject_cast gives null for any other widget.
    RegisterPayrollCommand(QStringLiteral("nDenSod"), [](QWidget* list) {
        auto* employees = qobject_cast<TGridEmpCard*>(list);
        if (employees && employees->CurrentKey() > 0)
            ShowDenSod(employees->CurrentKey(), list);
    });
}
