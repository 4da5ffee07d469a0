#include "davoruz/cards/gui/cardcommands.h"
#include "davoruz/certs/gui/certcommands.h"
#include "davoruz/core/gui/davoruzprogram.h"
#include "davoruz/records/gui/recordcommands.h"
#include "davoruz/reports/gui/esncommands.h"
#include "davoruz/reports/gui/pfrcommands.h"
#include "davoruz/reports/gui/rsvrptgui.h"
#include "libmain/start/programstart.h"

int main(int argc, char** argv)
{
    RegisterCardCommands();
    RegisterCertCommands();
    RegisterRecordCommands();
    RegisterPfrReportCommands();
    RegisterRsvReportCommands();
    RegisterEsnCommands();
    return RunProgram(argc, argv, DavoruzProgram());
}
