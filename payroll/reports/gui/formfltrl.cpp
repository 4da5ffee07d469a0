/*
 * Builds the filter fields of the pay slip dialog, turns their values into a TPaySlipRun and hands
 * that to the printing or Excel functions. The filters outlive the dialogs: a new form is made for
 * every showing, but it is set over a filter from PaySlipFilter, so the user's last choices come
 * back. Data flows from the fields through MakeRun, which also falls back on the program's
 * settings and current month, into the print call. The commands registered at the end are the way
 * in from the main menu and the employee list.
 */
#include "payroll/reports/gui/formfltrl.h"

#include "libmain/books/sbdref.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/queryutils.h"
#include "libmain/db/runquery.h"
#include "libmain/filter/fltboolean.h"
#include "libmain/filter/fltdate.h"
#include "libmain/filter/fltselect.h"
#include "libmain/filter/fltselectvalue.h"
#include "payroll/core/payrollcommands.h"
#include "payroll/core/zpcurrent.h"
#include "payroll/refs/zpfilters.h"
#include "payroll/reports/gui/rlsetform.h"
#include "payroll/work/gui/gridempcard.h"
#include "platform/dialogs.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>

namespace {

TFltBoolean* AddYesNo(TDBFlt& filter, const QString& name, const QString& title, bool on)
{
    auto* field = new TFltBoolean(&filter);
    field->SetName(name);
    field->SetTitle(title);
    field->ToSQL = false;
    field->SetFilter(&filter);
    field->SetRowText(0, QStringLiteral("Нет"));
    field->SetIsOn(on);
    return field;
}

// The condition of a selection on another column, the field's own put back.
QString ConditionOn(TFltSelect* field, const QString& column)
{
    // A missing or switched-off field gives an empty condition, which means no restriction.
    if (!field || !field->IsOn())
        return QString();
    // The field is shared and long-lived, and its condition is built on whatever column it
    // currently names. Without putting the old name back, the next caller would get a condition on
    // the wrong table alias.
    const QString own = field->FieldName();
    field->SetFieldName(column);
    const QString condition = field->GetCondition();
    field->SetFieldName(own);
    return condition;
}

} // namespace

TFltRL::TFltRL(const QString& ident, QObject* owner) : TDBFlt(owner)
{
    SetName(QStringLiteral("FltRL") + ident);
    SetIdent(ident);
    Title = QStringLiteral("Печать расчетных листков");
    SetCanSave(true);
    FltCalcMY = AddCalcMYFilter(*this, nullptr, QString());
    FltCalcMY->CanInvert = false;
    FltCalcMY->ToSQL = false;
    // The condition is written on Emp.Podr, so a query that takes EmployeeCondition must give its
    // employee table the alias Emp.
    FltSbdCode = AddFltSbd(*this, nullptr, Count(), QStringLiteral("Emp.Podr"), QStringLiteral("FltSbdCode"));
    FltCalc = AddCalcFilter(*this, nullptr, QStringLiteral("Res.ClcID"), QStringLiteral("FltCalc"));
    FltPrintEmpty =
        AddYesNo(*this, QStringLiteral("FltPrintEmpty"), QStringLiteral("Печатать пустые расчетные листки"), false);
    FltOneByList =
        AddYesNo(*this, QStringLiteral("FltOneByList"), QStringLiteral("Один расчетный листок на лист"), false);
    FltByNU = AddYesNo(*this, QStringLiteral("FltByNU"), QStringLiteral("Группировать по Н/У"), true);
    FltByCalc = AddYesNo(*this, QStringLiteral("FltByCalc"), QStringLiteral("Группировать по расчету"), false);
    FltOrder = new TFltSelectValue(this);
    FltOrder->SetName(QStringLiteral("FltOrder"));
    FltOrder->SetTitle(QStringLiteral("Сортировка"));
    FltOrder->SetStrings({QStringLiteral("По табельному=0"), QStringLiteral("По ФИО=1")});
    FltOrder->ToSQL = false;
    FltOrder->SetFilter(this);
    FltOrder->SetRowText(0, QStringLiteral("По табельному"));
    FltOrder->SetIsOn(true);
}

// The settings are read before the fields are applied, so where both set the same option the
// dialog's value wins. Moving ReadProgramSettings down could overwrite what the user chose.
TPaySlipRun TFltRL::MakeRun(TLwQuery& query, bool preview)
{
    TPaySlipRun run;
    run.Preview = preview;
    TPaySlipOptions& o = run.Options;
    o.ReadProgramSettings(query);
    o.Month = FltCalcMY->DateValue(0);
    // A month field without a date reads as zero; the current calculation month then stands in, so
    // the run has a month in either case.
    if (o.Month.Value() == 0)
        o.Month = ZpCurrent().CurCalcMY;
    // One selection is needed twice because the calculation is restricted in two places, under the
    // alias Res and under the alias clc. Both are empty while FltCalc is off.
    o.ResCalcCondition = ConditionOn(FltCalc, QStringLiteral("Res.ClcID"));
    o.ClcCalcCondition = ConditionOn(FltCalc, QStringLiteral("clc.ClcID"));
    o.PrintEmpty = FltPrintEmpty->Value();
    o.GroupByCode = FltByNU->Value();
    // The sense is reversed here: the field asks about grouping by calculation, the option about
    // splitting. The field starts as off, so an untouched dialog gives SplitByCalculation = true.
    o.SplitByCalculation = !FltByCalc->Value();
    // The numbers are those after the equals sign in the field's list. The constructor presets "По
    // табельному", listed as 0; a field left without a valid value gives 1, listed as "По ФИО".
    o.Order = FltOrder->Value().isValid() ? FltOrder->Value().toInt() : 1;
    run.OneByList = FltOneByList->Value();
    return run;
}

QString TFltRL::EmployeeCondition()
{
    return FltSbdCode && FltSbdCode->IsOn() ? FltSbdCode->GetCondition() : QString();
}

TFltRL& PaySlipFilter(const QString& ident)
{
    // The filters are children of the application object and are deleted with it; QPointer then
    // turns null instead of dangling.
    static QPointer<TFltRL> all, rows;
    // Any ident other than "Query" lands in the first slot, and ident matters only when the slot
    // is empty: after a call with "ALL", another unknown ident would get that same filter. A third
    // filter needs a slot of its own.
    QPointer<TFltRL>& slot = ident == QStringLiteral("Query") ? rows : all;
    if (!slot)
        slot = new TFltRL(ident, qApp);
    return *slot;
}

TFormFltRL::TFormFltRL(QWidget* parent) : TFltForm(parent)
{
    setObjectName(QStringLiteral("FormFltRL"));
    setWindowTitle(QStringLiteral("Печать расчетных листков"));
    // The base form must already have created ButOk and the pBtn panel, since both are looked up
    // by name and used at once.
    auto* ok = findChild<QPushButton*>(QStringLiteral("ButOk"));
    ok->setText(QStringLiteral("Просмотр"));
    ok->setToolTip(QStringLiteral("Просмотр расчетных листков (F2)"));
    connect(ok, &QPushButton::pressed, this, [this] { preview_ = true; });
    auto* panel = findChild<QWidget*>(QStringLiteral("pBtn"));
    butPrint_ = new QPushButton(QStringLiteral("Печать"), panel);
    butPrint_->setObjectName(QStringLiteral("ButPrint"));
    butPrint_->setToolTip(QStringLiteral("Печать расчетных листков"));
    // The new button goes directly after the OK button. With a layout that is not a box it stays a
    // child of the panel, without a place in the layout.
    if (auto* box = qobject_cast<QBoxLayout*>(panel->layout()))
        box->insertWidget(box->indexOf(ok) + 1, butPrint_);
    connect(butPrint_, &QPushButton::clicked, this, [this, ok] {
        preview_ = false;
        ok->click();
        if (result() != QDialog::Accepted)
            preview_ = true;
    });
}

namespace {

// Shows the dialog over the filter until the user cancels or a print
// fails (the failure was shown).
void DialogLoop(const QString& ident, QWidget* parent, const std::function<bool(TFltRL&, bool preview)>& print,
                bool fixSubdivision)
{
    for (;;) {
        TFormFltRL dialog(parent);
        TFltRL& filter = PaySlipFilter(ident);
        // The employees are already given by their keys, so the subdivision is locked against
        // editing. The flag stays on the filter for good, which is harmless to the main menu
        // because that dialog uses the other filter.
        if (fixSubdivision && filter.FltSbdCode)
            filter.FltSbdCode->UsrReadOnly = true;
        dialog.SetFilter(&filter);
        if (RunModal(dialog) != QDialog::Accepted)
            return;
        if (!print(filter, dialog.PreviewPressed()))
            return;
    }
}

} // namespace

void ShowPaySlipsDialog(QWidget* parent)
{
    DialogLoop(
        QStringLiteral("ALL"), parent,
        [](TFltRL& filter, bool preview) {
            TLwQuery work;
            return PrintPaySlipsOfPlace(work, ZpCurrent().CurPlaceCode, filter.EmployeeCondition(),
                                        filter.MakeRun(work, preview));
        },
        false);
}

void ShowPaySlipsDialogForRows(const QList<int>& keys, QWidget* parent)
{
    // Without employees there is nothing to ask about, so the dialog is not shown.
    if (keys.isEmpty())
        return;
    // Capturing keys by reference works because DialogLoop is modal and returns before the
    // caller's list goes away.
    DialogLoop(
        QStringLiteral("Query"), parent,
        [&keys](TFltRL& filter, bool preview) {
            TLwQuery work;
            return PrintPaySlipsOfEmployees(work, keys, filter.MakeRun(work, preview));
        },
        true);
}

// Shares the "ALL" filter with the main menu dialog, so a choice made in one shows in the other.
// On success TmpEmp and Dtl are left in place for the report.
bool PreparePaySlipForExcelDialog(const QList<int>& keys, TDateTime& month, QWidget* parent)
{
    for (;;) {
        TFormFltRL dialog(parent);
        TFltRL& filter = PaySlipFilter(QStringLiteral("ALL"));
        dialog.SetFilter(&filter);
        if (RunModal(dialog) != QDialog::Accepted)
            return false;
        TLwQuery work;
        // Just run.Options is used below, so the preview argument has no effect here.
        const TPaySlipRun run = filter.MakeRun(work, true);
        // Set before the data is built, so the caller's month changes even if this attempt then
        // fails or finds nothing.
        month = run.Options.Month;
        bool noLines = true;
        try {
            PreparePaySlipForExcel(work, keys, run.Options, noLines);
        } catch (const std::exception& e) {
            ShowQueryError(e);
            return false;
        }
        if (!noLines)
            return true;
        ShowMessage(NoPaySlipLinesMessage());
        // Both tables go before the dialog returns, so a cancel leaves neither behind and the next
        // attempt builds them anew.
        DropTable(&work, QStringLiteral("Dtl"));
        DropTable(&work, QStringLiteral("TmpEmp"));
    }
}

void RegisterPaySlipCommands()
{
    RegisterPayrollCommand(QStringLiteral("NPrintRLst"), [](QWidget* main) { ShowPaySlipsDialog(main); });
    RegisterPayrollCommand(QStringLiteral("NRlCfg"), [](QWidget* main) { ShowPaySlipSettings(main); });
    // The employee list's "Печать" → "Расчетного листка": the marked rows,
    // or the current one when none is marked.
    RegisterPayrollCommand(QStringLiteral("nRaschListok"), [](QWidget* list) {
        // The command receives the widget it was called from; anything but the employee list is
        // ignored.
        auto* employees = qobject_cast<TGridEmpCard*>(list);
        if (!employees)
            return;
        QList<int> keys;
        for (int key : employees->MarkedKeys())
            keys << key;
        // Marks take precedence over the current row: with 5 and 9 marked and 7 current, the slips
        // are for 5 and 9; with no marks, for 7. A current key of 0 or less adds nothing, and the
        // empty list then ends the command quietly.
        if (keys.isEmpty() && employees->CurrentKey() > 0)
            keys << employees->CurrentKey();
        ShowPaySlipsDialogForRows(keys, list);
    });
}
