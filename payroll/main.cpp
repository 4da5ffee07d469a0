#include "libmain/forms/programstart.h"
#include "payroll/reports/gui/formfltrl.h"
#include "payroll/work/gui/wagebookprogram.h"

int main(int argc, char** argv)
{
    TProgramSetup setup = WagebookProgram();
    // The folders above the workplace register their own menu commands.
    RegisterPaySlipCommands();
    return RunProgram(argc, argv, setup);
}
