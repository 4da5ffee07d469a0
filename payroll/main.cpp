/*
 * Hands the wage book's program description to RunProgram, whose result becomes the exit code.
 */
#include "libmain/start/programstart.h"
#include "payroll/exchange/gui/wholewagebook.h"

int main(int argc, char** argv)
{
    return RunProgram(argc, argv, WholeWagebookProgram());
}
