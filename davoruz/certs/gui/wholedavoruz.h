#pragma once

#include "libmain/start/programstart.h"

// Davoruz whole: its workstation and main window (DavoruzProgram) and the
// menu commands of the folders above them — tax cards, certificates,
// pension-fund records, the contribution reports and RSV-1. The program's
// only set-up: its main runs it, and the plays that put an accountant in
// front of the real windows run the same, so that they see the menu the
// program shows.
TProgramSetup WholeDavoruzProgram();
