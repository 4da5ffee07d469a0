#include "davoruz/reports/gui/pfrcommands.h"

#include "davoruz/core/gui/incmainform.h"
#include "davoruz/reports/gui/pfrrptmonth.h"

void RegisterPfrReportCommands()
{
    davoruz::RegisterIncCommand(QStringLiteral("nPfrRptByMonth"), [](davoruz::TMainForm& form) {
        for (TGridPfrRptMonth* open : form.findChildren<TGridPfrRptMonth*>())
            if (open->IsChild) {
                open->BringToFront();
                return;
            }
        auto* list = new TGridPfrRptMonth(&form);
        list->IsChild = true;
        list->setAttribute(Qt::WA_DeleteOnClose);
        list->Execute();
    });
}
