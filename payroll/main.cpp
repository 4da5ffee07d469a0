#include "libmain/forms/programstart.h"
#include "payroll/accounting/buhsection.h"
#include "payroll/work/gui/wagebookprogram.h"

int main(int argc, char** argv)
{
    // Budget accounting stands above the workplace: its section joins the
    // workstation's sections from here.
    RegisterBuhSection();
    return RunProgram(argc, argv, WagebookProgram());
}
