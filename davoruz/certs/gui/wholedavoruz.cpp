/*
 * Assembles the program's set-up: it takes the one DavoruzProgram returns, lets each of the other
 * folders register its menu commands, and hands that same set-up back to the caller.
 */
#include "davoruz/certs/gui/wholedavoruz.h"

#include "davoruz/cards/gui/cardcommands.h"
#include "davoruz/certs/gui/certcommands.h"
#include "davoruz/core/gui/davoruzprogram.h"
#include "davoruz/records/gui/recordcommands.h"
#include "davoruz/reports/gui/esncommands.h"
#include "davoruz/reports/gui/pfrcommands.h"
#include "davoruz/reports/gui/rsvrptgui.h"

TProgramSetup WholeDavoruzProgram()
{
    TProgramSetup setup = DavoruzProgram();
    RegisterCardCommands();
    RegisterCertCommands();
    RegisterRecordCommands();
    RegisterPfrReportCommands();
    RegisterRsvReportCommands();
    RegisterEsnCommands();
    return setup;
}
