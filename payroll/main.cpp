#include "libmain/forms/programstart.h"
#include "payroll/accounting/buhsection.h"
#include "payroll/reports/gui/formfltrl.h"
#include "payroll/sheets/gui/registries/gridbankexporthdr.h"
#include "payroll/sheets/gui/sheetcommands.h"
#include "payroll/work/gui/wagebookprogram.h"

int main(int argc, char** argv)
{
    TProgramSetup setup = WagebookProgram();
    // The folders above the workplace register their own sections and
    // commands: budget accounting's section joins the workstation's
    // sections, payment sheets, bank registries and pay slips their menu items.
    RegisterBuhSection();
    RegisterSheetCommands();
    RegisterBankRegistryCommands();
    RegisterPaySlipCommands();
    return RunProgram(argc, argv, setup);
}
