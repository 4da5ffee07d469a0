/*
 * Shows the two summary reports over employees as list windows with filters. At each opening
 * PrepareQuery turns the filter fields into conditions, has the derived window fill its temporary
 * tables and sets the list's text; DoAfterOpen then drops the tables and rebuilds the columns from
 * what was found. The base class holds this sequence and the common filters, while the derived
 * windows supply the builder, the columns and, for the turnover, a filter of codes and a caption.
 */
#include "payroll/reports/gui/empsummarywindows.h"

#include "libmain/db/lwquery.h"
#include "libmain/db/queryutils.h"
#include "libmain/db/runquery.h"
#include "libmain/filter/dbflt.h"
#include "libmain/filter/fltdate.h"
#include "libmain/filter/fltreglist.h"
#include "libmain/filter/fltselect.h"
#include "libmain/filter/fltstring.h"
#include "libmain/util/numbers.h"
#include "libmain/util/periods.h"
#include "payroll/core/payrollcommands.h"
#include "payroll/core/zpcurrent.h"
#include "payroll/refs/rankrefs.h"
#include "payroll/refs/zpfilters.h"

TGridEmpSummary::TGridEmpSummary(QWidget* parent) : TGridPrint(parent)
{
    StandardPrint = true;
    Filtered = true;
    TDBFlt& filter = *GetFilter();
    calcMY_ = AddCalcMYFilter(filter, nullptr, QStringLiteral("Res.CalcMY"));
    calcMY_->SetDateValue(1, ZpCurrent().CurCalcMY);
    kat_ = AddKatFilter(filter, nullptr, QStringLiteral("Res.Kat"));
    fio_ = AddFltString(&filter, nullptr, filter.Count(), TFltStrOptions(), QStringLiteral("FIO"),
                        QStringLiteral("Emp"), QStringLiteral("ФИО"), QStringLiteral("FltFio"));
    // The row whose Nn is 2 is the total and shows a fixed caption instead of its FIO. A data set
    // without the Nn field shows the plain text.
    qSelect()->SetOnGetText(QStringLiteral("FIO"), [](const TLwField& field, QString& text, bool) {
        const int nn = field.DataSet().FindField(QStringLiteral("Nn"));
        text = nn >= 0 && field.DataSet().Field(nn).AsInteger() == 2 ? QStringLiteral("ВСЕГО:") : field.AsString();
    });
    resize(900, 520);
}

// Borrows the filter field for another column: it renames the field, takes the SQL and puts the
// old name back. So the one category filter gives a condition on Res.Kat and another on Emp.Kat. A
// null or switched-off field gives an empty condition.
QString TGridEmpSummary::CondOn(TFltField* field, const QString& column)
{
    if (!field || !field->IsOn())
        return QString();
    const QString own = field->FieldName();
    field->SetFieldName(column);
    const QString sql = field->GetSql();
    field->SetFieldName(own);
    return sql;
}

TEmpSummaryConds TGridEmpSummary::Conds()
{
    TEmpSummaryConds c;
    c.From = calcMY_->DateValue(0);
    // An empty last month means a period of one month, the first one.
    c.To = calcMY_->DateValue(1).IsZero() ? c.From : calcMY_->DateValue(1);
    c.KatRes = CondOn(kat_, QStringLiteral("Res.Kat"));
    c.KatEmp = CondOn(kat_, QStringLiteral("Emp.Kat"));
    c.Fio = fio_->IsOn() ? fio_->GetSql() : QString();
    return c;
}

void TGridEmpSummary::PrepareQuery()
{
    // The tables are built anew at every opening; the list reads them.
    Fill(Conds());
    qSelect()->SetSqlText(ListSql());
}

// The tables must last until the list has been opened, so they are dropped here and not in
// PrepareQuery. The columns also wait for this point, since some of them depend on the codes and
// sheets that Fill found.
void TGridEmpSummary::DoAfterOpen()
{
    DropTables();
    TGridPrint::DoAfterOpen();
    RebuildColumns();
    UpdateCaption();
}

void TGridEmpSummary::SetFieldFormats(TLwDataSet* dataSet)
{
    // The third section of the format is a blank, so zero amounts leave their cells empty and the
    // non-zero ones stand out.
    TGridPrint::SetFieldFormats(dataSet);
    if (auto* query = dynamic_cast<TLwQuery*>(dataSet); query && query->Active())
        SetFloatDisplayFormat(*query, QStringLiteral("#,##0.00;-#,##0.00; "));
}

TGridSvVedByEmp::TGridSvVedByEmp(QWidget* parent) : TGridEmpSummary(parent)
{
    setObjectName(QStringLiteral("GridSvVedByEmp"));
    SetBaseCaption(QStringLiteral("Сводная ведомость по работникам"));
}

void TGridSvVedByEmp::GetColumnDefs(QStringList& lines)
{
    // Each grouped column reads its group over its own caption.
    lines.clear();
    for (const QString& line : builder_.ColumnDefs()) {
        // The field name is the second part of "caption;field;width". A grouped line becomes the
        // group, a line break and the whole definition; a line without a group passes unchanged.
        const QStringList parts = line.split(u';');
        const QString group = TSvVedByEmpBuilder::HeaderGroup(parts.value(1));
        lines << (group.isEmpty() ? line : group + u'\n' + line);
    }
}

TGridOborbyempOneNu::TGridOborbyempOneNu(QWidget* parent) : TGridEmpSummary(parent)
{
    setObjectName(QStringLiteral("GridOborbyempOneNu"));
    SetBaseCaption(QStringLiteral("Оборотная ведомость по работникам"));
    nu_ = AddNuCodeFilter(*GetFilter(), nullptr, QStringLiteral("FltNu"), 0, QString(), QStringLiteral("Res.NuCode"),
                          QStringLiteral("Коды НУ"));
    nu_->SetValue(204);
    nu_->SetIsOn(true);
}

// The common conditions know nothing of the codes, so a copy gets them before the builder runs.
// With the filter off NuCodes stays empty.
void TGridOborbyempOneNu::Fill(const TEmpSummaryConds& conds)
{
    TEmpSummaryConds withCodes = conds;
    withCodes.NuCodes = nu_->IsOn() ? nu_->GetSql() : QString();
    builder_.Fill(withCodes);
}

void TGridOborbyempOneNu::GetColumnDefs(QStringList& lines)
{
    lines = TOborByEmpBuilder::ColumnDefs();
}

void TGridOborbyempOneNu::UpdateCaption()
{
    // The base asks while the window is being made.
    if (!nu_ || !calcMY_)
        return;
    QString caption = QStringLiteral("Оборотная ведомость по ") + nu_->GetSqlCaption();
    if (calcMY_->IsOn())
        caption += u' ' + calcMY_->GetPeriodCaption();
    PrintCaption = caption;
    setWindowTitle(caption);
}

namespace {

template <class Window>
void ShowEmpSummary(QWidget* mainForm)
{
    // Nothing keeps the pointer: the window deletes itself on closing, so it must be made on the
    // heap.
    auto* window = new Window(mainForm);
    window->IsChild = true;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->Execute();
}

} // namespace

void RegisterEmpSummaryCommands()
{
    RegisterPayrollCommand(QStringLiteral("NSvVedByEmp"), [](QWidget* main) { ShowEmpSummary<TGridSvVedByEmp>(main); });
    RegisterPayrollCommand(QStringLiteral("NOborByEmpOneNu"),
                           [](QWidget* main) { ShowEmpSummary<TGridOborbyempOneNu>(main); });
}
