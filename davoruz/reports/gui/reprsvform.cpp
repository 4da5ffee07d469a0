/*
 * Fills the spreadsheet template of the quarterly contributions form and offers it in the main
 * window's menu. A menu item passes its kind to RunRsvFormReport, which for printing and preview
 * asks for quarter, year and branch and stores them in the report. These must be set before Print,
 * which loads the branch's parameters, builds the form's values and hands them to Engine.
 */
#include "davoruz/reports/gui/reprsvform.h"

#include "davoruz/core/armcfg.h"
#include "davoruz/core/gui/incmainform.h"
#include "davoruz/core/incsettings.h"
#include "davoruz/reports/gui/rsvrptgui.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/db/runquery.h"
#include "libmain/print/xlreports/gui/repcfg.h"
#include "libmain/print/xlreports/xlreptables.h"
#include "payroll/refs/coubranches.h"
#include "platform/dialogs.h"

TRepRsvForm::TRepRsvForm(TRsvFormEdition edition) : edition_(edition)
{
    const TRsvFormEditionInfo& info = RsvFormEditionInfo(edition);
    Arm = QStringLiteral("Davoruz");
    SetReportName(info.ReportName);
    Comm = info.Caption;
}

bool TRepRsvForm::Print(bool toPrinter, bool showDialog)
{
    // Cleared here as well as at the end, because an exception or an early return skips the later
    // call and could leave values of one run for the next.
    Engine.Clear();
    // The heading is the chosen branch's, whatever place is current.
    TIncSqlTStrings pars;
    if (!pars.LoadForBranch(Reg))
        return false;
    TRsvForm form;
    if (!BuildRsvForm(edition_, Quarter, Year, Reg, pars, LoadArmCfgValues().Separator, form))
        return false;
    for (const auto& [name, value] : form.Params)
        Engine.AddParam(name, value);
    // Without certificates the range goes rather than showing its tags.
    Engine.AddRows(QStringLiteral("Inv"), QStringLiteral("inv_range"), form.InvFields, form.InvRows);
    const bool printed = TXLObjectSimple::Print(toPrinter, showDialog);
    Engine.Clear();
    return printed;
}

TRepMenuItem* AddRsvFormItem(QObject* owner, TRsvFormEdition edition, const std::function<void(int kind)>& onKind)
{
    if (!HasXLReportTables())
        return nullptr;
    // The handler is captured by copy, so the caller's function object need not outlive this call.
    // The result may be nullptr.
    TRepMenuItem* item = RepCfgList().AddReportMenuItem(
        owner, RsvFormEditionInfo(edition).Caption, [onKind](TRepMenuItem& item) { onKind(item.Kind); }, {1, 2, 6, 7});
    if (item)
        item->setObjectName(edition == TRsvFormEdition::Rsv2014 ? QStringLiteral("nRsvForm2014")
                                                                : QStringLiteral("nPfrForm2010"));
    return item;
}

void RunRsvFormReport(TRsvFormEdition edition, int kind, QWidget* parent)
{
    TRepRsvForm report(edition);
    try {
        if (kind == 1 || kind == 2) {
            // The template is looked for before the filter opens, so nobody fills in a period for
            // a form that cannot be built.
            if (!report.FindReport()) {
                ShowMessage(QStringLiteral("Нет шаблона"));
                return;
            }
            TFormFltIncQu filter(CurCou(), parent);
            if (RunModal(filter) != QDialog::Accepted)
                return;
            report.Quarter = filter.Quarter();
            report.Year = filter.Year();
            report.Reg = filter.Reg();
        }
        // Kinds 6 and 7 arrive here without the filter, with quarter, year and branch still 0.
        RunXLSimpleReport(report, kind);
    } catch (const std::exception& e) {
        // Errors from the filter, the queries and the building are shown here instead of escaping
        // into Qt's event handling.
        ShowQueryError(e);
    }
}

void RegisterRsvFormMenuEntries()
{
    // The edition is captured by value because it changes with the loop. The form is captured by
    // reference, which holds because it is also the owner given to the item.
    for (const TRsvFormEdition edition : {TRsvFormEdition::Rsv2014, TRsvFormEdition::Pfr2010})
        davoruz::RegisterIncMenuEntry(RsvFormEditionInfo(edition).AfterItem, [edition](davoruz::TMainForm& form) {
            return AddRsvFormItem(&form, edition,
                                  [edition, &form](int kind) { RunRsvFormReport(edition, kind, &form); });
        });
}
