#include "davoruz/certs/gui/certcommands.h"
#include "davoruz/core/gui/davoruzprogram.h"
#include "libmain/forms/programstart.h"

int main(int argc, char** argv)
{
    RegisterCertCommands();
    return RunProgram(argc, argv, DavoruzProgram());
}
