#include "davoruz/cards/gui/cardcommands.h"
#include "davoruz/certs/gui/certcommands.h"
#include "davoruz/core/gui/davoruzprogram.h"
#include "libmain/start/programstart.h"

int main(int argc, char** argv)
{
    RegisterCardCommands();
    RegisterCertCommands();
    return RunProgram(argc, argv, DavoruzProgram());
}
