#include "davoruz/cards/gui/cardcommands.h"
#include "davoruz/certs/gui/certcommands.h"
#include "davoruz/core/gui/davoruzprogram.h"
#include "davoruz/records/gui/recordcommands.h"
#include "davoruz/reports/gui/esncommands.h"
#include "libmain/start/programstart.h"

int main(int argc, char** argv)
{
    RegisterCardCommands();
    RegisterCertCommands();
    RegisterRecordCommands();
    RegisterEsnCommands();
    return RunProgram(argc, argv, DavoruzProgram());
}
