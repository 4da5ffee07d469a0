#include "davoruz/reports/gui/esncommands.h"

#include "davoruz/core/gui/incmainform.h"
#include "davoruz/records/gui/gridindsved.h"
#include "davoruz/reports/gui/esnrptwindows.h"

void RegisterEsnCommands()
{
    davoruz::RegisterIncCommand(QStringLiteral("nEsnRptByMonth"), [](davoruz::TMainForm& form) {
        davoruz::ShowRecordList<davoruz::TGridEsnRptMonth>(&form);
    });
}
