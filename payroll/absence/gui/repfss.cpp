/*
 * Prints a benefit application for one registry key. RunFssApplication builds the report and
 * passes it to RunXLSimpleReport; Print collects the values and stops before any output when they
 * cannot be had. Standard exceptions are shown and end as false.
 */
#include "payroll/absence/gui/repfss.h"

#include "libmain/db/runquery.h"
#include "platform/dialogs.h"

namespace {

const QString kApplication = QStringLiteral("Заявление на выдачу пособия");

} // namespace

TRepFss::TRepFss()
{
    Arm = QStringLiteral("Wgbk");
    SetReportName(kApplication);
    Comm = kApplication;
}

bool TRepFss::Print(bool toPrinter, bool showDialog)
{
    Engine.Clear();
    const TFssApplication app = BuildFssApplication(Key, Org);
    // A key without a record ends silently, whereas a missing card is reported with its year.
    if (!app.Found)
        return false;
    if (!app.HasCard) {
        ShowMessage(FssApplicationNoCardMessage(app.Year));
        return false;
    }
    for (const auto& [name, value] : app.Params)
        Engine.AddParam(name, value);
    return TXLObjectSimple::Print(toPrinter, showDialog);
}

bool RunFssApplication(int key, int kind)
{
    TRepFss report;
    report.Key = key;
    try {
        return RunXLSimpleReport(report, kind);
    } catch (const std::exception& e) {
        ShowQueryError(e);
        return false;
    }
}
