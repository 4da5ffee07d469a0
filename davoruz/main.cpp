#include "davoruz/core/gui/davoruzprogram.h"
#include "libmain/start/programstart.h"

int main(int argc, char** argv)
{
    return RunProgram(argc, argv, DavoruzProgram());
}
