/*
 * Hands the command line and the program's description to RunProgram, whose result becomes the
 * exit code.
 */
#include "davoruz/certs/gui/wholedavoruz.h"
#include "libmain/start/programstart.h"

int main(int argc, char** argv)
{
    return RunProgram(argc, argv, WholeDavoruzProgram());
}
