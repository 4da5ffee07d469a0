#include "libmain/forms/programstart.h"
#include "payroll/sheets/gui/sheetcommands.h"
#include "payroll/work/gui/wagebookprogram.h"

int main(int argc, char** argv)
{
    TProgramSetup setup = WagebookProgram();
    // The folders above the workplace register their own commands.
    RegisterSheetCommands();
    return RunProgram(argc, argv, setup);
}
