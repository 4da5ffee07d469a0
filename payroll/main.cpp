#include "libmain/start/programstart.h"
#include "payroll/exchange/gui/formzpexchange.h"
#include "payroll/reports/gui/wholewagebook.h"

int main(int argc, char** argv)
{
    TProgramSetup setup = WholeWagebookProgram();
    // The period exchange stands above the whole workplace: it registers its
    // menu command here.
    RegisterExchangeCommands();
    return RunProgram(argc, argv, setup);
}
