#include "libmain/forms/programstart.h"
#include "payroll/work/gui/wagebookprogram.h"

int main(int argc, char** argv)
{
    return RunProgram(argc, argv, WagebookProgram());
}
