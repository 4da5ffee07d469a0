#pragma once

#include "libmain/start/programstart.h"

// Gatehouse whole: the administrator's names, workstation, main window and
// books, its own alias file, and the hooks of its messages and of the
// unattended backup. The program's only set-up: its main runs it, and the
// plays and window tests that put an administrator in front of the real
// windows install the same, so that they see the program he does.
TProgramSetup WholeGatehouseProgram();
