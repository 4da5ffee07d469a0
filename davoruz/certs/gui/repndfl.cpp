/*
 * Fills the spreadsheet template of the 6-НДФЛ return and puts its item on a tool bar.
 * RunNdfl6Report stores the accepted period, year and RUZ in a report that lives for one call, and
 * Print builds the form from those three fields and hands its parameters and rows to Engine.
 */
#include "davoruz/certs/gui/repndfl.h"

#include "davoruz/certs/gui/gridndfl6.h"
#include "davoruz/certs/ndfl6form.h"
#include "davoruz/core/incsettings.h"
#include "libmain/db/runquery.h"
#include "libmain/print/xlreports/gui/repcfg.h"
#include "libmain/print/xlreports/xlreptables.h"
#include "payroll/refs/coubranches.h"
#include "platform/dialogs.h"

namespace davoruz {

TRepNdfl::TRepNdfl()
{
    Arm = QStringLiteral("Davoruz");
    SetReportName(QStringLiteral("Форма 6-НДФЛ"));
    Comm = QStringLiteral("Расчет сумм налога на доходы физических лиц (6-НДФЛ)");
}

bool TRepNdfl::Print(bool toPrinter, bool showDialog)
{
    // Engine is emptied before and after the run, so parameters and rows of one printing never mix
    // with another's.
    Engine.Clear();
    TIncSqlTStrings empty;
    const TSqlTStrings* pars = CurrentEnterprisePars();
    const TNdfl6Form form = BuildNdfl6Form(Period, Year, Reg, pars ? *pars : empty);
    for (const auto& [name, value] : form.Params)
        Engine.AddParam(name, value);
    // Without payments the range is left empty rather than showing its tags.
    Engine.AddRows(QStringLiteral("Lst"), QStringLiteral("Lst_range"), form.Fields, form.Rows);
    const bool printed = TXLObjectSimple::Print(toPrinter, showDialog);
    Engine.Clear();
    return printed;
}

TRepMenuItem* AddNdfl6ReportItem(QObject* owner, const std::function<void(int kind)>& onKind)
{
    if (!HasXLReportTables())
        return nullptr;
    return RepCfgList().AddReportMenuItem(owner, QStringLiteral("Форма 6-НДФЛ"),
                                          [onKind](TRepMenuItem& item) { onKind(item.Kind); }, {1, 2, 6, 7});
}

void RunNdfl6Report(int kind, QWidget* parent)
{
    TRepNdfl report;
    try {
        // The template is looked for before the dialog opens, so nobody chooses a period that
        // cannot be printed. Kinds 6 and 7 skip both steps.
        if ((kind == 1 || kind == 2) && !report.FindReport()) {
            ShowMessage(QStringLiteral("Нет шаблона"));
            return;
        }
        if (kind == 1 || kind == 2) {
            // The dialog changes reg in place, and a cancel returns before anything is printed.
            int reg = CurCou();
            if (!AskNdfl6Period(report.Period, report.Year, reg, parent))
                return;
            report.Reg = reg;
        }
        RunXLSimpleReport(report, kind);
    } catch (const std::exception& e) {
        ShowQueryError(e);
    }
}

} // namespace davoruz
