#include "davoruz/core/gui/davoruzprogram.h"
#include "libmain/forms/programstart.h"

int main(int argc, char** argv)
{
    return RunProgram(argc, argv, DavoruzProgram());
}
